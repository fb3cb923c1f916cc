#include "debugger/mysql/mysql_text_reading.h"

#include <algorithm>
#include <array>
#include <span>

#include "debugger/mysql/mysql_builtin_functions.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/text_memo.h"
#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo {

namespace {

std::size_t TokenEnd(const TToken& token) {
  return static_cast<std::size_t>(token.Position()) + token.GetValue().size();
}

// The quoting rules of a sql_mode, as an index: ANSI_QUOTES 1, backslash escapes 2.
unsigned QuotingRules(std::string_view sql_mode) {
  return (SqlModeHas(sql_mode, "ANSI_QUOTES") ? 1u : 0u) |
         (SqlModeHas(sql_mode, "NO_BACKSLASH_ESCAPES") ? 0u : 2u);
}

// The key of a text read under a sql_mode: the quoting rules first, as the same text reads
// otherwise under others.
std::string ReadingKey(std::string_view text, std::string_view sql_mode) {
  std::string key(1, static_cast<char>('0' + QuotingRules(sql_mode)));
  key.append(text);
  return key;
}

// Building a tokenizer costs more than reading a statement: each thread keeps one per rule.
TMySQLTokenizer& TokenizerFor(std::string_view sql_mode) {
  thread_local std::array<std::unique_ptr<TMySQLTokenizer>, 4> tokenizers;
  std::unique_ptr<TMySQLTokenizer>& tokenizer = tokenizers[QuotingRules(sql_mode)];
  if (!tokenizer) tokenizer = CreateRoutineTokenizer({}, sql_mode);
  return *tokenizer;
}

// Built-in functions (and the words that may stand before a parenthesis in an expression:
// operators, and the types of CAST and CONVERT) that compute a value and change nothing.
// Anything else called (a stored function, a sequence, a lock, LAST_INSERT_ID(n), ROW_COUNT())
// may have an effect or read one.
constexpr std::string_view kEffectFreeCalls[] = {
    "ABS", "ACOS", "ADDDATE", "ADDTIME", "AND", "AS", "ASCII", "ASIN", "ATAN", "ATAN2",
    "BETWEEN", "BIN", "BINARY", "BIT_COUNT", "BIT_LENGTH", "CASE", "CAST", "CEIL", "CEILING",
    "CHAR", "CHARACTER_LENGTH", "CHARSET", "CHAR_LENGTH", "COALESCE", "COERCIBILITY",
    "COLLATION", "CONCAT", "CONCAT_WS", "CONV", "CONVERT", "COS", "COT", "CRC32", "CURDATE",
    "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURTIME", "DATE", "DATEDIFF",
    "DATETIME", "DATE_ADD", "DATE_FORMAT", "DATE_SUB", "DAY", "DAYNAME", "DAYOFMONTH",
    "DAYOFWEEK", "DAYOFYEAR", "DEC", "DECIMAL", "DEGREES", "DIV", "DOUBLE", "ELSE", "ELT",
    "EXP", "EXTRACT", "FIELD", "FIND_IN_SET", "FLOAT", "FLOOR", "FORMAT", "FROM_DAYS",
    "FROM_UNIXTIME", "GREATEST", "HEX", "HOUR", "IF", "IFNULL", "IN", "INSERT", "INSTR", "INT",
    "INTEGER", "INTERVAL", "IS", "ISNULL", "LAST_DAY", "LCASE", "LEAST", "LEFT", "LENGTH",
    "LIKE", "LN", "LOCATE", "LOG", "LOG10", "LOG2", "LOWER", "LPAD", "LTRIM", "MAKEDATE",
    "MAKETIME", "MICROSECOND", "MID", "MINUTE", "MOD", "MONTH", "MONTHNAME", "NCHAR", "NOT",
    "NOW", "NULLIF", "NUMERIC", "OCT", "OCTET_LENGTH", "OR", "ORD", "PERIOD_ADD", "PERIOD_DIFF",
    "PI", "POSITION", "POW", "POWER", "QUARTER", "QUOTE", "RADIANS", "REGEXP", "REPEAT",
    "REPLACE", "REVERSE", "RIGHT", "RLIKE", "ROUND", "RPAD", "RTRIM", "SECOND", "SEC_TO_TIME",
    "SIGN", "SIGNED", "SIN", "SPACE", "SQRT", "STRCMP", "STR_TO_DATE", "SUBDATE", "SUBSTR",
    "SUBSTRING", "SUBSTRING_INDEX", "SUBTIME", "TAN", "THEN", "TIME", "TIMEDIFF", "TIMESTAMP",
    "TIMESTAMPADD", "TIMESTAMPDIFF", "TIME_TO_SEC", "TO_DAYS", "TRIM", "TRUNCATE", "UCASE",
    "UNHEX", "UNIX_TIMESTAMP", "UNSIGNED", "UPPER", "VARCHAR", "WEEK", "WEEKDAY", "WHEN", "XOR",
    "YEAR",
};

// Words that read tables, assign or take a sequence's next value.
constexpr std::string_view kEffectWords[] = {"SELECT", "WITH", "VALUES", "VALUE", "TABLE"};

// Words of a query's own that stand before a parenthesis.
constexpr std::string_view kQueryWords[] = {
    "ALL",  "AND", "ANY",    "AS",   "BETWEEN", "CASE",  "ELSE",      "EXISTS", "FROM",
    "IF",   "IN",  "IS",     "JOIN", "LIKE",    "NOT",   "ON",        "OR",     "OVER",
    "SELECT", "SOME", "THEN", "UNION", "USING", "VALUES", "WHEN", "WHERE", "XOR"};

// Built-in functions that change the session or wait: a read calling them is not sent again.
constexpr std::string_view kEffectBuiltIns[] = {
    "BENCHMARK",        "GET_LOCK", "LAST_INSERT_ID", "MASTER_GTID_WAIT", "MASTER_POS_WAIT",
    "NEXTVAL",          "RELEASE_ALL_LOCKS", "RELEASE_LOCK", "SETVAL", "SLEEP"};

bool IsOneOf(const TToken& token, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return token.IsValue(word); });
}

