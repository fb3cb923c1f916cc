/*
 * Finds the parameters of a statement that need input, and turns the text of a parameter row into
 * a value to bind. Two functions read that text: ConvertRowValue rewrites it to fit the row's type
 * and puts a default where it can't be read, while RowBindValue leaves the row alone and reports
 * unreadable text as an EQueryParamError. For a BLOB row the text is a file name, and the content
 * is loaded only by RowBindValue; CheckRowFile can test the file before that.
 */
#include "app/sql/query_param_row.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "db/db_errors.h"
#include "db/name_value_list.h"
#include "db/sql_number_text.h"
#include "foundation/ascii_text.h"
#include "foundation/file_io.h"

namespace quelmo {

// Parameters whose names differ only in case become one entry with all their indexes, under the
// first spelling. Nameless ones stay separate and follow the sorted names in statement order. With
// the names "b", "", "A", "B" at 0 to 3 the result is A {2}, b {0, 3}, ?1 {1}.
std::vector<TInputParamName> GetInputParamNames(const TXNR_ParamAccess& statement) {
  std::vector<TInputParamName> named;
  std::vector<TInputParamName> bare;
  for (int index = 0; index < statement.GetParamCount(); ++index) {
    const TParamType direction = statement.GetParamDirection(index);
    // An unknown direction counts as input, so such a parameter is still asked for.
    if (direction != ptUnknown && direction != ptInput && direction != ptInputOutput) continue;
    const std::string name = statement.GetParamName(index);
    if (name.empty()) {
      // The number counts nameless parameters only and is not the index in the statement.
      bare.push_back({"?" + std::to_string(bare.size() + 1), {index}});
      continue;
    }
    auto same = std::find_if(named.begin(), named.end(), [&](const TInputParamName& entry) {
      return SameTextAscii(entry.Name, name);
    });
    if (same == named.end()) {
      named.push_back({name, {index}});
    } else {
      same->Indexes.push_back(index);
    }
  }
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    return LowerAscii(a.Name) < LowerAscii(b.Name);
  });
  named.insert(named.end(), bare.begin(), bare.end());
  return named;
}

