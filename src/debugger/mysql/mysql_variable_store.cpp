/*
 * Stores a value into a routine's variable in two stages. A group of converters, split by family
 * of types, first tries to work out the stored value on the client and returns an empty optional
 * wherever the outcome is not plain. What they decline goes to the server as one anonymous block
 * that declares a variable of the same type, stores into it and reads it back. Warnings from that
 * block are fetched before the client's mutex is released, then reworded through the scope and
 * added to it as conditions.
 */
#include "debugger/mysql/mysql_variable_store.h"

#include <mysql.h>

#include <array>
#include <limits>
#include <mutex>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_value_conversion.h"
#include "db/sql_number_text.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_text.h"
#include "debugger/evaluation_scope.h"
#include "debugger/mysql/mysql_conditions.h"
#include "debugger/mysql/mysql_expression_writer.h"
#include "debugger/server_row_counter.h"
#include "foundation/assertion.h"
#include "foundation/code_points.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo {

namespace {

// The bounds have different signedness so that one struct covers both BIGINT forms, from -2^63 up
// to 2^64-1. A low of 0 marks an unsigned type, and StoredInteger relies on that.
struct IntegerRange {
  std::int64_t low;
  std::uint64_t high;
};

// Empty for a type that is not an integer, which is how StoredInteger declines those types.
// Signedness comes from the declared flag or from the datatype itself, so either one is enough.
std::optional<IntegerRange> RangeOf(const TDebugDatatype& type) {
  const bool is_unsigned = type.Unsigned || IsUnsignedIntegerDatatype(type.DataType);
  auto range = [&](int bits) {
    // Shifting a 64-bit number by 64 is undefined, so 64 bits take their bounds separately. For 8
    // bits this gives 0 to 255 unsigned and -128 to 127 signed.
    if (is_unsigned) return IntegerRange{0, bits == 64 ? ~0ull : (1ull << bits) - 1};
    return IntegerRange{
        bits == 64 ? std::numeric_limits<std::int64_t>::min() : -(std::int64_t{1} << (bits - 1)),
        (1ull << (bits - 1)) - 1};
  };
  switch (type.DataType) {
    // A Boolean has the full range of a one-byte integer, so 2 or -128 is stored as it stands and
    // not turned into 1.
    case TXNR_Datatype::Boolean:
    case TXNR_Datatype::TinyInt:
    case TXNR_Datatype::Byte:
      return range(8);
    case TXNR_Datatype::SmallInt:
    case TXNR_Datatype::Word:
      return range(16);
    case TXNR_Datatype::MediumInt:
      return range(24);
    case TXNR_Datatype::Integer:
    case TXNR_Datatype::DWord:
      return range(32);
    case TXNR_Datatype::BigInt:
    case TXNR_Datatype::UnsignedBigInt:
      return range(64);
    default:
      return std::nullopt;
  }
}

// Takes integers and plain digits in text; other kinds, such as a decimal or a double, are left to
// the server. The result's kind follows the signedness of the type, not of the source, so a signed
// 5 stored into an unsigned type comes back as UInt64.
std::optional<TSqlValue> StoredInteger(const TDebugDatatype& type, const TSqlValue& value) {
  const auto range = RangeOf(type);
  if (!range) return std::nullopt;
  const bool is_unsigned = range->low == 0;
  if (value.Kind() == TSqlValueKind::UInt64) {
    const std::uint64_t number = value.AsUInt64();
    // Compared before the cast: a signed type's high is at most 2^63-1, so a number that passes
    // keeps its value as an Int64.
    if (number > range->high) return std::nullopt;
    return is_unsigned ? TSqlValue::FromUInt64(number)
                       : TSqlValue::FromInt64(static_cast<std::int64_t>(number));
  }
  std::int64_t number = 0;
  if (value.Kind() == TSqlValueKind::Text) {
    // Only a plain whole number in text converts without the server's rounding or warnings.
    const std::string text = value.AsText();
    // At most 18 digits are taken, which stay below 2^63 and cannot overflow. An empty text, a
    // lone "-", "+5", " 5" and "5.0" all go to the server.
    const std::size_t digits = text.starts_with('-') ? 1 : 0;
    if (text.size() == digits || text.size() - digits > 18 ||
        text.find_first_not_of("0123456789", digits) != std::string::npos ||
        !TryTextToInt64(text, number)) {
      return std::nullopt;
    }
  } else if (value.Kind() == TSqlValueKind::Int64) {
    number = value.AsInt64();
  } else {
    return std::nullopt;
  }
  // The cast to unsigned is made only for positive numbers, since -1 would turn into 2^64-1;
  // negative ones are settled by low. So -1 fails for an unsigned type on low, and 200 fails for a
  // signed TINYINT on its high of 127.
  if (number < range->low || (number > 0 && static_cast<std::uint64_t>(number) > range->high)) {
    return std::nullopt;
  }
  return is_unsigned ? TSqlValue::FromUInt64(static_cast<std::uint64_t>(number))
                     : TSqlValue::FromInt64(number);
}

// The server's text of a DECIMAL(Length, Scale) holding the number, when it holds it exactly.
std::optional<TSqlValue> StoredDecimal(const TDebugDatatype& type, const TSqlValue& value) {
  // Text and doubles are declined here because turning them into a DECIMAL may round or warn.
  if (value.Kind() != TSqlValueKind::Decimal && value.Kind() != TSqlValueKind::Int64 &&
      value.Kind() != TSqlValueKind::UInt64) {
    return std::nullopt;
  }
  const std::string text = value.AsDecimalText();
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  const std::size_t point = digits.find('.');
  std::string_view whole = digits.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // A zero before the point takes up no integer digit. DECIMAL(2,2) has none to give, yet 0.25
  // fits it.
  if (whole == "0") whole = {};
  const bool zero = whole.empty() && fraction.find_first_not_of('0') == std::string_view::npos;
  // Digits are counted as written, so 1.50 for a scale of 1 is declined although its last digit is
  // zero. DECIMAL(5,2) leaves three integer digits, so 1234 is declined as well.
  if (fraction.size() > static_cast<std::size_t>(type.Scale)) return std::nullopt;
  if (whole.size() > static_cast<std::size_t>(type.Length - type.Scale)) return std::nullopt;
  // A negative zero and a negative number for an unsigned type are left to the server.
  if (negative && (zero || type.Unsigned)) return std::nullopt;
  std::string stored = negative ? "-" : "";
  stored += whole.empty() ? "0" : std::string(whole);
  // The fraction is filled up to the declared scale: -7.5 into DECIMAL(5,2) becomes "-7.50". With
  // a scale of 0 no point is written.
  if (type.Scale > 0) {
    stored += '.';
    stored += fraction;
    stored.append(type.Scale - fraction.size(), '0');
  }
  return TSqlValue::FromDecimal(stored);
}

std::optional<TSqlValue> StoredDouble(const TDebugDatatype& type, const TSqlValue& value) {
  if (type.Length != 0 || type.Unsigned) return std::nullopt;  // DOUBLE(M,D) rounds
  if (value.Kind() == TSqlValueKind::Double) return value;
  if (value.Kind() == TSqlValueKind::Int64) {
    const std::int64_t number = value.AsInt64();
    // Up to 2^53 in magnitude each integer has an exact double; 2^53+1 is the first that has none,
    // so larger numbers go to the server.
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    if (number >= -kExact && number <= kExact) return TSqlValue::FromDouble(double(number));
  }
  return std::nullopt;
}

// Plain UTF-8 without U+FFFD (which also stands for a byte sequence that is no UTF-8).
bool CleanUtf8(std::string_view text, std::size_t& code_points) {
  code_points = 0;
  // The count goes up in the loop header, so the ASCII branch's continue counts too: "aé" is three
  // bytes and gives 2. When the function returns false the count is only partial.
  for (std::size_t pos = 0; pos < text.size(); ++code_points) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      ++pos;
      continue;
    }
    std::size_t length = 0;
    if (DecodeCodePoint(text, pos, length) == kInvalidCodePoint) return false;
    pos += length;
  }
  return true;
}

