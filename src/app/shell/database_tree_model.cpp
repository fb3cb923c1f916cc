/*
 * Presents registered databases as a tree: registrations on top, under a connected one its routine
 * lists, then their objects, and under routines their parameter groups. Items own their children,
 * and a model index carries the bare item pointer. ShowConnected builds a subtree and listens to
 * its lists; ShowDisconnected and RemoveRegistration stop listening before the nodes go. A changed
 * list is marked in stale_lists_, guarded by stale_mutex_, and a queued RebuildGroup then renews
 * or removes its group; while the mark stands, data reads nothing from the list's objects.
 */
#include "app/shell/database_tree_model.h"

#include <QColor>
#include <QMetaObject>
#include <algorithm>

#include "app/base/application_images.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"
#include "schema/interface_list.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// Image indexes of the application's images.
constexpr int kRegistrationImage = 0;
constexpr int kConnectedRegistrationImage = 1;

// Shown under a connected registration whose routine lists did not load.
constexpr char kNoRoutinesText[] = "(no routines loaded)";

// The images come in pairs, the group's and the single object's: Trigger gives 4 for the group and
// 5 for one trigger. A type without a pair gives -1.
int GroupImage(TXNR_ObjectType type, bool group) {
  switch (type) {
    case TXNR_ObjectType::Procedure:
      return group ? 2 : 3;
    case TXNR_ObjectType::Trigger:
      return group ? 4 : 5;
    case TXNR_ObjectType::Function:
      return group ? 69 : 70;
    default:
      return -1;
  }
}

// By the object's type: one class may serve as both routine kinds.
IXNR_StoredProcedure* AsProcedure(IXNR_BaseInterface* object) {
  return object->GetObjectType() == TXNR_ObjectType::Procedure
             ? dynamic_cast<IXNR_StoredProcedure*>(object)
             : nullptr;
}

IXNR_StoredFunction* AsFunction(IXNR_BaseInterface* object) {
  return object->GetObjectType() == TXNR_ObjectType::Function
             ? dynamic_cast<IXNR_StoredFunction*>(object)
             : nullptr;
}

// Parameter groups: index 0 lists the inputs, index 1 the outputs or the function's result.
constexpr char kInputCaption[] = "Input";
constexpr char kOutputCaption[] = "Output";
constexpr char kReturnsCaption[] = "Returns";

std::vector<IXNR_RoutineParameter*> ProcedureParameters(IXNR_StoredProcedure& procedure,
                                                        bool input) {
  std::vector<IXNR_RoutineParameter*> parameters;
  const int count =
      input ? procedure.GetInputParameterCount() : procedure.GetOutputParameterCount();
  for (int i = 0; i < count; ++i)
    parameters.push_back(input ? procedure.GetInputParameter(i) : procedure.GetOutputParameter(i));
  return parameters;
}

std::vector<IXNR_RoutineParameter*> FunctionParameters(IXNR_StoredFunction& function, bool input) {
  std::vector<IXNR_RoutineParameter*> parameters;
  if (!input) {
    // A null return parameter leaves the vector empty, and the group then shows without children.
    if (IXNR_RoutineParameter* result = function.GetReturnParameter()) parameters.push_back(result);
    return parameters;
  }
  for (int i = 0; i < function.GetParameterCount(); ++i)
    parameters.push_back(function.GetParameter(i));
  return parameters;
}

// The caller works out `connected`, because a node does not hold the item's connecting flag.
QString GreyText(const TDatabaseTreeNode& node, bool connected) {
  switch (node.kind) {
    case TDatabaseTreeNodeKind::ntRegistration:
      return connected ? QStringLiteral("(connected)") : QString();
    case TDatabaseTreeNodeKind::ntObject:
      // The header without the name starts with the blank that follows a name: the gap
      // before the grey text stands for it.
      if (auto* procedure = AsProcedure(node.object))
        return QString::fromStdString(procedure->GetHeader(false)).trimmed();
      if (auto* function = AsFunction(node.object))
        return QString::fromStdString(function->GetHeader(false)).trimmed();
      if (auto* trigger = dynamic_cast<IXNR_Trigger*>(node.object))
        return QString::fromStdString(trigger->GetDescription());
      // Parameter nodes are of kind ntObject as well, so they are tested for here too.
      if (auto* parameter = dynamic_cast<IXNR_Parameter*>(node.object))
        return QString::fromStdString(parameter->GetDatatypeText());
      return {};
    default:
      return {};
  }
}

