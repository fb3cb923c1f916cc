/*
 * Holds a MySQL stored procedure or function and writes the SQL that creates, alters or drops it.
 * Parameters are loaded on first use, either by the schema's loader or here from the routine's
 * CREATE statement, and a function's result sits in the same list, told apart by its mode. The
 * shared base does the loading, copying and DDL; the procedure and function classes add their own
 * view of the list, counted by direction or without the result. Parameters taken out are kept in a
 * second owning list, because callers may still point to them.
 */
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

// Indexed by the numeric value of TXNR_ParameterMode, so the order must follow that enumeration.
constexpr std::array<std::string_view, 4> kModeWords = {"IN", "OUT", "INOUT", ""};

// InOut passes this test and IsOutput alike, so such a parameter shows up on both sides of a
// procedure.
bool IsInput(TXNR_ParameterMode mode) {
  return mode == TXNR_ParameterMode::In || mode == TXNR_ParameterMode::InOut;
}

bool IsOutput(TXNR_ParameterMode mode) {
  return mode == TXNR_ParameterMode::Out || mode == TXNR_ParameterMode::InOut;
}

IXNR_RoutineParameter* AsParameter(IXNR_BaseInterface* item) {
  return Supports<IXNR_RoutineParameter>(item);
}

// " (" + the parameters that pass the test, each as name and datatype text, + ")"; "" for none.
template <class Test>
std::string ParameterListText(TXNR_InterfaceList& parameters, Test passes) {
  std::string text;
  for (int i = 0; i < parameters.Count(); ++i) {
    IXNR_RoutineParameter* parameter = AsParameter(parameters.GetItem(i));
    if (!passes(parameter->GetMode())) continue;
    // The empty text doubles as the mark of the first match, so skipped parameters leave no stray
    // comma.
    text += text.empty() ? " (" : ", ";
    text += parameter->GetName() + " " + parameter->GetDatatypeText();
  }
  return text.empty() ? text : text + ")";
}

// Swaps the item with its neighbour; any direction other than kMoveParameterUp means down. At
// either end nothing happens: index 0 moved up gives -1, which is out of range.
void MoveItem(TXNR_InterfaceList& list, IXNR_BaseInterface* item, int direction) {
  const int index = list.IndexOf(item);
  if (index < 0) return;
  const int other = direction == kMoveParameterUp ? index - 1 : index + 1;
  if (other >= 0 && other < list.Count()) list.Exchange(index, other);
}

// Indexed by the numeric value of TXNR_SQLDataAccess; the order must follow that enumeration.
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

TMySQLRoutine::TMySQLRoutine()
    : parameters_(TXNR_ObjectType::Parameter, TXNR_ListOwnership::Owning),
      removed_parameters_(TXNR_ObjectType::Parameter, TXNR_ListOwnership::Owning) {}

// Dropping the parameters also lowers the loaded flag, so the next access to a new function gives
// it a fresh result parameter.
void TMySQLRoutine::MarkNew() {
  TMySQLDBObject::MarkNew();
  source_.Clear();
  ClearParameters();
}

// Moves the parameters to the removed ones instead of destroying them, and lowers the flag so that
// the next access loads again.
void TMySQLRoutine::ClearParameters() {
  while (parameters_.Count() > 0) {
    TakeOutParameter(AsParameter(parameters_.GetItem(parameters_.Count() - 1)));
  }
  parameters_loaded_ = false;
}

// Gives a function the result parameter that the rest of the code counts on. It appends directly,
// so the routine is not marked modified; procedures and functions that have a result are left as
// they are.
void TMySQLRoutine::EnsureParameterLists() {
  if (GetObjectType() != TXNR_ObjectType::Function || Result() != nullptr) return;
  AppendParameter(CreateParameter(TXNR_ParameterMode::Result));
}

// Without schema options the answer is also true, so no CREATE statement is read for a routine
// that has no schema.
bool TMySQLRoutine::ParametersComeWithTheLoad() {
  IXNR_Schema* schema = GetSchema();
  IXNR_SchemaOptions* options = schema != nullptr ? schema->GetSchemaOptions() : nullptr;
  // From level 5.5 on the schema reads information_schema.PARAMETERS.
  return options == nullptr || options->SupportsFeature(13);
}

