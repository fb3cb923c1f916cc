/*
 * Builds the main window around a routine tab area, the registered-databases tree and the debug
 * panels, and turns user commands into calls on the registrations and the debug session. A
 * double-click, key or menu command resolves the focused tree node, then goes to the session or to
 * a connect or disconnect. Connects run in one connector per registration; whatever else is asked
 * of that registration waits in a list until ConnectFinished runs it on the GUI thread. Nodes
 * point into schema lists, so the tree lets go of them before a registration disconnects.
 */
#include "app/shell/main_window.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplashScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <exception>

#include "app/base/application_images.h"
#include "app/base/dsa_dialogs.h"
#include "app/base/edition_specific.h"
#include "app/base/help_contexts.h"
#include "app/base/hour_glass.h"
#include "app/base/kx_help.h"
#include "app/base/program_version.h"
#include "app/base/registration_file_problems.h"
#include "app/debug/debug_error_text.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_session.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/debug/debugger_actions.h"
#include "app/dialogs/find_text_bar.h"
#include "app/dialogs/login_dialog.h"
#include "app/dialogs/register_database.h"
#include "app/dialogs/wait_dialog.h"
#include "app/editor/syntax_memo_find.h"
#include "app/shell/about_box.h"
#include "app/shell/database_tree_delegate.h"
#include "app/shell/database_tree_model.h"
#include "app/shell/dock_layout.h"
#include "app/shell/splash_screen.h"
#include "app/shell/welcome_frame.h"
#include "app/sql/edit_sql_simple.h"
#include "db/connection.h"
#include "db/lost_connection_reporter.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

constexpr int kWelcomeImage = 68;

// Asked from two places: before the unregistering is confirmed, and again in UnregisterDatabase,
// because a removal that waited for a connect may find the debugger on that connection by then.
const QString kUnregisterWhileDebugging = QStringLiteral(
    "You cannot unregister a database you're currently using to debug, do you want to stop the "
    "debugger?");

// Qt does not let exceptions pass its event loop: a handler shows them instead.
template <class TAction>
void ShowingErrors(TAction&& action) {
  // After the message the caller simply goes on, so a result set inside `action` must have a
  // sensible value beforehand: in RegisterDatabase `added` stays false when the dialog throws.
  try {
    action();
  } catch (const std::exception& error) {
    ShowMessageDSA(ErrorText(error), mtError);
  }
}

// Yes or No: where No does what Cancel would, a third button only makes the user wonder.
bool Confirmed(const QString& question, TMsgDlgButtons buttons = {mbYes, mbNo}) {
  // Only an explicit Yes counts; a box that is answered or dismissed in another way is a No.
  return MessageDlgDSA(question, mtConfirmation, buttons, 0) == mrYes;
}

}  // namespace

// The order of the steps matters. The actions exist before the parts that look them up by name,
// the tab page before the welcome frame that joins its layout, and the session before the
// registrations are loaded, because UpdateNodeActions asks the session whether it is running.
TfrmMain::TfrmMain(QWidget* parent) : TfrmQuelmoMainForm(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(MainWindowCaption());
  setMinimumSize(800, 640);
  PlaceForFirstStart();
  actions_ = std::make_unique<TDebuggerActions>(*this);
  actions_->AddToolBars(*this);
  actions_->AddMenus(*menuBar());
  CreateRoutinePages();
  CreateWelcomeFrame();
  CreateDatabasesPanel();
  CreateDockPanels();
  ConnectActions();
  ConnectFindActions();
  ConnectFindBar();
  // The first use of the manager reads "databases.xml".
  model_->LoadRegistrations();
  UpdateNodeActions();
  // Heard on the finding thread; dropped with the window if it comes after.
  XNR_SetLostConnectionReporter([this](TXNR_Connection* connection, std::string_view error) {
    // The error arrives as a view into the reporter's text, which need not outlive the call, so it
    // is copied into a QString before the call is queued. The connection travels as a bare pointer
    // and is matched against the registrations again in ReportLostConnection.
    QMetaObject::invokeMethod(
        this,
        [this, connection, text = QString::fromUtf8(error.data(), static_cast<int>(error.size()))] {
          ReportLostConnection(connection, text);
        },
        Qt::QueuedConnection);
  });
}

// Sets the geometry used until a saved layout replaces it in showEvent. Without a primary screen
// the window keeps Qt's own placement.
void TfrmMain::PlaceForFirstStart() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  // Nine tenths of the free area, but not below the minimum size and not above the area itself.
  // With 1000 x 700 free this gives 900 x 630, which the 800 x 640 minimum raises to 900 x 640.
  const QSize size = QSize(available.width() * 9 / 10, available.height() * 9 / 10)
                         .expandedTo(minimumSize())
                         .boundedTo(available.size());
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
}

// Goes from the outside in: first no new loss reports, then the SQL editor, then the connects. The
// editor is deleted by hand because as a child of the window it could otherwise outlive the
// session it refers to.
TfrmMain::~TfrmMain() {
  // Returns once no report is being posted to this window.
  XNR_SetLostConnectionReporter(nullptr);
  // Before the session it uses, which goes with the window's children.
  delete sql_editor_;
  // The outcomes' queued calls die with the window. A connect still under way is cut off: a
  // server that stopped answering would hold the window's end for ever.
  for (auto& [registration, connector] : connectors_) connector->AbortAndJoin();
  // The map is emptied first, because EndWaiting does nothing while a connector is left. With no
  // connect under way the hourglass and the wait dialog were not turned on, so there is nothing to
  // undo.
  if (!connectors_.empty()) {
    connectors_.clear();
    EndWaiting();
  }
}

