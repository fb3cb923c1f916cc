#include "schema/mysql/mysql_index.h"

namespace quelmo {

std::string JoinColumnNames(const TXNR_StringList& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

TMySQLIndex::TMySQLIndex() : columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing) {}

void TMySQLIndex::MarkNew() {
  TMySQLSchemaObject::MarkNew();
  column_names_.clear();
  columns_.Clear();
}

std::string TMySQLIndex::GetColumnNamesText() {
  return JoinColumnNames(column_names_);
}

void TMySQLIndex::AddColumn(IXNR_Column* column) {
  if (column != nullptr && columns_.IndexOf(column) < 0) columns_.Add(column);
}

}  // namespace quelmo
