// One row of the query parameters grid: which parameters of the prepared statement it sets, the
// value text the user gave it and its type; how a row's text changes with its type and how it
// becomes the value that is bound. No locale takes part: numbers are read as decimal text,
// dates and times in ISO form.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/sql/param_data_type.h"
#include "db/param_access.h"
#include "db/sql_value.h"

namespace quelmo {

// What an "Unknown" row shows in place of a value.
inline constexpr std::string_view kParamNotSupportedText = "[not supported]";
// Markers of the value history: a NULL and an empty text.
inline constexpr std::string_view kParamNullMarker = "<nullstr>";
inline constexpr std::string_view kParamEmptyMarker = "<emptystr>";
// The texts a Boolean row holds.
inline constexpr std::string_view kParamTrueText = "true";
inline constexpr std::string_view kParamFalseText = "false";

// A row's text cannot become a value, or its file cannot be read; the message names the row.
class EQueryParamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An input parameter name of a statement and the parameters that carry it.
struct TInputParamName {
  // The name, or "?N" for the N-th bare placeholder, which has no name.
  std::string Name;
  std::vector<int> Indexes;  // ascending; the first is the name's first parameter
};

// The parameters of direction unknown, input or input-output: one entry per name, names equal
// without regard to case merged, sorted without regard to case, then every bare placeholder
// in its own entry, in order.
std::vector<TInputParamName> GetInputParamNames(const TXNR_ParamAccess& statement);

struct TQueryParamRow {
  std::string Name;
  std::vector<int> ParamIndexes;
  std::string Value;
  bool IsNull = false;
  TParamDataType Type = pdtUnknown;
};

// Fits the row's text to its type: NULL is cleared (but for "Unknown"), a number is read
// again, a date or time that cannot be read becomes `now`'s, a BLOB without an existing file
// becomes NULL.
void ConvertRowValue(TQueryParamRow& row, const TSqlDateTime& now);

// The value the row's parameters are bound to: NULL for a NULL or "Unknown" row, the file's
// bytes for a BLOB (at most `max_bytes`). Raises EQueryParamError.
TSqlValue RowBindValue(const TQueryParamRow& row, std::uint64_t max_bytes);
// The row's value is a file's bytes (a BLOB row that is not NULL).
bool ReadsFile(const TQueryParamRow& row);
// What RowBindValue checks of a file before it reads it: one is chosen, it is a regular file
// and not larger than `max_bytes`. Raises EQueryParamError.
void CheckRowFile(const TQueryParamRow& row, std::uint64_t max_bytes);

// Boolean texts: "true" for a true text by the NAME=VALUE rules, else "false"; an empty text
// is false, any other text true.
std::string_view BooleanParamText(std::string_view text);

}  // namespace quelmo
