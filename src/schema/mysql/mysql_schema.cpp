/*
 * Sets up a MySQL schema on connect, makes new schema objects by type, and fills the character set
 * and collation lists. Reads go through Query, which runs one statement on the shared metadata
 * cursor and answers its rows; the connect step uses a cursor of its own instead. Values enter SQL
 * text through Literal and ExactMatch, so quoting is left to the connection. Loaded items are
 * filled between BeginLoad and EndLoad and only then handed to their list, which takes them over.
 */
#include "schema/mysql/mysql_schema.h"

#include <array>
#include <string_view>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/sql_value.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_character_set.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_database.h"
#include "schema/mysql/mysql_db_search.h"
#include "schema/mysql/mysql_foreign_key.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_index.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_table.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/mysql/mysql_udf.h"
#include "schema/mysql/mysql_unique_constraint.h"
#include "schema/mysql/mysql_view.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_factory.h"

namespace quelmo {

namespace {

// The character sets offered while the database is not connected.
constexpr std::array<std::string_view, 36> kOfflineCharacterSets = {
    "big5",  "dec8",   "cp850",    "hp8",    "koi8r",  "latin1", "latin2",  "swe7",  "ascii",
    "ujis",  "sjis",   "hebrew",   "tis620", "euckr",  "koi8u",  "gb2312",  "greek", "cp1250",
    "gbk",   "latin5", "armscii8", "utf8",   "ucs2",   "cp866",  "keybcs2", "macce", "macroman",
    "cp852", "latin7", "cp1251",   "cp1256", "cp1257", "binary", "geostd8", "cp932", "eucjpms"};

// Marks the object new before attaching it to the schema; a null schema leaves it unattached. The
// object is in no list yet, so the caller holds the only owner, and release() passes that
// ownership to the base-interface handle without a second deletion.
template <class T>
TXNR_Owned<IXNR_BaseInterface> MakeNew(IXNR_Schema* schema) {
  auto object = XNR_MakeOwned<T>();
  object->MarkNew();
  if (schema != nullptr) object->SetSchema(schema);
  return TXNR_Owned<IXNR_BaseInterface>(object.release());
}

}  // namespace

// removed_indexes_ owns its items, so an index taken out of the index list during synchronising
// stays valid for code that still points to it.
TMySQLSchema::TMySQLSchema()
    : options_(*this),
      removed_indexes_(std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Index,
                                                            TXNR_ListOwnership::Owning)) {}

TMySQLSchema::~TMySQLSchema() = default;

// The base class's step runs first. The schema takes the connection's database as its name even
// when the connection is not open; only the server variable needs a live connection.
void TMySQLSchema::AfterConnect() {
  TXNR_Schema::AfterConnect();
  TXNR_Connection* connection = GetConnection();
  BeginLoad();
  SetName(connection->GetDatabase());
  EndLoad();
  if (!connection->GetConnected()) return;
  // Its own cursor: the schema's database may not be set yet, and this read is the only one.
  std::unique_ptr<TXNR_Cursor> cursor = connection->CreateCursor();
  // Bound to the schema's transaction before Open, so this read runs in the same transaction as
  // the schema's other work.
  cursor->SetTransaction(&GetTransaction());
  cursor->SetSQLText("SELECT @@lower_case_table_names");
  cursor->Open();
  // Only the value 1 sets the flag. With 0 or 2, or without a row, it becomes false, which also
  // clears a value left by an earlier connect.
  lower_case_table_names_ = !cursor->GetEof() && cursor->FieldAsString(0) == "1";
  cursor->Close();
}

TMySQLServerVersion TMySQLSchema::ServerVersionLevel() {
  // Held in a local shared_ptr so that the database outlives the raw interface pointer taken from
  // it.
  std::shared_ptr<IXNR_Database> database = GetDatabase();
  auto* mysql_database = Supports<IMySQLDatabase>(database.get());
  return mysql_database != nullptr ? mysql_database->GetServerVersionLevel()
                                   : TMySQLServerVersion::V6;
}

