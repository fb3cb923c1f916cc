#include "debugger/signal_statements.h"

#include <charconv>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/ascii_text.h"

namespace quelmo {

TDebugExceptionHandler* TDebugBaseExceptionStatement::FindEnclosingHandler() {
  for (TInterpretedDebugStatement* around = Parent; around != nullptr; around = around->Parent) {
    if (auto* handler = dynamic_cast<TDebugExceptionHandler*>(around)) return handler;
  }
  return nullptr;
}

TDebugConditionValue TDebugBaseExceptionStatement::SignalledValue() {
  TDebugConditionValue value = ReadConditionValue(Expression);
  if (value.Number == 0 && value.SqlState == Expression) {  // a condition name
    TDebugBeginEndBlock* block = GetBlock();
    const std::string* declared = block ? block->FindDeclaredCondition(Expression) : nullptr;
    if (declared == nullptr) {
      throw EDebuggerInternalError("Cannot find condition \"" + Expression + "\".");
    }
    value = ReadConditionValue(*declared);
  }
  if (value.Number != 0) {
    throw EDebuggerInternalError("Condition \"" + Expression +
                                 "\" is not declared for an SQLSTATE.");
  }
  return value;
}

TDebugRaisedCondition TDebugBaseExceptionStatement::NewCondition(const std::string& sql_state) {
  TDebugRaisedCondition raised;
  TDebugCondition& condition = raised.Condition;
  if (sql_state.starts_with("01")) {
    condition = {TDebugConditionLevel::Warning, 1642, sql_state,
                 "Unhandled user-defined warning condition"};
  } else if (sql_state.starts_with("02")) {
    condition = {TDebugConditionLevel::Error, 1643, sql_state,
                 "Unhandled user-defined not found condition"};
  } else {
    condition = {TDebugConditionLevel::Error, 1644, sql_state,
                 "Unhandled user-defined exception condition"};
  }
  return raised;
}

void TDebugBaseExceptionStatement::ApplyItems(TDebugRaisedCondition& raised) {
  TDebugProcedure& root = Root();
  for (const auto& [name, text] : Items) {
    TSqlValue value = root.Evaluate(text, nullptr);
    const std::string item = UpperAscii(name);
    if (item == "MYSQL_ERRNO" && !value.IsNull()) {
      const std::string number = value.AsText();
      unsigned parsed = 0;
      std::from_chars(number.data(), number.data() + number.size(), parsed);
      raised.Condition.Number = parsed;
    } else if (item == "MESSAGE_TEXT") {
      raised.Condition.Message = value.IsNull() ? std::string() : value.AsText();
    }
    raised.Items.emplace_back(item, std::move(value));
  }
}

TInterpretedDebugStatement* TDebugBaseExceptionStatement::Signal(
    const TDebugRaisedCondition& condition, const std::string& exception_name) {
  TDebugProcedure& root = Root();
  root.DoMessage(this, "Exception",
                 "Exception " + Expression + " raised: " + condition.Condition.Message);
  if (TDebugExceptionHandler* handler = root.RaiseCondition(condition, this, exception_name)) {
    return handler;
  }
  if (condition.Condition.Level == TDebugConditionLevel::Error) return nullptr;
  return ParentStep();
}

TInterpretedDebugStatement* TDebugRaiseExceptionStatement::Step() {
  TDebugProcedure& root = Root();
  root.BeginStatement(this);
  TDebugRaisedCondition condition;
  try {
    condition = NewCondition(SignalledValue().SqlState);
    if (!MessageText.empty()) condition.Condition.Message = MessageText;
    if (!MessageExpression.empty()) {
      condition.Condition.Message = root.Evaluate(MessageExpression, nullptr).AsText();
    }
    ApplyItems(condition);
  } catch (const EDebuggerServerRuntimeError& error) {
    return root.HandleException(error, this);
  }
  return Signal(condition, Expression);
}

}  // namespace quelmo
