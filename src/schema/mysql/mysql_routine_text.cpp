#include "schema/mysql/mysql_routine_text.h"

#include <algorithm>
#include <array>

#include "db/connection.h"
#include "db/cursor.h"
#include "foundation/ascii_text.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/text_encoding.h"
#include "foundation/token_string.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_metadata_rows.h"
#include "schema/mysql/mysql_object.h"
#include "schema/mysql/mysql_sql_mode.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

// The statement's tokens as the server read them under the code's sql_mode.
struct TCodeTokens {
  TCodeTokens(const std::string& text, std::string_view sql_mode) : tokenizer(text) {
    ApplySqlMode(tokenizer, sql_mode);
    tokens = TTokenString(tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
  }
  TMySQLTokenizer tokenizer;
  TTokenString tokens;
};

[[noreturn]] void ThrowIncomplete(std::string_view what) {
  throw EXNR("The server's CREATE " + std::string(what) + " statement could not be read.");
}

std::size_t EndOf(const TToken& token) {
  return static_cast<std::size_t>(token.Position()) + token.GetValue().size();
}

// The text after the token, less the line break the server writes before the body.
std::string TextAfter(const std::string& text, const TToken& token) {
  std::size_t at = EndOf(token);
  if (at < text.size() && text[at] == '\r') ++at;
  if (at < text.size() && text[at] == '\n') ++at;
  return text.substr(at);
}

// The number of tokens of the characteristic that starts at `at`, 0 when none does. A word
// followed by ':' is a label that begins the body.
int CharacteristicLength(const TTokenString& tokens, int at) {
  if (tokens.IsTokenValue(at + 1, ":")) return 0;
  struct TCharacteristic {
    std::string_view first;
    std::string_view second;
    int length;
  };
  static constexpr std::array<TCharacteristic, 9> kCharacteristics = {{
      {"COMMENT", "", 2},
      {"LANGUAGE", "SQL", 2},
      {"NOT", "DETERMINISTIC", 2},
      {"DETERMINISTIC", "", 1},
      {"CONTAINS", "SQL", 2},
      {"NO", "SQL", 2},
      {"READS", "SQL", 3},
      {"MODIFIES", "SQL", 3},
      {"SQL", "SECURITY", 3},
  }};
  for (const TCharacteristic& characteristic : kCharacteristics) {
    if (!tokens.IsTokenValue(at, characteristic.first)) continue;
    if (!characteristic.second.empty() && !tokens.IsTokenValue(at + 1, characteristic.second)) {
      continue;
    }
    if (characteristic.first == "COMMENT" && tokens.IsValidIndex(at + 1) &&
        tokens[at + 1].Kind() != TokenKind::Quoted) {
      return 0;
    }
    return characteristic.length;
  }
  return 0;
}

}  // namespace

void ApplySqlMode(TMySQLTokenizer& tokenizer, std::string_view sql_mode) {
  tokenizer.SetAnsiQuotes(SqlModeHas(sql_mode, "ANSI_QUOTES"));
  tokenizer.SetBackslashEscapes(!SqlModeHas(sql_mode, "NO_BACKSLASH_ESCAPES"));
}

std::string ExtractRoutineBody(const std::string& create_statement, std::string_view sql_mode) {
  const TCodeTokens code(create_statement, sql_mode);
  const TTokenString& tokens = code.tokens;
  int at = 0;
  while (tokens.IsValidIndex(at) && !tokens.IsTokenValue(at, "(")) ++at;
  // The parameter list, to its balanced closing parenthesis.
  int depth = 0;
  for (; tokens.IsValidIndex(at); ++at) {
    if (tokens.IsTokenValue(at, "(")) ++depth;
    if (tokens.IsTokenValue(at, ")") && --depth == 0) break;
  }
  if (!tokens.IsValidIndex(at)) ThrowIncomplete("routine");
  int last = at++;
  // The server prints the RETURNS type on the header's line, each characteristic on its own.
  if (tokens.IsTokenValue(at, "RETURNS")) {
    const int line = tokens[at].Line();
    while (tokens.IsValidIndex(at) && tokens[at].Line() == line) last = at++;
  }
  while (tokens.IsValidIndex(at)) {
    const int length = CharacteristicLength(tokens, at);
    if (length == 0) break;
    at += length;
    last = at - 1;
  }
  if (!tokens.IsValidIndex(last)) ThrowIncomplete("routine");
  return TextAfter(create_statement, tokens[last]);
}

