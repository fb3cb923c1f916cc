// Concrete objects on the MySQL object bases and a schema whose server may store table names in
// lower case, shared by the object tests with and without the server.
#pragma once

#include <string>

#include "schema/generic_schema.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_object.h"
#include "schema/search_test_product.h"

namespace quelmo::test {

// Feature 6 (table names stored in lower case) as the test sets it; no other feature.
class TLowerCaseOptions : public TProductOptions {
 public:
  bool lower_case_table_names = false;
  bool SupportsFeature(int code) override { return code == 6 && lower_case_table_names; }
};

class TSampleMySQLSchema : public TXNR_Schema {
 public:
  TLowerCaseOptions options;

  IXNR_SchemaOptions* GetSchemaOptions() override { return &options; }
  IXNR_SchemaObjectFactory* GetSchemaExtension() override { return nullptr; }
  TXNR_DatasourceKind GetSchemaType() override { return kDatasourceKindMySQL; }
  void GetObjectNames(TXNR_ObjectType, TXNR_StringList&) override {}
  std::string QuoteIdentifier(const std::string& name, const std::string&, bool) override {
    return QuoteMySQLIdentifier(name);
  }

  using TXNR_Schema::CloseMetadataQuery;
};

// One concrete class per base, each of a fixed object type.
template <class TBase>
class TSampleOf : public TBase {
 public:
  explicit TSampleOf(TXNR_ObjectType type) : type_(type) {}
  TXNR_ObjectType GetObjectType() const override { return type_; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TSampleOf>(type_);
  }

 private:
  TXNR_ObjectType type_;
};

using TSampleMySQLObject = TSampleOf<TMySQLObject>;
using TSampleMySQLSchemaObject = TSampleOf<TMySQLSchemaObject>;
using TSampleMySQLDBObject = TSampleOf<TMySQLDBObject>;
using TSampleMySQLDatabaseObject = TSampleOf<TMySQLDatabaseObject>;

}  // namespace quelmo::test
