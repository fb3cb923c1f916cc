// Validation of a routine being edited: its body, its parameters and a function's result.

#include "schema/mysql/mysql_routine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelmo {
namespace {

std::vector<std::string> Errors(const TXNR_ValidationMessages& messages) {
  std::vector<std::string> texts;
  for (const auto& message : messages) {
    if (message.severity == 2) texts.push_back(message.text);
  }
  return texts;
}

void AddParameter(TMySQLRoutine& routine, const char* name, TXNR_ParameterMode mode,
                  TXNR_Datatype datatype, const char* length) {
  auto parameter = routine.CreateParameter(mode);
  parameter->SetName(name);
  parameter->SetDatatype(datatype);
  parameter->SetLength(length);
  routine.AddParameter(std::move(parameter));
}

TEST(MySQLRoutineTest, ValidationNamesTheBodyAndEachBadParameter) {
  TMySQLStoredProcedure procedure;
  procedure.MarkNew();
  procedure.SetName("p");
  procedure.SetSource({"  ", ""});
  AddParameter(procedure, "ok", TXNR_ParameterMode::In, TXNR_Datatype::VarChar, "10");
  AddParameter(procedure, "untyped", TXNR_ParameterMode::Out, TXNR_Datatype::Unknown, "");
  AddParameter(procedure, "nolength", TXNR_ParameterMode::In, TXNR_Datatype::Char, "");
  AddParameter(procedure, "badlength", TXNR_ParameterMode::InOut, TXNR_Datatype::VarChar, "1x");
  AddParameter(procedure, "number", TXNR_ParameterMode::In, TXNR_Datatype::Integer, "");
  EXPECT_EQ(Errors(procedure.Validate()),
            (std::vector<std::string>{"Procedure has no source code.",
                                      "Parameter \"untyped\" has no datatype specified.",
                                      "Parameter \"nolength\" has no (valid) length specified.",
                                      "Parameter \"badlength\" has no (valid) length specified."}));

  TMySQLStoredFunction function;
  function.MarkNew();
  function.SetName("f");
  function.SetSource({"RETURN 1"});
  AddParameter(function, "RETURN_VALUE", TXNR_ParameterMode::Result, TXNR_Datatype::Unknown, "");
  EXPECT_EQ(Errors(function.Validate()),
            (std::vector<std::string>{"Parameter \"RETURN_VALUE\" has no datatype specified.",
                                      "Function has no result datatype."}));
}

}  // namespace
}  // namespace quelmo
