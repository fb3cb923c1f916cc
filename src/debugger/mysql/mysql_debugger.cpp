/*
 * Makes the roots the engine steps through and keeps them equal to the server's definitions. A
 * root is built from a schema model object or from a definition read by query, and Equip gives it
 * the debugging connection. FindAndOpenRoutine hands a routine that is already open or in the
 * model to AsOnServer, which has ReadAgain replace a changed definition; checked_ holds the
 * answers until ResetExecute. The session methods read the user's settings and write them back, so
 * that debugging leaves them as they were.
 */
#include "debugger/mysql/mysql_debugger.h"

#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_literal_writer.h"
#include "db/savepoint.h"
#include "db/transaction.h"
#include "debugger/debug_exceptions.h"
#include "debugger/mysql/mysql_conditions.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debug_trigger.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "debugger/mysql/mysql_shown_definition.h"
#include "debugger/mysql/mysql_variable_literal.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/interface_list.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_interface_support.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// "PROCEDURE ... does not exist"
constexpr int kNoSuchRoutine = 1305;

}  // namespace

// Raises EDebuggerError for null and for an object that is neither a trigger, a procedure nor a
// function. A trigger's root loads row variables where a routine's root loads parameters.
std::unique_ptr<TDebugProcedure> TMySQLDebugger::DoCreateDebugProcedure(IXNR_SchemaObject* object) {
  if (object == nullptr) throw EDebuggerError("No object to debug assigned.");
  if (auto* trigger = Supports<IXNR_Trigger>(object)) {
    auto root = std::make_unique<TDebugTriggerMySQL>();
    root->SetSourceObject(object);
    root->LoadRowVariables(*trigger);
    return Equip(std::move(root));
  }
  if (Supports<IXNR_StoredProcedure>(object) == nullptr &&
      Supports<IXNR_StoredFunction>(object) == nullptr) {
    throw EDebuggerError("Unknown DebuggerType in TMySQLDebugger.DoCreateDebugProcedure.");
  }
  auto root = std::make_unique<TDebugProcedureMySQL>();
  root->SetSourceObject(object);
  root->LoadParameters(object);
  return Equip(std::move(root));
}

std::unique_ptr<TDebugProcedureMySQL> NewMySQLRoutineRoot(
    const TMySQLRoutineDefinition& definition) {
  auto root = std::make_unique<TDebugProcedureMySQL>();
  root->RoutineName = definition.Name;
  root->SchemaName = definition.Schema;
  // The four settings go by position, so they must stay in this order.
  root->TakeRunSettings({definition.SqlMode, definition.CharacterSetClient,
                         definition.CollationConnection, definition.DatabaseCollation});
  root->SourceText = definition.Body;
  root->ShownDefinition = definition.ShownDefinition;
  // Declared order: argument i goes to the i-th parameter as written.
  std::int32_t position = 0;
  for (const auto& parameter : definition.Parameters) {
    TDebugVariable& variable = root->AddVariable();
    // Only the datatype part of the variable is assigned; the name, kind and position are set
    // separately below.
    static_cast<TDebugDatatype&>(variable) = MySQLDeclaredType(parameter.TypeText);
    variable.Name = parameter.Name;
    variable.Kind = parameter.Kind;
    // The result takes 0 and does not advance the counter: for f(a, b) the positions are a = 1, b
    // = 2 and the result 0.
    variable.Position = parameter.Kind == TDebugVariableKind::FunctionResult ? 0 : ++position;
  }
  return root;
}

std::unique_ptr<TDebugProcedure> TMySQLDebugger::CreateRoot(
    const TMySQLRoutineDefinition& definition) {
  return Equip(NewMySQLRoutineRoot(definition));
}

std::unique_ptr<TDebugProcedure> TMySQLDebugger::Equip(std::unique_ptr<TDebugProcedureMySQL> root) {
  // Without a debugging connection the root's own Connection is left alone.
  if (connection_ != nullptr) root->Connection = connection_;
  return root;
}

