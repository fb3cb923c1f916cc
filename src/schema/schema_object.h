#pragma once

// The base classes of the objects that live in a schema, and the lookups the schema uses to
// find the listed twin of an index, a constraint or a trigger.

#include <string>

#include "schema/base_object.h"
#include "schema/ddl_source.h"
#include "schema/object_flags.h"
#include "schema/schema_interfaces.h"

namespace quelmo {

class IXNR_Constraint;
class IXNR_Index;
class IXNR_Trigger;
class TXNR_InterfaceList;

// An object inside a schema. The schema link is weak; the names follow the schema's options
// (owner-qualified full names only where the product asks for them).
class TXNR_GenericSchemaObject : public TXNR_BaseObject,
                                 public TXNR_ObjectFlags<IXNR_SchemaObject> {
 public:
  IXNR_Schema* GetSchema() override { return schema_; }
  void SetSchema(IXNR_Schema* schema) override;
  std::string GetQualifiedName() override;
  std::string GetFullName() override;
  std::string GetUniqueName() override { return GetFullName(); }
  std::string GetScopedName() override;
  const TXNR_ValidationMessages& Validate() override { return TXNR_BaseObject::Validate(); }
  void SchemaObjectHook() override {}
  void NotifyChanged() override { NotifyObjectListeners(TXNR_ObjectEventKind::Changed); }
  void SaveToXMLFile(const std::string& file_name) override;
  void LoadFromXMLFile(const std::string& file_name) override;
  // The base copy, then schema and flags inside BeginLoad/EndLoad.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  // The source must be a schema object; nothing changes when it is not.
  void Assign(IXNR_BaseInterface* source) override;
  void BeforeDestruction() override;

 private:
  // Whether the schema's options answer true to the type option code.
  bool SchemaTestTypeOption(int code);

  IXNR_Schema* schema_ = nullptr;
};

// A schema object that produces DDL.
class TXNR_SchemaObject : public TXNR_GenericSchemaObject, public TXNR_DDLSource {};

// The item of the list with the relation name and full name of the given object (both exact);
// nullptr when none. The object must be given and have a relation name (assertion).
IXNR_Index* FindIndexInList(const TXNR_InterfaceList& list, IXNR_Index* index);
IXNR_Constraint* FindConstraintInList(const TXNR_InterfaceList& list, IXNR_Constraint* constraint);
IXNR_Trigger* FindTriggerInList(const TXNR_InterfaceList& list, IXNR_Trigger* trigger);

}  // namespace quelmo
