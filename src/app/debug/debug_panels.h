// The seven dockable panels of a debugging run. Each shows copies the window hands it (see
// debug_panel_contents.h) and reports what the user does with signals; none calls the engine.
// None has a close button: a closed panel could not be brought back.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "app/base/quelmo_dockable_frame.h"
#include "app/debug/debug_panel_contents.h"

class QLabel;
class QMenu;
class QListWidget;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QStackedWidget;
class QTabBar;
class QTableView;
class QTimer;

namespace quelmo {

// A panel with a fixed caption and image.
class TDebugPanelFrame : public TfrmQuelmoDockableFrame {
  Q_OBJECT

 public:
  TDebugPanelFrame(const char* class_name, const char* caption, int image,
                   QWidget* parent = nullptr);

  bool HasCloseButton() const override { return false; }
  int GetDockImageIndex() const override { return image_; }
  QString GetDockCaption() const override { return caption_; }

 protected:
  // A read-only table view over the model, filling the panel.
  QTableView* AddTableView(const char* name, QAbstractItemModel* model);

 private:
  QString caption_;
  int image_;
};

// Name, type and value of the current frame's variables, sorted by the clicked column's texts
// without regard to case.
class TfrmDebugVariablesFrame : public TDebugPanelFrame {
  Q_OBJECT

 public:
  explicit TfrmDebugVariablesFrame(QWidget* parent = nullptr);
  void SetVariables(const std::vector<TVariableRow>& rows);
  void Clear() { SetVariables({}); }
  QTableView* View() const { return tvParameters_; }
  // The text shown at a row (in the shown order) and column.
  QString ShownText(int row, int column) const;
  // The width the Value column keeps for long values in a view that wide, whatever the type's
  // text.
  static int ValueShare(int room);

 signals:
  void VariableActivated(const QString& name);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitColumns();

  TDebugTextTableModel model_;
  QSortFilterProxyModel* proxy_;
  QTableView* tvParameters_;
};

// The active tab's watches: "expression: value", "<disabled>" for a disabled watch (which
// keeps its value), a check box per row. What the user does is reported by the watch's id.
class TfrmDebugWatchesFrame : public TDebugPanelFrame {
  Q_OBJECT

 public:
  explicit TfrmDebugWatchesFrame(QWidget* parent = nullptr);
  void ShowWatches(std::vector<TWatchRow> rows);
  void Clear() { ShowWatches({}); }
  const TDebugTextTableModel& Model() const { return model_; }
  QTableView* View() const { return tvWatches_; }
  // The pop-up as it stands over the row (-1: no row under the mouse).
  QMenu* MenuForRow(int row);
  // The window's Add Watch, offered in the pop-up.
  void SetAddWatchAction(QAction* action) { add_watch_ = action; }

 signals:
  void WatchEnabledToggled(int id, bool enabled);
  void WatchDeleted(int id);
  // Double-click and "Edit...": the watch's properties.
  void WatchEditAsked(int id);
  void AllWatchesDeleted();
  void AllWatchesEnabled(bool enabled);

 private:
  std::vector<TWatchRow> rows_;
  TDebugTextTableModel model_;
  QTableView* tvWatches_;
  QMenu* menu_;
  QAction* add_watch_ = nullptr;
};

class TfrmDebugLastStatementFrame : public TDebugPanelFrame {
  Q_OBJECT

 public:
  explicit TfrmDebugLastStatementFrame(QWidget* parent = nullptr);
  // The text is laid out when the event loop has its turn: of a run's thousands of statements
  // only the last one shown then costs a layout.
  void ShowStatement(const std::string& sql, const std::string& plan);
  void Clear();
  QString Text() const { return text_; }

 private:
  QString text_;
  QPlainTextEdit* memLastStatement_;
  QTimer* show_;
};

// The result sets each routine returned, a tab per routine: each set under a caption row of its
// own columns, then one labelled row of the OUT and INOUT values as they stood at the routine's
// last finish or pause.
class TfrmDebugResultsFrame : public TDebugPanelFrame {
  Q_OBJECT

