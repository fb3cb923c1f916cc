// Parameters read from a routine's CREATE statement, as servers without
// information_schema.PARAMETERS make the routine do: names that hold blanks, quotes, commas and
// parentheses stay one name, and each type keeps its length, scale and attributes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

// What one parsed parameter reports, copied into plain values so that rows can be compared after
// the parameter itself is gone. Length and scale are texts and stay empty when the declaration
// gives none: DECIMAL(10,2) yields "10" and "2", DECIMAL(5) yields "5" and "".
struct TDeclared {
  std::string name;
  TXNR_ParameterMode mode;
  TXNR_Datatype datatype;
  std::string length;
  std::string scale;
  bool is_unsigned;
  // The type as the statement spells it, attributes included but without mode and name: "INOUT `a
  // b` INT UNSIGNED" leaves "INT UNSIGNED".
  std::string type_text;
};

// Splits the statement's list into declarations and parses each into a parameter that the routine
// creates but is never given, so the routine's own list plays no part. The SQL mode goes to both
// steps, because it decides whether double quotes enclose a name and whether a backslash escapes
// inside a string.
std::vector<TDeclared> Declared(TMySQLRoutine& routine, const std::string& statement,
                                const char* sql_mode) {
  std::vector<TDeclared> declared;
  for (const std::string& declaration : ParameterDeclarations(statement, sql_mode)) {
    TXNR_Owned<IXNR_RoutineParameter> made = routine.CreateParameter(TXNR_ParameterMode::In);
    // A cast to a reference throws std::bad_cast on a wrong type, so no null check is needed.
    auto& parameter = dynamic_cast<TMySQLRoutineParameter&>(*made);
    ParseParameterDeclaration(parameter, declaration, false, false, sql_mode);
    declared.push_back({parameter.GetName(), parameter.GetMode(), parameter.GetDatatype(),
                        parameter.GetLength(), parameter.GetScale(), parameter.GetUnsigned(),
                        parameter.GetServerTypeText()});
  }
  return declared;
}

void ExpectDeclared(const std::vector<TDeclared>& got, const std::vector<TDeclared>& expected,
                    const std::string& what) {
  // The assertion leaves only this helper, which keeps the loop below from indexing past the
  // shorter list; the calling test goes on with its next case.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, expected[i].name) << what;
    EXPECT_EQ(got[i].mode, expected[i].mode) << what << " " << expected[i].name;
    EXPECT_EQ(got[i].datatype, expected[i].datatype) << what << " " << expected[i].name;
    EXPECT_EQ(got[i].length, expected[i].length) << what << " " << expected[i].name;
    EXPECT_EQ(got[i].scale, expected[i].scale) << what << " " << expected[i].name;
    EXPECT_EQ(got[i].is_unsigned, expected[i].is_unsigned) << what << " " << expected[i].name;
    EXPECT_EQ(got[i].type_text, expected[i].type_text) << what << " " << expected[i].name;
  }
}

using M = TXNR_ParameterMode;
using D = TXNR_Datatype;

TEST(MySQLRoutineHeaderTest, ProcedureDeclarationsAreReadFromTokens) {
  const struct {
    const char* what;
    const char* sql_mode;
    std::string statement;
    std::vector<TDeclared> expected;
  } cases[] = {
      {"modes, lengths, scale and a national type",
       "",
       "CREATE DEFINER=`u`@`h` PROCEDURE `p`(IN a INT, OUT b VARCHAR(20) CHARACTER SET utf8, "
       "INOUT c DECIMAL(10,2))\nBEGIN END",
       {{"a", M::In, D::Integer, "", "", false, "INT"},
        {"b", M::Out, D::NVarChar, "20", "", false, "VARCHAR(20) CHARACTER SET utf8"},
        {"c", M::InOut, D::Decimal, "10", "2", false, "DECIMAL(10,2)"}}},
      {"an empty list", "", "CREATE PROCEDURE p() SELECT 1", {}},
      {"hostile quoted names stay whole",
       "",
       "CREATE PROCEDURE `p#1@h'q\"b``\xC3\x9C`(INOUT `a b` INT UNSIGNED, `c,d)` "
       "ENUM('x,y',')'), `e``f` CHAR(3) CHARSET utf8mb3, out `in` BIGINT(20) UNSIGNED ZEROFILL)"
       " SELECT 1",
       {{"a b", M::InOut, D::Integer, "", "", true, "INT UNSIGNED"},
        {"c,d)", M::In, D::Enum, "", "", false, "ENUM('x,y',')')"},
        {"e`f", M::In, D::NChar, "3", "", false, "CHAR(3) CHARSET utf8mb3"},
        {"in", M::Out, D::BigInt, "20", "", true, "BIGINT(20) UNSIGNED ZEROFILL"}}},
      {"a list over lines with comments",
       "",
       "CREATE PROCEDURE p(a INT, -- first )\n  /* ( */ b DOUBLE, # x,\n c TEXT)\nSELECT a",
       {{"a", M::In, D::Integer, "", "", false, "INT"},
        {"b", M::In, D::DoublePrecision, "", "", false, "DOUBLE"},
        {"c", M::In, D::Text, "", "", false, "TEXT"}}},
      {"double-quoted names under ANSI_QUOTES",
       "ANSI_QUOTES,NO_BACKSLASH_ESCAPES",
       "CREATE PROCEDURE \"p\"(\"x \"\"y\" SET('a\\','b''c'), z DECIMAL(5)) SELECT 1",
       {{"x \"y", M::In, D::Set, "", "", false, "SET('a\\','b''c')"},
        {"z", M::In, D::Decimal, "5", "", false, "DECIMAL(5)"}}},
  };
  TMySQLSchema schema;  // the MySQL type names
  for (const auto& c : cases) {
    // A fresh procedure for each case; the schema is declared before the loop so that it outlives
    // all of them.
    TMySQLStoredProcedure procedure;
    procedure.SetSchema(&schema);
    procedure.MarkNew();
    ExpectDeclared(Declared(procedure, c.statement, c.sql_mode), c.expected, c.what);
  }
}

