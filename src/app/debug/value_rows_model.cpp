/*
 * Keeps the rows of an input dialog as byte strings with a NULL flag, a Default flag and sometimes
 * a taken SQL value, and serves them to a Qt view as cells. Edits from the view enter through
 * setData, which sorts them by column and role into SetValue, SetNull or SetDefault. Those apply
 * the rules between the flags and end in RowChanged, so the view repaints the row. The refused
 * mark is kept beside the rows as an index, and data lays its colour and tooltip over the cells of
 * that row.
 */
#include "app/debug/value_rows_model.h"

#include <QBrush>
#include <QColor>

#include "db/sql_number_text.h"

namespace quelmo {

namespace {

// A Boolean value as its check box shows it: set for a number other than zero.
bool IsTrueText(std::string_view text) {
  // One digit from 1 to 9 anywhere is enough: a decimal of 0.50 counts as set and 0.00 does not,
  // with no conversion that could round or overflow.
  std::string_view decimal;
  return TryDecimalText(text, decimal) &&
         decimal.find_first_of("123456789") != std::string_view::npos;
}

// The texts a Boolean's check box stands for alone; any other text is shown beside it.
bool IsBoxText(std::string_view text) {
  return text.empty() || text == "0" || text == "1";
}

}  // namespace

QString ShownValueText(std::string_view bytes) {
  const QByteArray raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // The bytes FF 41 are no UTF-8 and show as X'FF41'.
  if (QUtf8StringView(raw).isValidUtf8()) return QString::fromUtf8(raw);
  return QStringLiteral("X'%1'").arg(QString::fromLatin1(raw.toHex().toUpper()));
}

TValueRowsModel::TValueRowsModel(QString name_caption, QString value_caption, bool with_default,
                                 QObject* parent)
    : QAbstractTableModel(parent),
      name_caption_(std::move(name_caption)),
      value_caption_(std::move(value_caption)),
      with_default_(with_default) {}

void TValueRowsModel::AddRow(std::string name, std::string datatype_text, TXNR_Datatype datatype,
                             std::string default_text) {
  // The index is taken before push_back because beginInsertRows wants the position the new row
  // will have.
  const int at = rowCount();
  beginInsertRows({}, at, at);
  // Only the fact that there is a default is kept, not its text, and an empty default text counts
  // as none.
  const bool has_default = !default_text.empty();
  TRow added;
  added.name = std::move(name);
  added.datatype_text = std::move(datatype_text);
  added.datatype = datatype;
  added.has_default = has_default;
  added.is_null = !has_default;
  added.is_default = has_default;
  rows_.push_back(std::move(added));
  endInsertRows();
}

void TValueRowsModel::ClearRows() {
  beginResetModel();
  rows_.clear();
  // The mark is an index, so left set it would colour whichever row is added at that position
  // next.
  refused_row_ = -1;
  endResetModel();
}

void TValueRowsModel::InitValues() {
  for (TRow& row : rows_) {
    row.value.clear();
    row.taken.reset();
    row.is_null = !row.has_default;
    row.is_default = row.has_default;
  }
  // With no rows the last index would be built from row -1, so nothing is announced.
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

TValueRow TValueRowsModel::Row(int row) const {
  const TRow& r = rows_.at(row);
  return {r.name, r.value, r.is_null, r.is_default, r.taken};
}

void TValueRowsModel::SetValue(int row, std::string value) {
  TRow& r = rows_.at(row);
  r.value = std::move(value);
  // The text no longer comes from the browsed row, so the value taken from it must not outlive it.
  r.taken.reset();
  // An empty text leaves both flags alone: emptying the cell of a NULL row keeps it NULL, and
  // emptying a row that held "12" leaves an empty text, not NULL.
  if (!r.value.empty()) {
    r.is_null = false;
    r.is_default = false;
  }
  RowChanged(row);
}

void TValueRowsModel::SetNull(int row, bool is_null) {
  TRow& r = rows_.at(row);
  // The text stays when NULL is set, so clearing the box brings it back. Row can therefore return
  // Value "12" with IsNull true, and a caller has to look at the flags first.
  r.is_null = is_null;
  if (is_null) r.is_default = false;
  // The cleared box of a Boolean is then what is sent, not an empty text the server refuses.
  if (!is_null && !r.is_default && r.datatype == TXNR_Datatype::Boolean && r.value.empty())
    r.value.push_back('0');
  RowChanged(row);
}

void TValueRowsModel::SetDefault(int row, bool is_default) {
  TRow& r = rows_.at(row);
  if (!r.has_default) return;
  r.is_default = is_default;
  if (is_default) r.is_null = false;
  RowChanged(row);
}

void TValueRowsModel::TakeValue(int row, const TSqlValue& value) {
  TRow& r = rows_.at(row);
  // The fields are set here and not through SetValue, which would drop the taken value and would
  // leave NULL set when the taken text is empty.
  r.is_null = value.IsNull();
  r.is_default = false;
  r.value = value.IsNull() ? std::string() : value.ToText();
  r.taken = value;
  RowChanged(row);
}

int TValueRowsModel::FindRow(std::string_view name) const {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // With names that differ only in case, the first row wins.
  for (int row = 0; row < rowCount(); ++row)
    if (QString::fromStdString(rows_[row].name).compare(wanted, Qt::CaseInsensitive) == 0)
      return row;
  return -1;
}

void TValueRowsModel::MarkRefused(int row, const QString& error) {
  // The row marked before is repainted too, or it would keep its colour; it is checked against
  // rowCount because it may be gone by now. Both fields are set before any signal, since the view
  // reads them back through data.
  const int before = refused_row_;
  refused_row_ = row;
  refused_error_ = error;
  if (before >= 0 && before < rowCount()) RowChanged(before);
  if (row >= 0) RowChanged(row);
}

void TValueRowsModel::RowChanged(int row) {
  // The whole row is announced because one edit can change the value, NULL and Default cells
  // together.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int TValueRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TValueRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : (with_default_ ? 5 : 4);
}

QVariant TValueRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TRow& r = rows_[index.row()];
  if (role == kDatatypeRole) return static_cast<int>(r.datatype);
  if (index.row() == refused_row_) {
    if (role == Qt::BackgroundRole) return QBrush(QColor(255, 205, 205));
    if (role == Qt::ToolTipRole) return refused_error_;
  }
  switch (index.column()) {
    case kNameColumn:
      if (role == Qt::DisplayRole) return QString::fromStdString(r.name);
      break;
    case kDatatypeColumn:
      if (role == Qt::DisplayRole) return QString::fromStdString(r.datatype_text);
      break;
    case kValueColumn:
      // A NULL Boolean with no text shows an unchecked value box, so only its NULL box tells it
      // from a 0.
      if (r.datatype == TXNR_Datatype::Boolean) {
        if (role == Qt::CheckStateRole) return IsTrueText(r.value) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole && !IsBoxText(r.value)) return ShownValueText(r.value);
        break;
      }
      if (role == Qt::DisplayRole || role == Qt::EditRole) return ShownValueText(r.value);
      break;
    case kNullColumn:
      if (role == Qt::CheckStateRole) return r.is_null ? Qt::Checked : Qt::Unchecked;
      break;
    case kDefaultColumn:
      // Empty, not unchecked, for a parameter without a default.
      if (role == Qt::CheckStateRole && r.has_default)
        return r.is_default ? Qt::Checked : Qt::Unchecked;
      break;
    default:
      break;
  }
  return {};
}

