// TDebugRoutines: where the debugger's values meet SQL text, and the one store routine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "db/sql_value.h"
#include "debugger/debug_variable.h"

namespace quelmo {

class IDebugEvaluationScope;
class IXNR_Routine;
class TTokenizer;

// How the server reads a variable at its place: as an expression; as a plain number (LIMIT,
// OFFSET, ROWS EXAMINED take no expression); as "$name" inside an XPath string (ExtractValue,
// UpdateXML), where the range is the "$name" inside the string.
enum class TReferenceForm : std::uint8_t { Value, PlainNumber, XPath };

// A variable reference the parser resolved: the byte range in the statement's text (the ':'
// before the name included) and the variable it names.
struct TVariableReference {
  std::size_t Begin = 0;
  std::size_t End = 0;
  TDebugVariable* Variable = nullptr;
  TReferenceForm Form = TReferenceForm::Value;
};

// Where a stored value comes from. The server converts the same way for each; its messages
// name the row its counter stands at (the routine's, see server_row_counter.h), but a SELECT's
// own store names the row the SELECT counts.
enum class TDebugStoreKind : std::uint8_t {
  Assignment,  // SET, DEFAULT, RETURN, OUT values handed back to the caller
  RowValue,    // SELECT INTO
  Fetched,     // FETCH
  // The arguments of a call, stored under the caller's sql_mode at the caller's row.
  Argument,
  // The outermost call's arguments: row 1, as for a CALL a client sends after reading one row
  // (its connection id, say).
  OutermostArgument,
};

// The product's rules, used only through GetRoutinesClass (the product registers its own).
class TDebugRoutines {
 public:
  virtual ~TDebugRoutines();

  // Text the user typed (a watch, a condition, a routine's expression) with every reference
  // to a visible variable, and ROW_COUNT()/FOUND_ROWS(), replaced by its value; every other
  // byte is kept as written.
  virtual std::string PrepareExpression(IDebugEvaluationScope& scope,
                                        std::string_view expression) const = 0;
  // A statement's text ready to run, with exactly the given references written for the server
  // (and ROW_COUNT()/FOUND_ROWS() calls); the ranges must be ascending and not overlap.
  virtual std::string RewriteStatement(IDebugEvaluationScope& scope, std::string_view text,
                                       std::span<const TVariableReference> references) const = 0;
  // The last step of storing a text into a variable.
  virtual std::string FinishValueText(std::string_view text, const TDebugVariable& variable) const;
  virtual std::unique_ptr<TTokenizer> CreateTokenizer(std::string text) const = 0;

  // Stores as the server stores into a variable of the declared type under the given
  // sql_mode: the server's value, its warnings and notes as conditions of the scope, its
  // error as EDebuggerServerRuntimeError (the variable is then NULL).
  virtual void StoreValue(IDebugEvaluationScope& scope, TDebugVariable& variable,
                          const TSqlValue& value, std::string_view sql_mode,
                          TDebugStoreKind kind) const = 0;
  // The variable as an SQL expression that compares and converts like the variable.
  virtual std::string VariableLiteral(IDebugEvaluationScope& scope,
                                      const TDebugVariable& variable) const = 0;

  static const TDebugRoutines& GetRoutinesClass();
  // The product's start-up registers its rules; null unregisters.
  static void SetRoutinesClass(std::unique_ptr<TDebugRoutines> routines);
};

// With `write`, stores `value` into the variable (looked up by name in the scope when none is
// given) under the routine's sql_mode; without, reads the variable's value into `value`.
// Null when there is no such variable; nothing happens then.
TDebugVariable* AssignDebugVariable(IDebugEvaluationScope& scope, std::string_view name,
                                    TSqlValue& value, bool write, TDebugVariable* variable);
// The store under a given sql_mode (arguments take the caller's) and of a given kind.
void AssignDebugVariable(IDebugEvaluationScope& scope, TDebugVariable& variable,
                         const TSqlValue& value, std::string_view sql_mode,
                         TDebugStoreKind kind = TDebugStoreKind::Assignment);

std::string DebugVariableToSQLLiteral(IDebugEvaluationScope& scope, const TDebugVariable& variable);
// "<null>", a text in single quotes (inner quotes as they are), anything else as its text.
std::string DebugVariableToDisplayText(const TDebugVariable& variable);

bool IsBuiltInWord(const IDebugEvaluationScope& scope, std::string_view word);

// Whether the parameter dialog has anything to ask: IN/INOUT parameters of a procedure, any
// parameter of a function. Any other object raises.
bool HasInputParams(IXNR_Routine* routine);

}  // namespace quelmo