TXNR_Owned<IXNR_BaseInterface> TMySQLSchema::CreateSchemaObject(TXNR_ObjectType type) {
  switch (type) {
    case TXNR_ObjectType::Table:
      return MakeNew<TMySQLTable>(this);
    case TXNR_ObjectType::View:
      return MakeNew<TMySQLView>(this);
    case TXNR_ObjectType::Index:
      return MakeNew<TMySQLIndex>(this);
    case TXNR_ObjectType::Trigger:
      return MakeNew<TMySQLTrigger>(this);
    case TXNR_ObjectType::Procedure:
      return MakeNew<TMySQLStoredProcedure>(this);
    case TXNR_ObjectType::Function:
      return MakeNew<TMySQLStoredFunction>(this);
    case TXNR_ObjectType::ExternalFunction:
      return MakeNew<TMySQLUDF>(this);
    default:
      throw EXNR(ClassName() + ".CreateSchemaObject not implemented for this object type.");
  }
}

// Columns are the one type made here, and unlike the objects from MakeNew they get no schema.
TXNR_Owned<IXNR_BaseInterface> TMySQLSchema::CreateObject(TXNR_ObjectType type) {
  if (type != TXNR_ObjectType::Column) {
    throw EXNR(ClassName() + ".CreateObject not implemented for this object type.");
  }
  auto column = XNR_MakeOwned<TMySQLColumn>();
  column->MarkNew();
  return TXNR_Owned<IXNR_BaseInterface>(column.release());
}

// Handles primary and foreign keys alone; every other kind, unique constraints included, raises
// EXNR.
TXNR_Owned<IXNR_BaseInterface> TMySQLSchema::CreateConstraint(TXNR_ConstraintKind kind) {
  if (kind == TXNR_ConstraintKind::PrimaryKey) return MakeNew<TMySQLPrimaryKeyConstraint>(this);
  if (kind == TXNR_ConstraintKind::ForeignKey) return MakeNew<TMySQLForeignKeyConstraint>(this);
  throw EXNR("Not supported for MySQL datasources.");
}

// The result only views items owned by the schema's collation list, so it must not be used after
// that list is cleared or destroyed. The name comparison is case-sensitive, and an unknown
// character set gives an empty list, not null.
std::unique_ptr<TXNR_InterfaceList> TMySQLSchema::GetCollationsOfCharacterSet(
    const std::string& character_set) {
  TXNR_InterfaceList* collations = GetCollations();
  auto result =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  for (int i = 0; collations != nullptr && i < collations->Count(); ++i) {
    auto* collation = Supports<IMySQLCollation>(collations->GetItem(i));
    if (collation->GetCharacterSetName() == character_set) result->Add(collations->GetItem(i));
  }
  return result;
}

std::string TMySQLSchema::QuoteIdentifier(const std::string& name, const std::string&, bool) {
  return QuoteMySQLIdentifier(name);
}

std::string TMySQLSchema::GetObjectTypeName(TXNR_ObjectType type, bool plural) {
  return MySQLObjectTypeName(type, plural);
}

// The lambda captures nothing; the schema to search arrives as an argument, so the returned
// function does not depend on this object's lifetime.
std::function<std::unique_ptr<TXNR_DBSearch>(IXNR_Schema*, TXNR_ObjectTypes, TSearchResults&)>
TMySQLSchema::GetSearchClass() {
  return [](IXNR_Schema* schema, TXNR_ObjectTypes types, TSearchResults& results) {
    return std::make_unique<TMySQLDBSearch>(schema, types, results);
  };
}

// --- Statements ----------------------------------------------------------------------------

TMetadataRows TMySQLSchema::Query(const std::string& sql) {
  return QueryMetadataRows(Getq(), sql, [this] { CloseMetadataQuery(); });
}

