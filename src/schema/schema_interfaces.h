#pragma once

// The root interfaces of every schema object, and the small capability interfaces.
// Interfaces inherit each other virtually; an operation that a parent already declares with
// the same signature (GetSchema, GetObject, GetTag) is not declared again in the child.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "schema/schema_ddl_list.h"
#include "schema/schema_events.h"
#include "schema/schema_interface_support.h"
#include "schema/schema_types.h"
#include "foundation/guid.h"

namespace quelmo {

class IXNR_Schema;
class IXNR_Database;
class IXNR_Relation;
class TStatedInterfaceObject;
class TXNR_InterfaceList;

// What every schema object offers: names, identity, life-cycle state, copies, listeners.
// Objects are not reference counted: they live as long as the list or parent that owns them.
class IXNR_BaseInterface : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{FA8A3185-E3DC-450F-B3A1-1ED47EB5E0B7}";

  // The schema the object belongs to; nullptr outside a schema.
  virtual IXNR_Schema* GetSchema() = 0;
  virtual std::string GetDescription() = 0;
  // The line break used in generated DDL.
  virtual std::string GetLineSeparator() const = 0;
  // Registers the listener once; returns its index.
  virtual int AddObjectListener(IXNR_ObjectListener* listener) = 0;
  virtual void RemoveObjectListener(IXNR_ObjectListener* listener) = 0;
  virtual TXNR_ObjectType GetObjectType() const = 0;
  virtual std::string GetName() const = 0;
  virtual void SetName(const std::string& name) = 0;
  // The name quoted by the owning schema.
  virtual std::string GetQuotedName() = 0;
  // The qualifier written before the name.
  virtual std::string GetOwnerName() const = 0;
  virtual void SetOwnerName(const std::string& owner_name) = 0;
  // A value kept for the caller.
  virtual std::int64_t GetTag() const = 0;
  virtual void SetTag(std::int64_t tag) = 0;
  virtual TGUID GetObjectID() const = 0;
  virtual void SetObjectID(const TGUID& id) = 0;
  // The implementing object itself: lists store it, and identity is compared through it.
  virtual TStatedInterfaceObject* GetObject() = 0;
  virtual void ResetToNew() = 0;
  virtual void MarkNew() = 0;
  virtual void BeginLoad() = 0;
  virtual void EndLoad() = 0;
  virtual void BeginCopy() = 0;
  virtual void EndCopy() = 0;
  virtual void MarkModified() = 0;
  virtual void MarkDeleted() = 0;
  // Tells the object listeners that the object leaves its list.
  virtual void NotifyRemoved() = 0;
  virtual bool IsNameRequired() const = 0;
  virtual bool GetWasNew() const = 0;
  virtual bool IsNew() const = 0;
  virtual bool IsModified() const = 0;
  virtual bool IsLoading() const = 0;
  virtual bool IsClean() const = 0;
  virtual bool IsDeleted() const = 0;
  virtual bool IsClone() const = 0;
  virtual bool IsCopying() const = 0;
  // A copy of the same class, owned by the caller.
  virtual TXNR_Owned<IXNR_BaseInterface> Clone() = 0;
  virtual void Assign(IXNR_BaseInterface* source) = 0;
};

// A schema object inside a schema. GetSchema is IXNR_BaseInterface's.
class IXNR_SchemaObject : public virtual IXNR_BaseInterface {
 public:
  static constexpr std::string_view IID = "{F2A6D081-8A7C-41F9-BC83-49AD810C17A7}";

  // A weak link: the schema is not owned.
  virtual void SetSchema(IXNR_Schema* schema) = 0;
  // Two flags kept with the object; the first is true at creation, the second false.
  virtual bool GetFlagA() const = 0;
  virtual void SetFlagA(bool value) = 0;
  virtual bool GetFlagB() const = 0;
  virtual void SetFlagB(bool value) = 0;
  virtual std::string GetQualifiedName() = 0;
  virtual std::string GetFullName() = 0;
  // The name that identifies the object in lists.
  virtual std::string GetUniqueName() = 0;
  virtual std::string GetScopedName() = 0;
  // The messages of this validation; they replace those of the previous one.
  virtual const TXNR_ValidationMessages& Validate() = 0;
  virtual void SchemaObjectHook() = 0;
  // Object event Changed to the object listeners.
  virtual void NotifyChanged() = 0;
  virtual void SaveToXMLFile(const std::string& file_name) = 0;
  virtual void LoadFromXMLFile(const std::string& file_name) = 0;
};

// An object that belongs to a database rather than to one schema.
class IXNR_DatabaseObject : public virtual IXNR_BaseInterface {
 public:
  static constexpr std::string_view IID = "{D8103C47-27A0-47B7-84A3-A35A6C94D02F}";

  virtual std::shared_ptr<IXNR_Database> GetDatabase() = 0;
  // A weak link: the database is not owned.
  virtual void SetDatabase(std::weak_ptr<IXNR_Database> database) = 0;
  virtual bool GetFlagA() const = 0;
  virtual void SetFlagA(bool value) = 0;
  virtual bool GetFlagB() const = 0;
  virtual void SetFlagB(bool value) = 0;
  virtual std::string GetQualifiedName() = 0;
  virtual std::string GetFullName() = 0;
  virtual std::string GetUniqueName() = 0;
  // The name by which lists find the object.
  virtual std::string GetLookupName() = 0;
  virtual void DatabaseObjectHook() = 0;
  virtual void NotifyChanged() = 0;
  virtual const TXNR_ValidationMessages& Validate() = 0;
};

// An object that produces the DDL statements that create, drop or alter it.
class IXNR_DDLSource : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{48C56B94-AC27-40B4-BF3E-2C43EA51F06E}";
  virtual TDDLList& GetDDLList() = 0;
  virtual TDDLList& ExtractDDL(TXNR_DDLOptions options) = 0;
};

class IXNR_DropSupport : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{B76ABCFD-AB13-454F-872B-A8B292070D7B}";
  virtual std::string GetDropStatement() = 0;
  virtual bool CanBeDropped() = 0;
};

class IXNR_CommentedObject : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{64AF1153-FAA7-4A6C-9114-42CC99E17A68}";
  virtual std::string GetComment() = 0;
  virtual void SetComment(const std::string& comment) = 0;
  virtual std::string GetAlterStatement() = 0;
};

// The product's object factory behind IXNR_Schema::GetSchemaExtension. Each create operation
// returns a new object (MarkNew called) that is not in any list yet.
class IXNR_SchemaObjectFactory : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{8104262A-A969-4336-9D61-96016F39F160}";
  virtual IXNR_Schema* GetSchema() = 0;
  virtual void SetSchema(IXNR_Schema* schema) = 0;
  virtual TXNR_Owned<IXNR_BaseInterface> CreateSchemaObject(TXNR_ObjectType type) = 0;
  virtual TXNR_Owned<IXNR_BaseInterface> CreateObject(TXNR_ObjectType type) = 0;
  virtual TXNR_Owned<IXNR_BaseInterface> CreateConstraint(TXNR_ConstraintKind kind) = 0;
};

class IXNR_CharacterSet : public virtual IXNR_BaseInterface {
 public:
  static constexpr std::string_view IID = "{C1EFB516-C0B3-4363-81A1-1F4F31246289}";
  virtual std::string GetDefaultCollation() = 0;
  virtual void SetDefaultCollation(const std::string& collation) = 0;
};

class IXNR_Collation : public virtual IXNR_BaseInterface {
 public:
  static constexpr std::string_view IID = "{9EDA530B-4C73-4751-AED6-5BEA535E556F}";
};

}  // namespace quelmo
