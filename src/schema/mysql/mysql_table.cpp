/*
 * Holds a MySQL table's columns, keys, constraints, indexes and options, and writes its CREATE,
 * ALTER and DROP statements. Keys and indexes are found on first request in the schema's lists by
 * the table's name and cached; the Forget methods drop the caches. EndLoad sets the baseline for
 * later edits: GetAlterTableText writes what differs from it, using dropped_columns_,
 * loaded_options_ and the columns' own states. The primary key is a plain pointer, owned by the
 * schema or by owned_key_, and the table listens to it to notice its end.
 */
#include "schema/mysql/mysql_table.h"

#include <algorithm>
#include <array>

#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/interface_list_functions.h"
#include "schema/mysql/mysql_character_set.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/mysql/mysql_unique_constraint.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

constexpr const char* kPrimary = "PRIMARY";

// The separator is written once the text is non-empty, so empty parts at the front leave no
// separator behind.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Gives nullptr for a column of another class, so callers test the result.
TMySQLColumn* ColumnAt(TXNR_InterfaceList* columns, int index) {
  return dynamic_cast<TMySQLColumn*>(columns->GetItem(index));
}

// Two interface pointers to one object can differ in address, so the objects behind them are
// compared. A nullptr equals nothing, not even another nullptr.
bool SameObject(IXNR_BaseInterface* a, IXNR_BaseInterface* b) {
  return a != nullptr && b != nullptr && a->GetObject() == b->GetObject();
}

// Items that are no schema objects have no unique name and fall back to the plain one.
std::string UniqueNameOf(IXNR_BaseInterface* item) {
  auto* object = Supports<IXNR_SchemaObject>(item);
  return object != nullptr ? object->GetUniqueName() : item->GetName();
}

// Adds the item unless the list holds one of its unique name.
void AddByUniqueName(TXNR_InterfaceList& list, IXNR_BaseInterface* item) {
  if (list.FindByName(UniqueNameOf(item), false) == nullptr) list.Add(item);
}

void RemoveByUniqueName(TXNR_InterfaceList* list, IXNR_BaseInterface* item) {
  // A list that has not been built yet has nothing to remove.
  if (list == nullptr) return;
  // The listed item is looked up first, since the item passed in may be another object with the
  // same unique name.
  if (IXNR_BaseInterface* listed = list->FindByName(UniqueNameOf(item), false)) {
    (void)list->Remove(listed);
  }
}

}  // namespace

// Both lists own their columns. dropped_columns_ holds those removed since the last load, for the
// DROP clauses; retired_columns_ keeps them alive after that.
TMySQLTable::TMySQLTable()
    : dropped_columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Owning),
      retired_columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Owning) {}

TMySQLTable::~TMySQLTable() {
  // The schema may own the key, and the key may outlive the table; without this it would notify a
  // listener that is gone.
  if (primary_key_ != nullptr) primary_key_->RemoveObjectListener(this);
  primary_key_ = nullptr;
}

// Clears just the merge sources and the insert method; the other options keep their values until
// they are set again.
void TMySQLTable::MarkNew() {
  TMySQLRelation::MarkNew();
  options_.merge_sources.clear();
  options_.insert_method = 0;
}

// The server knows this engine under both names, so a test for one of them would miss some tables.
bool TMySQLTable::IsMergeEngine() const {
  return SameTextAscii(options_.engine, "Merge") || SameTextAscii(options_.engine, "MRG_MYISAM");
}

bool TMySQLTable::IsISAMEngine() const {
  return SameTextAscii(options_.engine, "ISAM");
}

// Zero is the one value accepted, and it changes nothing; others throw.
void TMySQLTable::SetTableType(int table_type) {
  if (table_type != 0) throw EAttributeCannotBeModified("Table Type", GetName());
}

void TMySQLTable::SetCharacterSet(const std::string& name) {
  if (name == options_.character_set) return;
  options_.character_set = name;
  // A collation belongs to one character set: changing utf8mb4 to latin1 drops utf8mb4_bin. An
  // empty name leaves the collation alone.
  if (!name.empty() && !CollationBelongsTo(options_.collation, name)) options_.collation.clear();
  MarkModified();
}

// A table without a schema or a database counts as not connected.
bool TMySQLTable::IsConnectedTable() {
  IXNR_Schema* schema = GetSchema();
  const auto database = schema != nullptr ? schema->GetDatabase() : nullptr;
  return database != nullptr && database->GetUseType() == 0;
}

