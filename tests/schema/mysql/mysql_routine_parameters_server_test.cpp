// Parameters read the way servers without information_schema.PARAMETERS need: from the
// routine's own SHOW CREATE statement, on first use. The private server is newer, so the
// routines here are told that the schema gives them no parameters.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "mysql_schema_fixture.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

// Answers false for a procedure or a function alike, which sends the first use of the parameters
// to the routine's CREATE statement.
template <class Base>
class TOldServerRoutine : public Base {
 protected:
  bool ParametersComeWithTheLoad() override { return false; }
};

// Sets the name between BeginLoad and EndLoad so that it counts as loaded rather than edited;
// otherwise the later checks for a clean routine would say nothing about the parameter read. The
// routine needs the schema as well as the name to ask the server for its statement.
template <class Routine>
void Place(Routine& routine, TMySQLSchema& schema, const std::string& name) {
  routine.SetSchema(&schema);
  routine.BeginLoad();
  routine.SetName(name);
  routine.EndLoad();
}

using MySQLRoutineParametersServerTest = test::MySQLOwnDatabaseTest;

using M = TXNR_ParameterMode;
using D = TXNR_Datatype;

TEST_F(MySQLRoutineParametersServerTest, ParametersComeFromTheCreateStatementOnFirstUse) {
  const std::string name = "p#1@h'q\"b`\xC3\x9C";
  // Ten parameters must come out. The commented-out "d," adds none, and the comma and parenthesis
  // inside `b,``x)` neither split nor close the list. A backtick within a quoted name is written
  // twice, so the routine's name holds just one.
  client_->Query(
      "CREATE PROCEDURE `p#1@h'q\"b``\xC3\x9C`(\n"
      "  IN a INT, OUT `b,``x)` VARCHAR(20), INOUT c DECIMAL(10,2), /* d, */ IN d DATETIME,\n"
      "  OUT e TEXT, IN f BIGINT UNSIGNED, INOUT g ENUM('x,y','(') -- g\n"
      "  , IN h CHAR(3) CHARACTER SET utf8mb3, OUT i DOUBLE, IN `j k` BOOL) SELECT 1");
  client_->Query(
      "CREATE FUNCTION `f 1`(a INT UNSIGNED ZEROFILL, v VARCHAR(10) CHARACTER SET utf8mb4) "
      "RETURNS DECIMAL(10,2) UNSIGNED DETERMINISTIC RETURN 1");
  auto schema = Open(database_);

  // The same names, modes and order as information_schema gives a newer server's loader.
  auto* loaded = dynamic_cast<TMySQLStoredProcedure*>(
      schema->Schema().GetProcedures()->FindByName(name, false));
  ASSERT_NE(loaded, nullptr);
  TOldServerRoutine<TMySQLStoredProcedure> procedure;
  Place(procedure, schema->Schema(), name);
  // Taken after the routine is placed, so the difference below counts only what reading the
  // parameters sends: one statement.
  const long before = schema->Questions();
  ASSERT_EQ(procedure.GetParameterCount(), 10);
  EXPECT_EQ(schema->Questions(), before + 1);
  // Filling the list on first use must not look like an edit.
  EXPECT_TRUE(procedure.IsClean());
  ASSERT_EQ(loaded->GetParameterCount(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(procedure.GetParameter(i)->GetName(), loaded->GetParameter(i)->GetName());
    EXPECT_EQ(procedure.GetParameter(i)->GetMode(), loaded->GetParameter(i)->GetMode());
  }
  // The datatype and the server's text may differ: BOOL keeps its spelling but maps to TinyInt,
  // and CHAR(3) with the utf8mb3 character set maps to NChar.
  const struct {
    int index;
    D datatype;
    const char* length;
    const char* scale;
    const char* type_text;
  } types[] = {
      {0, D::Integer, "", "", "INT"},
      {1, D::VarChar, "20", "", "VARCHAR(20)"},
      {2, D::Decimal, "10", "2", "DECIMAL(10,2)"},
      {5, D::BigInt, "", "", "BIGINT UNSIGNED"},
      {6, D::Enum, "", "", "ENUM('x,y','(')"},
      {7, D::NChar, "3", "", "CHAR(3) CHARACTER SET utf8mb3"},
      {9, D::TinyInt, "", "", "BOOL"},
  };
  for (const auto& t : types) {
    auto* parameter = dynamic_cast<IMySQLRoutineParameter*>(procedure.GetParameter(t.index));
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->GetDatatype(), t.datatype) << t.type_text;
    EXPECT_EQ(parameter->GetLength(), t.length) << t.type_text;
    EXPECT_EQ(parameter->GetScale(), t.scale) << t.type_text;
    EXPECT_EQ(parameter->GetServerTypeText(), t.type_text);
  }
  EXPECT_EQ(loaded->GetParameter(9)->GetDatatype(), D::TinyInt) << "BOOL is TINYINT(1)";
  EXPECT_TRUE(dynamic_cast<IMySQLRoutineParameter*>(procedure.GetParameter(5))->GetUnsigned());
  // INOUT parameters count on both sides. Inputs are a, d, f, h and `j k` plus c and g, making 7;
  // outputs are the second parameter, e and i plus c and g, making 5.
  EXPECT_EQ(procedure.GetInputParameterCount(), 7);
  EXPECT_EQ(procedure.GetOutputParameterCount(), 5);
  // Everything asked since the first count was answered from the parameters already read, without
  // another statement.
  EXPECT_EQ(schema->Questions(), before + 1);

  TOldServerRoutine<TMySQLStoredFunction> function;
  Place(function, schema->Schema(), "f 1");
  // The result is kept apart from the arguments, so only a and v are counted.
  ASSERT_EQ(function.GetParameterCount(), 2);
  EXPECT_EQ(function.GetParameter(0)->GetMode(), M::In);
  EXPECT_EQ(function.GetParameter(1)->GetName(), "v");
  IXNR_RoutineParameter* result = function.GetReturnParameter();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetName(), "RETURN_VALUE");
  EXPECT_EQ(result->GetDatatypeText(), "Decimal(10, 2)");
  EXPECT_TRUE(dynamic_cast<IMySQLRoutineParameter*>(result)->GetUnsigned());
}

TEST_F(MySQLRoutineParametersServerTest, AFailedReadKeepsNoParameterAndTheNextUseReadsAgain) {
  auto schema = Open(database_);
  TOldServerRoutine<TMySQLStoredProcedure> procedure;
  Place(procedure, schema->Schema(), "later");
  // The routine does not exist yet. The second attempt must throw too: had the first failure been
  // remembered as an empty list, it would quietly find nothing.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_ANY_THROW(procedure.FindParameter("x", M::In));
    EXPECT_TRUE(procedure.IsClean());
  }
  client_->Query("CREATE PROCEDURE later(x INT) SELECT x");
  // The same object now reads successfully, and the count of one shows that the failed attempts
  // left nothing behind.
  ASSERT_NE(procedure.FindParameter("x", M::In), nullptr);
  EXPECT_EQ(procedure.GetParameterCount(), 1);
}

}  // namespace
}  // namespace quelmo
