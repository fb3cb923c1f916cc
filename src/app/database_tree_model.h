// The tree of registered databases: one root per registration of the registration manager, in
// its order; under a connected one, its routine and trigger lists, and under each routine its
// parameters in the groups "Input" and "Output" (or "Returns"). A node's text comes with a grey
// text shown after it (kGreyTextRole): "(connected)" or "(connecting...)" on a registration, the
// header on a routine, the description on a trigger, the type on a parameter. Everything is
// read from the lists the connect loaded: no paint or hint sends a statement.
#pragma once

#include <QAbstractItemModel>
#include <memory>
#include <vector>

#include "app/database_tree_node.h"
#include "app/registration_connector.h"

namespace quelmo {

class IXNR_StoredProcedure;

// The grey text painted after a node's text.
inline constexpr int kGreyTextRole = Qt::UserRole + 1;

// A procedure's hint: its name, then its "Input:" and "Output:" parameters with their types.
QString ProcedureHint(IXNR_StoredProcedure& procedure);
// `text` as a tooltip that shows it literally, line breaks kept.
QString PlainTextTooltip(const QString& text);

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
  static void AddParameterGroups(TItem& routine);
  void ReplaceChildren(TItem* root, std::vector<std::unique_ptr<TItem>> children);

  std::vector<std::unique_ptr<TItem>> roots_;
};

}  // namespace quelmo
