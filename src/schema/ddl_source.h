#pragma once

#include <string>

#include "schema/schema_interfaces.h"

namespace quelmo {

// The DDL list of a schema or database object. ExtractDDL checks the options and empties the
// list; a product class calls it first, then appends its statements with AddDDL in the order
// in which they are to be run.
class TXNR_DDLSource : public virtual IXNR_DDLSource {
 public:
  TDDLList& GetDDLList() override { return ddl_list_; }
  // Both create and modified, or no option at all, fail an assertion and leave the list as
  // it was.
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  void AddDDL(const std::string& statement, const std::string& caption);

 private:
  TDDLList ddl_list_;
};

}  // namespace quelmo