std::string ExtractTriggerBody(const std::string& create_statement, std::string_view sql_mode) {
  const TCodeTokens code(create_statement, sql_mode);
  const TTokenString& tokens = code.tokens;
  int at = 0;
  if (!tokens.FindSequence(0, {"FOR", "EACH", "ROW"}, false, false, at) || at < 0) {
    ThrowIncomplete("TRIGGER");
  }
  at += 2;
  // An order clause printed by servers that keep it is not part of the body.
  if (tokens.IsTokenOneOf(at + 1, {"FOLLOWS", "PRECEDES"}) && tokens.IsValidIndex(at + 3)) {
    at += 2;
  }
  std::size_t start = EndOf(tokens[at]);
  while (start < create_statement.size() && IsBlankChar(create_statement[start])) ++start;
  return create_statement.substr(start);
}

std::string ExtractEventBody(const std::string& create_statement, std::string_view sql_mode) {
  const TCodeTokens code(create_statement, sql_mode);
  const TTokenString& tokens = code.tokens;
  // The first bare DO after the event's name; a quoted name or comment cannot hold one.
  int at = tokens.IndexOfTokenValue("EVENT");
  while (at >= 0 && tokens.IsValidIndex(++at)) {
    if (tokens[at].Kind() == TokenKind::Word && tokens.IsTokenValue(at, "DO")) break;
  }
  if (at < 0 || !tokens.IsValidIndex(at)) ThrowIncomplete("EVENT");
  // The server writes one blank between DO and the statement.
  std::size_t start = EndOf(tokens[at]);
  if (start < create_statement.size() && create_statement[start] == ' ') ++start;
  return create_statement.substr(start);
}

namespace {

// The rows of one SHOW statement on the cursor, closed afterwards.
TMetadataRows ShowRows(TXNR_Cursor& cursor, const std::string& sql) {
  return QueryMetadataRows(cursor, sql, [&cursor] { cursor.Close(); });
}

void RunOnCursor(TXNR_Cursor& cursor, const std::string& sql) {
  cursor.SetSQLText(sql);
  cursor.Execute();
}

// The statement SHOW CREATE shows with the bytes the server keeps, unconverted.
std::string KeptBytes(TXNR_Cursor& cursor, const std::string& show, int field) {
  const TXNR_Connection* connection = cursor.GetConnection();
  const bool mariadb =
      connection != nullptr && connection->GetServerVersion().find("MariaDB") != std::string::npos;
  if (mariadb) {
    return ShowRows(cursor, "SET STATEMENT character_set_results = binary FOR " + show)
        .TextAt(0, field);
  }
  // Elsewhere for the one statement, and back to what the connection had.
  const TMetadataRows before = ShowRows(cursor, "SELECT @@SESSION.character_set_results AS cs");
  const std::string restore =
      "SET character_set_results = " +
      (before.IsNull(0, "cs") ? std::string("NULL") : QuoteMySQLIdentifier(before.Text(0, "cs")));
  RunOnCursor(cursor, "SET character_set_results = binary");
  std::string kept;
  try {
    kept = ShowRows(cursor, show).TextAt(0, field);
  } catch (...) {
    try {
      RunOnCursor(cursor, restore);
    } catch (...) {  // the statement's own error is the one to report
    }
    throw;
  }
  RunOnCursor(cursor, restore);
  return kept;
}

// A character the conversion could not carry arrives as '?', which in every character set a
// client may use is the byte 0x3F and never part of another character.
bool LostCharacters(const std::string& shown, const std::string& kept) {
  return std::count(shown.begin(), shown.end(), '?') > std::count(kept.begin(), kept.end(), '?');
}

}  // namespace

