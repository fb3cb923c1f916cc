/*
 * Keeps a key as an ordered list of column names and, beside it, a list of the column objects
 * those names resolve to. The names are the lasting record; the object list is built from them by
 * GetColumns and may be dropped and rebuilt. The primary key adds a mark on its resolved columns
 * after loading and the ALTER TABLE statements.
 */
#include "schema/mysql/mysql_unique_constraint.h"

#include <algorithm>

#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_key_columns.h"

namespace quelmo {

void TMySQLUniqueConstraint::MarkNew() {
  TMySQLConstraint::MarkNew();
  column_names_.clear();
  columns_.reset();
}

void TMySQLUniqueConstraint::EndLoad() {
  IXNR_Relation* table = GetRelation();
  if (IsNew() && table != nullptr && table->IsClone()) columns_.reset();
  TMySQLConstraint::EndLoad();
}

TXNR_Owned<IXNR_BaseInterface> TMySQLUniqueConstraint::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLConstraint::Clone();
  auto* clone = dynamic_cast<TMySQLUniqueConstraint*>(copy.get());
  clone->BeginLoad();
  // Only the names are copied; the copy resolves its own columns when GetColumns is first called.
  clone->column_names_ = column_names_;
  clone->index_name_ = index_name_;
  clone->EndLoad();
  return copy;
}

TXNR_InterfaceList* TMySQLUniqueConstraint::GetColumns() {
  if (columns_ != nullptr) return columns_.get();
  auto list =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing);
  ResolveColumns(column_names_, *list, ClassName());
  // Stored only once every name is resolved: if ResolveColumns raises, columns_ stays null and the
  // next call tries again.
  columns_ = std::move(list);
  return columns_.get();
}

void TMySQLUniqueConstraint::AddColumn(IXNR_Column* column) {
  if (column == nullptr) return;
  // The name goes in first. If the list is not built yet, GetColumns resolves it with the new name
  // included, and the Contains check keeps the column from being added twice.
  AddKeyColumnName(column_names_, column);
  TXNR_InterfaceList* columns = GetColumns();
  if (!columns->Contains(column)) columns->Add(column);
}

void TMySQLUniqueConstraint::RemoveColumn(IXNR_Column* column) {
  RemoveKeyColumn(column_names_, columns_.get(), column);
}

void TMySQLPrimaryKeyConstraint::EndLoad() {
  TMySQLUniqueConstraint::EndLoad();
  // Takes the list only if it is already built, so ending a load does not force the names to be
  // resolved; with no list, no column is marked here.
  TXNR_InterfaceList* columns = ResolvedColumns();
  for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
    if (auto* column = dynamic_cast<TMySQLColumn*>(columns->GetItem(i))) {
      column->LoadInPrimaryKey(true);
    }
  }
}

std::string TMySQLPrimaryKeyConstraint::GetDropStatement() {
  return "ALTER TABLE " + TableText() + " DROP PRIMARY KEY";
}

std::string TMySQLPrimaryKeyConstraint::GetCreateStatement(TXNR_DDLOptions options) {
  // Without a table, or with kDDLStoredColumnNames, the columns are not resolved and ColumnsText
  // gets the stored names alone.
  const bool resolve = GetRelation() != nullptr && (options & kDDLStoredColumnNames) == 0;
  return "ALTER TABLE " + TableText() + " ADD PRIMARY KEY \r\n    (" +
         ColumnsText(GetColumnNames(), resolve ? GetColumns() : nullptr, options) + ")";
}

TDDLList& TMySQLPrimaryKeyConstraint::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLUniqueConstraint::ExtractDDL(options);
  const std::string terminator = (options & kDDLTerminator) ? ";\r\n" : "";
  // Both statements are built before the call, whatever the options ask for, so even a plain drop
  // resolves the columns when there is a table and kDDLStoredColumnNames is not set.
  AddDropAndCreate(*this, options, IsDeleted(), (options & kDDLModified) != 0,
                   {GetDropStatement() + terminator, GetCreateStatement(options) + terminator,
                    "Drop Constraint", "Create Constraint", "Create Constraint"});
  return list;
}

}  // namespace quelmo
