// The routine_diff driver: its command line, the report it writes, the limits that keep it from
// hanging, the parse-only listing and the program's exit codes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "db/mysql/mysql_literal_writer.h"
#include "diff_outcome.h"
#include "routine_diff_fixture.h"

namespace quelmo::test {
namespace {

using Strings = std::vector<std::string>;

TEST(RoutineDiffCommandLine, RefusesWhatItCannotRun) {
  const Strings refused[] = {
      {},
      {"--schema", "s"},
      {"--schema", "s", "--routine", "r"},
      {"--schema", "s", "--procedure", "p", "--function", "f"},
      {"--schema", "s", "--procedure", "p", "--arg", "bogus"},
      {"--schema", "s", "--procedure", "p", "--arg", "num:1e"},
      {"--schema", "s", "--procedure", "p", "--arg", "num:0x1"},
      {"--schema", "s", "--procedure", "p", "--arg", "hex:0"},
      {"--schema", "s", "--procedure", "p", "--arg", "sql: "},
      {"--schema", "s", "--procedure", "p", "--arg", "date:2024-01-01"},
      {"--schema", "s", "--procedure", "p", "--trace-into", "some"},
      {"--schema", "s", "--procedure", "p", "--max-steps", "0"},
      {"--schema", "s", "--procedure", "p", "--timeout", "soon"},
      {"--schema", "s", "--procedure", "p", "--tables", ","},
      {"--schema", "s", "--procedure"},
      {"--parse-only", "--schema", "s", "--arg", "null"},
      {"--schema", "s", "--procedure", "p", "--verbose"},
  };
  for (const Strings& arguments : refused) {
    std::string line;
    for (const std::string& argument : arguments) line += argument + " ";
    EXPECT_THROW(ParseDiffCommandLine(arguments), EDiffUsageError) << line;
  }
  const TDiffOptions options = ParseDiffCommandLine(
      {"--schema=s", "--function", "f", "--arg", "out", "--arg", "str:a:b", "--tables", "a, b",
       "--trace-into", "all", "--max-steps", "5", "--timeout", "1.5", "--setup", "x.sql"});
  EXPECT_EQ(options.Schema, "s");
  EXPECT_EQ(options.Routine, "f");
  EXPECT_TRUE(options.IsFunction);
  ASSERT_EQ(options.Arguments.size(), 2u);
  EXPECT_EQ(options.Arguments[1].Describe(), "str:a:b");
  EXPECT_EQ(options.Tables, (Strings{"a", "b"}));
  EXPECT_TRUE(options.TraceIntoAll);
  EXPECT_EQ(options.MaxSteps, 5);
  EXPECT_EQ(options.TimeoutSeconds, 1.5);
  EXPECT_EQ(options.SetupFile, "x.sql");
  EXPECT_TRUE(ParseDiffCommandLine({"--parse-only", "--schema", "sys"}).ParseOnly);
}

TEST(RoutineDiffJson, WritesAndReadsBack) {
  TJsonValue value = TJsonValue::Object();
  value.Set("text", "q\"\\\n\x01\xC3\x9C");
  value.Set("none", TJsonValue());
  value.Set("list", TJsonValue::Array()).Append(std::int64_t{-12});
  value.Set("yes", true);
  const std::string written = value.Write();
  EXPECT_EQ(written, R"({"text":"q\"\\\n\u0001)"
                     "\xC3\x9C"
                     R"(","none":null,"list":[-12],"yes":true})");
  EXPECT_EQ(TJsonValue::Read(written).Write(), written);
  EXPECT_THROW(TJsonValue::Read("{\"a\":}"), std::runtime_error);
}

TEST(RoutineDiffSetup, SplitsStatementsAtTheDelimiter) {
  EXPECT_EQ(SetupStatements("SET @a = 1;\nCREATE TABLE t (a INT)\n  ;\n\n"
                            "DELIMITER $$\nCREATE PROCEDURE p() BEGIN\n SELECT 1;\nEND$$\n"
                            "DELIMITER ;\nSET @b = ';'"),
            (Strings{"SET @a = 1", "CREATE TABLE t (a INT)",
                     "CREATE PROCEDURE p() BEGIN\n SELECT 1;\nEND", "SET @b = ';'"}));
}

class RoutineDiffTest : public RoutineDiffServerTest {
 protected:
  std::uint64_t AutoIncrement(const std::string& table) {
    return std::stoull(
        QueryCell("SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE "
                  "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '" +
                  table + "'"));
  }
  // Statements other connections still run in the test's database (idle connections that are
  // closing do not count), one line each.
  // The server ends a killed session on its own time: a session still "Killed" gets a few
  // seconds to go.
  // The threads of this database still at work, once they had time to settle: a killed or
  // closing session may take a while to go on a loaded machine, so wait until none is left,
  // giving up far above the normal time.
  // `observer` sees the sessions of its own account only (no PROCESS right).
  std::string BusyThreads(const std::string& also_ignored = "0",
                          mysql::TMySQLClient* observer = nullptr) {
    if (observer == nullptr) observer = client_.get();
    std::string busy;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      const auto outcome = observer->Query(
          "SELECT CONCAT_WS(' ', ID, COMMAND, STATE, INFO) FROM information_schema.PROCESSLIST "
          "WHERE DB = DATABASE() AND COMMAND <> 'Sleep' AND ID <> CONNECTION_ID() AND ID <> " +
          also_ignored);
      busy.clear();
      for (const auto& row : outcome.results.at(0).rows) busy += row.at(0).value_or("") + "\n";
      if (busy.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < give_up);
    return busy;
  }
};

TEST_F(RoutineDiffTest, ArgumentsReachTheServerAsWritten) {
  const mysql::TMySQLLiteralWriter writer(*client_);
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"null", std::nullopt},
      {"num:1.50", "1.50"},
      {"num:-7", "-7"},
      {"num:1e3", "1000"},
      {"str:a'b\\c\"", "a'b\\c\""},
      {"hex:00ff41", std::string("\0\xff"
                                 "A",
                                 3)},
      {"sql:6 * 7", "42"},
  };
  for (const std::string mode : {"", "NO_BACKSLASH_ESCAPES"}) {
    client_->Query("SET SESSION sql_mode = '" + mode + "'");
    for (const auto& [argument, value] : cases) {
      const std::string sql = TDiffArgument::Parse(argument).SqlText(writer);
      const auto outcome = client_->Query("SELECT " + sql);
      EXPECT_EQ(outcome.results.at(0).rows.at(0).at(0), value) << argument << " " << mode;
    }
  }
}

