#pragma once

// The containers of schema objects: the schema, its options, the database and the session.
// The database and the session are shared (std::shared_ptr); links back to them are weak.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "schema/schema_datatypes.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_types.h"

namespace quelmo {

class IXNR_Constraint;
class IXNR_DatabaseSession;
class IXNR_SchemaOptions;
class TSearchResults;
class TXNR_Connection;

// A schema with one lazily loaded list per object type. The schema owns the objects of its
// lists; the lists it hands out stay valid until Unload or until the schema is freed.
class IXNR_Schema : public virtual IXNR_BaseInterface {
 public:
  static constexpr std::string_view IID = "{AAFFE6A4-BAC2-46FF-AB03-EFB5AA778F01}";

  virtual TXNR_InterfaceList* GetRelations() = 0;  // type 4
  virtual TXNR_InterfaceList* GetTables() = 0;     // type 2
  virtual TXNR_InterfaceList* GetRules() = 0;      // type 24
  virtual TXNR_InterfaceList* GetDefaults() = 0;   // type 23
  virtual TXNR_InterfaceList* GetTables2() = 0;
  virtual TXNR_InterfaceList* GetViews() = 0;              // type 3
  virtual TXNR_InterfaceList* GetMaterializedViews() = 0;  // type 5
  virtual TXNR_InterfaceList* GetExceptions() = 0;         // type 13
  virtual TXNR_InterfaceList* GetTriggers() = 0;           // type 8
  virtual TXNR_InterfaceList* GetIndices() = 0;            // type 6
  virtual TXNR_InterfaceList* GetIndices2() = 0;
  virtual TXNR_InterfaceList* GetProcedures() = 0;  // type 9
  virtual TXNR_InterfaceList* GetFunctions() = 0;   // type 10
  virtual TXNR_InterfaceList* GetModules() = 0;     // type 20
  virtual TXNR_InterfaceList* GetUncreatedList() = 0;
  virtual TXNR_InterfaceList* GetDomains() = 0;               // type 7
  virtual TXNR_InterfaceList* GetAliases() = 0;               // type 1
  virtual TXNR_InterfaceList* GetExternalFunctions() = 0;     // type 15
  virtual TXNR_InterfaceList* GetBLOBFilters() = 0;           // type 16
  virtual TXNR_InterfaceList* GetSequences() = 0;             // type 11
  virtual TXNR_InterfaceList* GetLibraries() = 0;             // type 37
  virtual TXNR_InterfaceList* GetJavaSources() = 0;           // type 38
  virtual TXNR_InterfaceList* GetTypes() = 0;                 // type 33
  virtual TXNR_InterfaceList* GetCollectionTypes() = 0;       // type 34
  virtual TXNR_InterfaceList* GetXMLSchemaCollections() = 0;  // type 39
  virtual TXNR_InterfaceList* GetConstraints() = 0;           // type 12
  virtual TXNR_InterfaceList* GetCheckConstraints() = 0;
  virtual TXNR_InterfaceList* GetUniqueConstraints() = 0;
  virtual TXNR_InterfaceList* GetPrimaryKeys() = 0;
  virtual TXNR_InterfaceList* GetForeignKeys() = 0;
  virtual TXNR_InterfaceList* GetCollations() = 0;
  virtual TXNR_InterfaceList* GetCharacterSets() = 0;
  virtual TXNR_InterfaceList* GetRelationsAndRoutines() = 0;
  virtual TXNR_InterfaceList* GetObjectList(TXNR_ObjectType type) = 0;
  virtual TXNR_Connection* GetConnection() = 0;
  virtual void SetConnection(TXNR_Connection* connection) = 0;
  virtual IInterface* GetOwnerObject() = 0;
  virtual void SetOwnerObject(IInterface* owner) = 0;
  virtual std::shared_ptr<IXNR_Database> GetDatabase() = 0;
  virtual void SetDatabase(std::weak_ptr<IXNR_Database> database) = 0;
  virtual IXNR_SchemaOptions* GetSchemaOptions() = 0;
  // The product's object factory.
  virtual IXNR_SchemaObjectFactory* GetSchemaExtension() = 0;
  virtual TXNR_DatasourceKind GetSchemaType() = 0;
  virtual bool IsSystemSchema() = 0;
  virtual bool GetIsLoading() = 0;
  // GetObject and GetTag/SetTag (for a schema the 8-byte load filter) are IXNR_BaseInterface's.
  virtual void Unload() = 0;
  // Listeners of all the schema's lists at once.
  virtual void AddListListener(IXNR_ListListener* listener) = 0;
  virtual void RemoveListListener(IXNR_ListListener* listener) = 0;
  // Takes a new object into the list of its type; returns it.
  virtual IXNR_SchemaObject* AddSchemaObject(TXNR_Owned<IXNR_SchemaObject> object) = 0;
  virtual void ModifySchemaObject(IXNR_BaseInterface* changed_object) = 0;
  virtual void RenameObject(IXNR_BaseInterface* object, const std::string& new_name) = 0;
  virtual void DeleteItemByName(IXNR_BaseInterface* object) = 0;
  virtual void ReleaseObject(IXNR_BaseInterface* object) = 0;
  virtual void ObjectChanged(IXNR_BaseInterface* object) = 0;
  virtual void ObjectChangedByName(const std::string& name, TXNR_ObjectType type) = 0;
  virtual IXNR_BaseInterface* LoadSchemaObject(const std::string& name, TXNR_ObjectType type) = 0;
  virtual void ReloadSchemaObject(IXNR_BaseInterface* object) = 0;
  virtual void SynchronizeObjects(TXNR_ObjectType type) = 0;
  // Options: the search option bits; types: the object types to search.
  virtual std::unique_ptr<TSearchResults> Search(const std::string& text, std::uint8_t options,
                                                 TXNR_ObjectTypes types) = 0;
  virtual IXNR_BaseInterface* FindObject(TXNR_ObjectType type, const std::string& name) = 0;
  virtual IXNR_Constraint* FindConstraint(TXNR_ConstraintKinds kinds, const std::string& name) = 0;
  virtual std::string GetObjectTypeName(TXNR_ObjectType type, bool plural) = 0;
  virtual std::string QuoteIdentifier(const std::string& name, const std::string& owner,
                                      bool case_sensitive) = 0;
  virtual void SchemaHook() = 0;
  virtual void SortLists() = 0;
};

// A database with its schemas and database-level objects.
class IXNR_Database : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{AC68ABEB-89DB-48EE-8FA5-8B82EA906184}";

  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::shared_ptr<IXNR_DatabaseSession> GetSession() = 0;
  virtual void SetSession(std::weak_ptr<IXNR_DatabaseSession> session) = 0;
  virtual IInterface* GetServer() = 0;
  // 0 means connected; only then do loaders that need the server run.
  virtual int GetUseType() = 0;
  virtual void SetUseType(int use_type) = 0;
  virtual std::string GetServerVersion() = 0;
  virtual void SetServerVersion(const std::string& version) = 0;
  virtual const TXNR_StringList& GetStrings() = 0;
  virtual TXNR_InterfaceList* GetSchemas() = 0;  // type 25
  virtual IXNR_Schema* GetDefaultSchema() = 0;
  // New lists that view objects owned by the schemas.
  virtual std::unique_ptr<TXNR_InterfaceList> GetAllSchemaObjects(TXNR_ObjectType type) = 0;
  virtual std::unique_ptr<TXNR_InterfaceList> GetAllConstraintsOfKind(TXNR_ConstraintKind kind) = 0;
  virtual TXNR_InterfaceList* GetObjectList(TXNR_ObjectType type) = 0;  // types 43-58
  virtual bool IsConnectedFlag() = 0;
  virtual TXNR_InterfaceList* GetDataFiles() = 0;         // type 54
  virtual TXNR_InterfaceList* GetLogFiles() = 0;          // type 55
  virtual TXNR_InterfaceList* GetShadowFiles() = 0;       // type 56
  virtual TXNR_InterfaceList* GetDirectories() = 0;       // type 57
  virtual TXNR_InterfaceList* GetAssemblies() = 0;        // type 51
  virtual TXNR_InterfaceList* GetDatabaseTriggers() = 0;  // type 50
  virtual TXNR_InterfaceList* GetJobs() = 0;              // type 53, the MySQL events
  virtual TXNR_InterfaceList* GetRemoteServers() = 0;     // type 58
  virtual TXNR_InterfaceList* GetUntypedList() = 0;
  virtual const TXNR_StringList& GetStringList2() = 0;
  virtual TXNR_InterfaceList* GetDatabaseSchemas() = 0;  // type 52
  virtual TXNR_InterfaceList* GetRoles() = 0;            // type 43
  virtual TXNR_InterfaceList* GetUsers() = 0;            // type 45
  virtual TXNR_InterfaceList* GetGroups() = 0;           // type 44
  virtual TXNR_InterfaceList* GetLoginPolicies() = 0;    // type 48
  virtual TXNR_InterfaceList* GetEncryptionKeys() = 0;   // type 49
  virtual TXNR_InterfaceList* GetServerUsers() = 0;      // type 46
  virtual TXNR_InterfaceList* GetGrantees() = 0;
  virtual TXNR_InterfaceList* GetExtraListA() = 0;
  virtual TXNR_InterfaceList* GetExtraListB() = 0;
  virtual bool DefaultSchemaTestTypeOption(int code) = 0;
  virtual bool DefaultSchemaTestTypePairOption(int code_a, int code_b) = 0;
  virtual std::uint32_t DefaultSchemaOptionMask() = 0;
  virtual std::uint32_t DefaultSchemaOptionValue() = 0;
  virtual bool SupportsDatabaseObjectType(TXNR_ObjectType type) = 0;
  virtual TXNR_Owned<IXNR_BaseInterface> CreateDatabaseObject(TXNR_ObjectType type) = 0;
  virtual void DatabaseHook() = 0;
  // Takes a new object into the list of its type; returns it.
  virtual IXNR_DatabaseObject* AddDatabaseObject(TXNR_Owned<IXNR_DatabaseObject> object) = 0;
  virtual void ModifyDatabaseObject(IXNR_BaseInterface* changed_object) = 0;
  virtual void DeleteItemByName(IXNR_BaseInterface* object) = 0;
  virtual void ObjectChanged(IXNR_BaseInterface* object) = 0;
  virtual void ObjectChangedByName(const std::string& name, TXNR_ObjectType type) = 0;
  virtual void ClearGrantees() = 0;
  virtual void Unload() = 0;
  virtual void SynchronizeDatabaseObjects(TXNR_ObjectType type) = 0;
  virtual void SortLists() = 0;
  virtual void AddListListener(IXNR_ListListener* listener) = 0;
  virtual void RemoveListListener(IXNR_ListListener* listener) = 0;
};

