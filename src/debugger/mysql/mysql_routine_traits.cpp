/*
 * Sorts parsed statements into trait bits. MySQLRoutineTraits joins the bits of the root's
 * statements; MySQLStatementTraits decides by a statement's class, and for one sent to the server
 * as it stands ServerStatementTraits decides by its leading words.
 */
#include "debugger/mysql/mysql_routine_traits.h"

#include <string>
#include <string_view>

#include "debugger/call_checks.h"
#include "debugger/debug_procedure.h"
#include "debugger/dml_command_statements.h"
#include "debugger/mysql/mysql_get_diagnostics.h"
#include "debugger/mysql/mysql_server_statement.h"
#include "debugger/transaction_chain_statements.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

// The statement's first word, upper case; "(" for a bracketed SELECT.
std::string FirstWord(std::string_view text) {
  text = TrimBlanks(text);
  if (text.starts_with('(')) return "(";
  std::size_t end = 0;
  auto word_char = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  while (end < text.size() && word_char(text[end])) ++end;
  // The word ends at the first character that is neither a letter nor an underscore, so "select*"
  // gives "SELECT"; a text starting with another character gives an empty word.
  return UpperAscii(text.substr(0, end));
}

unsigned ServerStatementTraits(const TMyDebugServerStatement& statement) {
  const std::string first = FirstWord(statement.Text);
  if (first == "PREPARE" || first == "DEALLOCATE") return kTraitDynamicSql;
  // The first word is known to be DROP, so four characters can be cut: "DROP PREPARE s" leaves "
  // PREPARE s". Other DROP statements go on to the checks below.
  if (first == "DROP" && SameTextAscii(FirstWord(TrimBlanks(statement.Text).substr(4)), "PREPARE")) {
    return kTraitDynamicSql;
  }
  // Which statement was prepared is not looked up, so EXECUTE counts as possibly returning rows.
  if (first == "EXECUTE") return kTraitDynamicSql | kTraitResultSet;
  for (const char* word : {"(", "SELECT", "WITH", "VALUES", "TABLE", "SHOW", "DESCRIBE", "DESC",
                           "EXPLAIN", "ANALYZE", "CHECK", "CHECKSUM", "OPTIMIZE", "REPAIR"}) {
    if (first == word) return kTraitResultSet;
  }
  if (first == "RESET") return kTraitReset;
  if (first == "FLUSH") return kTraitFlush;
  // Reached only when no leading word above matched, so those statements report their own bits
  // without kTraitCommits.
  return statement.CommitsImplicitly ? unsigned{kTraitCommits} : 0u;
}

}  // namespace

// The first matching class decides, so a class derived from another one tested here has to be
// tested before it.
unsigned MySQLStatementTraits(TInterpretedDebugStatement& statement) {
  if (dynamic_cast<const TDebugDMLCommandStatement*>(&statement) != nullptr) {
    return kTraitChangesData;
  }
  if (const auto* server = dynamic_cast<const TMyDebugServerStatement*>(&statement)) {
    return ServerStatementTraits(*server);
  }
  if (dynamic_cast<const TMyDebugShowDiagnosticsStatement*>(&statement) != nullptr) {
    return kTraitResultSet;
  }
  if (dynamic_cast<const TDebugSetAutocommitStatement*>(&statement) != nullptr) {
    return kTraitSetsAutocommit;
  }
  if (dynamic_cast<const TDebugTransBaseStatement*>(&statement) != nullptr) return kTraitCommits;
  return 0;
}

unsigned MySQLRoutineTraits(TDebugProcedure& root) {
  unsigned traits = 0;
  for (TInterpretedDebugStatement* statement : root.GetStatements()) {
    // A bit once set stays set: an EXECUTE and a FLUSH sent to the server together give the
    // dynamic SQL, result set and flush bits.
    traits |= MySQLStatementTraits(*statement);
  }
  return traits;
}

}  // namespace quelmo