TEST_F(RoutineDiffTest, EqualRunReportsEverySideField) {
  RunScript(
      "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB;\n"
      "INSERT INTO t (v) VALUES ('keep');\n"
      "CREATE PROCEDURE pm(OUT b INT, IN a INT, INOUT c INT) BEGIN SET b = a * 100 + c; "
      "SET c = a; INSERT INTO t (v) VALUES (b); SELECT a AS got, c AS now_c, NULL AS n; END;");
  const std::uint64_t counter = AutoIncrement("t");
  const TDiffReport report =
      Diff({"--procedure", "pm", "--arg", "out", "--arg", "num:3", "--arg", "num:9"});
  const TJsonValue json = TJsonValue::Read(report.Json.Write());
  EXPECT_EQ(report.ExitCode, kDiffEqual) << json.Write();
  EXPECT_TRUE(json["equal"].AsBoolean());
  EXPECT_EQ(json["differences"].Size(), 0u);
  EXPECT_EQ(json["kind"].AsString(), "procedure");
  EXPECT_EQ(json["arguments"].Write(), R"(["out","num:3","num:9"])");
  for (const std::string side : {"native", "debugger"}) {
    const TJsonValue& outcome = json[side];
    Strings keys;
    for (const auto& [name, value] : outcome.Members()) keys.push_back(name);
    EXPECT_EQ(keys,
              (Strings{"outcome", "out_values", "return_value", "result_sets", "warnings",
                       "checksums", "implicit_commit", "error", "steps", "round_trips", "wall_ms"}))
        << side;
    EXPECT_EQ(outcome["outcome"].AsString(), "finished") << side;
    EXPECT_EQ(outcome["out_values"].Write(), R"({"b":"309","c":"3"})") << side;
    EXPECT_EQ(outcome["result_sets"].Write(),
              R"([{"columns":["got","now_c","n"],"rows":[["3","3",null]]}])")
        << side;
    EXPECT_EQ(outcome["checksums"]["t"].AsString().substr(0, 2), "2:") << side;
    EXPECT_TRUE(outcome["error"].IsNull()) << side;
    EXPECT_GE(outcome["round_trips"].AsInteger(), 1) << side;
  }
  EXPECT_TRUE(json["native"]["steps"].IsNull());
  EXPECT_GT(json["debugger"]["steps"].AsInteger(), 3);
  // Both sides rolled back, and the counter the insert moved is back where it was.
  EXPECT_EQ(QueryCell("SELECT COUNT(*) FROM t"), "1");
  EXPECT_EQ(AutoIncrement("t"), counter);
}

