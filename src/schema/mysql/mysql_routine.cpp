#include "schema/mysql/mysql_routine.h"

#include <array>
#include <string_view>

#include "db/connection.h"
#include "db/sql_value.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/file_io.h"
#include "schema/generic_schema.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_object_file.h"

namespace quelmo {

namespace {

constexpr std::array<std::string_view, 4> kModeWords = {"IN", "OUT", "INOUT", ""};

bool IsInput(TXNR_ParameterMode mode) {
  return mode == TXNR_ParameterMode::In || mode == TXNR_ParameterMode::InOut;
}

bool IsOutput(TXNR_ParameterMode mode) {
  return mode == TXNR_ParameterMode::Out || mode == TXNR_ParameterMode::InOut;
}

IXNR_RoutineParameter* AsParameter(IXNR_BaseInterface* item) {
  return Supports<IXNR_RoutineParameter>(item);
}

// "name(IN a int, OUT b varchar(20))"; the parameters without the result.
std::string HeaderOf(const std::string& name, TXNR_InterfaceList& parameters, bool procedure) {
  std::string header = name + "(";
  bool first = true;
  for (int i = 0; i < parameters.Count(); ++i) {
    IXNR_RoutineParameter* parameter = AsParameter(parameters.GetItem(i));
    if (parameter->GetMode() == TXNR_ParameterMode::Result) continue;
    if (!first) header += ", ";
    first = false;
    if (procedure) {
      header += kModeWords[static_cast<std::size_t>(parameter->GetMode())];
      header += ' ';
    }
    header += parameter->GetName() + " " + parameter->GetDatatypeText();
  }
  return header + ")";
}

void MoveItem(TXNR_InterfaceList& list, IXNR_BaseInterface* item, int direction) {
  const int index = list.IndexOf(item);
  if (index < 0) return;
  const int other = direction == kMoveParameterUp ? index - 1 : index + 1;
  if (other >= 0 && other < list.Count()) list.Exchange(index, other);
}

constexpr std::array<std::string_view, 4> kDataAccessTexts = {
    "NO SQL", "CONTAINS SQL", "READS SQL DATA", "MODIFIES SQL DATA"};

// A parameter's type in a CREATE statement: the server's own declaration when it was loaded, so
// a recreate keeps UNSIGNED, the character set and the collation.
std::string DeclaredType(IXNR_RoutineParameter& parameter) {
  auto* declared = dynamic_cast<IMySQLRoutineParameter*>(&parameter);
  if (declared != nullptr && !declared->GetServerTypeText().empty()) {
    return declared->GetServerTypeText();
  }
  return parameter.GetDatatypeText();
}

}  // namespace

const TXNR_ValidationMessages& TMySQLRoutineParameter::Validate() {
  TMySQLObject::Validate();
  const std::string quoted = "Parameter \"" + GetName() + "\"";
  if (datatype_ == TXNR_Datatype::Unknown) {
    AddValidationMessage(2, quoted + " has no datatype specified.");
  } else if (IsCharacterDatatype(datatype_) &&
             (length_.empty() || length_.find_first_not_of("0123456789") != std::string::npos)) {
    AddValidationMessage(2, quoted + " has no (valid) length specified.");
  }
  return GetValidationMessages();
}

TMySQLRoutine::TMySQLRoutine()
    : parameters_(TXNR_ObjectType::Parameter, TXNR_ListOwnership::Owning) {}

void TMySQLRoutine::MarkNew() {
  TMySQLDBObject::MarkNew();
  source_.Clear();
  while (parameters_.Count() > 0) {
    parameters_.AddDiscarded(parameters_.Remove(parameters_.GetItem(parameters_.Count() - 1)));
  }
}

TXNR_Owned<IXNR_RoutineParameter> TMySQLRoutine::CreateParameter(TXNR_ParameterMode mode) {
  auto parameter = XNR_MakeOwned<TMySQLRoutineParameter>(mode);
  parameter->SetRoutine(this);
  parameter->MarkNew();
  return TXNR_Owned<IXNR_RoutineParameter>(parameter.release());
}

void TMySQLRoutine::AddParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) {
  Assert(parameter != nullptr, "TMySQLRoutine.AddParameter: no parameter.");
  parameter->SetRoutine(this);
  parameters_.Add(TXNR_Owned<IXNR_BaseInterface>(parameter.release()));
}

