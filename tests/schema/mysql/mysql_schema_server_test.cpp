// The MySQL schema's lists over the private server, on schemas whose names break metadata SQL
// that is written carelessly (see fixtures/hostile_schema.sql).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/statement.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_foreign_key.h"
#include "schema/mysql/mysql_index.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_table.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/mysql/mysql_unique_constraint.h"
#include "support/lost_connection.h"

namespace quelmo {
namespace {

using test::TSchemaOnServer;

// Sorts its own copy. With both sides sorted, a comparison ignores the order of a list but still
// notices a name that is absent, extra or listed twice.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The item of that name (lists of indexes and keys find theirs by table.name).
template <class T>
T* Find(TXNR_InterfaceList* list, const std::string& name) {
  // Names are compared exactly, so "Orders" and "orders" are different items. A name that is not
  // in the list records a failure; an item of another type than T gives null without one.
  for (int i = 0; i < list->Count(); ++i) {
    if (list->GetItem(i)->GetName() == name) return dynamic_cast<T*>(list->GetItem(i));
  }
  ADD_FAILURE() << "no " << name;
  return nullptr;
}

void RunStatement(TXNR_Connection& connection, const std::string& sql) {
  auto statement = connection.CreateStatement();
  statement->SetSQLText(sql);
  statement->Execute();
}

// The hostile schemas are made once, by the first test that is not skipped, and shared by the
// whole suite, while each test opens its own connection and so loads its lists afresh. Tests must
// therefore leave the schemas as they found them.
class MySQLSchemaServerTest : public test::MySQLSchemaTest {
 protected:
  void SetUp() override {
    MySQLSchemaTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Set only after the script has run to its end, so when creating the schemas throws, the next
    // test tries again.
    if (!created_) {
      test::CreateHostileSchemas(*Client());
      created_ = true;
    }
    hostile_ = Open(test::HostileSchema());
  }
  void TearDown() override {
    // The open schema has to go before the base class frees the connectivity it was made with.
    hostile_.reset();
    MySQLSchemaTest::TearDown();
  }
  // Runs after the last test without a fixture object, so neither server_ nor Client() is at hand
  // and it looks up the server and connects by itself. A true created_ means an earlier SetUp had
  // found a server.
  static void TearDownTestSuite() {
    if (!created_) return;
    auto server = test::FindTestServer();
    mysql::TMySQLClient client;
    client.Connect(test::TestConnectOptions(*server));
    test::DropHostileSchemas(client);
    created_ = false;
  }

  TMySQLSchema& Schema() { return hostile_->Schema(); }