// --- Columns and the primary key -------------------------------------------------------------

TXNR_InterfaceList* TMySQLTable::GetColumns() {
  // Asked before the base call, because afterwards the list exists and the first request could no
  // longer be told from later ones.
  const bool first = !HasColumnList();
  TXNR_InterfaceList* columns = TMySQLRelation::GetColumns();
  // The key is looked up once the columns exist, so a call of GetColumns made during the lookup
  // finds the list and does not start over.
  if (first && primary_key_ == nullptr) TakeKeyFromSchema();
  return columns;
}

// "SHOW INDEX FROM t" would read the current database's t, which the SQL editor may change:
// the schema's list names its schema and is read once for every table.
void TMySQLTable::TakeKeyFromSchema() {
  // New tables and clones are left out: the schema's list holds keys from the server, and a clone
  // gets a copy of its own in Clone.
  if (key_taken_ || IsNew() || IsClone() || !IsConnectedTable()) return;
  // Set before the schema is asked, so a call that comes back here during the read returns at
  // once.
  key_taken_ = true;
  TXNR_InterfaceList* keys = GetSchema()->GetPrimaryKeys();
  for (int i = 0; keys != nullptr && i < keys->Count() && primary_key_ == nullptr; ++i) {
    auto* key = Supports<IXNR_PrimaryKeyConstraint>(keys->GetItem(i));
    // AddConstraint sets primary_key_, and that ends the loop.
    if (key != nullptr && key->GetRelationName() == GetName()) AddConstraint(key);
  }
}

IXNR_PrimaryKeyConstraint* TMySQLTable::GetPrimaryKey() {
  // Called for its effect: the first request for the columns also looks up the key.
  GetColumns();
  return primary_key_;
}

// Does not take ownership and does not stop listening to an earlier key. The methods here call it
// while no key is set, and ForgetPrimaryKey is the way to get there.
void TMySQLTable::SetPrimaryKey(IXNR_PrimaryKeyConstraint* key) {
  primary_key_ = key;
  if (key != nullptr) key->AddObjectListener(this);
}

// Gives the key an owner: the schema if there is one, else the table itself. primary_key_ is set
// separately with SetPrimaryKey.
void TMySQLTable::KeepKey(TXNR_Owned<IXNR_BaseInterface> key) {
  IXNR_Schema* schema = GetSchema();
  if (schema == nullptr) {
    owned_key_ = std::move(key);
    return;
  }
  (void)schema->AddSchemaObject(XNR_OwnedAs<IXNR_SchemaObject>(key));
}

// Stops listening before the pointer is dropped. With clear_flags the columns also lose their key
// mark; without it they keep it.
void TMySQLTable::ForgetPrimaryKey(bool clear_flags) {
  if (primary_key_ != nullptr) primary_key_->RemoveObjectListener(this);
  primary_key_ = nullptr;
  // If the columns were never requested there are no marks to clear, and asking for them would
  // load them for nothing.
  if (!clear_flags || !HasColumnList()) return;
  TXNR_InterfaceList* columns = GetColumns();
  for (int i = 0; i < columns->Count(); ++i) {
    // Uses the column's load method, since the mark follows the key here and is no edit of the
    // column.
    if (TMySQLColumn* column = ColumnAt(columns, i)) column->LoadInPrimaryKey(false);
  }
}

void TMySQLTable::ObjectNotify(const IXNR_ObjectEvent& event) {
  // Relies on the order of the event kinds: those behind Changed do not concern the key.
  if (event.GetKind() > TXNR_ObjectEventKind::Changed) return;
  if (!SameObject(event.GetObject(), primary_key_)) return;
  // After Changed the column marks go too; for the kinds before it just the pointer is dropped.
  ForgetPrimaryKey(event.GetKind() == TXNR_ObjectEventKind::Changed);
}

// Looks at columns that are already there and does not load any; without a column list the answer
// is false.
bool TMySQLTable::HasColumnMarkedInPrimaryKey() {
  TXNR_InterfaceList* columns = HasColumnList() ? GetColumns() : nullptr;
  for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
    if (Supports<IXNR_Column>(columns->GetItem(i))->GetInPrimaryKey()) return true;
  }
  return false;
}

// Unlike the check for key marks this loads the columns if needed, because the CREATE statement
// depends on the answer.
bool TMySQLTable::HasAutoIncrementColumn() {
  TXNR_InterfaceList* columns = GetColumns();
  for (int i = 0; i < columns->Count(); ++i) {
    if (Supports<IXNR_Column>(columns->GetItem(i))->GetAutoIncrement()) return true;
  }
  return false;
}

