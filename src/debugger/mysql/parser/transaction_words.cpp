#include "debugger/mysql/parser/transaction_words.h"

#include <string>
#include <vector>

#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace quelmo {

namespace {

// The SET items' names: after SET and after each comma at depth 0, past SESSION, LOCAL,
// GLOBAL and an @@ prefix; lower-cased.
std::vector<std::string> SetNames(const TTokenString& tokens) {
  std::vector<std::string> names;
  int depth = 0;
  bool at_item = true;
  for (int i = 1; i < tokens.Count(); ++i) {
    const TToken& token = tokens[i];
    if (token.IsValue("(")) ++depth;
    if (token.IsValue(")")) --depth;
    if (depth == 0 && token.IsValue(",")) {
      at_item = true;
      continue;
    }
    if (!at_item || token.IsValueOneOf({"SESSION", "LOCAL", "GLOBAL"})) continue;
    at_item = false;
    std::string name = LowerAscii(token.GetValue());
    for (const std::string_view prefix : {"@@session.", "@@local.", "@@global.", "@@"}) {
      if (name.starts_with(prefix)) {
        name.erase(0, prefix.size());
        break;
      }
    }
    if (name.size() > 1 && name.front() == '`') name = name.substr(1, name.size() - 2);
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace

bool CommitsImplicitly(const TToken& first, const TToken& second, const TToken& fourth) {
  if (!first.IsValueOneOf({"CREATE", "ALTER", "DROP", "RENAME", "TRUNCATE", "GRANT", "REVOKE",
                           "ANALYZE", "CHECK", "OPTIMIZE", "REPAIR", "FLUSH"})) {
    return false;
  }
  if (second.IsValue("TEMPORARY") || (first.IsValue("DROP") && second.IsValue("PREPARE"))) {
    return false;
  }
  // CREATE OR REPLACE TEMPORARY TABLE
  return !(second.IsValue("OR") && fourth.IsValue("TEMPORARY"));
}

std::string RefusedAdHocStatement(std::string_view sql, bool run_under_way) {
  TMySQLTokenizer tokenizer{std::string(sql)};
  tokenizer.SetBackslashEscapes(true);
  const TTokenString tokens(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  if (tokens.IsEmpty()) return {};
  const TToken none;
  auto at = [&](int index) -> const TToken& {
    return tokens.IsValidIndex(index) ? tokens[index] : none;
  };
  const TToken& first = tokens[0];
  if (first.IsValue("SET")) {
    if (at(1).IsValueOneOf({"NAMES", "CHARACTER", "CHARSET"})) {
      return "A change of the connection's character set is not sent: the client would read "
             "the server's replies in the wrong set.";
    }
    for (const std::string& name : SetNames(tokens)) {
      if (name.starts_with("character_set_")) {
        return "A change of " + name +
               " is not sent: the client would read the server's replies in the wrong set.";
      }
      if (run_under_way && name == "autocommit") {
        return "A SET of autocommit is not sent while a run is under way: it would end the "
               "debugging transaction.";
      }
    }
    return {};
  }
  if (!run_under_way) return {};
  if (first.IsValueOneOf(
          {"START", "BEGIN", "COMMIT", "ROLLBACK", "RELEASE", "LOCK", "UNLOCK", "XA"}) ||
      CommitsImplicitly(first, at(1), at(3))) {
    return "\"" + first.GetValue() +
           "\" is not sent while a run is under way: it would end the debugging transaction. "
           "Reset the run first.";
  }
  return {};
}

}  // namespace quelmo
