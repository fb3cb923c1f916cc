/*
 * Turns engine data into texts and rows, and holds the table model that serves them to the views.
 * The builders read variables, stack frames, breakpoints and result sets and return rows of
 * copies, which the panels hand to TDebugTextTableModel. The model keeps the texts in rows_ and
 * the marks (check, grey, bold, image) in side vectors indexed by row; these may be shorter than
 * rows_, and a missing entry means the mark is off. For the results, ResultsGrid joins one
 * AppendResultSet block per set with the row of OutputsGridRow at the end.
 */
#include "app/debug/debug_panel_contents.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <algorithm>
#include <iterator>

#include "app/base/application_images.h"
#include "db/db_types.h"
#include "debugger/debug_routines.h"
#include "debugger/debug_statement.h"
#include "debugger/debug_trigger.h"
#include "foundation/ascii_text.h"

namespace quelmo {

TDebugTextTableModel::TDebugTextTableModel(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

// Replaces the content inside a model reset, so attached views read everything anew. Grey, bold
// and image marks belong to the old rows and are cleared, which is why a caller has to set them
// after this call, not before it.
void TDebugTextTableModel::SetRows(std::vector<QStringList> rows, std::vector<bool> checks) {
  beginResetModel();
  rows_.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  checks_ = std::move(checks);
  greyed_.clear();
  bold_.clear();
  images_.clear();
  endResetModel();
}

// bold_ stays empty until the first bold row and is then filled with false for the rows before it.
// With three plain rows and a bold fourth, rows_ already counts 4, so bold_ is resized to 3 and
// gets true at index 3. Checks, grey and images are not extended, so the new row reads as unset
// there.
void TDebugTextTableModel::AppendRow(QStringList row, bool bold) {
  const int at = int(rows_.size());
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  if (bold || !bold_.empty()) {
    bold_.resize(rows_.size() - 1);
    bold_.push_back(bold);
  }
  endInsertRows();
}

// `row` must exist. The marks have to go together with the row, or those of the later rows would
// shift by one; a side vector too short to reach the row has nothing to erase.
void TDebugTextTableModel::RemoveRow(int row) {
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  if (row < int(checks_.size())) checks_.erase(checks_.begin() + row);
  if (row < int(greyed_.size())) greyed_.erase(greyed_.begin() + row);
  if (row < int(bold_.size())) bold_.erase(bold_.begin() + row);
  if (row < int(images_.size())) images_.erase(images_.begin() + row);
  endRemoveRows();
}

// A missing row throws from at(). A row with fewer cells is first filled up with empty ones, so a
// column past its end can be set.
void TDebugTextTableModel::SetCell(int row, int column, const QString& text) {
  QStringList& cells = rows_.at(row);
  while (cells.size() <= column) cells.push_back({});
  cells[column] = text;
  emit dataChanged(index(row, column), index(row, column));
}

QString TDebugTextTableModel::Cell(int row, int column) const {
  const QStringList& cells = rows_.at(row);
  return column < cells.size() ? cells[column] : QString();
}

int TDebugTextTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

// The headers alone set the width: cells past the last header are stored but not shown. A grid
// without titles therefore still needs one blank header per column.
int TDebugTextTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(headers_.size());
}

// Image and check box belong to column 0, while grey and bold apply to the whole row. Where a row
// has no entry in a side vector the answer is an invalid QVariant, which leaves the view its
// default look; only the check box shows as unchecked instead, as long as the table has checks at
// all.
QVariant TDebugTextTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return Cell(index.row(), index.column());
    case Qt::DecorationRole:
      if (index.column() != 0 || index.row() >= int(images_.size())) return {};
      return ApplicationImage(images_[index.row()]);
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
    case Qt::FontRole:
      if (index.row() < int(bold_.size()) && bold_[index.row()]) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    case Qt::BackgroundRole:
      if (index.row() < int(bold_.size()) && bold_[index.row()])
        return QPalette().brush(QPalette::Button);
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

// checks_ is left as it was, so the box keeps its state until the owner reacts to CheckToggled by
// setting the rows again.
bool TDebugTextTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0 || checks_.empty()) return false;
  emit CheckToggled(index.row(), value.toInt() == Qt::Checked);
  return true;
}

// The length is passed along because a string_view need not end in a zero byte.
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

int VariableKindImage(TDebugVariableKind kind) {
  switch (kind) {
    case TDebugVariableKind::In:
      return 7;
    case TDebugVariableKind::Out:
    case TDebugVariableKind::FunctionResult:
      return 6;
    case TDebugVariableKind::InOut:
      return 27;
    default:
      return 28;
  }
}

// rows.empty() is true only while the first item is added, so that one gets top_line and the later
// ones their ReturnLine. With top_line 4 and a caller whose ReturnLine is 9, the lines are 4 and
// 9.
std::vector<TCallStackRow> CallStackRows(const TCallStack& call_stack, int top_line) {
  std::vector<TCallStackRow> rows;
  for (const auto& item : call_stack.Items)
    rows.push_back({ToQString(item->GetCaption()), item->Procedure,
                    rows.empty() ? top_line : item->ReturnLine});
  return rows;
}