void TMySQLRoutine::LoadParametersFromServer() {
  if (parameters_loaded_) return;
  // Raised before any work, because CreateParameter and AddParameter below call this method again
  // and would otherwise recurse without end.
  parameters_loaded_ = true;
  const bool from_server = !IsNew() && !GetName().empty();
  // The schema's loader adds them, the result among them.
  if (from_server && ParametersComeWithTheLoad()) return;
  EnsureParameterLists();
  if (!from_server) return;
  // Filling the lists is loading, not an edit: the state is put back afterwards.
  const TXNR_LifeCycle life = SaveLifeCycle();
  // No EndLoad matches this call: both ways out put back the life cycle saved before it, which
  // also undoes the modified mark that AddParameter sets.
  BeginLoad();
  try {
    ReadParametersFromCreateStatement();
  } catch (...) {
    RestoreLifeCycle(life);
    // Drops what was read before the failure and lowers the loaded flag, so the next access asks
    // the server again instead of showing half a list.
    ClearParameters();
    throw;
  }
  RestoreLifeCycle(life);
}

// Used where the server offers no parameter table: the declarations are cut out of the CREATE
// statement and parsed one by one, then the RETURNS clause for a function. The sql_mode shown with
// the statement goes along, because ANSI_QUOTES changes what a double quote means.
void TMySQLRoutine::ReadParametersFromCreateStatement() {
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  const TShownCode shown = ReadShownCode(GetMetadataCursor(), function ? "FUNCTION" : "PROCEDURE",
                                         GetSchema()->GetName(), GetName());
  for (const std::string& declaration : ParameterDeclarations(shown.statement, shown.sql_mode)) {
    TXNR_Owned<IXNR_RoutineParameter> parameter = CreateParameter(TXNR_ParameterMode::In);
    parameter->BeginLoad();
    ParseParameterDeclaration(*parameter, declaration, false, false, shown.sql_mode);
    parameter->EndLoad();
    AddParameter(std::move(parameter));
  }
  if (!function) return;
  TXNR_Owned<IXNR_RoutineParameter> result = CreateParameter(TXNR_ParameterMode::Result);
  result->BeginLoad();
  // The RETURNS clause has no name, so the result is given a fixed one.
  result->SetName("RETURN_VALUE");
  ParseParameterDeclaration(*result, ReturnsTypeText(shown.statement, shown.sql_mode), true, true,
                            shown.sql_mode);
  result->EndLoad();
  AddParameter(std::move(result));
}

TXNR_InterfaceList& TMySQLRoutine::Parameters() {
  LoadParametersFromServer();
  return parameters_;
}

// Looks only at what is in the list and starts no load, since EnsureParameterLists calls it in the
// middle of one. Callers that need the loaded result must go through Parameters first.
IXNR_RoutineParameter* TMySQLRoutine::Result() {
  for (int i = 0; i < parameters_.Count(); ++i) {
    IXNR_RoutineParameter* parameter = AsParameter(parameters_.GetItem(i));
    if (parameter->GetMode() == TXNR_ParameterMode::Result) return parameter;
  }
  return nullptr;
}

// The new parameter knows its routine but is not in the list; the caller owns it until it passes
// it to AddParameter.
TXNR_Owned<IXNR_RoutineParameter> TMySQLRoutine::CreateParameter(TXNR_ParameterMode mode) {
  LoadParametersFromServer();
  auto parameter = XNR_MakeOwned<TMySQLRoutineParameter>(mode);
  parameter->SetRoutine(this);
  parameter->MarkNew();
  return TXNR_Owned<IXNR_RoutineParameter>(parameter.release());
}

void TMySQLRoutine::AddParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) {
  Assert(parameter != nullptr, "TMySQLRoutine.AddParameter: no parameter.");
  // Loads first, so that the parameters already on the server stand before the new one.
  LoadParametersFromServer();
  AppendParameter(std::move(parameter));
  MarkModified();
}

// The bare append, with no load and no modified mark, for use while the list is being set up.
void TMySQLRoutine::AppendParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) {
  parameter->SetRoutine(this);
  parameters_.Add(TXNR_Owned<IXNR_BaseInterface>(parameter.release()));
}

void TMySQLRoutine::RemoveParameter(IXNR_RoutineParameter* parameter) {
  // A parameter that is not in the list is ignored and does not mark the routine modified.
  if (!parameters_.Contains(parameter)) return;
  TakeOutParameter(parameter);
  MarkModified();
}

void TMySQLRoutine::TakeOutParameter(IXNR_RoutineParameter* parameter) {
  removed_parameters_.Add(parameters_.Remove(parameter));
}

