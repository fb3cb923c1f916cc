#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quelmo {

// Dates and times as MySQL has them, with their ISO text forms; no locale takes part.

// A calendar date. MySQL allows zero parts ("0000-00-00", "2024-00-00"), so a zero month or
// day is kept as it is; the day is only checked against 31, as the server does with invalid
// dates allowed.
struct TSqlDate {
  int year = 0;        // 0..9999
  unsigned month = 0;  // 0..12
  unsigned day = 0;    // 0..31
  bool operator==(const TSqlDate&) const = default;
};

// A time of day or a duration in MySQL's TIME range. `decimals` is the number of fraction
// digits the text form shows (0..6); it does not take part in comparisons.
struct TSqlTime {
  bool negative = false;
  unsigned hours = 0;         // 0..838
  unsigned minutes = 0;       // 0..59
  unsigned seconds = 0;       // 0..59
  unsigned microseconds = 0;  // 0..999999
  unsigned decimals = 0;      // 0..6
  bool operator==(const TSqlTime& other) const;
};

// A date with a time of day; `decimals` as for TSqlTime.
struct TSqlDateTime {
  TSqlDate date;
  unsigned hour = 0;         // 0..23
  unsigned minute = 0;       // 0..59
  unsigned second = 0;       // 0..59
  unsigned microsecond = 0;  // 0..999999
  unsigned decimals = 0;     // 0..6
  bool operator==(const TSqlDateTime& other) const;
};

// Raw octets of a binary value; kept apart from text so a value knows which one it holds. The
// octets never change once made, so copies of a value share them: a BLOB of hundreds of MB
// handed from a file to a parameter and on to the client library is held once.
struct TSqlBytes {
  std::shared_ptr<const std::string> data;
  std::string_view View() const { return data ? std::string_view(*data) : std::string_view(); }
  bool operator==(const TSqlBytes& other) const { return View() == other.View(); }
};

// The decimal text of a DECIMAL value, validated and kept as the server wrote it.
struct TSqlDecimal {
  std::string text;
  bool operator==(const TSqlDecimal&) const = default;
};

// Text forms, all without locale. Parsers take the whole text (surrounding blanks allowed) and
// throw ESqlValueError when it is not in the form or out of range.
std::string DateToText(const TSqlDate& date);           // YYYY-MM-DD
std::string TimeToText(const TSqlTime& time);           // [-]HH:MM:SS[.ffffff]
std::string DateTimeToText(const TSqlDateTime& value);  // YYYY-MM-DD HH:MM:SS[.ffffff]
TSqlDate TextToDate(std::string_view text);
TSqlTime TextToTime(std::string_view text);          // hours may have 1 to 3 digits
TSqlDateTime TextToDateTime(std::string_view text);  // a "T" may stand for the blank

// Throw ESqlValueError (declared in sql_value.h) when a part is out of range.
void CheckSqlDate(const TSqlDate& date);
void CheckSqlTime(const TSqlTime& time);
void CheckSqlDateTime(const TSqlDateTime& value);

}  // namespace quelmo
