/*
 * Reads the columns of a MySQL table or view on first use and gathers the triggers and indexes
 * that belong to it. GetColumns fetches rows through the object's metadata cursor, fills a
 * separate list from them and adopts it once it is complete; later calls return that same list.
 * From then on the schema listens to the list, and SetSchema, ForgetColumns and the destructor
 * take that listener off again. Columns taken out move to a second owning list, so pointers held
 * by callers stay valid until the relation is destroyed.
 */
#include "schema/mysql/mysql_relation.h"

#include <algorithm>

#include "db/connection.h"
#include "db/cursor.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/mysql/mysql_character_set.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_metadata_rows.h"
#include "schema/mysql/mysql_sql_mode.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// Only the text is lower-cased, so the part must be given in lower case or it is not found.
bool Contains(const std::string& text, std::string_view part) {
  return LowerAscii(text).find(part) != std::string::npos;
}

// The field names of the two statements that describe columns.
struct TColumnFields {
  std::string_view name, type, nullable, key, default_value, extra, collation;
};
constexpr TColumnFields kInformationSchemaFields = {
    "COLUMN_NAME",    "COLUMN_TYPE", "IS_NULLABLE",   "COLUMN_KEY",
    "COLUMN_DEFAULT", "EXTRA",       "COLLATION_NAME"};
constexpr TColumnFields kShowColumnsFields = {"Field",   "Type",  "Null",     "Key",
                                              "Default", "Extra", "Collation"};

// MariaDB writes literal defaults quoted and expressions bare; MySQL writes literals bare and
// marks expressions in EXTRA; SHOW COLUMNS of old servers only knows CURRENT_TIMESTAMP.
void ReadDefault(const TMetadataRows& rows, int row, const TColumnFields& fields,
                 bool quoted_literals, TMySQLColumn& column) {
  // SQL NULL means that no default was declared; an explicit DEFAULT NULL on MariaDB arrives as
  // the text NULL and is handled below.
  if (rows.IsNull(row, fields.default_value)) {
    column.LoadDefault(TMySQLDefaultKind::None, {});
    return;
  }
  const std::string text = rows.Text(row, fields.default_value);
  const std::string extra = rows.Text(row, fields.extra);
  // With quoted literals the first character decides: 'abc' in quotes becomes the literal abc,
  // while current_timestamp() or a bare 0 is kept as an expression.
  if (quoted_literals) {
    if (text == "NULL") {
      column.LoadDefault(TMySQLDefaultKind::Null, {});
    } else if (!text.empty() && text.front() == '\'') {
      column.LoadDefault(TMySQLDefaultKind::Literal, MySQLStringLiteralValue(text));
    } else {
      column.LoadDefault(TMySQLDefaultKind::Expression, text);
    }
  } else if (Contains(extra, "default_generated") || StartsWithAscii(text, "CURRENT_TIMESTAMP")) {
    column.LoadDefault(TMySQLDefaultKind::Expression, text);
  } else {
    column.LoadDefault(TMySQLDefaultKind::Literal, text);
  }
}

bool IsGenerated(const std::string& extra) {
  return Contains(extra, "virtual generated") || Contains(extra, "stored generated") ||
         Contains(extra, "persistent");
}

// Virtual is the answer for text that names no stored form, so the caller must have asked
// IsGenerated first.
TMySQLGeneratedStorage GeneratedStorage(const std::string& extra) {
  if (Contains(extra, "stored generated")) return TMySQLGeneratedStorage::Stored;
  if (Contains(extra, "persistent")) return TMySQLGeneratedStorage::Persistent;
  return TMySQLGeneratedStorage::Virtual;
}

std::unique_ptr<TXNR_InterfaceList> NewColumnList() {
  return std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Column, TXNR_ListOwnership::Owning);
}

}  // namespace