namespace {

// An integer as the server reads it: signed 64-bit, or unsigned up to 2^64 - 1.
std::optional<TSqlValue> ReadInteger(std::string_view text) {
  std::int64_t signed_value = 0;
  // Signed is tried first, so the unsigned form is used only for text the signed reader rejects,
  // such as 9223372036854775808 (2^63).
  if (TryTextToInt64(text, signed_value)) return TSqlValue::FromInt64(signed_value);
  std::uint64_t unsigned_value = 0;
  if (TryTextToUInt64(text, unsigned_value)) return TSqlValue::FromUInt64(unsigned_value);
  return std::nullopt;
}

// The exact decimal text; a missing digit before or after the point is read as none (".5").
std::optional<TSqlValue> ReadNumber(std::string_view text) {
  std::string number(TrimBlanks(text));
  // The sign is stepped over so that the zero lands after it: "-.5" becomes "-0.5", and "5."
  // becomes "5". The size tests below keep a lone "+" or an empty text from being indexed past its
  // end.
  const std::size_t sign = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
  if (number.size() > sign && number[sign] == '.') number.insert(sign, "0");
  if (number.size() > sign + 1 && number.back() == '.') number.pop_back();
  std::string_view decimal;
  if (!TryDecimalText(number, decimal)) return std::nullopt;
  return TSqlValue::FromDecimal(decimal);
}

// Turns a reader that throws into one that returns nothing, so that readers can be tried in turn.
// Exceptions other than ESqlValueError still pass through.
template <typename Read>
auto TryRead(Read read, std::string_view text) -> std::optional<decltype(read(text))> {
  try {
    return read(text);
  } catch (const ESqlValueError&) {
    return std::nullopt;
  }
}

// Falls back to the date part of a date-time, so a row switched from date-time to date keeps its
// day.
std::optional<TSqlDate> ReadDate(std::string_view text) {
  if (auto date = TryRead(TextToDate, text)) return date;
  if (auto stamp = TryRead(TextToDateTime, text)) return stamp->date;
  return std::nullopt;
}

std::optional<TSqlTime> ReadTime(std::string_view text) {
  if (auto time = TryRead(TextToTime, text)) return time;
  if (auto stamp = TryRead(TextToDateTime, text)) {
    // The fraction and its number of decimals are carried over, unlike in TimeOfDay, which drops
    // both.
    return TSqlTime{false,         stamp->hour,        stamp->minute,
                    stamp->second, stamp->microsecond, stamp->decimals};
  }
  return std::nullopt;
}

std::optional<TSqlDateTime> ReadDateTime(std::string_view text) {
  if (auto stamp = TryRead(TextToDateTime, text)) return stamp;
  // A date alone is accepted; the time members keep their defaults.
  if (auto date = TryRead(TextToDate, text)) return TSqlDateTime{*date};
  return std::nullopt;
}

TSqlTime TimeOfDay(const TSqlDateTime& stamp) {
  return {false, stamp.hour, stamp.minute, stamp.second, 0, 0};
}

// Used for the default taken from the current moment, so that a fraction of a second doesn't show
// up in the row.
TSqlDateTime WholeSeconds(TSqlDateTime stamp) {
  stamp.microsecond = 0;
  stamp.decimals = 0;
  return stamp;
}

bool IsExistingFile(const std::string& name) {
  std::error_code error;
  // The overload with an error code returns false for a missing or unreachable path instead of
  // throwing.
  return !name.empty() && std::filesystem::is_regular_file(name, error);
}

[[noreturn]] void Fail(const TQueryParamRow& row, const std::string& fault) {
  throw EQueryParamError("Parameter \"" + row.Name + "\": " + fault);
}

[[noreturn]] void FailUnreadable(const TQueryParamRow& row, std::string_view expected) {
  Fail(row, "\"" + row.Value + "\" is not " + std::string(expected) + ".");
}

void CheckFile(const TQueryParamRow& row, std::uint64_t max_bytes) {
  if (row.Value.empty()) Fail(row, "no file is chosen.");
  try {
    // Opened and measured, nothing read: missing, a folder, a FIFO or a device fail here.
    ReadFileHead(row.Value, 0);
  } catch (const EFOpenError& e) {
    Fail(row, e.what());
  }
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(row.Value, error);
  // A size equal to the limit passes. If the size can't be found out, this test is skipped and the
  // bounded read in ReadFileValue still applies the limit.
  if (!error && size > max_bytes) {
    Fail(row, "the file \"" + row.Value + "\" holds " + std::to_string(size) +
                  " bytes; the server takes at most " + std::to_string(max_bytes) +
                  " (max_allowed_packet).");
  }
}

TSqlValue ReadFileValue(const TQueryParamRow& row, std::uint64_t max_bytes) {
  CheckFile(row, max_bytes);
  try {
    // Bounded again, for a file that grows while it is read.
    return TSqlValue::FromBytes(ReadFileBytes(row.Value, max_bytes));
  } catch (const EFOpenError& e) {
    Fail(row, e.what());
  }
}

}  // namespace

std::string_view BooleanParamText(std::string_view text) {
  // The starting value is the answer for text that can't be read as a boolean: true if there is
  // any text, false if empty. This relies on TryTextToBoolean leaving value alone when it fails.
  bool value = !text.empty();
  TryTextToBoolean(TrimBlanks(text), value);
  return value ? kParamTrueText : kParamFalseText;
}

