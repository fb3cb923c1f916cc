#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo {

// The kind of a statement, told by its leading keyword.
enum TXNR_StatementKind : std::uint8_t {
  skUnknown = 0,  // never returned
  skSelect = 1,   // also the default
  skInsert = 2,
  skUpdate = 3,
  skDelete = 4,
  skDDL = 5,  // DDL and session statements
  skCall = 6,
  skStartTransaction = 7,
  skCommit = 8,
  skRollback = 9,
};

const char* XNR_StatementKindName(TXNR_StatementKind kind);

// The kind from the SQL text's leading keyword (case-insensitive, after leading blanks).
// `datasetRules` adds what a dataset recognises besides: block comments before the keyword are
// skipped, REPLACE counts as insert, SHOW and EXPLAIN as session statements.
TXNR_StatementKind XNR_StatementKindFromText(std::string_view sql, bool datasetRules);

// The text without its /* */ comments; quoted texts ('..', "..", `..`) are kept whole, an
// unclosed comment drops the rest of the text.
std::string XNR_StripBlockComments(std::string_view text);

}  // namespace quelmo