// Names are compared exactly, case included. In a function the mode must match too, and the last
// match wins. In a procedure direction is enough: asking for In finds an InOut parameter, and an
// InOut request prefers the first parameter that takes input, falling back to one that is output
// only.
IXNR_RoutineParameter* TMySQLRoutine::FindParameter(const std::string& name,
                                                    TXNR_ParameterMode mode) {
  TXNR_InterfaceList& parameters = Parameters();
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  IXNR_RoutineParameter* found = nullptr;
  for (int i = 0; i < parameters.Count(); ++i) {
    IXNR_RoutineParameter* parameter = AsParameter(parameters.GetItem(i));
    if (parameter->GetName() != name) continue;
    const TXNR_ParameterMode own = parameter->GetMode();
    if (function) {
      if (own == mode && own != TXNR_ParameterMode::Result) found = parameter;
    } else if (IsInput(mode) && IsInput(own)) {
      return parameter;
    } else if (IsOutput(mode) && IsOutput(own) && found == nullptr) {
      found = parameter;
    }
  }
  // The loop above passes over the result, so a function's result is found here by its mode,
  // whatever name was asked for.
  if (found == nullptr && function && mode == TXNR_ParameterMode::Result) return Result();
  return found;
}

std::string TMySQLRoutine::GetSourceText() {
  return source_.Get(*this,
                     GetObjectType() == TXNR_ObjectType::Function ? "FUNCTION" : "PROCEDURE");
}

TXNR_StringList TMySQLRoutine::GetSourceLines() {
  return SplitLines(GetSourceText());
}

void TMySQLRoutine::SetSourceLines(const TXNR_StringList& source) {
  std::string text = JoinLines(source);
  // Known gives the text held so far without fetching it, and an unknown source counts as changed.
  // This is a reference into source_, so the comparison has to be finished before Set replaces the
  // text.
  const std::optional<std::string>& present = source_.Known();
  const bool changed =
      !present.has_value() || TrimBlanksAndControls(*present) != TrimBlanksAndControls(text);
  // The new text is stored even when it differs only in outer blanks, but that alone does not mark
  // the routine modified.
  source_.Set(std::move(text));
  if (changed) MarkModified();
}

void TMySQLRoutine::SetComment(const std::string& comment) {
  // The server's own comment is loaded as it is: the routine is made again with it exactly.
  StoreChanged(comment_, IsLoading() ? comment : std::string(TrimBlanksAndControls(comment)));
}

// The create form leaves out what the server assumes anyway: not deterministic, CONTAINS SQL and
// definer security. The alter form writes the comment alone, and writes it even when empty, since
// that is how ALTER clears an old one. The connection is needed only when a comment is written.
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

