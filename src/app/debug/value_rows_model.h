// TValueRowsModel: the rows of the input dialogs, one per parameter or column: its name and
// datatype (read-only), a value text, a NULL box and, for parameters, a Default box. Values are
// kept as bytes (std::string), never read through the locale; a value taken from a browsed row
// keeps the row's own value until the user edits the cell. A Boolean's value is a check box
// standing for 1 or 0, the texts the server takes for it.
#pragma once

#include <QAbstractTableModel>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/sql_value.h"
#include "schema/schema_datatypes.h"

namespace quelmo {

// What a row holds for its caller.
struct TValueRow {
  std::string Name;
  std::string Value;
  bool IsNull = true;
  bool IsDefault = false;
  // The browsed row's value the row took, until the user edits it; then the text counts.
  std::optional<TSqlValue> Taken;
};

class TValueRowsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNameColumn, kDatatypeColumn, kValueColumn, kNullColumn, kDefaultColumn };
  // The row's datatype (TXNR_Datatype as int), for the value editors.
  static constexpr int kDatatypeRole = Qt::UserRole + 1;

  // `name_caption` and `value_caption` head the name and value columns; `with_default` adds
  // the Default column.
  TValueRowsModel(QString name_caption, QString value_caption, bool with_default,
                  QObject* parent = nullptr);

  // A row starting NULL (Default instead when it has a default text).
  void AddRow(std::string name, std::string datatype_text, TXNR_Datatype datatype,
              std::string default_text = {});
  void ClearRows();
  // Every row empty; NULL unless it has a default text, then Default.
  void InitValues();

  TValueRow Row(int row) const;
  // The editing rules: a non-empty value clears NULL and Default; NULL set clears Default;
  // Default set clears NULL.
  void SetValue(int row, std::string value);
  void SetNull(int row, bool is_null);
  void SetDefault(int row, bool is_default);
  // The value, then the NULL flag.
  void SetRow(int row, std::string value, bool is_null) {
    SetValue(row, std::move(value));
    SetNull(row, is_null);
  }
  // The row takes a browsed value: NULL, or the value shown as its text (bytes that are no
  // UTF-8 as X'..').
  void TakeValue(int row, const TSqlValue& value);
  // Row of that name matched without regard to case, as the server matches names; -1 when none.
  int FindRow(std::string_view name) const;
  const std::string& DatatypeText(int row) const { return rows_[row].datatype_text; }

  // Marks the row whose value the server refused (its tooltip the error); -1 clears the mark.
  void MarkRefused(int row, const QString& error);
  int RefusedRow() const { return refused_row_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  struct TRow {
    std::string name;
    std::string datatype_text;
    TXNR_Datatype datatype = TXNR_Datatype::Unknown;
    bool has_default = false;
    std::string value;
    bool is_null = true;
    bool is_default = false;
    std::optional<TSqlValue> taken;
  };
  void RowChanged(int row);

  QString name_caption_;
  QString value_caption_;
  bool with_default_;
  std::vector<TRow> rows_;
  int refused_row_ = -1;
  QString refused_error_;
};

// How a value shows in a cell: its text, or X'..' (upper-case hex) for bytes that are no UTF-8.
QString ShownValueText(std::string_view bytes);

}  // namespace quelmo