// --- Constraints and indexes -----------------------------------------------------------------

void TMySQLTable::AddConstraint(IXNR_Constraint* constraint) {
  if (constraint == nullptr) return;
  const TXNR_ConstraintKind kind = constraint->GetConstraintKind();
  if (kind == TXNR_ConstraintKind::ForeignKey) {
    // GetForeignKeys builds the list if needed. While LoadForeignKeys runs the list already
    // exists, so this does not start a second load.
    AddByUniqueName(*GetForeignKeys(), constraint);
  } else if (kind == TXNR_ConstraintKind::PrimaryKey && primary_key_ == nullptr) {
    // The first primary key stays: a further one does not replace it.
    SetPrimaryKey(Supports<IXNR_PrimaryKeyConstraint>(constraint));
  }
  // An unbuilt list is left unbuilt; GetConstraints will collect the keys when it is first asked.
  if (constraints_ != nullptr) AddByUniqueName(*constraints_, constraint);
}

// Uses the lists as they are and does not call their getters, which would load them just to remove
// something.
void TMySQLTable::RemoveConstraint(IXNR_Constraint* constraint) {
  if (constraint == nullptr) return;
  RemoveByUniqueName(constraints_.get(), constraint);
  RemoveByUniqueName(foreign_keys_.get(), constraint);
  // Another key object, even one of the same name, does not clear the table's key and column
  // marks.
  if (constraint->GetConstraintKind() == TXNR_ConstraintKind::PrimaryKey &&
      SameObject(constraint, primary_key_)) {
    ForgetPrimaryKey(true);
  }
}

TXNR_InterfaceList* TMySQLTable::GetConstraints() {
  if (constraints_ != nullptr) return constraints_.get();
  // Both are fetched before constraints_ is set. The getters may call AddConstraint, which then
  // skips the unset list, and the keys are added below.
  IXNR_PrimaryKeyConstraint* key = GetPrimaryKey();
  TXNR_InterfaceList* foreign_keys = GetForeignKeys();
  // The list views its items and does not own them, so dropping it in ForgetConstraints leaves the
  // keys alive.
  auto list = std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Constraint,
                                                   TXNR_ListOwnership::Viewing);
  if (key != nullptr) list->Add(key);
  for (int i = 0; i < foreign_keys->Count(); ++i) AddByUniqueName(*list, foreign_keys->GetItem(i));
  if (list->HasItems()) SortInterfaceList(list.get(), NameCompare);
  // Stored when complete, so an exception on the way leaves no half-filled list behind.
  constraints_ = std::move(list);
  return constraints_.get();
}

TXNR_InterfaceList* TMySQLTable::GetForeignKeys() {
  if (foreign_keys_ == nullptr) LoadForeignKeys();
  return foreign_keys_.get();
}

// The schema's loader files each foreign key into its table; the keys it listed before this
// table asked are taken from its list.
void TMySQLTable::LoadForeignKeys() {
  // The list must be unset, or the pointers that GetForeignKeys has handed out would dangle.
  Assert(foreign_keys_ == nullptr);
  // Made before the schema is asked: its loader calls AddConstraint on this table, which needs a
  // list to put the keys in.
  foreign_keys_ = std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Constraint,
                                                       TXNR_ListOwnership::Viewing);
  IXNR_Schema* schema = GetSchema();
  // A new table keeps the empty list, as the schema has nothing for it yet.
  if (schema == nullptr || IsNew()) return;
  try {
    schema->GetConstraints();
    TXNR_InterfaceList* all = schema->GetForeignKeys();
    for (int i = 0; all != nullptr && i < all->Count(); ++i) {
      auto* key = Supports<IXNR_ForeignKeyConstraint>(all->GetItem(i));
      // A key that the loader has filed here already is met again in this loop; AddConstraint
      // drops it by its unique name.
      if (key != nullptr && key->GetRelationName() == GetName()) AddConstraint(key);
    }
  } catch (...) {
    // Without the reset the next request would take a half-filled list for the whole.
    foreign_keys_.reset();
    throw;
  }
}

