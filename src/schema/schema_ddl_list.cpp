/*
 * Keeps the statements of a DDL list in the order they were added; reading and deleting check the
 * index first, so a bad one raises EXNR.
 */
#include "schema/schema_ddl_list.h"

#include <utility>

#include "schema/schema_exceptions.h"

namespace quelmo {

void TDDLList::Add(std::string statement, std::string caption) {
  items_.push_back({std::move(statement), std::move(caption)});
}

const TDDLItem& TDDLList::operator[](int index) const {
  XNR_CheckListIndex(index, items_.size());
  return items_[static_cast<std::size_t>(index)];
}

void TDDLList::Delete(int index) {
  XNR_CheckListIndex(index, items_.size());
  // Later items move down one place, so a loop that deletes must not also advance its index.
  items_.erase(items_.begin() + index);
}

}  // namespace quelmo
