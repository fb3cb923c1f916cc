// What the debug panels show, as copies taken from the engine when a panel is refreshed: a
// repaint, also during a run on the worker, reads only these copies, never an engine variable,
// frame or breakpoint.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debugger/call_stack.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_records.h"
#include "debugger/debug_variable.h"

namespace quelmo {

class TDebugStatement;

// A read-only table of texts with optional check boxes in its first column. Checking a box
// changes nothing here: it asks, through CheckToggled, whoever owns the state.
class TDebugTextTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TDebugTextTableModel(QStringList headers, QObject* parent = nullptr);

  void SetRows(std::vector<QStringList> rows, std::vector<bool> checks = {});
  void AppendRow(QStringList row, bool bold = false);
  void RemoveRow(int row);
  void SetCell(int row, int column, const QString& text);
  void Clear() { SetRows({}); }
  // Cells of a column aligned right (line numbers).
  void SetRightAligned(int column) { right_aligned_.push_back(column); }
  // Rows whose text is painted greyed (disabled breakpoints).
  void SetGreyedRows(std::vector<bool> greyed) { greyed_ = std::move(greyed); }
  // Rows in bold on the header's colour (captions among the rows).
  void SetBoldRows(std::vector<bool> bold) { bold_ = std::move(bold); }
  // The application image before each row's first cell (-1: none).
  void SetRowImages(std::vector<int> images) { images_ = std::move(images); }
  QString Cell(int row, int column) const;
  bool IsChecked(int row) const { return row < int(checks_.size()) && checks_[row]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void CheckToggled(int row, bool checked);

 private:
  QStringList headers_;
  // A deque: the Messages panel drops its oldest rows one at a time.
  std::deque<QStringList> rows_;
  std::vector<bool> checks_;  // empty: no check boxes
  std::vector<bool> greyed_;
  std::vector<bool> bold_;
  std::vector<int> images_;
  std::vector<int> right_aligned_;
};

QString ToQString(std::string_view text);

// One row of the Parameters and Variables panel.
struct TVariableRow {
  QString Name;
  QString Type;
  QString Value;  // DebugVariableToDisplayText
  TDebugVariableKind Kind = TDebugVariableKind::Local;
};
std::vector<TVariableRow> VariableRows(const TDebugVariableList& variables);
// The image of a variable's kind: local 28, IN 7, OUT and a function's result 6, INOUT 27.
int VariableKindImage(TDebugVariableKind kind);

// One row of the Watches panel; Id finds the watch in its tab.
struct TWatchRow {
  int Id = 0;
  QString Expression;
  QString Value;
  bool Enabled = true;
};
// "expression: value", or "expression: <disabled>".
QString WatchText(const TWatchRow& row);

// One row of the Call Stack panel; Routine identifies the frame's routine for the window and
// is never read through here.
struct TCallStackRow {
  QString Caption;
  const IDebugStackRoutine* Routine = nullptr;
  int Line = -1;  // 0-based
};
// Each frame's line is where it stands: the top frame's the current statement's
// (`top_line`), a caller's that of its call.
std::vector<TCallStackRow> CallStackRows(const TCallStack& call_stack, int top_line = -1);

// One row of the Breakpoints panel. Breakpoint identifies it for the window's actions.
struct TBreakpointRow {
  int Line = -1;  // 0-based; shown 1-based
  QString Routine;
  QString Statement;
  QString Condition;
  int HitCount = 0;
  int PassCount = 0;
  qint64 Arrivals = 0;
  bool Disabled = false;
  const TBreakPointInfo* Breakpoint = nullptr;
};
// The rows of one routine's breakpoints.
std::vector<TBreakpointRow> BreakpointRows(
    const std::string& routine_name, const std::vector<std::unique_ptr<TBreakPointInfo>>& list);
// "hit of pass" when a pass count is set, else how often the run arrived at it.
QString PassesText(const TBreakpointRow& row);

// One row of the Messages panel.
struct TDebugMessageRow {
  int Line = -1;  // 0-based line of the statement, -1 without one
  QString Kind;
  QString Text;
  const void* Routine = nullptr;  // the open routine whose text the line is of; identity only
};
// The row of an engine message, copied where the event fires.
TDebugMessageRow DebugMessageRow(const TDebugStatement* statement, std::string_view kind,
                                 std::string_view text);

// OUT values and the like: NAME=value pairs, in order.
using TResultRow = std::vector<std::pair<QString, QString>>;

// One result set a routine returned, with its own columns; NULL as "<null>".
struct TResultSetRows {
  QStringList ColumnNames;
  std::vector<QStringList> Rows;
};
TResultSetRows ResultSetRows(const TDebugResultSet& result);
// The OUT and INOUT values and a function's return value of a finished or suspended routine, as
// display texts; empty when it has none.
TResultRow OutputParameterRow(const TDebugVariableList& variables);
// What a routine hands back at its end or suspension: OutputParameterRow, and for a trigger with
// a new row the NEW values the row gets.
TResultRow RoutineOutputRow(const TDebugProcedure& routine);

// The results one routine produced: each result set with its columns, then its OUT values as
// they stood at its last finish or pause.
struct TProcedureResults {
  const void* Routine = nullptr;  // identity only
  QString RoutineName;
  std::vector<TResultSetRows> Sets;
  TResultRow Outputs;  // empty: none
  bool Finished = false;  // the outputs are those of a finish, not of a pause
};

// The Results grid of one routine: a caption row per result set ("Result n" and its column
// names), its rows, and the labelled row of OUT values last. The first column holds the labels.
struct TResultsGrid {
  int Columns = 0;  // the label column included
  std::vector<QStringList> Rows;
  std::vector<bool> Captions;  // per row
};
TResultsGrid ResultsGrid(const TProcedureResults& results);
// The grid's labelled row of the OUT values; empty without any.
QStringList OutputsGridRow(const TProcedureResults& results);
// The grid rows of one set, numbered `number` from 1.
void AppendResultSet(TResultsGrid& grid, const TResultSetRows& set, int number);

// Tab-separated lines as columns padded to their widest cell, for a fixed-width font.
QString AlignedColumns(const QString& tab_separated);
// The Last Statement panel's text: the statement and, when there is one, its plan (given
// tab-separated) in aligned columns.
QString LastStatementText(const std::string& sql, const std::string& plan);

}  // namespace quelmo
