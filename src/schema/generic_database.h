#pragma once

// The DBMS-neutral database: its schemas, its database-level object lists (loaded on first
// use through virtual loaders that a product overrides), the server version and the metadata
// cursor the product's loaders read with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "schema/interface_list.h"
#include "schema/metadata_access.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_events.h"
#include "schema/schema_listener_set.h"
#include "schema/single_thread_use.h"

namespace quelmo {

class TXNR_Connection;
class TXNR_Cursor;
class TXNR_Transaction;

// The database-level kind lists, one slot each.
enum class TXNR_DatabaseListSlot : std::uint8_t {
  Roles,
  Groups,
  Users,
  ServerUsers,
  LoginPolicies,
  EncryptionKeys,
  DatabaseTriggers,
  Assemblies,
  DatabaseSchemas,
  Jobs,
  DataFiles,
  LogFiles,
  ShadowFiles,
  Directories,
  RemoteServers,
  Untyped,
  Count
};

// The database is the one shared object of the model: the session holds it in a
// std::shared_ptr, and schemas and database objects link back to it weakly. It must be made
// with std::make_shared (the schema factory's creators do), so it can hand out that link.
//
// Ownership: the schema list owns the schemas, each kind list its objects; the grantee list
// views the copies the database owns. A list handed out stays valid until Unload frees it
// (kind lists) or the database goes (the schema list). An object removed from a kind list is
// kept among the list's discarded objects until the list is freed.
//
// One thread at a time: a second thread that changes or loads a list while another is inside
// the database fails an assertion.
class TXNR_Database : public virtual IXNR_Database,
                      public virtual IXNR_ListListener,
                      public std::enable_shared_from_this<TXNR_Database> {
 public:
  TXNR_Database();
  // Unload, then the grantee copies, the schemas and the metadata access.
  ~TXNR_Database() override;
  TXNR_Database(const TXNR_Database&) = delete;
  TXNR_Database& operator=(const TXNR_Database&) = delete;

  std::string GetName() override { return name_; }
  void SetName(const std::string& name) override { name_ = name; }
  std::shared_ptr<IXNR_DatabaseSession> GetSession() override { return session_.lock(); }
  // Stores the link, then AfterSetSession.
  void SetSession(std::weak_ptr<IXNR_DatabaseSession> session) override;
  // No product of this system provides a server object.
  IInterface* GetServer() override { return nullptr; }
  int GetUseType() override { return use_type_; }
  void SetUseType(int use_type) override { use_type_ = use_type; }
  std::string GetServerVersion() override { return server_version_; }
  // Stores the text as given; a product may derive more from it.
  void SetServerVersion(const std::string& version) override { server_version_ = version; }

  // Sorted; filled by DoFillStrings on first use.
  const TXNR_StringList& GetStrings() override;
  // Filled by DoLoadSchemas on first use; neither sorted nor listened. A loader that fails
  // leaves no list, and the next call loads again.
  TXNR_InterfaceList* GetSchemas() override;
  // The preferred default schema, else the first schema; kept until Unload. Without any
  // schema an assertion fails.
  IXNR_Schema* GetDefaultSchema() override;
  // The objects of the type in every schema that is not a system schema, schema by schema in
  // list order. The list views objects owned by the schemas.
  std::unique_ptr<TXNR_InterfaceList> GetAllSchemaObjects(TXNR_ObjectType type) override;
  std::unique_ptr<TXNR_InterfaceList> GetAllConstraintsOfKind(TXNR_ConstraintKind kind) override;
  // Kinds 43 to 46 and 48 to 58; any other kind raises EXNR.
  TXNR_InterfaceList* GetObjectList(TXNR_ObjectType type) override;
  bool IsConnectedFlag() override { return false; }

  TXNR_InterfaceList* GetDataFiles() override;
  TXNR_InterfaceList* GetLogFiles() override;
  TXNR_InterfaceList* GetShadowFiles() override;
  TXNR_InterfaceList* GetDirectories() override;
  TXNR_InterfaceList* GetAssemblies() override;
  TXNR_InterfaceList* GetDatabaseTriggers() override;
  TXNR_InterfaceList* GetJobs() override;
  TXNR_InterfaceList* GetRemoteServers() override;
  TXNR_InterfaceList* GetUntypedList() override;
  const TXNR_StringList& GetStringList2() override;
  TXNR_InterfaceList* GetDatabaseSchemas() override;
  TXNR_InterfaceList* GetRoles() override;
  TXNR_InterfaceList* GetUsers() override;
  TXNR_InterfaceList* GetGroups() override;
  TXNR_InterfaceList* GetLoginPolicies() override;
  TXNR_InterfaceList* GetEncryptionKeys() override;
  // Without a server provider (always, here): an empty list that nothing loads.
  TXNR_InterfaceList* GetServerUsers() override;
  // Filled by DoGetGrantees; a filler that fails leaves no list (and no copies).
  TXNR_InterfaceList* GetGrantees() override;
  TXNR_InterfaceList* GetExtraListA() override;
  TXNR_InterfaceList* GetExtraListB() override;

  // The default schema's options.
  bool DefaultSchemaTestTypeOption(int code) override;
  bool DefaultSchemaTestTypePairOption(int code_a, int code_b) override;
  std::uint32_t DefaultSchemaOptionMask() override;
  std::uint32_t DefaultSchemaOptionValue() override;

  void DatabaseHook() override {}
  // Appends the object to the list of its kind (loaded first); returns it.
  IXNR_DatabaseObject* AddDatabaseObject(TXNR_Owned<IXNR_DatabaseObject> object) override;
  // The listed object of the changed object's lookup name takes its attributes (unless it is
  // that object), runs its hook, and the list reports Changed with the changed object as
  // other item.
  void ModifyDatabaseObject(IXNR_BaseInterface* changed_object) override;
  // Takes the listed object of that lookup name out of its list; it stays alive among the
  // list's discarded objects.
  void DeleteItemByName(IXNR_BaseInterface* object) override;
  void ObjectChanged(IXNR_BaseInterface* object) override;
  void ObjectChangedByName(const std::string& name, TXNR_ObjectType type) override;
  void ClearGrantees() override;
  // Frees the kind lists, the grantees and the extra lists, keeping the listeners of each
  // kind list for its next creation, and forgets the default schema; the database-wide
  // listeners hear Cleared for each kind list. The schemas and string lists stay. The
  // metadata cursor and transaction go too (the session frees its connection next).
  void Unload() override;
  // Brings the kind's list in line with the server's names: listed objects the server lacks
  // are discarded (new ones stay), names not listed are loaded.
  void SynchronizeDatabaseObjects(TXNR_ObjectType type) override;
  void SortLists() override;
  // Listeners of every kind list at once: they hear Added, Removed, Changed and NameChanged
  // of the lists, and Cleared when one is freed, first registered first.
  void AddListListener(IXNR_ListListener* listener) override;
  // Also out of the kept and the existing kind lists.
  void RemoveListListener(IXNR_ListListener* listener) override;

  // IXNR_ListListener: events of the database's own kind lists.
  void ListChanged(const IXNR_ListEvent& event) override;

  // Runs the kind's single-object loader when the kind's list exists.
  void LoadDatabaseObject(const std::string& name, TXNR_ObjectType type);

  // The names the server has for a database-level kind.
  virtual void GetDatabaseObjectNames(TXNR_ObjectType type, TXNR_StringList& names) = 0;

 protected:
  // The product's class name, for descriptions.
  virtual std::string ClassName() const { return "TXNR_Database"; }
  virtual void AfterSetSession() {}
  virtual IXNR_Schema* GetPreferredDefaultSchema() { return nullptr; }

  // Fillers: each fills the list being created (its getter answers it while they run).
  // No product has strings: the base raises EXNR.
  virtual void DoFillStrings(TXNR_StringList& strings);
  virtual void DoFillStringList2(TXNR_StringList&) {}
  virtual void DoLoadSchemas() {}
  virtual void DoLoadAssemblies() {}
  virtual void DoLoadDatabaseTriggers() {}
  virtual void DoLoadJobs() {}
  virtual void DoLoadUntypedObjects() {}
  virtual void DoLoadDataFiles() {}
  virtual void DoLoadLogFiles() {}
  virtual void DoLoadShadowFiles() {}
  virtual void DoLoadDirectories() {}
  virtual void DoLoadRemoteServers() {}
  virtual void DoLoadDatabaseSchemas() {}
  virtual void DoLoadRoles() {}
  virtual void DoLoadGroups() {}
  virtual void DoLoadUsers() {}
  virtual void DoLoadLoginPolicies() {}
  // Runs only while the use type is 0.
  virtual void DoLoadEncryptionKeys() {}
  // Adds copies with AddGrantee.
  virtual void DoGetGrantees() {}
  virtual void DoFillExtraListA() {}
  virtual void DoFillExtraListB() {}
  // Runs before AddDatabaseObject lists a new object that needs no name.
  virtual void DoAddUnnamedObject(IXNR_BaseInterface*) {}

  // Single-object loaders.
  virtual void DoLoadDirectory(const std::string&) {}
  virtual void DoLoadRemoteServer(const std::string&) {}
  virtual void DoLoadDatabaseTrigger(const std::string&) {}
  virtual void DoLoadDatabaseSchema(const std::string&) {}
  virtual void DoLoadLoginPolicy(const std::string&) {}
  virtual void DoLoadEncryptionKey(const std::string&) {}
  virtual void DoLoadAssembly(const std::string&) {}
  virtual void DoLoadJob(const std::string&) {}

  // The metadata cursor, on the metadata transaction and the session's connection. Without a
  // session, a connection or use type 0 an assertion fails.
  TXNR_Cursor& Getq();
  // The passive metadata transaction: metadata reads never start, commit or roll back the
  // work of the debugging transaction on the same connection.
  TXNR_Transaction& GetMetadataTransaction();
  // Closes the metadata cursor and ends the (passive) metadata transaction.
  void CloseMetadataQuery();
  // The session's connection; nullptr without one.
  TXNR_Connection* SessionConnection();
  // A grantee copy: the database owns it, the grantee list views it. For DoGetGrantees.
  void AddGrantee(TXNR_Owned<IXNR_BaseInterface> copy);
  // The weak link that schemas and database objects keep to this database.
  std::weak_ptr<IXNR_Database> SelfLink() { return weak_from_this(); }

 private:
  using Slot = TXNR_DatabaseListSlot;
  struct TSlotState {
    std::unique_ptr<TXNR_InterfaceList> list;
    std::vector<IXNR_ListListener*> saved_listeners;
  };
  // A walk over the lists or a load, during which Unload fails an assertion.
  using TWalkGuard = TWalkDepth::TGuard;

  friend struct TXNR_DatabaseSlots;

  TSingleThreadUse::TGuard UseGuard();
  TXNR_InterfaceList* ExistingList(Slot slot) const;
  TXNR_InterfaceList* KindList(Slot slot);
  static bool SlotOfType(TXNR_ObjectType type, Slot& slot);
  // The slot of the object among the allowed ones: jobs by their interface, the other kinds
  // (which have no interface of their own) by their object type.
  static bool SlotForObject(IXNR_BaseInterface* object, std::initializer_list<Slot> allowed,
                            Slot& slot);
  // Creates an extra interface list on first use and fills it; a failing filler frees it.
  TXNR_InterfaceList* FilledList(std::unique_ptr<TXNR_InterfaceList>& list, TXNR_ObjectType type,
                                 TXNR_ListOwnership ownership, void (TXNR_Database::*filler)());
  const TXNR_StringList& FilledStrings(std::unique_ptr<TXNR_StringList>& strings, bool sorted,
                                       void (TXNR_Database::*filler)(TXNR_StringList&));
  void FreeSlot(Slot slot);
  void ForwardDatabaseListEvent(const IXNR_ListEvent& event);
  // Discards the listed object: it hears that it leaves, and the list keeps it.
  static void DiscardItem(TXNR_InterfaceList& list, IXNR_BaseInterface* item);

  std::string name_;
  std::weak_ptr<IXNR_DatabaseSession> session_;
  int use_type_ = 0;
  std::string server_version_;
  TXNR_MetadataAccess metadata_;
  std::unique_ptr<TXNR_InterfaceList> schemas_;
  IXNR_Schema* default_schema_ = nullptr;
  std::array<TSlotState, static_cast<std::size_t>(Slot::Count)> slots_;
  TXNR_ListenerSet<IXNR_ListListener> database_list_listeners_;
  std::unique_ptr<TXNR_StringList> strings_;
  std::unique_ptr<TXNR_StringList> string_list2_;
  std::unique_ptr<TXNR_InterfaceList> extra_list_a_;
  std::unique_ptr<TXNR_InterfaceList> extra_list_b_;
  std::unique_ptr<TXNR_InterfaceList> grantees_;
  std::vector<TXNR_Owned<IXNR_BaseInterface>> grantee_objects_;
  TSingleThreadUse use_;
  TWalkDepth walk_depth_;
};

// Finds the item whose lookup name (database objects) or list name equals the name exactly.
IXNR_BaseInterface* XNR_FindByLookupName(const TXNR_InterfaceList& list, const std::string& name);

}  // namespace quelmo
