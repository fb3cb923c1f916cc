/*
 * Formats, parses and range-checks dates and times. The parsers trim the text, then let small Take
 * functions consume it from the front through a shared string_view; the text is valid only if
 * nothing is left at the end. Form is tested first and ranges afterwards by the CheckSql
 * functions, so both kinds of failure throw ESqlValueError. The formatters append to one string
 * and do not check ranges themselves.
 */
#include "db/sql_date_time.h"

#include <algorithm>
#include <charconv>

#include "db/db_errors.h"
#include "db/sql_number_text.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

constexpr unsigned kMaxTimeHours = 838;

// Appends `value` with at least `width` digits, zero-padded.
void AppendPadded(std::string& out, unsigned value, int width) {
  char buffer[16];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // A value wider than `width` makes pad negative and is written whole: 838 hours at width 2 gives
  // "838".
  for (int pad = width - static_cast<int>(end - buffer); pad > 0; --pad) out += '0';
  out.append(buffer, end);
}

// Pads to six digits before cutting, so leading zeros survive: 50000 microseconds with 2 decimals
// gives ".05". Digits past `decimals` are dropped, not rounded, so the caller must ask for enough
// of them.
void AppendFraction(std::string& out, unsigned microseconds, unsigned decimals) {
  if (decimals == 0) return;
  std::string digits;
  AppendPadded(digits, microseconds, 6);
  out += '.';
  out.append(digits, 0, decimals);
}

// The fewest fraction digits (0..6) that show `microseconds` exactly.
unsigned DecimalsNeeded(unsigned microseconds) {
  if (microseconds == 0) return 0;
  unsigned decimals = 6;
  // Ends only because zero has returned above. 120000 loses four zeros and gives 2.
  while (microseconds % 10 == 0) {
    microseconds /= 10;
    --decimals;
  }
  return decimals;
}

// "HH:MM:SS[.ffffff]", with at least `decimals` fraction digits and as many as the value needs.
void AppendClock(std::string& out, unsigned hours, unsigned minutes, unsigned seconds,
                 unsigned microseconds, unsigned decimals) {
  AppendPadded(out, hours, 2);
  out += ':';
  AppendPadded(out, minutes, 2);
  out += ':';
  AppendPadded(out, seconds, 2);
  // The larger count wins, so no digit is lost: 120000 microseconds show as ".12" with decimals 0
  // and as ".120" with decimals 3.
  AppendFraction(out, microseconds, std::max(decimals, DecimalsNeeded(microseconds)));
}

// Reads minCount..maxCount digits from the front of `text`.
bool TakeDigits(std::string_view& text, unsigned minCount, unsigned maxCount, unsigned& value) {
  unsigned count = 0;
  value = 0;
  while (count < maxCount && count < text.size() && text[count] >= '0' && text[count] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[count] - '0');
    ++count;
  }
  // On failure `text` has not moved, but `value` has already been overwritten.
  if (count < minCount) return false;
  text.remove_prefix(count);
  return true;
}

// Consumes the character only on a match, so a caller can try another one after a failure.
bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// "[.f{1,6}]" at the end of a time text.
bool TakeFraction(std::string_view& text, unsigned& microseconds, unsigned& decimals) {
  microseconds = 0;
  decimals = 0;
  // No point means no fraction, which is valid; a point without a digit after it is not.
  if (!TakeChar(text, '.')) return true;
  std::string_view before = text;
  if (!TakeDigits(text, 1, 6, microseconds)) return false;
  decimals = static_cast<unsigned>(before.size() - text.size());
  // Scales the digits to microseconds: ".5" reads 5 with decimals 1, and five multiplications give
  // 500000. A seventh digit stays in `text` and makes the parser reject it.
  for (unsigned i = decimals; i < 6; ++i) microseconds *= 10;
  return true;
}

// "HH:MM:SS[.ffffff]" with the hour digits given; leaves `text` after what it read.
bool TakeClock(std::string_view& text, unsigned minHourDigits, unsigned maxHourDigits,
               unsigned& hours, unsigned& minutes, unsigned& seconds, unsigned& microseconds,
               unsigned& decimals) {
  return TakeDigits(text, minHourDigits, maxHourDigits, hours) && TakeChar(text, ':') &&
         TakeDigits(text, 2, 2, minutes) && TakeChar(text, ':') &&
         TakeDigits(text, 2, 2, seconds) && TakeFraction(text, microseconds, decimals);
}

