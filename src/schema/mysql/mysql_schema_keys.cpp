// The MySQL schema's indexes, primary keys and foreign keys: one statement for the whole
// schema each.

#include <algorithm>
#include <charconv>
#include <set>

#include "foundation/assertion.h"
#include "schema/mysql/mysql_foreign_key.h"
#include "schema/mysql/mysql_index.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/mysql/mysql_table.h"
#include "schema/mysql/mysql_unique_constraint.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

constexpr const char* kPrimary = "PRIMARY";

// TABLE~INDEX into its two names; the table name loses one pair of double quotes, then one of
// backquotes.
std::pair<std::string, std::string> SplitTableAndIndex(const std::string& name,
                                                       const char* message) {
  // Only the first tilde splits the name, so a later one stays in the index part: orders~ix~2
  // gives orders and ix~2.
  const std::size_t tilde = name.find('~');
  Assert(tilde != std::string::npos, message);
  std::string table = name.substr(0, tilde);
  for (char quote : {'"', '`'}) {
    if (table.size() >= 2 && table.front() == quote && table.back() == quote) {
      table = table.substr(1, table.size() - 2);
    }
  }
  return {table, name.substr(tilde + 1)};
}

}  // namespace

// The condition is pasted behind the schema test, so it must bring its own leading AND. The server
// sends one row per index column, and the row readers append columns as they come; without
// SEQ_IN_INDEX a key on (a, b) could be read as (b, a). BINARY sorts names by bytes, which keeps
// the rows of names differing only in case in separate runs.
std::string TMySQLSchema::StatisticsSQL(const std::string& condition) {
  return "SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, INDEX_TYPE, COLLATION, COLUMN_NAME, "
         "SUB_PART "
         "FROM information_schema.STATISTICS WHERE " +
         SchemaMatch("TABLE_SCHEMA") + condition +
         " ORDER BY BINARY TABLE_NAME, BINARY INDEX_NAME, SEQ_IN_INDEX";
}

// Makes the second lookup only when the first finds nothing. The cast also turns an object of
// another class into null, so callers must test the result.
TMySQLTable* TMySQLSchema::FindTable(const std::string& name) {
  TXNR_InterfaceList* tables = GetTables();
  IXNR_BaseInterface* table = tables->FindByName(name, false);
  if (table == nullptr) table = tables->FindByName(name, true);
  return dynamic_cast<TMySQLTable*>(table);
}

// --- Indexes ---------------------------------------------------------------------------------

void TMySQLSchema::DoLoadIndices() {
  // The returned list isn't used here; the call comes first because ReadIndexRow looks up each
  // row's table and throws if it isn't there.
  GetRelations();
  const TMetadataRows rows = Query(StatisticsSQL(" AND INDEX_NAME <> 'PRIMARY'"));
  for (int i = 0; i < rows.Count(); ++i) ReadIndexRow(rows, i);
}

