// TkxRzColumnComboBox: a drop-down whose items show as columns, with an optional header row
// above the first item. Items are plain strings; OnGetItemText turns an item into the text of
// each column (for example "utf8mb4=5.5.3" into "utf8mb4" and "5.5.3").
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QString>
#include <functional>
#include <vector>

namespace quelmo {

struct TkxComboBoxColumn {
  Qt::Alignment Align = Qt::AlignLeft;  // left, right or centre
  QColor Color;                         // invalid: the window colour
  QFont Font;
  bool VisibleInEdit = true;
  int Width = 50;
  QString HeaderCaption;
};

class TkxRzColumnComboBox : public QComboBox {
  Q_OBJECT

 public:
  // Item index, in/out text (the item's own text on the way in), column index.
  using TGetItemText = std::function<void(int item, QString& text, int column)>;

  explicit TkxRzColumnComboBox(QWidget* parent = nullptr);

  std::vector<TkxComboBoxColumn> Columns;
  QColor SeparatorColor;
  QColor HeaderColor;
  QColor HeaderFontColor;
  TGetItemText OnGetItemText;

  bool ShowHeader() const { return show_header_; }
  void SetShowHeader(bool show);
  bool Focused() const { return focused_; }

  // The height of one row of the list.
  int ItemHeight() const;
  // The list's rows: as many as items but at most maxVisibleItems (at least 1), one more for
  // the header; each ItemHeight high, and 2 pixels of frame.
  int DropDownHeight() const;
  // The text of `column` for `item`, through OnGetItemText.
  QString ColumnText(int item, int column) const;

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool show_header_ = false;
  bool focused_ = false;
};

}  // namespace quelmo