// The session of a registered database: its connection and its database object.
class IXNR_DatabaseSession : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{17DEBE80-49EC-4CF2-8CC1-9D5ED573D132}";

  virtual TXNR_Connection* GetConnection() = 0;
  virtual void SetConnection(TXNR_Connection* connection) = 0;
  virtual TXNR_InterfaceList* GetSchemas() = 0;
  virtual std::shared_ptr<IXNR_Database> GetDatabase() = 0;
  virtual bool HasMultipleSchemas() = 0;
  virtual void ReleaseSchemas() = 0;
};

// What a schema's product supports.
class IXNR_SchemaOptions : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{F6374713-DAA7-4094-8B14-6F1985B41F7C}";

  virtual IXNR_Schema* GetSchema() = 0;
  virtual void SetSchema(IXNR_Schema* schema) = 0;
  virtual bool SupportsFeature(int code) = 0;
  virtual bool TestTypeOption(int code) = 0;
  virtual bool TestTypePairOption(int code_a, int code_b) = 0;
  virtual bool SupportsObjectType(TXNR_ObjectType type) = 0;
  virtual bool TestTypeOption2(int code) = 0;
  virtual bool SupportsDatatype(TXNR_Datatype datatype) = 0;
  virtual bool TestTypeOption3(int code) = 0;
  virtual bool IsObjectTypeImplemented(TXNR_ObjectType type) = 0;
  // The product's own keyword and display name; empty to use the generic table.
  virtual std::string GetDatatypeKeyword(TXNR_Datatype datatype) = 0;
  virtual std::string GetDatatypeName(TXNR_Datatype datatype) = 0;
  // Unknown if the product has no datatype of that name.
  virtual TXNR_Datatype DatatypeFromName(const std::string& name) = 0;
  virtual TXNR_StringList GetDatatypeNames(std::uint32_t options) = 0;
  virtual TXNR_StringList GetDefaultKeywords() = 0;
  virtual std::uint32_t GetOptionMask() = 0;
  virtual std::uint32_t GetOptionValue() = 0;
  virtual std::string GetOptionText(const std::string& key) = 0;
  virtual int GetMaxIdentifierLength() = 0;
};

}  // namespace quelmo
