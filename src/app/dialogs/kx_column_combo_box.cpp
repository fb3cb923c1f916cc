/*
 * Draws a combo box's items as columns, both in the drop-down list and in the closed box. A
 * delegate paints each list row from the public Columns and colours, and ColumnText passes the
 * item's string through OnGetItemText for each column. The header is no item of its own: it
 * occupies the upper half of row 0, so sizeHint, paint and DropDownHeight have to agree on
 * ItemHeight. The closed box is drawn by paintEvent, with widths measured from the text rather
 * than taken from the columns.
 */
#include "app/dialogs/kx_column_combo_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace quelmo {

namespace {

constexpr int kTextInset = 2;
constexpr int kRightInset = 3;
constexpr int kEditColumnPadding = 5;

// Shortened from the end, one character at a time, until it fits.
QString FittedText(const QFontMetrics& metrics, QString text, int width) {
  while (!text.isEmpty() && metrics.horizontalAdvance(text) > width) text.chop(1);
  // Ends empty when not even one character fits, as with a column narrower than its inset.
  return text;
}

// Draws the list: the header row inside item 0 when the box shows one, then the item's
// columns at their widths, each closed by a separator line.
class TColumnDelegate : public QStyledItemDelegate {
 public:
  explicit TColumnDelegate(TkxRzColumnComboBox* box) : QStyledItemDelegate(box), box_(box) {}

