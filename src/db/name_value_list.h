#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ascii_text.h"

namespace quelmo {

// An ordered list of text lines read as NAME=VALUE pairs: connection parameters, server
// information, sort lists and registration properties.
//
// The name of a line is the text before its first "="; a line without "=" has no name and is
// never found by name. Names compare without regard to ASCII case. Setting a name to an empty
// value removes its line; setting a name that is absent appends a line; setting a present name
// replaces the value in place, so the order of lines never changes behind the caller's back.
// Booleans are stored as "True" and "False" and read as those texts in any case or as a number
// (not zero is true).
class TNameValueList {
 public:
  TNameValueList() = default;
  TNameValueList(std::initializer_list<std::string> lines);

  std::size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  const std::string& Line(std::size_t index) const { return lines_.at(index); }
  std::string Name(std::size_t index) const;   // empty for a line without "="
  std::string Value(std::size_t index) const;  // the text after the first "="

  void Add(std::string line);
  void Delete(std::size_t index);
  void Clear();
  // All lines as text, each ended by a line feed; SetText splits at CR LF, LF and CR.
  std::string Text() const;
  void SetText(std::string_view text);
  void Assign(const TNameValueList& other);

  // -1 when no line has the name.
  int IndexOfName(std::string_view name) const;
  bool Contains(std::string_view name) const { return IndexOfName(name) >= 0; }
  std::string GetValue(std::string_view name) const;  // empty when absent
  void SetValue(std::string_view name, std::string_view value);

  bool GetBoolean(std::string_view name, bool defaultValue = false) const;
  void SetBoolean(std::string_view name, bool value);
  std::int64_t GetInteger(std::string_view name, std::int64_t defaultValue = 0) const;
  void SetInteger(std::string_view name, std::int64_t value);

  // Called after every change of the lines (not on reads).
  std::function<void()> OnChange;

  bool operator==(const TNameValueList& other) const { return lines_ == other.lines_; }

 private:
  void Changed();
  std::vector<std::string> lines_;
};

// "True"/"False" in any case, or an integer (not zero is true); false when the text is neither.
bool TryTextToBoolean(std::string_view text, bool& value);
const char* BooleanToText(bool value);  // "True" or "False"

}  // namespace quelmo
