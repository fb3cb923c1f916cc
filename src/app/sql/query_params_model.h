// TQueryParamsModel: the rows of the query parameters grid. Columns: the name (read-only), the
// value (by type: a text, a check box for "Boolean", "[not supported]" for "Unknown"), the NULL
// box and the Datatype; the boxes and the Datatype apply as soon as they change.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "app/sql/query_param_row.h"

namespace quelmo {

class TQueryParamsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kNameColumn = 0;
  static constexpr int kValueColumn = 1;
  static constexpr int kNullColumn = 2;
  static constexpr int kTypeColumn = 3;

  explicit TQueryParamsModel(QObject* parent = nullptr);

  // The moment a date or time row takes when its text cannot be read; the local clock unless
  // set.
  std::function<TSqlDateTime()> Now;

  const std::vector<TQueryParamRow>& Rows() const { return rows_; }
  const TQueryParamRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  void SetRows(std::vector<TQueryParamRow> rows);
  // Sets the type and fits the text to it.
  void ChangeType(int row, TParamDataType type);
  void SetValue(int row, std::string value, bool is_null);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void RowChanged(int row);

  std::vector<TQueryParamRow> rows_;
};

// The local date and time, whole seconds.
TSqlDateTime CurrentSqlDateTime();

}  // namespace quelmo
