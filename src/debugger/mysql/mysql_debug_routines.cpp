/*
 * Supplies MySQL's side of moving values between SQL text and the debugger's variables. The class
 * has no state of its own: everything a call needs comes from the scope, the variable and the
 * sql_mode passed in, and the work goes to the helpers for frames, literals and stores.
 */
#include "debugger/mysql/mysql_debug_routines.h"

#include "db/mysql/mysql_connection.h"
#include "debugger/evaluation_scope.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/mysql/mysql_variable_frame.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "debugger/mysql/mysql_variable_store.h"
#include "foundation/mysql_tokenizer.h"

namespace quelmo {

std::string TMySQLDebugRoutines::PrepareExpression(IDebugEvaluationScope& scope,
                                                   std::string_view expression) const {
  return PrepareTypedExpression(scope, expression);
}

std::string TMySQLDebugRoutines::RewriteStatement(
    IDebugEvaluationScope& scope, std::string_view text,
    std::span<const TVariableReference> references) const {
  // One frame serves both steps: the statement is written first, and the same frame then wraps the
  // result.
  TMySQLVariableFrame frame(scope);
  return frame.Wrap(frame.Statement(text, references));
}

std::string TMySQLDebugRoutines::FinishValueText(std::string_view text,
                                                 const TDebugVariable& variable) const {
  // The declared type decides, not the value: "ab  " becomes "ab" for CHAR and NCHAR, while a
  // VARCHAR keeps both blanks.
  if (variable.DataType != TXNR_Datatype::Char && variable.DataType != TXNR_Datatype::NChar) {
    return std::string(text);
  }
  return DropTrailingBlanks(text);
}

std::unique_ptr<TTokenizer> TMySQLDebugRoutines::CreateTokenizer(std::string text) const {
  return CreateRoutineTokenizer(std::move(text), {});
}

void TMySQLDebugRoutines::StoreValue(IDebugEvaluationScope& scope, TDebugVariable& variable,
                                     const TSqlValue& value, std::string_view sql_mode,
                                     TDebugStoreKind kind) const {
  StoreMySQLVariable(scope, variable, value, sql_mode, kind);
}

std::string TMySQLDebugRoutines::VariableLiteral(IDebugEvaluationScope& scope,
                                                 const TDebugVariable& variable) const {
  // The collation is the one in effect for the variable in this scope.
  return MySQLVariableExpression(XNR_AsMySQLConnection(&scope.GetConnection()).LiteralWriter(),
                                 variable, EffectiveCollation(variable, scope));
}

void RegisterMySQLDebugRoutines() {
  // The registry takes ownership of the object.
  TDebugRoutines::SetRoutinesClass(std::make_unique<TMySQLDebugRoutines>());
}

}  // namespace quelmo
