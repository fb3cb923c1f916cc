/*
 * Connects the engine's variables to one registered set of product rules. Stores and SQL literals
 * go through GetRoutinesClass to that instance, so SetRoutinesClass must have run before either is
 * used; reading a value, display text and the word check do not need it. A write by name first
 * finds the variable, then passes to the other AssignDebugVariable, which reaches StoreValue.
 */
#include "debugger/debug_routines.h"

#include <array>
#include <stdexcept>

#include "debugger/debug_trigger.h"
#include "debugger/evaluation_scope.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// The local static is created on first use, so registering does not depend on the order in which
// other globals are initialised.
std::unique_ptr<TDebugRoutines>& RegisteredRoutines() {
  static std::unique_ptr<TDebugRoutines> routines;
  return routines;
}

}  // namespace

const std::vector<std::string>& IDebugEvaluationScope::GetExtraFunctions() const {
  static const std::vector<std::string> none;
  return none;
}

TDebugRoutines::~TDebugRoutines() = default;

std::string TDebugRoutines::FinishValueText(std::string_view text, const TDebugVariable&) const {
  return std::string(text);
}

const TDebugRoutines& TDebugRoutines::GetRoutinesClass() {
  Assert(RegisteredRoutines() != nullptr, "No debugger routines registered");
  return *RegisteredRoutines();
}

// The previous rules are destroyed here, so a reference obtained earlier from GetRoutinesClass
// must not be used afterwards.
void TDebugRoutines::SetRoutinesClass(std::unique_ptr<TDebugRoutines> routines) {
  RegisteredRoutines() = std::move(routines);
}

TDebugVariable* AssignDebugVariable(IDebugEvaluationScope& scope, std::string_view name,
                                    TSqlValue& value, bool write, TDebugVariable* variable) {
  // A variable passed in takes precedence; the name is not compared with it.
  if (variable == nullptr) variable = scope.FindVariable(name);
  if (variable == nullptr) return nullptr;
  if (write) {
    AssignDebugVariable(scope, *variable, value, scope.GetSqlMode());
  } else {
    value = variable->Value;
  }
  return variable;
}

void AssignDebugVariable(IDebugEvaluationScope& scope, TDebugVariable& variable,
                         const TSqlValue& value, std::string_view sql_mode, TDebugStoreKind kind) {
  if (variable.UnknownColumn) RaiseUnknownRowColumn(variable);
  TDebugRoutines::GetRoutinesClass().StoreValue(scope, variable, value, sql_mode, kind);
}

std::string DebugVariableToSQLLiteral(IDebugEvaluationScope& scope,
                                      const TDebugVariable& variable) {
  return TDebugRoutines::GetRoutinesClass().VariableLiteral(scope, variable);
}

std::string DebugVariableToDisplayText(const TDebugVariable& variable) {
  const TSqlValue& value = variable.Value;
  if (value.IsNull()) return "<null>";
  // For display only: the text O'Neil becomes 'O'Neil', which is not a valid SQL literal.
  if (value.Kind() == TSqlValueKind::Text) return "'" + value.AsText() + "'";
  return value.ToText();
}

bool IsBuiltInWord(const IDebugEvaluationScope& scope, std::string_view word) {
  // 'NOW' is listed with its quotes, so the word must be passed with them to match.
  static constexpr std::array<std::string_view, 18> kWords = {
      "AVG",    "CAST",    "COUNT", "EXTRACT", "GEN_ID",     "MAX",  "MIN",    "SUM",  "UPPER",
      "EXISTS", "BETWEEN", "FOR",   "'NOW'",   "CONTAINING", "LIKE", "STARTS", "WITH", "NULL"};
  for (std::string_view built_in : kWords) {
    if (SameTextAscii(word, built_in)) return true;
  }
  for (const std::string& function : scope.GetExtraFunctions()) {
    if (SameTextAscii(word, function)) return true;
  }
  return false;
}

bool HasInputParams(IXNR_Routine* routine) {
  // A null routine fails both casts and ends in the exception, like an object of another kind.
  if (auto* procedure = dynamic_cast<IXNR_StoredProcedure*>(routine)) {
    return procedure->GetInputParameterCount() > 0;
  }
  if (auto* function = dynamic_cast<IXNR_StoredFunction*>(routine)) {
    return function->GetParameterCount() > 0;
  }
  throw std::runtime_error("Unknown routine type in HasInputParams.");
}

}  // namespace quelmo
