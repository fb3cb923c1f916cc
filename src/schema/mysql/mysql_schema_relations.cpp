// The MySQL schema's tables and views.

#include <charconv>
#include <string_view>

#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"
#include "schema/mysql/mysql_character_set.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/mysql/mysql_table.h"
#include "schema/mysql/mysql_view.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

bool IsOptionSeparator(char c) {
  return c == ',' || c == ' ' || c == '\t';
}

// The whole text must be a number in range: 100 gives 100, while 12k, an empty text and a value
// too large for 64 bits give 0.
std::int64_t IntegerOr0(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Create_options of SHOW TABLE STATUS: NAME=VALUE items separated by commas or blanks.
void ReadCreateOptions(std::string_view options, IMySQLTable& table) {
  // In max_rows=100 pack_keys=1 partitioned, the first two items set fields and the third, without
  // an equals sign, is skipped, as are keys not named below.
  std::size_t at = 0;
  while (at < options.size()) {
    while (at < options.size() && IsOptionSeparator(options[at])) ++at;
    std::size_t end = at;
    while (end < options.size() && !IsOptionSeparator(options[end])) ++end;
    const std::string_view item = options.substr(at, end - at);
    // Moved on before the continue below, or an item without an equals sign would be read for
    // ever.
    at = end;
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = item.substr(0, equals);
    const std::string_view value = item.substr(equals + 1);
    if (SameTextAscii(key, "min_rows")) table.SetMinRows(IntegerOr0(value));
    if (SameTextAscii(key, "max_rows")) table.SetMaxRows(IntegerOr0(value));
    if (SameTextAscii(key, "pack_keys")) table.SetPackKeys(value == "1");
    if (SameTextAscii(key, "checksum")) table.SetChecksum(value == "1");
    if (SameTextAscii(key, "delay_key_write")) table.SetDelayKeyWrite(value == "1");
  }
}

TMySQLInsertMethod ParseInsertMethod(const std::string& method) {
  if (SameTextAscii(method, "NO")) return 0;
  if (SameTextAscii(method, "FIRST")) return 1;
  if (SameTextAscii(method, "LAST")) return 2;
  throw EXNR("Unhandled merge insert method: " + method);
}

}  // namespace

TMySQLRowFormat ParseRowFormat(std::string_view text) {
  if (SameTextAscii(text, "dynamic")) return 1;
  if (SameTextAscii(text, "fixed")) return 2;
  return 0;
}

void TMySQLSchema::AddRelation(IXNR_Relation* relation) {
  // Listing it as a table or view has mostly listed it here already (TXNR_Schema::OnItemAdded).
  TXNR_InterfaceList* relations = GetRelations();
  // The first guard stops the same object from being listed twice, the second stops another object
  // with the same unique name.
  if (relations->Contains(relation)) return;
  if (relations->FindByName(relation->GetUniqueName(), false) == nullptr) relations->Add(relation);
}

void TMySQLSchema::DoLoadRelations() {
  const TMetadataRows tables = Query("SHOW TABLE STATUS FROM " + QuotedSchema());
  for (int i = 0; i < tables.Count(); ++i) ReadTableStatusRow(tables, i);
  // Servers below V5 have no views and no information_schema to read them from, so the second
  // query would fail there.
  if (!options_.SupportsObjectType(TXNR_ObjectType::View)) return;
  const TMetadataRows views = Query(ViewsSQL());
  for (int i = 0; i < views.Count(); ++i) ReadViewRow(views, i);
}

// Creates a table only for a name found in neither list. One already among the relations is
// skipped; one found only in the table list is opened and closed without taking any values from
// this row.
void TMySQLSchema::ReadTableStatusRow(const TMetadataRows& rows, int row) {
  // Views, and tables the server cannot open, have no engine.
  const char* engine_field = rows.HasField("Type") ? "Type" : "Engine";
  if (rows.IsNull(row, engine_field)) return;
  const std::string name = rows.Text(row, "Name");
  if (GetRelations()->FindByName(name, false) != nullptr) return;
  TXNR_InterfaceList* tables = GetTables();
  if (IXNR_BaseInterface* listed = tables->FindByName(name, false)) {
    listed->BeginLoad();
    listed->EndLoad();
    return;
  }
  TXNR_Owned<IXNR_BaseInterface> created;
  auto* table = Hold<TMySQLTable>(created, CreateSchemaObject(TXNR_ObjectType::Table));
  table->BeginLoad();
  table->SetName(name);
  table->SetEngine(rows.Text(row, engine_field));
  table->SetRowFormat(ParseRowFormat(rows.Text(row, "Row_format")));
  ReadCreateOptions(rows.Text(row, "Create_options"), *table);
  // Has to follow SetName and SetEngine: the engine decides the test, and the name goes into the
  // statement that is sent.
  if (table->IsMergeEngine()) ReadMergeTableDetails(*table);
  if (options_.SupportsFeature(1)) {
    const std::string collation = rows.Text(row, "Collation");
    table->SetCollation(collation);
    table->SetCharacterSet(CharacterSetOfCollation(collation));
  }
  table->EndLoad();
  ListHeld(tables, created);
  AddRelation(table);
}