// Needs a connection to be assigned, since the literal is written by the connection itself.
std::string TMySQLSchema::Literal(const std::string& text) {
  return GetConnection()->ValueLiteral(TSqlValue::FromText(text));
}

// For column TABLE_SCHEMA and text shop the result is TABLE_SCHEMA = 'shop' AND BINARY
// TABLE_SCHEMA = 'shop'. Under a case-insensitive collation the first half also accepts Shop,
// which the second half rejects. The column goes in unquoted and twice, so it must be valid SQL as
// passed.
std::string TMySQLSchema::ExactMatch(std::string_view column, const std::string& text) {
  const std::string literal = Literal(text);
  const std::string name(column);
  return name + " = " + literal + " AND BINARY " + name + " = " + literal;
}

// Walks the list and compares names case-sensitively; the first match wins, and a null list or no
// match gives nullptr.
IXNR_BaseInterface* TMySQLSchema::FindNamed(TXNR_InterfaceList* list, const std::string& name) {
  for (int i = 0; list != nullptr && i < list->Count(); ++i) {
    if (list->GetItem(i)->GetName() == name) return list->GetItem(i);
  }
  return nullptr;
}

// --- Character sets and collations ----------------------------------------------------------

void TMySQLSchema::DoLoadCharacterSets() {
  if (!options_.SupportsFeature(1)) return;
  TXNR_InterfaceList* list = GetCharacterSets();
  auto add = [list](const std::string& name, const std::string& collation,
                    const std::string& description) {
    auto character_set = XNR_MakeOwned<TMySQLCharacterSet>();
    character_set->BeginLoad();
    character_set->SetName(name);
    character_set->SetDefaultCollation(collation);
    character_set->SetDescription(description);
    character_set->EndLoad();
    list->Add(TXNR_Owned<IXNR_BaseInterface>(character_set.release()));
  };
  // Offline entries carry a name only, with default collation and description left empty.
  if (!IsConnected()) {
    for (std::string_view name : kOfflineCharacterSets) add(std::string(name), {}, {});
    return;
  }
  const TMetadataRows rows = Query("SHOW CHARACTER SET");
  for (int i = 0; i < rows.Count(); ++i) {
    const std::string name = rows.Text(i, "Charset");
    // The description falls back to the character set's name when the result has no such column.
    add(name, rows.Text(i, "Default collation"),
        rows.HasField("Description") ? rows.Text(i, "Description") : name);
  }
}

void TMySQLSchema::DoLoadCollations() {
  // Called ahead of the guard, so the character sets are requested even when no collations can be
  // read. Offline the collation list stays empty, as there is no built-in substitute like the one
  // for character sets.
  GetCharacterSets();
  if (!options_.SupportsFeature(1) || !IsConnected()) return;
  TXNR_InterfaceList* list = GetCollations();
  // uca1400 collations have neither id nor character set here: tag 0.
  const TMetadataRows rows = Query("SHOW COLLATION");
  for (int i = 0; i < rows.Count(); ++i) {
    auto collation = XNR_MakeOwned<TMySQLCollation>();
    collation->BeginLoad();
    collation->SetName(rows.Text(i, "Collation"));
    collation->SetTag(rows.Int64(i, "Id"));
    // This name is what GetCollationsOfCharacterSet matches against.
    collation->SetCharacterSetName(rows.Text(i, "Charset"));
    collation->EndLoad();
    list->Add(TXNR_Owned<IXNR_BaseInterface>(collation.release()));
  }
}

// --- Registration ------------------------------------------------------------------------------

void RegisterMySQLSchemaType() {
  // Ties both creators to the kind that GetSchemaType answers, so a schema and its database are
  // made for the same datasource kind.
  RegisterSchemaType(kDatasourceKindMySQL, CreateMySQLSchema, CreateMySQLDatabase);
}

}  // namespace quelmo