TMySQLRelation::TMySQLRelation()
    : removed_columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Owning),
      triggers_(TXNR_ObjectType::Trigger, TXNR_ListOwnership::Viewing),
      indices_(TXNR_ObjectType::Index, TXNR_ListOwnership::Viewing) {}

TMySQLRelation::~TMySQLRelation() {
  StopListening();
}

// Both pointers are cleared after use, so a second call does nothing; SetSchema and the destructor
// can each call it whatever was registered before.
void TMySQLRelation::StopListening() {
  if (listened_schema_ != nullptr) listened_schema_->RemoveListListener(this);
  listened_schema_ = nullptr;
  if (columns_ != nullptr && columns_listener_ != nullptr) {
    columns_->RemoveListener(columns_listener_);
  }
  columns_listener_ = nullptr;
}

void TMySQLRelation::SetSchema(IXNR_Schema* schema) {
  if (schema == GetSchema()) return;
  // Noted before StopListening clears the pointer. It tells whether the gathered triggers came
  // from the old schema and must be dropped.
  const bool listened = listened_schema_ != nullptr;
  StopListening();
  if (listened) ForgetTriggers();
  TMySQLDBObject::SetSchema(schema);
  // Without a column list there is nothing to listen to yet; AdoptColumns registers the new schema
  // when the list comes.
  if (columns_ == nullptr) return;
  columns_listener_ = Supports<IXNR_ListListener>(schema);
  if (columns_listener_ != nullptr) columns_->AddListener(columns_listener_);
}

void TMySQLRelation::AddOnce(TXNR_InterfaceList& list, IXNR_BaseInterface* item) {
  if (item != nullptr && !list.Contains(item)) list.Add(item);
}

// Makes an empty list when there is none and does not ask the server, unlike GetColumns.
TXNR_InterfaceList& TMySQLRelation::ColumnList() {
  return columns_ != nullptr ? *columns_ : AdoptColumns(NewColumnList());
}

// A relation adopts a list only while it has none. Replacing one directly would leave the schema
// registered on a destroyed list, so ForgetColumns has to come first.
TXNR_InterfaceList& TMySQLRelation::AdoptColumns(std::unique_ptr<TXNR_InterfaceList> list) {
  Assert(columns_ == nullptr);
  columns_ = std::move(list);
  columns_listener_ = Supports<IXNR_ListListener>(GetSchema());
  if (columns_listener_ != nullptr) columns_->AddListener(columns_listener_);
  return *columns_;
}

bool TMySQLRelation::IsOffline() {
  IXNR_Schema* schema = GetSchema();
  const auto database = schema != nullptr ? schema->GetDatabase() : nullptr;
  return database != nullptr && database->GetUseType() == 1;
}

void TMySQLRelation::ForgetColumns() {
  if (columns_ == nullptr) return;
  // The listener goes first, so the schema does not take the emptying of the list for columns
  // being dropped.
  if (columns_listener_ != nullptr) columns_->RemoveListener(columns_listener_);
  columns_listener_ = nullptr;
  while (columns_->Count() > 0) {
    removed_columns_.Add(columns_->Remove(columns_->GetItem(columns_->Count() - 1)));
  }
  columns_.reset();
}

TXNR_InterfaceList* TMySQLRelation::GetColumns() {
  if (columns_ != nullptr) return columns_.get();
  auto* schema = dynamic_cast<TMySQLSchema*>(GetSchema());
  if (IsNew() || IsOffline() || changed_notified_ || schema == nullptr) return &ColumnList();
  auto list = NewColumnList();
  // The rows go into a local list that is adopted only after the whole load. If the load throws,
  // columns_ stays null and the next call tries again, and the schema gets no event for each
  // column read.
  LoadColumns(*schema, *list);
  return &AdoptColumns(std::move(list));
}

