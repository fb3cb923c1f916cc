/*
 * Takes a written name apart with one scan that remembers which quote is open, then cleans the two
 * sides separately; the writing half puts names back between backquotes. Reading accepts both
 * quote characters, writing produces backquotes alone, so a name read from double quotes comes
 * back in the other form.
 */
#include "foundation/qualified_name.h"

#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

bool IsQuote(char c) {
  return c == '`' || c == '"';
}

std::string Unquoted(std::string_view part) {
  part = TrimBlanks(part);
  if (part.empty() || !IsQuote(part.front())) return std::string(part);
  const char quote = part.front();
  std::string name;
  // Reading stops at the first undoubled quote and drops what follows it: `a``b`x gives a`b.
  // Without a closing quote the rest of the part is the name.
  for (std::size_t at = 1; at < part.size(); ++at) {
    if (part[at] == quote) {
      if (at + 1 < part.size() && part[at + 1] == quote) {
        name += quote;
        ++at;
        continue;
      }
      break;
    }
    name += part[at];
  }
  return name;
}

}  // namespace

TQualifiedName SplitQualifiedName(std::string_view written) {
  char open = 0;  // the quote a quoted part started with
  // Only the first free dot splits, so a.b.c gives schema a and name b.c.
  for (std::size_t at = 0; at < written.size(); ++at) {
    const char c = written[at];
    // A doubled quote inside a part closes and opens it again: the state comes out the same.
    if (open == 0 && IsQuote(c))
      open = c;
    else if (c == open)
      open = 0;
    else if (open == 0 && c == '.')
      return {Unquoted(written.substr(0, at)), Unquoted(written.substr(at + 1))};
  }
  return {"", Unquoted(written)};
}

std::string QuoteIdentifierAlways(std::string_view name) {
  std::string quoted = "`";
  for (char c : name) {
    quoted += c;
    if (c == '`') quoted += '`';
  }
  return quoted + "`";
}

std::string QuoteQualifiedName(const TQualifiedName& name) {
  if (name.Schema.empty()) return QuoteIdentifierAlways(name.Name);
  return QuoteIdentifierAlways(name.Schema) + "." + QuoteIdentifierAlways(name.Name);
}

}  // namespace quelmo
