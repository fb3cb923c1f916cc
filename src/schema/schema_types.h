#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection_type.h"

namespace quelmo {

// Enumerations shared by every schema object and the code that handles them.

// The kind of a schema object. The numbers are stored in object files and must not change.
enum class TXNR_ObjectType : std::uint8_t {
  Unknown = 0,
  Alias = 1,
  Table = 2,
  View = 3,
  Relation = 4,
  MaterializedView = 5,
  Index = 6,
  Domain = 7,
  Trigger = 8,
  Procedure = 9,
  Function = 10,
  Sequence = 11,
  Constraint = 12,
  Exception = 13,
  ComputedField = 14,
  ExternalFunction = 15,  // MySQL user-defined functions
  BLOBFilter = 16,
  Column = 17,
  Dependency = 18,
  Parameter = 19,
  Module = 20,
  ModuleProcedure = 21,
  ModuleFunction = 22,
  Default = 23,
  Rule = 24,
  Schema = 25,
  Body = 26,
  Header = 27,
  Constant = 28,
  Attribute = 29,
  Method = 30,
  TypeMethod = 31,
  Record = 32,
  Type = 33,
  CollectionType = 34,
  TypeHeader = 35,
  TypeBody = 36,
  Library = 37,
  JavaSource = 38,
  XMLSchemaCollection = 39,
  XMLSchema = 40,
  SchemaTrigger = 41,
  Assembly = 42,
  Role = 43,
  Group = 44,
  User = 45,
  ServerUser = 46,
  ServerRole = 47,
  LoginPolicy = 48,
  EncryptionKey = 49,
  DatabaseTrigger = 50,
  DatabaseAssembly = 51,
  DatabaseSchema = 52,
  Job = 53,  // MySQL events
  DataFile = 54,
  LogFile = 55,
  ShadowFile = 56,
  Directory = 57,
  RemoteServer = 58,
};

inline constexpr int kObjectTypeCount = 59;

// A set of object types, one bit per type number.
using TXNR_ObjectTypes = std::uint64_t;

constexpr TXNR_ObjectTypes ObjectTypeBit(TXNR_ObjectType type) {
  return TXNR_ObjectTypes{1} << static_cast<unsigned>(type);
}
constexpr bool InObjectTypes(TXNR_ObjectTypes set, TXNR_ObjectType type) {
  return (set & ObjectTypeBit(type)) != 0;
}

// The generic display name of an object type, singular or plural ("Table"/"Tables"). A
// product's schema may answer its own names instead. Out-of-range numbers give "".
std::string_view GenericObjectTypeName(TXNR_ObjectType type, bool plural);

enum class TXNR_ConstraintKind : std::uint8_t {
  Check = 1,
  Unique = 2,
  PrimaryKey = 3,
  ForeignKey = 4,
};

// A set of constraint kinds, one bit per kind number.
using TXNR_ConstraintKinds = std::uint8_t;

constexpr TXNR_ConstraintKinds ConstraintKindBit(TXNR_ConstraintKind kind) {
  return static_cast<TXNR_ConstraintKinds>(1u << static_cast<unsigned>(kind));
}

// The life-cycle state of schema objects and registered databases.
enum class TXNR_ObjectState : std::uint8_t {
  Initial = 0,
  New = 1,
  Modified = 2,
  Clean = 3,
  Loading = 4,
  Deleted = 5,
  Copying = 6,
};

enum class TXNR_ParameterMode : std::uint8_t {
  In = 0,
  Out = 1,
  InOut = 2,
  Result = 3,  // a function's result, named "RETURN_VALUE"
};

enum class TXNR_SQLDataAccess : std::uint8_t {
  NoSQL = 0,
  ContainsSQL = 1,
  ReadsSQLData = 2,
  ModifiesSQLData = 3,
};

enum class TXNR_SQLSecurity : std::uint8_t {
  Unspecified = 0,
  Definer = 1,
  Invoker = 2,
};

enum class TXNR_ReferentialRule : std::uint8_t {
  None = 0,
  NoAction = 1,
  Cascade = 2,
  SetNull = 3,
};

// Trigger timing and events are bit sets.
using TXNR_TriggerTiming = std::uint8_t;
inline constexpr TXNR_TriggerTiming kTriggerBefore = 1;
inline constexpr TXNR_TriggerTiming kTriggerAfter = 2;
inline constexpr TXNR_TriggerTiming kTriggerInsteadOf = 4;

using TXNR_TriggerEvent = std::uint8_t;
inline constexpr TXNR_TriggerEvent kTriggerInsert = 1;
inline constexpr TXNR_TriggerEvent kTriggerUpdate = 2;
inline constexpr TXNR_TriggerEvent kTriggerDelete = 4;

// The option bits given to ExtractDDL; each product class reads the bits that concern it.
using TXNR_DDLOptions = std::uint32_t;
inline constexpr TXNR_DDLOptions kDDLCreate = 0x00001;
inline constexpr TXNR_DDLOptions kDDLDropFirst = 0x00002;
inline constexpr TXNR_DDLOptions kDDLModified = 0x00010;
inline constexpr TXNR_DDLOptions kDDLTerminator = 0x00040;
inline constexpr TXNR_DDLOptions kDDLRoutineDropOnly = 0x00100;
inline constexpr TXNR_DDLOptions kDDLRoutineCreateOnly = 0x00200;
inline constexpr TXNR_DDLOptions kDDLKeepPrimaryKeyBlock = 0x00400;
inline constexpr TXNR_DDLOptions kDDLStoredColumnNames = 0x04000;
inline constexpr TXNR_DDLOptions kDDLNoTableOptions = 0x10000;
inline constexpr TXNR_DDLOptions kDDLNoCharacterSet = 0x40000;

// Selects a product's schema classes, keyword file and syntax set-up (0..10; MySQL is 6).
using TXNR_DatasourceKind = std::uint8_t;
inline constexpr TXNR_DatasourceKind kDatasourceKindMySQL = 6;
inline constexpr int kDatasourceKindCount = 11;

// The datasource kind of a connectivity id (MySQL: 7 gives 6). Ids without a kind raise EXNR.
TXNR_DatasourceKind XNR_ConnectionTypeToSchemaType(TXNR_ConnectionType connection_type);

// A list of text lines (view SELECT text, routine source, SET/ENUM values, column names).
using TXNR_StringList = std::vector<std::string>;

// Severity of a validation message: 0 information, 1 warning, 2 error.
using TXNR_ValidationSeverity = std::uint8_t;

struct TXNR_ValidationMessage {
  std::string text;
  TXNR_ValidationSeverity severity = 0;
  friend bool operator==(const TXNR_ValidationMessage&, const TXNR_ValidationMessage&) = default;
};

using TXNR_ValidationMessages = std::vector<TXNR_ValidationMessage>;

}  // namespace quelmo