  // Static because googletest makes a new fixture object for each test, and a plain member would
  // start as false every time.
  static inline bool created_ = false;
  std::unique_ptr<TSchemaOnServer> hostile_;
};

TEST_F(MySQLSchemaServerTest, EveryListOfTheHostileSchemaLoadsWithItsNames) {
  EXPECT_EQ(Schema().GetName(), test::HostileSchema());
  EXPECT_EQ(Sorted(TSchemaOnServer::Names(Schema().GetTables())),
            Sorted({"Parent", "par ent#2", "t", "t#x", "t@x", "select", "a'b", "a`b",
                    "\xC3\x9Cn\xC3\xAF", "Orders", "orders", "Child"}));
  EXPECT_EQ(Sorted(TSchemaOnServer::Names(Schema().GetViews())), Sorted({"v_orders", "v'q"}));
  // Twelve tables and two views: the relations are both lists together.
  EXPECT_EQ(Schema().GetRelations()->Count(), 14);
  EXPECT_EQ(Sorted(TSchemaOnServer::Names(Schema().GetProcedures())),
            Sorted({"p#1@h'q\"b`\xC3\x9C", "noparams", "Proc_Case", "\\' OR 1=1 -- x"}));
  EXPECT_EQ(Sorted(TSchemaOnServer::Names(Schema().GetFunctions())),
            Sorted({"f_add", "f#noargs", "f_reads"}));
  EXPECT_EQ(Sorted(TSchemaOnServer::Names(Schema().GetTriggers())),
            Sorted({"trg_b0", "trg_b1", "trg_b2", "trgL", "trgU", "tr'q"}));
}

TEST_F(MySQLSchemaServerTest, TablesKeepWhatTheServerStatusSays) {
  auto* fixed = Find<TMySQLTable>(Schema().GetTables(), "t@x");
  EXPECT_EQ(fixed->GetEngine(), "MyISAM");
  EXPECT_EQ(fixed->GetRowFormat(), 2);
  EXPECT_TRUE(fixed->GetChecksum());
  EXPECT_EQ(fixed->GetMaxRows(), 100);
  auto* latin = Find<TMySQLTable>(Schema().GetTables(), "\xC3\x9Cn\xC3\xAF");
  // The name of this table is UTF-8 outside ASCII while its data is latin1, so the collation
  // reported must be that of the table, not of the connection. latin1 is the character set that
  // latin1_german2_ci belongs to.
  EXPECT_EQ(latin->GetCollation(), "latin1_german2_ci");
  EXPECT_EQ(latin->GetCharacterSet(), "latin1");
  EXPECT_EQ(Find<IXNR_View>(Schema().GetViews(), "v'q")->GetSQL().size(), 1u);
}

TEST_F(MySQLSchemaServerTest, ChildHasItsFiveForeignKeys) {
  struct TCase {
    std::string name;
    TXNR_StringList columns;
    std::string schema;
    std::string table;
    TXNR_StringList referenced;
    TXNR_ReferentialRule on_delete;
    TXNR_ReferentialRule on_update;
  };
  using R = TXNR_ReferentialRule;
  // The delete rule comes before the update rule: "fk_after" sets null on delete and cascades on
  // update. Columns pair up by position, so in "fk_space" pa refers to a and pb to b.
  // "fk_other_db" points into another schema, which shows that the referenced schema is read and
  // not taken to be the key's own.
  const std::vector<TCase> cases = {
      {"fk plain", {"parent_id"}, test::HostileSchema(), "Parent", {"id"}, R::Cascade, R::NoAction},
      {"fk_after", {"code"}, test::HostileSchema(), "Parent", {"code"}, R::SetNull, R::Cascade},
      {"fk_nonunique", {"n"}, test::HostileSchema(), "Parent", {"grp"}, R::NoAction, R::NoAction},
      {"fk_other_db",
       {"other_id"},
       test::UpperCaseSchema(),
       "ref",
       {"id"},
       R::NoAction,
       R::NoAction},
      {"fk_space",
       {"pa", "pb"},
       test::HostileSchema(),
       "par ent#2",
       {"a", "b"},
       R::NoAction,
       R::SetNull},
  };
  auto* child = Find<TMySQLTable>(Schema().GetTables(), "Child");
  // Loads the constraints for the whole schema before the table is asked for its keys. The test
  // that switches databases goes the other way, where the table's own list sets off the load.
  Schema().GetConstraints();
  TXNR_InterfaceList* keys = child->GetForeignKeys();
  ASSERT_EQ(keys->Count(), 5);
  for (const TCase& expected : cases) {
    SCOPED_TRACE(expected.name);
    auto* key = Find<TMySQLForeignKeyConstraint>(keys, expected.name);
    // Stops before the null is used. Find has already recorded which name was not there.
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetRelationName(), "Child");
    EXPECT_EQ(key->GetColumnNames(), expected.columns);
    EXPECT_EQ(key->GetReferencedRelationSchemaName(), expected.schema);
    EXPECT_EQ(key->GetReferencedRelationName(), expected.table);
    EXPECT_EQ(key->GetReferencedColumnNames(), expected.referenced);
    EXPECT_EQ(key->GetDeleteRule(), expected.on_delete);
    EXPECT_EQ(key->GetUpdateRule(), expected.on_update);
  }
  // The schema's list has the same five, so no other table holds a foreign key and none is listed
  // twice.
  EXPECT_EQ(Schema().GetForeignKeys()->Count(), 5);
}

TEST_F(MySQLSchemaServerTest, IndexesAndPrimaryKeysSitOnTheirOwnTables) {
  auto* three = Find<TMySQLIndex>(Schema().GetIndices(), "ix three");
  // The columns come in the order of the index, not of the table or the alphabet.
  EXPECT_EQ(three->GetColumnNames(), (TXNR_StringList{"v", "id"}));
  EXPECT_EQ(three->GetRelationName(), "t");
  // Table, index and columns all bear reserved words, which works only where the metadata queries
  // treat them as plain text.
  auto* order =
      Find<TMySQLIndex>(Find<TMySQLTable>(Schema().GetTables(), "select")->GetIndices(), "order");
  EXPECT_TRUE(order->GetUnique());
  EXPECT_EQ(order->GetColumnNames(), (TXNR_StringList{"from", "where"}));
  // Two tables whose names differ only in case, with one index each. Matching that ignored case
  // would hand both indexes to one table or to both.
  for (const char* table : {"Orders", "orders"}) {
    TXNR_InterfaceList* indices = Find<TMySQLTable>(Schema().GetTables(), table)->GetIndices();
    ASSERT_EQ(indices->Count(), 1) << table;
    EXPECT_EQ(Supports<IXNR_Index>(indices->GetItem(0))->GetRelationName(), table);
  }
  // Called for its load, so that the table's own primary key can be read next.
  Schema().GetPrimaryKeys();
  IXNR_PrimaryKeyConstraint* key =
      Find<TMySQLTable>(Schema().GetTables(), "par ent#2")->GetPrimaryKey();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetColumnNames(), (TXNR_StringList{"a", "b"}));
  EXPECT_EQ(Schema().GetPrimaryKeys()->Count(), 6);
}

