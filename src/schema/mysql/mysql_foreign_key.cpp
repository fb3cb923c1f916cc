/*
 * Keeps a foreign key as lists of names and two rules, resolves the names to column objects on
 * demand, and writes the ALTER TABLE statements for it. The name lists are the lasting state;
 * GetColumns and GetReferencedColumns build viewing lists from them, which are dropped when the
 * table or schema they were resolved in changes. When a load ends on a new or modified key,
 * EndLoad has ReadNameFromServer match the key by content against the server's rows and take over
 * the name found. That name then goes into the drop statement ExtractDDL hands on.
 */
#include "schema/mysql/mysql_foreign_key.h"

#include <algorithm>

#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_key_columns.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

// A key the server keeps, as its foreign-key rows say.
struct TServerKey {
  std::string name;
  // Paired by position: columns[i] refers to referenced_columns[i].
  TXNR_StringList columns, referenced_columns;
  std::string referenced_schema, referenced_table;
  TXNR_ReferentialRule update_rule = TXNR_ReferentialRule::NoAction;
  TXNR_ReferentialRule delete_rule = TXNR_ReferentialRule::NoAction;
};

// A rule not given is the server's NO ACTION.
TXNR_ReferentialRule AsServerRule(TXNR_ReferentialRule rule) {
  // ParseReferentialRule yields no None, so without this mapping a key with an unset rule could
  // not equal its own row from the server.
  return rule == TXNR_ReferentialRule::None ? TXNR_ReferentialRule::NoAction : rule;
}

// Must accept the same rules as GetStringFromReferentialRule: GetCreateStatement tests with this
// one before it calls the other, which throws for the rest.
bool IsWrittenRule(TXNR_ReferentialRule rule) {
  return rule == TXNR_ReferentialRule::NoAction || rule == TXNR_ReferentialRule::Cascade ||
         rule == TXNR_ReferentialRule::SetNull;
}

}  // namespace

std::string GetStringFromReferentialRule(TXNR_ReferentialRule rule) {
  switch (rule) {
    case TXNR_ReferentialRule::NoAction:
      return "NO ACTION";
    case TXNR_ReferentialRule::Cascade:
      return "CASCADE";
    case TXNR_ReferentialRule::SetNull:
      return "SET NULL";
    default:
      throw EXNR("(GetStringFromReferentialRule): unknown rule.");
  }
}

// The comparison ignores case. RESTRICT falls through to NoAction, so a server key declared with
// it matches a key here that has NO ACTION or no rule.
TXNR_ReferentialRule ParseReferentialRule(const std::string& text) {
  if (SameTextAscii(text, "CASCADE")) return TXNR_ReferentialRule::Cascade;
  if (SameTextAscii(text, "SET NULL")) return TXNR_ReferentialRule::SetNull;
  return TXNR_ReferentialRule::NoAction;
}

void TMySQLForeignKeyConstraint::MarkNew() {
  TMySQLConstraint::MarkNew();
  update_rule_ = TXNR_ReferentialRule::NoAction;
  delete_rule_ = TXNR_ReferentialRule::NoAction;
  column_names_.clear();
  referenced_column_names_.clear();
  columns_.reset();
  referenced_columns_.reset();
}

void TMySQLForeignKeyConstraint::EndLoad() {
  IXNR_Relation* table = GetRelation();
  const bool changed = IsNew() || IsModified();
  // Drops the lists so that the next use resolves the names again, against the tables the key has
  // by then.
  if (IsNew() && table != nullptr && table->IsClone()) {
    columns_.reset();
    referenced_columns_.reset();
  }
  IXNR_Schema* schema = GetSchema();
  const auto database = schema != nullptr ? schema->GetDatabase() : nullptr;
  if (changed && database != nullptr && database->GetUseType() == 0) {
    // The key keeps its name when the server cannot be asked.
    try {
      (void)ReadNameFromServer();
    } catch (const std::exception&) {
    }
  }
  TMySQLConstraint::EndLoad();
}