void TMySQLRoutine::RemoveParameter(IXNR_RoutineParameter* parameter) {
  parameters_.AddDiscarded(parameters_.Remove(parameter));
}

IXNR_RoutineParameter* TMySQLRoutine::FindParameter(const std::string& name,
                                                    TXNR_ParameterMode mode) {
  for (int i = 0; i < parameters_.Count(); ++i) {
    IXNR_RoutineParameter* parameter = AsParameter(parameters_.GetItem(i));
    if (parameter->GetName() == name && parameter->GetMode() == mode) return parameter;
  }
  return nullptr;
}

std::string TMySQLRoutine::GetSourceText() {
  return source_.Get(*this,
                     GetObjectType() == TXNR_ObjectType::Function ? "FUNCTION" : "PROCEDURE");
}

TXNR_StringList TMySQLRoutine::GetSourceLines() {
  return SplitLines(GetSourceText());
}

void TMySQLRoutine::SetSourceLines(const TXNR_StringList& source) {
  source_.Set(JoinLines(source));
}

std::string TMySQLRoutine::GetCharacteristicsText(bool alter_form) {
  std::string text;
  if (!alter_form) {
    if (deterministic_) text += "  DETERMINISTIC\r\n";
    if (data_access_ != TXNR_SQLDataAccess::ContainsSQL) {
      text += "  " + std::string(kDataAccessTexts[static_cast<std::size_t>(data_access_)]) + "\r\n";
    }
    if (security_ == TXNR_SQLSecurity::Invoker) text += "  SQL SECURITY INVOKER\r\n";
  }
  if (alter_form || !comment_.empty()) {
    auto* schema = dynamic_cast<TXNR_Schema*>(GetSchema());
    Assert(schema != nullptr && schema->GetConnection() != nullptr,
           "A routine's comment is written for a connection: the routine needs one.");
    text += "  COMMENT " + schema->GetConnection()->ValueLiteral(TSqlValue::FromText(comment_)) +
            "\r\n";
  }
  return text;
}

std::string TMySQLRoutine::GetAlterStatement() {
  const char* kind = GetObjectType() == TXNR_ObjectType::Function ? "FUNCTION" : "PROCEDURE";
  return std::string("ALTER ") + kind + " " + QuoteMySQLIdentifier(GetName()) + "\r\n" +
         GetCharacteristicsText(true);
}

std::string TMySQLRoutine::GetCreateStatement() {
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  std::string statement = std::string("CREATE ") + (function ? "FUNCTION " : "PROCEDURE ") +
                          QuoteMySQLIdentifier(GetName()) + "(";
  IXNR_RoutineParameter* result = nullptr;
  bool first = true;
  for (int i = 0; i < parameters_.Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    if (parameter->GetMode() == TXNR_ParameterMode::Result) {
      result = parameter;
      continue;
    }
    if (!first) statement += ", ";
    first = false;
    if (!function && parameter->GetMode() != TXNR_ParameterMode::In) {
      statement += std::string(kModeWords[static_cast<std::size_t>(parameter->GetMode())]) + " ";
    }
    statement += QuoteMySQLIdentifier(parameter->GetName()) + " " + DeclaredType(*parameter);
  }
  statement += ")\r\n";
  if (function) {
    Assert(result != nullptr, "A function needs its result parameter.");
    statement += "  RETURNS " + DeclaredType(*result) + "\r\n";
  }
  // The body as the server keeps it.
  return statement + GetCharacteristicsText(false) + GetSourceText();
}

namespace {

std::string_view FileElement(TXNR_ObjectType type) {
  return type == TXNR_ObjectType::Function ? "STORED_FUNCTION" : "STORED_PROCEDURE";
}

}  // namespace