TShownCode ReadShownCode(TXNR_Cursor& cursor, std::string_view kind, const std::string& schema,
                         const std::string& name) {
  const std::string qualified = QuoteMySQLIdentifier(schema) + "." + QuoteMySQLIdentifier(name);
  const std::string show = "SHOW CREATE " + std::string(kind) + " " + qualified;
  const TMetadataRows rows = ShowRows(cursor, show);
  // Procedure, function, trigger: name, sql_mode, statement; an event has its time zone third.
  const int field = kind == "EVENT" ? 3 : 2;
  if (rows.Count() == 0 || rows.TextAt(0, field).empty()) {
    throw EXNR("The text of " + LowerAscii(kind) + " " + qualified +
               " cannot be shown: the server gives it only to its definer and to users with "
               "the right to see routine and trigger texts.");
  }
  TShownCode shown{rows.TextAt(0, field), rows.Text(0, "sql_mode"),
                   LowerAscii(rows.Text(0, "character_set_client")),
                   rows.Text(0, "collation_connection"), rows.Text(0, "Database Collation")};
  const std::string& charset = shown.character_set_client;
  if (charset.empty() || charset == "utf8mb4" || charset == "binary" ||
      shown.statement.find('?') == std::string::npos) {
    return shown;
  }
  std::string kept = KeptBytes(cursor, show, field);
  if (!LostCharacters(shown.statement, kept)) return shown;
  // A utf8mb3 text keeps a 4-byte character as its UTF-8 bytes, which the server reads back
  // as they are when it runs the code.
  if ((charset == "utf8mb3" || charset == "utf8") && IsWellFormedUTF8(kept)) {
    shown.statement = std::move(kept);
    return shown;
  }
  throw EXNR("The text of " + LowerAscii(kind) + " " + qualified +
             " holds bytes that are no character of its character set " + charset +
             ": it cannot be read as the server runs it.");
}

std::string ReadStoredCodeBody(TXNR_Cursor& cursor, std::string_view kind,
                               const std::string& schema, const std::string& name) {
  const TShownCode shown = ReadShownCode(cursor, kind, schema, name);
  if (kind == "EVENT") return ExtractEventBody(shown.statement, shown.sql_mode);
  return kind == "TRIGGER" ? ExtractTriggerBody(shown.statement, shown.sql_mode)
                           : ExtractRoutineBody(shown.statement, shown.sql_mode);
}

namespace {

// The tokens from `first` up to `last` (both included) as one text, one blank where the
// statement had anything between two of them.
std::string JoinTokens(const TTokenString& tokens, int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    if (i > first && static_cast<std::size_t>(tokens[i].Position()) > EndOf(tokens[i - 1])) {
      text += ' ';
    }
    text += tokens[i].GetValue();
  }
  return text;
}

// The number of tokens of the type that starts at `at`: its name (two words for NATIONAL CHAR,
// DOUBLE PRECISION and the like), its arguments, and its attributes.
int TypeTokenCount(const TTokenString& tokens, int at) {
  if (!tokens.IsValidIndex(at)) return 0;
  int i = at + 1;
  if (tokens.IsTokenOneOf(at, {"NATIONAL", "LONG"}) &&
      tokens.IsTokenOneOf(i, {"CHAR", "CHARACTER", "VARCHAR", "VARBINARY", "NCHAR"})) {
    ++i;
  }
  if (tokens.IsTokenOneOf(i, {"PRECISION", "VARYING"})) ++i;
  if (tokens.IsTokenValue(i, "(")) {
    for (int depth = 0; tokens.IsValidIndex(i); ++i) {
      if (tokens.IsTokenValue(i, "(")) ++depth;
      if (tokens.IsTokenValue(i, ")") && --depth == 0) break;
    }
    ++i;
  }
  while (tokens.IsValidIndex(i)) {
    if (tokens.IsTokenOneOf(
            i, {"UNSIGNED", "SIGNED", "ZEROFILL", "BINARY", "ASCII", "UNICODE", "BYTE"})) {
      ++i;
    } else if (tokens.IsTokenOneOf(i, {"CHARACTER", "CHAR"}) && tokens.IsTokenValue(i + 1, "SET")) {
      i += 3;
    } else if (tokens.IsTokenOneOf(i, {"CHARSET", "COLLATE"})) {
      i += 2;
    } else {
      break;
    }
  }
  return std::min(i, tokens.Count()) - at;
}

