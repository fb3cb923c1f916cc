/*
 * Builds schemas on the test server from script files, under names that carry the process id, and
 * opens them through the application's connection and session classes. A script is split into
 * statements, its backquoted schema names are swapped, and the statements go one by one through a
 * plain client. TSchemaOnServer builds connection, session, database and schema in that order and
 * lets go of them in reverse. The test fixtures stack on this: a derived SetUp calls the base
 * first, since the base registers the connectivity that Open needs, and a derived TearDown calls
 * the base last.
 */
#include "mysql_schema_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/statement.h"
#include "schema/schema_factory.h"

namespace quelmo::test {

// DELIMITER is a command of the mysql command line client that the server does not know. Lines
// that start with "--" are dropped even inside a statement, and text after the last "$$" line is
// not returned.
std::vector<std::string> ScriptStatements(const std::string& path) {
  std::ifstream file(path);
  // EXPECT does not stop the function: an unreadable path marks the test as failed and yields an
  // empty list.
  EXPECT_TRUE(file.good()) << path;
  std::vector<std::string> statements;
  std::string line;
  std::string statement;
  while (std::getline(file, line)) {
    if (line.rfind("DELIMITER", 0) == 0 || line.rfind("--", 0) == 0) continue;
    if (line == "$$") {
      statements.push_back(statement);
      statement.clear();
      continue;
    }
    // getline removes the line end. Putting it back keeps a comment to the end of line from
    // swallowing the next line.
    statement += line + "\n";
  }
  return statements;
}

namespace {

std::string ProcessSuffix() {
  return "_" + std::to_string(::getpid());
}

// The name between backquotes, inner ones doubled.
std::string Backquoted(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) quoted += c == '`' ? std::string("``") : std::string(1, c);
  return quoted + "`";
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty; the callers pass backquoted names, at least two
// characters long.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// Built on the first call and kept until the process ends, so the reference stays valid and each
// call gives the same name.
const std::string& HostileSchema() {
  static const std::string name = "h#x@y'z\"q`b \xC3\x9C" + ProcessSuffix();
  return name;
}

// Differs from LowerCaseSchema only in its first letter's case, so the two can exist together only
// where the server tells schema names apart by case.
const std::string& UpperCaseSchema() {
  static const std::string name = "Qf" + ProcessSuffix();
  return name;
}

const std::string& LowerCaseSchema() {
  static const std::string name = "qf" + ProcessSuffix();
  return name;
}

std::string ProcessNamed(const std::string& name) {
  return name + ProcessSuffix();
}

// Names are matched with their backquotes and by case: `Qf` is replaced, but not `qf`, nor Qf
// standing unquoted in a text. The renames run in order, each on the result of the one before.
void RunFixtureScript(mysql::TMySQLClient& client, const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& renames) {
  for (std::string statement : ScriptStatements(path)) {
    for (const auto& [from, to] : renames) ReplaceAll(statement, Backquoted(from), Backquoted(to));
    client.Query(statement);
  }
}

// A statement without a result set gives no rows. A NULL cannot be told from a text that reads
// "<null>".
TextRows QueryRows(mysql::TMySQLClient& client, const std::string& sql) {
  TextRows rows;
  const mysql::TMySQLOutcome outcome = client.Query(sql);
  if (outcome.results.empty()) return rows;
  for (const mysql::TMySQLRow& row : outcome.results.front().rows) {
    std::vector<std::string> texts;
    for (const mysql::TMySQLCell& cell : row) texts.push_back(cell.value_or("<null>"));
    rows.push_back(texts);
  }
  return rows;
}

void RunOn(TXNR_Connection& connection, const std::string& sql) {
  auto statement = connection.CreateStatement();
  statement->SetSQLText(sql);
  statement->Execute();
}

void CreateHostileSchemas(mysql::TMySQLClient& client) {
  RunFixtureScript(client, QUELMO_SCHEMA_FIXTURES "/hostile_schema.sql",
                   {{"h#x@y'z\"q`b \xC3\x9C", HostileSchema()},
                    {"Qf", UpperCaseSchema()},
                    {"qf", LowerCaseSchema()}});
}

// Each schema has its own try, so one folder left behind does not keep the next schema from being
// dropped. An error of another kind is thrown on and ends the loop.
void DropHostileSchemas(mysql::TMySQLClient& client) {
  for (const std::string* name : {&HostileSchema(), &UpperCaseSchema(), &LowerCaseSchema()}) {
    try {
      client.Query("DROP DATABASE IF EXISTS " + Backquoted(*name));
    } catch (const std::exception& error) {
      // MariaDB now and then leaves a trigger file's temporary copy ("Child.TRG-") behind and
      // then refuses to remove the folder. The tests have run by then and the private server
      // is thrown away, so a leftover folder is no failure of theirs.
      if (std::string_view(error.what()).find("errno: 39") == std::string_view::npos) throw;
      std::fprintf(stderr, "note: %s was left on the server: %s\n", name->c_str(), error.what());
    }
  }
}

// The settings must be in place before Connect, and the session is made from the connected
// connection. schema_ is a plain pointer to the default schema of database_, which this object
// therefore holds on to.
TSchemaOnServer::TSchemaOnServer(const TestServer& server, const std::string& database) {
  connection_ = XNR_CreateConnection(ctMySQL);
  connection_->SetServer(server.host);
  connection_->SetUserName(server.user);
  connection_->SetPassword(server.password);
  connection_->SetDatabase(database);
  connection_->Params().SetValue("PORT", std::to_string(server.port));
  connection_->Connect();
  session_ = TXNR_DatabaseSession::Create(connection_.get());
  database_ = session_->GetDatabase();
  schema_ = dynamic_cast<TMySQLSchema*>(database_->GetDefaultSchema());
}

// The session was made from a bare pointer to the connection, so the connection goes last.
TSchemaOnServer::~TSchemaOnServer() {
  database_.reset();
  session_.reset();
  connection_.reset();
}

// The read itself raises the server's count, so it is taken off along with the earlier reads. If
// the first read shows 10 the result is 9; a second read right after shows 11, less 2, which is 9
// again.
long TSchemaOnServer::Questions() {
  auto cursor = connection_->CreateCursor();
  cursor->SetSQLText("SHOW SESSION STATUS LIKE 'Questions'");
  cursor->Open();
  const long count = std::stol(cursor->FieldAsString(1));
  cursor->Close();
  return count - ++status_reads_;
}

// A null list gives no names, so a comparison fails with a readable difference instead of a crash.
std::vector<std::string> TSchemaOnServer::Names(TXNR_InterfaceList* list) {
  std::vector<std::string> names;
  for (int i = 0; list != nullptr && i < list->Count(); ++i) {
    names.push_back(list->GetItem(i)->GetName());
  }
  return names;
}

// A skip or fatal failure in here only leaves this function, which is why the derived SetUp
// functions ask for both before they go on.
void MySQLSchemaTest::SetUp() {
  QUELMO_REQUIRE_TEST_SERVER(server);
  server_ = server;
  XNR_RegisterMySQLConnectivity();
  RegisterMySQLSchemaType();
}

void MySQLSchemaTest::TearDown() {
  TXNR_SchemaFactory::Instance().Unregister(kDatasourceKindMySQL);
  XNR_FreeConnectivityFactory();
}

std::unique_ptr<TSchemaOnServer> MySQLSchemaTest::Open(const std::string& database) {
  return std::make_unique<TSchemaOnServer>(server_, database);
}

// A session separate from that of any open schema, so its statements do not show in a schema's
// Questions().
std::unique_ptr<mysql::TMySQLClient> MySQLSchemaTest::Client() {
  auto client = std::make_unique<mysql::TMySQLClient>();
  client->Connect(TestConnectOptions(server_));
  return client;
}

void MySQLOwnDatabaseTest::SetUp() {
  MySQLSchemaTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  client_ = Client();
  database_ = "own_db" + ProcessSuffix();
  // A run that ended early may have left a database behind, and process ids come round again.
  client_->Query("DROP DATABASE IF EXISTS `" + database_ + "`");
  client_->Query("CREATE DATABASE `" + database_ + "` CHARACTER SET utf8mb4");
  client_->Query("USE `" + database_ + "`");
  client_->Query("SET NAMES utf8mb4");
}

void MySQLOwnDatabaseTest::TearDown() {
  // client_ is null when SetUp was skipped, yet TearDown still runs.
  if (client_) client_->Query("DROP DATABASE IF EXISTS `" + database_ + "`");
  MySQLSchemaTest::TearDown();
}

std::string MySQLOwnDatabaseTest::Quoted(const std::string& text) {
  return "'" + client_->EscapeString(text) + "'";
}

void MySQLScriptSchemaTest::SetUp() {
  MySQLSchemaTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  client_ = Client();
  client_->Query("SET NAMES utf8mb4");
  // Only cleared here, not created: a leftover copy must not mix with what the test makes.
  client_->Query("DROP DATABASE IF EXISTS " + Backquoted(script_.copy));
  RunFixtureScript(
      *client_, script_.path,
      {{script_.script_source, script_.source}, {script_.script_other, script_.other}});
  // Opened after the script has run, because the connection names the source as its database.
  source_ = Open(script_.source);
}

void MySQLScriptSchemaTest::TearDown() {
  // The schema's session ends first, so no lock it may still hold can make the drops wait.
  source_.reset();
  if (client_) {
    // A copy's keys may refer to the other schema's tables: it goes first.
    for (const std::string* name : {&script_.copy, &script_.source, &script_.other}) {
      client_->Query("DROP DATABASE IF EXISTS " + Backquoted(*name));
    }
  }
  MySQLSchemaTest::TearDown();
}

std::string MySQLScriptSchemaTest::Literal(const std::string& text) {
  return "'" + client_->EscapeString(text) + "'";
}

// DEFAULT is a keyword here and must stay unquoted, while a list of modes has to be a string
// literal. The new value replaces the session's whole mode instead of adding to it.
void MySQLScriptSchemaTest::SetMode(const std::string& mode) {
  Run("SET SESSION sql_mode = " + (mode == "DEFAULT" ? mode : Literal(mode)));
}

std::vector<ModeCase> TextReadingModes() {
  return {
      {"DEFAULT"}, {"ANSI_QUOTES"}, {"NO_BACKSLASH_ESCAPES"}, {"ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}};
}

// Test names may hold only letters, digits and underscores, so "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"
// has its comma turned into an underscore.
std::string ModeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
  std::string name = info.param.sql_mode;
  std::replace(name.begin(), name.end(), ',', '_');
  return name;
}

}  // namespace quelmo::test