// Texts and counters are copied, but row.Breakpoint is a plain pointer into `list`: it does not
// keep the breakpoint alive. A breakpoint without a statement gets an empty Statement text.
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
    row.Arrivals = breakpoint->Arrivals;
    row.Disabled = breakpoint->Disabled;
    row.Breakpoint = breakpoint.get();
    rows.push_back(row);
  }
  return rows;
}

// A PassCount of 5 with 2 hits gives "2 of 5"; a PassCount of 0 with 7 arrivals gives "7".
QString PassesText(const TBreakpointRow& row) {
  if (row.PassCount > 0) return QStringLiteral("%1 of %2").arg(row.HitCount).arg(row.PassCount);
  return QString::number(row.Arrivals);
}

// The line is read at once and the statement pointer is not kept. Routine stays null, so a caller
// that wants the message to lead back to a text has to fill it in.
TDebugMessageRow DebugMessageRow(const TDebugStatement* statement, std::string_view kind,
                                 std::string_view text) {
  return {statement == nullptr ? -1 : statement->GetLine(), ToQString(kind), ToQString(text)};
}

TResultSetRows ResultSetRows(const TDebugResultSet& result) {
  TResultSetRows set;
  for (const std::string& name : result.ColumnNames) set.ColumnNames.push_back(ToQString(name));
  for (const auto& values : result.Rows) {
    QStringList& row = set.Rows.emplace_back();
    for (const TSqlValue& value : values)
      row.push_back(value.IsNull() ? QString::fromLatin1(XNR_NullText)
                                   : ToQString(value.ToText()));
  }
  return set;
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

// The dynamic_cast tells a trigger from other routines. Columns without a New variable are
// skipped, and the NEW values follow the parameters.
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

// The extra column is the label column, so three column names need Columns of at least 4. Rows and
// Captions must grow together, since the captions become the bold marks by row index: a set of two
// rows adds true, false, false.
void AppendResultSet(TResultsGrid& grid, const TResultSetRows& set, int number) {
  grid.Columns = std::max(grid.Columns, int(set.ColumnNames.size()) + 1);
  grid.Rows.push_back(QStringList{QStringLiteral("Result %1").arg(number)} + set.ColumnNames);
  grid.Captions.push_back(true);
  for (const QStringList& row : set.Rows) {
    grid.Rows.push_back(QStringList{QString()} + row);
    grid.Captions.push_back(false);
  }
}

TResultsGrid ResultsGrid(const TProcedureResults& results) {
  TResultsGrid grid;
  for (std::size_t i = 0; i < results.Sets.size(); ++i)
    AppendResultSet(grid, results.Sets[i], int(i) + 1);
  // The OUT row may be wider than any set: four values need five cells with the label. It counts
  // as a caption, so it is shown bold.
  if (QStringList row = OutputsGridRow(results); !row.isEmpty()) {
    grid.Columns = std::max(grid.Columns, int(row.size()));
    grid.Rows.push_back(std::move(row));
    grid.Captions.push_back(true);
  }
  return grid;
}

QStringList OutputsGridRow(const TProcedureResults& results) {
  if (results.Outputs.empty()) return {};
  QStringList row{results.Finished ? QStringLiteral("OUT values")
                                   : QStringLiteral("OUT values (paused)")};
  for (const auto& [name, value] : results.Outputs) row.push_back(name + " = " + value);
  return row;
}

// The first pass finds the widest cell per column, the second pads to that width plus two blanks.
// For the lines "id, name" and "10, x" the widths are 2 and 4, so both first cells are padded to
// 4. The last cell of a line is not padded, which avoids trailing blanks.
QString AlignedColumns(const QString& tab_separated) {
  std::vector<QStringList> lines;
  std::vector<qsizetype> widths;
  for (const QString& line : tab_separated.split(QLatin1Char('\n'))) {
    QStringList cells = line.split(QLatin1Char('\t'));
    for (qsizetype i = 0; i < cells.size(); ++i) {
      if (std::size_t(i) >= widths.size()) widths.push_back(0);
      widths[i] = std::max(widths[i], cells[i].size());
    }
    lines.push_back(std::move(cells));
  }
  QStringList aligned;
  for (const QStringList& cells : lines) {
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i)
      line += i + 1 < cells.size() ? cells[i].leftJustified(widths[i] + 2) : cells[i];
    aligned.push_back(line);
  }
  return aligned.join(QLatin1Char('\n'));
}

// The underline is as long as its header, 10 dashes for "Statement:". Without a plan the text ends
// after the statement and two line breaks.
QString LastStatementText(const std::string& sql, const std::string& plan) {
  auto section = [](const QString& header, const QString& body) {
    return header + "\n" + QString(header.size(), QLatin1Char('-')) + "\n" + body;
  };
  QString text = section(QStringLiteral("Statement:"), ToQString(sql)) + "\n\n";
  if (!plan.empty())
    text += section(QStringLiteral("Statement Plan:"), AlignedColumns(ToQString(plan)));
  return text;
}

QString WatchText(const TWatchRow& row) {
  return row.Expression + QStringLiteral(": ") +
         (row.Enabled ? row.Value : QStringLiteral("<disabled>"));
}

}  // namespace quelmo