TEST(MySQLRoutineHeaderTest, FunctionArgumentsTakeNoModeAndTheResultStopsAtTheBody) {
  TMySQLSchema schema;
  TMySQLStoredFunction function;
  function.SetSchema(&schema);
  function.MarkNew();
  // Both names resemble modes: a quoted `in` and out_x, which merely begins with one. Each must
  // remain a name, and both arguments stay In.
  ExpectDeclared(Declared(function,
                          "CREATE FUNCTION f(`in` INT, out_x TEXT) RETURNS INT DETERMINISTIC "
                          "RETURN 1",
                          ""),
                 {{"in", M::In, D::Integer, "", "", false, "INT"},
                  {"out_x", M::In, D::Text, "", "", false, "TEXT"}},
                 "function");

  // The type text runs past attributes such as unsigned, CHARSET and COLLATE and ends before the
  // first characteristic or the body: NO SQL, DETERMINISTIC, COMMENT or RETURN. A procedure has no
  // result and gives an empty text.
  const struct {
    std::string statement;
    std::string returns;
  } results[] = {
      {"CREATE FUNCTION f() RETURNS INT DETERMINISTIC BEGIN RETURN 1; END", "INT"},
      {"CREATE FUNCTION f(a INT) RETURNS decimal(10,2) unsigned\n    NO SQL\nRETURN a",
       "decimal(10,2) unsigned"},
      {"CREATE FUNCTION f() RETURNS varchar(20) CHARSET utf8mb3 COLLATE utf8mb3_bin "
       "RETURN 'x'",
       "varchar(20) CHARSET utf8mb3 COLLATE utf8mb3_bin"},
      {"CREATE FUNCTION f() RETURNS DOUBLE PRECISION COMMENT 'RETURNS' RETURN 1",
       "DOUBLE PRECISION"},
      {"CREATE PROCEDURE p() SELECT 1", ""},
  };
  for (const auto& r : results) {
    EXPECT_EQ(ReturnsTypeText(r.statement, ""), r.returns) << r.statement;
  }
  TXNR_Owned<IXNR_RoutineParameter> result = function.CreateParameter(M::In);
  // A result text has no name or mode in front of its type, so both flags are true here where
  // Declared passes false. The parameter was created as In and must come out as Result.
  ParseParameterDeclaration(*result, "decimal(10,2) unsigned", true, true);
  EXPECT_EQ(result->GetMode(), M::Result);
  EXPECT_EQ(result->GetDatatype(), D::Decimal);
  EXPECT_EQ(result->GetScale(), "2");
}

TEST(MySQLRoutineHeaderTest, AnUnfinishedListIsAnError) {
  // A list that is never closed, a statement with no list and an empty statement all throw; a
  // partial list such as the one holding "a INT" is not returned.
  for (const char* statement : {"CREATE PROCEDURE p(a INT", "CREATE PROCEDURE p", ""}) {
    EXPECT_THROW(ParameterDeclarations(statement, ""), EXNR) << statement;
  }
}

}  // namespace
}  // namespace quelmo
