// A debugging session as the application sets one up: the MySQL schema model over a connection
// to the test's database, a debugging transaction, and a TMySQLDebugger on them whose trees
// come from the registered routine parser.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/sql_value.h"
#include "debugger/mysql/mysql_debugger.h"
#include "debugger_test_scope.h"

namespace quelmo {
class IXNR_Database;
class IXNR_SchemaObject;
class TXNR_DatabaseSession;
class TXNR_Transaction;
}  // namespace quelmo

namespace quelmo::test {

class DebuggerSessionTest : public DebuggerServerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the statements (CREATE PROCEDURE ... without DELIMITER) on the test's connection.
  void Create(const std::vector<std::string>& statements);
  // The procedure or function of the test's schema, loaded by the model.
  IXNR_SchemaObject* Routine(const std::string& name);
  // The trigger of the test's schema, loaded by the model.
  IXNR_SchemaObject* Trigger(const std::string& name);
  // A debugger prepared for the routine or trigger; start values set by name afterwards with
  // Start.
  TMySQLDebugger& Prepare(const std::string& name);
  TMySQLDebugger& Prepare(IXNR_SchemaObject* object);
  // The value entered for a parameter before the start (an SQL literal, evaluated).
  void SetStartValue(const std::string& name, const TSqlValue& value);
  // Prepared, start values given, execution reset.
  TMySQLDebugger& Start(const std::string& name,
                        const std::vector<std::pair<std::string, TSqlValue>>& values = {});
  // The value of the running instance's variable of that name.
  TSqlValue Value(const std::string& name);
  // The 0-based line of the first line of the routine's body holding the text.
  int LineOf(const std::string& routine, const std::string& text);
  std::vector<std::string> Messages() const { return messages_; }

  std::shared_ptr<TXNR_DatabaseSession> session_;
  std::shared_ptr<IXNR_Database> db_;
  std::unique_ptr<TXNR_Transaction> transaction_;
  std::unique_ptr<TMySQLDebugger> debugger_;
  std::vector<std::string> messages_;  // "kind: text"
};

}  // namespace quelmo::test