// Makes the central widget: the tabs take all the spare height and the find bar sits below them.
// Tab 0 is the page that the welcome frame and later the debugged routine use.
void TfrmMain::CreateRoutinePages() {
  auto* pnlMain = new QWidget(this);
  pnlMain->setObjectName(QStringLiteral("pnlMain"));
  auto* layout = new QVBoxLayout(pnlMain);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pcRoutines_ = new QTabWidget(pnlMain);
  pcRoutines_->setObjectName(QStringLiteral("pcRoutines"));
  tsRoutine_ = new QWidget(pcRoutines_);
  tsRoutine_->setObjectName(QStringLiteral("tsRoutine"));
  auto* stack = new QStackedLayout(tsRoutine_);
  // All widgets of the stack stay visible with the current one on top, so the label shows through
  // as soon as the welcome frame is gone, without switching pages.
  stack->setStackingMode(QStackedLayout::StackAll);
  lblNothingToDebugYet_ = new QLabel(QStringLiteral("(no routine for debugging selected)"));
  lblNothingToDebugYet_->setObjectName(QStringLiteral("lblNothingToDebugYet"));
  lblNothingToDebugYet_->setAlignment(Qt::AlignCenter);
  stack->addWidget(lblNothingToDebugYet_);
  pcRoutines_->addTab(tsRoutine_, QStringLiteral("Welcome"));
  pnlFindText_ = new TFindTextBar(pnlMain);
  layout->addWidget(pcRoutines_, 1);
  layout->addWidget(pnlFindText_);
  setCentralWidget(pnlMain);
}

void TfrmMain::CreateWelcomeFrame() {
  welcome_frame_ = new TfrmWelcomeFrame(tsRoutine_);
  // The cast relies on CreateRoutinePages having given the page a QStackedLayout, so that method
  // must run first.
  auto* stack = static_cast<QStackedLayout*>(tsRoutine_->layout());
  stack->addWidget(welcome_frame_);
  stack->setCurrentWidget(welcome_frame_);
  pcRoutines_->setTabIcon(0, ApplicationImage(kWelcomeImage));
  // Each link's command runs after the browser is done with the click.
  connect(
      welcome_frame_, &TfrmWelcomeFrame::RegisterDatabaseRequested, this,
      [this] { actions_->Get(QStringLiteral("aDBRegister"))->trigger(); }, Qt::QueuedConnection);
  connect(
      welcome_frame_, &TfrmWelcomeFrame::HelpRequested, this,
      [this] { actions_->Get(QStringLiteral("aMenuHelp"))->trigger(); }, Qt::QueuedConnection);
  // Queued for one more reason: connecting calls FreeWelcomeFrame, which hides and releases the
  // very frame that sends this signal.
  connect(welcome_frame_, &TfrmWelcomeFrame::ConnectRequested, this,
          &TfrmMain::ConnectRegistrationById, Qt::QueuedConnection);
  connect(welcome_frame_, &TfrmWelcomeFrame::PageLoaded, this, &TfrmMain::OfferRegistration,
          Qt::QueuedConnection);
}

// Runs on each connect, so it must do nothing the second time. The tab itself stays as tab 0 and
// only loses its welcome title and icon; deleteLater leaves the frame alive for handlers still on
// the stack.
void TfrmMain::FreeWelcomeFrame() {
  if (!welcome_frame_) return;
  welcome_frame_->hide();
  welcome_frame_->deleteLater();
  welcome_frame_ = nullptr;
  pcRoutines_->setTabText(0, QStringLiteral("(routine)"));
  pcRoutines_->setTabIcon(0, {});
}

void TfrmMain::CreateDatabasesPanel() {
  pnlDatabases_ = new QDockWidget(QStringLiteral("Registered Databases"), this);
  pnlDatabases_->setObjectName(QStringLiteral("pnlDatabases"));
  pnlDatabases_->setWindowIcon(ApplicationImage(24));
  // Closable is left out on purpose: a closed panel would have no way back.
  pnlDatabases_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  model_ = new TDatabaseTreeModel(this);
  treeDatabases_ = new QTreeView(pnlDatabases_);
  treeDatabases_->setObjectName(QStringLiteral("treeDatabases"));
  treeDatabases_->setHeaderHidden(true);
  treeDatabases_->setModel(model_);
  // One column as wide as its widest node, at least the panel's width: a long signature scrolls
  // sideways instead of being cut.
  treeDatabases_->header()->setStretchLastSection(false);
  treeDatabases_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  treeDatabases_->setItemDelegate(new TDatabaseTreeDelegate(treeDatabases_));
  // A double-click already means connect, disconnect or debug in NodeActivated; expanding as well
  // would make one gesture do two things.
  treeDatabases_->setExpandsOnDoubleClick(false);
  // Two filters are needed, since key presses go to the tree while resizes and mouse events of the
  // visible area go to its viewport.
  treeDatabases_->installEventFilter(this);
  treeDatabases_->viewport()->installEventFilter(this);
  connect(treeDatabases_, &QTreeView::doubleClicked, this, &TfrmMain::NodeActivated);
  connect(treeDatabases_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TfrmMain::UpdateNodeActions);
  // A routine opens with its whole subtree.
  connect(treeDatabases_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    const TDatabaseTreeNode* node = model_->Node(index);
    // Only objects that have children are opened in full. Registrations and groups open one level,
    // so expanding a database does not unfold each routine in it.
    if (node && node->kind == TDatabaseTreeNodeKind::ntObject && model_->rowCount(index) > 0)
      treeDatabases_->expandRecursively(index);
  });
  pnlDatabases_->setWidget(treeDatabases_);
  addDockWidget(Qt::LeftDockWidgetArea, pnlDatabases_);
  resizeDocks({pnlDatabases_}, {300}, Qt::Horizontal);
  pmDatabases_ = actions_->CreateDatabasesPopup(*this);
  pmRoutines_ = actions_->CreateRoutinesPopup(*this);
}