// Collects the server's keys on this table, then takes the name of the first one that equals this
// key and is not held by another listed key. Returns false without asking when the schema is not a
// TMySQLSchema or the table has no name.
bool TMySQLForeignKeyConstraint::ReadNameFromServer() {
  auto* schema = dynamic_cast<TMySQLSchema*>(GetSchema());
  if (schema == nullptr || GetRelationName().empty()) return false;
  const TMetadataRows rows = schema->ForeignKeyRowsOf(GetRelationName());
  std::vector<TServerKey> keys;
  for (int i = 0; i < rows.Count(); ++i) {
    const std::string name = rows.Text(i, "CONSTRAINT_NAME");
    // A change of name starts a new key, so the rows of one key must be adjacent. Rows fk_a/x,
    // fk_a/y, fk_b/z give fk_a with columns x, y and fk_b with z; if fk_a's rows were split up, it
    // would become two partial keys.
    if (keys.empty() || keys.back().name != name) {
      keys.push_back({name,
                      {},
                      {},
                      rows.Text(i, "REFERENCED_TABLE_SCHEMA"),
                      rows.Text(i, "REFERENCED_TABLE_NAME"),
                      ParseReferentialRule(rows.Text(i, "UPDATE_RULE")),
                      ParseReferentialRule(rows.Text(i, "DELETE_RULE"))});
    }
    keys.back().columns.push_back(rows.Text(i, "COLUMN_NAME"));
    keys.back().referenced_columns.push_back(rows.Text(i, "REFERENCED_COLUMN_NAME"));
  }
  TXNR_InterfaceList* listed = schema->GetForeignKeys();
  const std::string prefix = GetRelationName() + ".";
  for (const TServerKey& key : keys) {
    // Order counts: a key on (a, b) does not match one on (b, a). The schema comes from the
    // getter, so a key that stores no referenced schema is compared with its own schema's name.
    const bool same = key.columns == column_names_ &&
                      key.referenced_columns == referenced_column_names_ &&
                      key.referenced_schema == GetReferencedRelationSchemaName() &&
                      key.referenced_table == referenced_relation_ &&
                      key.update_rule == AsServerRule(update_rule_) &&
                      key.delete_rule == AsServerRule(delete_rule_);
    if (!same) continue;
    // Two keys on a table can be alike in all of this. If fk_1 is already listed for another
    // object, the loop goes on and this key can take fk_2.
    IXNR_BaseInterface* holder = listed->FindByName(prefix + key.name, false);
    if (holder != nullptr && holder->GetObject() != GetObject()) continue;  // another key's
    // The key listed under the old name (this one, or the original of this clone) is renamed
    // in place: loading it again would run this very step a second time.
    auto* original =
        dynamic_cast<TMySQLForeignKeyConstraint*>(listed->FindByName(prefix + GetName(), false));
    if (original != nullptr && original != this) original->AssignName(key.name);
    // Has to follow the lookup above, which finds the original by the old name.
    AssignName(key.name);
    return true;
  }
  return false;
}

TXNR_Owned<IXNR_BaseInterface> TMySQLForeignKeyConstraint::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLConstraint::Clone();
  auto* clone = dynamic_cast<TMySQLForeignKeyConstraint*>(copy.get());
  // The loading state lets SetRule accept a rule of None, which it would otherwise reject with an
  // exception.
  clone->BeginLoad();
  clone->SetUpdateRule(update_rule_);
  clone->SetDeleteRule(delete_rule_);
  clone->SetReferencedRelationName(referenced_relation_);
  clone->SetReferencedConstraintName(referenced_constraint_);
  clone->SetReferencedRelationSchemaName(referenced_schema_);
  // Only the names are copied, not the resolved lists, so the clone resolves its own columns when
  // asked.
  clone->SetRelation(GetRelation());
  clone->SetColumnNames(column_names_);
  clone->SetReferencedColumnNames(referenced_column_names_);
  clone->EndLoad();
  return copy;
}

// Writes the fields directly, so neither the rule check nor the MarkModified calls of the setters
// run here. The resolved lists belong to the old names and are dropped with them.
void TMySQLForeignKeyConstraint::Assign(IXNR_BaseInterface* source) {
  TMySQLConstraint::Assign(source);
  auto* other = dynamic_cast<TMySQLForeignKeyConstraint*>(source);
  if (other == nullptr || other == this) return;
  delete_rule_ = other->delete_rule_;
  update_rule_ = other->update_rule_;
  referenced_constraint_ = other->referenced_constraint_;
  referenced_schema_ = other->referenced_schema_;
  referenced_relation_ = other->referenced_relation_;
  column_names_ = other->column_names_;
  referenced_column_names_ = other->referenced_column_names_;
  columns_.reset();
  referenced_columns_.reset();
}