TEST_F(RoutineDiffTest, FunctionsTakeEveryArgumentKindAndErrorsCompare) {
  RunScript(
      "CREATE FUNCTION fk(d DECIMAL(5,2), s VARCHAR(20), b VARBINARY(4), n INT, e INT) "
      "RETURNS VARCHAR(100) RETURN CONCAT_WS('|', d, s, HEX(b), IFNULL(n, 'null'), e);\n"
      "CREATE PROCEDURE fails(IN code INT) BEGIN SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 1644, "
      "MESSAGE_TEXT = 'refused'; END;");
  TDiffReport report = Diff({"--function", "fk", "--arg", "num:1.5", "--arg", "str:it's", "--arg",
                             "hex:00ff", "--arg", "null", "--arg", "sql:6 * 7"});
  EXPECT_EQ(report.ExitCode, kDiffEqual) << report.Json.Write();
  EXPECT_EQ(report.Json["native"]["return_value"].AsString(), "1.50|it's|00FF|null|42");
  EXPECT_EQ(report.Json["debugger"]["return_value"].AsString(), "1.50|it's|00FF|null|42");

  report = Diff({"--procedure", "fails", "--arg", "num:1"});
  EXPECT_EQ(report.ExitCode, kDiffEqual) << report.Json.Write();
  for (const std::string side : {"native", "debugger"}) {
    EXPECT_EQ(report.Json[side]["outcome"].AsString(), "error");
    EXPECT_EQ(report.Json[side]["error"].Write(),
              R"({"number":1644,"sqlstate":"45000","message":"refused"})");
  }
}

// The routine is found, called and its error taken as the server does: names without regard to
// case, the schema's function before a built-in of its name, numbers in any form the server
// reads, and any error number a routine may raise. Arguments are evaluated as the CALL evaluates
// them on both sides: right after the driver's SET, in the CALL's clause, stored into the
// parameter, and counted against the parameters.
TEST_F(RoutineDiffTest, RoutinesAndArgumentsAsTheServerTakesThem) {
  RunScript(
      "CREATE PROCEDURE MixedCase() SELECT 1 AS one;\n"
      "CREATE PROCEDURE raises() SIGNAL SQLSTATE '45000' SET MYSQL_ERRNO = 5555, "
      "MESSAGE_TEXT = 'raised with 5555';\n"
      "CREATE FUNCTION pi() RETURNS VARCHAR(10) RETURN 'mine';\n"
      "CREATE FUNCTION same(x DOUBLE) RETURNS DOUBLE RETURN x;\n"
      "CREATE FUNCTION f(a INT) RETURNS INT RETURN a;\n"
      "CREATE PROCEDURE p(a INT) SELECT a;");
  const auto error = [](int number, const std::string& state, const std::string& message) {
    return R"({"number":)" + std::to_string(number) + R"(,"sqlstate":")" + state +
           R"(","message":")" + message + R"("})";
  };
  const std::string counted = "Incorrect number of arguments for ";
  struct TCase {
    Strings Arguments;
    const char* Field;
    std::string Expected;  // on both sides
  };
  const TCase cases[] = {
      {{"--procedure", "mixedcase"}, "result_sets", R"([{"columns":["one"],"rows":[["1"]]}])"},
      {{"--procedure", "raises"}, "error", error(5555, "45000", "raised with 5555")},
      {{"--function", "pi"}, "return_value", R"("mine")"},
      {{"--function", "same", "--arg", "num:1e3"}, "return_value", R"("1000")"},
      {{"--function", "f"}, "error", error(1318, "42000", counted + "FUNCTION " + database_ +
                                                              ".f; expected 1, got 0")},
      {{"--procedure", "p", "--arg", "num:1", "--arg", "num:2"},
       "error",
       error(1318, "42000", counted + "PROCEDURE " + database_ + ".p; expected 1, got 2")},
      {{"--function", "f", "--arg", "sql:ROW_COUNT()"}, "return_value", R"("0")"},
      {{"--procedure", "p", "--arg", "sql:ROW_COUNT()"},
       "result_sets",
       R"([{"columns":["a"],"rows":[["0"]]}])"},
      {{"--procedure", "p", "--arg", "sql:nosuchcol"},
       "error",
       error(1054, "42S22", "Unknown column 'nosuchcol' in 'CALL'")},
      {{"--function", "f", "--arg", "sql:nosuchcol"},
       "error",
       error(1054, "42S22", "Unknown column 'nosuchcol' in 'SELECT'")},
      {{"--procedure", "p", "--arg", "sql:(1, 2)"},
       "error",
       error(4078, "HY000", "Cannot cast 'row' as 'int' in assignment of `a`")},
      {{"--function", "f", "--arg", "sql:(SELECT 1, 2)"},
       "error",
       error(4078, "HY000", "Cannot cast 'row' as 'int' in assignment of `a`")},
  };
  for (const TCase& c : cases) {
    for (const std::string trace : {"none", "all"}) {
      Strings arguments = c.Arguments;
      arguments.insert(arguments.end(), {"--trace-into", trace});
      const TDiffReport report = Diff(arguments);
      // The server's note on a function named like a built-in one is its own: the debugger
      // side does not raise it yet.
      EXPECT_NE(report.ExitCode, kDiffDriverError) << report.Json.Write();
      for (const std::string side : {"native", "debugger"}) {
        EXPECT_EQ(report.Json[side][c.Field].Write(), c.Expected)
            << side << " " << trace << " " << c.Arguments.back();
      }
    }
  }
}