// Reads one column of one index. The first row creates the index and sets what holds for it as a
// whole; later rows find it through the table and add just their column. An index on (a, b(10))
// comes as two rows: the first creates it with part a, the second adds part b with prefix length
// 10.
void TMySQLSchema::ReadIndexRow(const TMetadataRows& rows, int row) {
  const std::string table_name = rows.Text(row, "TABLE_NAME");
  TMySQLTable* table = FindTable(table_name);
  if (table == nullptr) throw EXNR("Table \"" + table_name + "\" not found.");
  const std::string index_name = rows.Text(row, "INDEX_NAME");
  auto* index = dynamic_cast<TMySQLIndex*>(FindNamed(table->GetIndices(), index_name));
  TXNR_Owned<IXNR_BaseInterface> created;
  if (index == nullptr) {
    index = Hold<TMySQLIndex>(created, CreateSchemaObject(TXNR_ObjectType::Index));
    index->BeginLoad();
    index->SetName(index_name);
    index->SetRelationName(table->GetName());
    index->SetRelation(table);
    index->SetUnique(rows.Text(row, "NON_UNIQUE") == "0");
    index->SetFulltext(rows.Text(row, "INDEX_TYPE") == "FULLTEXT");
    index->SetSpatial(rows.Text(row, "INDEX_TYPE") == "SPATIAL");
    // Taken from the index's first column alone; each part keeps its own direction below. Any
    // collation other than A, such as D, gives 3.
    index->SetSortOrder(rows.Text(row, "COLLATION") == "A" ? 0 : 3);
    index->EndLoad();
  }
  index->BeginLoad();
  // A prefix and a descending column make another index: CREATE INDEX writes them again.
  TMySQLIndexPart part{rows.Text(row, "COLUMN_NAME")};
  const std::string prefix = rows.Text(row, "SUB_PART");
  // When the text doesn't start with a number, from_chars stores nothing and the length stays as
  // the part started.
  std::from_chars(prefix.data(), prefix.data() + prefix.size(), part.prefix_length);
  part.descending = rows.Text(row, "COLLATION") == "D";
  // The server reports a length for an R-tree's column, but refuses one in CREATE.
  if (rows.Text(row, "INDEX_TYPE") == "SPATIAL") part.prefix_length = 0;
  index->AddPart(part);
  index->EndLoad();
  // True only on the row that created the index. It is listed after its first part is in, and
  // adding it to the table is what lets the next row find it.
  if (created != nullptr) {
    ListHeld(GetIndices(), created);
    table->AddIndex(index);
  }
}

void TMySQLSchema::DoLoadIndex(const std::string& name) {
  const auto [table, index] = SplitTableAndIndex(
      name, "TMySQLSchema.DoLoadIndex: name must be in TABLENAME~INDEXNAME format.");
  GetRelations();
  const TMetadataRows rows = Query(StatisticsSQL(" AND " + ExactMatch("TABLE_NAME", table) +
                                                 " AND " + ExactMatch("INDEX_NAME", index)));
  for (int i = 0; i < rows.Count(); ++i) ReadIndexRow(rows, i);
}

// Returns true only if the base class's refresh did, the table and index can be found afterwards,
// and the server still returns rows for the index.
bool TMySQLSchema::DoRefreshIndex(const std::string& name, const std::string& relation_name) {
  const bool listed = TXNR_Schema::DoRefreshIndex(name, relation_name);
  TMySQLTable* table = FindTable(relation_name);
  if (table == nullptr) return false;
  IXNR_BaseInterface* index = FindNamed(table->GetIndices(), name);
  if (index == nullptr) return false;
  const TMetadataRows rows = Query(StatisticsSQL(" AND " + ExactMatch("TABLE_NAME", relation_name) +
                                                 " AND " + ExactMatch("INDEX_NAME", name)));
  if (rows.Count() == 0) return false;
  // Comes after the empty-result test, so an index the server no longer reports isn't marked.
  // ReadIndexRow then finds this same object in the table and adds parts to it instead of creating
  // a second one.
  index->MarkNew();
  for (int i = 0; i < rows.Count(); ++i) ReadIndexRow(rows, i);
  return listed;
}

// --- Primary keys ----------------------------------------------------------------------------

void TMySQLSchema::DoLoadPrimaryKeys() {
  if (GetTables() == nullptr) throw EXNR("No tables?");
  const TMetadataRows rows = Query(StatisticsSQL(" AND INDEX_NAME = 'PRIMARY'"));
  for (int i = 0; i < rows.Count(); ++i) ReadPrimaryKeyRow(rows, i);
}

void TMySQLSchema::ReadPrimaryKeyRow(const TMetadataRows& rows, int row) {
  TMySQLTable* table = FindTable(rows.Text(row, "TABLE_NAME"));
  if (table == nullptr) return;  // made after the table list was read
  TXNR_InterfaceList* keys = GetPrimaryKeys();
  TMySQLPrimaryKeyConstraint* key = nullptr;
  TXNR_Owned<IXNR_BaseInterface> created;
  // Every primary key is named PRIMARY, so the search goes by table name; a lookup by key name
  // could return another table's key.
  for (int i = keys->Count() - 1; i >= 0 && key == nullptr; --i) {
    auto* candidate = dynamic_cast<TMySQLPrimaryKeyConstraint*>(keys->GetItem(i));
    if (candidate != nullptr && candidate->GetRelationName() == table->GetName()) key = candidate;
  }
  if (key == nullptr) {
    key = Hold<TMySQLPrimaryKeyConstraint>(created,
                                           CreateConstraint(TXNR_ConstraintKind::PrimaryKey));
    key->BeginLoad();
    key->SetName(kPrimary);
    key->SetRelation(table);
    key->AddObjectListener(this);
    key->SetIndexName(kPrimary);
    key->EndLoad();
  }
  key->BeginLoad();
  key->AddColumnName(rows.Text(row, "COLUMN_NAME"));
  key->EndLoad();
  if (created != nullptr) {
    ListHeld(keys, created);
    table->AddConstraint(key);
  }
}

