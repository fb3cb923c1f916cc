#pragma once

#include <memory>
#include <string>

#include "schema/base_object.h"
#include "schema/ddl_source.h"
#include "schema/object_flags.h"
#include "schema/schema_interfaces.h"

namespace quelmo {

// An object of a database rather than of one schema (the MySQL events). The database link is
// weak; names are quoted by the database's default schema.
class TXNR_DatabaseObject : public TXNR_BaseObject,
                            public TXNR_ObjectFlags<IXNR_DatabaseObject>,
                            public TXNR_DDLSource {
 public:
  // The database's default schema; nullptr without a database.
  IXNR_Schema* GetSchema() override;
  std::string GetQuotedName() override;
  std::shared_ptr<IXNR_Database> GetDatabase() override { return database_.lock(); }
  void SetDatabase(std::weak_ptr<IXNR_Database> database) override {
    database_ = std::move(database);
  }
  // The plain name quoted once, with the owner when there is one.
  std::string GetQualifiedName() override;
  std::string GetFullName() override;
  std::string GetUniqueName() override { return GetFullName(); }
  std::string GetLookupName() override { return GetFullName(); }
  void DatabaseObjectHook() override {}
  void NotifyChanged() override { NotifyObjectListeners(TXNR_ObjectEventKind::Changed); }
  const TXNR_ValidationMessages& Validate() override { return TXNR_BaseObject::Validate(); }
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  // The source must be a database object; nothing changes when it is not.
  void Assign(IXNR_BaseInterface* source) override;

 private:
  std::weak_ptr<IXNR_Database> database_;
};

}  // namespace quelmo
