/*
 * Declares schema objects that keep just enough state to test loading, linking, cloning and
 * freeing. The fixture puts rows behind the statement constants, and the schema's loaders turn
 * them into objects owned by the schema's lists, while tables and views only point to their
 * indexes, triggers and constraints. One destroy log is passed from the fixture through the schema
 * to each object, and an object's destructor adds its name there. Event listeners record or reject
 * what the lists report. Many interface methods are fixed answers that ignore what was set.
 */
#pragma once

// An in-memory product on the generic schema: a schema whose loaders read rows through the
// metadata cursor from the in-memory connectivity and count their calls, tables, views,
// indexes, triggers, constraints and routines on TXNR_SchemaObject, and a database double
// that answers the use type.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/support/test_connectivity.h"
#include "foundation/assertion.h"
#include "schema/generic_schema.h"
#include "schema/relation_caches.h"
#include "schema/schema_object.h"
#include "schema/schema_relation_interfaces.h"
#include "schema_test_objects.h"
#include "search_test_product.h"

namespace quelmo::test {

// The database of a schema: the use type and the default schema, nothing else.
class TGenericDatabase : public virtual IXNR_Database {
 public:
  // Public so that a test can set it directly; GetUseType and SetUseType work on the same value.
  int use_type = 0;
  // Not owned. It is null until the fixture points it at its schema.
  IXNR_Schema* default_schema = nullptr;

  int GetUseType() override { return use_type; }
  void SetUseType(int value) override { use_type = value; }
  IXNR_Schema* GetDefaultSchema() override { return default_schema; }
  std::string GetName() override { return "db"; }
  void SetName(const std::string&) override {}
  std::shared_ptr<IXNR_DatabaseSession> GetSession() override { return nullptr; }
  void SetSession(std::weak_ptr<IXNR_DatabaseSession>) override {}
  IInterface* GetServer() override { return nullptr; }
  std::string GetServerVersion() override { return {}; }
  void SetServerVersion(const std::string&) override {}
  const TXNR_StringList& GetStrings() override { return strings_; }
  // This and the other getters that return a TXNR_InterfaceList pointer give null rather than an
  // empty list, so a caller that reaches one has to check before walking it.
  TXNR_InterfaceList* GetSchemas() override { return nullptr; }
  std::unique_ptr<TXNR_InterfaceList> GetAllSchemaObjects(TXNR_ObjectType) override {
    return nullptr;
  }
  std::unique_ptr<TXNR_InterfaceList> GetAllConstraintsOfKind(TXNR_ConstraintKind) override {
    return nullptr;
  }
  TXNR_InterfaceList* GetObjectList(TXNR_ObjectType) override { return nullptr; }
  bool IsConnectedFlag() override { return false; }
  TXNR_InterfaceList* GetDataFiles() override { return nullptr; }
  TXNR_InterfaceList* GetLogFiles() override { return nullptr; }
  TXNR_InterfaceList* GetShadowFiles() override { return nullptr; }
  TXNR_InterfaceList* GetDirectories() override { return nullptr; }
  TXNR_InterfaceList* GetAssemblies() override { return nullptr; }
  TXNR_InterfaceList* GetDatabaseTriggers() override { return nullptr; }
  TXNR_InterfaceList* GetJobs() override { return nullptr; }
  TXNR_InterfaceList* GetRemoteServers() override { return nullptr; }
  TXNR_InterfaceList* GetUntypedList() override { return nullptr; }
  const TXNR_StringList& GetStringList2() override { return strings_; }
  TXNR_InterfaceList* GetDatabaseSchemas() override { return nullptr; }
  TXNR_InterfaceList* GetRoles() override { return nullptr; }
  TXNR_InterfaceList* GetUsers() override { return nullptr; }
  TXNR_InterfaceList* GetGroups() override { return nullptr; }
  TXNR_InterfaceList* GetLoginPolicies() override { return nullptr; }
  TXNR_InterfaceList* GetEncryptionKeys() override { return nullptr; }
  TXNR_InterfaceList* GetServerUsers() override { return nullptr; }
  TXNR_InterfaceList* GetGrantees() override { return nullptr; }
  TXNR_InterfaceList* GetExtraListA() override { return nullptr; }
  TXNR_InterfaceList* GetExtraListB() override { return nullptr; }
  bool DefaultSchemaTestTypeOption(int) override { return false; }
  bool DefaultSchemaTestTypePairOption(int, int) override { return false; }
  std::uint32_t DefaultSchemaOptionMask() override { return 0; }
  std::uint32_t DefaultSchemaOptionValue() override { return 0; }
  // No type is supported, which agrees with CreateDatabaseObject returning null for each.
  bool SupportsDatabaseObjectType(TXNR_ObjectType) override { return false; }
  TXNR_Owned<IXNR_BaseInterface> CreateDatabaseObject(TXNR_ObjectType) override { return nullptr; }
  void DatabaseHook() override {}
  // The object is taken by value and not stored, so it goes away with the parameter, and the
  // caller gets null instead of a pointer to it.
  IXNR_DatabaseObject* AddDatabaseObject(TXNR_Owned<IXNR_DatabaseObject>) override {
    return nullptr;
  }
  void ModifyDatabaseObject(IXNR_BaseInterface*) override {}
  void DeleteItemByName(IXNR_BaseInterface*) override {}
  void ObjectChanged(IXNR_BaseInterface*) override {}
  void ObjectChangedByName(const std::string&, TXNR_ObjectType) override {}
  void ClearGrantees() override {}
  void Unload() override {}
  void SynchronizeDatabaseObjects(TXNR_ObjectType) override {}
  void SortLists() override {}
  // Listeners are not kept, so one registered here never hears an event from this database.
  void AddListListener(IXNR_ListListener*) override {}
  void RemoveListListener(IXNR_ListListener*) override {}

