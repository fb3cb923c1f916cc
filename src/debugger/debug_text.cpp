/*
 * Handles quoted texts, big-endian byte strings and date texts without any locale. The date
 * readers share a cursor: ReadNumber and ReadSeparator move pos only when they succeed, and
 * ReadDate and ReadTimeOfDay chain them. StrToDateTimeMulti runs ReadDate with one format after
 * another until one reads the text to its end, and IsDateTimeText falls back to a bare time of
 * day.
 */
#include "debugger/debug_text.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/text_helpers.h"

namespace quelmo {

std::string DequoteText(std::string_view text) {
  if (text.empty()) return std::string(text);
  const char quote = text.front();
  if (quote != '\'' && quote != '"') return std::string(text);
  if (text.size() == 2 && text.back() == quote) return {};
  text.remove_prefix(1);
  // A text that was only one quote is empty by now, so the check must come before back().
  if (!text.empty() && text.back() == quote) text.remove_suffix(1);
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += text[i];
    // Skips the second half of a doubled quote, so 'it''s' gives it's. A single quote of that kind
    // inside is kept.
    if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote) ++i;
  }
  return result;
}

std::string QuoteSQLString(std::string_view text) {
  std::string result = "'";
  for (char c : text) {
    result += c;
    if (c == '\'') result += '\'';
  }
  return result + "'";
}

std::string DequoteIfEnclosed(std::string_view text, char quote) {
  return StripQuotes(text, quote);
}

std::string UnquoteIdentifier(std::string_view text) {
  text = TrimBlanks(text);
  if (text.size() < 2 || text.front() != '`' || text.back() != '`') return std::string(text);
  std::string plain;
  // The loop ends before the closing backquote, which keeps text[i + 1] in range. When i + 2
  // equals the size, the next character is the closing backquote itself, so the one at i has no
  // partner and the text is returned as it stands.
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    plain += text[i];
    if (text[i] != '`') continue;
    // A lone quote inside: more than one name (`a`.`b`).
    if (text[i + 1] != '`' || i + 2 == text.size()) return std::string(text);
    ++i;
  }
  return plain;
}

bool StartsAndEndsWith(std::string_view text, char c) {
  return !text.empty() && text.front() == c && text.back() == c;
}

int CountChar(char c, std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

// The first quote that is not doubled must be the last character. In 'a' || 'b' that quote is at
// index 2, so the answer is false; in '''' the middle pair is skipped and index 3 closes the
// literal.
bool IsQuotedText(std::string_view text) {
  if (text.size() < 2 || text.front() != text.back()) return false;
  const char quote = text.front();
  if (quote != '\'' && quote != '"') return false;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != quote) continue;
    if (i + 1 < text.size() && text[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1 == text.size();
  }
  return false;
}

std::int64_t BytesToInt64(std::string_view bytes) {
  Assert(bytes.size() <= 8);
  std::uint64_t number = 0;
  // The first byte ends up highest: 0x01 0x02 gives 258. An empty text gives 0, and eight bytes
  // with the top bit set come out negative after the cast.
  for (unsigned char byte : bytes) number = (number << 8) | byte;
  return static_cast<std::int64_t>(number);
}

std::int32_t BytesToInteger(std::string_view bytes) {
  // Keeps the low 32 bits, so of more than four bytes only the last four count.
  return static_cast<std::int32_t>(BytesToInt64(bytes));
}

bool IsDateOrTimeDatatype(TXNR_Datatype datatype) {
  return datatype == TXNR_Datatype::Date || datatype == TXNR_Datatype::Time ||
         datatype == TXNR_Datatype::DateTime;
}

bool IsValidCalendarDate(const TSqlDate& date) {
  static constexpr std::array<unsigned, 12> kDays = {31, 29, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};
  // The month must be checked here, before it serves as an index into kDays.
  if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) {
    return false;
  }
  // 1900 is no leap year, 2000 is one. The table holds 29 for February, so only other years need
  // the cut to 28.
  const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  if (date.month == 2 && !leap) return date.day <= 28;
  return date.day <= kDays[date.month - 1];
}

namespace {

// Reads 1..max_digits digits at pos.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t max_digits, unsigned& value) {
  std::size_t end = pos;
  while (end < text.size() && end - pos < max_digits && text[end] >= '0' && text[end] <= '9') {
    ++end;
  }
  if (end == pos) return false;
  // The scan let only digits through and the callers ask for at most six, so the conversion can
  // neither fail nor overflow.
  std::from_chars(text.data() + pos, text.data() + end, value);
  pos = end;
  return true;
}

