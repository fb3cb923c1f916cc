#include "schema/mysql/mysql_table.h"

namespace quelmo {

TMySQLTable::TMySQLTable()
    : constraints_(TXNR_ObjectType::Constraint, TXNR_ListOwnership::Viewing),
      foreign_keys_(TXNR_ObjectType::Constraint, TXNR_ListOwnership::Viewing) {}

void TMySQLTable::MarkNew() {
  TMySQLRelation::MarkNew();
  merge_sources_.clear();
  insert_method_ = 0;
}

IXNR_PrimaryKeyConstraint* TMySQLTable::GetPrimaryKey() {
  for (int i = 0; i < constraints_.Count(); ++i) {
    if (auto* key = Supports<IXNR_PrimaryKeyConstraint>(constraints_.GetItem(i))) return key;
  }
  return nullptr;
}

void TMySQLTable::AddConstraint(IXNR_Constraint* constraint) {
  AddOnce(constraints_, constraint);
  if (constraint != nullptr && constraint->GetConstraintKind() == TXNR_ConstraintKind::ForeignKey) {
    AddOnce(foreign_keys_, constraint);
  }
}

void TMySQLTable::RemoveConstraint(IXNR_Constraint* constraint) {
  (void)constraints_.Remove(constraint);
  (void)foreign_keys_.Remove(constraint);
}

void TMySQLTable::ForgetConstraints() {
  constraints_.Clear();
  foreign_keys_.Clear();
}

}  // namespace quelmo