// Makes the debug panels, docks them and hands them to the session. The watches and call stack
// panels are docked to the window first, because other panels are then docked onto them.
void TfrmMain::CreateDockPanels() {
  TDebugPanelSet panels;
  auto* variables = panels.Variables = new TfrmDebugVariablesFrame;
  auto* watches = panels.Watches = new TfrmDebugWatchesFrame;
  auto* call_stack = panels.CallStack = new TfrmDebugCallStackFrame;
  panels.LastStatement = new TfrmDebugLastStatementFrame;
  panels.Results = new TfrmDebugResultsFrame;
  panels.Breakpoints = new TfrmDebugBreakpointsFrame;
  panels.Messages = new TfrmDebugMessagesFrame;
  QDockWidget* watches_panel = watches->DockTo(*this, Qt::BottomDockWidgetArea, dtClient);
  QDockWidget* call_stack_panel = call_stack->DockTo(*this, Qt::BottomDockWidgetArea, dtRight);
  // The position in this list is a contract: it becomes the object name ("Dock0" for the
  // variables, "Dock5" for the breakpoints) under which Qt saves the layout, and showEvent picks
  // panels by the same index. Reordering it would mix up saved layouts.
  dock_panels_ = {
      variables->DockTo(*this, Qt::LeftDockWidgetArea, dtClient),
      watches_panel,
      panels.LastStatement->DockTo(*watches_panel, dtClient),
      panels.Results->DockTo(*watches_panel, dtClient),
      call_stack_panel,
      panels.Breakpoints->DockTo(*call_stack_panel, dtBottom),
      panels.Messages->DockTo(*this, Qt::BottomDockWidgetArea, dtRight),
  };
  // Fixed names, so a saved layout finds its panels whatever else made panels before.
  for (std::size_t i = 0; i < dock_panels_.size(); ++i)
    dock_panels_[i]->setObjectName(QStringLiteral("Dock%1").arg(i));
  // The last statement and results panels were docked onto the watches panel, so it is raised to
  // be the one in front.
  watches_panel->raise();
  session_ = new TDebugSession(*this, *actions_, *pcRoutines_, *tsRoutine_, panels);
  // Lets the session have the registration disconnected when its connection is lost; the session
  // knows the connection but not the registration or the tree.
  session_->OnConnectionLost = [this](TXNR_Connection* connection) {
    DisconnectLostRegistration(connection);
  };
  connect(session_, &TDebugSession::StateChanged, this, &TfrmMain::UpdateNodeActions);
  connect(session_, &TDebugSession::StateChanged, this, &TfrmMain::UpdateSQLEditor);
  // Unsaved SQL is asked about before the debug view ends.
  session_->CanEndDebugView = [this] { return !sql_editor_ || sql_editor_->AskToSaveModifiedPages(); };
  TfrmEditSQLSimple::InstallTriggerRowPicking();
}

// Shows the one SQL editor, making it when there is none. It works on the session's debug view, so
// without one the answer is nullptr and nothing opens.
TfrmEditSQLSimple* TfrmMain::ShowSQLEditor() {
  if (!session_->HasDebugView()) return nullptr;
  if (sql_editor_ == nullptr) {
    sql_editor_ = new TfrmEditSQLSimple(this, *session_);
    // Closed, the window is freed.
    connect(sql_editor_, &QDialog::finished, sql_editor_, &QObject::deleteLater);
  }
  sql_editor_->show();
  sql_editor_->raise();
  sql_editor_->activateWindow();
  return sql_editor_;
}

TfrmEditSQLSimple* TfrmMain::SQLEditor() const {
  return sql_editor_;
}

// Follows the session's state: the editor can be opened only while a debug view exists, and an
// open one goes away with the view.
void TfrmMain::UpdateSQLEditor() {
  actions_->Get(QStringLiteral("aSQLEditor"))->setEnabled(session_->HasDebugView());
  // Its statement was interrupted and its text asked about as the view ended; later, as it may
  // be inside a question of its own.
  if (!session_->HasDebugView() && sql_editor_ != nullptr) {
    // The member is cleared before the window is hidden, so a later ShowSQLEditor makes a new
    // editor instead of showing one that is about to be freed.
    TfrmEditSQLSimple* editor = sql_editor_;
    sql_editor_ = nullptr;
    editor->hide();
    editor->deleteLater();
  }
}