// An error outcome compares the warnings raised before the error too. Each side's setup marks
// in a table no rollback undoes (MyISAM, left out of the checksums) that it ran: an argument
// that reads the marks is out of range only on the second side, the native one, which then
// warns before the same error.
TEST_F(RoutineDiffTest, WarningsBeforeAnErrorCompare) {
  RunScript(
      "CREATE TABLE seen (n INT) ENGINE=MyISAM;\n"
      "CREATE TABLE u (a INT) ENGINE=InnoDB;\n"
      "CREATE PROCEDURE fails(IN a TINYINT) SIGNAL SQLSTATE '45000';");
  const std::string setup = ::testing::TempDir() + "routine_diff_marks.sql";
  std::ofstream(setup) << "SET SESSION sql_mode = '';\nINSERT INTO seen VALUES (1);\n";
  const std::string error =
      R"({"number":1644,"sqlstate":"45000","message":"Unhandled user-defined exception condition"})";
  // Both sides store 300 as 127 with a warning, then fail.
  TDiffReport report =
      Diff({"--procedure", "fails", "--arg", "num:300", "--setup", setup, "--tables", "u"});
  EXPECT_EQ(report.ExitCode, kDiffEqual) << report.Json.Write();
  for (const std::string side : {"native", "debugger"}) {
    EXPECT_EQ(report.Json[side]["error"].Write(), error) << side;
    EXPECT_EQ(report.Json[side]["warnings"].Write(), R"([{"level":"Warning","code":1264}])")
        << side;
  }
  client_->Query("TRUNCATE TABLE seen");
  report = Diff({"--procedure", "fails", "--arg", "sql:(SELECT IF(COUNT(*) > 1, 300, 1) FROM seen)",
                 "--setup", setup, "--tables", "u"});
  EXPECT_EQ(report.ExitCode, kDiffDifferent) << report.Json.Write();
  EXPECT_EQ(report.Json["native"]["error"].Write(), error);
  EXPECT_EQ(report.Json["debugger"]["error"].Write(), error);
  ASSERT_EQ(report.Json["differences"].Size(), 1u) << report.Json.Write();
  EXPECT_EQ(report.Json["differences"][0].AsString(),
            "warnings: native [Warning 1264], debugger []");
}