// Gets the insert method and the source tables out of the printed CREATE statement, which is
// column 1 of the result. White space and comments are dropped from the tokens, so the fixed
// offsets below hold.
void TMySQLSchema::ReadMergeTableDetails(TMySQLTable& table) {
  const TMetadataRows rows = Query("SHOW CREATE TABLE " + QuotedSchema() + "." +
                                   QuoteIdentifier(table.GetName(), {}, false));
  if (rows.Count() == 0) return;
  TMySQLTokenizer tokenizer(rows.TextAt(0, 1));
  const TTokenString tokens(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  // The table options follow ENGINE: INSERT_METHOD=..., then UNION=(a,b).
  int at = 0;
  while (at < tokens.Count() && !tokens.IsTokenValue(at, "ENGINE")) ++at;
  // MySQL prints INSERT_METHOD only when it isn't NO, so its absence means NO.
  std::string method = "NO";
  for (; at < tokens.Count(); ++at) {
    if (tokens.IsTokenValue(at, "INSERT_METHOD") && at + 2 < tokens.Count()) {
      method = tokens[at + 2].GetValue();
    } else if (tokens.IsTokenValue(at, "UNION")) {
      // Sources of another schema are printed `schema`.`table`.
      TMySQLMergeSources sources;
      // Steps over UNION, the equals sign and the opening bracket to the first source. For (s.t,
      // b) the name s is first taken as a table, then the dot makes it the schema and t the table;
      // b keeps an empty schema.
      for (at += 3; at < tokens.Count() && !tokens.IsTokenValue(at, ")"); ++at) {
        if (tokens.IsTokenValue(at, ",")) continue;
        TMySQLMergeSource source{{}, IdentifierTokenName(tokens[at].GetValue())};
        if (at + 2 < tokens.Count() && tokens.IsTokenValue(at + 1, ".")) {
          source = {source.table, IdentifierTokenName(tokens[at + 2].GetValue())};
          at += 2;
        }
        sources.push_back(source);
      }
      table.SetMergeSources(sources);
    }
  }
  table.SetInsertMethod(ParseInsertMethod(method));
}

// The name is matched in a WHERE clause, not with LIKE, which would read the underscore in a_b as
// a wildcard and also find axb.
void TMySQLSchema::DoLoadTable(const std::string& name) {
  const TMetadataRows rows =
      Query("SHOW TABLE STATUS FROM " + QuotedSchema() + " WHERE " + ExactMatch("Name", name));
  for (int i = 0; i < rows.Count(); ++i) ReadTableStatusRow(rows, i);
}

// Ends inside the WHERE clause, so callers can add further AND conditions. ReadViewRow reads the
// name and definition by position, so the first two columns must keep their places.
std::string TMySQLSchema::ViewsSQL() {
  return "SELECT TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, SECURITY_TYPE "
         "FROM information_schema.VIEWS WHERE " +
         SchemaMatch("TABLE_SCHEMA");
}

// Returns false when the row doesn't exist, which is how DoRefreshView learns that the server has
// no such view. A listed view is filled again in place; only a new name creates one.
bool TMySQLSchema::ReadViewRow(const TMetadataRows& rows, int row) {
  if (row >= rows.Count()) return false;
  const std::string name = rows.TextAt(row, 0);
  TXNR_InterfaceList* views = GetViews();
  auto* view = dynamic_cast<TMySQLView*>(views->FindByName(name, false));
  TXNR_Owned<IXNR_BaseInterface> created;
  if (view == nullptr) {
    view = Hold<TMySQLView>(created, CreateSchemaObject(TXNR_ObjectType::View));
  }
  view->BeginLoad();
  view->SetName(name);
  // Without the option and the security type a copy would accept rows the original refuses
  // and run with its definer's rights.
  view->LoadDefinition(rows.TextAt(row, 1), rows.Text(row, "CHECK_OPTION"),
                       rows.Text(row, "SECURITY_TYPE"));
  view->EndLoad();
  ListHeld(views, created);
  AddRelation(view);
  return true;
}

void TMySQLSchema::DoLoadView(const std::string& name) {
  ReadViewRow(Query(ViewsSQL() + " AND " + ExactMatch("TABLE_NAME", name)), 0);
}

bool TMySQLSchema::DoRefreshView(const std::string& name) {
  const TMetadataRows rows = Query(ViewsSQL() + " AND " + ExactMatch("TABLE_NAME", name));
  const bool listed = TXNR_Schema::DoRefreshView(name);
  // The row is read first, so && can't skip it when the base class's refresh returned false.
  return ReadViewRow(rows, 0) && listed;
}

void TMySQLSchema::DoLoadRelationsAndRoutines() {
  TXNR_InterfaceList* list = GetRelationsAndRoutines();
  // A null list is passed over, so a missing kind doesn't stop the rest. Tables and views come
  // first, then procedures, then functions.
  for (TXNR_InterfaceList* kind : {GetRelations(), GetProcedures(), GetFunctions()}) {
    for (int i = 0; kind != nullptr && i < kind->Count(); ++i) list->Add(kind->GetItem(i));
  }
}

}  // namespace quelmo
