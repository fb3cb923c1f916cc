// TParamDataType: the value types a query parameter can be given in the SQL editor, with the
// names the Datatype choice shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/db_types.h"

namespace quelmo {

enum TParamDataType : std::uint8_t {
  pdtUnknown = 0,
  pdtBLOB = 1,
  pdtBoolean = 2,
  pdtCharacter = 3,
  pdtDate = 4,
  pdtDateTime = 5,
  pdtGUID = 6,
  pdtInteger = 7,
  pdtNumeric = 8,
  pdtTime = 9,
};

inline constexpr int kParamDataTypeCount = 10;

// "Unknown", "BLOB", ... "Time"; a number outside the type gives "Unknown".
std::string_view ParamDataTypeName(TParamDataType type);
// The type of a display name, compared exactly; none for any other text.
std::optional<TParamDataType> ParamDataTypeOfName(std::string_view name);
// The type a parameter of this field type starts with.
TParamDataType ParamDataTypeOfField(TFieldType field_type);
// The field type a parameter takes when a value of this type is bound (ftUnknown: none).
TFieldType FieldTypeOfParamDataType(TParamDataType type);

}  // namespace quelmo