// Reads the rows into memory and closes the cursor, which is shared with the object's other
// metadata reads. The session's sql_mode comes as an extra field of the same SELECT, so no second
// statement is needed; on the SHOW path ansi_quotes is false.
TMetadataRows TMySQLRelation::ReadColumnRows(TMySQLSchema& schema, bool& from_show,
                                             bool& ansi_quotes) {
  const std::string& name = GetName();
  from_show = schema.ServerVersionLevel() < TMySQLServerVersion::V5;
  const std::string sql =
      from_show
          ? "SHOW FULL COLUMNS FROM " + schema.QuotedSchema() + "." +
                schema.QuoteIdentifier(name, {}, false)
          : "SELECT *, @@SESSION.sql_mode AS SESSION_SQL_MODE FROM information_schema.COLUMNS "
            "WHERE " +
                schema.SchemaMatch("TABLE_SCHEMA") + " AND " +
                schema.ExactMatch("TABLE_NAME", name) + " ORDER BY ORDINAL_POSITION";
  TXNR_Cursor& cursor = GetMetadataCursor();
  cursor.SetSQLText(sql);
  try {
    cursor.Open();
    TMetadataRows rows = TMetadataRows::ReadAll(cursor);
    cursor.Close();
    ansi_quotes = !from_show && rows.Count() > 0 &&
                  SqlModeHas(rows.Text(0, "SESSION_SQL_MODE"), "ANSI_QUOTES");
    return rows;
  } catch (...) {
    // The cursor must also be closed after a failure, since the object keeps it for its next read.
    try {
      cursor.Close();
    } catch (...) {  // the statement's own error is the one to report
    }
    throw;
  }
}

// Turns each row into a column, with the field names chosen by the statement that was run. Missing
// rows are an error for a table but not for a view.
void TMySQLRelation::LoadColumns(TMySQLSchema& schema, TXNR_InterfaceList& list) {
  bool from_show = false;
  bool ansi_quotes = false;
  const TMetadataRows rows = ReadColumnRows(schema, from_show, ansi_quotes);
  // A table always has a column: no rows means the relation is gone from the server.
  // A view whose table is gone has no column rows either (the server warns, 1356): it gets
  // no columns, so its text can still be read, checked and mended with ALTER VIEW.
  if (rows.Count() == 0 && GetObjectType() == TXNR_ObjectType::View) return;
  if (rows.Count() == 0) throw EXNR("Table \"" + GetName() + "\" not found.");
  const TColumnFields& fields = from_show ? kShowColumnsFields : kInformationSchemaFields;
  const bool quoted_literals =
      !from_show && schema.GetConnection()->GetServerVersion().find("MariaDB") != std::string::npos;
  for (int row = 0; row < rows.Count(); ++row) {
    auto column = XNR_MakeOwned<TMySQLColumn>();
    column->BeginLoad();
    column->SetRelation(this);
    column->SetName(rows.Text(row, fields.name));
    // The position is the row's place counted from 1, not the server's ordinal, so it relies on
    // the order in which the statement returns the rows.
    column->SetPosition(static_cast<std::int16_t>(row + 1));
    column->LoadUnderAnsiQuotes(ansi_quotes);
    const std::string nullable = rows.Text(row, fields.nullable);
    // Anything but YES or Y counts as NOT NULL, an empty text included.
    column->SetNotNull(nullable != "YES" && nullable != "Y");
    const std::string type = rows.Text(row, fields.type);
    column->ParseTypeText(type);
    ReadDefault(rows, row, fields, quoted_literals, *column);
    column->SetInPrimaryKey(rows.Text(row, fields.key) == "PRI");
    const std::string extra = rows.Text(row, fields.extra);
    column->SetAutoIncrement(Contains(extra, "auto_increment"));
    column->SetOnUpdateCurrentTimestamp(Contains(extra, "on update current_timestamp"));
    if (IsGenerated(extra)) {
      column->LoadComputedSource(rows.Text(row, "GENERATION_EXPRESSION"), GeneratedStorage(extra));
    }
    const std::string collation = rows.Text(row, fields.collation);
    std::string character_set = from_show ? std::string() : rows.Text(row, "CHARACTER_SET_NAME");
    // SHOW FULL COLUMNS has no character set field, so the set is derived from the collation. A
    // column without a collation, such as a number, gets neither and keeps its bare type text.
    if (from_show && !collation.empty() && collation != "NULL") {
      character_set = CharacterSetOfCollation(collation);
    }
    std::string server_type = type;
    if (!character_set.empty()) {
      column->SetCharacterSet(character_set);
      column->SetCollation(collation);
      // For example, varchar(20) in utf8 with utf8_general_ci gives "varchar(20) CHARACTER SET
      // utf8 COLLATE utf8_general_ci". The text keeps the server's own type name even when the
      // datatype below becomes a national one.
      server_type += " CHARACTER SET " + character_set + " COLLATE " + collation;
      // Both names of the three-byte set turn Char into NChar and VarChar into NVarChar. This has
      // to follow ParseTypeText, whose datatype it replaces; utf8mb4 does not match and keeps Char
      // or VarChar.
      if (SameTextAscii(character_set, "utf8") || SameTextAscii(character_set, "utf8mb3")) {
        if (column->GetDatatype() == TXNR_Datatype::Char) {
          column->SetDatatype(TXNR_Datatype::NChar);
        } else if (column->GetDatatype() == TXNR_Datatype::VarChar) {
          column->SetDatatype(TXNR_Datatype::NVarChar);
        }
      }
    }
    column->SetServerTypeText(server_type);
    column->EndLoad();
    list.Add(TXNR_Owned<IXNR_BaseInterface>(column.release()));
  }
}

