/*
 * Makes a schema object's grant object on demand and replaces it once the object's schema or name
 * no longer matches.
 */
#include "schema/mysql/mysql_grant_holder.h"

#include "foundation/assertion.h"
#include "schema/schema_interfaces.h"

namespace quelmo {

IMySQLGrantable* GrantableOf(IInterface* object) {
  auto* source = dynamic_cast<IMySQLGrantableSource*>(object);
  return source != nullptr ? source->GetGrantable() : nullptr;
}

IMySQLGrantable* TMySQLGrantableHolder::GetGrantable() {
  // The cast goes sideways from this base, so a class that uses the holder must also derive from
  // IXNR_SchemaObject.
  auto* object = dynamic_cast<IXNR_SchemaObject*>(this);
  Assert(object != nullptr);
  IXNR_Schema* schema = object->GetSchema();
  const std::string name = object->GetName();
  if (grantable_ != nullptr &&
      (grantable_->GetSchema() != schema || grantable_->GetName() != name)) {
    retired_.push_back(std::move(grantable_));
  }
  if (grantable_ == nullptr) {
    grantable_ = std::make_unique<TMySQLGrantableImpl>(schema, name, object);
  }
  return grantable_.get();
}

}  // namespace quelmo
