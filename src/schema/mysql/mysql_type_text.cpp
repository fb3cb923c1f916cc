/*
 * Reads a column type text into a datatype, length, scale and two flags, and writes a datatype
 * with its arguments back as display text. The parser looks up the leading word, takes the
 * arguments from the first pair of parentheses and looks for attributes after the last one. The
 * display text leaves out the attributes, so it does not parse back to the same result.
 */
#include "schema/mysql/mysql_type_text.h"

#include <algorithm>
#include <array>

#include "foundation/ascii_text.h"
#include "schema/datatype_names.h"

namespace quelmo {

namespace {

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether the attributes after the type's arguments hold the word (any case).
bool HasAttributeWord(std::string_view text, std::string_view word) {
  // The last ")" ends the arguments, so a quoted value is not taken for an attribute:
  // enum('unsigned','b') leaves nothing to search. Without a ")" the whole text is searched, type
  // name included.
  const std::size_t close = text.rfind(')');
  std::string_view rest = close == std::string_view::npos ? text : text.substr(close + 1);
  while (!rest.empty()) {
    std::size_t start = 0;
    while (start < rest.size() && !IsWordChar(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && IsWordChar(rest[end])) ++end;
    // Whole words are compared, so a longer word that merely contains the attribute does not
    // match.
    if (end > start && SameTextAscii(rest.substr(start, end - start), word)) return true;
    rest.remove_prefix(end);
  }
  return false;
}

}  // namespace

bool IsSpatialTypeName(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "GEOMETRY",   "POINT",           "LINESTRING",   "POLYGON",
      "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
  return std::any_of(kNames.begin(), kNames.end(),
                     [name](std::string_view known) { return SameTextAscii(name, known); });
}

TMySQLTypeText ParseMySQLTypeText(std::string_view text, std::string_view character_set,
                                  IXNR_Schema* schema) {
  TMySQLTypeText result;
  text = TrimBlanksAndControls(text);
  std::size_t end = 0;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  result.datatype = StringToDatatype(text.substr(0, end), schema);
  // The parentheses of ENUM and SET hold values, which a split at the comma would turn into a
  // length and a scale.
  const bool listed_values =
      result.datatype == TXNR_Datatype::Enum || result.datatype == TXNR_Datatype::Set;
  if (end < text.size() && text[end] == '(' && !listed_values) {
    // For "decimal(10,2)" end is 7 and close is 12, so four characters, "10,2", are taken: length
    // "10", scale "2". Without a ")" the rest of the text counts as arguments.
    const std::size_t close = text.find(')', end);
    const std::string_view arguments = text.substr(
        end + 1, close == std::string_view::npos ? std::string_view::npos : close - end - 1);
    const std::size_t comma = arguments.find(',');
    result.length = std::string(TrimBlanks(arguments.substr(0, comma)));
    if (comma != std::string_view::npos) {
      result.scale = std::string(TrimBlanks(arguments.substr(comma + 1)));
    }
  }
  result.is_unsigned = HasAttributeWord(text, "unsigned");
  result.zerofill = HasAttributeWord(text, "zerofill");
  // This comes after the lookup because it replaces the datatype found there. Other character
  // sets, utf8mb4 among them, leave CHAR and VARCHAR as they are.
  if (SameTextAscii(character_set, "utf8") || SameTextAscii(character_set, "utf8mb3")) {
    if (result.datatype == TXNR_Datatype::Char) result.datatype = TXNR_Datatype::NChar;
    if (result.datatype == TXNR_Datatype::VarChar) result.datatype = TXNR_Datatype::NVarChar;
  }
  return result;
}

std::string MySQLDatatypeText(TXNR_Datatype datatype, const std::string& datatype_name,
                              const std::string& length, const std::string& scale,
                              IXNR_Schema* schema) {
  if (datatype == TXNR_Datatype::Complex) return datatype_name;
  const std::string name = DatatypeToString(datatype, schema, false);
  // A scale is shown for Decimal and Numeric alone; another type given both shows just its length.
  if (!scale.empty() &&
      (datatype == TXNR_Datatype::Decimal || datatype == TXNR_Datatype::Numeric)) {
    return name + "(" + length + ", " + scale + ")";
  }
  if (!length.empty()) return name + "(" + length + ")";
  return name;
}

}  // namespace quelmo
