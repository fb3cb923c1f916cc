/*
 * Searches schema objects with a MySQL tokenizer, setting it to the sql_mode of each text before
 * the base class reads that text.
 */
#include "schema/mysql/mysql_db_search.h"

#include <memory>

#include "foundation/mysql_tokenizer.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_routine_text.h"

namespace quelmo {

TMySQLDBSearch::TMySQLDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types,
                               TSearchResults& results)
    : TXNR_TokenizedDBSearch(schema, object_types, results, std::make_unique<TMySQLTokenizer>()) {}

void TMySQLDBSearch::SearchTokens(IXNR_BaseInterface* object, const std::string& text,
                                  TXNR_SearchHitKind kind, IXNR_BaseInterface* sub_object,
                                  std::uint8_t flag) {
  auto* code = dynamic_cast<IMySQLStoredCode*>(object);
  // One tokenizer serves all texts, so the mode is applied on every call, also for objects that
  // are not stored code. Otherwise the mode of the routine searched before would still hold.
  ApplySqlMode(static_cast<TMySQLTokenizer&>(Tokenizer()),
               code != nullptr ? code->GetSqlMode() : std::string());
  TXNR_TokenizedDBSearch::SearchTokens(object, text, kind, sub_object, flag);
}

}  // namespace quelmo
