// IDebugPlanStatement: a statement whose execution plan the user can see: the server's EXPLAIN
// of the text the statement sends, its variables written in. The engine never reads a plan
// itself; the window asks after each data statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo {

class TDebugProcedure;

enum class TDebugStatementType : std::uint8_t { Other = 0, Select, Insert, Update, Delete };

class IDebugPlanStatement {
 public:
  virtual ~IDebugPlanStatement() = default;
  // The statement's 0-based source line, and its text as written.
  virtual int GetLine() const = 0;
  virtual const std::string& GetText() const = 0;
  // The plan of the statement as it would be sent now.
  virtual std::string GetPlan() = 0;
  // The plan once it ran, its variables' values written in; empty before it ran.
  virtual std::string GetExecutedPlan() = 0;
};

// What kind of statement the text is, by its first word.
TDebugStatementType StatementTypeOf(std::string_view text);

// EXPLAIN of the SQL in the routine's session: the column names, then one line per row, the
// values tab-separated (NULL as "NULL"). The routine's diagnostics area stays as it was; a
// server error raises EDebuggerServerRuntimeError.
std::string ExplainStatement(TDebugProcedure& root, std::string_view sql);

}  // namespace quelmo