// Run to fit a row's text to its type. Unreadable text is replaced, not reported: numbers become
// 0, dates and times are taken from now, and a BLOB without an existing file becomes null.
void ConvertRowValue(TQueryParamRow& row, const TSqlDateTime& now) {
  // Tested before the switch changes the text: the placeholder that the pdtUnknown case writes
  // must not be kept as a character or GUID value.
  const bool not_supported = row.Value == kParamNotSupportedText;
  // A row that was null gets a value again; only the BLOB case below can set it back to null.
  if (row.Type != pdtUnknown) row.IsNull = false;
  switch (row.Type) {
    case pdtCharacter:
    case pdtGUID:
      if (not_supported) row.Value.clear();
      break;
    case pdtInteger: {
      auto value = ReadInteger(row.Value);
      std::int64_t integral = 0;
      // Tried only after plain integer text has failed; if this fails as well, the row gets "0".
      if (!value && TryIntegralTextToInt64(row.Value, integral))
        value = TSqlValue::FromInt64(integral);
      row.Value = value ? value->ToText() : "0";
      break;
    }
    case pdtNumeric: {
      const auto value = ReadNumber(row.Value);
      row.Value = value ? value->ToText() : "0";
      break;
    }
    case pdtBoolean:
      // BooleanParamText takes unreadable text as true, so the placeholder is caught here and
      // gives false.
      row.Value = not_supported ? kParamFalseText : BooleanParamText(row.Value);
      break;
    case pdtBLOB:
      if (!IsExistingFile(row.Value)) {
        row.Value.clear();
        row.IsNull = true;
      }
      break;
    case pdtDate:
      row.Value = DateToText(ReadDate(row.Value).value_or(now.date));
      break;
    case pdtTime:
      row.Value = TimeToText(ReadTime(row.Value).value_or(TimeOfDay(now)));
      break;
    case pdtDateTime:
      row.Value = DateTimeToText(ReadDateTime(row.Value).value_or(WholeSeconds(now)));
      break;
    case pdtUnknown:
      row.IsNull = true;
      row.Value = kParamNotSupportedText;
      break;
  }
}

bool ReadsFile(const TQueryParamRow& row) {
  return !row.IsNull && row.Type == pdtBLOB;
}

// Applies the same file checks as binding does, without loading the content; rows that read no
// file pass.
void CheckRowFile(const TQueryParamRow& row, std::uint64_t max_bytes) {
  if (ReadsFile(row)) CheckFile(row, max_bytes);
}

TSqlValue RowBindValue(const TQueryParamRow& row, std::uint64_t max_bytes) {
  // The null flag wins over the text, so whatever Value still holds is ignored, and so is a
  // missing file.
  if (row.IsNull || row.Type == pdtUnknown) return TSqlValue::Null();
  try {
    switch (row.Type) {
      case pdtBLOB:
        return ReadFileValue(row, max_bytes);
      case pdtBoolean: {
        bool value = false;
        // Stricter than BooleanParamText: unreadable text is an error here, not true.
        if (!TryTextToBoolean(TrimBlanks(row.Value), value)) FailUnreadable(row, "true or false");
        return TSqlValue::FromBoolean(value);
      }
      case pdtInteger:
        if (auto value = ReadInteger(row.Value)) return *value;
        // FailUnreadable never returns, so control can't run on into the next case; the same holds
        // for pdtNumeric.
        FailUnreadable(row, "an integer");
      case pdtNumeric:
        if (auto value = ReadNumber(row.Value)) return *value;
        FailUnreadable(row, "a number");
      case pdtDate:
        // Dates and times are read here without the fallbacks of ReadDate, ReadTime and
        // ReadDateTime; a failure goes to the catch below, which names the expected form.
        return TSqlValue::FromDate(TextToDate(row.Value));
      case pdtDateTime:
        return TSqlValue::FromDateTime(TextToDateTime(row.Value));
      case pdtTime:
        return TSqlValue::FromTime(TextToTime(row.Value));
      case pdtCharacter:
      case pdtGUID:
      case pdtUnknown:
        break;
    }
  } catch (const ESqlValueError&) {
    const char* expected = row.Type == pdtDate ? "a date (YYYY-MM-DD)"
                           : row.Type == pdtDateTime
                               ? "a date and time (YYYY-MM-DD HH:MM:SS[.ffffff])"
                               : "a time (-838:59:59 to 838:59:59)";
    FailUnreadable(row, expected);
  }
  // Character and GUID rows leave the switch by break and bind their text as it stands.
  return TSqlValue::FromText(row.Value);
}

}  // namespace quelmo