TEST_F(MySQLSchemaServerTest, TenParametersComeInOrderWithTheirModesAndTypes) {
  struct TCase {
    std::string name;
    TXNR_ParameterMode mode;
    TXNR_Datatype datatype;
    std::string length;
    std::string scale;
  };
  using M = TXNR_ParameterMode;
  using D = TXNR_Datatype;
  // Row i is compared with parameter i, so the table checks the order too. The length is a display
  // width for the integer types (11, 20 and 1), the precision for the decimal, whose scale is 2,
  // and a count of characters for the texts. Types declared without a size give an empty text, not
  // a zero.
  const std::vector<TCase> cases = {
      {"a", M::In, D::Integer, "11", ""},
      {"b", M::Out, D::VarChar, "20", ""},
      {"c", M::InOut, D::Decimal, "10", "2"},
      {"d", M::In, D::DateTime, "", ""},
      {"e", M::Out, D::Text, "", ""},
      {"f", M::In, D::BigInt, "20", ""},
      {"g", M::InOut, D::Enum, "", ""},
      {"h", M::In, D::NChar, "3", ""},
      {"i", M::Out, D::DoublePrecision, "", ""},
      {"j", M::In, D::TinyInt, "1", ""},
  };
  auto* procedure = Find<TMySQLStoredProcedure>(Schema().GetProcedures(), "p#1@h'q\"b`\xC3\x9C");
  // An ASSERT, because the loop below uses the parameter's position as an index into the cases.
  ASSERT_EQ(procedure->GetParameterCount(), static_cast<int>(cases.size()));
  for (int i = 0; i < procedure->GetParameterCount(); ++i) {
    SCOPED_TRACE(cases[i].name);
    IXNR_RoutineParameter* parameter = procedure->GetParameter(i);
    EXPECT_EQ(parameter->GetName(), cases[i].name);
    EXPECT_EQ(parameter->GetMode(), cases[i].mode);
    EXPECT_EQ(parameter->GetDatatype(), cases[i].datatype);
    EXPECT_EQ(parameter->GetLength(), cases[i].length);
    EXPECT_EQ(parameter->GetScale(), cases[i].scale);
    EXPECT_TRUE(parameter->IsClean());
  }
  // Loading the parameters is no edit of the routine.
  EXPECT_TRUE(procedure->IsClean());
  EXPECT_EQ(Find<TMySQLStoredProcedure>(Schema().GetProcedures(), "noparams")->GetParameterCount(),
            0);
}

