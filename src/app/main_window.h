// TfrmMain, the program's main window: its caption and the tree of registered databases, where
// a double-click connects or disconnects a registration. Connecting runs on a worker thread
// (TRegistrationConnector); meanwhile the node reads "(connecting...)", and any other connect,
// disconnect or removal of that registration waits until the outcome is in.
#pragma once

#include <QModelIndex>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/quelmo_form.h"
#include "app/registration_connector.h"

class QDockWidget;
class QTreeView;

namespace quelmo {

class TDatabaseTreeModel;
class TDBRegistration;

class TfrmMain : public TfrmQuelmoMainForm {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  // Waits for connects still running: they use registrations that go after the window.
  ~TfrmMain() override;

  QTreeView* DatabaseTreeView() const { return treeDatabases_; }
  TDatabaseTreeModel* DatabaseTree() const { return model_; }

  // Asks for the password when the registration does not store one it can open, then starts
  // the worker. Nothing happens for a connected registration or when the login is cancelled.
  void ConnectRegistration(TDBRegistration* registration);
  void DisconnectRegistration(TDBRegistration* registration);
  // Disconnects, drops the node, and takes the registration out of the manager (which frees it
  // and rewrites the databases file).
  void UnregisterDatabase(TDBRegistration* registration);
  // A worker is connecting the registration.
  bool IsConnecting(const TDBRegistration* registration) const;
  // Waits for every running worker and applies what it did.
  void JoinWorkers();

 signals:
  // A connect's outcome (connected or not) was applied to the tree.
  void ConnectSettled();

 private:
  void CreateDatabasesPanel();
  void CreateMenus();
  void TreeDoubleClicked(const QModelIndex& index);
  void ConnectFinished(TDBRegistration* registration, const TConnectOutcome& outcome);
  // Runs `request` now, or after the worker of `registration` is done.
  void WhenIdle(TDBRegistration* registration, std::function<void()> request);

  TDatabaseTreeModel* model_ = nullptr;
  QTreeView* treeDatabases_ = nullptr;
  QDockWidget* pnlDatabases_ = nullptr;
  std::map<const TDBRegistration*, std::unique_ptr<TRegistrationConnector>> connectors_;
  std::map<const TDBRegistration*, std::vector<std::function<void()>>> waiting_;
};

// The main window start-up shows.
std::unique_ptr<QWidget> CreateMainWindow();

}  // namespace quelmo
