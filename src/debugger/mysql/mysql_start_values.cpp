#include "debugger/mysql/mysql_start_values.h"

#include <cstdint>
#include <string>

#include "db/sql_number_text.h"
#include "debugger/mysql/mysql_debug_procedure.h"

namespace quelmo {

namespace {

// The types whose values a user writes into a CALL as numbers: BIT, BOOLEAN and YEAR take a
// number otherwise than its text ('0' is the year 2000, 0 the year 0000; '65' is two bytes).
bool TakesNumberLiteral(TXNR_Datatype datatype) {
  return IsNumericDatatype(datatype) || datatype == TXNR_Datatype::Bit ||
         datatype == TXNR_Datatype::Boolean || datatype == TXNR_Datatype::Year;
}

}  // namespace

TSqlValue MySQLStartValue(const TDebugDatatype& type, std::string_view text, bool is_null) {
  if (is_null) return TSqlValue::Null();
  std::string_view decimal;
  if (TakesNumberLiteral(type.DataType) && TryDecimalText(text, decimal)) {
    if (auto literal = MySQLLiteralValue(decimal)) return std::move(*literal);
    // Longer integers: the server reads them as BIGINT UNSIGNED while they fit, else DECIMAL.
    std::uint64_t unsigned_value = 0;
    if (TryTextToUInt64(decimal, unsigned_value)) return TSqlValue::FromUInt64(unsigned_value);
    return TSqlValue::FromDecimal(decimal);
  }
  return TSqlValue::FromText(std::string(text));
}

void StoreMySQLStartValue(IDebugEvaluationScope& scope, TDebugVariable& variable,
                          std::string_view text, bool is_null, std::string_view caller_sql_mode,
                          TDebugStoreKind kind) {
  StoreMySQLStartValue(scope, variable, MySQLStartValue(variable.Type(), text, is_null),
                       caller_sql_mode, kind);
}

void StoreMySQLStartValue(IDebugEvaluationScope& scope, TDebugVariable& variable,
                          const TSqlValue& value, std::string_view caller_sql_mode,
                          TDebugStoreKind kind) {
  AssignDebugVariable(scope, variable, value, caller_sql_mode, kind);
}

}  // namespace quelmo