bool TakeDate(std::string_view& text, TSqlDate& date) {
  unsigned year = 0;
  if (!TakeDigits(text, 4, 4, year) || !TakeChar(text, '-') ||
      !TakeDigits(text, 2, 2, date.month) || !TakeChar(text, '-') ||
      !TakeDigits(text, 2, 2, date.day)) {
    return false;
  }
  date.year = static_cast<int>(year);
  return true;
}

[[noreturn]] void FailParse(std::string_view what, std::string_view text) {
  throw ESqlValueError("\"" + std::string(text) + "\" is not a valid " + std::string(what) + ".");
}

}  // namespace

void CheckSqlDate(const TSqlDate& date) {
  // Days are not matched to the month, so February 31 passes.
  if (date.year < 0 || date.year > 9999 || date.month > 12 || date.day > 31) {
    throw ESqlValueError("Date out of range: " + DateToText(date));
  }
}

void CheckSqlTime(const TSqlTime& time) {
  // 838:59:59 takes any fraction: the server gives 838:59:59.999999 for a TIME(6) at its limit.
  if (time.hours > kMaxTimeHours || time.minutes > 59 || time.seconds > 59 ||
      time.microseconds > 999999 || time.decimals > 6) {
    throw ESqlValueError("Time out of range");
  }
}

void CheckSqlDateTime(const TSqlDateTime& value) {
  CheckSqlDate(value.date);
  if (value.hour > 23 || value.minute > 59 || value.second > 59 || value.microsecond > 999999 ||
      value.decimals > 6) {
    throw ESqlValueError("Date-time out of range");
  }
}

bool TSqlTime::operator==(const TSqlTime& other) const {
  // Minus zero equals zero; the sign counts only when some part is not zero.
  const bool zero = hours == 0 && minutes == 0 && seconds == 0 && microseconds == 0;
  return (negative == other.negative || zero) && hours == other.hours && minutes == other.minutes &&
         seconds == other.seconds && microseconds == other.microseconds;
}

bool TSqlDateTime::operator==(const TSqlDateTime& other) const {
  return date == other.date && hour == other.hour && minute == other.minute &&
         second == other.second && microsecond == other.microsecond;
}

std::string DateToText(const TSqlDate& date) {
  std::string out;
  // A negative year is written as 0000, since the cast would turn it into a huge number.
  // CheckSqlDate relies on this when it puts a bad date into its message.
  AppendPadded(out, static_cast<unsigned>(date.year < 0 ? 0 : date.year), 4);
  out += '-';
  AppendPadded(out, date.month, 2);
  out += '-';
  AppendPadded(out, date.day, 2);
  return out;
}

std::string TimeToText(const TSqlTime& time) {
  std::string out;
  // Minus zero loses its sign, even with decimals set, because the comparison ignores them; minus
  // half a second keeps it, as "-00:00:00.5".
  if (time.negative && !(time == TSqlTime{})) out += '-';
  AppendClock(out, time.hours, time.minutes, time.seconds, time.microseconds, time.decimals);
  return out;
}

std::string DateTimeToText(const TSqlDateTime& value) {
  std::string out = DateToText(value.date);
  out += ' ';
  AppendClock(out, value.hour, value.minute, value.second, value.microsecond, value.decimals);
  return out;
}

TSqlDate TextToDate(std::string_view text) {
  std::string_view rest = TrimBlanks(text);
  TSqlDate date;
  // The message quotes the text as given, with its blanks.
  if (!TakeDate(rest, date) || !rest.empty()) FailParse("date", text);
  CheckSqlDate(date);
  return date;
}

TSqlTime TextToTime(std::string_view text) {
  std::string_view rest = TrimBlanks(text);
  TSqlTime time;
  time.negative = TakeChar(rest, '-');
  // Three hour digits allow up to 999 here; CheckSqlTime then rejects hours above 838.
  if (!TakeClock(rest, 1, 3, time.hours, time.minutes, time.seconds, time.microseconds,
                 time.decimals) ||
      !rest.empty()) {
    FailParse("time", text);
  }
  CheckSqlTime(time);
  return time;
}

TSqlDateTime TextToDateTime(std::string_view text) {
  std::string_view rest = TrimBlanks(text);
  TSqlDateTime value;
  // Exactly one separator is taken, so two blanks fail at the hour digits. Hours need two digits
  // here, unlike in TextToTime, and "24:00:00" passes this step but fails in CheckSqlDateTime.
  if (!TakeDate(rest, value.date) || !(TakeChar(rest, ' ') || TakeChar(rest, 'T')) ||
      !TakeClock(rest, 2, 2, value.hour, value.minute, value.second, value.microsecond,
                 value.decimals) ||
      !rest.empty()) {
    FailParse("date-time", text);
  }
  CheckSqlDateTime(value);
  return value;
}

}  // namespace quelmo
