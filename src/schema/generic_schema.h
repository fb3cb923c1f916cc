#pragma once

// The DBMS-neutral schema: one lazily loaded list per kind of schema object, name lookups,
// Unload that keeps the lists' listeners, the metadata cursor and transaction through which
// a product reads from the server, and the maintenance of the lists (adding, changing,
// renaming, removing, reloading and synchronising objects).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.h"
#include "schema/base_object.h"
#include "schema/interface_list.h"
#include "schema/metadata_access.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_listener_set.h"
#include "schema/single_thread_use.h"

namespace quelmo {

class TXNR_Cursor;
class TXNR_DBSearch;
class TXNR_Transaction;

// The kind lists of a schema, as slots of one table (generic_schema.cpp says for each whether
// it owns its objects, loads only while connected, is sorted and is listened to).
enum class TXNR_SchemaListSlot : std::uint8_t {
  Aliases,
  Relations,
  Tables,
  Views,
  MaterializedViews,
  SystemTables,
  Indices,
  Indices2,
  Domains,
  Triggers,
  Procedures,
  Functions,
  Sequences,
  Constraints,
  CheckConstraints,
  UniqueConstraints,
  ForeignKeys,
  PrimaryKeys,
  Exceptions,
  ExternalFunctions,
  BLOBFilters,
  Modules,
  Defaults,
  Rules,
  Types,
  CollectionTypes,
  Libraries,
  JavaSources,
  XMLSchemaCollections,
  DataFiles,
  RelationsAndRoutines,
  Collations,
  CharacterSets,
  Count,
};

// Ownership: every kind list owns its objects (the primary-key list its keys), except the
// relation list, the list of all constraints and the relations-and-routines list, which view
// objects of other lists. Objects taken out of an owning list are never freed on the spot:
// they stay alive in ReleasedObjects or the list's discarded objects until Unload or the
// schema's destruction.
//
// No locks: one thread at a time. An operation that creates, loads, changes or frees a list
// fails an assertion when another thread is inside the schema; Unload fails one while the
// schema walks or loads one of its lists.
class TXNR_Schema : public TXNR_BaseObject,
                    public virtual IXNR_Schema,
                    public virtual IXNR_ListListener,
                    public virtual IXNR_ObjectListener,
                    public IXNR_ConnectionListener,
                    public virtual IXNR_DropSupport {
 public:
  // Decides whether LoadSchemaObject may load an object (schema, type, name).
  using TLoadFilter = std::function<bool(IXNR_Schema*, TXNR_ObjectType, const std::string&)>;

  TXNR_Schema();
  ~TXNR_Schema() override;
  TXNR_Schema(const TXNR_Schema&) = delete;
  TXNR_Schema& operator=(const TXNR_Schema&) = delete;

  // The schema ends like every object, then frees its lists (Unload) while still whole.
  void BeforeDestruction() override;

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Schema; }
  IXNR_Schema* GetSchema() override { return this; }

  // The kind lists, created and loaded on first use.
  TXNR_InterfaceList* GetRelations() override;
  TXNR_InterfaceList* GetTables() override;
  TXNR_InterfaceList* GetRules() override;
  TXNR_InterfaceList* GetDefaults() override;
  TXNR_InterfaceList* GetTables2() override;
  TXNR_InterfaceList* GetViews() override;
  TXNR_InterfaceList* GetMaterializedViews() override;
  TXNR_InterfaceList* GetExceptions() override;
  TXNR_InterfaceList* GetTriggers() override;
  TXNR_InterfaceList* GetIndices() override;
  TXNR_InterfaceList* GetIndices2() override;
  TXNR_InterfaceList* GetProcedures() override;
  TXNR_InterfaceList* GetFunctions() override;
  TXNR_InterfaceList* GetModules() override;
  TXNR_InterfaceList* GetUncreatedList() override { return nullptr; }
  TXNR_InterfaceList* GetDomains() override;
  TXNR_InterfaceList* GetAliases() override;
  TXNR_InterfaceList* GetExternalFunctions() override;
  TXNR_InterfaceList* GetBLOBFilters() override;
  TXNR_InterfaceList* GetSequences() override;
  TXNR_InterfaceList* GetLibraries() override;
  TXNR_InterfaceList* GetJavaSources() override;
  TXNR_InterfaceList* GetTypes() override;
  TXNR_InterfaceList* GetCollectionTypes() override;
  TXNR_InterfaceList* GetXMLSchemaCollections() override;
  TXNR_InterfaceList* GetConstraints() override;
  TXNR_InterfaceList* GetCheckConstraints() override;
  TXNR_InterfaceList* GetUniqueConstraints() override;
  TXNR_InterfaceList* GetPrimaryKeys() override;
  TXNR_InterfaceList* GetForeignKeys() override;
  TXNR_InterfaceList* GetCollations() override;
  TXNR_InterfaceList* GetCharacterSets() override;
  TXNR_InterfaceList* GetRelationsAndRoutines() override;
  // Kinds 1 to 13, 15, 16, 20, 23, 24, 33, 34, 37, 38, 39 and 54; any other kind fails an
  // assertion.
  TXNR_InterfaceList* GetObjectList(TXNR_ObjectType type) override;

