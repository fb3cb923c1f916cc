#pragma once

#include <memory>
#include <string>

#include "schema/db_search.h"
#include "foundation/sql_tokenizer.h"

namespace quelmo {

class TTokenString;

// The schema text search that reads source texts as SQL tokens, for whole-word matches and
// for leaving out hits inside SQL comments.
//
// Whole words: the search text must match a run of whole tokens. Words inside string literals
// and quoted names count too, and so do words inside comments unless comments are skipped; such a
// hit reports the line the word itself stands on. Substrings without hits in comments: a line
// counts when the search text occurs in it at a place that is not inside a comment.
class TXNR_TokenizedDBSearch : public TXNR_DBSearch {
 public:
  TXNR_TokenizedDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types,
                         TSearchResults& results);
  ~TXNR_TokenizedDBSearch() override;

  // Treats "." as a delimiter between words.
  TSQLTokenizer& Tokenizer() { return *tokenizer_; }

 protected:
  // For a product whose sources need its own dialect of the SQL tokenizer.
  TXNR_TokenizedDBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types,
                         TSearchResults& results, std::unique_ptr<TSQLTokenizer> tokenizer);

  void SearchTokens(IXNR_BaseInterface* object, const std::string& text, TXNR_SearchHitKind kind,
                    IXNR_BaseInterface* sub_object, std::uint8_t flag) override;

 private:
  // Calls `hit` with the 1-based line (counted from `first_line`) of every whole-word find,
  // looking inside string literals, quoted names and (unless skipped) comments as well.
  template <class Hit>
  void FindWholeWords(const TTokenString& tokens, int first_line, const Hit& hit);

  std::unique_ptr<TSQLTokenizer> tokenizer_;
};

}  // namespace quelmo