void TMySQLForeignKeyConstraint::SetRelation(IXNR_Relation* relation) {
  // Compared before the base class stores the new table; afterwards the two would be equal and the
  // old table's columns would stay. The names are kept and resolve against the new table.
  if (relation != GetRelation()) columns_.reset();
  TMySQLConstraint::SetRelation(relation);
}

std::string TMySQLForeignKeyConstraint::GetDescription() {
  return JoinColumnNames(column_names_);
}

// Both lists grow together, which keeps a column and the one it refers to at the same position.
void TMySQLForeignKeyConstraint::AddColumnPair(const std::string& column,
                                               const std::string& referenced_column) {
  column_names_.push_back(column);
  referenced_column_names_.push_back(referenced_column);
}

TXNR_InterfaceList* TMySQLForeignKeyConstraint::GetColumns() {
  if (columns_ != nullptr) return columns_.get();
  auto list =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing);
  ResolveColumns(column_names_, *list, "TMySQLForeignKeyConstraint");
  // Stored only after all names resolved. If ResolveColumns raises, columns_ stays null and the
  // next call tries again instead of returning a partial list.
  columns_ = std::move(list);
  return columns_.get();
}

// In schema shop, a stored "crm" gives true, while "shop" or an empty name gives false. Without a
// schema of its own, the key treats a stored name as another schema.
bool TMySQLForeignKeyConstraint::ReferencesOtherSchema() {
  IXNR_Schema* schema = GetSchema();
  return !referenced_schema_.empty() &&
         (schema == nullptr || referenced_schema_ != schema->GetName());
}

// Unlike GetColumns, this does not raise for what it cannot find: missing names are skipped, so
// the list can be shorter than the names and its positions need not agree with theirs. An empty
// result is kept too, until something resets the list.
TXNR_InterfaceList* TMySQLForeignKeyConstraint::GetReferencedColumns() {
  if (referenced_columns_ != nullptr) return referenced_columns_.get();
  referenced_columns_ =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing);
  IXNR_Schema* schema = GetSchema();
  // Never a table of the same name in this schema for a table of another.
  if (schema == nullptr || ReferencesOtherSchema()) return referenced_columns_.get();
  TXNR_InterfaceList* tables = schema->GetTables();
  auto* table = Supports<IXNR_Relation>(tables->FindByName(referenced_relation_, false));
  if (table == nullptr) return referenced_columns_.get();
  TXNR_InterfaceList* columns = table->GetColumns();
  for (const std::string& name : referenced_column_names_) {
    if (IXNR_Column* column = FindKeyColumn(columns, name)) referenced_columns_->Add(column);
  }
  return referenced_columns_.get();
}

std::string TMySQLForeignKeyConstraint::GetReferencedRelationSchemaName() {
  if (!referenced_schema_.empty()) return referenced_schema_;
  IXNR_Schema* schema = GetSchema();
  return schema != nullptr ? schema->GetName() : std::string();
}

void TMySQLForeignKeyConstraint::SetReferencedRelationSchemaName(const std::string& name) {
  if (name == referenced_schema_) return;
  referenced_schema_ = name;
  // The same table name in another schema means other columns.
  referenced_columns_.reset();
  MarkModified();
}

void TMySQLForeignKeyConstraint::SetReferencedRelationName(const std::string& name) {
  if (name == referenced_relation_) return;
  referenced_relation_ = name;
  referenced_columns_.reset();
  MarkModified();
}

void TMySQLForeignKeyConstraint::SetReferencedConstraintName(const std::string& name) {
  if (name == referenced_constraint_) return;
  referenced_constraint_ = name;
  MarkModified();
}

// Outside loading only the three written rules pass; others raise with the caption. While loading,
// None is stored as well and any further rule is ignored, leaving the field as it was.
void TMySQLForeignKeyConstraint::SetRule(TXNR_ReferentialRule& field, TXNR_ReferentialRule rule,
                                         const char* caption) {
  if (!IsLoading() && !IsWrittenRule(rule)) throw EAttributeCannotBeModified(caption, GetName());
  if (IsWrittenRule(rule)) {
    if (rule == field) return;
  } else if (rule != TXNR_ReferentialRule::None) {
    return;
  }
  field = rule;
  MarkModified();
}

void TMySQLForeignKeyConstraint::SetUpdateRule(TXNR_ReferentialRule rule) {
  SetRule(update_rule_, rule, "Update rule");
}

