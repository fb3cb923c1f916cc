/*
 * Implements the schema-dependent part of a schema object: its link to the schema, the names
 * derived from that link, copying, and the lookups by relation. Names are computed on each call
 * from the owner, the name and the schema's options, so a change of schema can change them without
 * a rename.
 */
#include "schema/schema_object.h"

#include "schema/interface_list.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// Options code under which a full name carries its owner.
constexpr int kOptionOwnerInFullName = 6;
// Options code under which the scoped name is the plain name.
constexpr int kOptionPlainScopedName = 8;

// Scans in list order and returns the first match, or nullptr for an empty list. Both names must
// agree because the same name may occur on two relations: "ix_date" on "orders" does not match
// "ix_date" on "invoices".
template <class TItem>
TItem* FindRelationItem(const TXNR_InterfaceList& list, TItem* wanted) {
  Assert(wanted != nullptr);
  const std::string relation_name = wanted->GetRelationName();
  Assert(!relation_name.empty());
  const std::string full_name = wanted->GetFullName();
  for (int i = 0; i < list.Count(); ++i) {
    auto* item = Supports<TItem>(list.GetItem(i));
    // Items of another kind are passed over, so a mixed list is allowed.
    if (item == nullptr || item->GetRelationName() != relation_name) continue;
    if (item->GetFullName() == full_name) return item;
  }
  return nullptr;
}

}  // namespace

void TXNR_GenericSchemaObject::SetSchema(IXNR_Schema* schema) {
  if (schema == schema_) return;
  // Set before ListNameChanged, so names read during that call follow the new schema.
  schema_ = schema;
  // The schema's options decide whether the owner is part of the full name.
  if (!GetOwnerName().empty()) ListNameChanged();
}

// Without a schema or options each option counts as off, which makes both the full and the scoped
// name the plain name.
bool TXNR_GenericSchemaObject::SchemaTestTypeOption(int code) {
  if (schema_ == nullptr) return false;
  IXNR_SchemaOptions* options = schema_->GetSchemaOptions();
  return options != nullptr && options->TestTypeOption(code);
}

std::string TXNR_GenericSchemaObject::GetQualifiedName() {
  if (GetOwnerName().empty()) return GetQuotedName();
  // No schema means no product quoting rules, so owner and name are backquoted one by one.
  if (schema_ == nullptr) {
    return XNR_BackquoteName(GetOwnerName()) + "." + XNR_BackquoteName(GetName());
  }
  return schema_->QuoteIdentifier(GetName(), GetOwnerName(), false);
}

std::string TXNR_GenericSchemaObject::GetFullName() {
  // With owner "sales" and name "orders", option 6 gives "sales.orders"; otherwise the result is
  // "orders".
  if (!GetOwnerName().empty() && SchemaTestTypeOption(kOptionOwnerInFullName)) {
    return GetOwnerName() + "." + GetName();
  }
  return GetName();
}

std::string TXNR_GenericSchemaObject::GetScopedName() {
  // Tested first, so this option wins even where the full name carries the owner.
  if (SchemaTestTypeOption(kOptionPlainScopedName)) return GetName();
  return GetFullName();
}

void TXNR_GenericSchemaObject::SaveToXMLFile(const std::string&) {
  throw EXNR("SaveToXMLFile not supported for object " + ClassName());
}

void TXNR_GenericSchemaObject::LoadFromXMLFile(const std::string&) {
  throw EXNR("LoadFromXMLFile not supported for object " + ClassName());
}

TXNR_Owned<IXNR_BaseInterface> TXNR_GenericSchemaObject::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TXNR_BaseObject::Clone();
  // A plain view of the new object; copy keeps the ownership, so an exception below still frees
  // it.
  auto* schema_copy = Supports<IXNR_SchemaObject>(copy.get());
  Assert(schema_copy != nullptr);
  schema_copy->BeginLoad();
  schema_copy->SetSchema(schema_);
  schema_copy->SetFlagA(GetFlagA());
  schema_copy->SetFlagB(GetFlagB());
  schema_copy->EndLoad();
  return copy;
}

void TXNR_GenericSchemaObject::Assign(IXNR_BaseInterface* source) {
  auto* schema_source = Supports<IXNR_SchemaObject>(source);
  // Checked before the base copy, so a wrong source changes nothing. A null source ends here too,
  // as the cast then gives nullptr.
  if (schema_source == nullptr) throw EIntfCastError("Interface not supported");
  TXNR_BaseObject::Assign(source);
  SetSchema(schema_source->GetSchema());
}

void TXNR_GenericSchemaObject::BeforeDestruction() {
  // The base step runs while the schema link is still set, so code it calls can use GetSchema.
  TXNR_BaseObject::BeforeDestruction();
  schema_ = nullptr;
}

// The casts need the complete interface types, so the template stays here and the header, which
// just forward-declares them, offers one plain function per kind.
IXNR_Index* FindIndexInList(const TXNR_InterfaceList& list, IXNR_Index* index) {
  return FindRelationItem(list, index);
}

IXNR_Constraint* FindConstraintInList(const TXNR_InterfaceList& list, IXNR_Constraint* constraint) {
  return FindRelationItem(list, constraint);
}

IXNR_Trigger* FindTriggerInList(const TXNR_InterfaceList& list, IXNR_Trigger* trigger) {
  return FindRelationItem(list, trigger);
}

}  // namespace quelmo
