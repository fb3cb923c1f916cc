/*
 * Rewrites SQL with :name and ? parameters into SQL with ? marks alone, and can later replace
 * those marks with literals. A single pass copies quoted text, comments and := unchanged, so a
 * colon or question mark inside them starts no parameter. The parsed record ties each mark's
 * offset in the rewritten SQL to a parameter index; substitution relies on the offsets being in
 * ascending order.
 */
#include "db/mysql/mysql_param_scanner.h"

#include "foundation/ascii_text.h"

namespace quelmo::mysql {

namespace {

bool IsNameByte(unsigned char c) {
  // Bytes from 0x80 up belong to multibyte characters, so names outside ASCII are taken whole
  // without decoding.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// A colon written against a name or quoted name ends a label ("l1:LOOP"); it starts no
// parameter.
bool FollowsName(std::string_view sql, size_t i) {
  if (i == 0) return false;
  const unsigned char before = static_cast<unsigned char>(sql[i - 1]);
  return IsNameByte(before) || before == '`';
}

// MySQL only takes "--" as a comment when a blank or control character follows.
bool StartsDashComment(std::string_view sql, size_t i) {
  if (sql.compare(i, 2, "--") != 0) return false;
  return i + 2 >= sql.size() || static_cast<unsigned char>(sql[i + 2]) <= ' ';
}

// Returns the position after the closing quote, or the end of the text if there is none. A doubled
// quote needs no case of its own: 'it''s' is read as two quoted stretches in a row. Within
// backticks a backslash is an ordinary character.
size_t SkipQuoted(std::string_view sql, size_t i, bool backslash_escapes) {
  const char quote = sql[i++];
  while (i < sql.size()) {
    const char c = sql[i++];
    if (c == quote) return i;
    if (c == '\\' && quote != '`' && backslash_escapes && i < sql.size()) ++i;
  }
  return i;
}

size_t SkipToLineEnd(std::string_view sql, size_t i) {
  while (i < sql.size() && sql[i] != '\n' && sql[i] != '\r') ++i;
  return i;
}

size_t SkipBlockComment(std::string_view sql, size_t i) {
  const size_t end = sql.find("*/", i + 2);
  return end == std::string_view::npos ? sql.size() : end + 2;
}

// Names match without regard to ASCII case and share one index, while each ? has an empty name and
// gets a new one: ":a, ?, :A" gives indexes 0, 1, 0.
size_t ParamIndex(TMySQLParsedSQL& parsed, std::string_view name) {
  if (!name.empty()) {
    for (size_t k = 0; k < parsed.names.size(); ++k) {
      if (SameTextAscii(parsed.names[k], name)) return k;
    }
  }
  parsed.names.emplace_back(name);
  return parsed.names.size() - 1;
}

}  // namespace

TMySQLParsedSQL ScanNamedParameters(std::string_view sql, bool backslash_escapes) {
  TMySQLParsedSQL parsed;
  parsed.sql.reserve(sql.size());
  size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    size_t next = i + 1;
    if (c == '\'' || c == '"' || c == '`') {
      next = SkipQuoted(sql, i, backslash_escapes);
    } else if (c == '#' || StartsDashComment(sql, i)) {
      next = SkipToLineEnd(sql, i);
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      next = SkipBlockComment(sql, i);
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == '=') {
      next = i + 2;
    } else if (c == '?' || (c == ':' && !FollowsName(sql, i) && i + 1 < sql.size() &&
                            IsNameByte(static_cast<unsigned char>(sql[i + 1])))) {
      if (c == ':') {
        while (next < sql.size() && IsNameByte(static_cast<unsigned char>(sql[next]))) ++next;
      }
      const std::string_view name = c == ':' ? sql.substr(i + 1, next - i - 1) : "";
      // Taken before the mark is appended, so the offset points at the mark itself in the
      // rewritten text: "a=:id AND b=:id" becomes "a=? AND b=?" with offsets 2 and 10, both for
      // parameter 0.
      parsed.placeholder_offsets.push_back(parsed.sql.size());
      parsed.placeholder_params.push_back(ParamIndex(parsed, name));
      parsed.sql += '?';
      i = next;
      continue;
    }
    parsed.sql.append(sql.substr(i, next - i));
    i = next;
  }
  return parsed;
}

std::string SubstituteLiterals(const TMySQLParsedSQL& parsed,
                               const std::vector<std::string>& literals_by_param) {
  std::string sql;
  size_t copied = 0;
  for (size_t k = 0; k < parsed.placeholder_offsets.size(); ++k) {
    const size_t offset = parsed.placeholder_offsets[k];
    sql.append(parsed.sql, copied, offset - copied);
    // Literals go only into the output, so a ? inside one is never taken for a mark. A parameter
    // without a literal makes at() throw.
    sql += literals_by_param.at(parsed.placeholder_params[k]);
    copied = offset + 1;
  }
  // Copies what follows the last mark, or the whole statement when it has no parameters.
  sql.append(parsed.sql, copied, std::string::npos);
  return sql;
}

}  // namespace quelmo::mysql
