// TQueryParamHistoryModel: the "Parameter History" list: one row per history entry, oldest
// first, and one column per parameter name in the order the names appear. A row refers to its
// entry, so the history must be filled in again whenever its entries change.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "app/editor/param_values_cache.h"

namespace quelmo {

class TQueryParamHistoryModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TQueryParamHistoryModel(QObject* parent = nullptr);

  void Fill(const TParamValuesCache& history);
  void Clear();
  // The entry of a row; null outside the list.
  const TParamValuesEntry* Entry(int row) const;
  // The parameter name a column is captioned with.
  std::string ColumnName(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<const TParamValuesEntry*> entries_;
  QStringList names_;
};

}  // namespace quelmo
