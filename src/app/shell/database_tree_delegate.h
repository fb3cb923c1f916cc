// Paints a node of the registered-databases tree: its text as usual, then its grey text
// (kGreyTextRole) in a darker shade, as plain text.
#pragma once

#include <QStyledItemDelegate>

namespace quelmo {

class TDatabaseTreeDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace quelmo
