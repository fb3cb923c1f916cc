/*
 * Builds the debugger window's commands from one constant table and lays them out in toolbars,
 * menus and pop-ups. The constructor turns each table row into a QAction, indexed by name and also
 * kept in table order. The layout methods list action names and pass them to Fill, which looks
 * each one up through Get. Every place therefore shows the same QAction object, and enabling or
 * disabling it once changes it everywhere.
 */
#include "app/debug/debugger_actions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/base/application_images.h"
#include "foundation/assertion.h"

namespace quelmo {

namespace {

// One table row. Empty strings, not null pointers, stand for a missing caption, shortcut or hint,
// because the constructor reads the first character of each without a null test.
struct TActionSpec {
  const char* name;
  const char* caption;  // empty: icon only
  const char* shortcut;
  const char* hint;
  int image;  // -1: none
  bool enabled;
  // The default lets rows leave it out; only aSearchFindInDatabase sets it, to false.
  bool visible = true;
};

// Row order is the order of All(). Names must be unique: a second row of the same name would
// replace the first in the lookup while both stayed in the list. aDebugRun and aDebugPause share
// F9, which Qt treats as ambiguous when both are enabled, so code that enables one should disable
// the other.
const TActionSpec kActions[] = {
    {"aDebugStepOver", "Step Over", "F8", "Step Over", 11, false},
    {"aDebugTraceInto", "Trace Into", "F7", "Trace Into", 12, false},
    {"aDebugStepOut", "Step Out", "Shift+F8", "Step Out", 13, false},
    {"aDebugToggleBreakpoint", "Toggle Breakpoint", "F5", "Toggle Breakpoint", 16, false},
    {"aDebugShowExecutionPoint", "Show Execution Point", "", "Show Execution Point", 14, false},
    {"aDebugReset", "Reset", "Ctrl+F2", "Reset Current Debugging Process", 15, false},
    {"aDebugRun", "Run", "F9", "Run (to Breakpoint)", 22, false},
    {"aDebugPause", "Pause", "F9", "Pause Execution", 80, false},
    {"aDebugEvaluate", "Evaluate/Modify...", "Ctrl+F7", "Evaluate/Modify", 29, false},
    {"aDebugAddWatch", "Add Watch", "Ctrl+F5", "Add Watch", 18, false},
    {"aDebugRunToCursor", "Run To Cursor", "F4", "Run To Cursor", 10, false},
    {"aDebugStop", "Stop", "Shift+F5", "Stop Current Debugging Process", -1, false},
    {"aSQLEditor", "", "", "SQL Editor to Test Routine Results (uses same transaction)", 65, false},
    {"aCommit", "", "", "Commit Transaction", 30, false},
    {"aRollback", "", "", "Rollback Transaction", 31, false},
    {"aOpen", "Open Additional Routines for Debugging", "",
     "Open Additional Routines for Debugging", 8, false},
    {"aRoutineDebug", "Debug Routine", "", "Debug Routine", 9, false},
    {"aRoutineOpen", "Open as Additional Routine", "", "", 8, false},
    {"aDBRegister", "Register Database...", "", "Register Database", 35, true},
    {"aDBUnregister", "Unregister Database", "", "Remove Database Registration", 36, false},
    {"aDBRegProperties", "Database Registration Properties...", "",
     "Database Registration Properties", 37, false},
    {"aDBConnect", "Connect to Database", "", "", 67, false},
    {"aSearchFind", "Find...", "Ctrl+F", "Find Text", 32, false},
    {"aSearchFindNext", "Find Next", "F3", "Find Next", 33, false},
    {"aSearchFindInDatabase", "Find in Database...", "Shift+Ctrl+F", "Find Text in Database", 34,
     false, false},
    {"aSearchOpenSearchBar", "Quick Find", "Ctrl+Alt+F", "Open Find Text Bar", 32, true},
    {"aMenuHelp", "Contents...", "F1", "", -1, true},
    {"aMenuAbout", "About...", "", "", -1, true},
    {"aMenuExit", "Exit", "Ctrl+Q", "", -1, true},
};

}  // namespace

TDebuggerActions::TDebuggerActions(QMainWindow& window) {
  for (const TActionSpec& spec : kActions) {
    const QString hint = QString::fromUtf8(spec.hint);
    // aCommit has no caption, so its text becomes "Commit Transaction".
    const QString caption = *spec.caption ? QString::fromUtf8(spec.caption) : hint;
    auto* action = new QAction(caption, &window);
    action->setObjectName(QString::fromUtf8(spec.name));
    if (*spec.shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(spec.shortcut)));
    // The reverse case: aRoutineOpen has no hint, so its tooltip shows the caption while its
    // status tip stays empty.
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    // Image 0 would count as an image; only negative numbers leave the icon out.
    if (spec.image >= 0) action->setIcon(ApplicationImage(spec.image));
    action->setEnabled(spec.enabled);
    action->setVisible(spec.visible);
    // Adding the action to the window does not make the window its owner; the parent given at
    // construction does that.
    window.addAction(action);
    by_name_[action->objectName()] = action;
    all_.push_back(action);
  }
}