TEST_F(RoutineDiffTest, OutValuesShowInTheirDeclaredTypes) {
  // A user variable would hold the FLOAT as a DOUBLE (1.100000023841858).
  RunScript(
      "CREATE PROCEDURE typed(OUT f FLOAT, OUT d DECIMAL(6,3), INOUT b VARBINARY(3), "
      "OUT t TIME(2)) BEGIN SET f = 1.1; SET d = 2.5; SET b = CONCAT(b, X'ff'); "
      "SET t = '-1:02:03.5'; END;");
  const TDiffReport report = Diff({"--procedure", "typed", "--arg", "out", "--arg", "out", "--arg",
                                   "hex:0041", "--arg", "out"});
  EXPECT_EQ(report.ExitCode, kDiffEqual) << report.Json.Write();
  EXPECT_EQ(report.Json["native"]["out_values"].Write(),
            R"({"f":"1.1","d":"2.500","b":"0041ff","t":"-01:02:03.50"})");
}

TEST_F(RoutineDiffTest, DifferencesAreListed) {
  RunScript("CREATE PROCEDURE who() SELECT CONNECTION_ID() AS id;");
  const TDiffReport report = Diff({"--procedure", "who"});
  EXPECT_EQ(report.ExitCode, kDiffDifferent);
  EXPECT_FALSE(report.Json["equal"].AsBoolean());
  ASSERT_EQ(report.Json["differences"].Size(), 1u);
  EXPECT_EQ(report.Json["differences"][0].AsString().rfind("result_sets[0].rows[0]: native", 0),
            0u);

  // ANALYZE TABLE commits implicitly: the server's commit is reported, the debugger's differs.
  RunScript(
      "CREATE TABLE t (a INT) ENGINE=InnoDB;\n"
      "CREATE PROCEDURE commits() BEGIN INSERT INTO t VALUES (1); ANALYZE TABLE t; END;");
  const TDiffReport committed = Diff({"--procedure", "commits"});
  EXPECT_EQ(committed.ExitCode, kDiffDifferent);
  for (const std::string side : {"native", "debugger"}) {
    EXPECT_EQ(committed.Json[side]["implicit_commit"].Write(), R"(["t"])") << side;
  }
  const std::string differences = committed.Json["differences"].Write();
  EXPECT_NE(differences.find("debugger: the rollback left table t changed"), std::string::npos);
  EXPECT_EQ(differences.find("native:"), std::string::npos) << differences;
}

// A COMMIT of the routine's own is permanent natively, while the debugger's stays in its
// transaction: the debugger's side runs first, so both start from the same table, and afterwards
// the table holds what the native side made permanent alone (after its COMMIT the session
// autocommits the second row).
TEST_F(RoutineDiffTest, NativeCommitIsTheOnlyOneLeft) {
  RunScript(
      "create table t(a int) engine=innodb;\n"
      "DELIMITER $$\n"
      "create procedure dyn_commit() begin insert into t values (1); execute immediate 'COMMIT';\n"
      "  insert into t values (2); end$$");
  const TDiffReport report = Diff({"--procedure", "dyn_commit", "--tables", "all"});
  EXPECT_EQ(report.ExitCode, kDiffEqual) << report.Json.Write();
  EXPECT_EQ(report.Json["native"]["implicit_commit"].Write(), R"(["t"])");
  EXPECT_EQ(QueryCell("SELECT GROUP_CONCAT(a ORDER BY a) FROM t"), "1,2");
}

TEST_F(RoutineDiffTest, SetupRunsInEachSidesTransactionAndTablesNarrowTheChecksums) {
  RunScript(
      "CREATE TABLE t1 (a INT);\nCREATE TABLE t2 (a INT);\n"
      "CREATE PROCEDURE uses_setup() BEGIN INSERT INTO t1 VALUES (@base); "
      "SELECT @base + 2 AS v; END;");
  const std::string setup = ::testing::TempDir() + "routine_diff_setup.sql";
  std::ofstream(setup) << "SET @base = 40;\nINSERT INTO t2 VALUES (7);\n";
  const TDiffReport report =
      Diff({"--procedure", "uses_setup", "--setup", setup, "--tables", "t2"});
  EXPECT_EQ(report.ExitCode, kDiffEqual) << report.Json.Write();
  EXPECT_EQ(report.Json["debugger"]["result_sets"][0]["rows"].Write(), R"([["42"]])");
  for (const std::string side : {"native", "debugger"}) {
    EXPECT_EQ(report.Json[side]["checksums"].Size(), 1u);
    EXPECT_EQ(report.Json[side]["checksums"]["t2"].AsString().substr(0, 2), "1:");
  }
  EXPECT_EQ(QueryCell("SELECT COUNT(*) FROM t2"), "0");
  EXPECT_THROW(Diff({"--procedure", "uses_setup", "--tables", "t3"}), std::runtime_error);
  EXPECT_THROW(Diff({"--procedure", "missing"}), std::runtime_error);
  EXPECT_THROW(Diff({"--procedure", "uses_setup", "--arg", "out"}), EDiffUsageError);
}