  // With an ItemHeight of 20 and a header, row 0 asks for 40 pixels and every other row for 20.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const int height = box_->ItemHeight();
    const bool header = box_->ShowHeader() && index.row() == 0;
    return {box_->width(), header ? 2 * height : height};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    painter->setFont(box_->font());
    const QPalette& palette = box_->palette();
    const bool selected = option.state & QStyle::State_Selected;
    QRect row = option.rect;
    if (box_->ShowHeader() && index.row() == 0) {
      const QRect header(row.left(), row.top(), row.width(), box_->ItemHeight());
      PaintHeader(*painter, header);
      // QRect::bottom() is the last pixel row inside the rectangle: a header at top 0 and 20 high
      // ends at 19, so the item starts at 20.
      row.setTop(header.bottom() + 1);
    }
    const QColor highlight = palette.color(QPalette::Highlight);
    if (box_->Columns.empty()) {
      painter->fillRect(row, selected ? highlight : palette.color(QPalette::Base));
      painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
      painter->drawText(row.adjusted(kTextInset, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        index.data().toString());
    } else {
      int left = row.left();
      for (int column = 0; column < int(box_->Columns.size()); ++column) {
        const TkxComboBoxColumn& spec = box_->Columns[column];
        const QRect cell(left, row.top(), spec.Width, row.height());
        const QColor fill =
            selected ? highlight
                     : (spec.Color.isValid() ? spec.Color : palette.color(QPalette::Base));
        painter->fillRect(cell, fill);
        // Set before the text is measured, since FittedText must use the metrics of the column's
        // own font.
        painter->setFont(spec.Font);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString text = FittedText(
            painter->fontMetrics(), box_->ColumnText(index.row(), column), spec.Width - kTextInset);
        // Right-aligned text keeps 3 pixels free at the right, centred text has no inset, and the
        // rest starts 2 pixels in.
        const QRect text_rect =
            spec.Align & Qt::AlignRight
                ? cell.adjusted(0, 0, -kRightInset, 0)
                : cell.adjusted(spec.Align & Qt::AlignHCenter ? 0 : kTextInset, 0, 0, 0);
        painter->drawText(text_rect, Qt::AlignVCenter | (spec.Align & Qt::AlignHorizontal_Mask),
                          text);
        painter->setPen(box_->SeparatorColor);
        // The line takes the last pixel column of the cell, so separators add nothing to the
        // widths.
        painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        left += spec.Width;
      }
      // Fills what the columns leave over: with left at 150 and row.right() at 199, that is 50
      // pixels.
      if (left <= row.right())
        painter->fillRect(QRect(left, row.top(), row.right() - left + 1, row.height()),
                          selected ? highlight : palette.color(QPalette::Base));
    }
    if (option.state & QStyle::State_HasFocus) {
      painter->setPen(QPen(palette.color(QPalette::Text), 1, Qt::DotLine));
      // drawRect with a one-pixel pen reaches one pixel past the width and height, hence the -1.
      painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }

 private:
  // Called before any column font is set, so captions appear in the box's font. They start at the
  // same offsets as the cells below.
  void PaintHeader(QPainter& painter, const QRect& header) const {
    painter.fillRect(header, box_->HeaderColor);
    painter.setPen(box_->HeaderFontColor);
    int left = header.left();
    for (const TkxComboBoxColumn& column : box_->Columns) {
      painter.drawText(
          QRect(left + kTextInset, header.top(), column.Width - kTextInset, header.height()),
          Qt::AlignVCenter | Qt::AlignLeft, column.HeaderCaption);
      left += column.Width;
    }
  }

  TkxRzColumnComboBox* box_;
};

}  // namespace

TkxRzColumnComboBox::TkxRzColumnComboBox(QWidget* parent) : QComboBox(parent) {
  // The colours are read once here, so a later palette change does not reach them.
  const QPalette& palette = QApplication::palette();
  SeparatorColor = palette.color(QPalette::Button);
  HeaderColor = palette.color(QPalette::Button);
  HeaderFontColor = palette.color(QPalette::ButtonText);
  setItemDelegate(new TColumnDelegate(this));
}

void TkxRzColumnComboBox::SetShowHeader(bool show) {
  show_header_ = show;
  // The list measures its rows again: item 0 holds the header now, or no longer.
  view()->doItemsLayout();
  update();
}

int TkxRzColumnComboBox::ItemHeight() const {
  return fontMetrics().height() + 4;
}

int TkxRzColumnComboBox::DropDownHeight() const {
  // Twelve items with maxVisibleItems 10 and a header make 11 rows; at an ItemHeight of 20 that is
  // 222 pixels. An empty list still gets one row.
  int rows = std::max(1, std::min(count(), maxVisibleItems()));
  if (show_header_) ++rows;
  return rows * ItemHeight() + 2;
}

QString TkxRzColumnComboBox::ColumnText(int item, int column) const {
  QString text = itemText(item);
  if (OnGetItemText) OnGetItemText(item, text, column);
  return text;
}

void TkxRzColumnComboBox::showPopup() {
  // The base call has to come first: it sizes and shows the popup, and would undo a resize made
  // before it.
  QComboBox::showPopup();
  // The list's window is the view's parent; its height is the rows' own, not the style's.
  if (QWidget* popup = view()->parentWidget()) {
    popup->resize(std::max(popup->width(), width()), DropDownHeight());
    view()->resize(popup->contentsRect().size());
  }
}

void TkxRzColumnComboBox::paintEvent(QPaintEvent* event) {
  if (Columns.empty() || currentIndex() < 0) {
    QComboBox::paintEvent(event);
    return;
  }
  // The frame and arrow as usual, the edit part as the visible columns side by side.
  QComboBox::paintEvent(event);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect edit =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  QPainter painter(this);
  const QPalette& palette = this->palette();
  const QColor background = !isEnabled() ? palette.color(QPalette::Window)
                            : focused_   ? palette.color(QPalette::Highlight)
                                         : palette.color(QPalette::Base);
  const QColor text_color = !isEnabled() ? palette.color(QPalette::Disabled, QPalette::Text)
                            : focused_   ? palette.color(QPalette::HighlightedText)
                                         : palette.color(QPalette::Text);
  // Covers the item text the base class has just painted in the edit part.
  painter.fillRect(edit, background);
  // Empty columns are left out before drawing, so the separator below comes only between texts
  // that show.
  std::vector<QString> texts;
  for (int column = 0; column < int(Columns.size()); ++column) {
    if (!Columns[column].VisibleInEdit) continue;
    const QString text = ColumnText(currentIndex(), column).trimmed();
    if (!text.isEmpty()) texts.push_back(text + ' ');
  }
  int left = edit.left();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // A text 60 pixels wide gets a cell of 65, and the next one starts 65 further right.
    const int width = painter.fontMetrics().horizontalAdvance(texts[i]) + kEditColumnPadding;
    const QRect cell(left, edit.top(), width, edit.height());
    painter.setPen(text_color);
    painter.drawText(cell.adjusted(kTextInset, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     texts[i]);
    if (i + 1 < texts.size()) {
      painter.setPen(SeparatorColor);
      painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    }
    left += width;
  }
}

void TkxRzColumnComboBox::focusInEvent(QFocusEvent* event) {
  // Read by paintEvent to choose the highlight colours.
  focused_ = true;
  QComboBox::focusInEvent(event);
}

void TkxRzColumnComboBox::focusOutEvent(QFocusEvent* event) {
  focused_ = false;
  QComboBox::focusOutEvent(event);
  update();
}

}  // namespace quelmo
