/*
 * Sizes a grid's columns to their contents within limits and adds tool tips for cut-off cells
 * through an event filter on the view's viewport. The two functions are independent and may be
 * called repeatedly, but fitting needs a model to be set first.
 */
#include "app/base/grid_helpers.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace quelmo {

namespace {

constexpr int kSingleColumnMinWidth = 100;
constexpr char kCellHintFilterName[] = "quelmoCellHints";

// Shows a cell's whole text as its tool tip when the cell is too narrow for it and the model
// gives no tool tip of its own.
class TCellHintFilter : public QObject {
 public:
  // The view owns the filter, and the object name is what InitGridViewOptions looks for to avoid
  // installing a second one.
  explicit TCellHintFilter(QTableView* view) : QObject(view), view_(view) {
    setObjectName(kCellHintFilterName);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip || watched != view_->viewport()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QModelIndex index = view_->indexAt(help->pos());
    // Returning false passes the event on, so the view shows the model's own tool tip.
    if (!index.isValid() || index.data(Qt::ToolTipRole).isValid()) return false;
    QString text = index.data(Qt::DisplayRole).toString();
    QRect cell = view_->visualRect(index);
    // The 8 pixels are an allowance on top of the text: a 95-pixel text in a 100-pixel cell makes
    // 103 and gets the tip.
    if (view_->fontMetrics().horizontalAdvance(text) + 8 > cell.width()) {
      QToolTip::showText(help->globalPos(), text, view_->viewport(), cell);
    } else {
      QToolTip::hideText();
    }
    return true;
  }

 private:
  QTableView* view_;
};

}  // namespace

void BestFitGridColumns(QTableView* view) {
  if (!view || !view->model()) return;
  QHeaderView* header = view->horizontalHeader();
  const bool updates = view->updatesEnabled();
  view->setUpdatesEnabled(false);
  int row_height = std::max(1, view->verticalHeader()->defaultSectionSize());
  // The extra row covers one partly shown: 290 pixels at 30 per row give 9 + 1 = 10. This bounds
  // how many rows are measured, so a long model is not walked whole.
  int visible_rows = std::max(1, view->viewport()->height() / row_height + 1);
  header->setResizeContentsPrecision(visible_rows);
  const int max_width = static_cast<int>(std::lround(view->width() * 0.75));
  const int columns = view->model()->columnCount();
  for (int column = 0; column < columns; ++column) {
    view->resizeColumnToContents(column);
    if (header->sectionSize(column) > max_width) header->resizeSection(column, max_width);
  }
  // Runs after the cap and wins over it: a grid 120 pixels wide caps at 90, yet its single column
  // still gets 100.
  if (columns == 1 && header->sectionSize(0) < kSingleColumnMinWidth) {
    header->resizeSection(0, kSingleColumnMinWidth);
  }
  // Restores the earlier setting rather than true, for a caller that had updates switched off
  // itself.
  view->setUpdatesEnabled(updates);
}

void InitGridViewOptions(QTableView* view) {
  if (!view) return;
  if (!view->findChild<QObject*>(kCellHintFilterName, Qt::FindDirectChildrenOnly)) {
    view->viewport()->installEventFilter(new TCellHintFilter(view));
  }
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

}  // namespace quelmo
