#include "schema/mysql/mysql_constraint.h"

#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

void AddColumnOnce(TXNR_InterfaceList& columns, IXNR_Column* column) {
  if (column != nullptr && columns.IndexOf(column) < 0) columns.Add(column);
}

}  // namespace

TXNR_ReferentialRule ParseReferentialRule(const std::string& text) {
  if (SameTextAscii(text, "CASCADE")) return TXNR_ReferentialRule::Cascade;
  if (SameTextAscii(text, "SET NULL")) return TXNR_ReferentialRule::SetNull;
  return TXNR_ReferentialRule::NoAction;
}

void TMySQLConstraint::SetRelation(IXNR_Relation* relation) {
  relation_ = relation;
  if (Supports<IXNR_Table>(relation) != nullptr) relation_name_ = relation->GetName();
}

TMySQLUniqueConstraint::TMySQLUniqueConstraint()
    : columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing) {}

void TMySQLUniqueConstraint::MarkNew() {
  TMySQLConstraint::MarkNew();
  column_names_.clear();
  columns_.Clear();
}

void TMySQLUniqueConstraint::AddColumn(IXNR_Column* column) {
  AddColumnOnce(columns_, column);
}

TMySQLForeignKeyConstraint::TMySQLForeignKeyConstraint()
    : columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing),
      referenced_columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing) {}

void TMySQLForeignKeyConstraint::MarkNew() {
  TMySQLConstraint::MarkNew();
  column_names_.clear();
  referenced_column_names_.clear();
  columns_.Clear();
  referenced_columns_.Clear();
}

void TMySQLForeignKeyConstraint::AddColumnPair(const std::string& column,
                                               const std::string& referenced_column) {
  column_names_.push_back(column);
  referenced_column_names_.push_back(referenced_column);
}

void TMySQLForeignKeyConstraint::AddColumn(IXNR_Column* column) {
  AddColumnOnce(columns_, column);
}

}  // namespace quelmo