QAction* TDebuggerActions::Get(const QString& name) const {
  const auto found = by_name_.find(name);
  // Must stay ahead of the return, which would otherwise dereference the end iterator.
  Assert(found != by_name_.end(), "Unknown action");
  return found->second;
}

// Appends in the order given, so calling it twice on one target adds to what is there and does not
// replace it.
void TDebuggerActions::Fill(QWidget& target, const std::vector<const char*>& names) const {
  for (const char* name : names) {
    // Compares the text, since equal string literals need not share an address.
    if (QLatin1String(name) == QLatin1String("|")) {
      // QWidget itself has no addSeparator, hence the casts. On a target that is neither toolbar
      // nor menu the separator is dropped.
      if (auto* bar = qobject_cast<QToolBar*>(&target))
        bar->addSeparator();
      else if (auto* menu = qobject_cast<QMenu*>(&target))
        menu->addSeparator();
      continue;
    }
    // The target only refers to the action; the window given to the constructor still owns it. A
    // misspelled name raises here, while the bars or menus are being built.
    target.addAction(Get(QString::fromLatin1(name)));
  }
}

// Adds the bars in array order. Each call makes new ones, so call it once for a window.
void TDebuggerActions::AddToolBars(QMainWindow& window) const {
  struct TBar {
    const char* name;
    const char* caption;
    std::vector<const char*> actions;
  };
  const TBar bars[] = {
      {"tbDatabase", "Database", {"aDBRegister", "aDBUnregister", "aDBRegProperties"}},
      {"tbDebug",
       "Debug",
       {"aRoutineDebug", "aOpen", "|", "aDebugRun", "aDebugPause", "aDebugRunToCursor",
        "aDebugStepOver", "aDebugTraceInto", "aDebugStepOut", "|", "aDebugShowExecutionPoint", "|",
        "aDebugToggleBreakpoint", "aDebugAddWatch", "aDebugEvaluate", "|", "aDebugReset"}},
      {"tbTransaction", "Transaction", {"aSQLEditor", "|", "aCommit", "aRollback"}},
      {"tbSearch", "Search", {"aSearchFind", "aSearchFindNext"}},
  };
  for (const TBar& spec : bars) {
    QToolBar* bar = window.addToolBar(QString::fromLatin1(spec.caption));
    // QMainWindow's saveState and restoreState recognise a toolbar by its object name, so renaming
    // one loses its saved position.
    bar->setObjectName(QString::fromLatin1(spec.name));
    Fill(*bar, spec.actions);
  }
}

// Adds the menus in array order, and like AddToolBars it makes new ones on each call.
void TDebuggerActions::AddMenus(QMenuBar& bar) const {
  struct TMenu {
    const char* caption;
    std::vector<const char*> actions;
  };
  // Commands otherwise only on toolbars and pop-ups are here too, for the keyboard.
  const TMenu menus[] = {
      {"&File",
       {"aDBRegister", "aDBConnect", "aDBUnregister", "aDBRegProperties", "|", "aMenuExit"}},
      {"&Search", {"aSearchFind", "aSearchFindNext", "aSearchOpenSearchBar"}},
      {"&Debug",
       {"aRoutineDebug",
        "aRoutineOpen",
        "aOpen",
        "|",
        "aDebugRun",
        "aDebugPause",
        "aDebugRunToCursor",
        "aDebugStepOver",
        "aDebugTraceInto",
        "aDebugStepOut",
        "|",
        "aDebugShowExecutionPoint",
        "aDebugToggleBreakpoint",
        "aDebugAddWatch",
        "aDebugEvaluate",
        "|",
        "aDebugReset",
        "aDebugStop",
        "|",
        "aSQLEditor",
        "aCommit",
        "aRollback"}},
      {"&Help", {"aMenuHelp", "|", "aMenuAbout"}},
  };
  // The ampersand marks the mnemonic, so "&File" opens with Alt+F. The menu bar owns the menus it
  // creates here.
  for (const TMenu& spec : menus)
    Fill(*bar.addMenu(QString::fromLatin1(spec.caption)), spec.actions);
}

// Each call makes a new menu that lives until `parent` is destroyed, so a caller should keep the
// result and not ask again for each click.
QMenu* TDebuggerActions::CreateDatabasesPopup(QWidget& parent) const {
  auto* menu = new QMenu(&parent);
  menu->setObjectName(QStringLiteral("pmDatabases"));
  Fill(*menu, {"aDBConnect", "|", "aDBRegister", "aDBUnregister", "aDBRegProperties"});
  return menu;
}

// Ownership is as in CreateDatabasesPopup. Both entries are the same actions as in the Debug menu,
// so their enabled state follows along.
QMenu* TDebuggerActions::CreateRoutinesPopup(QWidget& parent) const {
  auto* menu = new QMenu(&parent);
  menu->setObjectName(QStringLiteral("pmRoutines"));
  Fill(*menu, {"aRoutineDebug", "aRoutineOpen"});
  return menu;
}

}  // namespace quelmo
