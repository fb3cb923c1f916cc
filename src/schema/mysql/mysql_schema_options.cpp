/*
 * Answers what a MySQL server can do and what its object types and datatypes are called, from
 * fixed tables and switches gated by the server's version level. Answers that depend on the level
 * ask the schema for it at each call, so no level is remembered here. Codes, types and names that
 * a switch or table doesn't list get false, Unknown, an empty text or the generic name, not an
 * error. Datatype support and the list of datatype names repeat the same version gates, so a new
 * type has to be entered in both.
 */
#include "schema/mysql/mysql_schema_options.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "foundation/ascii_text.h"
#include "schema/datatype_names.h"
#include "schema/mysql/mysql_schema.h"

namespace quelmo {

namespace {

using D = TXNR_Datatype;
using T = TXNR_ObjectType;

// The declared size must match the rows: too many won't compile, too few leave blank entries at
// the end. Complex is shared by types without a datatype of their own, so uuid and point can't be
// told apart once converted.
constexpr std::array<std::pair<std::string_view, D>, 31> kMySQLTypeNames = {{
    {"int", D::Integer},
    {"double", D::DoublePrecision},
    {"real", D::DoublePrecision},
    {"varbinary", D::BinaryVarying},
    {"bool", D::TinyInt},
    {"boolean", D::TinyInt},
    {"int1", D::TinyInt},
    {"int2", D::SmallInt},
    {"int3", D::MediumInt},
    {"middleint", D::MediumInt},
    {"int4", D::Integer},
    {"int8", D::BigInt},
    {"dec", D::Decimal},
    {"fixed", D::Decimal},
    {"float4", D::Float},
    {"float8", D::DoublePrecision},
    {"character", D::Char},
    {"long", D::MediumText},
    {"json", D::LongText},
    {"inet4", D::Complex},
    {"inet6", D::Complex},
    {"uuid", D::Complex},
    {"geometry", D::Complex},
    {"point", D::Complex},
    {"linestring", D::Complex},
    {"polygon", D::Complex},
    {"multipoint", D::Complex},
    {"multilinestring", D::Complex},
    {"multipolygon", D::Complex},
    {"geometrycollection", D::Complex},
    {"geomcollection", D::Complex},
}};

// These names share the datatype Complex in the table above, which can't give eight names back, so
// GetDatatypeNames adds them as text.
constexpr std::array<std::string_view, 8> kSpatialNames = {
    "Geometry",   "Point",           "LineString",   "Polygon",
    "MultiPoint", "MultiLineString", "MultiPolygon", "GeometryCollection"};

struct TTypeName {
  T type;
  std::string_view singular;
  std::string_view plural;
};

// Where MySQL names an object type otherwise than the generic table.
constexpr std::array<TTypeName, 16> kMySQLTypeNameRows = {{
    {T::Alias, "", ""},
    {T::Sequence, "", ""},
    {T::Dependency, "", ""},
    {T::Module, "", ""},
    {T::Group, "", ""},
    {T::EncryptionKey, "", ""},
    {T::Procedure, "Stored Procedure", "Stored Procedures"},
    {T::Function, "Stored Function", "Stored Functions"},
    {T::ExternalFunction, "User Definable Function", "User Definable Functions"},
    {T::Attribute, "Variable", "Variables"},
    {T::Method, "Function", "Methods"},
    {T::TypeMethod, "Procedure", "Methods"},
    {T::XMLSchema, "XML", "XML"},
    {T::ServerUser, "Login", "Logins"},
    {T::Job, "Event", "Events"},
    {T::Unknown, "UNKNOWN", "UNKNOWN"},
}};

}  // namespace

// The MySQL rows win over the generic table, which is asked only for a type without a row: Job
// gives Event, while Table gets its generic name.
std::string MySQLObjectTypeName(TXNR_ObjectType type, bool plural) {
  for (const TTypeName& row : kMySQLTypeNameRows) {
    if (row.type == type) return std::string(plural ? row.plural : row.singular);
  }
  return std::string(GenericObjectTypeName(type, plural));
}

IXNR_Schema* TMySQLSchemaOptions::GetSchema() {
  return &schema_;
}

TMySQLServerVersion TMySQLSchemaOptions::Level() {
  return schema_.ServerVersionLevel();
}

// Codes 1 to 3 start at V41, 10 at V5, 13 at V55 and 14 at V56; code 6 follows the schema's
// table-name case setting, not the version. The tests use >=, so the version enum has to stay in
// ascending order.
bool TMySQLSchemaOptions::SupportsFeature(int code) {
  const TMySQLServerVersion level = Level();
  switch (code) {
    case 1:
    case 2:
    case 3:
      return level >= TMySQLServerVersion::V41;
    case 6:
      return schema_.LowerCaseTableNames();
    case 10:
      return level >= TMySQLServerVersion::V5;
    case 13:
      return level >= TMySQLServerVersion::V55;
    case 14:
      return level >= TMySQLServerVersion::V56;
    default:
      return false;
  }
}

bool TMySQLSchemaOptions::TestTypeOption(int code) {
  switch (code) {
    case 0:
    case 1:
    case 3:
    case 7:
    case 11:
    case 13:
    case 14:
    case 15:
      return true;
    default:
      return false;
  }
}

// Differs from IsObjectTypeImplemented, which has no version test: ExternalFunction is supported
// but not implemented, and View is implemented at every level but supported only from V5 on.
bool TMySQLSchemaOptions::SupportsObjectType(TXNR_ObjectType type) {
  switch (type) {
    case T::Table:
    case T::Index:
    case T::Constraint:
    case T::ExternalFunction:
      return true;
    case T::View:
    case T::Trigger:
    case T::Procedure:
    case T::Function:
      return Level() >= TMySQLServerVersion::V5;
    default:
      return false;
  }
}

bool TMySQLSchemaOptions::TestTypeOption3(int code) {
  return code == 2 || code == 3 || code == 4 || code == 9 || code == 10;
}

bool TMySQLSchemaOptions::IsObjectTypeImplemented(TXNR_ObjectType type) {
  switch (type) {
    case T::Table:
    case T::View:
    case T::Index:
    case T::Trigger:
    case T::Procedure:
    case T::Function:
    case T::Constraint:
      return true;
    default:
      return false;
  }
}

bool TMySQLSchemaOptions::SupportsDatatype(TXNR_Datatype datatype) {
  switch (datatype) {
    case D::Set:
    case D::Enum:
    case D::Timestamp:
    case D::Decimal:
    case D::Numeric:
    case D::TinyInt:
    case D::SmallInt:
    case D::MediumInt:
    case D::Integer:
    case D::BigInt:
    case D::Float:
    case D::DoublePrecision:
    case D::Date:
    case D::Time:
    case D::DateTime:
    case D::Year:
    case D::Char:
    case D::VarChar:
    case D::TinyBLOB:
    case D::BLOB:
    case D::MediumBLOB:
    case D::LongBLOB:
    case D::TinyText:
    case D::Text:
    case D::MediumText:
    case D::LongText:
      return true;
    // Feature 3 opens at V41, the same level as the group below. GetDatatypeNames asks the same
    // question before it offers these two.
    case D::Binary:
    case D::BinaryVarying:
      return SupportsFeature(3);
    case D::Boolean:
    case D::NChar:
    case D::NVarChar:
      return Level() >= TMySQLServerVersion::V41;
    case D::Bit:
      return Level() >= TMySQLServerVersion::V5;
    default:
      return false;
  }
}

std::string TMySQLSchemaOptions::GetDatatypeKeyword(TXNR_Datatype datatype) {
  if (datatype == D::DoublePrecision) return "DOUBLE";
  if (datatype == D::BinaryVarying) return "VARBINARY";
  return {};
}

std::string TMySQLSchemaOptions::GetDatatypeName(TXNR_Datatype datatype) {
  if (datatype == D::DoublePrecision) return "Double";
  if (datatype == D::BinaryVarying) return "VarBinary";
  return {};
}

// Compares the whole name, so BOOL gives TinyInt, while int(11), with its length, and generic
// names such as varchar give Unknown.
TXNR_Datatype TMySQLSchemaOptions::DatatypeFromName(const std::string& name) {
  for (const auto& [text, datatype] : kMySQLTypeNames) {
    if (SameTextAscii(name, text)) return datatype;
  }
  return D::Unknown;
}

TXNR_StringList TMySQLSchemaOptions::GetDatatypeNames(std::uint32_t options) {
  std::vector<D> types = {D::TinyInt,         D::SmallInt, D::MediumInt, D::Integer, D::BigInt,
                          D::DoublePrecision, D::Float,    D::Decimal,   D::Numeric, D::Char,
                          D::VarChar};
  const TMySQLServerVersion level = Level();
  if (level >= TMySQLServerVersion::V5) types.push_back(D::Bit);
  if (level >= TMySQLServerVersion::V41) {
    types.insert(types.end(), {D::NChar, D::NVarChar, D::Boolean});
  }
  if (SupportsFeature(3)) types.insert(types.end(), {D::Binary, D::BinaryVarying});
  types.insert(types.end(),
               {D::Date, D::Time, D::DateTime, D::Timestamp, D::Year, D::TinyBLOB, D::BLOB,
                D::MediumBLOB, D::LongBLOB, D::TinyText, D::Text, D::MediumText, D::LongText});
  // The bit of value 8 leaves out Enum and Set: options 8 or 12 drop them, 7 keeps them.
  if ((options & 8) == 0) types.insert(types.end(), {D::Enum, D::Set});
  TXNR_StringList names;
  for (D type : types) names.push_back(DatatypeToString(type, &schema_, false));
  for (std::string_view spatial : kSpatialNames) names.emplace_back(spatial);
  // unique drops only equal neighbours, so the sort has to come first; it also makes the order of
  // the inserts above irrelevant.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// The two masks differ in one bit: 1007 - 975 = 32, which is set from V5 on.
std::uint32_t TMySQLSchemaOptions::GetOptionMask() {
  return Level() < TMySQLServerVersion::V5 ? 975 : 1007;
}

// The key is compared exactly, case included. The backquote is MySQL's own identifier quote.
std::string TMySQLSchemaOptions::GetOptionText(const std::string& key) {
  return key == "SO_OBJ_DELIMITER" ? std::string(1, '`') : std::string();
}

}  // namespace quelmo
