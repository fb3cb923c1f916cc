#include "schema/mysql/mysql_object.h"

#include <string>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/sql_keywords.h"
#include "schema/generic_schema.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_types.h"

namespace quelmo {

namespace {

// The schema's feature code for a server that stores table names in lower case.
constexpr int kFeatureLowerCaseTableNames = 6;

std::string NameMessage(const std::string& name, const char* rest) {
  return "Name \"" + name + "\" " + rest;
}

void CheckReservedName(TXNR_BaseObject& object) {
  const std::string name = object.GetName();
  if (IsReservedWord(kDatasourceKindMySQL, name)) {
    object.AddValidationMessage(
        2, NameMessage(name, "is a reserved keyword. You must use another name."));
  } else if (IsStandardReservedWord(name)) {
    object.AddValidationMessage(
        1, NameMessage(name, "is an SQL92/99 keyword. Consider using another name."));
  }
}

// Names that fail these tests are exactly those written between backquotes (apart from
// reserved words), so the user learns which names will be delimited.
void CheckNameCharacters(TXNR_BaseObject& object) {
  const std::string name = object.GetName();
  if (!StartsWithLetter(name) && !StartsWithIdentifierSymbol(name)) {
    object.AddValidationMessage(
        1, NameMessage(name,
                       "doesn't start with an alphabetic character - this will result in a "
                       "delimited identifier. Consider using another name."));
  } else if (HasSpecialCharacters(name)) {
    object.AddValidationMessage(
        1, NameMessage(name,
                       "contains special characters - this will result in a delimited "
                       "identifier. Consider using another name."));
  }
}

bool SchemaStoresLowerCaseNames(IXNR_Schema* schema) {
  if (schema == nullptr) return false;
  IXNR_SchemaOptions* options = schema->GetSchemaOptions();
  return options != nullptr && options->SupportsFeature(kFeatureLowerCaseTableNames);
}

// A new table or view named with capitals: where the server lower-cases table names the
// name follows it now, so the object and the server agree; elsewhere the name's case matters
// on some platforms and not on others.
void ApplyTableNameCase(TMySQLSchemaObject& object) {
  const TXNR_ObjectType type = object.GetObjectType();
  if (type != TXNR_ObjectType::Table && type != TXNR_ObjectType::View) return;
  const std::string lower = LowerAscii(object.GetName());
  if (lower == object.GetName()) return;
  if (SchemaStoresLowerCaseNames(object.GetSchema())) {
    object.SetName(lower);
    object.AddValidationMessage(
        0, NameMessage(lower, "changed to lowercase according to server settings."));
  } else {
    object.AddValidationMessage(
        1, NameMessage(object.GetName(),
                       "will result in a case sensitive table name on some platforms."));
  }
}

// The checks of sub-objects and database objects: every new one, without a case rule.
const TXNR_ValidationMessages& CheckNewName(TXNR_BaseObject& object) {
  if (object.IsNew()) {
    CheckReservedName(object);
    CheckNameCharacters(object);
  }
  return object.GetValidationMessages();
}

}  // namespace

const TXNR_ValidationMessages& TMySQLObject::Validate() {
  TXNR_BaseObject::Validate();
  return CheckNewName(*this);
}

const TXNR_ValidationMessages& TMySQLSchemaObject::Validate() {
  TXNR_SchemaObject::Validate();
  if (IsNew() && GetObjectType() != TXNR_ObjectType::Constraint) {
    CheckReservedName(*this);
    ApplyTableNameCase(*this);
    CheckNameCharacters(*this);
  }
  return GetValidationMessages();
}

TMySQLDBObject::TMySQLDBObject() = default;

TMySQLDBObject::~TMySQLDBObject() = default;

TXNR_Cursor& TMySQLDBObject::GetMetadataCursor() {
  return HeldMetadataCursor(GetSchema(), metadata_cursor_);
}

TXNR_Cursor& HeldMetadataCursor(IXNR_Schema* schema_interface, std::unique_ptr<TXNR_Cursor>& held) {
  auto* schema = dynamic_cast<TXNR_Schema*>(schema_interface);
  Assert(schema != nullptr && schema->GetConnection() != nullptr,
         "The metadata cursor needs an object in a schema with a connection.");
  TXNR_Connection* connection = schema->GetConnection();
  // A cursor left on a connection the schema gave up (or one that is gone) is replaced.
  if (!held || held->GetConnection() != connection) held = XNR_CreateCursor(*connection);
  // Set each time: the schema may have made a new metadata transaction meanwhile.
  held->SetTransaction(&schema->GetTransaction());
  return *held;
}

const TXNR_ValidationMessages& TMySQLDatabaseObject::Validate() {
  TXNR_DatabaseObject::Validate();
  return CheckNewName(*this);
}

}  // namespace quelmo