TEST_F(MySQLSchemaServerTest, RoutinesKeepTheirCharacteristicsAndRunSettings) {
  auto* ansi = Find<TMySQLStoredProcedure>(Schema().GetProcedures(), "Proc_Case");
  // The server stores with each routine the sql_mode it was created under, and the routine's text
  // can be read correctly only under that mode.
  const std::string mode = ansi->GetRunSettings().sql_mode;
  EXPECT_NE(mode.find("ANSI_QUOTES"), std::string::npos) << mode;
  EXPECT_NE(mode.find("NO_BACKSLASH_ESCAPES"), std::string::npos) << mode;
  // rfind with position 0 tests for a prefix, so any utf8mb4 collation passes, whichever the
  // server uses by default.
  EXPECT_EQ(ansi->GetRunSettings().database_collation.rfind("utf8mb4", 0), 0u);
  // The counterpart to Proc_Case: the mode belongs to the single routine and does not spread to
  // others of the schema.
  EXPECT_EQ(Find<TMySQLStoredProcedure>(Schema().GetProcedures(), "noparams")
                ->GetRunSettings()
                .sql_mode.find("ANSI_QUOTES"),
            std::string::npos);

  auto* reads = Find<TMySQLStoredFunction>(Schema().GetFunctions(), "f_reads");
  EXPECT_EQ(reads->GetSQLDataAccess(), TXNR_SQLDataAccess::ReadsSQLData);
  EXPECT_EQ(reads->GetSQLSecurity(), TXNR_SQLSecurity::Invoker);
  EXPECT_FALSE(reads->GetDeterministic());
  EXPECT_EQ(reads->GetComment(), "it's a comment");
  EXPECT_TRUE(Find<TMySQLStoredFunction>(Schema().GetFunctions(), "f_add")->GetDeterministic());

  // What a function returns is no parameter in the count: here the count is 0 and the return
  // parameter is there all the same. The server lists it without a name, so RETURN_VALUE is a name
  // given by the schema classes.
  auto* noargs = Find<TMySQLStoredFunction>(Schema().GetFunctions(), "f#noargs");
  EXPECT_EQ(noargs->GetParameterCount(), 0);
  IXNR_RoutineParameter* result = noargs->GetReturnParameter();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetName(), "RETURN_VALUE");
  EXPECT_EQ(result->GetMode(), TXNR_ParameterMode::Result);
  EXPECT_EQ(result->GetDatatype(), TXNR_Datatype::NVarChar);
  EXPECT_EQ(result->GetLength(), "10");
  // No body from information_schema: the routine reads its own text.
  EXPECT_EQ(noargs->GetSourceText(), "RETURN '\xC3\x9C'");
}

