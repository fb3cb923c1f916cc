#pragma once

// The text of a stored routine or trigger as the server keeps it. information_schema hands out
// bodies with their escapes processed (and characters outside its set replaced), so the text
// is cut from SHOW CREATE's statement: what follows the header is the body, byte for byte.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

class TXNR_Cursor;
class TMySQLDBObject;
class TMySQLTokenizer;

// Sets the tokenizer to read text as the server does under the sql_mode (ANSI_QUOTES,
// NO_BACKSLASH_ESCAPES).
void ApplySqlMode(TMySQLTokenizer& tokenizer, std::string_view sql_mode);

// The body of a CREATE PROCEDURE or CREATE FUNCTION statement as SHOW CREATE prints it: what
// follows the parameter list, the RETURNS type and the characteristics, each of which the
// server prints on its own line. Tokenized under the routine's sql_mode, so a quote or a
// backslash inside a COMMENT cannot move the cut. EXNR when the header is not complete.
std::string ExtractRoutineBody(const std::string& create_statement, std::string_view sql_mode);
// The body of a CREATE TRIGGER statement: what follows FOR EACH ROW (and an order clause).
std::string ExtractTriggerBody(const std::string& create_statement, std::string_view sql_mode);
// The statement of a CREATE EVENT statement: what follows its DO.
std::string ExtractEventBody(const std::string& create_statement, std::string_view sql_mode);

// A statement as SHOW CREATE shows it, with the settings it was made under.
struct TShownCode {
  std::string statement;
  std::string sql_mode;
  std::string character_set_client;  // lower case
  std::string collation_connection;
  std::string database_collation;
};

// Sends SHOW CREATE <kind> `schema`.`name` on the cursor and answers the statement; EXNR as
// for ReadStoredCodeBody. The server shows the text converted into the connection's character
// set; a character the code's own character set holds but the conversion cannot carry (a 4-byte
// character in a utf8mb3 text) arrives as '?'. The statement is then read again as the bytes
// the server keeps: a utf8mb3 text keeps them (they are UTF-8), any other one raises EXNR naming
// its character set, so no changed text is ever answered.
TShownCode ReadShownCode(TXNR_Cursor& cursor, std::string_view kind, const std::string& schema,
                         const std::string& name);

// The parameter declarations of a CREATE PROCEDURE or CREATE FUNCTION statement, each as its
// tokens joined (one blank where the text had blanks or comments: "IN `a b` DECIMAL(10,2)"),
// tokenized under the sql_mode, so a quoted name keeps its blanks, commas and parentheses.
// EXNR when the list is not complete.
std::vector<std::string> ParameterDeclarations(const std::string& create_statement,
                                               std::string_view sql_mode);
// A function's RETURNS type as written ("DECIMAL(10,2) UNSIGNED", "VARCHAR(5) CHARSET utf8"),
// without the characteristics and the body that follow; "" when there is no RETURNS.
std::string ReturnsTypeText(const std::string& create_statement, std::string_view sql_mode);
// The name a name token stands for: backquotes (or, under ANSI_QUOTES, double quotes)
// removed and their doubled inner quotes made single.
std::string IdentifierTokenName(std::string_view token);

// Sends SHOW CREATE <kind> `schema`.`name` on the cursor and answers the body. `kind` is
// "PROCEDURE", "FUNCTION", "TRIGGER" or "EVENT". EXNR naming the object when the server shows no
// text (the user lacks the right to see it) or no such object.
std::string ReadStoredCodeBody(TXNR_Cursor& cursor, std::string_view kind,
                               const std::string& schema, const std::string& name);

// The text of a routine or trigger, read from the server on first use by an object the server
// has (not a new one). A failed read keeps nothing: the next use asks again.
class TStoredCodeText {
 public:
  // `kind` as for ReadStoredCodeBody. A new object without a text set answers "".
  const std::string& Get(TMySQLDBObject& object, std::string_view kind);
  // The same for any object: `read` answers the server's text of an object that is not new.
  const std::string& Get(bool is_new, const std::function<std::string()>& read);
  void Set(std::string text) { text_ = std::move(text); }
  // The text once read or set; none before.
  const std::optional<std::string>& Known() const { return text_; }
  void Clear() { text_.reset(); }

 private:
  std::optional<std::string> text_;
};

}  // namespace quelmo