// A kind of 10 asks for a function and 0 leaves the type open when the open routines are searched.
// Past that search, every kind but 10 is looked up as a procedure. The result is null when the
// server has no such routine.
TDebugProcedure* TMySQLDebugger::FindAndOpenRoutine(std::string_view name,
                                                    std::string_view schema_name, int kind) {
  TCommandGuard guard(*this);
  const bool function = kind == 10;
  const TXNR_ObjectType type = kind == 0  ? TXNR_ObjectType::Unknown
                               : function ? TXNR_ObjectType::Function
                                          : TXNR_ObjectType::Procedure;
  if (TDebugProcedure* open = FindOpenProcedure(name, schema_name, type)) return AsOnServer(*open);
  // The debugged schema's routines come from the model, as the user sees them.
  IXNR_Schema* schema = OuterProcedure != nullptr ? OuterProcedure->Schema : nullptr;
  // The schema name must match exactly, while the routine's name is compared without regard to
  // ASCII case.
  if (schema != nullptr && schema->GetName() == schema_name) {
    TXNR_InterfaceList* list = function ? schema->GetFunctions() : schema->GetProcedures();
    for (int i = 0; list != nullptr && i < list->Count(); ++i) {
      auto* object = dynamic_cast<IXNR_SchemaObject*>(list->GetItem(i));
      // The model may have read it long before.
      if (object != nullptr && SameTextAscii(object->GetName(), name)) {
        return AsOnServer(*OpenObject(object));
      }
    }
  }
  // Also reached when the debugged schema's list lacks the name, so a routine created after the
  // model was read is still found.
  return OpenFromServer(std::string(schema_name), std::string(name), function);
}

void TMySQLDebugger::ResetExecute() {
  TInterpretedDebugger::ResetExecute();
  checked_.clear();
}

TDebugProcedure* TMySQLDebugger::AsOnServer(TDebugProcedure& open) {
  if (const auto known = checked_.find(&open); known != checked_.end()) {
    // A routine found missing earlier in the run stays null without asking the server again.
    return known->second ? &open : nullptr;
  }
  auto* root = dynamic_cast<TDebugProcedureMySQL*>(&open);
  // A running routine keeps the text it runs.
  if (root == nullptr || root->IsTrigger() || CallStack.FindByProcedure(&open) != nullptr) {
    checked_[&open] = true;
    return &open;
  }
  Assert(connection_ != nullptr, "No debugging connection");
  const bool function = open.RoutineObjectType() == TXNR_ObjectType::Function;
  TShownCode shown;
  try {
    const std::unique_ptr<TXNR_Cursor> cursor = connection_.load()->CreateCursor();
    shown = ReadShownCode(*cursor, function ? "FUNCTION" : "PROCEDURE", open.SchemaName,
                          open.RoutineName);
  } catch (const EDatabaseError& error) {
    // Only this error means that the routine is gone. Other database errors must go on, or a
    // failed read would pass for a dropped routine.
    if (error.ErrorNumber() != kNoSuchRoutine) throw;
    checked_[&open] = false;
    return nullptr;
  } catch (const EXNR& error) {
    throw EDebuggerError(error.what());
  }
  if (HoldsShownDefinition(*root, shown)) {
    // Recorded even when nothing changed, because a root made from a model object may have no
    // signature yet.
    root->ShownDefinition = ShownSignature(shown);
  } else {
    ReadAgain(*root, shown);
  }
  // Reached only when the comparison and a possible new read succeeded. If ReadAgain raises, no
  // answer is kept and the next lookup compares again.
  checked_[&open] = true;
  return &open;
}

