// TfrmMain, the program's main window: the registered databases with their routines, the
// routine pages (a welcome page until a database is connected), the debugging panels, the
// actions with their menus and toolbars, and the quick-find bar. Connecting runs on a worker
// thread (TRegistrationConnector); meanwhile the node reads "(connecting...)", and any other
// connect, disconnect or removal of that registration waits until the outcome is in.
#pragma once

#include <QModelIndex>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/base/quelmo_form.h"
#include "app/shell/registration_connector.h"
#include "app/shell/welcome_frame.h"

class QDockWidget;
class QLabel;
class QMenu;
class QTabWidget;
class QTreeView;

namespace quelmo {

class IXNR_Schema;
class IXNR_SchemaObject;
class TDatabaseTreeModel;
class TDBRegistration;
class TDebuggerActions;
class TDebugSession;
class TXNR_Connection;
class TFindTextBar;
class TSyntaxMemoFindDialog;
class TfrmQuelmoDockableFrame;
class TfrmWelcomeFrame;
class TfrmEditSQLSimple;

class TfrmMain : public TfrmQuelmoMainForm {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  // Waits for connects still running: they use registrations that go after the window.
  ~TfrmMain() override;

  QTreeView* DatabaseTreeView() const { return treeDatabases_; }
  TDatabaseTreeModel* DatabaseTree() const { return model_; }
  const TDebuggerActions& Actions() const { return *actions_; }
  QTabWidget* RoutinePages() const { return pcRoutines_; }
  TFindTextBar* FindBar() const { return pnlFindText_; }
  TSyntaxMemoFindDialog& SyntaxMemoFind() const { return *dlgSyntaxMemoFind_; }
  // Null once the first registration is connected.
  TfrmWelcomeFrame* WelcomeFrame() const { return welcome_frame_; }
  // The seven debugging panels, in the order they are made (Dock0 to Dock6).
  const std::vector<QDockWidget*>& DockPanels() const { return dock_panels_; }
  QDockWidget* DatabasesPanel() const { return pnlDatabases_; }

  // The schema of the routine being debugged; none while nothing is debugged.
  IXNR_Schema* GetCurrentSchema() const;
  TDebugSession& DebugSession() const { return *session_; }
  // The SQL editor on the debugging connection: brought to the front when open, else made and
  // shown (modeless). None without a debug view.
  TfrmEditSQLSimple* ShowSQLEditor();
  TfrmEditSQLSimple* SQLEditor() const;

  // Asks for the password when the registration does not store one it can open, then starts
  // the worker. Nothing happens for a connected registration or when the login is cancelled.
  void ConnectRegistration(TDBRegistration* registration);
  void DisconnectRegistration(TDBRegistration* registration);
  // The debugging run found the connection lost: its registration shows as disconnected and
  // its lists go; the next double-click connects afresh.
  void DisconnectLostRegistration(const TXNR_Connection* connection);
  // A connection found lost outside a statement (the keep-alive ping, on its thread, posted
  // here): its registration (or the debug view on it) ends as above, and the user is told why.
  void ReportLostConnection(const TXNR_Connection* connection, const QString& error);
  // Disconnects, drops the node, and takes the registration out of the manager (which frees it
  // and rewrites the databases file). No question asked.
  void UnregisterDatabase(TDBRegistration* registration);
  // The welcome link: selects the registration of that identity and connects it unless it is
  // connected already. An unknown identity does nothing.
  void ConnectRegistrationById(const QString& identity);
  // When no database is registered, offers to register one.
  void OfferRegistration();
  // A worker is connecting the registration.
  bool IsConnecting(const TDBRegistration* registration) const;

 signals:
  // A connect's outcome (connected or not) was applied to the tree.
  void ConnectSettled();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Most of the screen, centred: the first start's placement, until one is saved.
  void PlaceForFirstStart();
  void CreateRoutinePages();
  void CreateDatabasesPanel();
  void CreateWelcomeFrame();
  void CreateDockPanels();
  void ConnectActions();
  // Find and Find Next work on the focused syntax editor and are enabled while there is one.
  void ConnectFindActions();
  // The quick-find bar searches the current page's editor.
  void ConnectFindBar();
  void FreeWelcomeFrame();
  void UpdateNodeActions();
  // The SQL editor goes with the debug view; its action is there while one is.
  void UpdateSQLEditor();
  void ShowTreePopup(const QModelIndex& index, const QPoint& global_position);
  TDBRegistration* FocusedRegistration() const;
  void NodeActivated(const QModelIndex& index);
  // The schema object of the focused node when it can be debugged.
  IXNR_SchemaObject* FocusedDebuggableObject() const;
  // Asks `question` before ending the debugging run on that registration's connection (then
  // ends it); false: the user keeps it.
  bool EndDebuggingOn(TDBRegistration* registration, const QString& question);
  void RegisterDatabase();
  void EditRegistration();
  void UnregisterFocused();
  void ConnectFinished(TDBRegistration* registration, const TConnectOutcome& outcome);
  // The wait window and the hourglass go once no connect is running.
  void EndWaiting();
  // Runs `request` now, or after the worker of `registration` is done.
  void WhenIdle(TDBRegistration* registration, std::function<void()> request);

  std::unique_ptr<TDebuggerActions> actions_;
  TDatabaseTreeModel* model_ = nullptr;
  QTreeView* treeDatabases_ = nullptr;
  QDockWidget* pnlDatabases_ = nullptr;
  QTabWidget* pcRoutines_ = nullptr;
  QWidget* tsRoutine_ = nullptr;
  QLabel* lblNothingToDebugYet_ = nullptr;
  TFindTextBar* pnlFindText_ = nullptr;
  std::unique_ptr<TSyntaxMemoFindDialog> dlgSyntaxMemoFind_;
  std::unique_ptr<TSyntaxMemoFindDialog> quick_find_;
  QMenu* pmDatabases_ = nullptr;
  QMenu* pmRoutines_ = nullptr;
  QPointer<TfrmWelcomeFrame> welcome_frame_;
  std::vector<QDockWidget*> dock_panels_;
  TDebugSession* session_ = nullptr;
  QPointer<TfrmEditSQLSimple> sql_editor_;
  bool first_show_ = true;
  bool closing_confirmed_ = false;
  std::map<const TDBRegistration*, std::unique_ptr<TRegistrationConnector>> connectors_;
  std::map<const TDBRegistration*, std::vector<std::function<void()>>> waiting_;
};

// The main window start-up shows.
std::unique_ptr<QWidget> CreateMainWindow();

}  // namespace quelmo