bool IsNamed(const TToken& token) {
  return token.Kind() == TokenKind::Word || token.Kind() == TokenKind::Ident ||
         (token.Kind() == TokenKind::Quoted && token.GetValue().starts_with('`'));
}

// The session variable a word names (@@x, @@session.x, @@local.x), in upper case; empty for
// anything else.
std::string SessionVariableName(const TToken& word) {
  const std::string& text = word.GetValue();
  if (word.Kind() != TokenKind::Word || !text.starts_with("@@")) return {};
  std::string name = UpperAscii(std::string_view(text).substr(2));
  for (const char* scope : {"SESSION.", "LOCAL."}) {
    if (name.starts_with(scope)) name.erase(0, std::string_view(scope).size());
  }
  return name;
}

void ReadEngineValues(TMySQLTextReading& reading) {
  const TTokenString& tokens = reading.Tokens;
  for (int i = 0; i < tokens.Count(); ++i) {
    const TToken& word = tokens[i];
    const std::string variable = SessionVariableName(word);
    if (variable == "AUTOCOMMIT" || variable == "WARNING_COUNT" || variable == "ERROR_COUNT") {
      reading.EngineValues.push_back(
          {static_cast<std::size_t>(word.Position()), TokenEnd(word), variable, false});
    }
  }
  // Written as the server reads a call: no blank before "(".
  for (int i = 0; i + 2 < tokens.Count(); ++i) {
    const TToken& word = tokens[i];
    if (word.Kind() != TokenKind::Word || !word.IsValueOneOf({"ROW_COUNT", "FOUND_ROWS"})) continue;
    if (!tokens.IsTokenValue(i + 1, "(") || !tokens.IsTokenValue(i + 2, ")")) continue;
    if (static_cast<std::size_t>(tokens[i + 1].Position()) != TokenEnd(word)) continue;
    if (tokens.IsTokenValue(i - 1, ".")) continue;
    reading.EngineValues.push_back({static_cast<std::size_t>(word.Position()),
                                    TokenEnd(tokens[i + 2]), UpperAscii(word.GetValue()), true});
  }
  std::sort(reading.EngineValues.begin(), reading.EngineValues.end(),
            [](const TEngineValuePlace& a, const TEngineValuePlace& b) { return a.Begin < b.Begin; });
}

