#include "schema/mysql/mysql_db_search.h"

#include <memory>

#include "foundation/mysql_tokenizer.h"

namespace quelmo {

TMySQLDBSearch::TMySQLDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types,
                               TSearchResults& results)
    : TXNR_TokenizedDBSearch(schema, object_types, results, std::make_unique<TMySQLTokenizer>()) {}

}  // namespace quelmo
