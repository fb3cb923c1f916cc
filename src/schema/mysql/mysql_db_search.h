#pragma once

// The schema search of MySQL objects: whole words by the MySQL tokenizer, so "#" comments and
// backquoted names read as the server reads them.

#include "schema/tokenized_db_search.h"

namespace quelmo {

class TMySQLDBSearch : public TXNR_TokenizedDBSearch {
 public:
  TMySQLDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types, TSearchResults& results);
};

}  // namespace quelmo