// Builds the statement from the parameter list, the characteristics and the source. The result may
// stand anywhere in the list: the loop sets it aside and it becomes the RETURNS clause.
std::string TMySQLRoutine::GetCreateStatement() {
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  std::string statement = std::string("CREATE ") + (function ? "FUNCTION " : "PROCEDURE ") +
                          QuoteMySQLIdentifier(GetName()) + "(";
  IXNR_RoutineParameter* result = nullptr;
  bool first = true;
  for (int i = 0; i < Parameters().Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    if (parameter->GetMode() == TXNR_ParameterMode::Result) {
      result = parameter;
      continue;
    }
    // The index cannot tell the first argument, as a result may come before it.
    if (!first) statement += ", ";
    first = false;
    // MySQL accepts no mode word in a function, and IN is the default in a procedure. A procedure
    // with In a and Out b therefore gets plain a and then OUT b.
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
  // Reads the source if it is not known yet; a source of blanks alone counts as none.
  if (TrimBlanks(GetSourceText()).empty()) {
    AddValidationMessage(
        2, function ? "Function has no source code." : "Procedure has no source code.");
  }
  IXNR_RoutineParameter* result = nullptr;
  for (int i = 0; i < Parameters().Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    if (parameter->GetMode() == TXNR_ParameterMode::Result) result = parameter;
    if (auto* own = dynamic_cast<TMySQLRoutineParameter*>(parameter)) {
      AddValidationMessages(own->Validate());
    }
  }
  if (function) {
    // The result is there for each loaded function, so its absence is a programming error and not
    // a validation message. A result without a datatype, as in a function just made, is the user's
    // to fill in.
    Assert(result != nullptr, "A function needs its result parameter.");
    if (result->GetDatatype() == TXNR_Datatype::Unknown) {
      AddValidationMessage(2, "Function has no result datatype.");
    }
  }
  return GetValidationMessages();
}

// The file holds the name and the source; parameters, characteristics and comment are not written.
void TMySQLRoutine::SaveToXMLFile(const std::string& file_name) {
  SaveMySQLObjectFile(
      file_name, FileElement(GetObjectType()),
      {{"NAME", GetName()}, MySQLSchemaTypeAttribute(), {"SOURCE", GetSourceText()}});
}

void TMySQLRoutine::LoadFromXMLFile(const std::string& file_name) {
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  auto values = LoadMySQLObjectFile(
      file_name, FileElement(GetObjectType()),
      function ? "File is not an MySQL function file." : "File is not an MySQL procedure file.");
  // Reading the map this way gives an empty text for an attribute the file lacks. What the file
  // does not hold stays as it was in this routine.
  SetName(values["NAME"]);
  source_.Set(values["SOURCE"]);
}

// Answers null for an index outside the list. Each call goes through Parameters, so the first one
// may load the list.
IXNR_RoutineParameter* TMySQLRoutine::ParameterAt(int index) {
  TXNR_InterfaceList& parameters = Parameters();
  if (index < 0 || index >= parameters.Count()) return nullptr;
  return AsParameter(parameters.GetItem(index));
}

std::string TMySQLRoutine::GetDropStatement() {
  return std::string(GetObjectType() == TXNR_ObjectType::Function ? "DROP FUNCTION IF EXISTS "
                                                                  : "DROP PROCEDURE IF EXISTS ") +
         QuoteMySQLIdentifier(GetName());
}

// Adds the statements the options ask for to the base's list. A leading drop can be combined with
// the others; after it, create-only goes before modified, and modified before create. Drop-first
// with create, for example, gives the drop and then the create. The terminator is a slash on a
// line of its own.
TDDLList& TMySQLRoutine::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLDBObject::ExtractDDL(options);
  const bool function = GetObjectType() == TXNR_ObjectType::Function;
  const std::string kind = function ? "Function" : "Procedure";
  const std::string terminator = (options & kDDLTerminator) ? "\r\n/\r\n" : "";
  if (options & kDDLDropFirst) AddDDL(GetDropStatement() + terminator, "Drop Stored " + kind);
  // Adds no drop by itself: the statement comes from the drop-first option above.
  if (options & kDDLRoutineDropOnly) return list;
  if (options & kDDLRoutineCreateOnly) {
    AddDDL(GetCreateStatement() + terminator, "Create " + kind);
  } else if (options & kDDLModified) {
    // ALTER cannot change a routine's body or parameters, so a modified routine is dropped and
    // made again.
    AddDDL(GetDropStatement() + terminator, "Drop " + kind);
    AddDDL(GetCreateStatement() + terminator, "Re-create " + kind);
  } else if (options & kDDLCreate) {
    AddDDL(GetCreateStatement() + terminator, "Create " + kind);
  }
  return list;
}

// Replaces the parameters with clones of the source's, which may make the source load its own
// first. The source must be another routine, because this one is emptied before the copying
// starts.
void TMySQLRoutine::CopyParameters(TMySQLRoutine& source) {
  ClearParameters();
  // The copies are this routine's parameters: nothing is to be read for it.
  parameters_loaded_ = true;
  TXNR_InterfaceList& parameters = source.Parameters();
  for (int i = 0; i < parameters.Count(); ++i) {
    TXNR_Owned<IXNR_BaseInterface> copy = parameters.GetItem(i)->Clone();
    auto* parameter = Supports<IXNR_RoutineParameter>(copy.get());
    // Ownership passes from the base pointer to the parameter pointer taken just before, which is
    // the same object, so it must be given up here to have one owner.
    copy.release();
    AddParameter(TXNR_Owned<IXNR_RoutineParameter>(parameter));
  }
}

// Makes a complete copy: the source text and the parameters are fetched from the server if they
// are not known yet. The fields are set directly between BeginLoad and EndLoad, so copying is
// treated as loading.
TXNR_Owned<IXNR_BaseInterface> TMySQLRoutine::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLDBObject::Clone();
  auto* clone = dynamic_cast<TMySQLRoutine*>(copy.get());
  clone->BeginLoad();
  clone->source_.Set(GetSourceText());
  clone->data_access_ = data_access_;
  clone->deterministic_ = deterministic_;
  clone->security_ = security_;
  clone->comment_ = comment_;
  clone->run_settings_ = run_settings_;
  clone->definer_ = definer_;
  clone->CopyParameters(*this);
  clone->EndLoad();
  return copy;
}

