// TDebugSessionPresenter: what a debugging run looks like in the window: the routine tabs and
// their frames, the seven panels, and their refresh from the debugger after a command. It turns
// the debugger's events (on the worker) into copies posted to the panels, and what the user does
// in a panel or a frame into the session's commands. It reads the debugger only while no work
// runs on the debugging connection.
#pragma once

#include <QString>
#include <vector>

#include "app/debug/kept_breakpoints.h"

class QTabWidget;
class QWidget;

namespace quelmo {

class IXNR_SchemaObject;
class TCallStackItem;
struct TBreakPointInfo;
class TDebugProcedure;
class TDebugSession;
class TDebugStatement;
class TDebuggerActions;
class TfrmDebugBreakpointsFrame;
class TfrmDebugCallStackFrame;
class TfrmDebugLastStatementFrame;
class TfrmDebugMessagesFrame;
class TfrmDebugResultsFrame;
class TfrmDebugSingleProcedureFrame;
class TfrmDebugVariablesFrame;
class TfrmDebugWatchesFrame;
class TMySQLDebugger;

// The panels a session fills; owned by the window.
struct TDebugPanelSet {
  TfrmDebugVariablesFrame* Variables = nullptr;
  TfrmDebugCallStackFrame* CallStack = nullptr;
  TfrmDebugBreakpointsFrame* Breakpoints = nullptr;
  TfrmDebugMessagesFrame* Messages = nullptr;
  TfrmDebugResultsFrame* Results = nullptr;
  TfrmDebugLastStatementFrame* LastStatement = nullptr;
  TfrmDebugWatchesFrame* Watches = nullptr;
};

class TDebugSessionPresenter {
 public:
  // `first_page` is the routine pages' first page, with a stacked layout the debugged object's
  // frame joins.
  TDebugSessionPresenter(TDebugSession& session, TMySQLDebugger& debugger,
                         TDebuggerActions& actions, QTabWidget& pages, QWidget& first_page,
                         TDebugPanelSet panels);

  const TDebugPanelSet& Panels() const { return panels_; }
  // The frame of the active tab; none without a view.
  TfrmDebugSingleProcedureFrame* CurrentFrame() const;
  TfrmDebugSingleProcedureFrame* FirstFrame() const { return first_frame_; }
  TfrmDebugSingleProcedureFrame* FindRoutineFrame(const TDebugProcedure* routine) const;
  // Every routine tab's frame.
  std::vector<TfrmDebugSingleProcedureFrame*> Frames() const;
  // The open routine the pointer names; null when none does (any more).
  TDebugProcedure* OpenRoutine(const void* routine) const;
  // The open routine holding the breakpoint a panel row shows; null when it is gone.
  TDebugProcedure* RoutineOfBreakpoint(const TBreakPointInfo* shown) const;

  // The debugged object's frame on the first page, its tab captioned and active.
  void ShowFirstFrame(IXNR_SchemaObject& object);
  // The routine's text and the parser's messages in the frame, its kept breakpoints set again.
  void LoadFrame(TfrmDebugSingleProcedureFrame& frame, TDebugProcedure& routine);
  void CreateRoutineTab(TDebugProcedure* routine);
  void ActivateRoutineTab(TDebugProcedure* routine);
  // The routine's tab active, the line shown (highlighted) or selected.
  void GoToLine(TDebugProcedure* routine, int line, bool select);

  // After a command: the tabs of routines the command read again, the execution point, call
  // stack, variables, breakpoints, watches, hints.
  void RefreshViews();
  void RefreshVariables();
  void RefreshBreakpoints();
  void ShowFrameVariables(TCallStackItem* item);
  void ShowWatches();
  void ClearExecutionPoint();
  // A reset: the run's panels empty, every tab without its marks, the first page active.
  void ResetViews();
  // The open routines' breakpoints, kept for another view of them.
  void KeepBreakpoints();
  // The view closes: its panels empty, the additional tabs gone, the first frame freed.
  void CloseViews();

 private:
  void HookDebuggerEvents();
  void ConnectPanels();
  void ConnectBreakpointsPanel();
  void ConnectWatchesPanel();
  void RefreshCallStack();
  void RefreshHints();
  void ClearPanels();
  // The statement the execution point marks; none for END.
  const TDebugStatement* ExecutionPoint() const;

  TDebugSession& session_;
  TMySQLDebugger& debugger_;
  TDebuggerActions& actions_;
  QTabWidget& pages_;
  QWidget& first_page_;
  TDebugPanelSet panels_;
  TfrmDebugSingleProcedureFrame* first_frame_ = nullptr;
  // The breakpoints of the routines of closed views, for the next view of the same routine.
  TKeptBreakpoints kept_breakpoints_;
  // Open routines the running command read again: their tabs load their new text once it ends.
  std::vector<const TDebugProcedure*> reloaded_;
};

}  // namespace quelmo