TXNR_InterfaceList* TMySQLRelation::GetTriggers() {
  if (!triggers_built_) {
    // Set before the schema is asked, so a call that comes back here during the gathering returns
    // the list as it stands instead of starting over.
    triggers_built_ = true;
    TXNR_InterfaceList* all = GetSchema() != nullptr ? GetSchema()->GetTriggers() : nullptr;
    for (int i = 0; all != nullptr && i < all->Count(); ++i) {
      auto* trigger = Supports<IXNR_Trigger>(all->GetItem(i));
      if (trigger != nullptr && trigger->GetRelationName() == GetName()) AddTrigger(trigger);
    }
    // ForgetTriggers leaves the registration in place, so a second gathering must not register the
    // relation again.
    if (GetSchema() != nullptr && listened_schema_ == nullptr) {
      listened_schema_ = GetSchema();
      listened_schema_->AddListListener(this);
    }
  }
  return &triggers_;
}

void TMySQLRelation::ForgetTriggers() {
  triggers_.Clear();
  triggers_built_ = false;
}

// Three outcomes: a column object already in the list is left alone, a second column of a listed
// name is not taken but marks the relation modified, and a new one is appended with this relation
// as its owner. The lookup goes through GetColumns, so it may read the server first.
void TMySQLRelation::AddColumn(TXNR_Owned<IXNR_Column> column) {
  TXNR_InterfaceList* columns = GetColumns();
  if (columns->Contains(column.get())) {
    (void)column.release();  // listed already: the list owns it
    return;
  }
  const std::string name = column->GetName();
  if (!name.empty() && columns->FindByName(name, false) != nullptr) {
    MarkModified();
    return;
  }
  column->SetRelation(this);
  columns->Add(TXNR_Owned<IXNR_BaseInterface>(column.release()));
  MarkModified();
}

// The column stays alive among the removed ones: callers may still hold it.
void TMySQLRelation::RemoveColumn(IXNR_Column* column) {
  TXNR_Owned<IXNR_BaseInterface> removed = ColumnList().Remove(column);
  if (removed != nullptr) removed_columns_.Add(std::move(removed));
  MarkModified();
}

// Does not mark the relation modified, because GetTriggers also uses it while gathering.
void TMySQLRelation::AddTrigger(IXNR_Trigger* trigger) {
  AddOnce(triggers_, trigger);
}