TEST_F(MySQLSchemaServerTest, TriggersSitOnTheirOwnTablesInFiringOrder) {
  struct TCase {
    std::string name;
    std::string table;
    TXNR_TriggerTiming timing;
    TXNR_TriggerEvent event;
    int order;
  };
  // The firing order is counted per table, timing and event. The three BEFORE INSERT triggers of
  // Child get 1, 2 and 3, while trgL and trgU each start at 1, since orders and Orders are two
  // tables; a count that ignored case would give one of them 2.
  const std::vector<TCase> cases = {
      {"trg_b0", "Child", kTriggerBefore, kTriggerInsert, 1},
      {"trg_b1", "Child", kTriggerBefore, kTriggerInsert, 2},
      {"trg_b2", "Child", kTriggerBefore, kTriggerInsert, 3},
      {"trgL", "orders", kTriggerAfter, kTriggerInsert, 1},
      {"trgU", "Orders", kTriggerAfter, kTriggerInsert, 1},
      {"tr'q", "a'b", kTriggerAfter, kTriggerDelete, 1},
  };
  for (const TCase& expected : cases) {
    SCOPED_TRACE(expected.name);
    auto* trigger = Find<TMySQLTrigger>(Schema().GetTriggers(), expected.name);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetRelationName(), expected.table);
    ASSERT_NE(trigger->GetRelation(), nullptr);
    EXPECT_EQ(trigger->GetRelation()->GetName(), expected.table);
    // IndexOf finds the trigger on its table's list, so the link holds in both directions.
    EXPECT_GE(trigger->GetRelation()->GetTriggers()->IndexOf(trigger), 0);
    EXPECT_EQ(trigger->GetTiming(), expected.timing);
    EXPECT_EQ(trigger->GetEvent(), expected.event);
    EXPECT_EQ(trigger->GetActionOrder(), expected.order);
  }
}

TEST_F(MySQLSchemaServerTest, SchemasThatDifferOnlyInCaseLoadOnlyTheirOwn) {
  struct TCase {
    std::string schema;
    TXNR_StringList parameters;
    std::string trigger;
    std::string table;
  };
  // Both schemas have a procedure called "same", with three parameters in one and two in the
  // other. A metadata query that compared schema names without regard to case would give five for
  // either.
  const std::vector<TCase> cases = {
      {test::UpperCaseSchema(), {"upper_a", "upper_b", "upper_c"}, "tr_upper", "Tab"},
      {test::LowerCaseSchema(), {"lower_a", "lower_b"}, "tr_lower", "tab"},
  };
  for (const TCase& expected : cases) {
    SCOPED_TRACE(expected.schema);
    // A second connection beside hostile_, closed at the end of each pass and so before TearDown
    // frees the connectivity.
    auto other = Open(expected.schema);
    TXNR_InterfaceList* procedures = other->Schema().GetProcedures();
    ASSERT_EQ(TSchemaOnServer::Names(procedures), (std::vector<std::string>{"same"}));
    auto* same = Find<TMySQLStoredProcedure>(procedures, "same");
    std::vector<std::string> parameters;
    for (int i = 0; i < same->GetParameterCount(); ++i) {
      parameters.push_back(same->GetParameter(i)->GetName());
    }
    EXPECT_EQ(parameters, expected.parameters);
    TXNR_InterfaceList* triggers = other->Schema().GetTriggers();
    ASSERT_EQ(TSchemaOnServer::Names(triggers), (std::vector<std::string>{expected.trigger}));
    EXPECT_EQ(Supports<IXNR_Trigger>(triggers->GetItem(0))->GetRelation()->GetName(),
              expected.table);
  }
}

// The name tests the escaping of backslashes as well as quotes. If only the quote were doubled, \'
// would become \'' in the query: the backslash takes the first quote, the second ends the literal,
// and OR 1=1 is read as SQL that matches every routine.
TEST_F(MySQLSchemaServerTest, RefreshingTheInjectionNamedRoutineReloadsItAlone) {
  TXNR_InterfaceList* procedures = Schema().GetProcedures();
  auto* routine = Find<TMySQLStoredProcedure>(procedures, "\\' OR 1=1 -- x");
  // Taken after the list has loaded, so the difference counts the reload alone.
  const long before = hostile_->Questions();
  Schema().ReloadSchemaObject(routine);
  EXPECT_LE(hostile_->Questions() - before, 2);
  EXPECT_EQ(procedures->Count(), 4);
  // The routine is refreshed in place: it is the same object as before, so pointers that callers
  // hold stay good.
  EXPECT_EQ(procedures->FindByName("\\' OR 1=1 -- x", false), routine);
  ASSERT_EQ(routine->GetParameterCount(), 1);
  EXPECT_EQ(routine->GetParameter(0)->GetName(), "s");
  EXPECT_EQ(routine->GetSQLSecurity(), TXNR_SQLSecurity::Invoker);
  // The neighbour keeps its ten parameters, so the reload neither emptied it nor added to it.
  EXPECT_EQ(Find<TMySQLStoredProcedure>(procedures, "p#1@h'q\"b`\xC3\x9C")->GetParameterCount(),
            10);
}

