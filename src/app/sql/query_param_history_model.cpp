/*
 * Shows a cache of parameter values as a table built on two lists: pointers to the cache's entries
 * for the rows, and the distinct parameter names for the columns. No cell text is stored: data()
 * takes the entry by row and the name by column, then looks the line up in that entry on each
 * call. Both lists change only inside a model reset, so attached views drop their old indexes.
 */
#include "app/sql/query_param_history_model.h"

#include "app/sql/query_param_row.h"

namespace quelmo {

TQueryParamHistoryModel::TQueryParamHistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void TQueryParamHistoryModel::Fill(const TParamValuesCache& history) {
  beginResetModel();
  entries_.clear();
  names_.clear();
  for (int i = 0; i < history.Count(); ++i) {
    const TParamValuesEntry* entry = history.GetEntry(i);
    entries_.push_back(entry);
    for (const TParamValueLine& line : entry->Lines()) {
      // Names equal without regard to case share a column, as they share a grid row.
      const QString name = QString::fromStdString(line.name);
      // The first spelling met becomes the caption: entries with "Id", "Name" and then "id",
      // "City" give the columns Id, Name, City.
      if (!names_.contains(name, Qt::CaseInsensitive)) names_.append(name);
    }
  }
  endResetModel();
}

void TQueryParamHistoryModel::Clear() {
  beginResetModel();
  entries_.clear();
  names_.clear();
  endResetModel();
}

const TParamValuesEntry* TQueryParamHistoryModel::Entry(int row) const {
  if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[static_cast<std::size_t>(row)];
}

std::string TQueryParamHistoryModel::ColumnName(int column) const {
  // QStringList::value gives an empty string for a column outside the list.
  return names_.value(column).toStdString();
}

int TQueryParamHistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TQueryParamHistoryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant TQueryParamHistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const TParamValuesEntry* entry = Entry(index.row());
  const TParamValueLine* line = entry ? entry->Find(ColumnName(index.column())) : nullptr;
  // An entry that lacks this parameter and one that holds the empty marker both show a blank cell.
  if (line == nullptr || line->value == kParamEmptyMarker) return QString();
  return QString::fromStdString(line->value);
}

QVariant TQueryParamHistoryModel::headerData(int section, Qt::Orientation orientation,
                                             int role) const {
  // Row headers and other roles go to Qt's default, which numbers sections from 1.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return names_.value(section);
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace quelmo
