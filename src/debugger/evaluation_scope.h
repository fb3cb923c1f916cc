// IDebugEvaluationScope: what writing values into SQL and storing into variables needs of the
// routine that runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/debug_records.h"

namespace quelmo {

class TXNR_Connection;
struct TDebugVariable;
enum class TDebugStoreKind : std::uint8_t;

// Blocks and routine roots implement it for the statement being executed; tests give their own.
class IDebugEvaluationScope {
 public:
  virtual ~IDebugEvaluationScope() = default;

  // The variable a name refers to at the current statement: its block outward, inner blocks
  // shadowing outer ones. Null when no variable has that name.
  virtual TDebugVariable* FindVariable(std::string_view name) = 0;
  // The engine's own value of ROW_COUNT() or FOUND_ROWS() ("ROW_COUNT", "FOUND_ROWS"), kept
  // from the last routine statement; empty while there is none.
  virtual std::optional<std::int64_t> GetSpecialVariable(std::string_view name) const = 0;
  // Triggers reach NEW.col and OLD.col without a colon.
  virtual bool IsTrigger() const = 0;
  // The sql_mode the routine was stored with; its stores follow it.
  virtual const std::string& GetSqlMode() const = 0;
  // The routine database's defaults, which string variables without their own take.
  virtual const std::string& GetDatabaseCharacterSet() const = 0;
  virtual const std::string& GetDatabaseCollation() const = 0;
  // A warning or note the routine raised; it may activate the routine's handlers.
  virtual void AddCondition(const TDebugCondition& condition) = 0;
  virtual TXNR_Connection& GetConnection() = 0;
  // A function's call as its caller wrote it ("f(1, 'x')"); the server names the function's
  // result so in the messages of RETURN. Empty: "f()".
  virtual std::string GetCallText() const { return {}; }
  // A server text about storing into the variable (an error's, a warning's), as the server words
  // it for the variable itself: a trigger's NEW.col is a column of its table.
  virtual std::string StoreText(const TDebugVariable& /*variable*/, std::string text) const {
    return text;
  }
  // The row the server's messages about a store of this kind name ("at row N"): its row counter
  // as the routine's statements left it. Empty: the row the store's own statement counts.
  virtual std::optional<std::int64_t> StoreRow(const TDebugVariable& /*variable*/,
                                               TDebugStoreKind /*kind*/) {
    return std::nullopt;
  }
  // Functions the routine's schema adds to the built-in words (none for MySQL).
  virtual const std::vector<std::string>& GetExtraFunctions() const;
};

}  // namespace quelmo
