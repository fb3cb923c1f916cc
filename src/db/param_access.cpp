/*
 * Converts between plain C++ types and TSqlValue for parameter access and holds no state of its
 * own. Each typed getter fetches the value through GetParamValue or GetParamValueByName and
 * converts it; each typed setter wraps its argument and passes it to the matching value setter. A
 * product that supplies those accessors gets the typed ones with no further code.
 */
#include "db/param_access.h"

#include <limits>

namespace quelmo {

std::string TXNR_ParamAccess::GetParamAsStringByName(std::string_view name) const {
  return GetParamValueByName(name).ToText();
}

void TXNR_ParamAccess::SetParamAsStringByName(std::string_view name, std::string_view text) {
  // The value is handed on as text; the parameter's data type is not consulted here.
  SetParamValueByName(name, TSqlValue::FromText(std::string(text)));
}

TSqlDateTime TXNR_ParamAccess::GetParamAsDateTimeByName(std::string_view name) const {
  return GetParamValueByName(name).AsDateTime();
}

void TXNR_ParamAccess::SetParamAsDateTimeByName(std::string_view name, const TSqlDateTime& value) {
  SetParamValueByName(name, TSqlValue::FromDateTime(value));
}

std::string TXNR_ParamAccess::GetParamAsString(int index) const {
  return GetParamValue(index).ToText();
}

void TXNR_ParamAccess::SetParamAsString(int index, std::string_view text) {
  SetParamValue(index, TSqlValue::FromText(std::string(text)));
}

std::int32_t TXNR_ParamAccess::GetParamAsInteger(int index) const {
  // Reads through the 64-bit getter, so an override of that one takes effect here too. The range
  // check must come before the cast: 2147483648 throws instead of wrapping to a negative number.
  const std::int64_t value = GetParamAsInt64(index);
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    throw ESqlValueError("Parameter \"" + GetParamName(index) + "\" does not fit an integer.");
  }
  return static_cast<std::int32_t>(value);
}

void TXNR_ParamAccess::SetParamAsInteger(int index, std::int32_t value) {
  SetParamValue(index, TSqlValue::FromInt64(value));
}

std::int64_t TXNR_ParamAccess::GetParamAsInt64(int index) const {
  return GetParamValue(index).AsInt64();
}

void TXNR_ParamAccess::SetParamAsInt64(int index, std::int64_t value) {
  SetParamValue(index, TSqlValue::FromInt64(value));
}

double TXNR_ParamAccess::GetParamAsFloat(int index) const {
  return GetParamValue(index).AsDouble();
}

void TXNR_ParamAccess::SetParamAsFloat(int index, double value) {
  SetParamValue(index, TSqlValue::FromDouble(value));
}

TSqlDateTime TXNR_ParamAccess::GetParamAsDateTime(int index) const {
  return GetParamValue(index).AsDateTime();
}

void TXNR_ParamAccess::SetParamAsDateTime(int index, const TSqlDateTime& value) {
  SetParamValue(index, TSqlValue::FromDateTime(value));
}

TSqlDate TXNR_ParamAccess::GetParamAsDate(int index) const {
  return GetParamValue(index).AsDate();
}

void TXNR_ParamAccess::SetParamAsDate(int index, const TSqlDate& value) {
  SetParamValue(index, TSqlValue::FromDate(value));
}

TSqlTime TXNR_ParamAccess::GetParamAsTime(int index) const {
  return GetParamValue(index).AsTime();
}

void TXNR_ParamAccess::SetParamAsTime(int index, const TSqlTime& value) {
  SetParamValue(index, TSqlValue::FromTime(value));
}

void TXNR_ParamAccess::SetParamNull(int index) {
  // A default-built TSqlValue is the NULL value.
  SetParamValue(index, TSqlValue());
}

int TXNR_ParamAccess::GetInputParamCount() const {
  int count = 0;
  for (int i = 0; i < GetParamCount(); ++i) {
    const TParamType direction = GetParamDirection(i);
    // An input-output parameter counts here and in GetOutputParamCount: with one input, one output
    // and one input-output parameter both counts are 2, so their sum can exceed GetParamCount.
    if (direction == ptUnknown || direction == ptInput || direction == ptInputOutput) ++count;
  }
  return count;
}

int TXNR_ParamAccess::GetOutputParamCount() const {
  int count = 0;
  for (int i = 0; i < GetParamCount(); ++i) {
    const TParamType direction = GetParamDirection(i);
    // A parameter of unknown direction is left out here, as it already counts as input.
    if (direction == ptOutput || direction == ptInputOutput) ++count;
  }
  return count;
}

}  // namespace quelmo
