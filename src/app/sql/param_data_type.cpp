/*
 * Maps the value types of a parameter to display names and to database field types, in both
 * directions. Going from a field type loses detail: it is first turned into a schema datatype,
 * whole groups of which share one parameter type, and FieldTypeOfParamDataType then gives one
 * fixed field type for each.
 */
#include "app/sql/param_data_type.h"

#include <array>

#include "schema/schema_datatypes.h"

namespace quelmo {

namespace {

// Indexed by the enum's number, so the order must follow TParamDataType: pdtInteger is 7 and
// kNames[7] is "Integer".
constexpr std::array<std::string_view, kParamDataTypeCount> kNames = {
    "Unknown",     "BLOB", "Boolean", "Character", "Date",
    "Date & Time", "GUID", "Integer", "Numerical", "Time"};

}  // namespace

std::string_view ParamDataTypeName(TParamDataType type) {
  return type < kParamDataTypeCount ? kNames[type] : kNames[pdtUnknown];
}

std::optional<TParamDataType> ParamDataTypeOfName(std::string_view name) {
  for (int i = 0; i < kParamDataTypeCount; ++i) {
    if (kNames[i] == name) return static_cast<TParamDataType>(i);
  }
  return std::nullopt;
}

TParamDataType ParamDataTypeOfField(TFieldType field_type) {
  const bool fixed = field_type == ftFixedChar || field_type == ftFixedWideChar;
  const TXNR_Datatype datatype = FieldTypeToDatatype(field_type, 0, fixed);
  if (IsStringDatatype(datatype)) return pdtCharacter;
  if (IsIntegerDatatype(datatype)) return pdtInteger;
  if (IsFractionalDatatype(datatype)) return pdtNumeric;
  if (IsBinaryDatatype(datatype)) return pdtBLOB;
  // Only datatypes that none of the group tests above claimed get here.
  switch (datatype) {
    case TXNR_Datatype::Boolean:
      return pdtBoolean;
    // A date or a time keeps its own editor: as a date-time a TIME could not reach its range.
    case TXNR_Datatype::Date:
      return pdtDate;
    case TXNR_Datatype::Time:
      return pdtTime;
    case TXNR_Datatype::Uniqueidentifier:
      return pdtGUID;
    default:
      // Date and Time have returned by now, so this group test can't turn them into pdtDateTime.
      return IsDateTimeDatatype(datatype) ? pdtDateTime : pdtUnknown;
  }
}

TFieldType FieldTypeOfParamDataType(TParamDataType type) {
  switch (type) {
    case pdtBLOB:
      return ftBlob;
    case pdtBoolean:
      return ftBoolean;
    case pdtCharacter:
      return ftWideString;
    case pdtDate:
      return ftDate;
    case pdtDateTime:
      return ftDateTime;
    case pdtGUID:
      return ftGuid;
    case pdtInteger:
      return ftLargeint;
    case pdtNumeric:
      return ftFMTBcd;
    case pdtTime:
      return ftTime;
    case pdtUnknown:
      // A number outside the enum matches no case and ends at ftUnknown too.
      break;
  }
  return ftUnknown;
}

}  // namespace quelmo