bool TValueRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  const int row = index.row();
  if (index.column() == kValueColumn && role == Qt::EditRole) {
    const std::string text = value.toString().toStdString();
    // An editor that commits what it was given back changes nothing (a taken value stays).
    if (ShownValueText(rows_[row].value) != value.toString()) SetValue(row, text);
    return true;
  }
  const bool checked = value.toInt() == Qt::Checked;
  if (index.column() == kValueColumn && role == Qt::CheckStateRole &&
      rows_[row].datatype == TXNR_Datatype::Boolean) {
    // Clearing the box stores "0", which is not empty, so either click also clears NULL and
    // Default.
    SetValue(row, checked ? "1" : "0");
    return true;
  }
  if (index.column() == kNullColumn && role == Qt::CheckStateRole) {
    SetNull(row, checked);
    return true;
  }
  if (index.column() == kDefaultColumn && role == Qt::CheckStateRole && rows_[row].has_default) {
    SetDefault(row, checked);
    return true;
  }
  return false;
}

Qt::ItemFlags TValueRowsModel::flags(const QModelIndex& index) const {
  const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  switch (index.column()) {
    case kValueColumn:
      // A Boolean's value is its check box, the other values a text editor.
      return base | (rows_[index.row()].datatype == TXNR_Datatype::Boolean ? Qt::ItemIsUserCheckable
                                                                           : Qt::ItemIsEditable);
    case kNullColumn:
      return base | Qt::ItemIsUserCheckable;
    case kDefaultColumn:
      return rows_[index.row()].has_default ? base | Qt::ItemIsUserCheckable : base;
    default:
      return base;
  }
}

QVariant TValueRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kNameColumn:
      return name_caption_;
    case kDatatypeColumn:
      return QStringLiteral("Datatype");
    case kValueColumn:
      return value_caption_;
    case kNullColumn:
      return QStringLiteral("NULL");
    case kDefaultColumn:
      return QStringLiteral("Default");
    default:
      return {};
  }
}

}  // namespace quelmo
