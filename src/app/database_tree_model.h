// The tree of registered databases: one root per registration of the registration manager, in
// its order; under a connected one, its routine and trigger lists. A root shows its alias and
// "(connected)" or, while a worker connects it, "(connecting...)".
#pragma once

#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "app/database_tree_node.h"
#include "app/registration_connector.h"

namespace quelmo {

class TDatabaseTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit TDatabaseTreeModel(QObject* parent = nullptr);
  ~TDatabaseTreeModel() override;

  // The roots anew from the registration manager.
  void LoadRegistrations();
  void AddRegistration(TDBRegistration* registration);
  void RemoveRegistration(TDBRegistration* registration);

  // The record of a node; nullptr for an invalid index.
  const TDatabaseTreeNode* Node(const QModelIndex& index) const;
  QModelIndex RegistrationIndex(const TDBRegistration* registration) const;

  void SetConnecting(const TDBRegistration* registration, bool connecting);
  bool IsConnecting(const TDBRegistration* registration) const;
  // The children of a registration that connected: its groups, or a note that none loaded.
  void ShowConnected(const TDBRegistration* registration, const std::vector<TRoutineGroup>& groups);
  // Drops the children (the lists they point into are about to go) and repaints the root.
  void ShowDisconnected(const TDBRegistration* registration);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct TItem;
  TItem* Item(const QModelIndex& index) const;
  TItem* RootOf(const TDBRegistration* registration) const;
  int RowOf(const TItem* item) const;
  void ReplaceChildren(TItem* root, std::vector<std::unique_ptr<TItem>> children);

  std::vector<std::unique_ptr<TItem>> roots_;
};

}  // namespace quelmo
