#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/db_types.h"
#include "db/sql_value.h"

namespace quelmo {

// Parameters of a statement or stored procedure, by 0-based index or by name.
//
// A product supplies the value accessors; the typed accessors here convert through TSqlValue
// (explicit, lossless, throwing ESqlValueError otherwise) and stay virtual for products that
// treat a type their own way. A NULL parameter reads as an empty text.
class TXNR_ParamAccess {
 public:
  virtual ~TXNR_ParamAccess() = default;

  virtual int GetParamCount() const = 0;
  virtual std::string GetParamName(int index) const = 0;
  virtual TFieldType GetParamDataType(int index) const = 0;
  virtual TParamType GetParamDirection(int index) const = 0;

  virtual TSqlValue GetParamValue(int index) const = 0;
  virtual void SetParamValue(int index, const TSqlValue& value) = 0;
  virtual TSqlValue GetParamValueByName(std::string_view name) const = 0;
  virtual void SetParamValueByName(std::string_view name, const TSqlValue& value) = 0;

  virtual std::string GetParamAsStringByName(std::string_view name) const;
  virtual void SetParamAsStringByName(std::string_view name, std::string_view text);
  virtual TSqlDateTime GetParamAsDateTimeByName(std::string_view name) const;
  virtual void SetParamAsDateTimeByName(std::string_view name, const TSqlDateTime& value);

  virtual std::string GetParamAsString(int index) const;
  virtual void SetParamAsString(int index, std::string_view text);
  virtual std::int32_t GetParamAsInteger(int index) const;
  virtual void SetParamAsInteger(int index, std::int32_t value);
  virtual std::int64_t GetParamAsInt64(int index) const;
  virtual void SetParamAsInt64(int index, std::int64_t value);
  virtual double GetParamAsFloat(int index) const;
  virtual void SetParamAsFloat(int index, double value);
  virtual TSqlDateTime GetParamAsDateTime(int index) const;
  virtual void SetParamAsDateTime(int index, const TSqlDateTime& value);
  virtual TSqlDate GetParamAsDate(int index) const;
  virtual void SetParamAsDate(int index, const TSqlDate& value);
  // A TIME value keeps MySQL's range; it is not squeezed into a date-time.
  virtual TSqlTime GetParamAsTime(int index) const;
  virtual void SetParamAsTime(int index, const TSqlTime& value);
  // The parameter becomes NULL.
  virtual void SetParamNull(int index);

  // Parameters of direction unknown, input or input-output.
  int GetInputParamCount() const;
  // Parameters of direction output or input-output.
  int GetOutputParamCount() const;
};

}  // namespace quelmo