// Builds and prepares a second root from the server's definition, then moves that definition into
// the open one. The open object itself stays, so pointers to it, such as the keys of checked_,
// remain valid.
void TMySQLDebugger::ReadAgain(TDebugProcedureMySQL& open, const TShownCode& shown) {
  const bool function = open.RoutineObjectType() == TXNR_ObjectType::Function;
  std::unique_ptr<TDebugProcedure> fresh;
  if (auto* object = dynamic_cast<IXNR_SchemaObject*>(open.SourceObject)) {
    // The model holds it as the server does again: the tree and every other view show it so.
    if (IXNR_Schema* schema = object->GetSchema()) schema->ReloadSchemaObject(object);
    fresh = DoCreateDebugProcedure(object);
  } else {
    const std::optional<TMySQLRoutineDefinition> definition =
        ReadRoutineDefinition(*connection_, open.SchemaName, open.RoutineName, function);
    // The routine existed when AsOnServer read it, but it can be dropped between that read and
    // this one.
    if (!definition) {
      throw EDebuggerError("The routine " + open.SchemaName + "." + open.RoutineName +
                           " was dropped on the server while it was read.");
    }
    fresh = CreateRoot(*definition);
  }
  auto& mysql = dynamic_cast<TDebugProcedureMySQL&>(*fresh);
  // A root made by CreateRoot brings its signature along; one made from the model gets it from the
  // text just read.
  if (mysql.ShownDefinition.empty()) mysql.ShownDefinition = ShownSignature(shown);
  fresh->Debugger = this;
  fresh->Transaction = Transaction;
  // Prepared before the open routine takes anything over: if this raises, the open root still has
  // its old definition.
  fresh->Prepare();
  open.TakeDefinitionFrom(*fresh);
  std::vector<TBreakPointInfo*> lost;
  for (const auto& breakpoint : open.Breakpoints) {
    breakpoint->Statement = open.FindStatementAtLine(breakpoint->Line);
    if (breakpoint->Statement == nullptr) lost.push_back(breakpoint.get());
  }
  for (TBreakPointInfo* breakpoint : lost) DeleteBreakpoint(breakpoint);
  FireMessage(open, nullptr, "Message",
              "The definition of " + open.SchemaName + "." + open.RoutineName +
                  " changed on the server since it was read: it is read again.");
  if (OnRoutineReloaded) OnRoutineReloaded(&open, nullptr);
}

void TMySQLDebugger::PrepareRoutine(const std::string& schema, const std::string& name,
                                    bool function) {
  TCommandGuard guard(*this);
  Assert(Transaction != nullptr, "Cannot prepare debugger internals, no Transaction assigned.");
  Assert(OuterProcedure == nullptr,
         "OuterProcedure assigned, has PrepareInternals already been called?");
  // Must be set before the callback below runs, because OpenFromServer asserts that there is a
  // connection.
  connection_ = Transaction->GetConnection();
  PrepareOuterRoutine([&] {
    TDebugProcedure* routine = OpenFromServer(schema, name, function);
    if (routine == nullptr)
      throw EDebuggerError("No routine " + schema + "." + name + " to debug.");
    return routine;
  });
}

TDebugProcedure* TMySQLDebugger::OpenFromServer(const std::string& schema, const std::string& name,
                                                bool function) {
  Assert(connection_ != nullptr, "No debugging connection");
  const std::optional<TMySQLRoutineDefinition> definition =
      ReadRoutineDefinition(*connection_, schema, name, function);
  if (!definition) return nullptr;
  // The debugger owns the root from here on; the plain pointer serves the caller and is the key in
  // checked_.
  TDebugProcedure* routine = AdoptRoutine(CreateRoot(*definition));
  checked_[routine] = true;  // read just now
  return routine;
}