const TXNR_ValidationMessages& TMySQLRoutine::Validate() {
  TMySQLDBObject::Validate();
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  if (TrimBlanks(GetSourceText()).empty()) {
    AddValidationMessage(
        2, function ? "Function has no source code." : "Procedure has no source code.");
  }
  IXNR_RoutineParameter* result = nullptr;
  for (int i = 0; i < parameters_.Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    if (parameter->GetMode() == TXNR_ParameterMode::Result) result = parameter;
    if (auto* own = dynamic_cast<TMySQLRoutineParameter*>(parameter)) {
      AddValidationMessages(own->Validate());
    }
  }
  if (function) {
    Assert(result != nullptr, "A function needs its result parameter.");
    if (result->GetDatatype() == TXNR_Datatype::Unknown) {
      AddValidationMessage(2, "Function has no result datatype.");
    }
  }
  return GetValidationMessages();
}

void TMySQLRoutine::SaveToXMLFile(const std::string& file_name) {
  SaveMySQLObjectFile(file_name, FileElement(GetObjectType()),
                      {{"NAME", GetName()}, {"SOURCE", GetSourceText()}});
}

void TMySQLRoutine::LoadFromXMLFile(const std::string& file_name) {
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  auto values = LoadMySQLObjectFile(
      file_name, FileElement(GetObjectType()),
      function ? "File is not an MySQL function file." : "File is not an MySQL procedure file.");
  SetName(values["NAME"]);
  source_.Set(values["SOURCE"]);
}

IXNR_RoutineParameter* TMySQLRoutine::ParameterAt(int index) {
  if (index < 0 || index >= parameters_.Count()) return nullptr;
  return AsParameter(parameters_.GetItem(index));
}

std::string TMySQLStoredProcedure::GetHeader(bool with_name) {
  return HeaderOf(with_name ? GetName() : std::string(), Parameters(), true);
}

IXNR_RoutineParameter* TMySQLStoredProcedure::NthParameter(int index, bool output) {
  for (int i = 0; i < Parameters().Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    const bool fits = output ? IsOutput(parameter->GetMode()) : IsInput(parameter->GetMode());
    if (fits && index-- == 0) return parameter;
  }
  return nullptr;
}

int TMySQLStoredProcedure::GetInputParameterCount() {
  int count = 0;
  while (NthParameter(count, false) != nullptr) ++count;
  return count;
}

int TMySQLStoredProcedure::GetOutputParameterCount() {
  int count = 0;
  while (NthParameter(count, true) != nullptr) ++count;
  return count;
}

IXNR_RoutineParameter* TMySQLStoredProcedure::GetInputParameter(int index) {
  return NthParameter(index, false);
}

IXNR_RoutineParameter* TMySQLStoredProcedure::GetOutputParameter(int index) {
  return NthParameter(index, true);
}

void TMySQLStoredProcedure::MoveParameter(IXNR_RoutineParameter* parameter, int direction) {
  MoveItem(Parameters(), parameter, direction);
}

std::string TMySQLStoredFunction::GetHeader(bool with_name) {
  std::string header = HeaderOf(with_name ? GetName() : std::string(), Parameters(), false);
  if (IXNR_RoutineParameter* result = GetReturnParameter()) {
    header += " RETURNS " + result->GetDatatypeText();
  }
  return header;
}

int TMySQLStoredFunction::GetParameterCount() {
  return Parameters().Count() - (GetReturnParameter() != nullptr ? 1 : 0);
}

IXNR_RoutineParameter* TMySQLStoredFunction::GetParameter(int index) {
  for (int i = 0; i < Parameters().Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    if (parameter->GetMode() != TXNR_ParameterMode::Result && index-- == 0) return parameter;
  }
  return nullptr;
}

IXNR_RoutineParameter* TMySQLStoredFunction::GetReturnParameter() {
  for (int i = 0; i < Parameters().Count(); ++i) {
    if (ParameterAt(i)->GetMode() == TXNR_ParameterMode::Result) return ParameterAt(i);
  }
  return nullptr;
}

void TMySQLStoredFunction::MoveParameter(const std::string& parameter_name, int direction) {
  IXNR_BaseInterface* item = Parameters().FindByName(parameter_name, false);
  if (item != nullptr) MoveItem(Parameters(), item, direction);
}

}  // namespace quelmo
