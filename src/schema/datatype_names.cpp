/*
 * Translates between datatype codes and their names, in both directions. The schema's options are
 * asked first, so their own names win, and two fixed tables answer when there are no options or
 * they offer nothing. One table is reached by index, the other is searched by name. Some names do
 * not convert back through the tables: code 9 is written as "INET", but the keyword table has no
 * such entry.
 */
#include "schema/datatype_names.h"

#include <iterator>

#include "schema/schema_container_interfaces.h"
#include "foundation/ascii_text.h"

namespace quelmo {

namespace {

// The two texts can differ in more than case, as in "Time With Time Zone" and "TIMEWITHTIMEZONE",
// so one cannot be derived from the other.
struct TDatatypeName {
  const char* display;
  const char* capitals;
};

// Indexed by datatype code.
constexpr TDatatypeName kDatatypeNames[] = {
    {"Unknown", "UNKNOWN"},
    {"Bit", "BIT"},
    {"Boolean", "BOOLEAN"},
    {"Uniqueidentifier", "UNIQUEIDENTIFIER"},
    {"SQL_Variant", "SQL_VARIANT"},
    {"Set", "SET"},
    {"Enum", "ENUM"},
    {"FilePointer", "FILEPOINTER"},
    {"Timestamp", "TIMESTAMP"},
    {"Inet", "INET"},
    {"Cidr", "CIDR"},
    {"MacAddr", "MACADDR"},
    {"XML", "XML"},
    {"COMPLEX", "COMPLEX"},
    {"Cursor", "CURSOR"},
    {"Table", "TABLE"},
    {"Record", "RECORD"},
    {"Decimal", "DECIMAL"},
    {"Numeric", "NUMERIC"},
    {"TinyInt", "TINYINT"},
    {"SmallInt", "SMALLINT"},
    {"MediumInt", "MEDIUMINT"},
    {"Integer", "INTEGER"},
    {"BigInt", "BIGINT"},
    {"Byte", "BYTE"},
    {"Word", "WORD"},
    {"DWord", "DWORD"},
    {"Unsigned Bigint", "UNSIGNED BIGINT"},
    {"Float", "FLOAT"},
    {"Double Precision", "DOUBLE PRECISION"},
    {"Extended", "EXTENDED"},
    {"Date", "DATE"},
    {"Time", "TIME"},
    {"DateTime", "DATETIME"},
    {"Interval", "INTERVAL"},
    {"SmallDateTime", "SMALLDATETIME"},
    {"MediumDateTime", "MEDIUMDATETIME"},
    {"DateTimeWithTimezone", "DATETIMEWITHTIMEZONE"},
    {"Time With Time Zone", "TIMEWITHTIMEZONE"},
    {"Year", "YEAR"},
    {"Char", "CHAR"},
    {"VarChar", "VARCHAR"},
    {"CString", "CSTRING"},
    {"NChar", "NCHAR"},
    {"NVarChar", "NVARCHAR"},
    {"SingleChar", "SINGLECHAR"},
    {"NSingleChar", "NSINGLECHAR"},
    {"BitString", "BITSTRING"},
    {"VarBitString", "VARBITSTRING"},
    {"TinyBLOB", "TINYBLOB"},
    {"BLOB", "BLOB"},
    {"MediumBLOB", "MEDIUMBLOB"},
    {"LongBLOB", "LONGBLOB"},
    {"Binary", "BINARY"},
    {"Binary Varying", "BINARY VARYING"},
    {"Image", "IMAGE"},
    {"TinyText", "TINYTEXT"},
    {"Text", "TEXT"},
    {"MediumText", "MEDIUMTEXT"},
    {"LongText", "LONGTEXT"},
    {"NText", "NTEXT"},
    {"Money", "MONEY"},
    {"SmallMoney", "SMALLMONEY"},
};
// Guards the number of rows, not their order. A new datatype needs its row at the index equal to
// its code, or the names after it shift.
static_assert(std::size(kDatatypeNames) == kDatatypeCount);

// code is the row index in kDatatypeNames, for example 8 for "TIMESTAMP" and 62 for "SMALLMONEY".
// The names must be in capitals, because the search compares them with upper-case input.
struct TDatatypeKeyword {
  const char* name;
  int code;
};

// Searched in this order; the first equal name gives the code.
constexpr TDatatypeKeyword kDatatypeKeywords[] = {
    {"BIT", 1},
    {"BOOLEAN", 2},
    {"UNIQUEIDENTIFIER", 3},
    {"SQL_VARIANT", 4},
    {"XML", 12},
    {"SET", 5},
    {"ENUM", 6},
    {"TABLE", 15},
    {"CURSOR", 14},
    {"RECORD", 16},
    {"DECIMAL", 17},
    {"NUMERIC", 18},
    {"TINYINT", 19},
    {"SMALLINT", 20},
    {"INTEGER", 22},
    {"MEDIUMINT", 21},
    {"BIGINT", 23},
    {"BYTE", 24},
    {"WORD", 25},
    {"DWORD", 26},
    {"UNSIGNED BIGINT", 27},
    {"FLOAT", 28},
    {"DOUBLE PRECISION", 29},
    {"EXTENDED", 30},
    {"DATE", 31},
    {"TIMESTAMP", 8},
    {"TIME", 32},
    {"DATETIME", 33},
    {"SMALLDATETIME", 35},
    {"YEAR", 39},
    {"TINYBLOB", 49},
    {"BLOB", 50},
    {"MEDIUMBLOB", 51},
    {"LONGBLOB", 52},
    {"BINARY", 53},
    {"BINARY VARYING", 54},
    {"CHAR", 40},
    {"VARCHAR", 41},
    {"CSTRING", 42},
    {"NCHAR", 43},
    {"NVARCHAR", 44},
    {"NSINGLECHAR", 46},
    {"SINGLECHAR", 45},
    {"IMAGE", 55},
    {"TINYTEXT", 56},
    {"TEXT", 57},
    {"MEDIUMTEXT", 58},
    {"LONGTEXT", 59},
    {"NTEXT", 60},
    {"MONEY", 61},
    {"SMALLMONEY", 62},
};

// A missing schema and a schema without options look the same to the callers.
IXNR_SchemaOptions* OptionsOf(IXNR_Schema* schema) {
  return schema != nullptr ? schema->GetSchemaOptions() : nullptr;
}

}  // namespace

std::string DatatypeToString(TXNR_Datatype datatype, IXNR_Schema* schema, bool capitals) {
  if (auto* options = OptionsOf(schema)) {
    // The schema's own name is returned as it is, whatever capitals says.
    std::string own = options->GetDatatypeName(datatype);
    if (!own.empty()) return own;
  }
  // As an unsigned index a negative code would become a huge one, so a single test covers both
  // ends. Code 22 gives "Integer" or "INTEGER"; 63 is past the last row and gives an empty text.
  const auto code = static_cast<std::size_t>(datatype);
  if (code >= std::size(kDatatypeNames)) return {};
  return capitals ? kDatatypeNames[code].capitals : kDatatypeNames[code].display;
}

TXNR_Datatype StringToDatatype(std::string_view name, IXNR_Schema* schema) {
  // ASCII case only: by Unicode rules "ınteger" (dotless i) would read as INTEGER.
  const std::string upper = UpperAscii(name);
  IXNR_SchemaOptions* options = OptionsOf(schema);
  if (options) {
    // A name the schema resolves itself is taken without asking SupportsDatatype.
    TXNR_Datatype own = options->DatatypeFromName(upper);
    if (own != TXNR_Datatype::Unknown) return own;
  }
  for (const auto& keyword : kDatatypeKeywords) {
    // The whole text must match: "varchar" becomes "VARCHAR" and gives code 41, but "varchar(20)"
    // equals no entry.
    if (upper != keyword.name) continue;
    const auto datatype = static_cast<TXNR_Datatype>(keyword.code);
    // A listed name that the schema does not support is answered like an unlisted one, so callers
    // cannot tell the two apart.
    if (options && !options->SupportsDatatype(datatype)) return TXNR_Datatype::Unknown;
    return datatype;
  }
  return TXNR_Datatype::Unknown;
}

}  // namespace quelmo
