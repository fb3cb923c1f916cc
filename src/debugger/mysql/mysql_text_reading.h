// What the engine reads of a text of the routine once and keeps for every later step: its
// tokens, where a name would be a variable, where the engine answers a value itself, and what
// the text calls.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/mysql/variable_reference_finder.h"
#include "foundation/token_string.h"

namespace quelmo {

// A value the engine keeps for the routine and writes in where the text reads it: ROW_COUNT()
// and FOUND_ROWS() (Call), @@autocommit, @@warning_count and @@error_count.
struct TEngineValuePlace {
  std::size_t Begin = 0;
  std::size_t End = 0;
  std::string Name;  // upper case: ROW_COUNT, FOUND_ROWS, AUTOCOMMIT, ...
  bool Call = false;
};

struct TMySQLTextReading {
  TTokenString Tokens;  // white space and comments left out
  std::vector<TNamePlace> NamePlaces;
  std::vector<TEngineValuePlace> EngineValues;
  // ROWNUM() outside any query, which is 0 where the routine evaluates an expression itself.
  std::vector<std::pair<std::size_t, std::size_t>> RowNumbersOutsideQueries;
  // Every name written right before "(", as written (a schema's part included).
  std::vector<std::string> CalledNames;
  // Those of them that are no built-in function or word of a query: stored functions.
  std::vector<std::string> StoredCalls;
  // No effect beyond its value: only operators, literals, variables and built-in functions
  // that change nothing (no stored function, subquery, assignment or sequence). Sent again, it
  // gives the same answer and leaves the same state.
  bool SideEffectFree = false;
  // Sent again it reads the same rows and changes nothing: subqueries and built-in functions
  // allowed, but no stored function, assignment, INTO, sequence, lock or wait.
  bool ReadsOnly = false;
};

// The reading of the text under the sql_mode's quoting rules. Each thread keeps the readings
// of the texts it read.
std::shared_ptr<const TMySQLTextReading> ReadMySQLText(std::string_view text,
                                                       std::string_view sql_mode);

// The text's tokens (white space and comments left out) under the sql_mode's quoting rules, by
// a tokenizer each thread keeps per rule; for texts read once.
TTokenString TokenizeMySQLText(std::string_view text, std::string_view sql_mode);

// The tokens of a routine's body in the same way, read once per thread for every activation of
// the routine that is parsed.
std::shared_ptr<const std::vector<TToken>> ReadMySQLBodyTokens(std::string_view body,
                                                              std::string_view sql_mode);

}  // namespace quelmo
