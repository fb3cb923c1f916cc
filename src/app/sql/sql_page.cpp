/*
 * Builds the texts the SQL editor needs from its pages: tab captions, the SQL to run, one-line SQL
 * and elapsed times. The functions keep no state and work on their arguments alone.
 */
#include "app/sql/sql_page.h"

#include <algorithm>
#include <vector>

namespace quelmo {

namespace {

// Compares ASCII characters only, so the bytes of a multi-byte UTF-8 character never count as
// blank.
bool IsBlankChar(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsBlankLine(const std::string& line) {
  for (char c : line) {
    if (!IsBlankChar(c)) return false;
  }
  return true;
}

// CR LF, LF and CR each end a line.
std::vector<std::string> SplitLines(const std::string& text) {
  // Starts with one empty line, so even an empty text gives a line, and a text ending in a break
  // gives an empty last one.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

QString GetSQLPageCaption(const TSQLPage& page) {
  if (page.Caption.contains(QLatin1String("%d"))) {
    QString text = page.Caption;
    return text.replace(QLatin1String("%d"), QString::number(page.PageNumber));
  }
  // The caption goes in last, so a "%1" inside it stays as it is. Page 2 with the caption "a.sql"
  // gives "&2 a.sql".
  return QStringLiteral("&%1 %2").arg(page.PageNumber).arg(page.Caption);
}

std::string TrimSQL(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankChar(text[begin])) ++begin;
  while (end > begin && IsBlankChar(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string GrabSQLText(const std::string& text, const std::string& selection, int caret_line,
                        bool at_cursor) {
  if (!at_cursor) {
    const std::string selected = TrimSQL(selection);
    return selected.empty() ? TrimSQL(text) : selected;
  }
  if (TrimSQL(text).empty()) return {};
  const std::vector<std::string> lines = SplitLines(text);
  const int count = static_cast<int>(lines.size());
  int first = std::clamp(caret_line, 0, count - 1);
  if (IsBlankLine(lines[first])) {
    ++first;
    if (first >= count || IsBlankLine(lines[first])) return {};
  }
  while (first > 0 && !IsBlankLine(lines[first - 1])) --first;
  int last = first;
  while (last + 1 < count && !IsBlankLine(lines[last + 1])) ++last;
  std::string block;
  for (int i = first; i <= last; ++i) block += lines[i] + "\r\n";
  return block;
}

std::string ReplaceLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  // Two equal breaks stay two: "\n\n" gives two blanks, while "\r\n" gives one.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      result += c;
      continue;
    }
    // A pair of different breaks is one break.
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c)
      ++i;
    result += ' ';
  }
  return result;
}

QString ElapsedText(std::chrono::milliseconds elapsed) {
  // 61005 ms splits into 1 minute, 61 % 60 = 1 second and 5 ms, padded to three digits: "1 min,
  // 1.005 sec".
  const long long total = elapsed.count();
  const long long minutes = total / 60000;
  const long long seconds = (total / 1000) % 60;
  const long long millis = total % 1000;
  const QString rest =
      QStringLiteral("%1.%2 sec").arg(seconds).arg(millis, 3, 10, QLatin1Char('0'));
  if (minutes >= 1) return QStringLiteral("%1 min, %2").arg(minutes).arg(rest);
  return rest;
}

}  // namespace quelmo