 private:
  // Stays empty. It is a member because GetStrings and GetStringList2 return references, which
  // need an object that outlives the call.
  TXNR_StringList strings_;
};

// A schema object of any type; a routine keeps a body text. Its destruction is logged.
class TItem : public TXNR_SchemaObject {
 public:
  // The log is not owned and must outlive the item; null turns logging off.
  TItem(TXNR_ObjectType type, TDestroyLog* log) : type_(type), log_(log) {}
  // Runs after the parts of derived classes are gone, so only the plain name is logged: index i1
  // of t1 leaves "i1". A clone shares the log, so freeing both an object and its clone logs the
  // name twice.
  ~TItem() override {
    if (log_ != nullptr) log_->push_back(GetName());
  }
  TXNR_ObjectType GetObjectType() const override { return type_; }
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;

  // Also holds the source of a trigger, through GetSource and SetSource.
  std::string body;

 protected:
  // Gives a blank object with the same type value and log. A derived class needs its own override,
  // because this one makes a plain TItem whatever class it is called on.
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TItem>(type_, log_);
  }
  // Lets the CreateInstance overrides of derived classes pass the log on to the new object.
  TDestroyLog* Log() const { return log_; }

 private:
  TXNR_ObjectType type_;
  TDestroyLog* log_;
};

// An index, trigger or constraint: linked to its relation and naming it.
template <class TInterface>
class TRelationItem : public TItem, public virtual TInterface {
 public:
  TRelationItem(TXNR_ObjectType type, TDestroyLog* log) : TItem(type, log) {}
  IXNR_Relation* GetRelation() override { return relation_; }
  // Sets one direction of the link only. The relation's own lists change through AddIndex,
  // AddTrigger or AddConstraint, which the loaders call separately.
  void SetRelation(IXNR_Relation* relation) override { relation_ = relation; }
  std::string GetRelationName() override { return relation_name_; }
  // An index's unique name starts with the relation name, so a change from t1 to t9 turns t1.i1
  // into t9.i1. ListNameChanged is called for that reason, even though GetName stays the same.
  void SetRelationName(const std::string& name) override {
    relation_name_ = name;
    this->ListNameChanged();
  }
  // The copy points to the same relation as the source but is not entered in that relation's
  // lists. Both fields are written directly, so the copy makes no ListNameChanged call here.
  TXNR_Owned<IXNR_BaseInterface> Clone() override {
    TXNR_Owned<IXNR_BaseInterface> copy = TItem::Clone();
    auto* item = dynamic_cast<TRelationItem*>(copy.get());
    item->relation_ = relation_;
    item->relation_name_ = relation_name_;
    return copy;
  }

 private:
  // Not owned. Null until set, and it stays null for a trigger or constraint whose relation was
  // not found.
  IXNR_Relation* relation_ = nullptr;
  // Kept apart from the pointer, so the name is known even when there is no relation object.
  std::string relation_name_;
};

