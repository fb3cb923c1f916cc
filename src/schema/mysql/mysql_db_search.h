#pragma once

// The schema search of MySQL objects: whole words by the MySQL tokenizer, so "#" comments and
// backquoted names read as the server reads them. Each routine's and trigger's text is read
// under the sql_mode stored with it (its quotes and backslashes mean what they mean to the
// server); every other text under the server's default.

#include "schema/tokenized_db_search.h"

namespace quelmo {

class TMySQLDBSearch : public TXNR_TokenizedDBSearch {
 public:
  TMySQLDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types, TSearchResults& results);

 protected:
  void SearchTokens(IXNR_BaseInterface* object, const std::string& text, TXNR_SearchHitKind kind,
                    IXNR_BaseInterface* sub_object, std::uint8_t flag) override;
};

}  // namespace quelmo
