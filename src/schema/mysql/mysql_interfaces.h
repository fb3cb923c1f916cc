#pragma once

// The MySQL interfaces of the schema model: what the MySQL objects add to the generic
// interfaces. The object classes that implement them answer only what the schema's loaders
// set and read so far.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_server_version.h"
#include "schema/mysql/mysql_storage_engine.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

class IMySQLSchema : public virtual IXNR_Schema {
 public:
  static constexpr std::string_view IID = "{3B1F6A52-8C0E-4D7B-9E21-6A4C2F8D5E13}";
  // A new list viewing the loaded collations of that character set (exact name).
  virtual std::unique_ptr<TXNR_InterfaceList> GetCollationsOfCharacterSet(
      const std::string& character_set) = 0;
};

class IMySQLDatabase : public virtual IXNR_Database {
 public:
  static constexpr std::string_view IID = "{9C4E2B17-5A3D-4F68-B0C1-7D2E8A6F4B90}";
  // The level of the connected server; the highest while no session is set.
  virtual TMySQLServerVersion GetServerVersionLevel() = 0;
  // The server's engines, read once; a failed read keeps nothing and the next call reads again.
  virtual const std::vector<TMySQLStorageEngine>& GetStorageEngines() = 0;
  // The last engine marked default, else the first; nullptr when there is none.
  virtual const TMySQLStorageEngine* GetDefaultStorageEngine() = 0;
  // The level cannot tell the servers apart where they answer differently.
  virtual bool IsMariaDB() = 0;
  // As mysql_get_server_version gives it (10.11.19 is 101119); 0 while no session is set.
  virtual int GetServerVersionNumber() = 0;
};

class IMySQLCharacterSet : public virtual IXNR_CharacterSet {
 public:
  static constexpr std::string_view IID = "{5E0A7C31-2B9F-4D84-A6E3-1F7B9C2D8E45}";
  virtual std::string GetDescription() = 0;
  virtual void SetDescription(const std::string& description) = 0;
};

class IMySQLCollation : public virtual IXNR_Collation {
 public:
  static constexpr std::string_view IID = "{B2D84F16-3C7A-4E59-8F01-6A9E2C4D7B38}";
  virtual std::string GetCharacterSetName() = 0;
  virtual void SetCharacterSetName(const std::string& name) = 0;
};

// What the server runs stored code under, as stored with it: the code is parsed and run under
// the same settings by the debugger.
struct TMySQLRunSettings {
  std::string sql_mode;
  std::string character_set_client;
  std::string collation_connection;
  std::string database_collation;
  friend bool operator==(const TMySQLRunSettings&, const TMySQLRunSettings&) = default;
};

// Routines and triggers: the settings stored with their code.
class IMySQLStoredCode : public virtual IXNR_SchemaObject {
 public:
  static constexpr std::string_view IID = "{0D6F3A28-7B41-4C9E-8A25-E3C1B7F64D02}";
  virtual const TMySQLRunSettings& GetRunSettings() = 0;
  virtual void SetRunSettings(const TMySQLRunSettings& settings) = 0;
  std::string GetSqlMode() { return GetRunSettings().sql_mode; }
  std::string GetCharacterSetClient() { return GetRunSettings().character_set_client; }
  std::string GetCollationConnection() { return GetRunSettings().collation_connection; }
  std::string GetDatabaseCollation() { return GetRunSettings().database_collation; }
  virtual std::string GetDefiner() = 0;
  virtual void SetDefiner(const std::string& definer) = 0;
};

// A routine parameter or function result as the server declares it.
class IMySQLRoutineParameter : public virtual IXNR_RoutineParameter {
 public:
  static constexpr std::string_view IID = "{6F2B8D41-9A3C-4E75-B1D6-0C8E4A7F2B63}";
  virtual bool GetUnsigned() = 0;
  virtual void SetUnsigned(bool value) = 0;
  virtual bool GetZerofill() = 0;
  virtual void SetZerofill(bool value) = 0;
  // The server's declaration ("int(10) unsigned", "varchar(10) CHARACTER SET utf8mb4"): the
  // debugger declares its variable with this text, so values convert as the server's do.
  virtual std::string GetServerTypeText() = 0;
  virtual void SetServerTypeText(const std::string& text) = 0;
};

class IMySQLStoredProcedure : public virtual IXNR_StoredProcedure {
 public:
  static constexpr std::string_view IID = "{C7A1E94B-2F60-4D3B-9B58-1E4D6A2C8F71}";
  // The routine's language: "SQL", the only one MySQL has; setting it changes nothing.
  virtual std::string GetLanguage() = 0;
  virtual void SetLanguage(const std::string& language) = 0;
};

class IMySQLTrigger : public virtual IXNR_Trigger {
 public:
  static constexpr std::string_view IID = "{4A8C2E6F-1D3B-4F97-A250-8B7E3D1C6F29}";
  // The firing position among the triggers of the same table, timing and event (1 first).
  virtual int GetActionOrder() = 0;
  virtual void SetActionOrder(int order) = 0;
};