void TMySQLRoutine::Assign(IXNR_BaseInterface* source) {
  TMySQLDBObject::Assign(source);
  auto* other = dynamic_cast<TMySQLRoutine*>(source);
  // Assigning a routine to itself has to stop here, as CopyParameters would empty the list it is
  // about to read.
  if (other == nullptr || other == this) return;
  BeginLoad();
  deterministic_ = other->deterministic_;
  data_access_ = other->data_access_;
  security_ = other->security_;
  source_.Set(other->GetSourceText());
  comment_ = other->comment_;
  run_settings_ = other->run_settings_;
  definer_ = other->definer_;
  // Parameters are taken over from a clone, which got its full list when it was made. From any
  // other source this routine keeps its own parameters.
  if (other->IsClone()) CopyParameters(*other);
  EndLoad();
}

// Only the parameters loaded so far: the tree shows it without asking the server.
std::string TMySQLStoredProcedure::GetHeader(bool with_name) {
  // With In a, Out b and InOut c, the header of p reads "p (a ..., c ...) returns (b ..., c ...)",
  // each name followed by its datatype.
  std::string header = with_name ? GetName() : std::string();
  header += ParameterListText(ParametersSoFar(), IsInput);
  const std::string outputs = ParameterListText(ParametersSoFar(), IsOutput);
  if (!outputs.empty()) header += " returns" + outputs;
  return header;
}

// Finds the parameter at a zero-based place among those of one direction, or null past the end.
// The index goes down only on a parameter that fits: with In a, Out b, InOut c and output index 1,
// a is passed over, b uses up the 1 and c is returned.
IXNR_RoutineParameter* TMySQLStoredProcedure::NthParameter(int index, bool output) {
  for (int i = 0; i < Parameters().Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    const bool fits = output ? IsOutput(parameter->GetMode()) : IsInput(parameter->GetMode());
    if (fits && index-- == 0) return parameter;
  }
  return nullptr;
}

// Counts by asking for one parameter after another until none is left. An InOut parameter is
// counted here and among the outputs, so the two counts can add up to more than the list holds.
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

// Moves by one place in the whole list, where inputs and outputs are mixed, not among the
// parameters of one direction.
void TMySQLStoredProcedure::MoveParameter(IXNR_RoutineParameter* parameter, int direction) {
  MoveItem(Parameters(), parameter, direction);
  MarkModified();
}

std::string TMySQLStoredFunction::GetHeader(bool with_name) {
  std::string header = with_name ? GetName() : std::string();
  // Arguments of a function have the mode In, so this test keeps the result out of the brackets;
  // it follows after "returns". Nothing is loaded here either.
  header += ParameterListText(ParametersSoFar(),
                              [](TXNR_ParameterMode mode) { return mode == TXNR_ParameterMode::In; });
  if (IXNR_RoutineParameter* result = Result()) header += " returns " + result->GetDatatypeText();
  return header;
}

int TMySQLStoredFunction::GetParameterCount() {
  return Parameters().Count() - (Result() != nullptr ? 1 : 0);
}

void TMySQLStoredFunction::AddParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) {
  Assert(parameter != nullptr, "TMySQLStoredFunction.AddParameter: no parameter.");
  // The load comes first, so that a result read by it is seen by the check below.
  LoadParametersFromServer();
  if (parameter->GetMode() == TXNR_ParameterMode::Result) {
    // A function has one result: a new one takes the place of the old, which stays alive among the
    // removed parameters.
    if (IXNR_RoutineParameter* previous = Result()) TakeOutParameter(previous);
  }
  TMySQLRoutine::AddParameter(std::move(parameter));
}

// The index counts arguments only, wherever the result stands. In a list of result, a, b, index 1
// gives b.
IXNR_RoutineParameter* TMySQLStoredFunction::GetParameter(int index) {
  for (int i = 0; i < Parameters().Count(); ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    if (parameter->GetMode() != TXNR_ParameterMode::Result && index-- == 0) return parameter;
  }
  return nullptr;
}

IXNR_RoutineParameter* TMySQLStoredFunction::GetReturnParameter() {
  // Called for its load alone, since Result looks only at what is already in the list.
  Parameters();
  return Result();
}

// Finds the argument by its exact name, passing over a result of the same name. An unknown name is
// an error here, and the list is then left as it was.
void TMySQLStoredFunction::MoveParameter(const std::string& parameter_name, int direction) {
  IXNR_RoutineParameter* argument = nullptr;
  for (int i = 0; i < Parameters().Count() && argument == nullptr; ++i) {
    IXNR_RoutineParameter* parameter = ParameterAt(i);
    if (parameter->GetName() == parameter_name &&
        parameter->GetMode() != TXNR_ParameterMode::Result) {
      argument = parameter;
    }
  }
  if (argument == nullptr)
    throw EAssertionFailed("MoveParameter: no argument named " + parameter_name + ".");
  MoveItem(Parameters(), argument, direction);
  MarkModified();
}

}  // namespace quelmo
