#include "schema/mysql/mysql_relation.h"

#include <algorithm>

#include "schema/schema_routine_interfaces.h"

namespace quelmo {

TMySQLRelation::TMySQLRelation()
    : columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Owning),
      triggers_(TXNR_ObjectType::Trigger, TXNR_ListOwnership::Viewing),
      indices_(TXNR_ObjectType::Index, TXNR_ListOwnership::Viewing) {}

void TMySQLRelation::AddOnce(TXNR_InterfaceList& list, IXNR_BaseInterface* item) {
  if (item != nullptr && list.IndexOf(item) < 0) list.Add(item);
}

void TMySQLRelation::AddColumn(TXNR_Owned<IXNR_Column> column) {
  column->SetRelation(this);
  columns_.Add(TXNR_Owned<IXNR_BaseInterface>(column.release()));
}

// The column stays alive among the list's discarded objects: callers may still hold it.
void TMySQLRelation::RemoveColumn(IXNR_Column* column) {
  columns_.AddDiscarded(columns_.Remove(column));
}

void TMySQLRelation::AddTrigger(IXNR_Trigger* trigger) {
  AddOnce(triggers_, trigger);
}

void TMySQLRelation::RemoveTrigger(IXNR_Trigger* trigger) {
  (void)triggers_.Remove(trigger);
}

void TMySQLRelation::AddIndex(IXNR_Index* index) {
  AddOnce(indices_, index);
}

void TMySQLRelation::RemoveIndex(IXNR_Index* index) {
  (void)indices_.Remove(index);
}

void TMySQLRelation::SortColumnsByPosition() {
  columns_.Sort([](IInterface* a, IInterface* b) {
    const int pa = Supports<IXNR_Column>(a)->GetPosition();
    const int pb = Supports<IXNR_Column>(b)->GetPosition();
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
  });
}

}  // namespace quelmo
