// The root's source object: the routine or trigger it debugs, its text, its parameters.
#include <algorithm>

#include "db/sql_number_text.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/assertion.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_interface_support.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// Text that TryTextToInt64 rejects counts as 0, so callers cannot tell an unreadable length or
// scale from a written 0.
std::int32_t NumberOrZero(const std::string& text) {
  std::int64_t number = 0;
  return TryTextToInt64(text, number) ? static_cast<std::int32_t>(number) : 0;
}

// The parameter's 1-based place among all parameters of the procedure, as declared.
std::int32_t DeclaredPosition(IXNR_StoredProcedure& procedure, IXNR_RoutineParameter* parameter) {
  // The match is by pointer, so the input and output lists must hand out the same objects as the
  // full list; a parameter not found there gets 0. With (IN a, OUT b, IN c), c is the second input
  // but its position is 3.
  for (int i = 0; i < procedure.GetParameterCount(); ++i) {
    if (procedure.GetParameter(i) == parameter) return i + 1;
  }
  return 0;
}

}  // namespace

// A null schema, or one without a connection, leaves the Connection set earlier in place.
void TDebugProcedure::SetDatabase(IXNR_Schema* schema) {
  Schema = schema;
  if (schema != nullptr && schema->GetConnection() != nullptr) Connection = schema->GetConnection();
}

// Passing null clears the object alone; the routine and schema names keep their last values.
void TDebugProcedure::SetSourceObject(IXNR_BaseInterface* object) {
  SourceObject = object;
  if (object == nullptr) return;
  RoutineName = object->GetName();
  if (IXNR_Schema* schema = object->GetSchema()) {
    SchemaName = schema->GetName();
    // A schema set beforehand wins over the object's own, and so does the connection that came
    // with it.
    if (Schema == nullptr) SetDatabase(schema);
  }
  TakeSourceSettings(*object);
}

IXNR_BaseInterface* TDebugProcedure::GetSourceObject() const {
  Assert(SourceObject != nullptr, "No Source Object assigned to DebugProcedure.");
  return SourceObject;
}

// Function text arrives as lines and is joined with a newline between them, then stripped of
// trailing blanks and control characters. Procedure and trigger text is returned as the object
// gives it.
std::string TDebugProcedure::GetSource() {
  if (auto* function = Supports<IXNR_StoredFunction>(SourceObject)) {
    std::string text;
    const TXNR_StringList lines = function->GetSource();
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return text;
  }
  if (auto* procedure = Supports<IXNR_StoredProcedure>(SourceObject)) {
    return procedure->GetSourceText();
  }
  if (auto* trigger = Supports<IXNR_Trigger>(SourceObject)) return trigger->GetSource();
  throw EDebuggerError("No debug source: no object assigned.");
}

// An object that is neither a parameter nor a column yields a default type. Length is filled for
// character types alone, and Members for columns alone.
TDebugDatatype TDebugProcedure::DeclaredTypeOf(IXNR_BaseInterface& parameter_or_column) {
  TDebugDatatype type;
  if (auto* parameter = Supports<IXNR_Parameter>(&parameter_or_column)) {
    type.DataType = parameter->GetDatatype();
    type.TypeText = parameter->GetDatatypeText();
    if (IsCharacterDatatype(type.DataType)) type.Length = NumberOrZero(parameter->GetLength());
    type.Scale = static_cast<std::int16_t>(NumberOrZero(parameter->GetScale()));
  } else if (auto* column = Supports<IXNR_Column>(&parameter_or_column)) {
    type.DataType = column->GetDatatype();
    type.TypeText = column->GetDatatypeText();
    if (IsCharacterDatatype(type.DataType)) type.Length = NumberOrZero(column->GetLength());
    type.Scale = static_cast<std::int16_t>(NumberOrZero(column->GetScale()));
    type.Members = column->GetValues();
  }
  return type;
}

// Inputs are added before outputs, so the order of Variables can differ from the declaration;
// Position keeps the declared place. For (OUT a, IN b), Variables holds b with position 2, then a
// with position 1.
void TDebugProcedure::LoadParameters(IXNR_BaseInterface* routine) {
  auto add = [this](IXNR_RoutineParameter& parameter, TDebugVariableKind kind,
                    std::int32_t position, const std::string& name) {
    TDebugVariable& variable = AddVariable();
    // The cast assigns just the datatype part of the variable, leaving its other fields to the
    // lines below.
    static_cast<TDebugDatatype&>(variable) = DeclaredTypeOf(parameter);
    variable.Name = name;
    variable.Kind = kind;
    variable.Position = position;
  };
  if (auto* procedure = Supports<IXNR_StoredProcedure>(routine)) {
    for (int i = 0; i < procedure->GetInputParameterCount(); ++i) {
      IXNR_RoutineParameter* parameter = procedure->GetInputParameter(i);
      add(*parameter,
          parameter->GetMode() == TXNR_ParameterMode::InOut ? TDebugVariableKind::InOut
                                                            : TDebugVariableKind::In,
          DeclaredPosition(*procedure, parameter), parameter->GetName());
    }
    for (int i = 0; i < procedure->GetOutputParameterCount(); ++i) {
      IXNR_RoutineParameter* parameter = procedure->GetOutputParameter(i);
      const std::string name = parameter->GetName();
      // An output whose name is already among the variables is skipped, so an INOUT parameter
      // found in both lists stays one variable, with the InOut kind it got from the input loop.
      if (std::ranges::any_of(Variables, [&name](const auto& variable) {
            return DebugVariableNameMatches(variable->Name, name);
          })) {
        continue;
      }
      add(*parameter, TDebugVariableKind::Out, DeclaredPosition(*procedure, parameter),
          parameter->GetName());
    }
    return;
  }
  if (auto* function = Supports<IXNR_StoredFunction>(routine)) {
    for (int i = 0; i < function->GetParameterCount(); ++i) {
      IXNR_RoutineParameter* parameter = function->GetParameter(i);
      add(*parameter, TDebugVariableKind::In, i + 1, parameter->GetName());
    }
    // The result is held as a variable named after the function. Its position 0 cannot clash with
    // the parameters, which count from 1.
    if (IXNR_RoutineParameter* result = function->GetReturnParameter()) {
      add(*result, TDebugVariableKind::FunctionResult, 0, function->GetName());
    }
    return;
  }
  throw EDebuggerError("Unsupported routine type in debugger.");
}

void TDebugProcedure::LoadModuleParameters(IXNR_BaseInterface*) {
  throw EDebuggerError("Unsupported module routine type in debugger.");
}

}  // namespace quelmo
