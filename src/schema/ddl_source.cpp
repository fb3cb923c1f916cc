/*
 * Keeps one list per object, which an extraction empties only after both option checks, and hands
 * that same list back by reference for the statements added next.
 */
#include "schema/ddl_source.h"

#include "foundation/assertion.h"

namespace quelmo {

TDDLList& TXNR_DDLSource::ExtractDDL(TXNR_DDLOptions options) {
  Assert((options & (kDDLCreate | kDDLModified)) != (kDDLCreate | kDDLModified),
         "Cannot have both CREATE and MODIFIED in ExtractDDL options.");
  Assert(options != 0, "Options can not be empty in ExtractDDL.");
  ddl_list_.Clear();
  return ddl_list_;
}

void TXNR_DDLSource::AddDDL(const std::string& statement, const std::string& caption) {
  ddl_list_.Add(statement, caption);
}

}  // namespace quelmo