// Works only for text going into a utf8mb4 variable, where the bytes need no conversion. The
// length is measured in characters for CHAR and VARCHAR but in bytes for the TEXT types.
std::optional<TSqlValue> StoredText(const TDebugDatatype& type, const TSqlValue& value,
                                    const TTextCollation& collation, std::string_view sql_mode) {
  if (value.Kind() != TSqlValueKind::Text || collation.CharacterSet != "utf8mb4") {
    return std::nullopt;
  }
  const std::string text = value.AsText();
  std::size_t code_points = 0;
  if (!CleanUtf8(text, code_points)) return std::nullopt;
  switch (type.DataType) {
    case TXNR_Datatype::Char:
    case TXNR_Datatype::NChar: {
      // Checked before the blanks are dropped, so "ab  " for a CHAR(3) counts 4 and goes to the
      // server, which decides whether cutting it raises a condition.
      if (code_points > static_cast<std::size_t>(type.Length)) return std::nullopt;
      // In this mode the server returns CHAR values padded to their length, so the trimmed text
      // would be wrong.
      if (SqlModeHas(sql_mode, "PAD_CHAR_TO_FULL_LENGTH")) return std::nullopt;
      return TSqlValue::FromText(DropTrailingBlanks(text));
    }
    case TXNR_Datatype::VarChar:
    case TXNR_Datatype::NVarChar:
      if (code_points > static_cast<std::size_t>(type.Length)) return std::nullopt;
      return value;
    case TXNR_Datatype::TinyText:
    case TXNR_Datatype::Text:
    case TXNR_Datatype::MediumText:
      if (text.size() > static_cast<std::size_t>(type.Length)) return std::nullopt;
      return value;
    case TXNR_Datatype::LongText:
      return value;
    default:
      return std::nullopt;
  }
}