TXNR_InterfaceList* TMySQLTable::GetIndices() {
  if (indices_built_) return TMySQLRelation::GetIndices();
  // Set before the schema is asked, so a nested request returns the list as it stands and does not
  // load again.
  indices_built_ = true;
  IXNR_Schema* schema = GetSchema();
  if (schema == nullptr || IsNew()) return TMySQLRelation::GetIndices();
  try {
    TXNR_InterfaceList* all = schema->GetIndices();
    for (int i = 0; all != nullptr && i < all->Count(); ++i) {
      auto* index = Supports<IXNR_Index>(all->GetItem(i));
      // Goes through this class's AddIndex, which skips a name that is already listed.
      if (index != nullptr && index->GetRelationName() == GetName()) AddIndex(index);
    }
  } catch (...) {
    // Also takes back indices_built_, so the next request tries the whole read again.
    ForgetIndices();
    throw;
  }
  return TMySQLRelation::GetIndices();
}

void TMySQLTable::AddIndex(IXNR_Index* index) {
  if (index == nullptr) return;
  // The base list is asked directly; the override would begin to read the schema's indexes just
  // because one is added.
  TXNR_InterfaceList* indices = TMySQLRelation::GetIndices();
  for (int i = 0; i < indices->Count(); ++i) {
    // The first index of a name stays, and a second one is ignored.
    if (indices->GetItem(i)->GetName() == index->GetName()) return;
  }
  TMySQLRelation::AddIndex(index);
}

void TMySQLTable::ForgetIndices() {
  TMySQLRelation::ForgetIndices();
  // Without this GetIndices would go on returning the emptied list.
  indices_built_ = false;
}

// Drops what was collected from the schema, to be collected again on the next request. The lists
// just view their items, so no key is destroyed here.
void TMySQLTable::ForgetConstraints() {
  constraints_.reset();
  foreign_keys_.reset();
  // The key is looked up again when the column list is next built from scratch.
  key_taken_ = false;
  // A clone's own key stays; the schema's goes with the schema's lists.
  if (owned_key_ == nullptr || !SameObject(owned_key_.get(), primary_key_)) {
    // The column marks stay: the key object is let go, but the columns are still part of a key.
    ForgetPrimaryKey(false);
  }
}

// --- Life cycle ------------------------------------------------------------------------------

void TMySQLTable::RemoveColumn(IXNR_Column* column) {
  if (column == nullptr) return;
  // A new column is unknown to the server, so it needs no DROP clause and is just removed.
  if (column->IsNew()) {
    TMySQLRelation::RemoveColumn(column);
    return;
  }
  // Ownership moves from the column list to dropped_columns_, where GetAlterTableText finds the
  // column for its DROP clause.
  TXNR_Owned<IXNR_BaseInterface> removed = GetColumns()->Remove(column);
  if (removed != nullptr) dropped_columns_.Add(std::move(removed));
  MarkModified();
}

// Ends a load and makes the present state the baseline. If columns are marked as key but no key
// object exists, one named PRIMARY is built from them in column order. This is done for new tables
// and for offline ones that are no clones; a connected table takes its key from the schema.
void TMySQLTable::EndLoad() {
  const bool offline = GetSchema() != nullptr && GetSchema()->GetDatabase() != nullptr &&
                       GetSchema()->GetDatabase()->GetUseType() == 1;
  if ((IsNew() || (offline && !IsClone())) && primary_key_ == nullptr &&
      HasColumnMarkedInPrimaryKey()) {
    auto key = XNR_MakeOwned<TMySQLPrimaryKeyConstraint>();
    key->BeginLoad();
    key->SetSchema(GetSchema());
    key->SetName(kPrimary);
    key->SetIndexName(kPrimary);
    key->SetRelation(this);
    TXNR_InterfaceList* columns = GetColumns();
    for (int i = 0; i < columns->Count(); ++i) {
      auto* column = Supports<IXNR_Column>(columns->GetItem(i));
      // The key takes just the marked columns: with id and lang marked out of id, lang and title,
      // it gets the first two.
      if (!column->GetInPrimaryKey()) continue;
      key->AddColumn(column);
    }
    key->EndLoad();
    // Set while `key` still owns the object; KeepKey then passes the ownership on and the pointer
    // stays good.
    SetPrimaryKey(key.get());
    if (constraints_ != nullptr) AddByUniqueName(*constraints_, key.get());
    // Handed to the schema once: it owns the key from then on.
    KeepKey(TXNR_Owned<IXNR_BaseInterface>(key.release()));
  }
  TMySQLRelation::EndLoad();
  // The drops are part of the baseline now, so ALTER must not write them again. The columns are
  // moved and not destroyed, which keeps pointers to them good.
  while (dropped_columns_.HasItems()) {
    retired_columns_.Add(dropped_columns_.Remove(dropped_columns_.GetItem(0)));
  }
  // GetAlterTableText compares against this copy; until an option is changed again it writes no
  // table options.
  loaded_options_ = options_;
}

