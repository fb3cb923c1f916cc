// The MySQL database and the grant model over the private server: what the server says about
// itself, reads that leave the debugging transaction alone, and grant scripts that the server
// runs back to the same grants.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/statement.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_database.h"
#include "schema/mysql/mysql_grant_holder.h"
#include "schema/mysql/mysql_grants.h"
#include "schema/mysql/mysql_relation.h"
#include "support/lost_connection.h"

namespace quelmo {
namespace {

using P = TMySQLPrivilege;
using test::TSchemaOnServer;

// Returns the first result set as text, with SQL NULL shown as "<null>". A statement without a
// result set makes at(0) throw.
std::vector<std::vector<std::string>> Rows(mysql::TMySQLClient& client, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  const mysql::TMySQLOutcome outcome = client.Query(sql);
  for (const mysql::TMySQLRow& row : outcome.results.at(0).rows) {
    auto& out = rows.emplace_back();
    for (const mysql::TMySQLCell& cell : row) out.push_back(cell.value_or("<null>"));
  }
  return rows;
}

// Runs on the connection under test, so session values such as @@in_transaction describe that
// session and not the one of client_.
std::string Scalar(TXNR_Connection& connection, const std::string& sql) {
  auto cursor = connection.CreateCursor();
  cursor->SetSQLText(sql);
  cursor->Open();
  return cursor->FieldAsString(0);
}

void Execute(TXNR_Connection& connection, const std::string& sql) {
  auto statement = connection.CreateStatement();
  statement->SetSQLText(sql);
  statement->Execute();
}

// The comparison is exact, so "Orders" does not find "orders". The first match decides: if it is
// not a T, the result is null, just as when the name is missing. The list keeps ownership.
template <class T>
T* Find(TXNR_InterfaceList* list, const std::string& name) {
  for (int i = 0; i < list->Count(); ++i) {
    if (list->GetItem(i)->GetName() == name) return dynamic_cast<T*>(list->GetItem(i));
  }
  return nullptr;
}

// Two views of one server: hostile_ holds the schema and connection under test, while client_ is a
// separate session that tells what the server itself shows.
class MySQLDatabaseServerTest : public test::MySQLSchemaTest {
 protected:
  void SetUp() override {
    MySQLSchemaTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    client_ = Client();
    // The schemas are made once per suite, not per test. The flag is set only after creation
    // succeeded, so a throw here lets the next test try again.
    if (!created_) {
      test::CreateHostileSchemas(*client_);
      created_ = true;
    }
    hostile_ = Open(test::HostileSchema());
  }
  void TearDown() override {
    hostile_.reset();
    MySQLSchemaTest::TearDown();
  }
  static void TearDownTestSuite() {
    // The static flag is shared with the derived grant fixture, whose suite also ends here.
    // Clearing it below makes the next suite create the schemas afresh. The early return also
    // keeps FindTestServer() from being dereferenced when nothing was set up.
    if (!created_) return;
    mysql::TMySQLClient client;
    client.Connect(test::TestConnectOptions(*test::FindTestServer()));
    test::DropHostileSchemas(client);
    created_ = false;
  }

  IMySQLDatabase& Database() { return dynamic_cast<IMySQLDatabase&>(hostile_->Database()); }
  // Quotes a name as a MySQL identifier. A backtick inside is doubled, so a`b becomes `a``b`.
  std::string Quoted(const std::string& schema) {
    std::string quoted = "`";
    for (char c : schema) quoted += c == '`' ? std::string("``") : std::string(1, c);
    return quoted + "`";
  }

