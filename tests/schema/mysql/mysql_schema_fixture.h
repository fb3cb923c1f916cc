// A MySQL schema over the private server, reached as the application reaches it: a connection,
// its database session, the MySQL database the session makes and that database's schema.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/mysql/mysql_test_support.h"
#include "schema/database_session.h"
#include "schema/mysql/mysql_schema.h"

namespace quelmo::test {

// The fixture's schemas, named for this process: test processes run side by side on the one
// server, so each renames the script's schemas with a suffix of its own.
const std::string& HostileSchema();    // h#x@y'z"q`b Ü_<pid>
const std::string& UpperCaseSchema();  // Qf_<pid>
const std::string& LowerCaseSchema();  // qf_<pid>

// The statements of a script whose statements end with a line "$$" (DELIMITER line skipped).
std::vector<std::string> ScriptStatements(const std::string& path);
// The name with this process's suffix.
std::string ProcessNamed(const std::string& name);
// Runs a fixture script, each schema name of `renames` (as the script names it) replaced by
// the name given with it.
void RunFixtureScript(mysql::TMySQLClient& client, const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& renames);

using TextRows = std::vector<std::vector<std::string>>;
// The rows of the statement's first result as texts, NULL shown as "<null>".
TextRows QueryRows(mysql::TMySQLClient& client, const std::string& sql);
// Runs a statement on the connection (a schema's own session).
void RunOn(TXNR_Connection& connection, const std::string& sql);

// Runs the hostile-schema fixture on the client (schemas Qf, qf and the hostile one, renamed).
void CreateHostileSchemas(mysql::TMySQLClient& client);
void DropHostileSchemas(mysql::TMySQLClient& client);

// One connection to a database of the server and the schema the application would get for it.
class TSchemaOnServer {
 public:
  TSchemaOnServer(const TestServer& server, const std::string& database);
  ~TSchemaOnServer();

  TXNR_Connection& Connection() { return *connection_; }
  TMySQLSchema& Schema() { return *schema_; }
  IXNR_Database& Database() { return *database_; }
  // Statements this session has sent so far (its Questions status), these reads not counted.
  long Questions();
  // Names of a list's items, in list order.
  static std::vector<std::string> Names(TXNR_InterfaceList* list);

 private:
  std::unique_ptr<TXNR_Connection> connection_;
  std::shared_ptr<TXNR_DatabaseSession> session_;
  std::shared_ptr<IXNR_Database> database_;
  TMySQLSchema* schema_ = nullptr;
  long status_reads_ = 0;
};

// Registers the MySQL connectivity and schema for each test and frees them after it.
class MySQLSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<TSchemaOnServer> Open(const std::string& database);
  std::unique_ptr<mysql::TMySQLClient> Client();

  TestServer server_;
};

// A test on an empty database of its own, made for each test and dropped after it. The
// client uses it, with utf8mb4 names.
class MySQLOwnDatabaseTest : public MySQLSchemaTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The text as a string literal of the client.
  std::string Quoted(const std::string& text);

  std::unique_ptr<mysql::TMySQLClient> client_;
  std::string database_;
};

// A fixture script's schemas, made for each test and dropped after it, and a copy schema
// that the test's DDL fills. The source schema is opened as the application opens it.
class MySQLScriptSchemaTest : public MySQLSchemaTest {
 protected:
  // The script names the source and the other schema as `script_source` and `script_other`;
  // the test's names replace them.
  struct TScript {
    std::string path;
    std::string script_source, source;
    std::string script_other, other;
    std::string copy;
  };
  explicit MySQLScriptSchemaTest(TScript script) : script_(std::move(script)) {}
  void SetUp() override;
  void TearDown() override;

  TMySQLSchema& Schema() { return source_->Schema(); }
  TextRows Query(const std::string& sql) { return QueryRows(*client_, sql); }
  std::string Literal(const std::string& text);
  // Runs a statement on the schema's own connection.
  void Run(const std::string& sql) { RunOn(source_->Connection(), sql); }
  // The session's sql_mode on the schema's own connection: a list of modes, or "DEFAULT".
  void SetMode(const std::string& mode);

  TScript script_;
  std::unique_ptr<mysql::TMySQLClient> client_;
  std::unique_ptr<TSchemaOnServer> source_;
};

// The sql_modes that change how the server reads a text: none, ANSI_QUOTES,
// NO_BACKSLASH_ESCAPES and both.
struct ModeCase {
  std::string sql_mode;
  friend void PrintTo(const ModeCase& item, std::ostream* out) { *out << item.sql_mode; }
};
std::vector<ModeCase> TextReadingModes();
// The mode as a test name.
std::string ModeCaseName(const ::testing::TestParamInfo<ModeCase>& info);

}  // namespace quelmo::test