TXNR_Owned<IXNR_BaseInterface> TMySQLTable::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLRelation::Clone();
  auto* clone = dynamic_cast<TMySQLTable*>(copy.get());
  clone->BeginLoad();
  clone->options_ = options_;
  // Reads the field and not the getter, so cloning does not set off a lookup of the key.
  if (primary_key_ != nullptr) {
    Assert(clone->primary_key_ == nullptr, "The clone has a primary key already.");
    TXNR_Owned<IXNR_BaseInterface> key_copy = primary_key_->Clone();
    auto* key = dynamic_cast<TMySQLPrimaryKeyConstraint*>(key_copy.get());
    key->BeginLoad();
    key->SetSchema(GetSchema());
    // The copied key has to point to the clone, or it would go on describing the source table.
    key->SetRelation(clone);
    key->SetIndexName(primary_key_->GetIndexName());
    key->SetColumnNames(primary_key_->GetColumnNames());
    key->EndLoad();
    clone->SetPrimaryKey(key);
    // The clone owns its key and the schema does not list it. ForgetConstraints tells such a key
    // by owned_key_ and lets it stay.
    clone->owned_key_ = std::move(key_copy);
  }
  clone->EndLoad();
  // EndLoad has just taken the copied options as the baseline. Putting the source's baseline back
  // keeps its unsaved option changes visible as changes in the clone.
  clone->loaded_options_ = loaded_options_;
  return copy;
}

// Takes over another table's columns, options and key. Columns that the source lacks leave the key
// first, then the base class assigns, and last the key gains the columns now marked.
void TMySQLTable::Assign(IXNR_BaseInterface* source) {
  auto* other = dynamic_cast<TMySQLTable*>(source);
  // Done before the base call, while this table's list still has the columns that the source no
  // longer has.
  if (other != nullptr && other != this && HasColumnList() && other->HasColumnList() &&
      primary_key_ != nullptr) {
    TXNR_InterfaceList* own = GetColumns();
    TXNR_InterfaceList* theirs = other->GetColumns();
    for (int i = own->Count() - 1; i >= 0; --i) {
      auto* column = Supports<IXNR_Column>(own->GetItem(i));
      if (column->GetInPrimaryKey() && theirs->FindByName(column->GetName(), false) == nullptr) {
        primary_key_->RemoveColumn(column);
        TXNR_StringList names = primary_key_->GetColumnNames();
        // The key keeps column objects and column names separately, so a column has to leave both.
        std::erase(names, column->GetName());
        primary_key_->SetColumnNames(names);
      }
    }
  }
  TMySQLRelation::Assign(source);
  // A source of another class has no MySQL options to copy, and assigning a table to itself leaves
  // nothing to do.
  if (other == nullptr || other == this) return;
  BeginLoad();
  options_ = other->options_;
  if (other->HasColumnMarkedInPrimaryKey() && HasColumnList()) {
    TXNR_Owned<IXNR_BaseInterface> made;
    IXNR_PrimaryKeyConstraint* key = primary_key_;
    // A key that exists is extended; a new one is made just if there is none.
    if (key == nullptr) {
      made = XNR_MakeOwned<TMySQLPrimaryKeyConstraint>();
      key = Supports<IXNR_PrimaryKeyConstraint>(made.get());
      key->BeginLoad();
      key->SetSchema(GetSchema());
      key->SetName(kPrimary);
      key->SetIndexName(kPrimary);
      key->SetRelation(this);
      SetPrimaryKey(key);
    }
    key->BeginLoad();
    TXNR_StringList names = key->GetColumnNames();
    TXNR_InterfaceList* columns = GetColumns();
    for (int i = 0; i < columns->Count(); ++i) {
      auto* column = Supports<IXNR_Column>(columns->GetItem(i));
      if (!column->GetInPrimaryKey()) continue;
      key->AddColumn(column);
      // The names may already contain the column from before, and a name given twice would appear
      // twice in the PRIMARY KEY clause.
      if (std::find(names.begin(), names.end(), column->GetName()) == names.end()) {
        names.push_back(column->GetName());
      }
    }
    key->SetColumnNames(names);
    key->EndLoad();
    // `made` is empty if the table had a key, whose owner then stays the same.
    if (made != nullptr) KeepKey(std::move(made));
  }
  // Makes the options copied above the new baseline, so they do not count as changes.
  EndLoad();
  IXNR_Schema* schema = GetSchema();
  if (schema == nullptr || !IsConnectedTable()) return;
  // Goes through lists that are already built; requesting the others would load them just to
  // reload them.
  for (TXNR_InterfaceList* list : {foreign_keys_.get(), indices_built_ ? GetIndices() : nullptr}) {
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
      schema->ReloadSchemaObject(list->GetItem(i));
    }
  }
}

