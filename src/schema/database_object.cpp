/*
 * Ties an object to its database through a weak link and takes quoting from that database's
 * default schema. When there is no schema to ask, the quoting methods fall back to plain
 * backquotes, so a name can still be written. Clone and Assign extend the base versions with the
 * database link.
 */
#include "schema/database_object.h"

#include "schema/schema_container_interfaces.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

IXNR_Schema* TXNR_DatabaseObject::GetSchema() {
  // lock turns an expired link into an empty pointer, so a destroyed database reads like none.
  std::shared_ptr<IXNR_Database> database = database_.lock();
  return database ? database->GetDefaultSchema() : nullptr;
}

std::string TXNR_DatabaseObject::GetQuotedName() {
  IXNR_Schema* schema = GetSchema();
  if (schema == nullptr) return XNR_BackquoteName(GetName());
  return schema->QuoteIdentifier(GetName(), "", false);
}

std::string TXNR_DatabaseObject::GetQualifiedName() {
  if (GetOwnerName().empty()) return GetQuotedName();
  IXNR_Schema* schema = GetSchema();
  if (schema == nullptr) {
    // Each part is quoted by itself: owner app and name ev give `app`.`ev`, where GetFullName
    // gives app.ev.
    return XNR_BackquoteName(GetOwnerName()) + "." + XNR_BackquoteName(GetName());
  }
  return schema->QuoteIdentifier(GetName(), GetOwnerName(), false);
}

std::string TXNR_DatabaseObject::GetFullName() {
  if (GetOwnerName().empty()) return GetName();
  return GetOwnerName() + "." + GetName();
}

TXNR_Owned<IXNR_BaseInterface> TXNR_DatabaseObject::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TXNR_BaseObject::Clone();
  auto* database_copy = Supports<IXNR_DatabaseObject>(copy.get());
  Assert(database_copy != nullptr);
  database_copy->BeginLoad();
  // Passes the weak link on, so the copy points to the same database without keeping it alive.
  database_copy->SetDatabase(database_);
  database_copy->SetFlagA(GetFlagA());
  database_copy->SetFlagB(GetFlagB());
  database_copy->EndLoad();
  return copy;
}

void TXNR_DatabaseObject::Assign(IXNR_BaseInterface* source) {
  auto* database_source = Supports<IXNR_DatabaseObject>(source);
  // Tested before the base class assigns, since a throw after that would leave the names changed.
  if (database_source == nullptr) throw EIntfCastError("Interface not supported");
  TXNR_BaseObject::Assign(source);
  SetDatabase(database_source->GetDatabase());
}

}  // namespace quelmo
