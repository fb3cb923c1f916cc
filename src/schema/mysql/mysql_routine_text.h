#pragma once

// The text of a stored routine or trigger as the server keeps it. information_schema hands out
// bodies with their escapes processed (and characters outside its set replaced), so the text
// is cut from SHOW CREATE's statement: what follows the header is the body, byte for byte.

#include <optional>
#include <string>
#include <string_view>

namespace quelmo {

class TXNR_Cursor;
class TMySQLDBObject;

// The body of a CREATE PROCEDURE or CREATE FUNCTION statement as SHOW CREATE prints it: what
// follows the parameter list, the RETURNS type and the characteristics, each of which the
// server prints on its own line. Tokenized under the routine's sql_mode, so a quote or a
// backslash inside a COMMENT cannot move the cut. EXNR when the header is not complete.
std::string ExtractRoutineBody(const std::string& create_statement, std::string_view sql_mode);
// The body of a CREATE TRIGGER statement: what follows FOR EACH ROW (and an order clause).
std::string ExtractTriggerBody(const std::string& create_statement, std::string_view sql_mode);

// Sends SHOW CREATE <kind> `schema`.`name` on the cursor and answers the body. `kind` is
// "PROCEDURE", "FUNCTION" or "TRIGGER". EXNR naming the object when the server shows no
// text (the user lacks the right to see it) or no such object.
std::string ReadStoredCodeBody(TXNR_Cursor& cursor, std::string_view kind,
                               const std::string& schema, const std::string& name);

// The text of a routine or trigger, read from the server on first use by an object the server
// has (not a new one). A failed read keeps nothing: the next use asks again.
class TStoredCodeText {
 public:
  // `kind` as for ReadStoredCodeBody. A new object without a text set answers "".
  const std::string& Get(TMySQLDBObject& object, std::string_view kind);
  void Set(std::string text) { text_ = std::move(text); }
  void Clear() { text_.reset(); }

 private:
  std::optional<std::string> text_;
};

}  // namespace quelmo
