// TfrmDebugSingleProcedureFrame: one routine's tab while debugging: its source in a read-only
// syntax editor coloured as the routine's sql_mode reads it, with gutter marks (statement
// lines, breakpoints, the execution point), and the parser's messages below it. The marks are
// drawn from copies taken when the window asks for them, so a repaint during a run reads no
// engine object; the operations that take them read the routine and are called while no
// debugger command runs.
#pragma once

#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/base/quelmo_frame.h"
#include "debugger/debug_records.h"
#include "debugger/mysql/parser/routine_parser.h"

class QMenu;
class QSplitter;
class QTreeWidget;

namespace quelmo {

class TDebugProcedure;
class TDebugStatement;
class TSyntaxMemo;
struct TBreakPointInfo;

enum class TGutterMark { None, Statement, Breakpoint, DisabledBreakpoint };

// A watch of the tab; the id finds it again when its value comes back from the worker.
struct TFrameWatch {
  int Id = 0;
  TDebugWatch Watch;
};

// A variable's value text for the token hints, copied at a refresh.
struct TVariableHint {
  std::string Name;
  std::string Text;
};

class TfrmDebugSingleProcedureFrame : public TfrmQuelmoFrame {
  Q_OBJECT

 public:
  explicit TfrmDebugSingleProcedureFrame(QWidget* parent = nullptr,
                                         TDebugProcedure* routine = nullptr);
  ~TfrmDebugSingleProcedureFrame() override;

  TDebugProcedure* GetRoutine() const { return routine_; }
  void SetRoutine(TDebugProcedure* routine);

  // The routine's source as written, coloured under its sql_mode, and the parser's messages;
  // without messages the message pane is collapsed.
  void LoadSourceAndMessages(const std::string& source, std::vector<TParserMessage> messages,
                             const std::string& sql_mode = {});
  bool HasParseErrors() const;
  // A statement mark on the line of every statement of the routine.
  void MarkStatementLines();
  // The routine's breakpoints drawn over the statement marks.
  void ShowBreakpointMarks();
  void MarkBreakpointDeleted(int line);
  TBreakPointInfo* FindBreakpointAtLine(int line) const;
  // The window's toggle (the debugger's, which reports the change) when it gave one; else the
  // breakpoint is set or removed on the routine here and BreakpointsChanged is emitted.
  void ToggleBreakpointAtLine(int line);
  std::function<void(TDebugProcedure* routine, int line)> OnToggleBreakpoint;
  // The gutter menu's enable item: the window flips the breakpoint through the debugger; without
  // it the flag is flipped here and BreakpointsChanged is emitted.
  std::function<void(TBreakPointInfo* breakpoint, bool enabled)> OnSetBreakpointEnabled;
  // The gutter menu's "Breakpoint Properties"; offered only when set.
  std::function<void(TBreakPointInfo* breakpoint)> OnBreakpointProperties;

  // The execution point at the statement the run stopped at; null: the routine has finished,
  // and the point stands on its end line.
  void ShowExecutionPoint(const TDebugStatement* current);
  void ClearExecutionPoint();
  // The execution point gone, the breakpoint marks drawn again.
  void ClearExecutionMarks();
  // Highlights a line (call stack, messages); -1: the execution point's line.
  void ShowLine(int line);
  void SelectLine(int line, bool focus);
  int CaretLine() const;  // 0-based

  TSyntaxMemo* Editor() const { return memProcedure_; }
  QString LineText(int line) const;
  QTreeWidget* MessageList() const { return tvMessages_; }
  // What the marks band shows on the line.
  TGutterMark MarkAt(int line) const;
  int ExecutionLine() const { return execution_line_; }
  int HighlightedLine() const { return highlighted_line_; }
  // The tab's watches, evaluated in its routine's innermost running frame.
  const std::vector<TFrameWatch>& Watches() const { return watches_; }
  // A new enabled watch, its value not yet known; answers its id.
  int AddWatch(const std::string& expression);
  TFrameWatch* FindWatch(int id);
  void RemoveWatch(int id);
  void RemoveAllWatches() { watches_.clear(); }
  // The value text of the watch, when it is still there.
  void SetWatchValue(int id, const std::string& text);
  // Expressions the user added to the Variables panel, evaluated after each step as watches
  // are; they are no variables of the routine and never stand for one of its names.
  const std::vector<TFrameWatch>& AddedVariables() const { return added_variables_; }
  // False when the expression is shown already.
  bool AddVariable(const std::string& expression, const std::string& value_text);
  void SetAddedVariableValue(int id, const std::string& text);

  // The editor's pop-up: Add Watch and Add Variable with the selected text.
  std::function<void(const QString& text)> OnAddWatch;
  std::function<void(const QString& text)> OnAddVariable;
  QMenu* EditorMenu() const { return pmEditor_; }
  QString SelectedText() const;

  // What a hint over a word of the text shows: without a running frame "No running
  // instance.", else "name = value" for a variable or special variable of the frame.
  void SetVariableHints(bool running, std::vector<TVariableHint> hints);
  QString HintFor(const QString& word) const;

  // A point in the marks band beside the line, for a click on the gutter widget.
  QPoint GutterPointOfLine(int line) const;
  QWidget* Gutter() const;
  // The width of the gutter's bands, from the left of the Gutter widget.
  int GutterWidth() const;
  // The gutter's pop-up as it stands after a right click on the line.
  QMenu* GutterMenuForLine(int line);

 signals:
  void BreakpointsChanged();

 private:
  // The line the execution point stands on when the routine has finished: its last line that
  // is not blank (its END).
  int EndLine() const;
  // Byte positions of the line's start and of its end before the line end.
  long LineStart(int line) const;
  long LineEnd(int line) const;
  void MoveCaret(int line, int column);
  // Gutter marks and line colours from the copies.
  void Redraw();
  void SetupGutter();
  void SetupEditorMenu();
  bool eventFilter(QObject* watched, QEvent* event) override;

  TDebugProcedure* routine_;  // not owned
  TSyntaxMemo* memProcedure_;
  QSplitter* splitterSyntaxCheck_;
  QTreeWidget* tvMessages_;
  QMenu* pmGutter_;
  QMenu* pmEditor_;
  std::vector<TFrameWatch> watches_;
  std::vector<TFrameWatch> added_variables_;
  int next_watch_id_ = 1;
  bool hints_running_ = false;
  std::vector<TVariableHint> hints_;
  QStringList variable_names_;  // the routine's, for the hint without a running frame
  int gutter_line_ = -1;  // the line the gutter menu acts on
  std::vector<TParserMessage> messages_;
  std::set<int> statement_lines_;
  std::map<int, bool> breakpoint_lines_;  // line -> enabled
  int execution_line_ = -1;
  int current_line_ = -1;  // the current statement's, -1 when finished
  int highlighted_line_ = -1;
};

}  // namespace quelmo