// Binds the named actions to their handlers. Most only pass the command on to the session; whether
// an action may be used at the moment is decided by its enabled state, set elsewhere.
void TfrmMain::ConnectActions() {
  // The window is the receiver of each connection, so the handlers, which capture `this`, are
  // disconnected when it goes.
  auto on = [this](const char* name, auto handler) {
    connect(actions_->Get(QLatin1String(name)), &QAction::triggered, this, handler);
  };
  on("aDBRegister", [this] { RegisterDatabase(); });
  on("aDBRegProperties", [this] { EditRegistration(); });
  on("aDBUnregister", [this] { UnregisterFocused(); });
  // A connect expands the node once it is through (ConnectFinished).
  on("aDBConnect", [this] { NodeActivated(treeDatabases_->currentIndex()); });
  on("aSearchOpenSearchBar", [this] { pnlFindText_->Open(); });
  on("aMenuHelp", [] { ShowHelp(kHelpContents); });
  on("aMenuAbout", [this] { ShowAbout(this); });
  on("aMenuExit", [this] { close(); });
  // The object is looked up when the action fires, not when the menu was opened, so it is the node
  // that is focused now.
  on("aRoutineDebug", [this] {
    if (IXNR_SchemaObject* object = FocusedDebuggableObject()) session_->StartDebugObject(object);
  });
  on("aRoutineOpen", [this] { session_->OpenAdditionalRoutine(FocusedDebuggableObject()); });
  on("aOpen", [this] { session_->OpenAdditionalRoutines(); });
  on("aDebugStepOver", [this] { session_->StepOver(); });
  on("aDebugTraceInto", [this] { session_->TraceInto(); });
  on("aDebugStepOut", [this] { session_->StepOut(); });
  on("aDebugRun", [this] { session_->Run(); });
  on("aDebugRunToCursor", [this] { session_->RunToCursor(); });
  on("aDebugPause", [this] { session_->Pause(); });
  on("aDebugReset", [this] { session_->Reset(); });
  on("aDebugStop", [this] { session_->Stop(); });
  on("aDebugToggleBreakpoint", [this] { session_->ToggleBreakpoint(); });
  on("aDebugShowExecutionPoint", [this] { session_->ShowExecutionPoint(); });
  on("aDebugAddWatch", [this] { session_->AddWatch(); });
  on("aDebugEvaluate", [this] {
    // The selected text of the active tab is the first expression.
    TfrmDebugSingleProcedureFrame* frame = session_->CurrentFrame();
    session_->ShowEvaluateDialog(frame != nullptr ? frame->SelectedText() : QString());
  });
  on("aCommit", [this] { session_->Commit(); });
  on("aSQLEditor", [this] { ShowSQLEditor(); });
  on("aRollback", [this] { session_->Rollback(); });
}

namespace {

// Focus can sit on a child widget inside an editor, so the search climbs the parents until it
// meets one. Answers nullptr when the focus is outside any editor or nowhere.
QsciScintilla* FocusedSyntaxEditor() {
  for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
    if (auto* editor = qobject_cast<QsciScintilla*>(widget)) return editor;
  return nullptr;
}

}  // namespace

// Sets up Find and Find Next for whichever editor has the focus. One dialog object serves them all
// and is bound to the editor anew at each use.
void TfrmMain::ConnectFindActions() {
  dlgSyntaxMemoFind_ = std::make_unique<TSyntaxMemoFindDialog>();
  QAction* find = actions_->Get(QStringLiteral("aSearchFind"));
  QAction* find_next = actions_->Get(QStringLiteral("aSearchFindNext"));
  // Answers nullptr without a focused editor and leaves the dialog bound to its earlier one, so
  // the callers must check before they search.
  auto bound = [this]() -> TSyntaxMemoFindDialog* {
    QsciScintilla* editor = FocusedSyntaxEditor();
    if (editor == nullptr) return nullptr;
    dlgSyntaxMemoFind_->SetEditor(editor);
    return dlgSyntaxMemoFind_.get();
  };
  connect(find, &QAction::triggered, this, [bound] {
    if (TSyntaxMemoFindDialog* component = bound()) component->Execute();
  });
  connect(find_next, &QAction::triggered, this, [bound] {
    if (TSyntaxMemoFindDialog* component = bound()) component->FindNext();
  });
  auto update = [find, find_next] {
    const bool editor = FocusedSyntaxEditor() != nullptr;
    find->setEnabled(editor);
    find_next->setEnabled(editor);
  };
  // Focus changes are the only trigger for enabling the two actions, hence the direct call that
  // follows for the state at start.
  connect(qApp, &QApplication::focusChanged, this, update);
  update();
}

