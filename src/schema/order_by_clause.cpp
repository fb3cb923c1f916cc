#include "schema/order_by_clause.h"

#include "schema/interface_list.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

std::string GetOrderByClause(IInterface* object, bool descending) {
  auto* table = Supports<IXNR_Table>(object);
  if (!table) return {};
  IXNR_PrimaryKeyConstraint* key = table->GetPrimaryKey();
  TXNR_InterfaceList* columns = key ? key->GetColumns() : nullptr;
  // A key without columns would give a bare "order by", which no server accepts.
  if (!columns || !columns->HasItems()) return {};
  std::string clause = "order by\n\r  ";
  for (int i = 0; i < columns->Count(); ++i) {
    if (i > 0) clause += ", ";
    clause += columns->GetItem(i)->GetQuotedName();
    if (descending) clause += " DESC";
  }
  return clause;
}

}  // namespace quelmo