// Name, relation and relation name are real state; the remaining properties are fixed. Setting one
// of those and reading it back gives the default: SetUnique(true) still leaves GetUnique false.
class TIndex : public TRelationItem<IXNR_Index> {
 public:
  explicit TIndex(TDestroyLog* log) : TRelationItem(TXNR_ObjectType::Index, log) {}
  // Indexes are found in lists as relation.index.
  std::string GetUniqueName() override { return GetRelationName() + "." + GetName(); }
  bool GetReservedIndexFlag1() override { return false; }
  void SetReservedIndexFlag1(bool) override {}
  bool GetReservedIndexFlag2() override { return false; }
  void SetReservedIndexFlag2(bool) override {}
  bool GetUnique() override { return false; }
  void SetUnique(bool) override {}
  // Null, while GetColumnNames gives an empty list, so the two need different handling by a
  // caller.
  TXNR_InterfaceList* GetColumns() override { return nullptr; }
  TXNR_StringList GetColumnNames() override { return {}; }
  void SetColumnNames(const TXNR_StringList&) override {}
  std::string GetColumnNamesText() override { return {}; }
  std::uint8_t GetSortOrder() override { return 0; }
  void SetSortOrder(std::uint8_t) override {}
  bool GetFulltext() override { return false; }
  void SetFulltext(bool) override {}
  std::uint8_t GetColumnSortOrder(int) override { return 0; }
  void SetColumnSortOrder(int, std::uint8_t) override {}
  std::string GetExpression() override { return {}; }
  void SetExpression(const std::string&) override {}
  bool GetClustered() override { return false; }
  void SetClustered(bool) override {}
  bool GetReservedIndexFlag3() override { return false; }
  void AddColumn(IXNR_Column*) override {}
  void RemoveColumn(IXNR_Column*) override {}

 protected:
  // TRelationItem::Clone casts the copy to its own class, and the plain TItem made by
  // TItem::CreateInstance would fail that cast.
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TIndex>(Log());
  }
};

class TTrigger : public TRelationItem<IXNR_Trigger> {
 public:
  explicit TTrigger(TDestroyLog* log) : TRelationItem(TXNR_ObjectType::Trigger, log) {}
  std::uint8_t GetReservedTriggerFlag() override { return 0; }
  void SetReservedTriggerFlag(std::uint8_t) override {}
  // The source lives in the inherited body, so TItem's Clone and Assign carry it along without
  // code here.
  std::string GetSource() override { return body; }
  void SetSource(const std::string& source) override { body = source; }
  std::string GetWhenCondition() override { return {}; }
  void SetWhenCondition(const std::string&) override {}
  std::string GetOldRef() override { return {}; }
  void SetOldRef(const std::string&) override {}
  std::string GetNewRef() override { return {}; }
  void SetNewRef(const std::string&) override {}
  TXNR_StringList GetUpdateOfColumns() override { return {}; }
  void SetUpdateOfColumns(const TXNR_StringList&) override {}
  // Each trigger is a before-insert trigger, whatever SetTiming or SetEvent was given.
  TXNR_TriggerTiming GetTiming() override { return kTriggerBefore; }
  void SetTiming(TXNR_TriggerTiming) override {}
  TXNR_TriggerEvent GetEvent() override { return kTriggerInsert; }
  void SetEvent(TXNR_TriggerEvent) override {}
  bool GetFireType() override { return false; }
  void SetFireType(bool) override {}

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TTrigger>(Log());
  }
};

// Checks, primary keys and foreign keys share the object type Constraint; code that must tell them
// apart has to ask GetConstraintKind.
class TCheck : public TRelationItem<IXNR_CheckConstraint> {
 public:
  explicit TCheck(TDestroyLog* log) : TRelationItem(TXNR_ObjectType::Constraint, log) {}
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::Check; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TCheck>(Log());
  }
};

// Holds no columns or index name. What a test can rely on is its name, its relation and its kind.
class TPrimaryKey : public TRelationItem<IXNR_PrimaryKeyConstraint> {
 public:
  explicit TPrimaryKey(TDestroyLog* log) : TRelationItem(TXNR_ObjectType::Constraint, log) {}
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::PrimaryKey; }
  std::string GetIndexName() override { return {}; }
  void SetIndexName(const std::string&) override {}
  std::int64_t GetReservedInt64() override { return 0; }
  void SetReservedInt64(std::int64_t) override {}
  TXNR_InterfaceList* GetColumns() override { return nullptr; }
  TXNR_StringList GetColumnNames() override { return {}; }
  void SetColumnNames(const TXNR_StringList&) override {}
  void AddColumn(IXNR_Column*) override {}
  void RemoveColumn(IXNR_Column*) override {}

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TPrimaryKey>(Log());
  }
};

