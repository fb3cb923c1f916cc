/*
 * Answers diagnostics statements from root.Diagnostics, the root procedure's list of raised
 * conditions. GET DIAGNOSTICS works out a condition number, collects one value per entry of Items
 * and hands them together to StoreIntoTargets; SHOW turns the same list into rows or a count.
 * Items has to be filled through AddItem before Execute runs, because item names are compared here
 * in upper case.
 */
#include "debugger/mysql/mysql_get_diagnostics.h"

#include "debugger/data_statements.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_routines.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

const char* ConditionLevelName(TDebugConditionLevel level) {
  switch (level) {
    case TDebugConditionLevel::Note:
      return "Note";
    case TDebugConditionLevel::Error:
      return "Error";
    default:
      return "Warning";
  }
}

// A condition item as the server reports it: the SIGNAL's own value when it set one.
TSqlValue ConditionItem(const TDebugRaisedCondition& raised, const std::string& item) {
  for (const auto& [name, value] : raised.Items) {
    if (SameTextAscii(name, item)) return value;
  }
  const TDebugCondition& condition = raised.Condition;
  if (item == "MYSQL_ERRNO") return TSqlValue::FromInt64(condition.Number);
  if (item == "RETURNED_SQLSTATE") return TSqlValue::FromText(condition.SqlState);
  if (item == "MESSAGE_TEXT") return TSqlValue::FromText(condition.Message);
  if (item == "ROW_NUMBER") return TSqlValue::FromInt64(condition.RowNumber);
  // An item with no field here, such as CLASS_ORIGIN, reads as empty text rather than NULL unless
  // the SIGNAL set it.
  return TSqlValue::FromText("");
}

}  // namespace

void TMyDebugGetDiagnosticsStatement::AddItem(const std::string& item, const std::string& target) {
  Items.emplace_back(UpperAscii(item), target);
}

void TMyDebugGetDiagnosticsStatement::Execute() {
  TDebugProcedure& root = Root();
  // The area as the statement found it: an evaluation's warning must not change what it reads.
  const std::vector<TDebugRaisedCondition> area = root.Diagnostics;
  std::int64_t number = ConditionNumber;
  if (!ConditionExpression.empty()) {
    const TSqlValue value = root.Evaluate(ConditionExpression, nullptr);
    // NULL becomes -1 so that it falls among the invalid numbers below.
    number = value.IsNull() ? -1 : value.AsInt64();
  }
  // A CONDITION expression that yields 0 still asks for a condition and is refused below; a plain
  // ConditionNumber of 0 asks for statement information.
  const bool condition = number != 0 || !ConditionExpression.empty();
  // The server stores nothing and appends the error to the area it read, where no handler sees
  // it and the next GET DIAGNOSTICS counts it.
  if (number < 0 || (condition && number == 0) || static_cast<std::size_t>(number) > area.size()) {
    // Appended to the live list, not to the copy. With two conditions in the area, number 3 ends
    // here with no target assigned, while number 2 reads area[1].
    root.Diagnostics.push_back({{TDebugConditionLevel::Error, 1758, "35000", "Invalid condition number"},
                                {},
                                NextConditionSerial()});
    return;
  }
  // Values are gathered for the whole list before the first store, so assigning one target cannot
  // alter what a later item reads; values[i] belongs to targets[i].
  std::vector<TSqlValue> values;
  for (const auto& [item, target] : Items) {
    if (condition) {
      values.push_back(ConditionItem(area[static_cast<std::size_t>(number) - 1], item));
    } else if (item == "NUMBER") {
      values.push_back(TSqlValue::FromInt64(static_cast<std::int64_t>(area.size())));
    } else {
      values.push_back(TSqlValue::FromInt64(root.GetSpecialVariable("ROW_COUNT").value_or(0)));
    }
  }
  std::vector<std::string> targets;
  for (const auto& item : Items) targets.push_back(item.second);
  StoreIntoTargets(root, targets, values, TDebugStoreKind::Assignment);
}

void TMyDebugShowDiagnosticsStatement::Execute() {
  TDebugProcedure& root = Root();
  TDebugResultSet set;
  std::int64_t count = 0;
  for (const TDebugRaisedCondition& raised : root.Diagnostics) {
    const TDebugCondition& condition = raised.Condition;
    // Filtering comes before counting, so the count equals the number of rows the listing form
    // would return.
    if (ErrorsOnly && condition.Level != TDebugConditionLevel::Error) continue;
    ++count;
    if (CountOnly) continue;
    set.Rows.push_back({TSqlValue::FromText(ConditionLevelName(condition.Level)),
                        TSqlValue::FromInt64(condition.Number),
                        TSqlValue::FromText(condition.Message)});
  }
  if (CountOnly) {
    set.ColumnNames = {ErrorsOnly ? "@@session.error_count" : "@@session.warning_count"};
    set.Rows.push_back({TSqlValue::FromInt64(count)});
  } else {
    set.ColumnNames = {"Level", "Code", "Message"};
  }
  // In MySQL, ROW_COUNT() is -1 after a statement that returns a result set.
  RowCount = -1;
  root.DoOutputResults(set);
}

}  // namespace quelmo