using TMySQLRowFormat = std::uint8_t;     // 0 default, 1 dynamic, 2 fixed
using TMySQLInsertMethod = std::uint8_t;  // 0 none, 1 first, 2 last

// A table of a MERGE table's UNION list. The schema is empty for a table of the merge table's
// own schema; a source of another schema keeps its schema, so the table is found again.
struct TMySQLMergeSource {
  std::string schema;
  std::string table;
  friend bool operator==(const TMySQLMergeSource&, const TMySQLMergeSource&) = default;
};
using TMySQLMergeSources = std::vector<TMySQLMergeSource>;

class IMySQLTable : public virtual IXNR_Table {
 public:
  static constexpr std::string_view IID = "{AAB3A18E-F9E6-4B9A-939F-C6FD0ED51104}";
  virtual std::string GetEngine() = 0;
  virtual void SetEngine(const std::string& engine) = 0;
  virtual const TMySQLMergeSources& GetMergeSources() = 0;
  virtual void SetMergeSources(const TMySQLMergeSources& sources) = 0;
  virtual TMySQLInsertMethod GetInsertMethod() = 0;
  virtual void SetInsertMethod(TMySQLInsertMethod method) = 0;
  virtual std::int64_t GetMaxRows() = 0;
  virtual void SetMaxRows(std::int64_t rows) = 0;
  virtual std::int64_t GetMinRows() = 0;
  virtual void SetMinRows(std::int64_t rows) = 0;
  virtual bool GetChecksum() = 0;
  virtual void SetChecksum(bool value) = 0;
  virtual bool GetPackKeys() = 0;
  virtual void SetPackKeys(bool value) = 0;
  virtual TMySQLRowFormat GetRowFormat() = 0;
  virtual void SetRowFormat(TMySQLRowFormat format) = 0;
  virtual bool GetDelayKeyWrite() = 0;
  virtual void SetDelayKeyWrite(bool value) = 0;
  virtual std::string GetCharacterSet() = 0;
  virtual void SetCharacterSet(const std::string& name) = 0;
  virtual std::string GetCollation() = 0;
  virtual void SetCollation(const std::string& name) = 0;
  virtual bool IsStructureLoaded() = 0;
};

// How a column's default was given: none, DEFAULT NULL, a literal value or an expression
// (CURRENT_TIMESTAMP, (a + 1), b'101'), which the column clause writes unchanged.
enum class TMySQLDefaultKind : std::uint8_t { None, Null, Literal, Expression };

class IMySQLColumn : public virtual IXNR_Column {
 public:
  static constexpr std::string_view IID = "{7DE90470-77F3-4760-96C8-11CD8E40250D}";
  virtual bool GetUnsigned() = 0;
  virtual void SetUnsigned(bool value) = 0;
  virtual bool GetZerofill() = 0;
  virtual void SetZerofill(bool value) = 0;
  virtual bool GetBinary() = 0;
  virtual void SetBinary(bool value) = 0;
  virtual bool GetOnUpdateCurrentTimestamp() = 0;
  virtual void SetOnUpdateCurrentTimestamp(bool value) = 0;
  virtual std::string GetCharacterSet() = 0;
  virtual void SetCharacterSet(const std::string& name) = 0;
  virtual std::string GetCollation() = 0;
  virtual void SetCollation(const std::string& name) = 0;
  virtual void SetDatatypeByName(const std::string& name) = 0;
  // The name the column had when loading last ended (the server's name).
  virtual std::string GetOriginalName() = 0;
  virtual TMySQLDefaultKind GetDefaultKind() = 0;
  virtual void SetDefaultKind(TMySQLDefaultKind kind) = 0;
  // The server's whole type ("int(10) unsigned", "datetime(6)", "varchar(5) CHARACTER SET
  // utf8mb3 COLLATE utf8mb3_bin"): NEW and OLD values need what datatype and length lose.
  virtual std::string GetServerTypeText() = 0;
  virtual void SetServerTypeText(const std::string& text) = 0;
};

using TMySQLUDFKind = std::uint8_t;  // 0 unknown, 1 function, 2 aggregate

class IMySQLUDF : public virtual IXNR_ExternalFunction {
 public:
  static constexpr std::string_view IID = "{E1B5D8A2-6C4F-4B03-9D7E-2A8F1C5B6E94}";
  virtual std::string GetLibrary() = 0;
  virtual void SetLibrary(const std::string& library) = 0;
  virtual TXNR_Datatype GetReturnType() = 0;
  virtual void SetReturnType(TXNR_Datatype datatype) = 0;
  virtual TMySQLUDFKind GetKind() = 0;
  virtual void SetKind(TMySQLUDFKind kind) = 0;
};

}  // namespace quelmo
