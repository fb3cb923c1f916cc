/*
 * Drives a real debugger against routines and triggers created in the test's database. The schema
 * model finds the object by name, Prepare builds a debugger on it, SetStartValue fills its
 * parameters, and ResetExecute comes last, so these calls depend on that order. The connection,
 * the transaction and the collected messages belong to the fixture and outlive any single
 * debugger.
 */
#include "debugger_session.h"

#include <sstream>

#include "db/connection.h"
#include "db/transaction.h"
#include "debugger/debug_procedure.h"
#include "debugger/mysql/parser/parser_registration.h"
#include "schema/database_session.h"
#include "schema/interface_list.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_factory.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo::test {

void DebuggerSessionTest::SetUp() {
  DebuggerServerTest::SetUp();
  // A skip or fatal assertion in the base returns only from the base, so without this check the
  // lines below could run without a usable connection.
  if (IsSkipped() || HasFatalFailure()) return;
  RegisterMySQLSchemaType();
  RegisterMySQLRoutineParser();
  session_ = TXNR_DatabaseSession::Create(connection_.get());
  db_ = session_->GetDatabase();
  transaction_ = connection_->CreateTransaction();
}

void DebuggerSessionTest::TearDown() {
  // TearDown also runs after a skipped SetUp, and after tests that prepared no debugger, so the
  // pointer may be null.
  if (debugger_ != nullptr) {
    try {
      // An error while stopping must not keep the releases and unregistrations below from running.
      debugger_->StopDebugger();
    } catch (const std::exception&) {
    }
  }
  // The debugger holds a raw pointer to the transaction, so it goes first; the rest follows in
  // reverse order of creation.
  debugger_.reset();
  transaction_.reset();
  db_.reset();
  session_.reset();
  UnregisterMySQLRoutineParser();
  TXNR_SchemaFactory::Instance().Unregister(kDatasourceKindMySQL);
  DebuggerServerTest::TearDown();
}

void DebuggerSessionTest::Create(const std::vector<std::string>& statements) {
  for (const std::string& statement : statements) Run(statement);
}

IXNR_SchemaObject* DebuggerSessionTest::Routine(const std::string& name) {
  IXNR_Schema* schema = db_->GetDefaultSchema();
  // Procedures are searched first, so a procedure wins over a function of the same name. A null
  // list is passed over by the loop condition.
  for (TXNR_InterfaceList* list : {schema->GetProcedures(), schema->GetFunctions()}) {
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
      auto* object = dynamic_cast<IXNR_SchemaObject*>(list->GetItem(i));
      if (object != nullptr && object->GetName() == name) return object;
    }
  }
  throw std::runtime_error("No routine " + name);
}

IXNR_SchemaObject* DebuggerSessionTest::Trigger(const std::string& name) {
  TXNR_InterfaceList* list = db_->GetDefaultSchema()->GetTriggers();
  for (int i = 0; list != nullptr && i < list->Count(); ++i) {
    auto* object = dynamic_cast<IXNR_SchemaObject*>(list->GetItem(i));
    if (object != nullptr && object->GetName() == name) return object;
  }
  throw std::runtime_error("No trigger " + name);
}

TMySQLDebugger& DebuggerSessionTest::Prepare(const std::string& name) {
  return Prepare(Routine(name));
}

TMySQLDebugger& DebuggerSessionTest::Prepare(IXNR_SchemaObject* object) {
  // Replaces any earlier debugger, which invalidates references returned for it; messages_ is not
  // cleared and keeps growing.
  debugger_ = std::make_unique<TMySQLDebugger>();

  // Set before PrepareInternals so that messages raised during preparation are collected too. A
  // test that assigns its own OnMessage stops this collection.
  debugger_->OnMessage = [this](TDebugProcedure&, TDebugStatement*, const std::string& kind,
                                const std::string& text) {
    messages_.push_back(kind + ": " + text);
  };
  debugger_->Transaction = transaction_.get();
  if (auto* trigger = dynamic_cast<IXNR_Trigger*>(object)) {
    debugger_->SetDebuggedTrigger(trigger);
  } else {
    debugger_->SetDebuggedRoutine(object);
  }
  debugger_->PrepareInternals();
  return *debugger_;
}

void DebuggerSessionTest::SetStartValue(const std::string& name, const TSqlValue& value) {
  TDebugVariable* variable = debugger_->StartCallStackItem->FindVariable(name, kAllVariableKinds);
  if (variable == nullptr) throw std::runtime_error("No parameter " + name);
  variable->Value = value;
}

TMySQLDebugger& DebuggerSessionTest::Start(
    const std::string& name, const std::vector<std::pair<std::string, TSqlValue>>& values) {
  Prepare(name);
  for (const auto& [parameter, value] : values) SetStartValue(parameter, value);
  debugger_->ResetExecute();
  return *debugger_;
}

TSqlValue DebuggerSessionTest::Value(const std::string& name) {
  // The lookup starts in the instance now running, so after a step into a callee it sees the
  // callee's variables, not the caller's.
  TDebugProcedure* running = debugger_->GetCurrentProcedure();
  TDebugVariable* variable = running->FindVariable(name);
  if (variable == nullptr) throw std::runtime_error("No variable " + name);
  return variable->Value;
}

int DebuggerSessionTest::LineOf(const std::string& routine, const std::string& text) {
  auto* stored = dynamic_cast<TMySQLRoutine*>(Routine(routine));
  std::istringstream lines(stored->GetSourceText());
  std::string line;
  // The first match wins: for the lines "BEGIN", "SET a = 1;", "END", the text "SET" gives 1.
  for (int index = 0; std::getline(lines, line); ++index) {
    if (line.find(text) != std::string::npos) return index;
  }
  throw std::runtime_error("No line with " + text);
}

}  // namespace quelmo::test