  static inline bool created_ = false;
  std::unique_ptr<mysql::TMySQLClient> client_;
  std::unique_ptr<TSchemaOnServer> hostile_;
};

TEST_F(MySQLDatabaseServerTest, TheServerIsKnownByLevelKindNumberAndEngines) {
  // The level is expected to be V6 whatever number the server reports; the exact version is
  // checked separately below.
  EXPECT_EQ(Database().GetServerVersionLevel(), TMySQLServerVersion::V6);
  EXPECT_EQ(Database().GetServerVersion(), "6");
  // The server computes the expected number as major * 10000 + minor * 100 + patch. For
  // "10.11.6-MariaDB" that is 100000 + 1100 + 6 = 101106. The patch is taken after cutting at the
  // first "-", otherwise the suffix would stay attached to the 6.
  const auto version = Rows(*client_,
                            "SELECT @@version LIKE '%MariaDB%', "
                            "SUBSTRING_INDEX(@@version, '.', 1) * 10000 + "
                            "SUBSTRING_INDEX(SUBSTRING_INDEX(@@version, '.', 2), '.', -1) * 100 + "
                            "SUBSTRING_INDEX(SUBSTRING_INDEX(@@version, '-', 1), '.', -1)")
                           .at(0);
  EXPECT_EQ(Database().IsMariaDB(), version[0] == "1");
  EXPECT_EQ(std::to_string(Database().GetServerVersionNumber()), version[1]);
  // The database object's name is the character set of the current database, not the schema name.
  EXPECT_EQ(Database().GetName(),
            Scalar(hostile_->Connection(), "SELECT @@character_set_database"));
  EXPECT_EQ(Database().GetSchemas()->Count(), 1);

  std::vector<TMySQLStorageEngine> shown;
  for (const auto& row : Rows(*client_, "SHOW ENGINES")) {  // Engine Support Comment T XA S
    // Engines that are disabled or not built in are left out of the expected list.
    if (row[1] != "YES" && row[1] != "DEFAULT") continue;
    const auto support = [](const std::string& text) {
      return text == "YES" ? TMySQLEngineSupport::Yes : TMySQLEngineSupport::No;
    };
    shown.push_back(
        {row[0], row[2], support(row[3]), support(row[4]), support(row[5]), row[1] == "DEFAULT"});
  }
  // The vectors are compared element by element, so the order of SHOW ENGINES has to be kept as
  // well.
  EXPECT_EQ(Database().GetStorageEngines(), shown);
  ASSERT_NE(Database().GetDefaultStorageEngine(), nullptr);
  EXPECT_EQ(Database().GetDefaultStorageEngine()->Name, "InnoDB");
}

TEST_F(MySQLDatabaseServerTest, ReadsLeaveTheDebuggingTransactionAlone) {
  TXNR_Connection& connection = hostile_->Connection();
  // Starting from autocommit with no open transaction means that the transaction seen later is the
  // one begun here.
  EXPECT_EQ(Scalar(connection, "SELECT @@in_transaction"), "0");
  EXPECT_EQ(Scalar(connection, "SELECT @@autocommit"), "1");
  Execute(connection, "START TRANSACTION");
  Execute(connection,
          "INSERT INTO " + Quoted(test::HostileSchema()) + ".`Orders` (id) VALUES (424242)");
  // These three reads run while the insert is pending on the same connection. None of them may
  // commit it, roll it back or start a transaction of its own.
  Database().GetStorageEngines();
  hostile_->Database().SetSession(hostile_->Database().GetSession());  // reads the name again
  TXNR_StringList names;
  dynamic_cast<TMySQLDatabase&>(Database()).GetDatabaseObjectNames(TXNR_ObjectType::Job, names);
  const std::string count =
      "SELECT COUNT(*) FROM " + Quoted(test::HostileSchema()) + ".`Orders` WHERE id = 424242";
  // The other session would see 1 if a read had committed the insert. The next check covers the
  // opposite case, a transaction that has ended.
  EXPECT_EQ(Rows(*client_, count).at(0).at(0), "0");
  EXPECT_EQ(Scalar(connection, "SELECT @@in_transaction"), "1");
  Execute(connection, "ROLLBACK");
  EXPECT_EQ(Scalar(connection, count), "0");
}

// Grants are made and read by the account that may make accounts: the test account cannot.
class MySQLGrantsServerTest : public MySQLDatabaseServerTest {
 protected:
  void SetUp() override {
    MySQLDatabaseServerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The schema opened with the test account is closed, and server_ is switched before Client()
    // and Open() are called again, so both new connections belong to the administering account.
    hostile_.reset();
    server_ = test::UserAdminServer();
    client_ = Client();
    hostile_ = Open(test::HostileSchema());
    // Users are server-wide: test processes running side by side take turns.
    client_->Query("SELECT GET_LOCK('quelmo_grant_tests', 120)");
    // Accounts left by an interrupted run would make CREATE USER fail, so they are dropped first,
    // once the lock is held.
    DropUsers();
    const std::string orders = Quoted(test::HostileSchema()) + ".`Orders`";
    // The accounts are picked for awkward names: an @ inside the user part, a quote that needs
    // doubling, and a role, which has no host. The grant on the procedure exists in one schema
    // only, although another has a procedure of the same name.
    for (const std::string& sql : {
             std::string("CREATE USER 'bob'@'%', 'a@b'@'localhost', 'o''neil'@'127.0.0.1'"),
             std::string("CREATE ROLE auditor"),
             "GRANT SELECT, INSERT ON " + orders + " TO 'bob'@'%' WITH GRANT OPTION",
             "GRANT SELECT ON " + orders + " TO 'a@b'@'localhost'",
             "GRANT SELECT, UPDATE ON " + orders + " TO 'o''neil'@'127.0.0.1'",
             "GRANT SELECT ON " + orders + " TO auditor",
             "GRANT EXECUTE ON PROCEDURE " + Quoted(test::UpperCaseSchema()) +
                 ".`same` TO 'bob'@'%'",
         }) {
      client_->Query(sql);
    }
  }
  void TearDown() override {
    // client_ is null when SetUp stopped before making one. The users are dropped before the lock
    // is released, otherwise another process could create the same names and lose them to this
    // cleanup.
    if (client_) {
      DropUsers();
      client_->Query("SELECT RELEASE_LOCK('quelmo_grant_tests')");
    }
    MySQLDatabaseServerTest::TearDown();
  }
  void DropUsers() {
    client_->Query(
        "DROP USER IF EXISTS 'bob'@'%', 'a@b'@'localhost', 'o''neil'@'127.0.0.1', "
        "'nosee'@'%'");
    client_->Query("DROP ROLE IF EXISTS auditor");
  }
  // Lines are sorted so that comparisons before and after a script do not depend on the order in
  // which the server lists grants.
  std::vector<std::string> ShowGrants(const std::string& grantee) {
    std::vector<std::string> lines;
    for (const auto& row : Rows(*client_, "SHOW GRANTS FOR " + grantee)) lines.push_back(row[0]);
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // A failing statement is reported with its text and the rest still run.
  void RunAll(const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
      SCOPED_TRACE(sql);
      EXPECT_NO_THROW(client_->Query(sql));
    }
  }
  // Written as SQL for SHOW GRANTS. The order matters: the script test uses index 1 for
  // 'a@b'@'localhost'.
  const std::vector<std::string> grantees_ = {"'bob'@'%'", "'a@b'@'localhost'",
                                              "'o''neil'@'127.0.0.1'", "auditor"};
};

TEST_F(MySQLGrantsServerTest, TheScriptNamesEachGranteeAndRunsBackToTheSameGrants) {
  TMySQLSchema& schema = hostile_->Schema();
  auto* table = Find<IXNR_BaseInterface>(schema.GetTables(), "Orders");
  ASSERT_NE(table, nullptr);
  TMySQLGrantableImpl orders(&schema, "Orders", table);
  const std::string on = " ON TABLE " + Quoted(test::HostileSchema()) + ".`Orders`";
  std::vector<std::string> script = orders.GetGrantScript();
  // Sorting removes any dependence on the order of grantees; the expected lists are written in
  // sorted order.
  std::sort(script.begin(), script.end());
  EXPECT_EQ(script, (std::vector<std::string>{
                        "GRANT SELECT" + on + " TO `a@b`@`localhost`;",
                        "GRANT SELECT" + on + " TO `auditor`;",
                        "GRANT SELECT, INSERT" + on + " TO `bob`@`%` WITH GRANT OPTION;",
                        "GRANT SELECT, UPDATE" + on + " TO `o'neil`@`127.0.0.1`;",
                    }));
  std::vector<std::vector<std::string>> before;
  for (const std::string& grantee : grantees_) before.push_back(ShowGrants(grantee));
  // The script runs on top of the existing grants, so unchanged SHOW GRANTS lines mean it gave
  // these four grantees no extra privilege or option.
  RunAll(script);
  for (std::size_t i = 0; i < grantees_.size(); ++i) EXPECT_EQ(ShowGrants(grantees_[i]), before[i]);

  TMySQLGranteeImpl* ab = nullptr;
  for (const auto& grantee : orders.Grantees()) {
    // The name joins user and host with an @, here "a@b" and "localhost". The pointer is borrowed
    // from the list in orders.
    if (grantee->GetName() == "a@b@localhost") ab = grantee.get();
  }
  ASSERT_NE(ab, nullptr);
  // Revoking changes only the model; the server changes when RunAll sends the statements built
  // from it.
  ab->RevokePrivileges(orders, PrivilegeBit(P::Select));
  EXPECT_EQ(ab->GetStatements(0),
            std::vector<std::string>{"REVOKE SELECT" + on + " FROM `a@b`@`localhost`;"});
  RunAll(ab->GetStatements(0));
  EXPECT_EQ(ShowGrants(grantees_[1]).size(), 1u);  // USAGE only
  // The REVOKE has run by now, so ApplyChanges is called for the same privilege before the grant
  // is recorded. The round trip has to end with the grants it started from.
  ab->ApplyChanges(orders, PrivilegeBit(P::Select));
  ab->GrantPrivileges(orders, PrivilegeBit(P::Select), false);
  RunAll(ab->GetStatements(0));
  EXPECT_EQ(ShowGrants(grantees_[1]), before[1]);

  auto upper = Open(test::UpperCaseSchema());
  auto* same = Find<IXNR_BaseInterface>(upper->Schema().GetProcedures(), "same");
  ASSERT_NE(same, nullptr);
  TMySQLGrantableImpl procedure(&upper->Schema(), "same", same);
  EXPECT_EQ(procedure.GetGrantScript(),
            std::vector<std::string>{"GRANT EXECUTE ON PROCEDURE " +
                                     Quoted(test::UpperCaseSchema()) + ".`same` TO `bob`@`%`;"});
}

// One object to look up and the grants expected for it. An empty script means that nobody holds a
// grant on the object.
struct GrantableCase {
  std::string schema;
  TXNR_ObjectType type;
  std::string name;
  std::vector<std::string> script;  // sorted
};

TEST_F(MySQLGrantsServerTest, TablesViewsAndRoutinesHandOutTheirOwnGrantObject) {
  const std::string hostile = Quoted(test::HostileSchema());
  const std::string upper = Quoted(test::UpperCaseSchema());
  // The schema outlives a single test, so a function left by an aborted run is dropped before
  // creating it.
  client_->Query("DROP FUNCTION IF EXISTS " + upper + ".`f_grant`");
  client_->Query("CREATE FUNCTION " + upper + ".`f_grant`() RETURNS INT RETURN 1");
  client_->Query("GRANT EXECUTE ON FUNCTION " + upper + ".`f_grant` TO 'o''neil'@'127.0.0.1'");
  client_->Query("GRANT SELECT ON " + hostile + ".`v_orders` TO 'bob'@'%'");
  const std::string orders = " ON TABLE " + hostile + ".`Orders`";
  // "same" appears twice on purpose. Only the procedure in UpperCaseSchema() was granted to bob,
  // so a lookup that mixed up the two schemas would give the other one a script too.
  const std::vector<GrantableCase> cases = {
      {test::HostileSchema(),
       TXNR_ObjectType::Table,
       "Orders",
       {"GRANT SELECT" + orders + " TO `a@b`@`localhost`;",
        "GRANT SELECT" + orders + " TO `auditor`;",
        "GRANT SELECT, INSERT" + orders + " TO `bob`@`%` WITH GRANT OPTION;",
        "GRANT SELECT, UPDATE" + orders + " TO `o'neil`@`127.0.0.1`;"}},
      {test::HostileSchema(),
       TXNR_ObjectType::View,
       "v_orders",
       {"GRANT SELECT ON TABLE " + hostile + ".`v_orders` TO `bob`@`%`;"}},
      {test::UpperCaseSchema(),
       TXNR_ObjectType::Procedure,
       "same",
       {"GRANT EXECUTE ON PROCEDURE " + upper + ".`same` TO `bob`@`%`;"}},
      {test::LowerCaseSchema(), TXNR_ObjectType::Procedure, "same", {}},
      {test::UpperCaseSchema(),
       TXNR_ObjectType::Function,
       "f_grant",
       {"GRANT EXECUTE ON FUNCTION " + upper + ".`f_grant` TO `o'neil`@`127.0.0.1`;"}},
  };
  // Taken after the extra grants on the function and the view, so those belong to the state that
  // must stay unchanged.
  std::vector<std::vector<std::string>> before;
  for (const std::string& grantee : grantees_) before.push_back(ShowGrants(grantee));
  for (const GrantableCase& c : cases) {
    SCOPED_TRACE(c.schema + "." + c.name);
    // The object and its grant object are plain pointers into this opened schema, so it has to
    // live until the end of the round.
    auto on_server = Open(c.schema);
    IXNR_BaseInterface* object =
        Find<IXNR_BaseInterface>(on_server->Schema().GetObjectList(c.type), c.name);
    ASSERT_NE(object, nullptr);
    IMySQLGrantable* grantable = GrantableOf(object);
    ASSERT_NE(grantable, nullptr);
    // A second request returns the same grant object instead of building another.
    EXPECT_EQ(GrantableOf(object), grantable);
    EXPECT_EQ(grantable->GetOwner(), object);
    EXPECT_EQ(grantable->GetObjectType(), c.type);
    EXPECT_EQ(grantable->GetName(), c.name);
    // A view is granted with ON TABLE like a table, yet it does not support the Index privilege,
    // so the object type has to be kept apart from the clause.
    EXPECT_EQ(grantable->SupportsPrivilege(P::Index), c.type == TXNR_ObjectType::Table);
    EXPECT_EQ(grantable->SupportsPrivilege(P::Execute),
              c.type == TXNR_ObjectType::Procedure || c.type == TXNR_ObjectType::Function);
    std::vector<std::string> script = grantable->GetGrantScript();
    std::sort(script.begin(), script.end());
    EXPECT_EQ(script, c.script);
    RunAll(script);
  }
  for (std::size_t i = 0; i < grantees_.size(); ++i) EXPECT_EQ(ShowGrants(grantees_[i]), before[i]);
  client_->Query("DROP FUNCTION " + upper + ".`f_grant`");
}

// The grants of the server belong to a name in a schema: a renamed copy asks for its new name,
// and what a caller took from the old grant object stays usable.
TEST_F(MySQLGrantsServerTest, ARenamedObjectGetsTheGrantObjectOfItsNewName) {
  auto* table = Find<IXNR_BaseInterface>(hostile_->Schema().GetTables(), "Orders");
  ASSERT_NE(table, nullptr);
  TXNR_Owned<IXNR_BaseInterface> copy = table->Clone();
  IMySQLGrantable* old_grants = GrantableOf(copy.get());
  // The clone has a grant object of its own, but under the unchanged name it still finds the same
  // four grants.
  ASSERT_NE(old_grants, GrantableOf(table));
  EXPECT_EQ(old_grants->GetGrantScript().size(), 4u);
  // The new name differs only in case. No grants may be found for it, which shows that object
  // names are matched case-sensitively here.
  copy->SetName("orders");
  IMySQLGrantable* new_grants = GrantableOf(copy.get());
  EXPECT_NE(new_grants, old_grants);
  EXPECT_EQ(new_grants->GetName(), "orders");
  EXPECT_TRUE(new_grants->GetGrantScript().empty());
  // The renamed copy now hands out another grant object, while the earlier pointer must stay alive
  // and keep answering for "Orders".
  EXPECT_EQ(old_grants->GetGrantScript().size(), 4u);
  EXPECT_EQ(GrantableOf(copy.get()), new_grants);
  // Columns do not get a grant object of their own, so the result is null rather than that of
  // their table.
  EXPECT_EQ(GrantableOf(dynamic_cast<TMySQLRelation*>(table)->GetColumns()->GetItem(0)), nullptr);
}

TEST_F(MySQLGrantsServerTest, AGranteeLoadsItsOwnPrivilegesByUserAndHost) {
  // Here the grantee is built from user and host directly, without going through a table's grant
  // object.
  TMySQLGranteeImpl ab(&hostile_->Database(), {"a@b", "localhost", false}, 7, true);
  const std::string on = " ON TABLE " + Quoted(test::HostileSchema()) + ".`Orders`";
  EXPECT_EQ(ab.GetStatements(1),
            std::vector<std::string>{"GRANT SELECT" + on + " TO `a@b`@`localhost`;"});
  // Joined with an @, this pair also reads "a@b@localhost". It must find nothing, so user and host
  // have to be matched separately.
  TMySQLGranteeImpl nobody(&hostile_->Database(), {"a", "b@localhost", false}, 7, false);
  EXPECT_TRUE(nobody.GetStatements(1).empty());
}

TEST_F(MySQLGrantsServerTest, AUserWhoCannotReadTheGrantTablesGetsTheServersError) {
  client_->Query("CREATE USER 'nosee'@'%' IDENTIFIED BY 'pw-nosee'");
  // Reading the schema is allowed, so the table is found below and the failure comes from the
  // grant tables alone.
  client_->Query("GRANT SELECT ON " + Quoted(test::HostileSchema()) + ".* TO 'nosee'@'%'");
  // The connection is put together by hand because its login differs from the one in server_.
  auto connection = XNR_CreateConnection(ctMySQL);
  connection->SetServer(server_.host);
  connection->SetUserName("nosee");
  connection->SetPassword("pw-nosee");
  connection->SetDatabase(test::HostileSchema());
  connection->Params().SetValue("PORT", std::to_string(server_.port));
  connection->Connect();
  auto session = TXNR_DatabaseSession::Create(connection.get());
  auto database = session->GetDatabase();
  auto* schema = database->GetDefaultSchema();
  auto* table = Find<IXNR_BaseInterface>(schema->GetTables(), "Orders");
  ASSERT_NE(table, nullptr);
  TMySQLGrantableImpl orders(schema, "Orders", table);
  for (int attempt = 0; attempt < 2; ++attempt) {  // nothing kept: the second call asks again
    try {
      orders.GetGrantScript();
      ADD_FAILURE() << "read the grant table";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.ErrorNumber(), 1142) << error.what();
    }
    // The failed read must leave no grantees behind, neither partial ones nor any from an earlier
    // attempt.
    EXPECT_TRUE(orders.Grantees().empty());
  }
  TMySQLGranteeImpl bob(database.get(), {"bob", "%", false}, 7, false);
  EXPECT_THROW(bob.LoadPrivileges(), EDatabaseError);
  database.reset();
  session.reset();
}

TEST_F(MySQLGrantsServerTest, ALostConnectionBetweenTheTwoReadsIsNotAnEmptyList) {
  TXNR_Connection& connection = hostile_->Connection();
  // The id is read through the connection under test, since that is the session to be killed.
  const std::string id = Scalar(connection, "SELECT CONNECTION_ID()");
  bool killed = false;
  // LoadPrivileges reads table grants and then routine grants. The end of the first statement
  // triggers the kill, so the connection is lost exactly between them. The flag is set before the
  // kill and lets later notifications pass without a second one.
  connection.OnNotifyListeners = [&](TXNR_Connection&, const auto&, const TXNR_ConnectionEvent& e) {
    if (e.GetKind() != cekStatementRemoved || killed) return;
    killed = true;  // the table read is done; the routine read comes next
    Client()->Query("KILL " + id);
  };
  TMySQLGranteeImpl bob(&hostile_->Database(), {"bob", "%", false}, 7, false);
  try {
    bob.LoadPrivileges();
    ADD_FAILURE() << "the routine read passed";
  } catch (const EDatabaseError& error) {
    // Losing a connection can be reported under more than one number, so a helper decides instead
    // of a fixed value.
    EXPECT_TRUE(test::IsLostConnectionNumber(error.ErrorNumber())) << error.what();
  }
  // Confirms that the error came after the kill and not from a read that failed by itself.
  EXPECT_TRUE(killed);
  // The listener refers to locals of this test, while the connection lives on in hostile_ until
  // TearDown. It is removed so that no later notification reaches variables that are gone.
  connection.OnNotifyListeners = nullptr;
}

}  // namespace
}  // namespace quelmo
