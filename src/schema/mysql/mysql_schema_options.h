#pragma once

// What a MySQL schema supports, gated by the connected server's version level: features,
// object types, datatypes and their MySQL names.

#include <string>

#include "schema/mysql/mysql_server_version.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {

class TMySQLSchema;

class TMySQLSchemaOptions : public virtual IXNR_SchemaOptions {
 public:
  explicit TMySQLSchemaOptions(TMySQLSchema& schema) : schema_(schema) {}

  IXNR_Schema* GetSchema() override;
  void SetSchema(IXNR_Schema*) override {}
  bool SupportsFeature(int code) override;
  bool TestTypeOption(int code) override;
  bool TestTypePairOption(int code_a, int code_b) override { return code_a == 2 && code_b == 10; }
  bool SupportsObjectType(TXNR_ObjectType type) override;
  bool TestTypeOption2(int code) override { return code == 3 || code == 4; }
  bool SupportsDatatype(TXNR_Datatype datatype) override;
  bool TestTypeOption3(int code) override;
  bool IsObjectTypeImplemented(TXNR_ObjectType type) override;
  std::string GetDatatypeKeyword(TXNR_Datatype datatype) override;
  std::string GetDatatypeName(TXNR_Datatype datatype) override;
  // The MySQL names and synonyms the generic names lack ("int", "bool", "int8", "json",
  // spatial types, "inet6"); Unknown for every other name.
  TXNR_Datatype DatatypeFromName(const std::string& name) override;
  TXNR_StringList GetDatatypeNames(std::uint32_t options) override;
  TXNR_StringList GetDefaultKeywords() override { return {"NULL"}; }
  std::uint32_t GetOptionMask() override;
  std::uint32_t GetOptionValue() override { return 7; }
  std::string GetOptionText(const std::string& key) override;
  int GetMaxIdentifierLength() override { return 64; }

 private:
  TMySQLServerVersion Level();

  TMySQLSchema& schema_;
};

// The MySQL display name of an object type (singular or plural).
std::string MySQLObjectTypeName(TXNR_ObjectType type, bool plural);

}  // namespace quelmo
