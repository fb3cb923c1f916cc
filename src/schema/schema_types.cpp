/*
 * Translates numbers of the schema model: an object type into its display name, by table lookup,
 * and a connectivity id into the datasource kind that selects the schema classes. The first
 * answers an unknown number with an empty name, the second with an exception.
 */
#include "schema/schema_types.h"

#include <array>

#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

struct TObjectTypeNames {
  std::string_view singular;
  std::string_view plural;
};

// The position is the type number, so the rows must stay in the order of TXNR_ObjectType: Table is
// 2 and finds the third row. With too few rows the rest would silently be empty; too many do not
// compile. Names repeat (Procedure is both 9 and 21), so a name does not lead back to one type.
constexpr std::array<TObjectTypeNames, kObjectTypeCount> kGenericObjectTypeNames = {{
    {"UNKNOWN", "UNKNOWN"},
    {"Alias", "Aliasses"},
    {"Table", "Tables"},
    {"View", "Views"},
    {"Relation", "Relations"},
    {"Materialized View", "Materialized Views"},
    {"Index", "Indices"},
    {"Domain", "Domains"},
    {"Trigger", "Triggers"},
    {"Procedure", "Procedures"},
    {"Function", "Functions"},
    {"Sequence", "Sequences"},
    {"Constraint", "Constraints"},
    {"Exception", "Exceptions"},
    {"Computed Field", "Computed Fields"},
    {"External Function", "External Functions"},
    {"BLOB Filter", "BLOB Filters"},
    {"Column", "Columns"},
    {"Dependency", "Dependencies"},
    {"Parameter", "Parameters"},
    {"Module", "Modules"},
    {"Procedure", "Procedures"},
    {"Function", "Functions"},
    {"Default", "Defaults"},
    {"Rule", "Rules"},
    {"Schema", ""},
    {"Body", "Bodies"},
    {"Header", "Headers"},
    {"Constant", "Constants"},
    {"Attribute", "Attributes"},
    {"Method", "Methods"},
    {"Method", "Methods"},
    {"Record", "Records"},
    {"Type", "Types"},
    {"Collection Type", "Collection Types"},
    {"Type Header", "Type Headers"},
    {"Type Body", "Type Bodies"},
    {"Library", "Libraries"},
    {"Java Source", "Java Sources"},
    {"XML Schema Collection", "XML Schema Collections"},
    {"XML Schema", "XML Schemas"},
    {"Schema Trigger", "Schema Triggers"},
    {"Assembly", "Assemblies"},
    {"Role", "Roles"},
    {"Group", "Groups"},
    {"User", "Users"},
    {"Server User", "Server Users"},
    {"Server Role", "Server Roles"},
    {"Login Policy", "Login Policies"},
    {"Encryption Key", "Encryption Keys"},
    {"Database Trigger", "Database Triggers"},
    {"Assembly", "Assemblies"},
    {"Schema", "Schemas"},
    {"Job", "Jobs"},
    {"Data File", "Data Files"},
    {"Log File", "Log Files"},
    {"Shadow File", "Shadow Files"},
    {"Directory", "Directories"},
    {"Remote Server", "Remote Servers"},
}};

}  // namespace

std::string_view GenericObjectTypeName(TXNR_ObjectType type, bool plural) {
  const auto index = static_cast<std::size_t>(type);
  // Guards against numbers cast from outside the enumeration, such as 59. An empty result does not
  // prove a bad number, because Schema (25) has an empty plural.
  if (index >= kGenericObjectTypeNames.size()) return {};
  return plural ? kGenericObjectTypeNames[index].plural : kGenericObjectTypeNames[index].singular;
}

TXNR_DatasourceKind XNR_ConnectionTypeToSchemaType(TXNR_ConnectionType connection_type) {
  // Connectivity id 1 has no schema classes; ids 2..7 map one below themselves.
  if (connection_type == 0) return 0;
  // Id 2 gives 1 and id 7 gives 6, so kinds above 6 never come from here.
  if (connection_type >= 2 && connection_type <= 7) {
    return static_cast<TXNR_DatasourceKind>(connection_type - 1);
  }
  // Reached by id 1 and by ids above 7.
  throw EXNR("Unknown connection type in XNR_ConnectionTypeToSchemaType (unit uXNR_DBObjects)");
}

}  // namespace quelmo