// Combines three reads: the settings from ROUTINES, the parameters from PARAMETERS, and the body
// with its client character set from SHOW CREATE. Only a missing ROUTINES row gives an empty
// result; a failure to read the body raises EDebuggerError.
std::optional<TMySQLRoutineDefinition> TMySQLDebugger::ReadRoutineDefinition(
    TXNR_Connection& connection, const std::string& schema, const std::string& name,
    bool function) {
  TXNR_MySQLConnection& mysql = XNR_AsMySQLConnection(&connection);
  mysql::TMySQLClient& client = mysql.Client();
  const mysql::TMySQLLiteralWriter& writer = mysql.LiteralWriter();
  const std::string type = function ? "'FUNCTION'" : "'PROCEDURE'";
  // Schema names compare exactly; routine names as the server compares them.
  const mysql::TMySQLOutcome routine = client.Query(
      "SELECT ROUTINE_NAME, SQL_MODE, COLLATION_CONNECTION, DATABASE_COLLATION FROM "
      "information_schema.ROUTINES WHERE BINARY ROUTINE_SCHEMA = " +
      writer.Text(schema) + " AND ROUTINE_NAME = " + writer.Text(name) +
      " AND ROUTINE_TYPE = " + type);
  if (routine.results.empty() || routine.results[0].rows.empty()) return std::nullopt;
  const mysql::TMySQLRow& row = routine.results[0].rows[0];
  TMySQLRoutineDefinition definition;
  definition.Schema = schema;
  // The server's spelling replaces the caller's: a request for "GETTOTAL" may find "GetTotal", and
  // the reads below use that name.
  definition.Name = row.at(0).value_or(name);
  definition.IsFunction = function;
  definition.SqlMode = row.at(1).value_or("");
  definition.CollationConnection = row.at(2).value_or("");
  definition.DatabaseCollation = row.at(3).value_or("");
  // A function's result has position 0. The first sort key is 1 for it and 0 for the others, so
  // positions 0, 1, 2 arrive as 1, 2, 0, and the result comes last as the definition requires.
  const mysql::TMySQLOutcome parameters = client.Query(
      "SELECT PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER, ORDINAL_POSITION, "
      "CHARACTER_SET_NAME, COLLATION_NAME FROM "
      "information_schema.PARAMETERS WHERE BINARY SPECIFIC_SCHEMA = " +
      writer.Text(schema) + " AND SPECIFIC_NAME = " + writer.Text(definition.Name) +
      " AND ROUTINE_TYPE = " + type +
      // Every row, whatever sql_select_limit the user's session has.
      " ORDER BY ORDINAL_POSITION = 0, ORDINAL_POSITION LIMIT 18446744073709551615");
  for (const mysql::TMySQLRow& parameter : parameters.results.at(0).rows) {
    TMySQLRoutineDefinition::TParameter defined;
    // DTD_IDENTIFIER leaves out the character set and collation a text parameter has.
    defined.TypeText = parameter.at(2).value_or("");
    // Both parts are NULL for a type without text. Otherwise "varchar(20)" becomes, for example,
    // "varchar(20) CHARACTER SET latin1 COLLATE latin1_bin", which MySQLDeclaredType later reads
    // as one type.
    if (parameter.at(4)) defined.TypeText += " CHARACTER SET " + *parameter.at(4);
    if (parameter.at(5)) defined.TypeText += " COLLATE " + *parameter.at(5);
    if (parameter.at(3) == "0") {
      // The result has no name of its own, so its variable is named after the function.
      defined.Name = definition.Name;
      defined.Kind = TDebugVariableKind::FunctionResult;
    } else {
      defined.Name = parameter.at(1).value_or("");
      const std::string mode = parameter.at(0).value_or("IN");
      // A missing mode, or one other than OUT and INOUT, counts as IN.
      defined.Kind = mode == "OUT"     ? TDebugVariableKind::Out
                     : mode == "INOUT" ? TDebugVariableKind::InOut
                                       : TDebugVariableKind::In;
    }
    definition.Parameters.push_back(defined);
  }
  // The text as the server keeps it, also where the connection's character set would change it.
  TShownCode shown;
  try {
    const std::unique_ptr<TXNR_Cursor> cursor = connection.CreateCursor();
    shown = ReadShownCode(*cursor, function ? "FUNCTION" : "PROCEDURE", schema, definition.Name);
  } catch (const EXNR& error) {
    throw EDebuggerError(error.what());
  }
  definition.CharacterSetClient = shown.character_set_client;
  definition.ShownDefinition = ShownSignature(shown);
  // The body is found under the routine's own sql_mode, since a mode such as ANSI_QUOTES changes
  // how the text reads.
  definition.Body = ExtractRoutineBody(shown.statement, definition.SqlMode);
  return definition;
}

bool TMySQLDebugger::IsCancelledStatement(const EDatabaseError& error) const {
  return static_cast<unsigned>(error.ErrorNumber()) == kQueryInterrupted;
}