void TMySQLRelation::RemoveTrigger(IXNR_Trigger* trigger) {
  (void)triggers_.Remove(trigger);
  MarkModified();
}

void TMySQLRelation::AddIndex(IXNR_Index* index) {
  AddOnce(indices_, index);
}

void TMySQLRelation::RemoveIndex(IXNR_Index* index) {
  (void)indices_.Remove(index);
}

void TMySQLRelation::SortColumnsByPosition() {
  if (columns_ == nullptr) return;
  columns_->Sort([](IInterface* a, IInterface* b) {
    const int pa = Supports<IXNR_Column>(a)->GetPosition();
    const int pb = Supports<IXNR_Column>(b)->GetPosition();
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
  });
}

void TMySQLRelation::NotifyChanged() {
  // The flag is raised after the base has notified, so a listener that asks for the columns during
  // the notification can still cause a read. Later calls to GetColumns answer from the relation's
  // own list.
  TMySQLDBObject::NotifyChanged();
  changed_notified_ = true;
}

// Copies the columns too, reading them from the server first if this relation has not done so. The
// copies are collected in a list of their own and then adopted, which requires that the base clone
// comes without a column list.
TXNR_Owned<IXNR_BaseInterface> TMySQLRelation::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLDBObject::Clone();
  auto* clone = dynamic_cast<TMySQLRelation*>(copy.get());
  clone->BeginLoad();
  BeginLoad();
  auto columns = NewColumnList();
  TXNR_InterfaceList* own = GetColumns();
  for (int i = 0; i < own->Count(); ++i) {
    TXNR_Owned<IXNR_BaseInterface> column = own->GetItem(i)->Clone();
    // A cloned column must point to the new relation, not to the one it was copied from.
    Supports<IXNR_Column>(column.get())->SetRelation(clone);
    columns->Add(std::move(column));
  }
  clone->AdoptColumns(std::move(columns));
  EndLoad();
  clone->EndLoad();
  return copy;
}

// Merges the source's columns into this relation by name, and only when both lists exist;
// otherwise the base's part is all that is copied. With own columns a, b and source columns b, c,
// column b is assigned in place, c is cloned and a moves to the removed ones. Assigning in place
// keeps pointers to b valid.
void TMySQLRelation::Assign(IXNR_BaseInterface* source) {
  TMySQLDBObject::Assign(source);
  auto* other = dynamic_cast<TMySQLRelation*>(source);
  if (other == nullptr || other->columns_ == nullptr || columns_ == nullptr) return;
  BeginLoad();
  for (int i = 0; i < other->columns_->Count(); ++i) {
    IXNR_BaseInterface* column = other->columns_->GetItem(i);
    if (IXNR_BaseInterface* own = columns_->FindByName(column->GetName(), false)) {
      own->Assign(column);
    } else {
      TXNR_Owned<IXNR_BaseInterface> copy = column->Clone();
      Supports<IXNR_Column>(copy.get())->SetRelation(this);
      columns_->Add(std::move(copy));
    }
  }
  // Runs backwards, since taking out an item shifts those behind it.
  for (int i = columns_->Count() - 1; i >= 0; --i) {
    const std::string name = columns_->GetItem(i)->GetName();
    if (other->columns_->FindByName(name, false) == nullptr) {
      removed_columns_.Add(columns_->RemoveByPlainName(name));
    }
  }
  EndLoad();
}

const TXNR_ValidationMessages& TMySQLRelation::Validate() {
  TMySQLDBObject::Validate();
  // Checks the columns read so far; validating does not load the list.
  for (int i = 0; columns_ != nullptr && i < columns_->Count(); ++i) {
    if (auto* column = dynamic_cast<TXNR_BaseObject*>(columns_->GetItem(i))) {
      AddValidationMessages(column->Validate());
    }
  }
  return GetValidationMessages();
}

}  // namespace quelmo