// The find bar has a search object of its own, so its text and options do not mix with those of
// the Find dialog. It neither reports a miss nor takes text from the editor: a message at each
// typed letter would interrupt the typing.
void TfrmMain::ConnectFindBar() {
  quick_find_ = std::make_unique<TSyntaxMemoFindDialog>();
  quick_find_->ReportNotFound = false;
  quick_find_->TakeTextFromEditor = false;
  auto search = [this](const QString& text, unsigned options, bool from_start) {
    // While the user types, the focus is in the bar, so the editor is taken from the current tab
    // rather than from the focus. A page without an editor, or an empty text, ends the search
    // here.
    QWidget* page = pcRoutines_->currentWidget();
    QsciScintilla* editor = page != nullptr ? page->findChild<QsciScintilla*>() : nullptr;
    if (editor == nullptr || text.isEmpty()) return;
    quick_find_->SetEditor(editor);
    quick_find_->Text = text;
    quick_find_->Options = options;
    // Each change of the text searches from the start, so typing "sel" runs three searches, each
    // for a longer word. Next and previous go on from the last place instead.
    if (from_start)
      quick_find_->FindFirst();
    else
      quick_find_->FindNext();
  };
  connect(pnlFindText_, &TFindTextBar::TextChanged, this,
          [search](const QString& text) { search(text, 0, true); });
  connect(pnlFindText_, &TFindTextBar::FindNext, this,
          [search](const QString& text) { search(text, 0, false); });
  connect(pnlFindText_, &TFindTextBar::FindPrevious, this,
          [search](const QString& text) { search(text, kFindBackward, false); });
}

// Only the first show loads the welcome page and the layout; a window that is hidden and shown
// again keeps what the user arranged.
void TfrmMain::showEvent(QShowEvent* event) {
  TfrmQuelmoMainForm::showEvent(event);
  if (!first_show_) return;
  first_show_ = false;
  // Loaded once the window is up, so what the page offers comes after start-up's notices.
  if (welcome_frame_)
    QMetaObject::invokeMethod(welcome_frame_.data(), &TfrmWelcomeFrame::LoadWelcomePage,
                              Qt::QueuedConnection);
  // Without a usable saved layout the default heights are set.
  if (!RestoreDockLayout(*this, DataFolderFile(QLatin1String(kDockingSettingsFileName)))) {
    // Sizes take once the window has its layout.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Indexes into the list made by CreateDockPanels: 1 is the watches panel, 0 the
          // variables and 5 the breakpoints.
          resizeDocks({dock_panels_[1]}, {200}, Qt::Vertical);
          resizeDocks({dock_panels_[0]}, {200}, Qt::Vertical);
          resizeDocks({dock_panels_[5]}, {120}, Qt::Vertical);
        },
        Qt::QueuedConnection);
  }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // One question: with a debugging run it also decides the run's transaction, and the run ends
  // first (interrupted, committed or rolled back, its view closed).
  if (!closing_confirmed_ && session_->HasDebugView()) {
    // A No leaves the run, the window and the flag untouched, so the next attempt to close asks
    // again.
    if (!session_->ConfirmEnd(QStringLiteral("You are currently debugging a routine, are you "
                                             "sure you want to quit the application?"))) {
      event->ignore();
      return;
    }
    session_->CloseDebugViewAtExit();
  } else if (!closing_confirmed_ &&
             !Confirmed(QStringLiteral("Are you sure you want to quit the application?"))) {
    event->ignore();
    return;
  }
  // Set once the user has agreed, so that a further close event does not ask a second time.
  closing_confirmed_ = true;
  // A layout that cannot be written is shown as an error, but the window closes all the same.
  ShowingErrors(
      [this] { SaveDockLayout(*this, DataFolderFile(QLatin1String(kDockingSettingsFileName))); });
  TfrmQuelmoMainForm::closeEvent(event);
}

// Handles resizing, the Enter keys and the context menu for the tree and its viewport, and passes
// on the rest.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The column fits its content but is never narrower than the viewport: in a 300 pixel viewport a
  // 120 pixel node still gets a 300 pixel column, and a 500 pixel one scrolls.
  if (event->type() == QEvent::Resize && watched == treeDatabases_->viewport())
    treeDatabases_->header()->setMinimumSectionSize(treeDatabases_->viewport()->width());
  if (event->type() == QEvent::KeyPress && watched == treeDatabases_) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      NodeActivated(treeDatabases_->currentIndex());
      // The key is consumed here, so the tree does not act on it as well.
      return true;
    }
  }
  if (event->type() == QEvent::ContextMenu) {
    auto* menu_event = static_cast<QContextMenuEvent*>(event);
    QModelIndex index;
    QPoint at = menu_event->globalPos();
    if (menu_event->reason() == QContextMenuEvent::Keyboard) {
      // The menu key acts on the focused node, where the mouse may be anywhere.
      index = treeDatabases_->currentIndex();
      if (index.isValid())
        at =
            treeDatabases_->viewport()->mapToGlobal(treeDatabases_->visualRect(index).bottomLeft());
    } else {
      // The click position is global and indexAt expects viewport coordinates. The node under the
      // mouse becomes the current one, because the menu's actions work on the focused node; a
      // click on empty space leaves the focus where it is.
      index = treeDatabases_->indexAt(treeDatabases_->viewport()->mapFromGlobal(at));
      if (index.isValid()) treeDatabases_->setCurrentIndex(index);
    }
    ShowTreePopup(index, at);
    return true;
  }
  return TfrmQuelmoMainForm::eventFilter(watched, event);
}