TMySQLDebugger::TSessionSettings TMySQLDebugger::ReadSessionSettings() {
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection_).Client();
  const mysql::TMySQLOutcome read =
      client.Query("SELECT @@SESSION.sql_mode, @@SESSION.collation_connection, DATABASE(), "
                   "@@SESSION.sql_select_limit, @@SESSION.max_error_count, "
                   "@@SESSION.character_set_client");
  // The indexes below follow the SELECT list, where character_set_client comes last. DATABASE() is
  // NULL when the session has no default database, and the setting then stays empty.
  const mysql::TMySQLRow& row = read.results.at(0).rows.at(0);
  // Written back into SQL later: digits only.
  const auto number = [](const std::optional<std::string>& text) -> std::string {
    // "500" is returned as it is; NULL, an empty text or "-1" gives DEFAULT, which SET accepts in
    // place of a number.
    if (!text || text->empty() || text->find_first_not_of("0123456789") != std::string::npos) {
      return "DEFAULT";
    }
    return *text;
  };
  TSessionSettings settings;
  settings.SqlMode = row.at(0).value_or("");
  settings.CharacterSetClient = row.at(5).value_or("utf8mb4");
  settings.CollationConnection = row.at(1).value_or("");
  settings.Database = row.at(2);
  settings.SelectLimit = number(row.at(3));
  settings.MaxErrorCount = number(row.at(4));
  return settings;
}

void TMySQLDebugger::WriteSessionSettings(const TSessionSettings& settings) {
  TXNR_MySQLConnection& mysql = XNR_AsMySQLConnection(connection_);
  const mysql::TMySQLLiteralWriter& writer = mysql.LiteralWriter();
  // One SET carries all the variables, so the server applies either all of them or none. The two
  // limits go in without quotes, which is why ReadSessionSettings lets only digits or DEFAULT
  // through.
  mysql.Client().Query("SET SESSION character_set_client = " +
                       writer.Text(settings.CharacterSetClient) +
                       ", sql_mode = " + writer.Text(settings.SqlMode) +
                       ", collation_connection = " + writer.Text(settings.CollationConnection) +
                       ", sql_select_limit = " + settings.SelectLimit +
                       ", max_error_count = " + settings.MaxErrorCount);
  // USE cannot return a session to having no database, so without a saved one the current database
  // stays selected.
  if (settings.Database) mysql.Client().Query("USE " + QuoteMySQLIdentifier(*settings.Database));
}

void TMySQLDebugger::SaveSessionSettings() {
  if (connection_ != nullptr) saved_session_ = ReadSessionSettings();
}

void TMySQLDebugger::RestoreSessionSettings() {
  if (connection_ == nullptr || !saved_session_) return;
  const TSessionSettings saved = *saved_session_;
  // Cleared before the write, so the saved settings are used once: a second call does nothing,
  // even if this write raises.
  saved_session_.reset();
  WriteSessionSettings(saved);
}

// Runs the evaluation so that neither its transactional changes nor its session settings remain.
// The order matters: read the settings, open a savepoint or transaction, evaluate, undo, write the
// settings back, and only then pass on a failure.
void TMySQLDebugger::KeepSessionAround(const std::function<void()>& evaluation) {
  Assert(connection_ != nullptr, "No debugging connection");
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection_).Client();
  const TSessionSettings user = ReadSessionSettings();
  // What the evaluation writes (a function it calls) goes again: inside the user's transaction
  // back to a savepoint, else with a transaction of its own.
  const bool in_transaction = client.InTransaction();
  const TSavepoint savepoint(TSavepointScope::Evaluation,
                             [&client](const std::string& sql) { client.Query(sql); });
  // START TRANSACTION would commit a transaction the user has open, so inside one a savepoint is
  // used instead.
  if (in_transaction)
    savepoint.Set();
  else
    client.Query("START TRANSACTION");
  std::exception_ptr failure;
  try {
    evaluation();
  } catch (...) {
    // Held back so that the undo and the settings below are also carried out after a failed
    // evaluation.
    failure = std::current_exception();
  }
  try {
    if (in_transaction) {
      savepoint.RollBack();
      savepoint.Release();
    } else {
      client.Query("ROLLBACK");
    }
  } catch (const mysql::EMyError& error) {
    // The server ended the transaction itself (a deadlock): no savepoint is left to go back to.
    if (!error.FromServer()) throw;
  }
  // Comes after the rollback, which does not bring back session variables or the default database.
  WriteSessionSettings(user);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quelmo
