/*
 * Presents the query parameter rows as a flat table of four columns and takes the edits made
 * there. Reads go through data, edits through setData, which asks flags whether the cell may
 * change and then calls SetValue or ChangeType. Those two differ: SetValue stores the text as
 * given, while ChangeType fits the old text to the new type. Both end in RowChanged, so the views
 * repaint the row; SetRows replaces everything with a model reset instead.
 */
#include "app/sql/query_params_model.h"

#include <QDateTime>
#include <array>

namespace quelmo {

namespace {

// The length is passed along because a string_view need not end in a zero.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

Qt::CheckState CheckOf(bool on) {
  return on ? Qt::Checked : Qt::Unchecked;
}

}  // namespace

TSqlDateTime CurrentSqlDateTime() {
  // Local time, read once, so that date and time belong together even at midnight; parts of a
  // second are dropped.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  return {{date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())},
          static_cast<unsigned>(time.hour()),
          static_cast<unsigned>(time.minute()),
          static_cast<unsigned>(time.second())};
}

TQueryParamsModel::TQueryParamsModel(QObject* parent)
    : QAbstractTableModel(parent), Now(CurrentSqlDateTime) {}

void TQueryParamsModel::SetRows(std::vector<TQueryParamRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TQueryParamsModel::RowChanged(int row) {
  // The whole row is reported because a new type also changes the look of the value and may clear
  // NULL.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TQueryParamsModel::ChangeType(int row, TParamDataType type) {
  TQueryParamRow& target = rows_.at(static_cast<std::size_t>(row));
  target.Type = type;
  ConvertRowValue(target, Now());
  RowChanged(row);
}

// The text arrives by value, so a caller may pass the row's own text, as setData does for the NULL
// column.
void TQueryParamsModel::SetValue(int row, std::string value, bool is_null) {
  TQueryParamRow& target = rows_.at(static_cast<std::size_t>(row));
  target.Value = std::move(value);
  target.IsNull = is_null;
  RowChanged(row);
}

int TQueryParamsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TQueryParamsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

QVariant TQueryParamsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TQueryParamRow& row = Row(index.row());
  const bool shown = role == Qt::DisplayRole || role == Qt::EditRole;
  switch (index.column()) {
    case kNameColumn:
      return shown ? QVariant(Text(row.Name)) : QVariant();
    case kValueColumn:
      // A Boolean cell has a check box and no text, so the other roles are empty.
      if (row.Type == pdtBoolean) {
        return role == Qt::CheckStateRole ? QVariant(CheckOf(row.Value == kParamTrueText))
                                          : QVariant();
      }
      if (role == Qt::TextAlignmentRole && (row.Type == pdtInteger || row.Type == pdtNumeric)) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      }
      if (!shown) return {};
      // An "Unknown" row shows the fixed text whatever it holds; after a pick from the history its
      // own text may be empty.
      return Text(row.Type == pdtUnknown ? kParamNotSupportedText : std::string_view(row.Value));
    case kNullColumn:
      return role == Qt::CheckStateRole ? QVariant(CheckOf(row.IsNull)) : QVariant();
    case kTypeColumn:
      return shown ? QVariant(Text(ParamDataTypeName(row.Type))) : QVariant();
    default:
      return {};
  }
}

bool TQueryParamsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Refuses the name column and the value of an "Unknown" row; the role is checked per column
  // below.
  if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) {
    return false;
  }
  const int row = index.row();
  // Means something only for the check boxes: a typed "2" would also read as checked, but the text
  // branch does not look at it.
  const bool checked = value.toInt() == Qt::Checked;
  switch (index.column()) {
    case kValueColumn:
      if (role == Qt::CheckStateRole && Row(row).Type == pdtBoolean) {
        SetValue(row, std::string(checked ? kParamTrueText : kParamFalseText), false);
        return true;
      }
      if (role != Qt::EditRole || Row(row).Type == pdtBoolean) return false;
      SetValue(row, value.toString().toStdString(), false);
      return true;
    case kNullColumn:
      if (role != Qt::CheckStateRole) return false;
      // Only the mark changes: a row holding "12" keeps it while NULL and has it back when the box
      // is cleared.
      SetValue(row, Row(row).Value, checked);
      return true;
    case kTypeColumn: {
      if (role != Qt::EditRole) return false;
      const auto type = ParamDataTypeOfName(value.toString().toStdString());
      if (!type) return false;
      ChangeType(row, *type);
      return true;
    }
    default:
      return false;
  }
}

Qt::ItemFlags TQueryParamsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  switch (index.column()) {
    case kValueColumn: {
      const TParamDataType type = Row(index.row()).Type;
      if (type == pdtUnknown) return base;
      return base | (type == pdtBoolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
    }
    case kNullColumn:
      return base | Qt::ItemIsUserCheckable;
    case kTypeColumn:
      return base | Qt::ItemIsEditable;
    default:
      return base;
  }
}

QVariant TQueryParamsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The order has to follow the column constants, since the section number is the index.
  static const std::array<const char*, 4> kCaptions = {"Parameter Name", "Parameter Value", "NULL",
                                                       "Datatype"};
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 4) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return QString::fromLatin1(kCaptions[static_cast<std::size_t>(section)]);
}

}  // namespace quelmo