QString ObjectText(IXNR_BaseInterface& object) {
  // A trigger is shown with its relation in front: trigger t1 on relation orders reads orders.t1.
  if (auto* trigger = dynamic_cast<IXNR_Trigger*>(&object))
    return QString::fromStdString(trigger->GetRelationName() + "." + trigger->GetName());
  return QString::fromStdString(object.GetName());
}

void AddHintSection(QString& hint, const char* title,
                    const std::vector<IXNR_RoutineParameter*>& parameters) {
  // No title without entries: the hint of a procedure that has no parameters is just its name.
  if (parameters.empty()) return;
  hint += QStringLiteral("\n\n%1").arg(QLatin1String(title));
  for (IXNR_RoutineParameter* parameter : parameters)
    hint += QStringLiteral("\n  %1: %2")
                .arg(QString::fromStdString(parameter->GetName()),
                     QString::fromStdString(parameter->GetDatatypeText()));
}

}  // namespace

QString ProcedureHint(IXNR_StoredProcedure& procedure) {
  QString hint = QString::fromStdString(procedure.GetName());
  AddHintSection(hint, "Input:", ProcedureParameters(procedure, true));
  AddHintSection(hint, "Output:", ProcedureParameters(procedure, false));
  return hint.trimmed();
}

// Escaping comes before the line breaks are put in; the other way round the break tags would be
// escaped too and appear as text.
QString PlainTextTooltip(const QString& text) {
  // A tooltip that looks like markup is rendered as markup: names must show as they are.
  return QStringLiteral("<p style='white-space:pre'>%1</p>")
      .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")));
}

// Drops the pointers without freeing what they point to; kind and group_caption keep their values.
void ClearDatabaseTreeNode(TDatabaseTreeNode& node) {
  node.registration = nullptr;
  node.object_list = nullptr;
  node.object = nullptr;
  node.text.clear();
}

// A node with its place in the tree. The parent pointer does not own, and is null for a
// registration, which is how parent and RowOf recognise the top level. group_type is copied from
// the list when the group is built, so the group's image can be chosen without touching a list
// that may be gone.
struct TDatabaseTreeModel::TItem {
  TDatabaseTreeNode node;
  TItem* parent = nullptr;
  std::vector<std::unique_ptr<TItem>> children;
  bool connecting = false;
  TXNR_ObjectType group_type = TXNR_ObjectType::Unknown;  // object groups: the list's type
};

TDatabaseTreeModel::TDatabaseTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

TDatabaseTreeModel::~TDatabaseTreeModel() {
  // A list may outlive the model and must not keep it as a listener.
  for (auto& root : roots_) LeaveLists(*root);
}

void TDatabaseTreeModel::LoadRegistrations() {
  beginResetModel();
  roots_.clear();
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  for (int i = 0; i < manager.GetCount(); ++i) {
    auto root = std::make_unique<TItem>();
    root->node.kind = TDatabaseTreeNodeKind::ntRegistration;
    root->node.registration = manager.GetRegistration(i);
    roots_.push_back(std::move(root));
  }
  endResetModel();
}

void TDatabaseTreeModel::AddRegistration(TDBRegistration* registration) {
  // The new row goes to the end, so its number is the count before the insert.
  const int row = static_cast<int>(roots_.size());
  beginInsertRows({}, row, row);
  auto root = std::make_unique<TItem>();
  root->node.kind = TDatabaseTreeNodeKind::ntRegistration;
  root->node.registration = registration;
  roots_.push_back(std::move(root));
  endInsertRows();
}

void TDatabaseTreeModel::RemoveRegistration(TDBRegistration* registration) {
  TItem* root = RootOf(registration);
  if (!root) return;
  // Has to precede the erase: the lists to leave are found through the group items under this
  // root.
  LeaveLists(*root);
  const int row = RowOf(root);
  beginRemoveRows({}, row, row);
  roots_.erase(roots_.begin() + row);
  endRemoveRows();
}

const TDatabaseTreeNode* TDatabaseTreeModel::Node(const QModelIndex& index) const {
  TItem* item = Item(index);
  return item ? &item->node : nullptr;
}

QModelIndex TDatabaseTreeModel::RegistrationIndex(const TDBRegistration* registration) const {
  TItem* root = RootOf(registration);
  return root ? createIndex(RowOf(root), 0, root) : QModelIndex();
}

void TDatabaseTreeModel::SetConnecting(const TDBRegistration* registration, bool connecting) {
  if (TItem* root = RootOf(registration)) {
    root->connecting = connecting;
    const QModelIndex at = RegistrationIndex(registration);
    // No roles are named, so views read them all again; the grey text and the image both depend on
    // the flag.
    emit dataChanged(at, at);
  }
}

bool TDatabaseTreeModel::IsConnecting(const TDBRegistration* registration) const {
  TItem* root = RootOf(registration);
  return root && root->connecting;
}