  TXNR_Connection* GetConnection() override { return connection_; }
  // Another connection: the schema leaves the old one and frees the metadata transaction and
  // cursor first; then AfterConnect for a connection that is set.
  void SetConnection(TXNR_Connection* connection) override;
  IInterface* GetOwnerObject() override { return owner_object_; }
  void SetOwnerObject(IInterface* owner) override { owner_object_ = owner; }
  std::shared_ptr<IXNR_Database> GetDatabase() override { return database_.lock(); }
  void SetDatabase(std::weak_ptr<IXNR_Database> database) override {
    database_ = std::move(database);
  }
  bool IsSystemSchema() override { return false; }
  bool GetIsLoading() override { return loading_relations_; }

  void SetLoadFilter(TLoadFilter filter) { load_filter_ = std::move(filter); }
  const TLoadFilter& GetLoadFilter() const { return load_filter_; }

  void Unload() override;
  void AddListListener(IXNR_ListListener* listener) override;
  // Leaves the schema-wide listeners, the saved listeners and the lists that exist now.
  void RemoveListListener(IXNR_ListListener* listener) override;

  IXNR_SchemaObject* AddSchemaObject(TXNR_Owned<IXNR_SchemaObject> object) override;
  void ModifySchemaObject(IXNR_BaseInterface* changed_object) override;
  void RenameObject(IXNR_BaseInterface* object, const std::string& new_name) override;
  void DeleteItemByName(IXNR_BaseInterface* object) override;
  void ReleaseObject(IXNR_BaseInterface* object) override;
  void ObjectChanged(IXNR_BaseInterface* object) override;
  void ObjectChangedByName(const std::string& name, TXNR_ObjectType type) override;
  // The listed object of that name after loading it, or nullptr.
  IXNR_BaseInterface* LoadSchemaObject(const std::string& name, TXNR_ObjectType type) override;
  void ReloadSchemaObject(IXNR_BaseInterface* object) override;
  void SynchronizeObjects(TXNR_ObjectType type) override;

  std::unique_ptr<TSearchResults> Search(const std::string& text, std::uint8_t options,
                                         TXNR_ObjectTypes types) override;
  IXNR_BaseInterface* FindObject(TXNR_ObjectType type, const std::string& name) override;
  IXNR_Constraint* FindConstraint(TXNR_ConstraintKinds kinds, const std::string& name) override;
  std::string GetObjectTypeName(TXNR_ObjectType type, bool plural) override;
  // Owner + "." + name, or the name; nothing writes SQL with it (products override it).
  std::string QuoteIdentifier(const std::string& name, const std::string& owner,
                              bool case_sensitive) override;
  void SchemaHook() override {}
  void SortLists() override;

  // IXNR_ListListener: the events of the schema's own lists.
  void ListChanged(const IXNR_ListEvent& event) override;
  // IXNR_ObjectListener: a primary key that goes away leaves the lists.
  void ObjectNotify(const IXNR_ObjectEvent& event) override;
  // IXNR_ConnectionListener: a connection being destroyed is dropped.
  void ConnectionNotify(const TXNR_ConnectionEvent& event) override;
  // IXNR_DropSupport.
  std::string GetDropStatement() override { return {}; }
  bool CanBeDropped() override { return true; }

  // The names the server has for one object type (indexes as relation~index).
  virtual void GetObjectNames(TXNR_ObjectType type, TXNR_StringList& names) = 0;

  // Objects released from their lists, alive until Unload.
  int ReleasedObjectCount() const { return static_cast<int>(released_objects_.size()); }
  // The passive metadata transaction of the connection. Objects that read their own details
  // run their cursors on it too, so no metadata read touches the debugging transaction.
  TXNR_Transaction& GetTransaction();

 protected:
  virtual void AfterConnect();
  // Whether LoadSchemaObject may load the object; the load filter decides when one is set.
  virtual bool BeforeLoadSchemaObject(TXNR_ObjectType type, const std::string& name);

