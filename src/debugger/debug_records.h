// The small records the engine shares: source positions, breakpoints, watches, exceptions,
// warnings, cursors and the conditions a store or a statement raises.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/dataset.h"
#include "db/sql_value.h"
#include "debugger/debug_routines.h"

namespace quelmo {

class TDebugStatement;
class TTokenString;

enum class TDebugMessageSeverity : std::uint8_t { Hint = 0, Warning = 1, Error = 2 };

// Where a token stands: 0-based line and column (in code points), 0-based byte position.
struct TSourceInfo {
  std::int32_t Line = 0;
  std::int32_t Column = 0;
  std::int32_t Position = 0;
  TDebugMessageSeverity MaxSeverity = TDebugMessageSeverity::Hint;
};

using TSourceInfoList = std::vector<std::unique_ptr<TSourceInfo>>;

// Appends one TSourceInfo per token, in token order, so the n-th token and the n-th entry
// correspond. The list must be empty.
void FillSourceInfoList(TSourceInfoList* list, const TTokenString* tokens);

struct TBreakPointInfo {
  std::int32_t Line = -1;
  std::int32_t HitCount = 0;
  std::int32_t PassCount = 0;            // 0: every arrival counts
  TDebugStatement* Statement = nullptr;  // not owned
  bool Disabled = false;
  std::string Condition;  // empty: no condition
  // Every arrival at the statement, for the user to read; HitCount restarts at each stop.
  std::int64_t Arrivals = 0;
};

struct TDebugWatch {
  std::string Expression;
  std::string ValueText;  // "<null>", the value, or "Invalid Expression: ..."
  bool Unused = false;
  bool Enabled = true;
};

struct TExceptionInfo {
  std::string ExceptionClass;
  std::string Message;
  std::string SQLState;
  std::string ErrorCode;  // decimal text
  std::string ExceptionName;
  TDebugStatement* Statement = nullptr;  // not owned

  bool IsPending() const { return !ExceptionName.empty() || !Message.empty(); }
};

struct TWarningInfo {
  std::string SQLState;
  std::string ErrorCode;
  TDebugStatement* Statement = nullptr;  // not owned
};

struct TCursorInfo {
  std::string Name;
  std::string SelectText;
  // The variable references the parser found in SelectText, resolved where the cursor is
  // declared; without them names are looked up when it opens.
  std::optional<std::vector<TVariableReference>> References;
  bool IsOpen = false;
  bool Opened = false;  // an OPEN ran since its block was entered
  std::unique_ptr<TXNR_Dataset> Query;  // created by the first OPEN
  // OPEN reads the whole result at once, as the server materializes it: later changes to the
  // table are not seen. FETCH moves through these rows.
  std::size_t ColumnCount = 0;
  std::vector<std::vector<TSqlValue>> Rows;
  std::size_t Position = 0;
  // Where the server keeps the rows typed instead (a temporary table of the engine's), FETCH
  // stores from there as the server's FETCH does; Release drops the table when the cursor
  // closes.
  std::string Table;
  std::string TableColumns;  // the cursor's columns in the table, as FETCH reads them
  std::size_t TableRows = 0;
  std::function<void()> Release;

  std::size_t RowCount() const { return Table.empty() ? Rows.size() : TableRows; }
  void Close() {
    IsOpen = false;
    Rows.clear();
    Position = 0;
    Table.clear();
    TableColumns.clear();
    TableRows = 0;
    if (Release) std::exchange(Release, nullptr)();
  }
};

enum class TDebugConditionLevel : std::uint8_t { Note, Warning, Error };

// A condition as the server reports it: what SHOW WARNINGS lists, with the SQLSTATE and the
// row it stands for (GET DIAGNOSTICS ... ROW_NUMBER; 0 for none).
struct TDebugCondition {
  TDebugConditionLevel Level = TDebugConditionLevel::Warning;
  unsigned Number = 0;
  std::string SqlState;
  std::string Message;
  std::int64_t RowNumber = 0;

  bool operator==(const TDebugCondition&) const = default;
};

}  // namespace quelmo
