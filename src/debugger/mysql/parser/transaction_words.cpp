#include "debugger/mysql/parser/transaction_words.h"

#include <string>
#include <vector>

#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace quelmo {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a statement as the server's lexer does, for what the guards look at: comments go, and
// what an executable comment holds (`/*! */`, `/*!NNNNN */`, `/*M! */`, `/*M!NNNNNN */`) is
// code. A versioned one is skipped only when the server's version is known and lower than the
// comment's; when unsure, it is code. Quoted texts are kept whole, read with backslash escapes.
class TServerReading {
 public:
  TServerReading(std::string_view sql, int server_version)
      : sql_(sql), server_version_(server_version) {}

  std::string Code() {
    while (at_ < sql_.size()) Step();
    return std::move(code_);
  }

 private:
  bool Ahead(std::string_view text) const { return sql_.substr(at_).starts_with(text); }

  void Step() {
    const char c = sql_[at_];
    if (c == '\'' || c == '"' || c == '`') return Quoted(c);
    if (c == '#' || (Ahead("--") && (at_ + 2 == sql_.size() ||
                                     static_cast<unsigned char>(sql_[at_ + 2]) <= ' '))) {
      const std::size_t end = sql_.find('\n', at_);
      return Skip(end == std::string_view::npos ? sql_.size() : end);
    }
    if (Ahead("/*")) return Comment();
    if (in_code_comment_ && Ahead("*/")) {
      in_code_comment_ = false;
      return Skip(at_ + 2);
    }
    code_ += c;
    ++at_;
  }

  void Quoted(char quote) {
    const std::size_t start = at_++;
    while (at_ < sql_.size()) {
      const char c = sql_[at_++];
      if (c == '\\' && quote != '`' && at_ < sql_.size()) {
        ++at_;
      } else if (c == quote) {
        if (at_ < sql_.size() && sql_[at_] == quote) {
          ++at_;  // a doubled quote stays inside
        } else {
          break;
        }
      }
    }
    code_ += sql_.substr(start, at_ - start);
  }

  void Comment() {
    std::size_t marker = at_ + 2;
    if (sql_.substr(marker).starts_with("!")) {
      marker += 1;
    } else if (sql_.substr(marker, 2) == "M!" || sql_.substr(marker, 2) == "m!") {
      marker += 2;
    } else {
      return Skip(CommentEnd(at_ + 2, 0));
    }
    // Five digits of a version, or six; fewer are code.
    std::size_t digits = 0;
    while (digits < 6 && marker + digits < sql_.size() && IsDigit(sql_[marker + digits])) ++digits;
    if (digits >= 5) {
      const int version = std::stoi(std::string(sql_.substr(marker, digits)));
      if (server_version_ > 0 && version > server_version_) {
        // The server skips it as a comment, one nested comment deep.
        return Skip(CommentEnd(marker + digits, 1));
      }
      marker += digits;
    }
    in_code_comment_ = true;
    Skip(marker);
  }

  // Past the "*/" that ends a comment whose text starts at `from`; nested comments up to
  // `nesting` deep end first.
  std::size_t CommentEnd(std::size_t from, int nesting) const {
    for (std::size_t i = from; i < sql_.size(); ++i) {
      if (nesting > 0 && sql_.substr(i, 2) == "/*") {
        i = CommentEnd(i + 2, nesting - 1) - 1;
      } else if (sql_.substr(i, 2) == "*/") {
        return i + 2;
      }
    }
    return sql_.size();
  }

  // What is skipped separates what stands around it, as a blank.
  void Skip(std::size_t to) {
    code_ += ' ';
    at_ = to;
  }

  std::string_view sql_;
  int server_version_;
  std::size_t at_ = 0;
  bool in_code_comment_ = false;
  std::string code_;
};

// The SET items' names in tokens [from, to): at `from` and after each comma at depth 0, past
// SESSION, LOCAL, GLOBAL and an @@ prefix; lower-cased.
std::vector<std::string> SetNames(const TTokenString& tokens, int from, int to) {
  std::vector<std::string> names;
  int depth = 0;
  bool at_item = true;
  for (int i = from; i < to; ++i) {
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

// Why the SET items in tokens [from, to) may not be sent; empty when they may.
std::string RefusedSetItems(const TTokenString& tokens, int from, int to, bool run_under_way) {
  for (const std::string& name : SetNames(tokens, from, to)) {
    if (name == "names" || name == "character" || name == "charset") {
      return "A change of the connection's character set is not sent: the client would read "
             "the server's replies in the wrong set.";
    }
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

// The index of the FOR that ends the items of SET STATEMENT, or -1.
int StatementFor(const TTokenString& tokens) {
  int depth = 0;
  for (int i = 2; i < tokens.Count(); ++i) {
    if (tokens[i].IsValue("(")) ++depth;
    if (tokens[i].IsValue(")")) --depth;
    if (depth == 0 && tokens[i].IsValue("FOR")) return i;
  }
  return -1;
}

// The tokens of code as TServerReading gives it.
TTokenString CodeTokens(const std::string& code) {
  TMySQLTokenizer tokenizer{code};
  tokenizer.SetBackslashEscapes(true);
  return TTokenString(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
}

// The code after the FOR of SET STATEMENT items FOR statement; empty for any other code.
std::string StatementAfterFor(const std::string& code, const TTokenString& tokens) {
  if (tokens.Count() < 2 || !tokens[0].IsValue("SET") || !tokens[1].IsValue("STATEMENT")) return {};
  const int for_at = StatementFor(tokens);
  if (for_at < 0 || !tokens.IsValidIndex(for_at + 1)) return {};
  return code.substr(static_cast<std::size_t>(tokens[for_at + 1].Position()));
}

bool RollsBackCode(const std::string& code) {
  const TTokenString tokens = CodeTokens(code);
  if (tokens.IsEmpty()) return false;
  if (const std::string statement = StatementAfterFor(code, tokens); !statement.empty())
    return RollsBackCode(statement);
  if (!tokens[0].IsValue("ROLLBACK")) return false;
  // ROLLBACK [WORK] TO [SAVEPOINT] name keeps the transaction.
  for (int i = 1; i < tokens.Count(); ++i)
    if (tokens[i].IsValue("TO")) return false;
  return true;
}

std::string RefusedCode(const std::string& code, bool run_under_way) {
  const TTokenString tokens = CodeTokens(code);
  if (tokens.IsEmpty()) return {};
  const TToken none;
  auto at = [&](int index) -> const TToken& {
    return tokens.IsValidIndex(index) ? tokens[index] : none;
  };
  const TToken& first = tokens[0];
  if (first.IsValue("SET")) {
    // SET STATEMENT items FOR statement: the items hold for that statement only; the
    // statement is what runs.
    if (const int for_at = at(1).IsValue("STATEMENT") ? StatementFor(tokens) : -1; for_at > 0) {
      std::string refused = RefusedSetItems(tokens, 2, for_at, run_under_way);
      if (refused.empty() && tokens.IsValidIndex(for_at + 1))
        refused = RefusedCode(code.substr(static_cast<std::size_t>(tokens[for_at + 1].Position())),
                              run_under_way);
      return refused;
    }
    return RefusedSetItems(tokens, 1, tokens.Count(), run_under_way);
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

std::string RefusedAdHocStatement(std::string_view sql, bool run_under_way, int server_version) {
  return RefusedCode(TServerReading(sql, server_version).Code(), run_under_way);
}

bool RollsBackTransaction(std::string_view sql, int server_version) {
  return RollsBackCode(TServerReading(sql, server_version).Code());
}

}  // namespace quelmo