void TMySQLForeignKeyConstraint::SetDeleteRule(TXNR_ReferentialRule rule) {
  SetRule(delete_rule_, rule, "Delete rule");
}

void TMySQLForeignKeyConstraint::AddColumn(IXNR_Column* column) {
  if (column == nullptr) return;
  // The name goes in first, so a list resolved by GetColumns just now already holds the column;
  // the Contains test then prevents a second entry. A list resolved earlier gets it added.
  AddKeyColumnName(column_names_, column);
  TXNR_InterfaceList* columns = GetColumns();
  if (!columns->Contains(column)) columns->Add(column);
}

void TMySQLForeignKeyConstraint::RemoveColumn(IXNR_Column* column) {
  RemoveKeyColumn(column_names_, columns_.get(), column);
}

// --- DDL -------------------------------------------------------------------------------------

std::string TMySQLForeignKeyConstraint::GetDropStatement() {
  // MySQL drops a foreign key by its constraint name, so this needs the name the server uses,
  // which ReadNameFromServer supplies for a key added without one.
  return "ALTER TABLE " + TableText() + " DROP FOREIGN KEY " + GetQuotedName();
}

std::string TMySQLForeignKeyConstraint::ReferencedTableText() {
  const std::string table = QuoteInSchema(GetSchema(), referenced_relation_);
  // Unqualified, the server would take this schema's table of the name.
  return ReferencesOtherSchema() ? QuoteInSchema(GetSchema(), referenced_schema_) + "." + table
                                 : table;
}

std::string TMySQLForeignKeyConstraint::GetCreateStatement(TXNR_DDLOptions options) {
  // Without a table, or when stored names are asked for, the column text is made from the names
  // alone and GetColumns, which can raise, is not called.
  const bool resolve = GetRelation() != nullptr && (options & kDDLStoredColumnNames) == 0;
  std::string referenced;
  // Written from the stored names, so the statement can also refer to a table that
  // GetReferencedColumns cannot resolve.
  for (const std::string& name : referenced_column_names_) {
    if (!referenced.empty()) referenced += ", ";
    referenced += QuoteInSchema(GetSchema(), name);
  }
  // A key without a name is named by the server.
  const std::string name =
      GetName().empty() ? std::string() : "CONSTRAINT " + GetQuotedName() + " ";
  std::string text = "ALTER TABLE " + TableText() + " ADD " + name + "FOREIGN KEY (" +
                     ColumnsText(column_names_, resolve ? GetColumns() : nullptr, options) +
                     ")\r\n  REFERENCES " + ReferencedTableText() + " (" + referenced + ")";
  // A rule of None writes no clause and leaves the choice to the server's default.
  if (IsWrittenRule(delete_rule_)) {
    text += "\r\n  ON DELETE " + GetStringFromReferentialRule(delete_rule_) + " ";
  }
  if (IsWrittenRule(update_rule_)) {
    text += "\r\n  ON UPDATE " + GetStringFromReferentialRule(update_rule_);
  }
  return text;
}

TDDLList& TMySQLForeignKeyConstraint::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLConstraint::ExtractDDL(options);
  const std::string terminator = (options & kDDLTerminator) ? ";\r\n" : "";
  // MySQL has no clause that alters a foreign key in place, so a change is a drop and a create.
  // Both texts are built on every call, whatever the options, so an unresolvable column raises
  // even when only the drop is wanted.
  AddDropAndCreate(*this, options, IsDeleted(), (options & kDDLModified) != 0,
                   {GetDropStatement() + terminator, GetCreateStatement(options) + terminator,
                    "Drop Constraint", "Create Constraint", "Create Constraint"});
  return list;
}

// The checks are independent, and one key can collect all three messages. The engine name is
// compared without regard to case.
const TXNR_ValidationMessages& TMySQLForeignKeyConstraint::Validate() {
  TMySQLConstraint::Validate();
  if (referenced_column_names_.empty()) AddValidationMessage(2, "No columns to refer to.");
  if (column_names_.empty()) AddValidationMessage(2, "No columns referring to a parent table.");
  if (!SameTextAscii(EffectiveEngine(GetRelation(), GetSchema()), "InnoDB")) {
    AddValidationMessage(2, "Foreign Key Constraints only possible for InnoDB type tables.");
  }
  return GetValidationMessages();
}

}  // namespace quelmo