// --- Validation ------------------------------------------------------------------------------

const TXNR_ValidationMessages& TMySQLTable::Validate() {
  TMySQLRelation::Validate();
  IXNR_Schema* schema = GetSchema();
  const auto database = schema != nullptr ? schema->GetDatabase() : nullptr;
  auto* mysql = Supports<IMySQLDatabase>(database.get());
  // An engine name of nothing but blanks counts as unset, as in GetTableOptionsText.
  if (TrimBlanks(options_.engine).empty()) {
    const TMySQLStorageEngine* engine =
        mysql != nullptr ? mysql->GetDefaultStorageEngine() : nullptr;
    // Without a MySQL database, or with one that has no engines, the message says "[none]".
    const std::string name = engine != nullptr && !engine->Name.empty() ? engine->Name : "[none]";
    AddValidationMessage(0, "Using the database default storage engine (\"" + name + "\").");
  }
  if (IsISAMEngine()) {
    AddValidationMessage(1,
                         "The \"ISAM\" storage engine is obsolete - consider using the \"MyISAM\" "
                         "storage engine.");
  }
  if (IsMergeEngine() && options_.merge_sources.empty()) {
    AddValidationMessage(2, "Tables of type \"Merge\" need to have merge sources assigned.");
  }
  // Servers from 5.6 on take several such columns.
  const bool one_on_update =
      mysql != nullptr && mysql->GetServerVersionLevel() < TMySQLServerVersion::V56;
  // Checks the columns that are loaded and does not load them for the check.
  TXNR_InterfaceList* columns = HasColumnList() ? GetColumns() : nullptr;
  int on_update = 0;
  for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
    TMySQLColumn* column = ColumnAt(columns, i);
    if (column != nullptr && column->GetDatatype() == TXNR_Datatype::Timestamp &&
        column->GetOnUpdateCurrentTimestamp()) {
      ++on_update;
    }
  }
  // The message comes once, after the count, however many columns there are. If the database is
  // unknown the rule is not applied.
  if (one_on_update && on_update > 1) {
    AddValidationMessage(
        1, "Only 1 timestamp column can have the ON UPDATE CURRENT_TIMESTAMP attribute.");
  }
  return GetValidationMessages();
}

// --- DDL -------------------------------------------------------------------------------------

std::string TMySQLTable::GetDropStatement() {
  return "DROP TABLE " + GetQuotedName();
}

TDDLList& TMySQLTable::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLRelation::ExtractDDL(options);
  const std::string terminator = (options & kDDLTerminator) ? ";\r\n" : "";
  // ALTER TABLE changes the table in place: a DROP before it would destroy what it alters.
  if (options & kDDLModified) {
    // Returns right after the ALTER, so the drop and create options have no effect together with
    // kDDLModified.
    AddDDL(GetAlterTableText(options) + terminator, "Alter Table");
    return list;
  }
  // The DROP is added first, so a script run in order makes room before it creates the table.
  if (options & kDDLDropFirst) AddDDL(GetDropStatement() + terminator, "Drop Table");
  if (options & kDDLCreate) {
    // The server refuses an AUTO_INCREMENT column that is not a key: such a table keeps its
    // PRIMARY KEY block.
    const bool with_key = (options & kDDLTerminator) == 0 ||
                          (options & kDDLKeepPrimaryKeyBlock) != 0 || HasAutoIncrementColumn();
    // The key block is left out just when the terminator is asked for, kDDLKeepPrimaryKeyBlock is
    // not set and no column is AUTO_INCREMENT.
    AddDDL(GetCreateTableText(with_key, (options & kDDLNoTableOptions) == 0, options) + terminator,
           "Create Table");
  }
  return list;
}