void TDatabaseTreeModel::ShowConnected(const TDBRegistration* registration,
                                       const std::vector<TRoutineGroup>& groups,
                                       const std::string& note) {
  TItem* root = RootOf(registration);
  if (!root) return;
  // Built aside, unseen by views, until ReplaceChildren announces the rows and sets the parent of
  // these top items.
  std::vector<std::unique_ptr<TItem>> children;
  for (const TRoutineGroup& group : groups) {
    auto group_item = std::make_unique<TItem>();
    group_item->node.kind = TDatabaseTreeNodeKind::ntObjectGroup;
    group_item->node.registration = root->node.registration;
    group_item->node.object_list = group.list;
    group_item->node.text = group.caption;
    group_item->group_type = group.list->GetObjectType();
    for (int i = 0; i < group.list->Count(); ++i)
      group_item->children.push_back(ObjectItem(group.list->GetItem(i), group_item.get()));
    children.push_back(std::move(group_item));
  }
  // A registration without lists still gets one child, a text node with the caller's note or the
  // fixed text. A list that is merely empty counts as a child, so no note appears then.
  if (children.empty()) {
    auto note_item = std::make_unique<TItem>();
    note_item->node.kind = TDatabaseTreeNodeKind::ntText;
    note_item->node.text = note.empty() ? kNoRoutinesText : note;
    children.push_back(std::move(note_item));
  }
  ReplaceChildren(root, std::move(children));
  // From here on changes reach ListChanged. LeaveLists undoes this through the group items, so a
  // list that is listened to needs its group in the tree.
  for (const TRoutineGroup& group : groups) group.list->AddListener(this);
}

std::unique_ptr<TDatabaseTreeModel::TItem> TDatabaseTreeModel::ObjectItem(
    IXNR_BaseInterface* object, TItem* parent) {
  auto item = std::make_unique<TItem>();
  item->node.kind = TDatabaseTreeNodeKind::ntObject;
  item->node.object = object;
  item->parent = parent;
  AddParameterGroups(*item);
  return item;
}

void TDatabaseTreeModel::AddParameterGroups(TItem& routine) {
  auto* procedure = AsProcedure(routine.node.object);
  auto* function = AsFunction(routine.node.object);
  // Other objects, such as triggers, stay leaves.
  if (!procedure && !function) return;
  // The order matters: inputs become row 0 and outputs or the result row 1, and data picks the
  // group's image by that row. Both groups are added even when they have no parameters.
  for (const bool input : {true, false}) {
    auto group = std::make_unique<TItem>();
    group->node.kind = TDatabaseTreeNodeKind::ntParameterGroup;
    group->node.group_caption = input       ? kInputCaption
                                : procedure ? kOutputCaption
                                            : kReturnsCaption;
    group->parent = &routine;
    for (IXNR_RoutineParameter* parameter : procedure ? ProcedureParameters(*procedure, input)
                                                      : FunctionParameters(*function, input)) {
      auto item = std::make_unique<TItem>();
      item->node.kind = TDatabaseTreeNodeKind::ntObject;
      item->node.object = parameter;
      item->parent = group.get();
      group->children.push_back(std::move(item));
    }
    routine.children.push_back(std::move(group));
  }
}

void TDatabaseTreeModel::ShowDisconnected(const TDBRegistration* registration) {
  if (TItem* root = RootOf(registration)) {
    // Listeners are removed first, while the group items that name the lists still exist. The
    // caller must come here before it frees the lists, as RemoveListener is called on them.
    LeaveLists(*root);
    ReplaceChildren(root, {});
  }
}

// Stops listening to the lists under one registration and forgets their marks. With the mark
// erased, a rebuild that is still queued finds nothing and returns. A list that has reported
// Cleared is not touched again.
void TDatabaseTreeModel::LeaveLists(TItem& root) {
  for (const auto& child : root.children) {
    TXNR_InterfaceList* list = child->node.object_list;
    if (child->node.kind != TDatabaseTreeNodeKind::ntObjectGroup || !list) continue;
    bool gone = false;
    {
      std::lock_guard lock(stale_mutex_);
      const auto found = stale_lists_.find(list);
      if (found != stale_lists_.end()) {
        gone = found->second;
        stale_lists_.erase(found);
      }
    }
    // Called after the lock is released: the model calls into no list while it holds stale_mutex_.
    if (!gone) list->RemoveListener(this);
  }
}