// Registrations and empty space get the database menu, objects the routine menu. Groups and text
// nodes have no menu.
void TfrmMain::ShowTreePopup(const QModelIndex& index, const QPoint& global_position) {
  const TDatabaseTreeNode* node = model_->Node(index);
  if (!node || node->kind == TDatabaseTreeNodeKind::ntRegistration) {
    UpdateNodeActions();
    pmDatabases_->popup(global_position);
  } else if (node->kind == TDatabaseTreeNodeKind::ntObject) {
    pmRoutines_->popup(global_position);
  }
}

// Answers nullptr when nothing is focused or the node is of another kind, including the nodes
// below a registration.
TDBRegistration* TfrmMain::FocusedRegistration() const {
  const TDatabaseTreeNode* node = model_->Node(treeDatabases_->currentIndex());
  return node && node->kind == TDatabaseTreeNodeKind::ntRegistration ? node->registration : nullptr;
}

// Brings the node actions in line with the focused node and the session. It has to run after each
// change of focus, connection or session state, since nothing here is polled.
void TfrmMain::UpdateNodeActions() {
  TDBRegistration* registration = FocusedRegistration();
  for (const char* name : {"aDBUnregister", "aDBRegProperties", "aDBConnect"})
    actions_->Get(QLatin1String(name))->setEnabled(registration != nullptr);
  IXNR_SchemaObject* object = FocusedDebuggableObject();
  actions_->Get(QStringLiteral("aRoutineDebug"))
      ->setEnabled(object != nullptr && !session_->IsRunning());
  actions_->Get(QStringLiteral("aRoutineOpen"))
      ->setEnabled(object != nullptr && !session_->IsRunning() &&
                   session_->OpensAsAdditional(object));
  // One action does both jobs, so its text must follow the connection: NodeActivated makes the
  // same test when it is triggered.
  actions_->Get(QStringLiteral("aDBConnect"))
      ->setText(registration && registration->IsConnected()
                    ? QStringLiteral("Disconnect from Database")
                    : QStringLiteral("Connect to Database"));
}

IXNR_SchemaObject* TfrmMain::FocusedDebuggableObject() const {
  const TDatabaseTreeNode* node = model_->Node(treeDatabases_->currentIndex());
  if (!node || node->kind != TDatabaseTreeNodeKind::ntObject) return nullptr;
  // An object node may hold something that cannot be debugged, such as a parameter. The casts sort
  // these out: just procedures, functions and triggers are answered, and a null object passes
  // through as nullptr.
  auto* object = dynamic_cast<IXNR_SchemaObject*>(node->object);
  const bool debuggable = dynamic_cast<IXNR_StoredProcedure*>(object) != nullptr ||
                          dynamic_cast<IXNR_StoredFunction*>(object) != nullptr ||
                          dynamic_cast<IXNR_Trigger*>(object) != nullptr;
  return debuggable ? object : nullptr;
}

IXNR_Schema* TfrmMain::GetCurrentSchema() const {
  return session_->Schema();
}

// Answers whether the caller may go on with the connection: true when the debugger is not on it or
// has let go of it, false when the user declines or the view is still there after the attempt to
// close it.
bool TfrmMain::EndDebuggingOn(TDBRegistration* registration, const QString& question) {
  if (!session_->IsDebuggingConnection(registration->GetConnection())) return true;
  if (!session_->ConfirmEnd(question)) return false;
  TWaitDialog waiting(QStringLiteral("Stopping debugger..."));
  session_->CloseDebugView();
  // A command that could not be interrupted keeps the view and its connection.
  return !session_->HasDebugView();
}

// The common end of double-click, Enter and the connect action. An object is debugged, or opened
// beside the running one when the session allows it; a registration is connected or disconnected.
// Other nodes do nothing.
void TfrmMain::NodeActivated(const QModelIndex& index) {
  const TDatabaseTreeNode* node = model_->Node(index);
  if (node && node->kind == TDatabaseTreeNodeKind::ntObject) {
    // Nothing else may use the debugger while a command runs.
    if (session_->IsRunning()) return;
    // FocusedDebuggableObject reads the current node, so the activated one has to become current
    // first.
    treeDatabases_->setCurrentIndex(index);
    IXNR_SchemaObject* object = FocusedDebuggableObject();
    if (object == nullptr) return;
    if (session_->OpensAsAdditional(object))
      session_->OpenAdditionalRoutine(object);
    else
      session_->StartDebugObject(object);
    return;
  }
  if (!node || node->kind != TDatabaseTreeNodeKind::ntRegistration) return;
  TDBRegistration* registration = node->registration;
  // A second double-click while connecting is taken as impatience, not as a disconnect.
  if (IsConnecting(registration)) return;
  if (registration->IsConnected())
    DisconnectRegistration(registration);
  else
    ConnectRegistration(registration);
}

// Finds the registration by its id text, since the welcome page can only name it that way. An id
// that no longer exists, as on a page loaded before a removal, does nothing.
void TfrmMain::ConnectRegistrationById(const QString& identity) {
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  for (int i = 0; i < manager.GetCount(); ++i) {
    TDBRegistration* registration = manager.GetRegistration(i);
    if (QString::fromStdString(registration->GetIDAsString()) != identity) continue;
    treeDatabases_->setCurrentIndex(model_->RegistrationIndex(registration));
    treeDatabases_->setFocus();
    // A link only connects: a second click on it must not disconnect.
    if (!registration->IsConnected() && !IsConnecting(registration))
      ConnectRegistration(registration);
    return;
  }
}