TEST_F(RoutineDiffTest, EndlessLoopReachesTheStepLimit) {
  RunScript(
      "CREATE PROCEDURE endless() BEGIN DECLARE i INT DEFAULT 0; l: LOOP SET i = i + 1; "
      "END LOOP; END;");
  const TDiffReport report =
      Diff({"--procedure", "endless", "--max-steps", "500", "--timeout", "1"});
  EXPECT_EQ(report.ExitCode, kDiffLimitReached) << report.Json.Write();
  EXPECT_EQ(report.Json["debugger"]["outcome"].AsString(), "step_limit");
  EXPECT_EQ(report.Json["debugger"]["steps"].AsInteger(), 500);
  // The server runs the loop for ever: the time limit kills it.
  EXPECT_EQ(report.Json["native"]["outcome"].AsString(), "time_limit");
  EXPECT_FALSE(report.Json["equal"].AsBoolean());
  EXPECT_EQ(BusyThreads(), "");
}

TEST_F(RoutineDiffTest, LockWaitEndsAtTheTimeLimit) {
  RunScript(
      "CREATE TABLE lk (id INT PRIMARY KEY, v INT) ENGINE=InnoDB;\nINSERT INTO lk VALUES (1, 1);\n"
      "CREATE PROCEDURE bump() BEGIN DECLARE CONTINUE HANDLER FOR SQLEXCEPTION SET @handled = 1; "
      "UPDATE lk SET v = 0 WHERE id = 1; END;");
  auto holder = Connect();
  holder->Query("USE " + database_);
  holder->Query("START TRANSACTION");
  holder->Query("UPDATE lk SET v = 7 WHERE id = 1");
  const std::string holder_id =
      *holder->Query("SELECT CONNECTION_ID()").results.at(0).rows.at(0).at(0);
  const TDiffReport report = Diff({"--procedure", "bump", "--timeout", "1"});
  EXPECT_EQ(report.ExitCode, kDiffLimitReached) << report.Json.Write();
  for (const std::string side : {"native", "debugger"}) {
    EXPECT_EQ(report.Json[side]["outcome"].AsString(), "time_limit") << side;
    // The limit plus the grace before a kill, with room for a loaded machine: far below the
    // server's own lock wait of 50 s, which is what a missing limit would give.
    EXPECT_LT(report.Json[side]["wall_ms"].AsInteger(), 1000 + 2000 + 12000) << side;
  }
  EXPECT_EQ(BusyThreads(holder_id), "");
  // The lock holder is untouched.
  EXPECT_EQ(*holder->Query("SELECT v FROM lk WHERE id = 1").results.at(0).rows.at(0).at(0), "7");
  holder->Query("ROLLBACK");
}

