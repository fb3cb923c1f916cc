/*
 * Looks up stored procedures and functions in the MySQL schema model and copies what a run needs
 * into a TDiffRoutine. DiffRoutineNames lists the candidates, and ReadDiffRoutine finds one by
 * name and gathers its text, stored session settings and parameters. Both pick their list through
 * RoutineList, so the function flag means the same in each. The result keeps a bare pointer to the
 * model's object, so the schema must outlive its use.
 */
#include "diff_routine.h"

#include <stdexcept>

#include "foundation/ascii_text.h"
#include "schema/interface_list.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_schema.h"

namespace quelmo::test {

namespace {

TXNR_InterfaceList* RoutineList(TMySQLSchema& schema, bool function) {
  return function ? schema.GetFunctions() : schema.GetProcedures();
}

TDebugVariableKind KindOf(TXNR_ParameterMode mode) {
  switch (mode) {
    case TXNR_ParameterMode::Out:
      return TDebugVariableKind::Out;
    case TXNR_ParameterMode::InOut:
      return TDebugVariableKind::InOut;
    case TXNR_ParameterMode::Result:
      return TDebugVariableKind::FunctionResult;
    case TXNR_ParameterMode::In:
      // In leaves the switch and shares the final return, which also covers a value outside the
      // enumeration.
      break;
  }
  return TDebugVariableKind::In;
}

// A function's result has no name of its own to use, so it takes the routine name the caller
// passes in. The type text comes from the MySQL interface where the parameter offers it, because
// the general data type name is only the fallback.
TDiffParameter DiffParameterOf(IXNR_RoutineParameter& parameter, const std::string& routine) {
  TDiffParameter diff;
  diff.Kind = KindOf(parameter.GetMode());
  diff.Name = diff.Kind == TDebugVariableKind::FunctionResult ? routine : parameter.GetName();
  auto* declared = dynamic_cast<IMySQLRoutineParameter*>(&parameter);
  diff.TypeText = declared != nullptr ? declared->GetServerTypeText() : parameter.GetDatatypeName();
  return diff;
}

}  // namespace

// A schema without a list gives an empty vector, not an error.
std::vector<std::string> DiffRoutineNames(TMySQLSchema& schema, bool function) {
  std::vector<std::string> names;
  TXNR_InterfaceList* list = RoutineList(schema, function);
  for (int i = 0; list != nullptr && i < list->Count(); ++i)
    names.push_back(list->GetItem(i)->GetName());
  return names;
}

TDiffRoutine ReadDiffRoutine(TMySQLSchema& schema, const std::string& name, bool function) {
  TXNR_InterfaceList* list = RoutineList(schema, function);
  TMySQLRoutine* object = nullptr;
  // Stops at the first object that matches by name and is a MySQL routine. A match of another
  // class leaves the pointer null, and the search goes on.
  for (int i = 0; list != nullptr && i < list->Count() && object == nullptr; ++i) {
    // The server compares routine names without regard to case.
    if (SameTextAscii(list->GetItem(i)->GetName(), name))
      object = dynamic_cast<TMySQLRoutine*>(list->GetItem(i));
  }
  if (object == nullptr) {
    throw std::runtime_error(std::string("The schema ") + schema.GetName() + " has no " +
                             (function ? "function " : "procedure ") + name + ".");
  }
  TDiffRoutine routine;
  routine.Schema = schema.GetName();
  // The model's spelling is stored, which may differ in case from the name asked for: a request
  // for "addtax" can yield "AddTax".
  routine.Name = object->GetName();
  routine.IsFunction = function;
  routine.Object = object;
  routine.Body = object->GetSourceText();
  // The server runs a routine under the settings stored with it, not those of the caller's
  // session, so they have to travel with the body.
  const TMySQLRunSettings& settings = object->GetRunSettings();
  routine.SqlMode = settings.sql_mode;
  routine.CharacterSetClient = settings.character_set_client;
  routine.CollationConnection = settings.collation_connection;
  if (auto* function_object = dynamic_cast<TMySQLStoredFunction*>(object)) {
    for (int i = 0; i < function_object->GetParameterCount(); ++i) {
      routine.Parameters.push_back(DiffParameterOf(*function_object->GetParameter(i), name));
    }
    // The result is added after the declared parameters, so the index of a parameter in the list
    // equals its position in the call.
    if (IXNR_RoutineParameter* result = function_object->GetReturnParameter()) {
      routine.Parameters.push_back(DiffParameterOf(*result, name));
    }
  } else if (auto* procedure = dynamic_cast<TMySQLStoredProcedure*>(object)) {
    for (int i = 0; i < procedure->GetParameterCount(); ++i) {
      routine.Parameters.push_back(DiffParameterOf(*procedure->GetParameter(i), name));
    }
  }
  return routine;
}

}  // namespace quelmo::test