void TDatabaseTreeModel::ListChanged(const IXNR_ListEvent& event) {
  const TXNR_InterfaceList* list = event.GetList();
  {
    std::lock_guard lock(stale_mutex_);
    // emplace keeps an entry that is already there. Of three quick changes the first adds the mark
    // and queues a rebuild, while the other two find it and return. If the second is a Cleared,
    // the mark turns true and stays so, and that same rebuild removes the group.
    const auto [at, first] = stale_lists_.emplace(list, false);
    if (event.GetKind() == TXNR_ListEventKind::Cleared) at->second = true;
    if (!first) return;  // one rebuild for a burst of changes
  }
  // Later even on the GUI thread: an item that is leaving its list is freed after this event.
  QMetaObject::invokeMethod(
      this, [this, list] { RebuildGroup(list); }, Qt::QueuedConnection);
}

// Compares addresses without following them, so it also works for a list that is gone.
TDatabaseTreeModel::TItem* TDatabaseTreeModel::GroupOf(const TXNR_InterfaceList* list) const {
  for (const auto& root : roots_)
    for (const auto& child : root->children)
      if (child->node.kind == TDatabaseTreeNodeKind::ntObjectGroup &&
          child->node.object_list == list)
        return child.get();
  return nullptr;
}

// Runs on the model's thread from the queued call. The pointer serves as a key until the mark
// shows that the list still exists.
void TDatabaseTreeModel::RebuildGroup(const TXNR_InterfaceList* list) {
  bool gone = false;
  {
    std::lock_guard lock(stale_mutex_);
    const auto found = stale_lists_.find(list);
    if (found == stale_lists_.end()) return;  // its group went meanwhile
    gone = found->second;
    // Erased before the list is read, so a change that comes during the rebuild makes a new mark
    // and queues another one.
    if (!gone) stale_lists_.erase(found);
  }
  TItem* group = GroupOf(list);
  if (!group) return;
  const QModelIndex at = createIndex(RowOf(group), 0, group);
  if (!group->children.empty()) {
    // The last row is inclusive: three children give 0 to 2. An empty group would give 0 to -1,
    // hence the test above.
    beginRemoveRows(at, 0, static_cast<int>(group->children.size()) - 1);
    group->children.clear();
    endRemoveRows();
  }
  if (gone) {
    // Parent and row are taken now, because the erase below frees the group.
    TItem* root = group->parent;
    const int row = RowOf(group);
    beginRemoveRows(createIndex(RowOf(root), 0, root), row, row);
    root->children.erase(root->children.begin() + row);
    endRemoveRows();
    std::lock_guard lock(stale_mutex_);
    // The mark stays until the group is out of the tree, so data keeps off its objects during the
    // removal signals. Erasing it then lets a later list at the same address start unmarked.
    stale_lists_.erase(list);
    return;
  }
  // Collected first, since beginInsertRows has to be told the number of rows before they appear.
  std::vector<std::unique_ptr<TItem>> children;
  for (int i = 0; i < group->node.object_list->Count(); ++i)
    children.push_back(ObjectItem(group->node.object_list->GetItem(i), group));
  if (!children.empty()) {
    beginInsertRows(at, 0, static_cast<int>(children.size()) - 1);
    group->children = std::move(children);
    endInsertRows();
  }
}

// Walks up to the enclosing object group and looks for its list among the marks. A parameter gets
// there through its parameter group and its routine; a registration or a text node meets no group
// and is not stale.
bool TDatabaseTreeModel::IsStale(const TItem* item) const {
  for (const TItem* at = item; at; at = at->parent) {
    if (at->node.kind != TDatabaseTreeNodeKind::ntObjectGroup) continue;
    std::lock_guard lock(stale_mutex_);
    return stale_lists_.count(at->node.object_list) != 0;
  }
  return false;
}

void TDatabaseTreeModel::ReplaceChildren(TItem* root,
                                         std::vector<std::unique_ptr<TItem>> children) {
  // Stays valid throughout, as the root keeps its row while its children change.
  const QModelIndex at = createIndex(RowOf(root), 0, root);
  if (!root->children.empty()) {
    beginRemoveRows(at, 0, static_cast<int>(root->children.size()) - 1);
    root->children.clear();
    endRemoveRows();
  }
  if (!children.empty()) {
    beginInsertRows(at, 0, static_cast<int>(children.size()) - 1);
    // The builder leaves these parents unset; without them parent would take the items for
    // top-level ones.
    for (auto& child : children) child->parent = root;
    root->children = std::move(children);
    endInsertRows();
  }
  // Sent even when no rows changed, because the root's own grey text and image depend on the
  // connection.
  emit dataChanged(at, at);
}

