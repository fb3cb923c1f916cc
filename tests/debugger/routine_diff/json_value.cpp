/*
 * Writes and reads the JSON values of the reports. Writing walks the value tree recursively and
 * appends to one string without blanks or line breaks. Reading is a recursive descent over the
 * text with a single offset, and a malformed document ends in std::runtime_error naming that
 * offset. Numbers are 64-bit integers only, and objects keep their members in the order they were
 * first set.
 */
#include "json_value.h"

#include <charconv>
#include <stdexcept>

#include "foundation/utf8_text.h"

namespace quelmo::test {

namespace {

// Escapes the quote, the backslash and the control characters, which JSON does not allow bare in a
// string. Bytes from 0x80 up pass unchanged, so UTF-8 text stays as it is.
void WriteString(const std::string& text, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Holds a reference to the text, which must outlive the reader. Every method reads from at_ and
// leaves it just after what it took.
class TJsonReader {
 public:
  explicit TJsonReader(const std::string& text) : text_(text) {}

  TJsonValue ReadDocument() {
    TJsonValue value = ReadValue();
    SkipBlanks();
    // Exactly one value is allowed, with blanks around it: "1 2" fails at offset 2.
    if (at_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
  }
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Skips blanks even when it then returns false, which is harmless because blanks between tokens
  // mean nothing.
  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Take(c)) Fail(std::string("'") + c + "' expected");
  }
  // Looks only at the word's own letters. In "nullx" the word is taken, and the x left over makes
  // the next check fail.
  bool TakeWord(const char* word) {
    const std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  std::string ReadString() {
    Expect('"');
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash at the very end leaves the loop, and the missing closing quote is then
      // reported below.
      if (at_ >= text_.size()) break;
      c = text_[at_++];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          unsigned code = 0;
          const auto end = text_.data() + std::min(at_ + 4, text_.size());
          // from_chars stops at the first character that is not a hex digit: "00g1" ends after
          // two, short of the expected end, and fails.
          if (std::from_chars(text_.data() + at_, end, code, 16).ptr != end) Fail("bad \\u");
          at_ += 4;
          AppendUtf8(static_cast<char32_t>(code), out);
          break;
        }
        // Covers the escaped quote, backslash and slash, which stand for themselves; any other
        // escaped character is kept without its backslash.
        default:
          out += c;
      }
    }
    Expect('"');
    return out;
  }

  // The first character decides the kind of value; what is not a string, object, array or word is
  // tried as a number.
  TJsonValue ReadValue() {
    SkipBlanks();
    if (at_ >= text_.size()) Fail("value expected");
    const char c = text_[at_];
    if (c == '"') return TJsonValue(ReadString());
    if (c == '{') {
      ++at_;
      TJsonValue object = TJsonValue::Object();
      // The empty object is handled before the loop, since the loop requires a name. For the same
      // reason a comma just before the closing brace is an error.
      if (Take('}')) return object;
      do {
        SkipBlanks();
        std::string name = ReadString();
        Expect(':');
        // A repeated name replaces the earlier value: {"a":1,"a":2} reads as a single member with
        // 2.
        object.Set(name, ReadValue());
      } while (Take(','));
      Expect('}');
      return object;
    }
    if (c == '[') {
      ++at_;
      TJsonValue array = TJsonValue::Array();
      if (Take(']')) return array;
      do array.Append(ReadValue());
      while (Take(','));
      Expect(']');
      return array;
    }
    if (TakeWord("null")) return TJsonValue();
    if (TakeWord("true")) return TJsonValue(true);
    if (TakeWord("false")) return TJsonValue(false);
    // Only integers are read. In "1.5" the 1 is taken and the rest is refused as text after the
    // value; a number beyond 64 bits fails here with "value expected".
    std::int64_t number = 0;
    const auto [end, error] =
        std::from_chars(text_.data() + at_, text_.data() + text_.size(), number);
    if (error != std::errc()) Fail("value expected");
    at_ = static_cast<std::size_t>(end - text_.data());
    return TJsonValue(number);
  }

  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

// The returned reference allows filling the item in place, but holds only until the next Append,
// which may move the items.
TJsonValue& TJsonValue::Append(TJsonValue value) {
  items_.push_back(std::move(value));
  return items_.back();
}

// Replacing keeps the member's original position; a new name goes last. The search is linear,
// which preserves order without a separate index. The reference returned is valid until another
// member is added.
TJsonValue& TJsonValue::Set(const std::string& name, TJsonValue value) {
  for (auto& [member, existing] : members_) {
    if (member == name) return existing = std::move(value);
  }
  members_.emplace_back(name, std::move(value));
  return members_.back().second;
}

// Returns null for an unknown name, which tells a missing member from one that is present with a
// null value; operator[] throws instead.
const TJsonValue* TJsonValue::Find(const std::string& name) const {
  for (const auto& [member, value] : members_) {
    if (member == name) return &value;
  }
  return nullptr;
}

const TJsonValue& TJsonValue::operator[](const std::string& name) const {
  const TJsonValue* found = Find(name);
  if (found == nullptr) throw std::out_of_range("JSON: no member \"" + name + "\"");
  return *found;
}

std::string TJsonValue::Write() const {
  std::string out;
  WriteTo(out);
  return out;
}

// Appends to the caller's string, so nested values build one buffer without temporary strings.
void TJsonValue::WriteTo(std::string& out) const {
  switch (kind_) {
    case Kind::Null:
      out += "null";
      break;
    case Kind::Boolean:
      // A Boolean shares the integer field, where any value but 0 means true.
      out += integer_ ? "true" : "false";
      break;
    case Kind::Integer:
      out += std::to_string(integer_);
      break;
    case Kind::String:
      WriteString(text_, out);
      break;
    case Kind::Array:
      out += '[';
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += ',';
        items_[i].WriteTo(out);
      }
      out += ']';
      break;
    case Kind::Object:
      out += '{';
      for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) out += ',';
        WriteString(members_[i].first, out);
        out += ':';
        members_[i].second.WriteTo(out);
      }
      out += '}';
      break;
  }
}

TJsonValue TJsonValue::Read(const std::string& text) {
  return TJsonReader(text).ReadDocument();
}

}  // namespace quelmo::test
