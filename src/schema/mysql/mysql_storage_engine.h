#pragma once

// The storage engines of a server: what each supports, and which one new tables get.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/mysql/mysql_server_version.h"

namespace quelmo {

enum class TMySQLEngineSupport : std::uint8_t { Unknown = 1, No = 2, Yes = 3 };

struct TMySQLStorageEngine {
  std::string Name;
  std::string Comment;
  TMySQLEngineSupport Transactions = TMySQLEngineSupport::Unknown;
  TMySQLEngineSupport XA = TMySQLEngineSupport::Unknown;
  TMySQLEngineSupport Savepoints = TMySQLEngineSupport::Unknown;
  bool IsDefault = false;
  friend bool operator==(const TMySQLStorageEngine&, const TMySQLStorageEngine&) = default;
};

// One row of SHOW ENGINES; the three supports are empty when the server has no such columns.
struct TMySQLEngineRow {
  std::string engine;
  std::string support;
  std::string comment;
  std::string transactions;
  std::string xa;
  std::string savepoints;
  bool has_supports = false;
};

// The list of engines being built, marking the engine of the default name (any case).
class TMySQLStorageEngineList {
 public:
  explicit TMySQLStorageEngineList(std::string default_name = {})
      : default_name_(std::move(default_name)) {}

  void AddStorageEngine(const std::string& name, const std::string& comment,
                        TMySQLEngineSupport transactions, TMySQLEngineSupport xa,
                        TMySQLEngineSupport savepoints);
  // Without a server: the engines a server of that level is known to have.
  void AddKnownEngines(TMySQLServerVersion level);
  // A server before 5.0: its built-in engines, then those its have_% variables switch on
  // (name and value of each row).
  void AddOldServerEngines(const std::vector<std::pair<std::string, std::string>>& have_rows);
  // A server of 5.0 or later: the usable engines of SHOW ENGINES.
  void AddShownEngines(const std::vector<TMySQLEngineRow>& rows);

  std::vector<TMySQLStorageEngine> Take() { return std::move(engines_); }

 private:
  std::string default_name_;
  std::vector<TMySQLStorageEngine> engines_;
};

// The last engine marked default, else the first; nullptr for an empty list.
const TMySQLStorageEngine* DefaultStorageEngine(const std::vector<TMySQLStorageEngine>& engines);

}  // namespace quelmo