std::string TMySQLTable::GetCreateTableText(bool with_primary_key, bool with_engine_options,
                                            TXNR_DDLOptions options) {
  std::string text = "CREATE TABLE " + GetQuotedName() + " (\r\n";
  TXNR_InterfaceList* columns = GetColumns();
  for (int i = 0; i < columns->Count(); ++i) {
    if (i > 0) text += ",\r\n";
    text += "  " + Supports<IXNR_Column>(columns->GetItem(i))->GetColumnDefinition(options);
  }
  // The text is empty if the caller wants no key or the table has none, and then the whole PRIMARY
  // KEY block is dropped, since the server takes no empty one.
  const std::string key_columns = with_primary_key ? GetPrimaryKeyColumnsText() : std::string();
  if (!key_columns.empty()) text += ", \r\n  PRIMARY KEY (\r\n" + key_columns + "\r\n  )";
  return text + "\r\n) " + GetTableOptionsText(with_engine_options, options);
}

// Returns quoted names in key order, which may differ from column order. It serves CREATE TABLE,
// which has to name the columns as they are called now.
std::vector<std::string> TMySQLTable::PrimaryKeyColumnNames() {
  std::vector<std::string> names;
  TXNR_InterfaceList* columns = GetColumns();
  const TXNR_StringList key_names =
      primary_key_ != nullptr ? primary_key_->GetColumnNames() : TXNR_StringList();
  for (const std::string& name : key_names) {
    // The key names the columns as loaded; a column renamed since is written by its new name.
    IXNR_BaseInterface* found = nullptr;
    for (int i = 0; i < columns->Count() && found == nullptr; ++i) {
      TMySQLColumn* column = ColumnAt(columns, i);
      // Original names are tried first: if id was loaded and then renamed to user_id, the key
      // still says id and `user_id` is written. New columns are skipped, as they were not there
      // when the key was loaded.
      if (column != nullptr && !column->IsNew() && column->GetOriginalName() == name) {
        found = column;
      }
    }
    if (found == nullptr) found = columns->FindByName(name, false);
    // A name that fits no column is quoted and written as the key has it.
    names.push_back(found != nullptr ? found->GetQuotedName() : XNR_BackquoteName(name));
  }
  if (!names.empty()) return names;
  // The marks decide when there is no key or it names no columns; the order is then that of the
  // columns.
  for (int i = 0; i < columns->Count(); ++i) {
    auto* column = Supports<IXNR_Column>(columns->GetItem(i));
    if (column->GetInPrimaryKey()) names.push_back(columns->GetItem(i)->GetQuotedName());
  }
  return names;
}

std::string TMySQLTable::GetPrimaryKeyColumnsText() {
  const std::vector<std::string> names = PrimaryKeyColumnNames();
  return names.empty() ? std::string() : "      " + Join(names, ", \r\n      ");
}

// Works from the column marks alone, because GetAlterTableText uses it just when the table has no
// key object.
std::string TMySQLTable::GetPrimaryKeyClause() {
  std::vector<std::string> names;
  TXNR_InterfaceList* columns = GetColumns();
  for (int i = 0; i < columns->Count(); ++i) {
    if (Supports<IXNR_Column>(columns->GetItem(i))->GetInPrimaryKey()) {
      names.push_back(columns->GetItem(i)->GetQuotedName());
    }
  }
  return "PRIMARY KEY (" + Join(names, ", ") + ")";
}

