/*
 * Keeps an ordered vector of text lines and splits a line at its first equals sign only when it is
 * read. Lookups by name go through IndexOfName, a linear scan that stops at the first match. The
 * typed getters and setters sit on GetValue and SetValue and convert to and from text. Methods
 * that alter the lines call Changed last, so OnChange sees the list in its new state.
 */
#include "db/name_value_list.h"

#include "db/sql_number_text.h"
#include "foundation/file_io.h"

namespace quelmo {

bool TryTextToBoolean(std::string_view text, bool& value) {
  if (SameTextAscii(text, "True")) {
    value = true;
    return true;
  }
  if (SameTextAscii(text, "False")) {
    value = false;
    return true;
  }
  // Any text but the two words must be an integer: "2" gives true, "0" gives false. On failure
  // value stays as the caller set it.
  std::int64_t number = 0;
  if (!TryTextToInt64(text, number)) return false;
  value = number != 0;
  return true;
}

const char* BooleanToText(bool value) {
  return value ? "True" : "False";
}

TNameValueList::TNameValueList(std::initializer_list<std::string> lines) : lines_(lines) {}

std::string TNameValueList::Name(std::size_t index) const {
  const std::string& line = Line(index);
  const auto separator = line.find('=');
  return separator == std::string::npos ? std::string() : line.substr(0, separator);
}

std::string TNameValueList::Value(std::size_t index) const {
  const std::string& line = Line(index);
  const auto separator = line.find('=');
  return separator == std::string::npos ? std::string() : line.substr(separator + 1);
}

void TNameValueList::Changed() {
  if (OnChange) OnChange();
}

void TNameValueList::Add(std::string line) {
  lines_.push_back(std::move(line));
  Changed();
}

void TNameValueList::Delete(std::size_t index) {
  // erase checks no range, unlike Line, so index must be below Count().
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
  Changed();
}

void TNameValueList::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

std::string TNameValueList::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

void TNameValueList::SetText(std::string_view text) {
  lines_ = SplitLines(text);
  Changed();
}

void TNameValueList::Assign(const TNameValueList& other) {
  if (this == &other) return;
  lines_ = other.lines_;
  Changed();
}

int TNameValueList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    const auto separator = line.find('=');
    if (separator != std::string_view::npos && SameTextAscii(line.substr(0, separator), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string TNameValueList::GetValue(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : Value(static_cast<std::size_t>(index));
}

void TNameValueList::SetValue(std::string_view name, std::string_view value) {
  const int index = IndexOfName(name);
  if (value.empty()) {
    // Only the first line of that name goes: with "a=1" and "A=2", setting a to empty leaves "A=2"
    // to be found next.
    if (index >= 0) Delete(static_cast<std::size_t>(index));
    return;
  }
  std::string line = std::string(name) + "=" + std::string(value);
  if (index < 0) {
    Add(std::move(line));
  } else if (lines_[static_cast<std::size_t>(index)] != line) {
    // The whole line is replaced, so it takes the caller's spelling: "Host" set over "host=x"
    // stores "Host=x" and counts as a change, while an identical line raises no notification.
    lines_[static_cast<std::size_t>(index)] = std::move(line);
    Changed();
  }
}

bool TNameValueList::GetBoolean(std::string_view name, bool defaultValue) const {
  bool value = defaultValue;
  return TryTextToBoolean(GetValue(name), value) ? value : defaultValue;
}

void TNameValueList::SetBoolean(std::string_view name, bool value) {
  // False is stored as a word, not as an empty value, so the line stays and a default of true
  // cannot override it.
  SetValue(name, BooleanToText(value));
}

std::int64_t TNameValueList::GetInteger(std::string_view name, std::int64_t defaultValue) const {
  std::int64_t value = 0;
  return TryTextToInt64(GetValue(name), value) ? value : defaultValue;
}

void TNameValueList::SetInteger(std::string_view name, std::int64_t value) {
  SetValue(name, IntegerToText(value));
}

}  // namespace quelmo