// Refers to the other table by name only, so it can be loaded before that table is known, or when
// it lies in another schema.
class TForeignKey : public TRelationItem<IXNR_ForeignKeyConstraint> {
 public:
  explicit TForeignKey(TDestroyLog* log) : TRelationItem(TXNR_ObjectType::Constraint, log) {}
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::ForeignKey; }
  std::string GetReferencedRelationSchemaName() override { return referenced_schema; }
  void SetReferencedRelationSchemaName(const std::string& name) override {
    referenced_schema = name;
  }
  std::string GetReferencedRelationName() override { return referenced_relation; }
  void SetReferencedRelationName(const std::string& name) override { referenced_relation = name; }
  std::string GetIndexName() override { return {}; }
  void SetIndexName(const std::string&) override {}
  TXNR_StringList GetColumnNames() override { return {}; }
  void SetColumnNames(const TXNR_StringList&) override {}
  TXNR_StringList GetReferencedColumnNames() override { return {}; }
  void SetReferencedColumnNames(const TXNR_StringList&) override {}
  TXNR_InterfaceList* GetReferencedColumns() override { return nullptr; }
  TXNR_InterfaceList* GetColumns() override { return nullptr; }
  // Does not include the schema. For fk2 this gives "t1", and "other" comes only from
  // GetReferencedRelationSchemaName.
  std::string GetReferencedRelationUniqueName() override { return referenced_relation; }
  std::string GetReferencedConstraintName() override { return {}; }
  void SetReferencedConstraintName(const std::string&) override {}
  TXNR_ReferentialRule GetUpdateRule() override { return {}; }
  void SetUpdateRule(TXNR_ReferentialRule) override {}
  TXNR_ReferentialRule GetDeleteRule() override { return {}; }
  void SetDeleteRule(TXNR_ReferentialRule) override {}
  void AddColumn(IXNR_Column*) override {}
  void RemoveColumn(IXNR_Column*) override {}

  // Empty when the row names no schema, as for fk1, which refers to t1.
  std::string referenced_schema;
  std::string referenced_relation;

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TForeignKey>(Log());
  }
};

// A table or view with the schema's objects it keeps (viewed): indexes, triggers and, for
// tables, constraints. It may listen to its schema's lists, and leaves them when freed.
class TRelation : public TItem,
                  public virtual IXNR_Relation,
                  public virtual IXNR_RelationCaches,
                  public virtual IXNR_ListListener {
 public:
  TRelation(TXNR_ObjectType type, TDestroyLog* log);
  void BeforeDestruction() override;

  // Optional, and to be called after SetSchema. Until then schema_events stays at 0 and
  // BeforeDestruction has nothing to undo.
  void ListenToSchema();
  // Goes up by one for each list event heard, whatever its kind.
  int schema_events = 0;

  void ListChanged(const IXNR_ListEvent&) override { ++schema_events; }
  // The three Forget methods empty only the relation's view of these objects. The objects
  // themselves stay in the schema's lists, which own them.
  void ForgetIndices() override { indices_.Clear(); }
  void ForgetTriggers() override { triggers_.Clear(); }
  void ForgetConstraints() override { constraints_.Clear(); }

  bool IsSystemRelation() override { return false; }
  void SetSystemRelation(bool) override {}
  TXNR_InterfaceList* GetColumns() override { return &columns_; }
  TXNR_InterfaceList* GetTriggers() override { return &triggers_; }
  TXNR_InterfaceList* GetIndices() override { return &indices_; }
  // The one Add method here that takes ownership, because columns_ is the only owning list.
  void AddColumn(TXNR_Owned<IXNR_Column> column) override { columns_.Add(std::move(column)); }
  void RemoveColumn(IXNR_Column*) override {}
  void AddTrigger(IXNR_Trigger* trigger) override { AddOnce(triggers_, trigger); }
  // Takes the trigger out of a viewing list, so it is not freed; the schema's list still owns it.
  void RemoveTrigger(IXNR_Trigger* trigger) override { (void)triggers_.Remove(trigger); }
  void AddIndex(IXNR_Index* index) override { AddOnce(indices_, index); }
  void RemoveIndex(IXNR_Index* index) override { (void)indices_.Remove(index); }
  void SortColumnsByPosition() override {}

 protected:
  // A negative index means the item is not in the list. Adding the same item again therefore
  // changes nothing, so a loader and other code may both link it.
  static void AddOnce(TXNR_InterfaceList& list, IXNR_BaseInterface* item) {
    if (list.IndexOf(item) < 0) list.Add(item);
  }
  // Protected because only TTable exposes and fills it; for a view it stays empty.
  TXNR_InterfaceList constraints_;

 private:
  TXNR_InterfaceList columns_;
  TXNR_InterfaceList triggers_;
  TXNR_InterfaceList indices_;
  // The schema joined by ListenToSchema, not owned. It has to be alive still when the relation is
  // destroyed, since the listener is removed from it then.
  IXNR_Schema* listened_schema_ = nullptr;
};

