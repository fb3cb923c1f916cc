// The tree of registered databases: one root per registration of the registration manager, in
// its order; under a connected one, its routine and trigger lists, and under each routine its
// parameters in the groups "Input" and "Output" (or "Returns"). A node's text comes with a grey
// text shown after it (kGreyTextRole): "(connected)" or "(connecting...)" on a registration, the
// header on a routine, the description on a trigger, the type on a parameter. Everything is
// read from the lists the connect loaded: no paint or hint sends a statement.
//
// The model listens to the routine lists it shows, on any thread (a traced call loads routines
// on the debugger's worker). After a change the group's objects are not read any more, and the
// group is built anew (or dropped, when its list was freed) by a queued call on the GUI thread.
#pragma once

#include <QAbstractItemModel>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/database_tree_node.h"
#include "app/shell/registration_connector.h"
#include "schema/schema_events.h"

namespace quelmo {

class IXNR_StoredProcedure;

// The grey text painted after a node's text.
inline constexpr int kGreyTextRole = Qt::UserRole + 1;

// A procedure's hint: its name, then its "Input:" and "Output:" parameters with their types.
QString ProcedureHint(IXNR_StoredProcedure& procedure);
// `text` as a tooltip that shows it literally, line breaks kept.
QString PlainTextTooltip(const QString& text);

class TDatabaseTreeModel : public QAbstractItemModel, public IXNR_ListListener {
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
  // The children of a registration that connected: its groups, or `note` (a default one when
  // empty) when there are none.
  void ShowConnected(const TDBRegistration* registration, const std::vector<TRoutineGroup>& groups,
                     const std::string& note = {});
  // Drops the children (the lists they point into are about to go) and repaints the root.
  void ShowDisconnected(const TDBRegistration* registration);

  // IXNR_ListListener: from any thread.
  void ListChanged(const IXNR_ListEvent& event) override;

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
  static std::unique_ptr<TItem> ObjectItem(IXNR_BaseInterface* object, TItem* parent);
  void ReplaceChildren(TItem* root, std::vector<std::unique_ptr<TItem>> children);
  // Stops listening to the lists of the groups under `root`.
  void LeaveLists(TItem& root);
  TItem* GroupOf(const TXNR_InterfaceList* list) const;
  // The group of `list` anew from the list; when the list was freed, the group row goes.
  void RebuildGroup(const TXNR_InterfaceList* list);
  bool IsStale(const TItem* item) const;

  std::vector<std::unique_ptr<TItem>> roots_;
  // Lists changed since the GUI thread built their groups (their objects may be freed), each
  // with whether the list itself was freed.
  mutable std::mutex stale_mutex_;
  std::map<const TXNR_InterfaceList*, bool> stale_lists_;
};

}  // namespace quelmo