TEST_F(MySQLSchemaServerTest, ListsStayTheSchemasOwnAfterUseOfAnotherDatabase) {
  // No list has been loaded on this connection yet, so all of them load after the switch. The
  // counts hold only if the queries name their schema instead of relying on the connection's
  // current database.
  RunStatement(hostile_->Connection(), "USE `" + test::LowerCaseSchema() + "`");
  EXPECT_EQ(Schema().GetTables()->Count(), 12);
  EXPECT_EQ(Schema().GetProcedures()->Count(), 4);
  EXPECT_EQ(Schema().GetTriggers()->Count(), 6);
  // Six declared, five that InnoDB made for the foreign keys of Child.
  EXPECT_EQ(Schema().GetIndices()->Count(), 11);
  // The table's list is built on first use from the schema's, which loads then.
  EXPECT_EQ(Find<TMySQLTable>(Schema().GetTables(), "Child")->GetForeignKeys()->Count(), 5);
  EXPECT_EQ(Schema().GetForeignKeys()->Count(), 5);
}

TEST_F(MySQLSchemaServerTest, ConnectingAndTheDebuggerListsCostAFixedNumberOfStatements) {
  auto fresh = Open(test::HostileSchema());
  // The baseline leaves out what connecting itself cost. Questions() takes its own reads off, so
  // asking again does not disturb the differences.
  const long connected = fresh->Questions();
  fresh->Schema().GetProcedures();
  fresh->Schema().GetFunctions();
  fresh->Schema().GetTriggers();
  // Routines two each, triggers one after the relations (tables and views).
  EXPECT_EQ(fresh->Questions() - connected, 7);
  // The relations are loaded by now, so the three statements are for indexes and constraints
  // alone. The number does not grow with the tables: a query per table would already take twelve.
  const long listed = fresh->Questions();
  fresh->Schema().GetIndices();
  fresh->Schema().GetConstraints();
  EXPECT_EQ(fresh->Questions() - listed, 3);
}

TEST_F(MySQLSchemaServerTest, ALostConnectionFailsTheLoadAndKeepsNoList) {
  // Runs the whole scenario once for a routine list and once for a constraint list, each on a new
  // session, through a pointer to the member function.
  for (auto load : {&TMySQLSchema::GetProcedures, &TMySQLSchema::GetForeignKeys}) {
    auto session = Open(test::HostileSchema());
    TMySQLSchema& schema = session->Schema();
    // Loads the tables while the connection still works, so the failure below comes from the list
    // under test and not from the tables it builds on.
    schema.GetTables();
    auto id_cursor = session->Connection().CreateCursor();
    id_cursor->SetSQLText("SELECT CONNECTION_ID()");
    id_cursor->Open();
    // The id has to be asked for on the schema's own connection, since that is the one to be
    // killed. The KILL itself must come from another client.
    const std::string id = id_cursor->FieldAsString(0);
    id_cursor->Close();
    Client()->Query("KILL " + id);
    // The second attempt must fail as well. If the first had left an empty list behind as loaded,
    // the second would return it without asking the server.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        (schema.*load)();
        ADD_FAILURE() << "a load on a killed connection succeeded";
      } catch (const EDatabaseError& error) {
        // A killed connection can report itself by more than one error number, so the helper
        // decides instead of a comparison with a single value.
        EXPECT_TRUE(test::IsLostConnectionNumber(error.ErrorNumber()))
            << error.ErrorNumber() << " " << error.what();
      }
    }
    // The same schema object is used again after reconnecting, so a failed load must leave it able
    // to load: four procedures or five foreign keys, depending on the pass.
    session->Connection().Disconnect();
    session->Connection().Connect();
    TXNR_InterfaceList* list = (schema.*load)();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), load == &TMySQLSchema::GetProcedures ? 4 : 5);
  }
}