// --- Foreign keys ----------------------------------------------------------------------------

void TMySQLSchema::DoLoadConstraints() {
  if (GetTables() == nullptr) throw EXNR("Not supported for MySQL datasources.");
  TXNR_InterfaceList* constraints = GetConstraints();
  TXNR_InterfaceList* keys = GetPrimaryKeys();
  // The primary keys enter the general constraint list here, before the foreign keys that
  // ReadForeignKeyRow adds.
  for (int i = 0; i < keys->Count(); ++i) constraints->Add(keys->GetItem(i));
  const TMetadataRows rows = Query(ForeignKeysSQL({}));
  for (int i = 0; i < rows.Count(); ++i) ReadForeignKeyRow(rows, i);
  // The query sorts by table first, so the list is put in order of constraint name here: b_fk on
  // table t1 and a_fk on t2 arrive in that order and end as a_fk, b_fk. The general constraint
  // list isn't sorted.
  GetForeignKeys()->Sort([](IInterface* a, IInterface* b) {
    const std::string name_a = Supports<IXNR_BaseInterface>(a)->GetName();
    const std::string name_b = Supports<IXNR_BaseInterface>(b)->GetName();
    return name_a.compare(name_b);
  });
}

// KEY_COLUMN_USAGE gives the column pairs and REFERENTIAL_CONSTRAINTS the update and delete rules,
// so the rows of a key with several columns repeat its rules. The NOT NULL test drops primary and
// unique keys, which reference nothing. ORDINAL_POSITION keeps the pairs in key order.
std::string TMySQLSchema::ForeignKeysSQL(const std::string& condition) {
  return "SELECT k.TABLE_NAME, k.CONSTRAINT_NAME, k.COLUMN_NAME, k.REFERENCED_TABLE_SCHEMA, "
         "k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, r.UNIQUE_CONSTRAINT_NAME, "
         "r.UPDATE_RULE, r.DELETE_RULE "
         "FROM information_schema.KEY_COLUMN_USAGE k "
         "JOIN information_schema.REFERENTIAL_CONSTRAINTS r "
         "ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA AND BINARY r.TABLE_NAME = k.TABLE_NAME "
         "AND BINARY r.CONSTRAINT_NAME = k.CONSTRAINT_NAME WHERE " +
         SchemaMatch("k.TABLE_SCHEMA") + " AND " + SchemaMatch("r.CONSTRAINT_SCHEMA") +
         " AND k.REFERENCED_TABLE_NAME IS NOT NULL" + condition +
         " ORDER BY BINARY k.TABLE_NAME, BINARY k.CONSTRAINT_NAME, k.ORDINAL_POSITION";
}

TMetadataRows TMySQLSchema::ForeignKeyRowsOf(const std::string& table) {
  return Query(ForeignKeysSQL(" AND " + ExactMatch("k.TABLE_NAME", table)));
}