  // Single-object loaders and refreshers. A refresh answers whether the server still has the
  // object; the base ones report list event 5 for the listed object and answer whether it is
  // listed.
  virtual void DoLoadAlias(const std::string&) {}
  virtual bool DoRefreshAlias(const std::string& name);
  virtual void DoLoadConstraint(const std::string&) {}
  virtual bool DoRefreshConstraint(const std::string& name, const std::string& relation_name,
                                   TXNR_ConstraintKind kind);
  virtual void DoLoadDomain(const std::string&) {}
  virtual bool DoRefreshDomain(const std::string& name);
  virtual void DoLoadException(const std::string&) {}
  virtual bool DoRefreshException(const std::string& name);
  virtual void DoLoadExternalFunction(const std::string&) {}
  virtual bool DoRefreshExternalFunction(const std::string& name);
  virtual void DoLoadFunction(const std::string&) {}
  virtual bool DoRefreshFunction(const std::string& name);
  virtual void DoLoadIndex(const std::string&) {}
  virtual bool DoRefreshIndex(const std::string& name, const std::string& relation_name);
  virtual void DoLoadRelation(const std::string&) {}
  virtual bool DoRefreshRelation(const std::string& name);
  virtual void DoLoadTable(const std::string&) {}
  virtual bool DoRefreshTable(const std::string& name);
  virtual void DoLoadView(const std::string&) {}
  virtual bool DoRefreshView(const std::string& name);
  virtual void DoLoadMaterializedView(const std::string&) {}
  virtual bool DoRefreshMaterializedView(const std::string& name);
  virtual void DoLoadSequence(const std::string&) {}
  virtual bool DoRefreshSequence(const std::string& name);
  virtual void DoLoadLibrary(const std::string&) {}
  virtual bool DoRefreshLibrary(const std::string& name);
  virtual void DoLoadJavaSource(const std::string&) {}
  virtual bool DoRefreshJavaSource(const std::string& name);
  virtual void DoLoadXMLSchemaCollection(const std::string&) {}
  virtual bool DoRefreshXMLSchemaCollection(const std::string& name);
  virtual void DoLoadProcedure(const std::string&) {}
  virtual bool DoRefreshProcedure(const std::string& name);
  virtual void DoLoadModule(const std::string&) {}
  virtual bool DoRefreshModule(const std::string& name);
  virtual void DoLoadTrigger(const std::string&) {}
  virtual bool DoRefreshTrigger(const std::string& name);
  virtual void DoLoadType(const std::string&) {}
  virtual void DoLoadCollectionType(const std::string&) {}
  virtual bool DoRefreshType(const std::string& name);
  virtual bool DoRefreshCollectionType(const std::string& name);
  // The refresh of the list nothing creates (GetUncreatedList).
  virtual bool DoRefreshUncreated(const std::string& name);
  virtual void DoLoadDefault(const std::string&) {}
  virtual bool DoRefreshDefault(const std::string& name);
  virtual void DoLoadRule(const std::string&) {}
  virtual bool DoRefreshRule(const std::string& name);

  // List loaders: fill the list being created (its getter answers it while they run).
  virtual void DoLoadAliases() {}
  virtual void DoLoadRules() {}
  virtual void DoLoadDefaults() {}
  virtual void DoLoadBLOBFilters() {}
  virtual void DoLoadCollations() {}
  virtual void DoLoadCharacterSets() {}
  virtual void DoLoadConstraints() {}
  virtual void DoLoadDataFiles() {}
  virtual void DoLoadDomains() {}
  virtual void DoLoadTypes() {}
  virtual void DoLoadCollectionTypes() {}
  virtual void DoLoadExceptions() {}
  virtual void DoLoadExternalFunctions() {}
  virtual void DoLoadFunctions() {}
  virtual void DoLoadRelationsAndRoutines() {}
  virtual void DoLoadIndices() {}
  virtual void DoLoadPrimaryKeys() {}
  // Fills the relation, table, view, materialized-view and system-table lists.
  virtual void DoLoadRelations() {}
  virtual void DoLoadSequences() {}
  virtual void DoLoadLibraries() {}
  virtual void DoLoadJavaSources() {}
  virtual void DoLoadXMLSchemaCollections() {}
  virtual void DoLoadProcedures() {}
  virtual void DoLoadIndices2() {}
  virtual void DoLoadTriggers() {}
  virtual void DoLoadModules() {}

  virtual std::function<std::unique_ptr<TXNR_DBSearch>(IXNR_Schema*, TXNR_ObjectTypes,
                                                       TSearchResults&)>
  GetSearchClass();

  // Schemas are not copied: Clone raises EXNR.
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override;