TEST_F(MySQLSchemaServerTest, SysRoutinesMatchInformationSchema) {
  auto sys = Open("sys");
  TXNR_InterfaceList* procedures = sys->Schema().GetProcedures();
  TXNR_InterfaceList* functions = sys->Schema().GetFunctions();
  // Both counts belong to the sys schema of the server the tests run on and have to follow it when
  // that server changes.
  EXPECT_EQ(procedures->Count(), 26);
  EXPECT_EQ(functions->Count(), 22);
  // "routine|sql_mode" and "routine|mode|parameter", as loaded and as the server lists them.
  static const char* kModes[] = {"IN", "OUT", "INOUT", "RESULT"};
  std::vector<std::string> loaded;
  // The mode's number is used as an index into kModes, so the four texts must stay in the order of
  // the enum.
  auto add_parameter = [&loaded](const std::string& routine, IXNR_RoutineParameter* parameter) {
    loaded.push_back(routine + "|" + kModes[static_cast<int>(parameter->GetMode())] + "|" +
                     parameter->GetName());
  };
  for (int i = 0; i < procedures->Count(); ++i) {
    auto* procedure = dynamic_cast<TMySQLStoredProcedure*>(procedures->GetItem(i));
    loaded.push_back(procedure->GetName() + "|" + procedure->GetRunSettings().sql_mode);
    for (int p = 0; p < procedure->GetParameterCount(); ++p) {
      add_parameter(procedure->GetName(), procedure->GetParameter(p));
    }
  }
  int results = 0;
  for (int i = 0; i < functions->Count(); ++i) {
    auto* function = dynamic_cast<TMySQLStoredFunction*>(functions->GetItem(i));
    loaded.push_back(function->GetName() + "|" + function->GetRunSettings().sql_mode);
    // The return value is reached apart from the parameters, so it is added here as a line of its
    // own, such as "f|RESULT|RETURN_VALUE" for a function f.
    if (IXNR_RoutineParameter* result = function->GetReturnParameter()) {
      add_parameter(function->GetName(), result);
      ++results;
    }
    for (int p = 0; p < function->GetParameterCount(); ++p) {
      add_parameter(function->GetName(), function->GetParameter(p));
    }
  }
  auto client = Client();
  std::vector<std::string> expected;
  const auto routines = client->Query(
      "SELECT ROUTINE_NAME, SQL_MODE FROM information_schema.ROUTINES "
      "WHERE ROUTINE_SCHEMA = 'sys'");
  // The cells are read without a test for NULL, which holds for these columns: a routine has a
  // name, and its mode is at least an empty text.
  for (const auto& row : routines.results.at(0).rows) expected.push_back(*row[0] + "|" + *row[1]);
  // A function's return value has a row here whose mode and name are both NULL. IFNULL puts in the
  // words that the loaded side uses, so the lines can be equal.
  const auto parameters = client->Query(
      "SELECT SPECIFIC_NAME, IFNULL(PARAMETER_MODE, 'RESULT'), "
      "IFNULL(PARAMETER_NAME, 'RETURN_VALUE') FROM information_schema.PARAMETERS "
      "WHERE SPECIFIC_SCHEMA = 'sys'");
  for (const auto& row : parameters.results.at(0).rows) {
    expected.push_back(*row[0] + "|" + *row[1] + "|" + *row[2]);
  }
  // Neither side has a promised order, hence the sorting. Each should have 131 lines: 48 for the
  // routines and 83 for parameters and return values.
  EXPECT_EQ(Sorted(loaded), Sorted(expected));
  // Guards against two lists that agree because both came out short. Of the 83 rows, 22 are return
  // values, one for each function, which leaves 61 real parameters.
  EXPECT_EQ(parameters.results.at(0).rows.size(), 83u);
  EXPECT_EQ(results, 22);
}

}  // namespace
}  // namespace quelmo