// Years before 1000 are outside DATE's range; the server decides on them.
bool IsValidDate(const TSqlDate& date) {
  return date.year >= 1000 && IsValidCalendarDate(date);
}

bool FractionFits(unsigned microseconds, unsigned digits) {
  // The unit of the last kept digit, indexed by the number of digits. With 2 digits the unit is
  // 10000: 120000 microseconds fit, 123000 leave 3000 and do not. The digits <= 6 test comes first
  // because it guards the index.
  static constexpr std::array<unsigned, 7> kUnit = {1000000, 100000, 10000, 1000, 100, 10, 1};
  return digits <= 6 && microseconds % kUnit[digits] == 0;
}

// Covers DATE, DATETIME and TIME. The other types that get here, among them integers StoredInteger
// has declined, end in the default and go to the server.
std::optional<TSqlValue> StoredTemporal(const TDebugDatatype& type, const TSqlValue& value) {
  switch (type.DataType) {
    case TXNR_Datatype::Date:
      if (value.Kind() == TSqlValueKind::Date && IsValidDate(value.AsDate())) return value;
      if (value.Kind() == TSqlValueKind::Text) {
        const std::string text = value.AsText();
        // Only the ten-character form with dashes is read here; a looser spelling such as
        // "2024-1-5" is left to the server. A text that TextToDate rejects falls through to the
        // empty result.
        if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
        try {
          const TSqlDate date = TextToDate(text);
          if (IsValidDate(date)) return TSqlValue::FromDate(date);
        } catch (const ESqlValueError&) {
        }
      }
      return std::nullopt;
    case TXNR_Datatype::DateTime:
      if (value.Kind() == TSqlValueKind::DateTime) {
        TSqlDateTime stamp = value.AsDateTime();
        if (!IsValidDate(stamp.date) || !FractionFits(stamp.microsecond, type.FractionDigits)) {
          return std::nullopt;
        }
        // The value takes on the declared number of digits: .12 with two decimals, stored into a
        // DATETIME(3), then carries three.
        stamp.decimals = type.FractionDigits;
        return TSqlValue::FromDateTime(stamp);
      }
      return std::nullopt;
    case TXNR_Datatype::Time:
      if (value.Kind() == TSqlValueKind::Time) {
        TSqlTime time = value.AsTime();
        if (!FractionFits(time.microseconds, type.FractionDigits)) return std::nullopt;
        time.decimals = type.FractionDigits;
        return TSqlValue::FromTime(time);
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

constexpr unsigned kParseError = 1064;

// The literal follows the value's own kind, not the variable's type, because the conversion
// between the two is what the server is asked to do.
std::string SourceLiteral(const mysql::TMySQLLiteralWriter& writer, const TSqlValue& value) {
  // A binary value is a string to the store, never the number a bare X'..' may stand for.
  if (value.Kind() == TSqlValueKind::Bytes) {
    return "_binary " + mysql::TMySQLLiteralWriter::Bytes(value.AsBytes());
  }
  return mysql::ValueToLiteral(writer, value);
}

// The name the server's messages give the store's target: a trigger's NEW.col is the column,
// a function's result is its call.
std::string StoreTargetName(const IDebugEvaluationScope& scope, const TDebugVariable& variable) {
  // NEW.price gives "price". Without a dot, find returns npos, and npos + 1 wraps to 0, which
  // keeps the whole name.
  if (variable.IsRowVariable) return variable.Name.substr(variable.Name.find('.') + 1);
  if (variable.Kind == TDebugVariableKind::FunctionResult) {
    std::string call = scope.GetCallText();
    return call.empty() ? variable.Name + "()" : call;
  }
  return variable.Name;
}

}  // namespace

std::string DropTrailingBlanks(std::string_view text) {
  // Only spaces count as blanks, not tabs or line ends. A text that is empty or all blanks gives
  // an empty string.
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::optional<TSqlValue> StoredValueWithoutServer(const TDebugDatatype& type,
                                                  const TSqlValue& value,
                                                  const TTextCollation& collation,
                                                  std::string_view sql_mode) {
  if (value.IsNull()) return value;
  switch (type.DataType) {
    case TXNR_Datatype::Decimal:
    case TXNR_Datatype::Numeric:
      return StoredDecimal(type, value);
    case TXNR_Datatype::DoublePrecision:
      return StoredDouble(type, value);
    default:
      break;
  }
  // Can be tried for each remaining type, since it declines the ones that are not integers. A
  // declined value of an integer type then finds no match in StoredTemporal either and stays
  // empty.
  if (auto stored = StoredInteger(type, value)) return stored;
  if (IsStringDatatype(type.DataType)) return StoredText(type, value, collation, sql_mode);
  return StoredTemporal(type, value);
}

void StoreMySQLVariable(IDebugEvaluationScope& scope, TDebugVariable& variable,
                        const TSqlValue& value, std::string_view sql_mode, TDebugStoreKind kind) {
  const TTextCollation collation = EffectiveCollation(variable, scope);
  if (auto stored = StoredValueWithoutServer(variable, value, collation, sql_mode)) {
    variable.Value = std::move(*stored);
    return;
  }
  // The declared type is pasted into the block's DECLARE, so the server path cannot work without
  // it.
  Assert(!variable.TypeText.empty(), "A variable without its declared type");
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(&scope.GetConnection());
  const mysql::TMySQLLiteralWriter& writer = connection.LiteralWriter();
  mysql::TMySQLClient& client = connection.Client();
  const std::string name = QuoteMySQLIdentifier(StoreTargetName(scope, variable));
  const std::string source = SourceLiteral(writer, value);
  // The server names the variable in its messages, and the row its counter stands at: a
  // SELECT's own (and the outermost call's argument) row 1, else the routine's.
  const bool row = kind == TDebugStoreKind::RowValue || kind == TDebugStoreKind::OutermostArgument;
  // The outer optional tells whether the scope was asked, the inner one whether it knows a row.
  // Both are needed so that the answer "no row" is remembered too.
  std::optional<std::optional<std::int64_t>> routine_row;  // asked once, when a text names one
  auto name_row = [&](std::string& text) -> std::optional<std::int64_t> {
    if (!routine_row) routine_row = scope.StoreRow(variable, kind);
    if (!*routine_row || !NameServerRow(text, **routine_row)) return std::nullopt;
    return *routine_row;
  };
  const std::string store =
      row ? "SELECT " + source + " INTO " + name : "SET " + name + " = " + source;
  // SET STATEMENT limits the sql_mode to this block, so the session's own mode stays as it was.
  // For a decimal 1.5 going into x INT, the block declares x, runs SET x = 1.5 and selects what x
  // then holds.
  const std::string sql = "SET STATEMENT sql_mode=" + writer.Text(sql_mode) +
                          " FOR BEGIN NOT ATOMIC DECLARE " + name + " " + variable.TypeText + "; " +
                          store + "; SELECT " + ReadBackColumns(name, variable, collation) +
                          "; END";
  std::vector<TDebugCondition> conditions;
  {
    // Held across the query and the reading of its warnings: the server keeps warnings for the
    // last statement only, and another query in between would replace them.
    std::lock_guard lock(client.Mutex());
    mysql::TMySQLOutcome outcome;
    try {
      outcome = client.Query(sql);
    } catch (const mysql::EMyError& error) {
      // An error raised on the client side, such as a lost connection, passes through unchanged
      // and leaves the variable's value as it was.
      if (!error.FromServer()) throw;
      // Our own statement does not parse: a server without anonymous blocks (MySQL), or a
      // declared type the engine took wrongly. Neither is a condition of the routine.
      if (error.ErrorNumber() == kParseError) {
        throw EDebuggerInternalError("A value cannot be stored into \"" + variable.Name +
                                     "\" of type " + variable.TypeText +
                                     " on this server: " + error.ErrorText());
      }
      variable.Value = TSqlValue::Null();
      std::string text = error.ErrorText();
      name_row(text);
      throw EDebuggerServerRuntimeError(error.ErrorNumber(), error.SqlState(),
                                        scope.StoreText(variable, std::move(text)));
    }
    Assert(!outcome.results.empty() && outcome.results[0].rows.size() == 1);
    std::size_t column = 0;
    variable.Value = ReadBackValue(outcome.results[0], column, variable, collation);
    if (outcome.warning_count > 0) conditions = ReadMySQLWarnings(client);
  }
  for (TDebugCondition& condition : conditions) {
    // A condition's row number is replaced only when its message names a row; the others keep the
    // number they were read with.
    if (const auto row_named = name_row(condition.Message)) condition.RowNumber = *row_named;
    condition.Message = scope.StoreText(variable, std::move(condition.Message));
  }
  for (const TDebugCondition& condition : conditions) scope.AddCondition(condition);
}

}  // namespace quelmo