// Offers to register a first database, so it ends at once when one is registered.
void TfrmMain::OfferRegistration() {
  if (TDBRegistrationManager::Instance().GetCount() != 0) return;
  // Not over the splash: after it, and after the notices that wait for it.
  TfrmSplash* splash = ThreadedSplash();
  if (splash && splash->Window()->isVisible()) {
    // Comes back here when the splash closes and tests everything again, since a database may have
    // been registered in the meantime.
    connect(splash, &TfrmSplash::Closed, this, &TfrmMain::OfferRegistration, Qt::QueuedConnection);
    return;
  }
  if (Confirmed(QStringLiteral("Welcome to Quelmo! To start debugging, you should register a "
                               "database, do you want to register a database now?"),
                {mbYes, mbNo}))
    actions_->Get(QStringLiteral("aDBRegister"))->trigger();
}

void TfrmMain::RegisterDatabase() {
  bool added = false;
  ShowingErrors([&] { added = ShowRegisterDatabase(nullptr); });
  if (!added) return;
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  // The manager appends a new registration, so it is the last one: with three before it, the count
  // is now 4 and its index 3.
  TDBRegistration* registration = manager.GetRegistration(manager.GetCount() - 1);
  model_->AddRegistration(registration);
  treeDatabases_->setCurrentIndex(model_->RegistrationIndex(registration));
  if (Confirmed(QStringLiteral("Do you want to connect to the newly registered database?")))
    ConnectRegistration(registration);
}

// Runs when no connect is using the registration, since refreshing and editing change the
// properties the connect works with.
void TfrmMain::EditRegistration() {
  TDBRegistration* registration = FocusedRegistration();
  if (!registration) return;
  WhenIdle(registration, [this, registration] {
    // Edited as stored now: the save writes this entry whole.
    ShowingErrors(
        [registration] { TDBRegistrationManager::Instance().RefreshFromFile(*registration); });
    ShowRegistrationFileProblems();
    if (ShowRegisterDatabase(registration)) {
      const QModelIndex at = model_->RegistrationIndex(registration);
      // The row stays the same after an edit, so a repaint of that one index is enough and the
      // expanded children remain.
      emit model_->dataChanged(at, at);
    }
  });
}

void TfrmMain::UnregisterFocused() {
  TDBRegistration* registration = FocusedRegistration();
  if (!registration) return;
  // The debugging run is asked about first; stopping it keeps the registration until confirmed.
  if (!IsConnecting(registration) && !EndDebuggingOn(registration, kUnregisterWhileDebugging))
    return;
  if (Confirmed(QStringLiteral("Are you sure you want to unregister database \"%1\"?")
                    .arg(QString::fromStdString(registration->GetAlias()))))
    UnregisterDatabase(registration);
  UpdateNodeActions();
}

// Starts a connect on a connector and returns at once; ConnectFinished takes up the outcome. The
// request may itself have waited, so its conditions are tested when it runs.
void TfrmMain::ConnectRegistration(TDBRegistration* registration) {
  FreeWelcomeFrame();
  WhenIdle(registration, [this, registration] {
    // True when this request waited behind another connect that succeeded.
    if (registration->IsConnected()) return;
    // Another writer (the demo setup, a second window) may have stored a new password.
    ShowingErrors(
        [registration] { TDBRegistrationManager::Instance().RefreshFromFile(*registration); });
    ShowRegistrationFileProblems();
    QString user_name, password;
    // The login is asked for when the registration wants it, or when its stored password cannot be
    // opened. Otherwise both strings stay empty. Cancelling leaves before anything is marked as
    // connecting.
    if (registration->Properties().GetPromptForPassword() ||
        registration->HasUnopenablePassword()) {
      user_name = QString::fromStdString(registration->Properties().GetUserName());
      if (!ShowLogin(user_name, password)) return;
    }
    model_->SetConnecting(registration, true);
    // Only the first of several connects turns on the hourglass and the dialog, and EndWaiting
    // turns them off after the last. With two under way there is still one dialog, so the calls
    // stay paired.
    if (connectors_.empty()) {
      HourGlassOn();
      ShowWaitDialog({}, QStringLiteral("Connecting..."));
    }
    // From this entry on IsConnecting answers true and WhenIdle holds back other requests. No
    // entry can be here already, since this code runs only when the registration is idle.
    connectors_[registration] = std::make_unique<TRegistrationConnector>(
        *registration, user_name.toStdString(), password.toStdString(), this,
        [this, registration](const TConnectOutcome& outcome) {
          ConnectFinished(registration, outcome);
        },
        [] { SetWaitDialogText(QStringLiteral("Fetching metadata...")); });
    password.fill(QChar(0));
  });
}

