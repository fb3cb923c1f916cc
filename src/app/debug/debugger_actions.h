// The main window's action list alDebugger: every command with its caption, shortcut, hint and
// image, and the toolbars, main menu and pop-ups made of them. Actions whose caption is empty
// (icon only) take their hint as text, so menus and screen readers have a name for them.
#pragma once

#include <QString>
#include <map>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace quelmo {

class TDebuggerActions {
 public:
  // Makes the actions as children of `window`, which also takes them so their shortcuts work
  // anywhere in it. All but the menu, register, quick-find and exit actions start disabled.
  explicit TDebuggerActions(QMainWindow& window);

  // The action of that name (e.g. "aDBRegister"); raises EAssertionFailed for an unknown name.
  QAction* Get(const QString& name) const;
  const std::vector<QAction*>& All() const { return all_; }

  // The toolbars "Database", "Debug", "Transaction" and "Search".
  void AddToolBars(QMainWindow& window) const;
  // "&File", "&Search", "&Debug", "&Help".
  void AddMenus(QMenuBar& bar) const;
  QMenu* CreateDatabasesPopup(QWidget& parent) const;  // pmDatabases
  QMenu* CreateRoutinesPopup(QWidget& parent) const;   // pmRoutines

 private:
  // "|" in `names` is a separator.
  void Fill(QWidget& target, const std::vector<const char*>& names) const;

  std::map<QString, QAction*> by_name_;
  std::vector<QAction*> all_;
};

}  // namespace quelmo