// A routine that runs as its definer, another account, refuses the driver's interrupt ("You are
// not owner of thread"): the server's own statement time limit ends it on both sides, and no
// session runs it on afterwards.
TEST_F(RoutineDiffTest, DefinerLoopEndsAtTheServersTimeLimit) {
  auto definer = ConnectUserAdmin();
  definer->Query("USE " + database_);
  definer->Query(
      "CREATE PROCEDURE spin_as_definer() SQL SECURITY DEFINER BEGIN DECLARE i BIGINT DEFAULT 0; "
      "LOOP SET i = i + 1; END LOOP; END");
  RunScript("CREATE PROCEDURE calls_spin() CALL spin_as_definer();");
  const TDiffReport report = Diff({"--procedure", "calls_spin", "--timeout", "1"});
  EXPECT_EQ(report.ExitCode, kDiffLimitReached) << report.Json.Write();
  for (const std::string side : {"native", "debugger"}) {
    EXPECT_EQ(report.Json[side]["outcome"].AsString(), "time_limit") << side;
    EXPECT_NE(report.Json[side]["message"].AsString().find("the server's own statement time limit ended the statement"),
              std::string::npos)
        << side << " " << report.Json.Write();
    // The limit and the server's own, with room for a loaded machine; a side that waited for
    // the loop would never end.
    EXPECT_LT(report.Json[side]["wall_ms"].AsInteger(), 1000 + 15000 + 5000) << side;
  }
  // The debugger's CALL starts after its run: the driver's interrupt comes first, refused.
  EXPECT_NE(report.Json["debugger"]["message"].AsString().find("You are not owner of thread"),
            std::string::npos);
  // Sessions that run as the definer show to the definer's account alone.
  EXPECT_EQ(BusyThreads("0", definer.get()), "");
  definer->Query("DROP PROCEDURE spin_as_definer");
}

// Reserved words as the schema's, the routine's, its parameters', variables' and columns' names:
// the debugger starts the routine in its schema and stores its values under their names.
TEST_F(RoutineDiffTest, ReservedWordsAsNamesRunAsTheNativeCall) {
  for (const std::string schema : {"order", "Select"}) {
    SCOPED_TRACE(schema);
    const std::string quoted = "`" + schema + "`";
    client_->Query("DROP DATABASE IF EXISTS " + quoted);
    client_->Query("CREATE DATABASE " + quoted);
    client_->Query("USE " + quoted);
    RunScript(
        "CREATE TABLE `key` (`from` INT, `to` DECIMAL(6,2));\n"
        "CREATE PROCEDURE `table`(IN `order` DECIMAL(6,2), OUT `select` INT, INOUT `key` INT) "
        "BEGIN DECLARE `desc` DECIMAL(6,2) DEFAULT `order` * 2; "
        "INSERT INTO `key` (`from`, `to`) VALUES (`key`, `desc`); "
        "SELECT COUNT(*) INTO `select` FROM `key` WHERE `to` = `desc`; SET `key` = `key` + 1; "
        "SELECT `from` AS `where`, `to` FROM `key`; END;");
    for (const char* trace : {"none", "all"}) {
      TDiffOptions options =
          ParseDiffCommandLine({"--schema", schema, "--procedure", "table", "--arg", "num:1.25",
                                "--arg", "out", "--arg", "num:7", "--trace-into", trace});
      const TDiffReport report = DiffWith(options);
      EXPECT_EQ(report.ExitCode, kDiffEqual) << trace << " " << report.Json.Write();
      EXPECT_EQ(report.Json["debugger"]["out_values"].Write(), R"({"select":"1","key":"8"})");
    }
    client_->Query("USE " + database_);
    client_->Query("DROP DATABASE " + quoted);
  }
}