 public:
  explicit TfrmDebugResultsFrame(QWidget* parent = nullptr);
  void AddResultSet(const void* routine, const QString& routine_name, TResultSetRows set);
  void RoutineFinished(const void* routine, const QString& routine_name, TResultRow outputs);
  void RoutineSuspended(const void* routine, const QString& routine_name, TResultRow outputs);
  void Clear();

  const std::vector<TProcedureResults>& Results() const { return results_; }
  int ShownIndex() const { return shown_; }
  QTableView* Grid() const { return gridResultGrid_; }
  QTabBar* Tabs() const { return tabProcedures_; }

 private:
  TProcedureResults& Find(const void* routine, const QString& routine_name);
  void SetOutputs(const void* routine, const QString& routine_name, TResultRow outputs,
                  bool finished);
  void Show(int index);

  std::vector<TProcedureResults> results_;
  int shown_ = -1;
  TDebugTextTableModel* model_ = nullptr;
  QStackedWidget* pages_;
  QLabel* empty_;
  QTableView* gridResultGrid_;
  QTimer* scroll_;
  QTabBar* tabProcedures_;
};

class TfrmDebugCallStackFrame : public TDebugPanelFrame {
  Q_OBJECT

 public:
  explicit TfrmDebugCallStackFrame(QWidget* parent = nullptr);
  void ShowCallStack(std::vector<TCallStackRow> rows);
  void Clear() { ShowCallStack({}); }
  QListWidget* List() const { return lbCallStack_; }

 signals:
  // Double-click: the window shows the frame's routine at the line.
  void FrameActivated(const IDebugStackRoutine* routine, int line);
  // The user selected the frame at that row (0: the top): the window shows its variables.
  void FrameSelected(int row);

 private:
  std::vector<TCallStackRow> rows_;
  QListWidget* lbCallStack_;
};

class TfrmDebugBreakpointsFrame : public TDebugPanelFrame {
  Q_OBJECT

 public:
  explicit TfrmDebugBreakpointsFrame(QWidget* parent = nullptr);
  void RefreshBreakpoints(std::vector<TBreakpointRow> rows);
  // Hidden when the debugger offers no conditions or pass counts.
  void SetColumnsShown(bool conditions, bool passes);
  const TDebugTextTableModel& Model() const { return model_; }
  QTableView* View() const { return tvBreakpoints_; }

 signals:
  // The check box of a row: the window flips the breakpoint through the debugger.
  void EnabledToggled(const TBreakPointInfo* breakpoint, bool enabled);
  void BreakpointActivated(const TBreakPointInfo* breakpoint, int line);
  // The pop-up's items.
  void PropertiesAsked(const TBreakPointInfo* breakpoint);
  void DeleteAsked(const TBreakPointInfo* breakpoint);
  void AllDeleted();
  void AllEnabled(bool enabled);

 public:
  // The pop-up as it stands over the row (-1: no row under the mouse).
  QMenu* MenuForRow(int row);

 private:
  std::vector<TBreakpointRow> rows_;
  TDebugTextTableModel model_;
  QTableView* tvBreakpoints_;
  QMenu* menu_;
};

// The newest messages; the first row then says how many older ones were dropped, so a long
// loop's messages take bounded memory.
class TfrmDebugMessagesFrame : public TDebugPanelFrame {
  Q_OBJECT

 public:
  static constexpr int kKeptMessages = 10000;

  explicit TfrmDebugMessagesFrame(QWidget* parent = nullptr);
  // Appends the row; the view scrolls to the last row when the event loop has its turn.
  void AddMessage(const TDebugMessageRow& message);
  int DroppedMessages() const { return dropped_; }
  void Clear();
  const TDebugTextTableModel& Model() const { return model_; }
  QTableView* View() const { return tvMessages_; }

 signals:
  // Double-click on a row with a line: the routine that sent it.
  void MessageActivated(const void* routine, int line);

 private:
  TDebugTextTableModel model_;
  // The width each kind of message asks of the Type column, measured once per kind.
  int TypeWidth(const QString& kind) const;

  std::deque<const void*> routines_;  // per row
  std::map<QString, int> kind_widths_;
  int dropped_ = 0;
  QTableView* tvMessages_;
  QTimer* scroll_;
};

}  // namespace quelmo