// Adds the constraint list to a relation. System tables are of this class as well and differ only
// in the schema list that holds them.
class TTable : public TRelation, public virtual IXNR_Table {
 public:
  explicit TTable(TDestroyLog* log) : TRelation(TXNR_ObjectType::Table, log) {}
  int GetTableType() override { return 0; }
  void SetTableType(int) override {}
  bool GetReservedTableFlag() override { return false; }
  void SetReservedTableFlag(bool) override {}
  // The way to a table's checks and foreign keys, as GetForeignKeys returns null. Primary keys are
  // not linked by their loader, so they are found in the schema's list only.
  TXNR_InterfaceList* GetConstraints() override { return &constraints_; }
  int GetReservedCount1() override { return 0; }
  int GetReservedCount2() override { return 0; }
  TXNR_InterfaceList* GetForeignKeys() override { return nullptr; }
  IXNR_PrimaryKeyConstraint* GetPrimaryKey() override { return nullptr; }
  std::string GetReservedTableText() override { return {}; }
  void SetReservedTableText(const std::string&) override {}
  bool GetReservedTableFlag2() override { return false; }
  void AddConstraint(IXNR_Constraint* constraint) override { AddOnce(constraints_, constraint); }
  void RemoveConstraint(IXNR_Constraint* constraint) override {
    (void)constraints_.Remove(constraint);
  }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TTable>(Log());
  }
};

// Keeps no statement: GetSQL is empty even after SetSQL.
class TView : public TRelation, public virtual IXNR_View {
 public:
  explicit TView(TDestroyLog* log) : TRelation(TXNR_ObjectType::View, log) {}
  TXNR_StringList GetSQL() override { return {}; }
  void SetSQL(const TXNR_StringList&) override {}

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TView>(Log());
  }
};

// The statements the product's loaders send; the tests put rows behind them.
inline constexpr const char* kRelationsSQL = "SELECT relations";       // name, kind
// Each text is also the key under which SetRows stores the rows. It has to match exactly but need
// not be valid SQL, since the results are looked up by text.
inline constexpr const char* kIndicesSQL = "SELECT indices";           // relation, name
inline constexpr const char* kTriggersSQL = "SELECT triggers";         // relation, name
inline constexpr const char* kProceduresSQL = "SELECT procedures";     // name, body
inline constexpr const char* kFunctionsSQL = "SELECT functions";       // name, body
// One statement serves both checks and foreign keys; the kind field decides which object a row
// becomes.
inline constexpr const char* kConstraintsSQL = "SELECT constraints";   // relation, name, kind,
                                                                       // ref_relation, ref_schema
inline constexpr const char* kPrimaryKeysSQL = "SELECT primary keys";  // relation, name

// Full loaders read all rows of a statement, and loaders by name read the same rows but keep the
// matching ones. Both build objects through the same helpers, so an object looks alike whichever
// way it was loaded.
class TGenericTestSchema : public TXNR_Schema {
 public:
  // Without a log the objects are made and freed as usual, but no names are recorded.
  explicit TGenericTestSchema(TDestroyLog* log = nullptr) : log_(log) {}

  // Calls per loader ("relations", "procedures", ...) and per GetObjectNames type.
  std::map<std::string, int> loads;
  // Counted apart from loads, so a test can tell reading names from loading objects. Types without
  // a statement of names are counted too.
  std::map<TXNR_ObjectType, int> name_reads;
  // Runs before each row a loader reads.
  std::function<void()> on_row;
  // Public so that a test can have the schema answer as another kind of datasource.
  TXNR_DatasourceKind schema_type = kDatasourceKindMySQL;

  IXNR_SchemaOptions* GetSchemaOptions() override { return &options_; }
  // Null, so this schema offers no object factory.
  IXNR_SchemaObjectFactory* GetSchemaExtension() override { return nullptr; }
  TXNR_DatasourceKind GetSchemaType() override { return schema_type; }
  void GetObjectNames(TXNR_ObjectType type, TXNR_StringList& names) override;
  // Backquotes like a product that writes SQL.
  std::string QuoteIdentifier(const std::string& name, const std::string&, bool) override {
    return XNR_BackquoteName(name);
  }