// The index of the "(" that opens the parameter list, after PROCEDURE or FUNCTION and the name.
int ParameterListStart(const TTokenString& tokens) {
  int at = 0;
  while (tokens.IsValidIndex(at) && !(tokens[at].Kind() == TokenKind::Word &&
                                      tokens.IsTokenOneOf(at, {"PROCEDURE", "FUNCTION"}))) {
    ++at;
  }
  while (tokens.IsValidIndex(at) && !tokens.IsTokenValue(at, "(")) ++at;
  if (!tokens.IsValidIndex(at)) ThrowIncomplete("routine");
  return at;
}

}  // namespace

std::vector<std::string> ParameterDeclarations(const std::string& create_statement,
                                               std::string_view sql_mode) {
  const TCodeTokens code(create_statement, sql_mode);
  const TTokenString& tokens = code.tokens;
  std::vector<std::string> declarations;
  int first = ParameterListStart(tokens) + 1;
  int depth = 1;
  for (int at = first; depth > 0; ++at) {
    if (!tokens.IsValidIndex(at)) ThrowIncomplete("routine");
    if (tokens.IsTokenValue(at, "(")) ++depth;
    if (tokens.IsTokenValue(at, ")")) --depth;
    const bool ends = depth == 0 || (depth == 1 && tokens.IsTokenValue(at, ","));
    if (!ends) continue;
    if (at > first) declarations.push_back(JoinTokens(tokens, first, at - 1));
    first = at + 1;
  }
  return declarations;
}

std::string ReturnsTypeText(const std::string& create_statement, std::string_view sql_mode) {
  const TCodeTokens code(create_statement, sql_mode);
  const TTokenString& tokens = code.tokens;
  int at = ParameterListStart(tokens);
  for (int depth = 0; tokens.IsValidIndex(at); ++at) {
    if (tokens.IsTokenValue(at, "(")) ++depth;
    if (tokens.IsTokenValue(at, ")") && --depth == 0) break;
  }
  if (!tokens.IsTokenValue(++at, "RETURNS")) return {};
  const int count = TypeTokenCount(tokens, ++at);
  return count == 0 ? std::string() : JoinTokens(tokens, at, at + count - 1);
}

std::string IdentifierTokenName(std::string_view token) {
  if (token.size() < 2 || (token.front() != '`' && token.front() != '"') ||
      token.back() != token.front()) {
    return std::string(token);
  }
  const char quote = token.front();
  std::string name;
  for (std::size_t i = 1; i + 1 < token.size(); ++i) {
    name += token[i];
    if (token[i] == quote && token[i + 1] == quote) ++i;
  }
  return name;
}

const std::string& TStoredCodeText::Get(TMySQLDBObject& object, std::string_view kind) {
  return Get(object.IsNew(), [&object, kind] {
    return ReadStoredCodeBody(object.GetMetadataCursor(), kind, object.GetSchema()->GetName(),
                              object.GetName());
  });
}

const std::string& TStoredCodeText::Get(bool is_new, const std::function<std::string()>& read) {
  if (!text_.has_value()) {
    if (is_new) {
      text_.emplace();
    } else {
      text_ = read();
    }
  }
  return *text_;
}

}  // namespace quelmo