TEST_F(RoutineDiffTest, ParseOnlyListsRoutinesTriggersAndWhereErrorsStand) {
  TDiffOptions sys;
  sys.Schema = "sys";
  sys.ParseOnly = true;
  TDiffReport report = DiffWith(sys);
  EXPECT_EQ(report.ExitCode, kDiffEqual);
  EXPECT_EQ(report.Json["routine_count"].AsInteger(), 48);
  EXPECT_EQ(report.Json["errors"].AsInteger(), 0);
  for (const TJsonValue& routine : report.Json["routines"].Items()) {
    EXPECT_GT(routine["bytes"].AsInteger(), 0) << routine["name"].AsString();
    EXPECT_GT(routine["statements"].AsInteger(), 0) << routine["name"].AsString();
    EXPECT_TRUE(routine.Has("parse_us"));
  }

  // MariaDB's FOR loop is not debugged: the error stands at its first token.
  RunScript(
      "CREATE PROCEDURE good() SET @x = 1;\nDELIMITER $$\n"
      "CREATE PROCEDURE pf()\nBEGIN\n  SET @a = '\xC3\x9C';  FOR i IN 1..3 DO SET @x = i; "
      "END FOR;\nEND$$");
  report = Diff({"--parse-only", "--routine", "pf"});
  EXPECT_EQ(report.ExitCode, kDiffDifferent);
  ASSERT_EQ(report.Json["routine_count"].AsInteger(), 1);
  const TJsonValue& message = report.Json["routines"][0]["messages"][0];
  EXPECT_EQ(message["severity"].AsString(), "error");
  EXPECT_EQ(message["line"].AsInteger(), 2);
  EXPECT_EQ(message["column"].AsInteger(), 18);  // "Ü" is one character of two bytes
  EXPECT_EQ(message["offset"].AsInteger(), 6 + 18);
  EXPECT_EQ(Diff({"--parse-only", "--routine", "good"}).ExitCode, kDiffEqual);

  // Triggers are listed too: a trigger body that does not parse is found before a debug.
  RunScript(
      "CREATE TABLE tt (a INT);\n"
      "CREATE TRIGGER tt_bu BEFORE UPDATE ON tt FOR EACH ROW SET NEW.a = OLD.a + 1;\n"
      "DELIMITER $$\nCREATE TRIGGER tt_bi BEFORE INSERT ON tt FOR EACH ROW\nBEGIN\n"
      "  FOR i IN 1..2 DO SET NEW.a = i; END FOR;\nEND$$");
  report = Diff({"--parse-only"});
  EXPECT_EQ(report.ExitCode, kDiffDifferent);
  EXPECT_EQ(report.Json["routine_count"].AsInteger(), 2);
  ASSERT_EQ(report.Json["trigger_count"].AsInteger(), 2);
  EXPECT_EQ(report.Json["errors"].AsInteger(), 2);
  for (const TJsonValue& trigger : report.Json["triggers"].Items()) {
    const std::string name = trigger["name"].AsString();
    EXPECT_EQ(trigger["kind"].AsString(), "trigger");
    const std::string severity =
        trigger["messages"].Size() > 0 ? trigger["messages"][0]["severity"].AsString() : "none";
    EXPECT_EQ(severity, name == "tt_bi" ? "error" : "none") << name;
    if (name == "tt_bu") {
      EXPECT_EQ(trigger["statements"].AsInteger(), 1);
    }
  }
  report = Diff({"--parse-only", "--routine", "TT_BU"});
  EXPECT_EQ(report.ExitCode, kDiffEqual);
  EXPECT_EQ(report.Json["routine_count"].AsInteger(), 0);
  EXPECT_EQ(report.Json["trigger_count"].AsInteger(), 1);
}

// The program itself, as CI and a developer run it.
class RoutineDiffProgramTest : public RoutineDiffTest {
 protected:
  // Runs the program with extra environment settings; answers its exit code, `output` gets
  // stdout and stderr.
  int RunProgram(const std::string& environment, const std::string& arguments,
                 std::string& output) {
    const std::string command =
        "env " + environment + " " + QUELMO_ROUTINE_DIFF_PROGRAM + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    output.clear();
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      output.append(buffer, read);
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(RoutineDiffProgramTest, ExitCodesAndThePasswordNeverShown) {
  RunScript("CREATE PROCEDURE p(IN a INT) SELECT a;");
  std::string output;
  EXPECT_EQ(RunProgram("", "--schema " + database_ + " --procedure p --arg num:5", output),
            kDiffEqual)
      << output;
  EXPECT_TRUE(TJsonValue::Read(output)["equal"].AsBoolean());
  EXPECT_EQ(output.find(server_.password), std::string::npos);
  EXPECT_EQ(RunProgram("", "--schema " + database_ + " --procedure p --arg out", output),
            kDiffDriverError);
  EXPECT_NE(output.find("usage:"), std::string::npos);
  EXPECT_EQ(RunProgram("QUELMO_TEST_MYSQL_PASSWORD=not-the-password-4711",
                       "--schema " + database_ + " --procedure p --arg num:5", output),
            kDiffDriverError);
  EXPECT_NE(output.find("routine_diff:"), std::string::npos) << output;
  EXPECT_EQ(output.find("not-the-password-4711"), std::string::npos) << output;
  EXPECT_EQ(
      RunProgram("-u QUELMO_TEST_MYSQL_HOST", "--schema " + database_ + " --procedure p", output),
      kDiffDriverError);
}

}  // namespace
}  // namespace quelmo::test