  using TXNR_Schema::Getq;
  using TXNR_Schema::KeepReleased;

  // New objects as the loaders make them, loaded and clean.
  TXNR_Owned<TTable> MakeTable(const std::string& name);
  TXNR_Owned<TIndex> MakeIndex(const std::string& name, IXNR_Relation* relation);
  TXNR_Owned<TItem> MakeRoutine(TXNR_ObjectType type, const std::string& name,
                                const std::string& body);

 protected:
  // The loaders of whole lists each add one to their entry in loads, once per call and not per
  // row.
  void DoLoadRelations() override;
  void DoLoadIndices() override;
  void DoLoadTriggers() override;
  void DoLoadProcedures() override;
  void DoLoadFunctions() override;
  void DoLoadConstraints() override;
  void DoLoadPrimaryKeys() override;
  // The loaders by name leave loads alone, so a test can tell that one object was fetched without
  // its whole list being read again.
  void DoLoadTable(const std::string& name) override;
  void DoLoadView(const std::string& name) override;
  void DoLoadIndex(const std::string& name) override;
  void DoLoadTrigger(const std::string& name) override;
  void DoLoadProcedure(const std::string& name) override;
  // Changes the listed object in place, so pointers to it stay valid; false means the server has
  // no such procedure.
  bool DoRefreshProcedure(const std::string& name) override;

 private:
  // Reads every row of the statement; the row function gets the text of each field by name.
  void ReadRows(const std::string& sql,
                const std::function<void(const std::function<std::string(const char*)>&)>& row);
  void ReadRelation(const std::string& name, const std::string& kind);
  void ReadIndex(const std::string& relation, const std::string& name);
  void ReadTrigger(const std::string& relation, const std::string& name);

  // Not owned. It is handed to each object the schema makes, so it must outlive the schema and
  // also the objects a test keeps.
  TDestroyLog* log_;
  TProductOptions options_;
};

// What list listeners and object listeners hear, as text: "kind:name" or "kind:-".
class TEventLog : public IXNR_ListListener, public IXNR_ObjectListener {
 public:
  // Grows until the test clears it, with list and object events mixed in order of arrival.
  std::vector<std::string> events;
  // Replaced by each list event, null included, and left alone by object events. The item is not
  // kept alive, so it may be gone by the time the pointer is read.
  IXNR_BaseInterface* last_other_item = nullptr;
  std::string last_text;

  void ListChanged(const IXNR_ListEvent& event) override;
  void ObjectNotify(const IXNR_ObjectEvent& event) override;
};

// Fails an assertion, as a faulty listener would, on hearing a list go.
class TFailingOnCleared : public IXNR_ListListener {
 public:
  void ListChanged(const IXNR_ListEvent& event) override {
    // The condition holds for the other kinds, so the list can be filled with this listener
    // attached and the failure comes only at the Cleared event.
    Assert(event.GetKind() != TXNR_ListEventKind::Cleared, "list listener");
  }
};

// The names of the list's items, in order.
std::vector<std::string> Names(TXNR_InterfaceList* list);

// Puts rows behind a statement of the connection; every field is text.
void SetRows(TTestConnection& connection, const std::string& sql,
             const std::vector<std::string>& columns,
             const std::vector<std::vector<std::string>>& rows);

// Rows for tables t1 and t2, view v1, system table sys1, indexes t1.i1 and t2.i2, trigger tr1
// on t1, procedures p1 and p2, function f1, check c1 on t1, foreign keys fk1 (t2 to t1) and
// fk2 (t2 to other.t1), and primary key pk_t1.
void SetSchemaProductRows(TTestConnection& connection);

// A connected schema of the test product over the in-memory connectivity, with the rows of
// SetSchemaProductRows.
class GenericSchemaTest : public TestProductFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Declared first, so it is destroyed last of these members: items write to it from their
  // destructors.
  TDestroyLog destroyed;
  // Declared before the schema, which has a plain pointer to it, so the schema is gone first even
  // when the members are destroyed without TearDown.
  std::unique_ptr<TTestConnection> connection;
  std::shared_ptr<TGenericDatabase> database;
  TXNR_Owned<TGenericTestSchema> schema;
};

}  // namespace quelmo::test
