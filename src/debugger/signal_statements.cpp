/*
 * Runs statements that raise a condition with an SQLSTATE. Step resolves the state, builds a
 * default condition for its class, overrides the message, applies the written items and hands the
 * result to Signal, which looks for a handler and picks the next statement. Item values are
 * evaluated through the root procedure, and a bad one throws a server error that Step passes to
 * the root's exception handling in place of the condition being built.
 */
#include "debugger/signal_statements.h"

#include <algorithm>
#include <iterator>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/ascii_text.h"
#include "foundation/code_points.h"

namespace quelmo {

namespace {

// The condition items in the order the server takes them.
constexpr std::string_view kItemOrder[] = {
    "CLASS_ORIGIN", "SUBCLASS_ORIGIN", "CONSTRAINT_CATALOG", "CONSTRAINT_SCHEMA",
    "CONSTRAINT_NAME", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "COLUMN_NAME",
    "CURSOR_NAME", "MESSAGE_TEXT", "MYSQL_ERRNO"};
constexpr std::int64_t kMaxSignalErrorNumber = 65534;
constexpr std::size_t kItemCharacters = 64;
constexpr std::size_t kMessageCharacters = 512;

// A name not in the list gets the array's size, 12, and so sorts after MYSQL_ERRNO at 11. Names
// must already be in upper case.
std::size_t ItemRank(std::string_view item) {
  const auto found = std::find(std::begin(kItemOrder), std::end(kItemOrder), item);
  return static_cast<std::size_t>(found - std::begin(kItemOrder));
}

// Only builds the error, the caller throws it. A NULL value is shown as the word NULL between the
// quotes.
EDebuggerServerRuntimeError WrongItemValue(const std::string& item, const TSqlValue& value) {
  return EDebuggerServerRuntimeError(1231, "42000",
                                     "Variable '" + item + "' can't be set to the value of '" +
                                         (value.IsNull() ? "NULL" : value.AsText()) + "'");
}

// The item's integer value as the server reads it (a hex literal's number, a text's leading
// digits with a truncation warning), within the range of error numbers.
std::int64_t ErrorNumberItem(TDebugProcedure& root, const std::string& text) {
  // The brackets keep an expression such as a + 1 whole inside the CAST. NULL, 0, negative numbers
  // and 65535 are refused, while 65534 still passes.
  const TSqlValue number = root.Evaluate("CAST((" + text + ") AS SIGNED)", nullptr);
  if (!number.IsNull() && number.AsInt64() > 0 && number.AsInt64() <= kMaxSignalErrorNumber) {
    return number.AsInt64();
  }
  // The expression is evaluated a second time, without the CAST, so that the message shows the
  // value as it was given and not the converted number.
  throw WrongItemValue("MYSQL_ERRNO", number.IsNull() ? number : root.Evaluate(text, nullptr));
}

// The first `characters` code points of the text.
std::string CutToCharacters(const std::string& text, std::size_t characters) {
  // Counts code points but advances by their byte lengths, so the cut never splits a multi-byte
  // character. A text shorter than the limit comes back whole.
  std::size_t at = 0;
  for (std::size_t counted = 0; at < text.size() && counted < characters; ++counted) {
    std::size_t length = 0;
    DecodeCodePoint(text, at, length);
    at += length;
  }
  return text.substr(0, at);
}

// A text item: never NULL, and as long as the server keeps it; a longer one fails under a
// strict mode, else it is cut with a warning.
std::string TextItem(TDebugProcedure& root, const std::string& item, const std::string& text) {
  const TSqlValue value = root.Evaluate(text, nullptr);
  if (value.IsNull()) throw WrongItemValue(item, value);
  std::string written = value.AsText();
  // Limits are in code points, not bytes: a message of 512 characters is kept as it is, one of 513
  // fails or is cut.
  const std::size_t limit = item == "MESSAGE_TEXT" ? kMessageCharacters : kItemCharacters;
  if (CountCodePoints(written) <= limit) return written;
  if (root.IsStrictMode()) {
    throw EDebuggerServerRuntimeError(1648, "HY000",
                                      "Data too long for condition item '" + item + "'");
  }
  // The warning is added to the root while the item is being read, so before the signalled
  // condition itself is raised.
  root.AddCondition({TDebugConditionLevel::Warning, 1647, "HY000",
                     "Data truncated for condition item '" + item + "'"});
  return CutToCharacters(written, limit);
}

}  // namespace

// Walks outwards from the parent, so the innermost handler around the statement is found; null
// when it stands in none.
TDebugExceptionHandler* TDebugBaseExceptionStatement::FindEnclosingHandler() {
  for (TInterpretedDebugStatement* around = Parent; around != nullptr; around = around->Parent) {
    if (auto* handler = dynamic_cast<TDebugExceptionHandler*>(around)) return handler;
  }
  return nullptr;
}

TDebugConditionValue TDebugBaseExceptionStatement::SignalledValue() {
  TDebugConditionValue value = ReadConditionValue(Expression);
  // A text that reads back unchanged as the state, with no error number, is taken as a name and
  // looked up from the enclosing block. The declaration found is then read in its place.
  if (value.Number == 0 && value.SqlState == Expression) {  // a condition name
    TDebugBeginEndBlock* block = GetBlock();
    const std::string* declared = block ? block->FindDeclaredCondition(Expression) : nullptr;
    if (declared == nullptr) {
      throw EDebuggerInternalError("Cannot find condition \"" + Expression + "\".");
    }
    value = ReadConditionValue(*declared);
  }
  // Checked after the name is resolved, so it also refuses a name declared for an error number:
  // only an SQLSTATE can be signalled.
  if (value.Number != 0) {
    throw EDebuggerInternalError("Condition \"" + Expression +
                                 "\" is not declared for an SQLSTATE.");
  }
  return value;
}

// The first two characters decide: 01000 gives a warning with 1642, 02000 an error with 1643,
// 45000 an error with 1644. The level set here later decides in Signal whether an unhandled
// condition stops the routine. Number and message are defaults that the items may replace.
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

// Can throw halfway through, leaving the condition partly filled; Step then drops it and handles
// the thrown error.
void TDebugBaseExceptionStatement::ApplyItems(TDebugRaisedCondition& raised) {
  TDebugProcedure& root = Root();
  std::vector<std::pair<std::string, std::string>> items;
  for (const auto& [name, text] : Items) items.emplace_back(UpperAscii(name), text);
  // The server takes the items in its own order, whatever order they are written in.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return ItemRank(a.first) < ItemRank(b.first);
  });
  for (const auto& [item, text] : items) {
    if (item == "MYSQL_ERRNO") {
      const std::int64_t number = ErrorNumberItem(root, text);
      raised.Condition.Number = static_cast<unsigned>(number);
      raised.Items.emplace_back(item, TSqlValue::FromInt64(number));
      continue;
    }
    std::string value = TextItem(root, item, text);
    // Copied here because the next line moves the value away.
    if (item == "MESSAGE_TEXT") raised.Condition.Message = value;
    raised.Items.emplace_back(item, TSqlValue::FromText(std::move(value)));
  }
}

// Gives the handler to run next, null when an error found none, or the following statement when a
// warning found none.
TInterpretedDebugStatement* TDebugBaseExceptionStatement::Signal(
    const TDebugRaisedCondition& condition, const std::string& exception_name) {
  TDebugProcedure& root = Root();
  root.DoMessage(this, "Exception",
                 "Exception " + Expression + " raised: " + condition.Condition.Message);
  // As the server counts the statement: a warning completes it, anything else fails it.
  root.SetSpecialVariable("ROW_COUNT",
                          condition.Condition.Level == TDebugConditionLevel::Warning ? 0 : -1);
  // ROW_COUNT is set before this call, so it is already in place when a handler starts.
  if (TDebugExceptionHandler* handler = root.RaiseCondition(condition, this, exception_name)) {
    return handler;
  }
  if (condition.Condition.Level == TDebugConditionLevel::Error) return nullptr;
  return ParentStep();
}

// The message has three sources, each overriding the one before: the fixed text, the evaluated
// expression, then a MESSAGE_TEXT item.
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
  // Outside the try block, so a server error thrown while signalling is not caught here and
  // handled as a failure of the items.
  return Signal(condition, Expression);
}

}  // namespace quelmo