// Collects the clauses as drops, changes, additions, then a new key and the table options. It
// reads the edits without clearing them, so it can be called again with the same result until
// EndLoad sets a new baseline.
std::string TMySQLTable::GetAlterTableText(TXNR_DDLOptions options) {
  IXNR_Schema* schema = GetSchema();
  const auto quote = [schema](const std::string& name) {
    return schema != nullptr ? schema->QuoteIdentifier(name, {}, false) : XNR_BackquoteName(name);
  };
  std::vector<std::string> dropped;
  for (int i = 0; i < dropped_columns_.Count(); ++i) {
    auto* column = dynamic_cast<IMySQLColumn*>(dropped_columns_.GetItem(i));
    // The server knows the column by its loaded name; a rename made before the drop was never
    // sent.
    dropped.push_back("  DROP " + quote(column->GetOriginalName()));
  }
  std::vector<std::string> changed;
  std::vector<std::string> added;
  TXNR_InterfaceList* columns = GetColumns();
  for (int i = 0; i < columns->Count(); ++i) {
    auto* column = Supports<IXNR_Column>(columns->GetItem(i));
    // Asked before IsModified: a new column that was edited as well must be added, not changed.
    if (column->IsNew()) {
      added.push_back("  ADD " + column->GetColumnDefinition(options));
    } else if (column->IsModified()) {
      changed.push_back("  " + column->GetChangeDefinition());
    }
  }
  std::vector<std::string> groups;
  for (const std::vector<std::string>* group : {&dropped, &changed, &added}) {
    // Empty groups are left out, or Join would leave a stray comma. Dropping a and adding b gives
    // "  DROP `a`,", a line break and "  ADD `b` ...".
    if (!group->empty()) groups.push_back(Join(*group, ", \r\n"));
  }
  // Covers an existing table whose columns were marked after it was loaded without a key.
  if (!IsNew() && primary_key_ == nullptr && HasColumnMarkedInPrimaryKey()) {
    groups.push_back("  ADD " + GetPrimaryKeyClause());
  }
  // Any table option turns an instant change into a copy of the whole table: only a changed
  // option is written.
  if (options_ != loaded_options_) {
    // One changed option brings the text of all options that are set, not just of the changed one.
    const std::string table_options = GetTableOptionsText(true, options);
    if (!table_options.empty()) groups.push_back("  " + table_options);
  }
  std::string text = "ALTER TABLE " + GetQuotedName();
  // Without any clause the bare "ALTER TABLE" and name remain.
  if (!groups.empty()) text += "\r\n" + Join(groups, ",\r\n");
  return text;
}

// The options are written when they differ from zero, false or empty, so a plain table gives an
// empty text or just its engine. with_engine_options leaves out the engine and its storage
// settings, but not CHECKSUM, the character set or the merge part.
std::string TMySQLTable::GetTableOptionsText(bool with_engine_options, TXNR_DDLOptions options) {
  IXNR_Schema* schema = GetSchema();
  const auto quote = [schema](const std::string& name) {
    return schema != nullptr ? schema->QuoteIdentifier(name, {}, false) : XNR_BackquoteName(name);
  };
  auto* mysql_schema = dynamic_cast<TMySQLSchema*>(schema);
  // A schema of another class, or none, counts as a newer server.
  const bool old_server =
      mysql_schema != nullptr && mysql_schema->ServerVersionLevel() < TMySQLServerVersion::V5;
  const bool with_character_set = (options & kDDLNoCharacterSet) == 0;
  std::string text;
  const std::string engine(TrimBlanks(options_.engine));
  if (with_engine_options && !engine.empty()) {
    // Servers before 5.0 get the older keyword TYPE.
    text += std::string(old_server ? "TYPE" : "ENGINE") + "=" + quote(engine);
  }
  if (options_.checksum) text += " CHECKSUM=1";
  if (with_engine_options) {
    if (options_.min_rows > 0) text += " MIN_ROWS=" + std::to_string(options_.min_rows);
    if (options_.max_rows > 0) text += " MAX_ROWS=" + std::to_string(options_.max_rows);
    if (options_.pack_keys) text += " PACK_KEYS=1";
    if (options_.delay_key_write) text += " DELAY_KEY_WRITE=1";
    static constexpr std::array<const char*, 3> kRowFormats = {"default", "dynamic", "fixed"};
    // Index 0 is the default format and is not written; a value past the table is skipped.
    if (options_.row_format > 0 && options_.row_format < kRowFormats.size()) {
      text += std::string(" ROW_FORMAT=") + kRowFormats.at(options_.row_format);
    }
  }
  if (with_character_set && !options_.character_set.empty()) {
    text += " DEFAULT CHARACTER SET " + quote(options_.character_set);
    // A collation is written just behind a character set; without one it is left out.
    if (!options_.collation.empty()) text += " COLLATE " + quote(options_.collation);
  }
  // Each option above brings a leading blank, and the first one is cut here. This comes before the
  // merge part, whose leading line break has to stay.
  text = std::string(TrimBlanks(text));
  if (IsMergeEngine()) {
    static constexpr std::array<const char*, 3> kInsertMethods = {"NO", "FIRST", "LAST"};
    std::vector<std::string> sources;
    for (const TMySQLMergeSource& source : options_.merge_sources) {
      // A source without a schema is written by its table name alone: `t1`, otherwise `db`.`t1`.
      sources.push_back(source.schema.empty() ? quote(source.table)
                                              : quote(source.schema) + "." + quote(source.table));
    }
    text += "\r\n  UNION=(" + Join(sources, ", ") + ") INSERT_METHOD=" +
            kInsertMethods.at(std::min<std::size_t>(options_.insert_method, 2));
  }
  return text;
}

}  // namespace quelmo
