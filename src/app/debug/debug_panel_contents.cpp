#include "app/debug/debug_panel_contents.h"

#include <QBrush>
#include <QPalette>

#include "db/db_types.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_statement.h"
#include "debugger/debug_trigger.h"
#include "foundation/ascii_text.h"

namespace quelmo {

TDebugTextTableModel::TDebugTextTableModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

void TDebugTextTableModel::SetRows(std::vector<QStringList> rows, std::vector<bool> checks) {
  beginResetModel();
  rows_ = std::move(rows);
  checks_ = std::move(checks);
  greyed_.clear();
  endResetModel();
}

void TDebugTextTableModel::AppendRow(QStringList row) {
  const int at = int(rows_.size());
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

QString TDebugTextTableModel::Cell(int row, int column) const {
  const QStringList& cells = rows_.at(row);
  return column < cells.size() ? cells[column] : QString();
}

int TDebugTextTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int TDebugTextTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(headers_.size());
}

QVariant TDebugTextTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return Cell(index.row(), index.column());
    case Qt::CheckStateRole:
      if (index.column() != 0 || checks_.empty()) return {};
      return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      for (int column : right_aligned_)
        if (column == index.column()) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::ForegroundRole:
      if (index.row() < int(greyed_.size()) && greyed_[index.row()])
        return QPalette().brush(QPalette::Disabled, QPalette::Text);
      return {};
    default:
      return {};
  }
}

QVariant TDebugTextTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size())
    return headers_[section];
  return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TDebugTextTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.column() == 0 && !checks_.empty()) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

bool TDebugTextTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0 || checks_.empty()) return false;
  emit CheckToggled(index.row(), value.toInt() == Qt::Checked);
  return true;
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::vector<TVariableRow> VariableRows(const TDebugVariableList& variables) {
  std::vector<TVariableRow> rows;
  rows.reserve(variables.size());
  for (const auto& variable : variables) {
    rows.push_back({ToQString(variable->Name), ToQString(variable->TypeText),
                    ToQString(DebugVariableToDisplayText(*variable)), variable->Kind});
  }
  return rows;
}

std::vector<TCallStackRow> CallStackRows(const TCallStack& call_stack, int top_line) {
  std::vector<TCallStackRow> rows;
  for (const auto& item : call_stack.Items)
    rows.push_back({ToQString(item->GetCaption()), item->Procedure,
                    rows.empty() ? top_line : item->ReturnLine});
  return rows;
}

std::vector<TBreakpointRow> BreakpointRows(
    const std::string& routine_name, const std::vector<std::unique_ptr<TBreakPointInfo>>& list) {
  std::vector<TBreakpointRow> rows;
  for (const auto& breakpoint : list) {
    TBreakpointRow row;
    row.Line = breakpoint->Line;
    row.Routine = ToQString(routine_name);
    if (breakpoint->Statement != nullptr)
      row.Statement = ToQString(TrimBlanks(breakpoint->Statement->Text));
    row.Condition = ToQString(TrimBlanks(breakpoint->Condition));
    row.HitCount = breakpoint->HitCount;
    row.PassCount = breakpoint->PassCount;
    row.Disabled = breakpoint->Disabled;
    row.Breakpoint = breakpoint.get();
    rows.push_back(row);
  }
  return rows;
}

QString PassesText(int hit_count, int pass_count) {
  if (pass_count > 0) return QStringLiteral("%1 of %2").arg(hit_count).arg(pass_count);
  return QString::number(hit_count);
}

TDebugMessageRow DebugMessageRow(const TDebugStatement* statement, std::string_view kind,
                                 std::string_view text) {
  return {statement == nullptr ? -1 : statement->GetLine(), ToQString(kind), ToQString(text)};
}

std::vector<TResultRow> ResultRows(const TDebugResultSet& result) {
  std::vector<TResultRow> rows;
  for (const auto& values : result.Rows) {
    TResultRow& row = rows.emplace_back();
    for (std::size_t i = 0; i < values.size() && i < result.ColumnNames.size(); ++i) {
      row.emplace_back(ToQString(result.ColumnNames[i]), values[i].IsNull()
                                                             ? QString::fromLatin1(XNR_NullText)
                                                             : ToQString(values[i].ToText()));
    }
  }
  return rows;
}

TResultRow OutputParameterRow(const TDebugVariableList& variables) {
  TResultRow row;
  for (const auto& variable : variables) {
    if (variable->Kind != TDebugVariableKind::Out && variable->Kind != TDebugVariableKind::InOut &&
        variable->Kind != TDebugVariableKind::FunctionResult)
      continue;
    row.emplace_back(ToQString(variable->Name), ToQString(DebugVariableToDisplayText(*variable)));
  }
  return row;
}

TResultRow RoutineOutputRow(const TDebugProcedure& routine) {
  TResultRow row = OutputParameterRow(routine.Variables);
  const auto* trigger = dynamic_cast<const TDebugTrigger*>(&routine);
  if (trigger == nullptr || !trigger->HasNewRow()) return row;
  for (const TDebugRowColumn& column : trigger->Columns) {
    if (column.New != nullptr)
      row.emplace_back(ToQString(column.New->Name),
                       ToQString(DebugVariableToDisplayText(*column.New)));
  }
  return row;
}

void TProcedureResults::AddRow(TResultRow row) {
  for (const auto& [name, value] : row)
    if (!ColumnNames.contains(name)) ColumnNames.push_back(name);
  Rows.push_back(std::move(row));
}

QString LastStatementText(const std::string& sql, const std::string& plan) {
  auto section = [](const QString& header, const std::string& body) {
    return header + "\n" + QString(header.size(), QLatin1Char('-')) + "\n" + ToQString(body);
  };
  QString text = section(QStringLiteral("Statement:"), sql) + "\n\n";
  if (!plan.empty()) text += section(QStringLiteral("Statement Plan:"), plan);
  return text;
}

QString WatchText(const TWatchRow& row) {
  return row.Expression + QStringLiteral(": ") +
         (row.Enabled ? row.Value : QStringLiteral("<disabled>"));
}

}  // namespace quelmo
