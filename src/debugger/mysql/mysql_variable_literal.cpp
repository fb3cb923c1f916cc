/*
 * Writes a variable's value as a SQL literal that keeps its declared type, character set and
 * collation, and reads values back from the server in a form that can be written again.
 * ReadBackColumns and ReadBackValue work as a pair: both ask KeepsOwnBytes whether a value takes
 * one column or two. A text that does not convert back into its stored bytes is kept as bytes,
 * which MySQLValueLiteral later writes under the same character set. LiteralActsAsVariable decides
 * where a literal can stand for the variable, and MySQLVariableExpression gives the literal the
 * variable's name.
 */
#include "debugger/mysql/mysql_variable_literal.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_result.h"
#include "db/mysql/mysql_value_conversion.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_text.h"
#include "debugger/evaluation_scope.h"
#include "foundation/ascii_text.h"
#include "foundation/text_encoding.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo {

namespace {

struct CharsetEncoding {
  std::string_view charset;
  const char* iconv_name;  // null: the bytes are UTF-8 already
};

// The byte order is spelled out for the wide sets because the server stores ucs2, utf16 and utf32
// with the high byte first, and a plain UTF-16 could make iconv add a byte order mark. The array
// size must grow with each new row.
constexpr std::array<CharsetEncoding, 29> kEncodings = {{
    {"utf8mb4", nullptr},      {"utf8mb3", nullptr},
    {"utf8", nullptr},         {"latin1", "CP1252"},
    {"latin2", "ISO-8859-2"},  {"latin5", "ISO-8859-9"},
    {"latin7", "ISO-8859-13"}, {"ascii", "ASCII"},
    {"cp1250", "CP1250"},      {"cp1251", "CP1251"},
    {"cp1256", "CP1256"},      {"cp1257", "CP1257"},
    {"cp850", "CP850"},        {"cp852", "CP852"},
    {"cp866", "CP866"},        {"greek", "ISO-8859-7"},
    {"hebrew", "ISO-8859-8"},  {"koi8r", "KOI8-R"},
    {"koi8u", "KOI8-U"},       {"ucs2", "UCS-2BE"},
    {"utf16", "UTF-16BE"},     {"utf16le", "UTF-16LE"},
    {"utf32", "UTF-32BE"},     {"sjis", "SHIFT_JIS"},
    {"cp932", "CP932"},        {"ujis", "EUC-JP"},
    {"euckr", "EUC-KR"},       {"gbk", "GBK"},
    {"big5", "BIG5"},
}};

// The match is exact, so the name must be in lower case; null means that no conversion is known,
// as for "binary".
const CharsetEncoding* FindEncoding(std::string_view charset) {
  for (const CharsetEncoding& encoding : kEncodings) {
    if (encoding.charset == charset) return &encoding;
  }
  return nullptr;
}

const CharsetEncoding& EncodingOf(std::string_view charset) {
  if (const CharsetEncoding* encoding = FindEncoding(charset)) return *encoding;
  throw EDebuggerInternalError("No conversion into the character set " + std::string(charset) +
                               " is known.");
}

std::string ConvertFromUtf8(std::string_view text, const char* target) {
  // The server's latin1 is Windows-1252 with its five holes kept as C1 controls, as the text
  // files' "ANSI" is.
  if (std::string_view(target) == "CP1252") return EncodeText(text, TTextEncoding::teANSI);
  iconv_t converter = iconv_open(target, "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw EDebuggerInternalError(std::string("No conversion into ") + target + " is available.");
  }
  // iconv runs once, so the whole result must fit: one ASCII byte becomes four in UTF-32BE, the
  // widest growth here.
  std::string result(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* out = result.data();
  std::size_t out_left = result.size();
  const std::size_t status = iconv(converter, &in, &in_left, &out, &out_left);
  // Closed before the status is tested, so that the throw below does not leak the converter.
  iconv_close(converter);
  // A value the server stored in that character set converts back without loss.
  if (status == static_cast<std::size_t>(-1)) {
    throw EDebuggerInternalError(std::string("A value does not convert into ") + target + ".");
  }
  // out_left is the room not used: "a" into UTF-16BE starts with 8 bytes, leaves 6 and keeps 2.
  result.resize(result.size() - out_left);
  return result;
}

// The view may point into the collation and must not outlive it.
std::string_view CharsetOf(const TTextCollation& collation) {
  return collation.CharacterSet.empty() ? std::string_view("utf8mb4") : collation.CharacterSet;
}

// With no collation named, the literal gets the default one of its introducer's character set.
std::string WithCollation(std::string literal, const TTextCollation& collation) {
  if (!collation.Collation.empty())
    literal += " COLLATE " + QuoteMySQLIdentifier(collation.Collation);
  return literal;
}

// An introducer only labels the bytes that follow and converts nothing, so text for a set other
// than UTF-8 is converted here first: "é", C3 A9 in UTF-8, is written for latin1 as the byte E9.
std::string TextLiteral(const mysql::TMySQLLiteralWriter& writer, const std::string& text,
                        const TTextCollation& collation) {
  const CharsetEncoding& encoding = EncodingOf(CharsetOf(collation));
  // An introducer takes the bare name (a known one: EncodingOf refuses the rest).
  std::string literal = "_" + std::string(encoding.charset);
  if (encoding.iconv_name == nullptr) {
    literal += writer.Text(text);
  } else {
    literal += " " + mysql::TMySQLLiteralWriter::Bytes(ConvertFromUtf8(text, encoding.iconv_name));
  }
  return WithCollation(std::move(literal), collation);
}

bool IsUnicodeCharset(std::string_view charset) {
  static constexpr std::array<std::string_view, 7> kUnicode = {"utf8mb4", "utf8mb3", "utf8", "ucs2",
                                                               "utf16",   "utf16le", "utf32"};
  return std::find(kUnicode.begin(), kUnicode.end(), charset) != kUnicode.end();
}

// "2.5" written with `scale` fraction digits ("2.50"); longer fractions stay as they are.
std::string DecimalWithScale(std::string text, int scale) {
  // "7" with scale 2 has no point and 0 digits, so it gains a point and two zeros: "7.00". With
  // scale 0 it returns at once, without a bare point.
  const std::size_t point = text.find('.');
  const int digits = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  if (digits >= scale) return text;
  if (point == std::string::npos) text += '.';
  text.append(scale - digits, '0');
  return text;
}

}  // namespace

// True for strings in a character set that is neither Unicode nor binary, where the text received
// may not lead back to the bytes stored.
bool KeepsOwnBytes(const TDebugDatatype& type, const TTextCollation& collation) {
  const std::string_view charset = CharsetOf(collation);
  return IsStringDatatype(type.DataType) && charset != "binary" && !IsUnicodeCharset(charset);
}

std::string ReadBackColumns(const std::string& quoted_name, const TDebugDatatype& type,
                            const TTextCollation& collation) {
  // The text protocol prints a FLOAT with six digits: as a DOUBLE it reads back exactly, and
  // its literal stores the very float again.
  if (type.DataType == TXNR_Datatype::Float) return "CAST(" + quoted_name + " AS DOUBLE)";
  // The second column carries the raw bytes, against which ReadBackValue checks the text.
  return KeepsOwnBytes(type, collation) ? quoted_name + ", BINARY " + quoted_name : quoted_name;
}

// Reads the first row from `column` on and moves `column` past what it read, so that variables can
// be read one after another: an INT and then a latin1 VARCHAR take it from 0 to 1 to 3. Type and
// collation must be those given to ReadBackColumns, or every later value is read from the wrong
// column.
TSqlValue ReadBackValue(const mysql::TMySQLResultSet& result, std::size_t& column,
                        const TDebugDatatype& type, const TTextCollation& collation) {
  const mysql::TMySQLRow& row = result.rows.at(0);
  TSqlValue value = mysql::CellToValue(result.columns.at(column), row.at(column));
  ++column;
  if (!KeepsOwnBytes(type, collation)) return value;
  // The bytes column is stepped over before NULL is tested, as a NULL value has its second column
  // too.
  const std::optional<std::string>& bytes = row.at(column++);
  if (value.Kind() != TSqlValueKind::Text || !bytes) return value;
  // Most texts convert back into the very bytes; the rest are kept as those bytes. A character
  // set without a known conversion has no literal for either.
  const CharsetEncoding* encoding = FindEncoding(CharsetOf(collation));
  if (encoding == nullptr || encoding->iconv_name == nullptr) return value;
  // A text that does not convert at all is treated like one that converts into other bytes: the
  // exception is dropped and the bytes are returned.
  try {
    if (ConvertFromUtf8(value.AsText(), encoding->iconv_name) == *bytes) return value;
  } catch (const EDebuggerInternalError&) {
  }
  return TSqlValue::FromBytes(*bytes);
}

// A type that names neither a character set nor a collation takes both from the database. With
// only a collation, the set is the part before the first underscore: latin1_swedish_ci gives
// latin1, and binary, having none, stays whole. With only a character set, the collation stays
// empty and no COLLATE is written.
TTextCollation EffectiveCollation(const TDebugDatatype& type, const IDebugEvaluationScope& scope) {
  TTextCollation result;
  if (type.CharacterSet.empty() && type.Collation.empty()) {
    result.CharacterSet = scope.GetDatabaseCharacterSet();
    result.Collation = scope.GetDatabaseCollation();
  } else {
    result.Collation = type.Collation;
    result.CharacterSet = !type.CharacterSet.empty()
                              ? std::string_view(type.CharacterSet)
                              : result.Collation.substr(0, result.Collation.find('_'));
  }
  // LiteralActsAsVariable tests for utf8mb3 and utf8mb4 only, so the alias must not get through.
  if (result.CharacterSet == "utf8") result.CharacterSet = "utf8mb3";
  return result;
}

// The value's kind chooses the form of the literal; the declared type adds what the value alone
// may lack, such as trailing zeros.
std::string MySQLValueLiteral(const mysql::TMySQLLiteralWriter& writer, const TSqlValue& value,
                              const TDebugDatatype& type, const TTextCollation& collation) {
  switch (value.Kind()) {
    case TSqlValueKind::Text:
      return TextLiteral(writer, value.AsText(), collation);
    case TSqlValueKind::Bytes:
      // These are the bytes ReadBackValue kept: they are in the variable's character set already
      // and go out unconverted. EncodingOf still throws for a set missing from the table.
      if (KeepsOwnBytes(type, collation)) {
        return WithCollation("_" + std::string(EncodingOf(CharsetOf(collation)).charset) + " " +
                                 mysql::TMySQLLiteralWriter::Bytes(value.AsBytes()),
                             collation);
      }
      return "_binary " + mysql::TMySQLLiteralWriter::Bytes(value.AsBytes());
    case TSqlValueKind::Decimal:
      return DecimalWithScale(value.AsDecimalText(), type.Scale);
    case TSqlValueKind::Time: {
      TSqlTime time = value.AsTime();
      // A time literal takes its precision from the digits written, so the declared count replaces
      // the value's own.
      time.decimals = type.FractionDigits;
      return mysql::ValueToLiteral(writer, TSqlValue::FromTime(time));
    }
    case TSqlValueKind::DateTime: {
      TSqlDateTime date_time = value.AsDateTime();
      date_time.decimals = type.FractionDigits;
      return mysql::ValueToLiteral(writer, TSqlValue::FromDateTime(date_time));
    }
    default:
      return mysql::ValueToLiteral(writer, value);
  }
}

// Each accepted case asks for a certain kind of value, so a NULL variable always gives false, as
// do types not listed, such as Float.
bool LiteralActsAsVariable(const TDebugVariable& variable, const TTextCollation& collation,
                           std::string_view sql_mode) {
  const TSqlValue& value = variable.Value;
  const std::string_view type_text = variable.TypeText;
  const std::string first_word = UpperAscii(type_text.substr(0, type_text.find_first_of(" (\t\r\n")));
  // Tested before the types, since a ZEROFILL number turns into text with its leading zeros: 42 in
  // INT(5) ZEROFILL reads as 00042, which the literal 42 does not.
  if (UpperAscii(type_text).find("ZEROFILL") != std::string::npos) return false;
  const TXNR_Datatype type = variable.DataType;
  if (IsIntegerDatatype(type) || type == TXNR_Datatype::Boolean) {
    // The least BIGINT has no literal: -9223372036854775808 reads as a DECIMAL.
    return value.Kind() == TSqlValueKind::UInt64 ||
           (value.Kind() == TSqlValueKind::Int64 &&
            value.AsInt64() != std::numeric_limits<std::int64_t>::min());
  }
  switch (type) {
    case TXNR_Datatype::Decimal:
    case TXNR_Datatype::Numeric:
      return value.Kind() == TSqlValueKind::Decimal;
    case TXNR_Datatype::DoublePrecision:
      // REAL is FLOAT under REAL_AS_FLOAT; DOUBLE(M,D) prints its D digits.
      return value.Kind() == TSqlValueKind::Double && variable.Length == 0 &&
             (first_word == "DOUBLE" || first_word == "FLOAT8");
    // A zero date or a zero part is no literal's value under every sql_mode.
    case TXNR_Datatype::Date:
      return value.Kind() == TSqlValueKind::Date && IsValidCalendarDate(value.AsDate());
    case TXNR_Datatype::DateTime:
      return value.Kind() == TSqlValueKind::DateTime &&
             IsValidCalendarDate(value.AsDateTime().date);
    case TXNR_Datatype::Time:
      return value.Kind() == TSqlValueKind::Time;
    case TXNR_Datatype::Char:
    case TXNR_Datatype::NChar:
      // In this mode a CHAR keeps the blanks that fill its length, which the literal would lack.
      if (SqlModeHas(sql_mode, "PAD_CHAR_TO_FULL_LENGTH")) return false;
      break;
    default:
      if (!IsStringDatatype(type)) return false;
      break;
  }
  const std::string_view charset = CharsetOf(collation);
  // Strings of every type end here; one kept as bytes or in another character set is refused.
  return value.Kind() == TSqlValueKind::Text && (charset == "utf8mb4" || charset == "utf8mb3");
}

std::string MySQLVariableExpression(const mysql::TMySQLLiteralWriter& writer,
                                    const TDebugVariable& variable,
                                    const TTextCollation& collation) {
  // A DECIMAL(10,2) variable v holding 2.5 becomes NAME_CONST of v and 2.50, so the result column
  // is still called v.
  std::string expression = "NAME_CONST(" + writer.Text(variable.Name) + ", " +
                           MySQLValueLiteral(writer, variable.Value, variable, collation) + ")";
  // A small integer literal is signed, and NAME_CONST takes no CAST: an unsigned variable would
  // give -5 for v - 10 where the server fails with 1690.
  if (variable.Value.Kind() == TSqlValueKind::UInt64) {
    expression = "CAST(" + expression + " AS UNSIGNED)";
  }
  return expression;
}

}  // namespace quelmo