  // The metadata cursor on the metadata transaction; the database must be connected.
  TXNR_Cursor& Getq();
  // Closes the metadata cursor and commits the metadata transaction.
  void CloseMetadataQuery();
  // Use type 0 of the database; no database counts as not connected.
  bool IsConnected();

  // The list of the slot as it is now, nullptr when it does not exist.
  TXNR_InterfaceList* ExistingList(TXNR_SchemaListSlot slot) const;
  // Keeps an object taken out of an owning list alive until Unload.
  void KeepReleased(TXNR_Owned<IXNR_BaseInterface> object);

 private:
  // Marks the calling thread as the one inside the schema; another thread fails an assertion.
  class TUseGuard {
   public:
    explicit TUseGuard(TXNR_Schema& schema)
        : guard_(schema.use_, "The schema is in use by another thread.") {}

   private:
    TSingleThreadUse::TGuard guard_;
  };
  // A walk over the lists or a load, during which Unload fails an assertion.
  using TWalkGuard = TWalkDepth::TGuard;
  struct TSlotState {
    std::unique_ptr<TXNR_InterfaceList> list;
    std::vector<IXNR_ListListener*> saved_listeners;
  };

  friend struct TXNR_SchemaSlots;

  static bool SlotOfType(TXNR_ObjectType type, TXNR_SchemaListSlot& slot);
  TXNR_InterfaceList* KindList(TXNR_SchemaListSlot slot);
  TXNR_InterfaceList* CreateSlotList(TXNR_SchemaListSlot slot);
  // Sorts the new list and listens to it, as the slot says.
  void FinishSlot(TXNR_SchemaListSlot slot);
  void LoadSlot(TXNR_SchemaListSlot slot);
  void LoadRelationLists();
  void LoadConstraintLists();
  bool CursorOpen() const;
  void FreeAllLists();
  // Frees the list, telling the schema-wide listeners first.
  void FreeSlot(TXNR_SchemaListSlot slot);
  void ClearRelationCaches(bool indices, bool triggers, bool constraints);
  void StopListeningToKeys();
  void CloseCursorQuietly();
  void FreeMetadataAccess();
  void ForwardListEvent(const IXNR_ListEvent& event);
  void OnItemAdded(const IXNR_ListEvent& event);
  void OnItemRemoved(const IXNR_ListEvent& event);
  void DiscardRelationItems(TXNR_SchemaListSlot slot, IXNR_Relation* relation);
  void RemoveRelationKeys(IXNR_Relation* relation);
  // The slot of the list an object belongs in, by its interfaces (and by its object type for
  // kinds without an interface); false for none.
  static bool SlotForObject(IXNR_BaseInterface* object, TXNR_SchemaListSlot& slot);
  // That list, loaded when needed; nullptr for none.
  TXNR_InterfaceList* ListForObject(IXNR_BaseInterface* object);
  IXNR_Relation* FindListedRelation(TXNR_SchemaListSlot slot, const std::string& unique_name);
  bool InRelationsAndRoutines(IXNR_BaseInterface* item);
  IXNR_BaseInterface* FindListed(TXNR_InterfaceList* list, IXNR_BaseInterface* object);
  void DiscardListed(IXNR_BaseInterface* object);
  // LoadSchemaObject without finding the loaded object: its list when the loader ran.
  TXNR_InterfaceList* LoadOneObject(const std::string& name, TXNR_ObjectType type);
  bool RefreshObject(IXNR_BaseInterface* object);
  void ReportReload(TXNR_InterfaceList* list, IXNR_BaseInterface* item);
  bool RefreshInList(TXNR_InterfaceList* list, const std::string& name);
  void SynchronizeKind(TXNR_ObjectType type, std::vector<TXNR_ObjectType>& done);
  void SynchronizeList(TXNR_ObjectType type);
  void RenameRelationReferences(IXNR_Relation* relation, const std::string& old_name,
                                const std::string& new_name);

  std::array<TSlotState, static_cast<std::size_t>(TXNR_SchemaListSlot::Count)> slots_;
  TXNR_ListenerSet<IXNR_ListListener> schema_list_listeners_;
  std::vector<TXNR_Owned<IXNR_BaseInterface>> released_objects_;
  TXNR_Connection* connection_ = nullptr;
  std::weak_ptr<IXNR_Database> database_;
  IInterface* owner_object_ = nullptr;
  TXNR_MetadataAccess metadata_;
  bool loading_relations_ = false;
  TLoadFilter load_filter_;
  // The thread inside the schema and how deep; walks of the lists in progress.
  TSingleThreadUse use_;
  TWalkDepth walk_depth_;
};

}  // namespace quelmo