// Ends one connect: the connector is released, the tree shows the outcome, the error is told, and
// then the waiting requests run in the order they came.
void TfrmMain::ConnectFinished(TDBRegistration* registration, const TConnectOutcome& outcome) {
  const auto found = connectors_.find(registration);
  if (found == connectors_.end()) return;
  // Taken out of the map before anything else, so the registration counts as idle for all that
  // follows, and EndWaiting can see whether this was the last connect.
  std::unique_ptr<TRegistrationConnector> connector = std::move(found->second);
  connectors_.erase(found);
  connector->Join();
  EndWaiting();
  model_->SetConnecting(registration, false);
  if (outcome.connected) {
    model_->ShowConnected(registration, outcome.groups, outcome.note);
    treeDatabases_->expand(model_->RegistrationIndex(registration));
  }
  UpdateNodeActions();
  emit ConnectSettled();
  // Told after the tree and the actions are up to date, because the message box runs an event loop
  // in which the user sees the window behind it.
  if (!outcome.error.empty()) ShowMessageDSA(QString::fromStdString(outcome.error), mtError);
  // The list is moved out before it runs: a request may start a new connect, and what is asked
  // during that one must go into a fresh list.
  std::vector<std::function<void()>> requests = std::move(waiting_[registration]);
  waiting_.erase(registration);
  for (auto& request : requests) {
    // A waiting removal frees the registration: what waited behind it is moot.
    if (TDBRegistrationManager::Instance().IndexOf(registration) < 0) break;
    request();
  }
}

// Called after each finished connect, but acts only when the map is empty, so a connect that ends
// early does not take the dialog from one still running.
void TfrmMain::EndWaiting() {
  if (!connectors_.empty()) return;
  HideWaitDialog();
  HourGlassOff();
}

void TfrmMain::DisconnectRegistration(TDBRegistration* registration) {
  WhenIdle(registration, [this, registration] {
    // A registration can hold a connection object without being connected; that one is still
    // released. With neither there is nothing to do.
    if (!registration->IsConnected() && !registration->GetConnection()) return;
    if (!EndDebuggingOn(registration,
                        QStringLiteral("You are currently debugging a routine on this database, "
                                       "do you want to stop debugging?")))
      return;
    // The nodes point into the schema lists that Disconnect frees.
    model_->ShowDisconnected(registration);
    ShowingErrors([registration] { registration->Disconnect(); });
    UpdateNodeActions();
  });
}

// Disconnects without asking and without waiting, since the connection has already gone and there
// is no run on it left to decide about.
void TfrmMain::DisconnectLostRegistration(const TXNR_Connection* connection) {
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  for (int i = 0; i < manager.GetCount(); ++i) {
    TDBRegistration* registration = manager.GetRegistration(i);
    // The null test matters because a registration that is not connected may itself answer null
    // and would otherwise match.
    if (connection == nullptr || registration->GetConnection() != connection) continue;
    // The nodes point into the schema lists that Disconnect frees.
    model_->ShowDisconnected(registration);
    ShowingErrors([registration] { registration->Disconnect(); });
    UpdateNodeActions();
    return;
  }
}

// Runs on the GUI thread some time after the loss, so the pointer is only compared until a
// registration is found that still holds it. Just then is the connection itself asked.
void TfrmMain::ReportLostConnection(const TXNR_Connection* connection, const QString& error) {
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  for (int i = 0; i < manager.GetCount(); ++i) {
    TDBRegistration* registration = manager.GetRegistration(i);
    // A connection disconnected meanwhile (or a new one in its place) is no news; a connect
    // under way hears of the loss by itself.
    if (connection == nullptr || registration->GetConnection() != connection) continue;
    if (!registration->IsConnected() || !connection->IsLost() || IsConnecting(registration))
      return;
    const QString report = QStringLiteral("The connection to \"%1\" was lost: %2")
                               .arg(QString::fromStdString(registration->GetAlias()), error);
    // A connection in use by the debugger is left to the session, which has to end its view before
    // the disconnect. Otherwise the tree is cleared and the message shown here.
    if (session_->IsDebuggingConnection(connection)) {
      session_->EndOnLostConnection(report);
      return;
    }
    DisconnectLostRegistration(connection);
    ShowMessageDSA(report, mtError);
    return;
  }
}

// Removes the registration once no connect uses it. The nodes go first, then the row, and the
// manager's Remove last, since the model still looks up the row by the registration's pointer.
void TfrmMain::UnregisterDatabase(TDBRegistration* registration) {
  WhenIdle(registration, [this, registration] {
    // The debugger must not stay on a connection that goes with the registration.
    if (!EndDebuggingOn(registration, kUnregisterWhileDebugging)) return;
    model_->ShowDisconnected(registration);
    model_->RemoveRegistration(registration);
    ShowingErrors([registration] { TDBRegistrationManager::Instance().Remove(registration); });
    ShowRegistrationFileProblems();
  });
}

bool TfrmMain::IsConnecting(const TDBRegistration* registration) const {
  return connectors_.count(registration) != 0;
}

// The gate for whatever must not overlap a connect. An idle registration gets the request at once,
// with errors shown; otherwise it joins the end of the list that ConnectFinished works through.
void TfrmMain::WhenIdle(TDBRegistration* registration, std::function<void()> request) {
  if (IsConnecting(registration))
    waiting_[registration].push_back(std::move(request));
  else
    ShowingErrors(request);
}

// Given to RunQuelmo as a function, so the entry code needs only the QWidget type and the window
// is made when start-up calls for it.
std::unique_ptr<QWidget> CreateMainWindow() {
  return std::make_unique<TfrmMain>();
}

}  // namespace quelmo