QModelIndex TDatabaseTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  // An invalid parent stands for the invisible root, whose children are the registrations.
  const auto& siblings = parent.isValid() ? Item(parent)->children : roots_;
  if (row >= static_cast<int>(siblings.size())) return {};
  return createIndex(row, 0, siblings[row].get());
}

QModelIndex TDatabaseTreeModel::parent(const QModelIndex& child) const {
  TItem* item = Item(child);
  // A registration has no parent item and answers with an invalid index, which Qt reads as top
  // level.
  if (!item || !item->parent) return {};
  return createIndex(RowOf(item->parent), 0, item->parent);
}

int TDatabaseTreeModel::rowCount(const QModelIndex& parent) const {
  // Children hang on column 0 alone. An invalid parent has column -1, passes this test and gets
  // the number of registrations.
  if (parent.column() > 0) return 0;
  return static_cast<int>(parent.isValid() ? Item(parent)->children.size() : roots_.size());
}

int TDatabaseTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

QVariant TDatabaseTreeModel::data(const QModelIndex& index, int role) const {
  TItem* item = Item(index);
  if (!item) return {};
  // The objects of a list that changed may be gone: nothing is read from them until the group
  // is built anew.
  if ((item->node.kind == TDatabaseTreeNodeKind::ntObject ||
       item->node.kind == TDatabaseTreeNodeKind::ntParameterGroup) &&
      IsStale(item))
    return {};
  const TDatabaseTreeNode& node = item->node;
  // The tests run left to right, so IsConnected is not called while a worker is connecting the
  // registration.
  const bool connected = node.kind == TDatabaseTreeNodeKind::ntRegistration && !item->connecting &&
                         node.registration->IsConnected();
  if (role == kGreyTextRole) {
    if (item->connecting) return QStringLiteral("(connecting...)");
    return GreyText(node, connected);
  }
  switch (node.kind) {
    case TDatabaseTreeNodeKind::ntRegistration:
      if (role == Qt::DisplayRole) return QString::fromStdString(node.registration->GetAlias());
      if (role == Qt::ToolTipRole && !node.registration->GetDescription().empty())
        return PlainTextTooltip(QString::fromStdString(node.registration->GetDescription()));
      if (role == Qt::DecorationRole)
        return ApplicationImage(connected ? kConnectedRegistrationImage : kRegistrationImage);
      break;
    case TDatabaseTreeNodeKind::ntObjectGroup:
      if (role == Qt::DisplayRole) return QString::fromStdString(node.text);
      if (role == Qt::DecorationRole) return ApplicationImage(GroupImage(item->group_type, true));
      break;
    case TDatabaseTreeNodeKind::ntObject:
      if (role == Qt::DisplayRole) return ObjectText(*node.object);
      if (role == Qt::DecorationRole)
        return ApplicationImage(GroupImage(node.object->GetObjectType(), false));
      // Objects that are not procedures get no tooltip: AsProcedure returns null and the empty
      // value at the end is the answer.
      if (role == Qt::ToolTipRole)
        if (auto* procedure = AsProcedure(node.object))
          return PlainTextTooltip(ProcedureHint(*procedure));
      break;
    case TDatabaseTreeNodeKind::ntParameterGroup:
      if (role == Qt::DisplayRole) return QString::fromStdString(node.group_caption);
      // Row 0 is the input group and gets image 7; the output or result group gets 6.
      if (role == Qt::DecorationRole) return ApplicationImage(RowOf(item) == 0 ? 7 : 6);
      break;
    case TDatabaseTreeNodeKind::ntText:
      if (role == Qt::DisplayRole) return QString::fromStdString(node.text);
      if (role == Qt::ForegroundRole) return QColor(Qt::darkGray);
      break;
  }
  return {};
}

// The pointer is cast unchecked, so the index must come from this model and not from a proxy, and
// its item must still exist.
TDatabaseTreeModel::TItem* TDatabaseTreeModel::Item(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TItem*>(index.internalPointer()) : nullptr;
}

// Null when the registration is not in the tree; callers test for that and then change nothing.
TDatabaseTreeModel::TItem* TDatabaseTreeModel::RootOf(const TDBRegistration* registration) const {
  for (const auto& root : roots_)
    if (root->node.registration == registration) return root.get();
  return nullptr;
}

// Searches the siblings from the front, so the third child gives 2. The item has to be among them:
// otherwise the result is the number of siblings, which is no valid row.
int TDatabaseTreeModel::RowOf(const TItem* item) const {
  const auto& siblings = item->parent ? item->parent->children : roots_;
  const auto found = std::find_if(siblings.begin(), siblings.end(),
                                  [item](const auto& sibling) { return sibling.get() == item; });
  return static_cast<int>(found - siblings.begin());
}

}  // namespace quelmo
