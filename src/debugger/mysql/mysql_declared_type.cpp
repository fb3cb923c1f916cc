/*
 * Turns the text of a declared type into a TDebugDatatype in one left-to-right pass over its
 * tokens. The type name comes first and takes a datatype and default length from a table; an
 * optional parenthesised list then refines these or supplies members, and the remaining tokens are
 * scanned for attributes. All steps share one token index, so each must leave it just past what it
 * has read. Character set and collation are settled last, since they depend on the whole scan.
 */
#include "debugger/mysql/mysql_declared_type.h"

#include <array>
#include <charconv>

#include "debugger/debug_text.h"
#include "debugger/mysql/mysql_text_reading.h"
#include "foundation/ascii_text.h"
#include "foundation/token_string.h"
#include "schema/mysql/mysql_type_text.h"

namespace quelmo {

namespace {

struct TypeName {
  std::string_view name;
  TXNR_Datatype datatype;
  // The length kept when the text gives no number: DECIMAL has 10, which DECIMAL(5,2) replaces by
  // 5.
  std::int32_t default_length;
};

// Names must be in upper case, because the lookup compares them exactly with an upper-cased word.
// The array size has to follow the number of rows.
constexpr std::array<TypeName, 49> kTypeNames = {{
    {"TINYINT", TXNR_Datatype::TinyInt, 0},
    {"SMALLINT", TXNR_Datatype::SmallInt, 0},
    {"MEDIUMINT", TXNR_Datatype::MediumInt, 0},
    {"INT", TXNR_Datatype::Integer, 0},
    {"INTEGER", TXNR_Datatype::Integer, 0},
    {"BIGINT", TXNR_Datatype::BigInt, 0},
    {"BOOL", TXNR_Datatype::Boolean, 1},
    {"BOOLEAN", TXNR_Datatype::Boolean, 1},
    {"DECIMAL", TXNR_Datatype::Decimal, 10},
    {"DEC", TXNR_Datatype::Decimal, 10},
    {"NUMERIC", TXNR_Datatype::Decimal, 10},
    {"FIXED", TXNR_Datatype::Decimal, 10},
    {"FLOAT", TXNR_Datatype::Float, 0},
    {"DOUBLE", TXNR_Datatype::DoublePrecision, 0},
    {"REAL", TXNR_Datatype::DoublePrecision, 0},
    {"BIT", TXNR_Datatype::Bit, 1},
    {"CHAR", TXNR_Datatype::Char, 1},
    {"VARCHAR", TXNR_Datatype::VarChar, 0},
    {"TINYTEXT", TXNR_Datatype::TinyText, 255},
    {"TEXT", TXNR_Datatype::Text, 65535},
    {"MEDIUMTEXT", TXNR_Datatype::MediumText, 16777215},
    {"LONGTEXT", TXNR_Datatype::LongText, 0},
    {"TINYBLOB", TXNR_Datatype::TinyBLOB, 255},
    {"BLOB", TXNR_Datatype::BLOB, 65535},
    {"MEDIUMBLOB", TXNR_Datatype::MediumBLOB, 16777215},
    {"LONGBLOB", TXNR_Datatype::LongBLOB, 0},
    {"BINARY", TXNR_Datatype::Binary, 1},
    {"VARBINARY", TXNR_Datatype::BinaryVarying, 0},
    {"DATE", TXNR_Datatype::Date, 0},
    {"TIME", TXNR_Datatype::Time, 0},
    {"DATETIME", TXNR_Datatype::DateTime, 0},
    {"TIMESTAMP", TXNR_Datatype::Timestamp, 0},
    {"YEAR", TXNR_Datatype::Year, 0},
    {"ENUM", TXNR_Datatype::Enum, 0},
    {"SET", TXNR_Datatype::Set, 0},
    {"NCHAR", TXNR_Datatype::Char, 1},
    {"NVARCHAR", TXNR_Datatype::VarChar, 0},
    // The server's synonyms.
    {"INT1", TXNR_Datatype::TinyInt, 0},
    {"INT2", TXNR_Datatype::SmallInt, 0},
    {"INT3", TXNR_Datatype::MediumInt, 0},
    {"MIDDLEINT", TXNR_Datatype::MediumInt, 0},
    {"INT4", TXNR_Datatype::Integer, 0},
    {"INT8", TXNR_Datatype::BigInt, 0},
    {"FLOAT4", TXNR_Datatype::Float, 0},
    {"FLOAT8", TXNR_Datatype::DoublePrecision, 0},
    {"CHARACTER", TXNR_Datatype::Char, 1},
    // Types of their own the engine stores only through the server.
    {"UUID", TXNR_Datatype::Uniqueidentifier, 0},
    {"INET4", TXNR_Datatype::Inet, 0},
    {"INET6", TXNR_Datatype::Inet, 0},
}};

// from_chars leaves the value untouched on failure, so a number beyond 32 bits, such as
// 4294967295, gives 0.
std::int32_t ToNumber(const TToken& token) {
  std::int32_t value = 0;
  const std::string& text = token.GetValue();
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string NameText(const TToken& token) {
  const std::string& text = token.GetValue();
  if (token.Kind() == TokenKind::Ident && text.size() >= 2 && text.front() == '`') {
    return text.substr(1, text.size() - 2);
  }
  return token.Kind() == TokenKind::Quoted ? DequoteText(text) : text;
}

bool IsTextDatatype(TXNR_Datatype datatype) {
  return IsStringDatatype(datatype) || datatype == TXNR_Datatype::Enum ||
         datatype == TXNR_Datatype::Set;
}

}  // namespace

TDebugDatatype MySQLDeclaredType(std::string_view type_text) {
  TDebugDatatype type;
  type.TypeText = std::string(TrimBlanks(type_text));
  // Backslash escapes on and double quotes around strings, as in the server's default mode.
  const TTokenString tokens = TokenizeMySQLText(type.TypeText, "");
  int i = 0;
  // Captures i by reference, so it tests the current token after every move, and is false past the
  // end.
  auto at = [&](std::string_view word) { return i < tokens.Count() && tokens[i].IsValue(word); };
  const bool national = at("NATIONAL");
  bool binary_collation = false;
  std::string word;
  if (at("LONG")) {
    // LONG, LONG VARCHAR and LONG CHAR VARYING are MEDIUMTEXT; LONG VARBINARY and LONG BYTE
    // MEDIUMBLOB.
    ++i;
    const bool bytes = at("VARBINARY") || at("BYTE");
    if (bytes || at("VARCHAR")) {
      ++i;
    } else if ((at("CHAR") || at("CHARACTER")) && i + 1 < tokens.Count() &&
               tokens[i + 1].IsValue("VARYING")) {
      // CHARACTER is consumed only with VARYING after it: in LONG CHARACTER SET latin1 it stays
      // for the attribute scan.
      i += 2;
    }
    word = bytes ? "MEDIUMBLOB" : "MEDIUMTEXT";
  } else {
    if (national) ++i;  // NATIONAL CHAR
    // Empty text, or NATIONAL alone, ends here with only the text filled in.
    if (i >= tokens.Count()) return type;
    word = tokens[i++].GetUpperValue();
  }
  for (const TypeName& name : kTypeNames) {
    if (word == name.name) {
      type.DataType = name.datatype;
      type.Length = name.default_length;
    }
  }
  // The server keeps a spatial value as its own bytes; the engine stores it only through the
  // server.
  if (IsSpatialTypeName(word)) type.DataType = TXNR_Datatype::Complex;
  // PRECISION must be passed here, or the parenthesis after it would not be found.
  if (type.DataType == TXNR_Datatype::DoublePrecision && at("PRECISION")) ++i;
  if (type.DataType == TXNR_Datatype::Char && at("VARYING")) {
    type.DataType = TXNR_Datatype::VarChar;
    ++i;
  }
  if (at("(")) {
    ++i;
    std::int32_t numbers[2] = {};
    int count = 0;
    while (i < tokens.Count() && !tokens[i].IsValue(")")) {
      const TToken& token = tokens[i++];
      if (token.Kind() == TokenKind::Quoted) {
        type.Members.push_back(NameText(token));
      } else if (token.Kind() == TokenKind::Int && count < 2) {
        numbers[count++] = ToNumber(token);
      }
    }
    // Without a closing parenthesis this moves beyond the token count, which the bounds checks
    // below allow.
    ++i;
    const bool temporal = IsDateTimeDatatype(type.DataType) || type.DataType == TXNR_Datatype::Time;
    if (temporal) {
      // DATETIME(6) gives 6 fraction digits and leaves the length alone.
      type.FractionDigits = static_cast<std::uint8_t>(numbers[0]);
    } else if (count > 0 && !IsIntegerDatatype(type.DataType)) {
      // ENUM('a','b') has no numbers and INT(11) is an integer type, so both keep the table's
      // length.
      type.Length = numbers[0];
      if (count > 1) type.Scale = static_cast<std::int16_t>(numbers[1]);
    }
  }
  for (; i < tokens.Count(); ++i) {
    if (at("UNSIGNED") || at("ZEROFILL")) {
      type.Unsigned = true;
    } else if ((at("CHARACTER") || at("CHAR")) && i + 2 < tokens.Count() &&
               tokens[i + 1].IsValue("SET")) {
      // Stops on the character set's name; the loop's own increment then passes it.
      i += 2;
      type.CharacterSet = LowerAscii(NameText(tokens[i]));
    } else if ((at("CHARSET") || at("COLLATE")) && i + 1 < tokens.Count()) {
      // Must be read before i moves on to the name.
      const bool collation = at("COLLATE");
      ++i;
      (collation ? type.Collation : type.CharacterSet) = LowerAscii(NameText(tokens[i]));
    } else if (at("BINARY") && IsTextDatatype(type.DataType)) {
      // Only noted here, because the character set may follow: CHAR(5) BINARY CHARACTER SET latin1
      // ends with latin1_bin.
      binary_collation = true;
    } else if (at("ASCII")) {
      type.CharacterSet = "latin1";
    } else if (at("UNICODE")) {
      type.CharacterSet = "ucs2";
    }
  }
  // Placed after the scan, so it overrides a character set written in the text, and before the
  // collation step, so NCHAR(5) BINARY gets utf8mb3_bin.
  if (word == "NCHAR" || word == "NVARCHAR" || national) type.CharacterSet = "utf8mb3";
  // The BINARY attribute means the character set's binary collation.
  if (binary_collation && type.Collation.empty() && !type.CharacterSet.empty()) {
    // An explicit COLLATE wins, and without a known character set the collation stays empty.
    type.Collation = type.CharacterSet + "_bin";
  }
  return type;
}

}  // namespace quelmo