// Reads one column pair. A key (a, b) referencing (x, y) comes as two rows: the first creates the
// key with its target and rules and pairs a with x, the second finds it by name in the table and
// pairs b with y.
void TMySQLSchema::ReadForeignKeyRow(const TMetadataRows& rows, int row) {
  TMySQLTable* table = FindTable(rows.Text(row, "TABLE_NAME"));
  if (table == nullptr) return;  // made after the table list was read
  const std::string name = rows.Text(row, "CONSTRAINT_NAME");
  auto* key = dynamic_cast<TMySQLForeignKeyConstraint*>(FindNamed(table->GetForeignKeys(), name));
  TXNR_Owned<IXNR_BaseInterface> created;
  if (key == nullptr) {
    key = Hold<TMySQLForeignKeyConstraint>(created,
                                           CreateConstraint(TXNR_ConstraintKind::ForeignKey));
    key->BeginLoad();
    key->SetName(name);
    key->SetRelation(table);
    key->SetReferencedRelationSchemaName(rows.Text(row, "REFERENCED_TABLE_SCHEMA"));
    key->SetReferencedRelationName(rows.Text(row, "REFERENCED_TABLE_NAME"));
    key->SetReferencedConstraintName(rows.Text(row, "UNIQUE_CONSTRAINT_NAME"));
    key->SetUpdateRule(ParseReferentialRule(rows.Text(row, "UPDATE_RULE")));
    key->SetDeleteRule(ParseReferentialRule(rows.Text(row, "DELETE_RULE")));
    key->EndLoad();
  }
  key->BeginLoad();
  key->AddColumnPair(rows.Text(row, "COLUMN_NAME"), rows.Text(row, "REFERENCED_COLUMN_NAME"));
  key->EndLoad();
  // A new key goes into the schema's foreign keys, the general constraint list and the table,
  // which is where the next row looks for it.
  if (created != nullptr) {
    ListHeld(GetForeignKeys(), created);
    GetConstraints()->AddUnique(key);
    table->AddConstraint(key);
  }
}

void TMySQLSchema::DoLoadConstraint(const std::string& name) {
  Assert(name.find('~') != std::string::npos,
         "TMySQLSchema.DoLoadConstraint: name must be in TABLENAME~CONSTRAINTNAME format.");
}

bool TMySQLSchema::DoRefreshConstraint(const std::string& name, const std::string& relation_name,
                                       TXNR_ConstraintKind kind) {
  const bool listed = TXNR_Schema::DoRefreshConstraint(name, relation_name, kind);
  TMySQLTable* table = FindTable(relation_name);
  return listed && table != nullptr && FindNamed(table->GetConstraints(), name) != nullptr;
}

// --- Synchronising indexes -------------------------------------------------------------------

void TMySQLSchema::SynchronizeObjects(TXNR_ObjectType type) {
  if (type == TXNR_ObjectType::Procedure || type == TXNR_ObjectType::Function) {
    // The routine rows are read once for the whole synchronisation and kept in sync_rows_ just
    // while the base class works. Both ways out clear them, so later work can't meet stale rows.
    sync_rows_ = ReadRoutineRows(type, {});
    try {
      TXNR_Schema::SynchronizeObjects(type);
    } catch (...) {
      sync_rows_.reset();
      throw;
    }
    sync_rows_.reset();
    return;
  }
  if (type != TXNR_ObjectType::Index) {
    TXNR_Schema::SynchronizeObjects(type);
    return;
  }
  TXNR_InterfaceList* indices = GetIndices();
  TXNR_StringList names;
  GetObjectNames(TXNR_ObjectType::Index, names);
  // Both sets hold TABLE~INDEX names, as index names can repeat between tables. If the server has
  // t~a and t~b and the list has t~b and t~c, then t~c is removed and t~a is loaded.
  const std::set<std::string> on_server(names.begin(), names.end());
  std::set<std::string> listed;
  // Runs backwards because a removal shifts the items behind it, and a forward loop would skip
  // one.
  for (int i = indices->Count() - 1; i >= 0; --i) {
    auto* index = Supports<IXNR_Index>(indices->GetItem(i));
    const std::string key = index->GetRelationName() + "~" + index->GetName();
    if (on_server.count(key) != 0) {
      listed.insert(key);
      continue;
    }
    if (IXNR_Relation* relation = index->GetRelation()) relation->RemoveIndex(index);
    removed_indexes_->Add(indices->Remove(index));
  }
  for (auto it = on_server.rbegin(); it != on_server.rend(); ++it) {
    if (listed.count(*it) == 0) LoadSchemaObject(*it, TXNR_ObjectType::Index);
  }
}

}  // namespace quelmo
