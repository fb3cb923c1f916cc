/*
 * Draws a tree node in two passes: the style paints the ordinary item, then the grey text is drawn
 * by hand to the right of the item's own text. sizeHint adds the same text width and gap that
 * paint uses, so the two have to change together.
 */
#include "app/shell/database_tree_delegate.h"

#include <QApplication>
#include <QPainter>

#include "app/shell/database_tree_model.h"

namespace quelmo {

namespace {

constexpr int kGap = 6;

}  // namespace

void TDatabaseTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QString grey = index.data(kGreyTextRole).toString();
  QStyle* style = item.widget ? item.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
  if (grey.isEmpty()) return;
  const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
  QRect grey_rect = text_rect;
  // With the text starting at 20 and 50 pixels wide, the grey text starts at 20 + 50 + 6 = 76.
  grey_rect.setLeft(text_rect.left() + item.fontMetrics.horizontalAdvance(item.text) + kGap);
  painter->save();
  painter->setPen(item.palette.color(QPalette::Disabled, QPalette::Text));
  painter->drawText(grey_rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, grey);
  painter->restore();
}

QSize TDatabaseTreeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  const QString grey = index.data(kGreyTextRole).toString();
  if (!grey.isEmpty()) size.rwidth() += option.fontMetrics.horizontalAdvance(grey) + kGap;
  return size;
}

}  // namespace quelmo
