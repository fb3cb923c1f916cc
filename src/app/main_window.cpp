/*
 * Builds the main window and lets at most one worker at a time connect a given registration. A
 * double-click leads to ConnectRegistration or DisconnectRegistration, which hand their work to
 * WhenIdle: it runs the work at once or parks it in waiting_. An entry in connectors_ lasts from
 * the worker's start until its outcome is applied, so the map's keys tell which registrations are
 * busy. ConnectFinished, reached through the worker's queued outcome, removes the entry, updates
 * the tree and runs the parked work in the order it came.
 */
#include "app/main_window.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeView>
#include <exception>

#include "app/about_box.h"
#include "app/database_tree_model.h"
#include "app/dsa_dialogs.h"
#include "app/login_dialog.h"
#include "app/program_version.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"

namespace quelmo {

namespace {

// Qt does not let exceptions pass its event loop: a handler shows them instead.
template <class TAction>
void ShowingErrors(TAction&& action) {
  try {
    action();
  } catch (const std::exception& error) {
    ShowMessageDSA(QString::fromStdString(error.what()), mtError);
  }
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : TfrmQuelmoMainForm(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(MainWindowCaption());
  setMinimumSize(800, 640);
  auto* pcRoutines = new QTabWidget(this);
  pcRoutines->setObjectName(QStringLiteral("pcRoutines"));
  auto* nothing = new QLabel(QStringLiteral("(no routine for debugging selected)"), pcRoutines);
  nothing->setObjectName(QStringLiteral("lblNothingToDebugYet"));
  nothing->setAlignment(Qt::AlignCenter);
  pcRoutines->addTab(nothing, QStringLiteral("Welcome"));
  setCentralWidget(pcRoutines);
  // Must come before the load below, as it creates model_.
  CreateDatabasesPanel();
  CreateMenus();
  // The first use of the manager reads "databases.xml".
  model_->LoadRegistrations();
}

// The joins stand in the destructor's body because the window is the workers' receiver: it has to
// exist until the last of them has ended.
TfrmMain::~TfrmMain() {
  // The outcomes' queued calls die with the window; the registrations keep their state.
  for (auto& [registration, connector] : connectors_) connector->Join();
}

void TfrmMain::CreateDatabasesPanel() {
  pnlDatabases_ = new QDockWidget(QStringLiteral("Registered Databases"), this);
  pnlDatabases_->setObjectName(QStringLiteral("pnlDatabases"));
  // Without the closable feature the panel has no close button; neither menu has an entry to bring
  // it back.
  pnlDatabases_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  model_ = new TDatabaseTreeModel(this);
  treeDatabases_ = new QTreeView(pnlDatabases_);
  treeDatabases_->setObjectName(QStringLiteral("treeDatabases"));
  treeDatabases_->setHeaderHidden(true);
  treeDatabases_->setModel(model_);
  // A double-click connects or disconnects here, so it must not fold or unfold the node as well.
  treeDatabases_->setExpandsOnDoubleClick(false);
  connect(treeDatabases_, &QTreeView::doubleClicked, this, &TfrmMain::TreeDoubleClicked);
  pnlDatabases_->setWidget(treeDatabases_);
  addDockWidget(Qt::LeftDockWidgetArea, pnlDatabases_);
  resizeDocks({pnlDatabases_}, {300}, Qt::Horizontal);
}

void TfrmMain::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("About..."), this, [this] { ShowAbout(this); });
}

void TfrmMain::TreeDoubleClicked(const QModelIndex& index) {
  const TDatabaseTreeNode* node = model_->Node(index);
  if (!node || node->kind != TDatabaseTreeNodeKind::ntRegistration) return;
  TDBRegistration* registration = node->registration;
  // A second double-click while connecting is taken as impatience, not as a disconnect.
  if (IsConnecting(registration)) return;
  if (registration->IsConnected())
    DisconnectRegistration(registration);
  else
    ConnectRegistration(registration);
}

void TfrmMain::ConnectRegistration(TDBRegistration* registration) {
  WhenIdle(registration, [this, registration] {
    if (registration->IsConnected()) return;
    // Both stay empty when no login is asked for, and are handed to the connector that way.
    QString user_name, password;
    if (registration->Properties().GetPromptForPassword() ||
        registration->HasUnopenablePassword()) {
      user_name = QString::fromStdString(registration->Properties().GetUserName());
      if (!ShowLogin(user_name, password)) return;
    }
    // Set before the worker starts: while the mark is on, the model's data does not call
    // IsConnected on a registration the worker is using.
    model_->SetConnecting(registration, true);
    // However fast the connect is, ConnectFinished finds this entry: the outcome is a queued call
    // to this same thread and cannot run before the assignment is done.
    connectors_[registration] = std::make_unique<TRegistrationConnector>(
        *registration, user_name.toStdString(), password.toStdString(), this,
        [this, registration](const TConnectOutcome& outcome) {
          ConnectFinished(registration, outcome);
        });
    password.fill(QChar(0));
  });
}

void TfrmMain::ConnectFinished(TDBRegistration* registration, const TConnectOutcome& outcome) {
  const auto found = connectors_.find(registration);
  if (found == connectors_.end()) return;  // applied already by JoinWorkers
  // The entry leaves the map before the parked requests run, so IsConnecting is already false for
  // them.
  std::unique_ptr<TRegistrationConnector> connector = std::move(found->second);
  connectors_.erase(found);
  // The outcome can arrive while the thread is still finishing; after the join the registration is
  // free for use here.
  connector->Join();
  model_->SetConnecting(registration, false);
  if (outcome.connected) {
    model_->ShowConnected(registration, outcome.groups);
    treeDatabases_->expand(model_->RegistrationIndex(registration));
  }
  emit ConnectSettled();
  if (!outcome.error.empty()) ShowMessageDSA(QString::fromStdString(outcome.error), mtError);
  // Moved out and erased first, so a request parked while these run goes into a fresh entry and
  // not into the vector being walked. If nothing was parked, the lookup makes an empty entry and
  // the erase removes it again.
  std::vector<std::function<void()>> requests = std::move(waiting_[registration]);
  waiting_.erase(registration);
  for (auto& request : requests) {
    // A waiting removal frees the registration: what waited behind it is moot.
    if (TDBRegistrationManager::Instance().IndexOf(registration) < 0) break;
    request();
  }
}

void TfrmMain::JoinWorkers() {
  // Parked requests that run from ConnectFinished may start new workers; the loop waits for those
  // too.
  while (!connectors_.empty()) {
    TRegistrationConnector& connector = *connectors_.begin()->second;
    connector.Join();
    // The outcome is queued by now; apply it here rather than after the loop ends.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Still at the front means that no outcome was applied for this worker. Its entry is dropped
    // here, or the loop would never end.
    if (!connectors_.empty() && connectors_.begin()->second.get() == &connector) {
      model_->SetConnecting(&connector.Registration(), false);
      connectors_.erase(connectors_.begin());
    }
  }
}

void TfrmMain::DisconnectRegistration(TDBRegistration* registration) {
  WhenIdle(registration, [this, registration] {
    // A registration that reports no connection but still holds a connection object goes on to
    // Disconnect.
    if (!registration->IsConnected() && !registration->GetConnection()) return;
    // The nodes point into the schema lists that Disconnect frees.
    model_->ShowDisconnected(registration);
    ShowingErrors([registration] { registration->Disconnect(); });
  });
}

void TfrmMain::UnregisterDatabase(TDBRegistration* registration) {
  WhenIdle(registration, [this, registration] {
    // The nodes go while the registration still exists, because Remove frees what they point to.
    model_->ShowDisconnected(registration);
    model_->RemoveRegistration(registration);
    ShowingErrors([registration] { TDBRegistrationManager::Instance().Remove(registration); });
  });
}

bool TfrmMain::IsConnecting(const TDBRegistration* registration) const {
  return connectors_.count(registration) != 0;
}

// The request is taken by value since a parked one outlives this call; what it captures must last
// until the worker is done.
void TfrmMain::WhenIdle(TDBRegistration* registration, std::function<void()> request) {
  if (IsConnecting(registration))
    waiting_[registration].push_back(std::move(request));
  else
    ShowingErrors(request);
}

std::unique_ptr<QWidget> CreateMainWindow() {
  return std::make_unique<TfrmMain>();
}

}  // namespace quelmo