bool ReadSeparator(std::string_view text, std::size_t& pos, char separator) {
  if (pos >= text.size() || text[pos] != separator) return false;
  ++pos;
  return true;
}

// HH:MM[:SS[.ffffff]] up to the end of the text.
bool ReadTimeOfDay(std::string_view text, std::size_t pos, TSqlDateTime& value) {
  unsigned fraction = 0;
  if (!ReadNumber(text, pos, 2, value.hour) || !ReadSeparator(text, pos, ':') ||
      !ReadNumber(text, pos, 2, value.minute)) {
    return false;
  }
  // Seconds may be missing, but a colon once read demands them: 12:30 is accepted, 12:30: is not.
  if (ReadSeparator(text, pos, ':')) {
    if (!ReadNumber(text, pos, 2, value.second)) return false;
    if (ReadSeparator(text, pos, '.')) {
      const std::size_t start = pos;
      if (!ReadNumber(text, pos, 6, fraction)) return false;
      // Scales the digits to microseconds: .25 reads as 25 and four more steps make it 250000,
      // while decimals stays 2.
      for (std::size_t digits = pos - start; digits < 6; ++digits) fraction *= 10;
      value.decimals = static_cast<unsigned>(pos - start);
    }
  }
  value.microsecond = fraction;
  // Leftover characters fail the whole text, for instance a seventh fraction digit.
  return pos == text.size() && value.hour < 24 && value.minute < 60 && value.second < 60;
}

enum class DateOrder { YearMonthDay, MonthDayYear, DayMonthYear };

struct DateFormat {
  DateOrder order;
  char separator;
};

// The order decides between formats with the same separator. 05/06/2020 fails as year first, since
// the day takes 20 and another 20 is left over, and is then read month first as 6 May 2020.
constexpr std::array<DateFormat, 6> kDateFormats = {{
    {DateOrder::YearMonthDay, '.'},
    {DateOrder::YearMonthDay, '-'},
    {DateOrder::YearMonthDay, '/'},
    {DateOrder::MonthDayYear, '/'},
    {DateOrder::MonthDayYear, '-'},
    {DateOrder::DayMonthYear, '.'},
}};

bool ReadDate(std::string_view text, const DateFormat& format, TSqlDateTime& value) {
  std::size_t pos = 0;
  unsigned parts[3] = {};
  const std::size_t year_index = format.order == DateOrder::YearMonthDay ? 0 : 2;
  for (std::size_t i = 0; i < 3; ++i) {
    if (i > 0 && !ReadSeparator(text, pos, format.separator)) return false;
    if (!ReadNumber(text, pos, i == year_index ? 4 : 2, parts[i])) return false;
  }
  unsigned year = parts[year_index], month = 0, day = 0;
  switch (format.order) {
    case DateOrder::YearMonthDay:
      month = parts[1], day = parts[2];
      break;
    case DateOrder::MonthDayYear:
      month = parts[0], day = parts[1];
      break;
    case DateOrder::DayMonthYear:
      day = parts[0], month = parts[1];
      break;
  }
  // Clears what an earlier format may have left behind, as the caller passes the same value to
  // each attempt.
  value = TSqlDateTime{};
  value.date = {static_cast<int>(year), month, day};
  if (!IsValidCalendarDate(value.date)) return false;
  if (pos == text.size()) return true;
  return text[pos] == ' ' && ReadTimeOfDay(text, pos + 1, value);
}

}  // namespace

TSqlDateTime StrToDateTimeMulti(std::string_view text, bool& success) {
  const std::string plain = text.size() > 2 ? DequoteText(text) : std::string(text);
  TSqlDateTime value;
  for (const DateFormat& format : kDateFormats) {
    if (ReadDate(plain, format, value)) {
      success = true;
      return value;
    }
  }
  success = false;
  return TSqlDateTime{};
}

bool IsDateTimeText(std::string_view text) {
  bool success = false;
  StrToDateTimeMulti(text, success);
  if (success) return true;
  TSqlDateTime time_of_day;
  // The temporary string lives until the call returns, so the view into it stays valid.
  return ReadTimeOfDay(text.size() > 2 ? DequoteText(text) : std::string(text), 0, time_of_day);
}

}  // namespace quelmo