void ReadRowNumbers(TMySQLTextReading& reading) {
  const TTokenString& tokens = reading.Tokens;
  std::vector<bool> in_query{false};  // per open parenthesis
  for (int i = 0; i < tokens.Count(); ++i) {
    const TToken& token = tokens[i];
    if (token.Kind() == TokenKind::Symbol) {
      if (token.IsValue("(")) in_query.push_back(in_query.back());
      if (token.IsValue(")") && in_query.size() > 1) in_query.pop_back();
      continue;
    }
    if (token.Kind() != TokenKind::Word) continue;
    if (token.IsValue("SELECT")) in_query.back() = true;
    if (in_query.back() || !token.IsValue("ROWNUM") || tokens.IsTokenValue(i - 1, ".")) continue;
    if (!tokens.IsTokenValue(i + 1, "(") || !tokens.IsTokenValue(i + 2, ")")) continue;
    reading.RowNumbersOutsideQueries.emplace_back(static_cast<std::size_t>(token.Position()),
                                                  TokenEnd(tokens[i + 2]));
  }
}

void ReadCalls(TMySQLTextReading& reading) {
  const TTokenString& tokens = reading.Tokens;
  bool effect_free = reading.EngineValues.empty();
  bool reads_only = true;
  for (int i = 0; i < tokens.Count(); ++i) {
    const TToken& token = tokens[i];
    if (token.Kind() == TokenKind::Symbol && token.IsValue(":=")) {
      effect_free = false;
      reads_only = false;
    }
    if (token.Kind() == TokenKind::Word && IsOneOf(token, kEffectWords)) effect_free = false;
    if (token.Kind() == TokenKind::Word && token.IsValue("INTO")) reads_only = false;
    if (!IsNamed(token) || !tokens.IsTokenValue(i + 1, "(")) continue;
    reading.CalledNames.push_back(token.GetValue());
    if (token.Kind() != TokenKind::Word || !IsOneOf(token, kEffectFreeCalls)) effect_free = false;
    const bool stored = token.Kind() != TokenKind::Word ||
                        (!IsOneOf(token, kQueryWords) && !IsOneOf(token, kEffectFreeCalls) &&
                         !IsBuiltInFunctionName(token.GetValue()));
    if (stored) reading.StoredCalls.push_back(token.GetValue());
    if (stored || IsOneOf(token, kEffectBuiltIns)) reads_only = false;
  }
  reading.SideEffectFree = effect_free;
  reading.ReadsOnly = reads_only;
}

TMySQLTextReading Read(std::string_view text, std::string_view sql_mode) {
  TMySQLTextReading reading;
  reading.Tokens = TokenizeMySQLText(text, sql_mode);
  reading.NamePlaces =
      FindNamePlaces(std::span(reading.Tokens.begin(), reading.Tokens.end()), 0);
  ReadEngineValues(reading);
  ReadRowNumbers(reading);
  ReadCalls(reading);
  return reading;
}

}  // namespace

TTokenString TokenizeMySQLText(std::string_view text, std::string_view sql_mode) {
  TMySQLTokenizer& tokenizer = TokenizerFor(sql_mode);
  tokenizer.SetText(std::string(text));
  return TTokenString(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
}

std::shared_ptr<const TMySQLTextReading> ReadMySQLText(std::string_view text,
                                                       std::string_view sql_mode) {
  thread_local TTextMemo<TMySQLTextReading> readings;
  return readings.Get(ReadingKey(text, sql_mode), [&] { return Read(text, sql_mode); });
}

std::shared_ptr<const std::vector<TToken>> ReadMySQLBodyTokens(std::string_view body,
                                                              std::string_view sql_mode) {
  // Few routines take part in a run, each body long.
  thread_local TTextMemo<std::vector<TToken>> bodies(64);
  return bodies.Get(ReadingKey(body, sql_mode), [&] {
    // Each token moved into the list as it is read: a body's tokens are many and long.
    TMySQLTokenizer& tokenizer = TokenizerFor(sql_mode);
    tokenizer.SetText(std::string(body));
    std::vector<TToken> tokens;
    for (TToken token = tokenizer.GetNextToken(); token.Kind() != TokenKind::Eof;
         token = tokenizer.GetNextToken()) {
      if (token.Kind() == TokenKind::White || token.Kind() == TokenKind::Comment) continue;
      tokens.push_back(std::move(token));
    }
    return tokens;
  });
}

}  // namespace quelmo
