// The MySQL schema's stored procedures and functions: per kind one statement for the routines
// and one for all their parameters. No body is read here: information_schema has processed its
// escapes, so a routine reads its text with SHOW CREATE when it is first needed.

#include <unordered_map>

#include "db/db_errors.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_routine_characteristics.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/mysql/mysql_type_text.h"

namespace quelmo {

namespace {

// Each type other than Function gives 'PROCEDURE'. The quotes belong to the text, which is pasted
// as it is into the WHERE clauses.
const char* RoutineTypeLiteral(TXNR_ObjectType type) {
  return type == TXNR_ObjectType::Function ? "'FUNCTION'" : "'PROCEDURE'";
}

// The declaration as the server has it; a character type with its character set and collation.
std::string ServerTypeText(const TMetadataRows& parameters, int row) {
  std::string text = parameters.Text(row, "DTD_IDENTIFIER");
  // A type without a character set has NULL here, so an "int" stays as it is, while a
  // "varchar(20)" may become "varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin".
  if (!parameters.IsNull(row, "CHARACTER_SET_NAME")) {
    text += " CHARACTER SET " + parameters.Text(row, "CHARACTER_SET_NAME");
  }
  if (!parameters.IsNull(row, "COLLATION_NAME")) {
    text += " COLLATE " + parameters.Text(row, "COLLATION_NAME");
  }
  return text;
}

}  // namespace

// With an empty name both statements cover all routines of the kind; otherwise both are narrowed
// to that one. The rows are just returned and no list of the schema is touched, which lets
// RefreshRoutine read before it drops anything.
TMySQLSchema::TRoutineRows TMySQLSchema::ReadRoutineRows(TXNR_ObjectType type,
                                                         const std::string& name) {
  const std::string kind = RoutineTypeLiteral(type);
  // The parameters start as nullopt, meaning "could not be read". That differs from a result
  // without rows, which means that no routine has parameters.
  TRoutineRows rows{Query("SELECT ROUTINE_NAME, SPECIFIC_NAME, SQL_DATA_ACCESS, IS_DETERMINISTIC, "
                          "SECURITY_TYPE, ROUTINE_COMMENT, SQL_MODE, CHARACTER_SET_CLIENT, "
                          "COLLATION_CONNECTION, DATABASE_COLLATION, DEFINER "
                          "FROM information_schema.ROUTINES WHERE " +
                          SchemaMatch("ROUTINE_SCHEMA") + " AND ROUTINE_TYPE = " + kind +
                          (name.empty() ? "" : " AND " + ExactMatch("ROUTINE_NAME", name)) +
                          " ORDER BY ROUTINE_NAME"),
                    std::nullopt};
  try {
    // SPECIFIC_NAME ties a parameter to its routine. The sort by ORDINAL_POSITION gives the
    // parameters in declared order, and FillRoutines adds them in the order of the rows.
    rows.parameters = Query(
        "SELECT SPECIFIC_NAME, ORDINAL_POSITION, PARAMETER_MODE, PARAMETER_NAME, "
        "DATA_TYPE, CHARACTER_SET_NAME, COLLATION_NAME, DTD_IDENTIFIER "
        "FROM information_schema.PARAMETERS WHERE " +
        SchemaMatch("SPECIFIC_SCHEMA") + " AND ROUTINE_TYPE = " + kind +
        (name.empty() ? "" : " AND " + ExactMatch("SPECIFIC_NAME", name)) +
        " ORDER BY SPECIFIC_NAME, ORDINAL_POSITION");
  } catch (const EDatabaseError& error) {
    // A server without the PARAMETERS view: the routines read their parameters themselves.
    if (error.SqlState() != "42S02") throw;
  }
  // After a missing view the routine rows go back with parameters still unset. Any other error has
  // been thrown on, so no caller mistakes a failed read for routines without parameters.
  return rows;
}

// Works in two passes: the first makes or refills the routine objects and notes each under its
// specific name, the second hangs the parameters on them. A non-empty `only` limits both passes to
// that routine, because the second one finds no others in the map.
void TMySQLSchema::FillRoutines(TXNR_ObjectType type, const TRoutineRows& rows,
                                const std::string& only) {
  const bool function = type == TXNR_ObjectType::Function;
  TXNR_InterfaceList* list = function ? GetFunctions() : GetProcedures();
  // Looked up by name once: a list search per row would cost a square of the list's length.
  std::unordered_map<std::string, TMySQLRoutine*> listed;
  for (int i = 0; i < list->Count(); ++i) {
    // An item of another class is stored as nullptr, and the loop below treats that like a name
    // that is not listed.
    listed.emplace(list->GetItem(i)->GetName(), dynamic_cast<TMySQLRoutine*>(list->GetItem(i)));
  }
  std::unordered_map<std::string, TMySQLRoutine*> by_specific_name;
  const TMetadataRows& routines = rows.routines;
  for (int i = 0; i < routines.Count(); ++i) {
    const std::string name = routines.Text(i, "ROUTINE_NAME");
    // The rows may come from sync_rows_, which was not read for this one name, so other routines
    // have to be passed over here.
    if (!only.empty() && name != only) continue;
    const auto found = listed.find(name);
    TMySQLRoutine* routine = found != listed.end() ? found->second : nullptr;
    // Set just for a routine made in this round; for one that was listed already it stays empty
    // when it reaches ListHeld.
    TXNR_Owned<IXNR_BaseInterface> created;
    if (routine != nullptr) {
      // The listed object is filled again in place and not replaced, so pointers to it stay good.
      routine->MarkNew();  // filled again from the rows
    } else {
      routine = Hold<TMySQLRoutine>(created, CreateSchemaObject(type));
    }
    routine->BeginLoad();
    routine->SetName(name);
    // Nothing but the exact text "NO" gives false; any other text counts as deterministic.
    routine->SetDeterministic(routines.Text(i, "IS_DETERMINISTIC") != "NO");
    routine->SetSQLDataAccess(ParseSQLDataAccess(routines.Text(i, "SQL_DATA_ACCESS")));
    routine->SetSQLSecurity(ParseSQLSecurity(routines.Text(i, "SECURITY_TYPE")));
    routine->SetComment(routines.Text(i, "ROUTINE_COMMENT"));
    routine->SetDefiner(routines.Text(i, "DEFINER"));
    // The server stores these settings with a routine and runs it under them, so a routine created
    // again under others could parse or compare text differently.
    routine->SetRunSettings({routines.Text(i, "SQL_MODE"), routines.Text(i, "CHARACTER_SET_CLIENT"),
                             routines.Text(i, "COLLATION_CONNECTION"),
                             routines.Text(i, "DATABASE_COLLATION")});
    routine->EndLoad();
    // Comes after the fill, so a new routine already has its name when it is listed.
    ListHeld(list, created);
    // Parameter rows carry the specific name and not ROUTINE_NAME, so this map is the second
    // pass's way to the object.
    by_specific_name[routines.Text(i, "SPECIFIC_NAME")] = routine;
  }
  // Without the view the routines stay listed with their properties but get no parameters here.
  if (!rows.parameters.has_value()) return;
  const TMetadataRows& parameters = *rows.parameters;
  for (int i = 0; i < parameters.Count(); ++i) {
    const auto found = by_specific_name.find(parameters.Text(i, "SPECIFIC_NAME"));
    // Skips parameters of routines that the first pass left out, and rows without a data type,
    // from which no parameter could be built.
    if (found == by_specific_name.end() || parameters.IsNull(i, "DATA_TYPE")) continue;
    TMySQLRoutine* routine = found->second;
    // Still the routine's load: its parameters are no edit of it.
    routine->BeginLoad();
    // The server describes a function's return value as the row at position 0 and counts the real
    // parameters from 1. For f(a INT) RETURNS INT, position 0 becomes the Result parameter and
    // position 1 becomes a.
    const bool result = function && parameters.Int64(i, "ORDINAL_POSITION") == 0;
    const TXNR_ParameterMode mode = result
                                        ? TXNR_ParameterMode::Result
                                        : ParseParameterMode(parameters.Text(i, "PARAMETER_MODE"));
    TXNR_Owned<IXNR_RoutineParameter> parameter = routine->CreateParameter(mode);
    const std::string type_text = parameters.Text(i, "DTD_IDENTIFIER");
    // The type text is taken apart for the single properties, while the unparsed text is also kept
    // as the datatype name.
    const TMySQLTypeText parsed =
        ParseMySQLTypeText(type_text, parameters.Text(i, "CHARACTER_SET_NAME"), this);
    parameter->BeginLoad();
    // The server gives a return value no name, so it gets a fixed one.
    parameter->SetName(result ? "RETURN_VALUE" : parameters.Text(i, "PARAMETER_NAME"));
    parameter->SetDatatype(parsed.datatype);
    parameter->SetDatatypeName(type_text);
    parameter->SetLength(parsed.length);
    parameter->SetScale(parsed.scale);
    // The MySQL properties are set through an interface of their own; a parameter that lacks it
    // keeps the common ones alone.
    if (auto* declared = dynamic_cast<IMySQLRoutineParameter*>(parameter.get())) {
      declared->SetUnsigned(parsed.is_unsigned);
      declared->SetZerofill(parsed.zerofill);
      declared->SetServerTypeText(ServerTypeText(parameters, i));
    }
    parameter->EndLoad();
    routine->AddParameter(std::move(parameter));
    routine->EndLoad();
  }
}

// Uses the rows in sync_rows_ while they are present and so sends no statement; otherwise it reads
// this one routine from the server.
void TMySQLSchema::LoadRoutine(TXNR_ObjectType type, const std::string& name) {
  if (sync_rows_.has_value()) {
    FillRoutines(type, *sync_rows_, name);
  } else {
    FillRoutines(type, ReadRoutineRows(type, name), name);
  }
}

// Answers true if the base class reported the refresh as done and the server still has the
// routine.
bool TMySQLSchema::RefreshRoutine(TXNR_ObjectType type, const std::string& name) {
  // Read first: a failed read leaves the routine as it was.
  const TRoutineRows rows = ReadRoutineRows(type, name);
  // The base class is named explicitly: a plain DoRefreshFunction or DoRefreshProcedure would
  // reach the overrides below, which call this method again without end.
  const bool listed = type == TXNR_ObjectType::Function ? TXNR_Schema::DoRefreshFunction(name)
                                                        : TXNR_Schema::DoRefreshProcedure(name);
  // The server no longer has the routine. The base refresh has run by now, and there is nothing to
  // fill it with.
  if (rows.routines.Count() == 0) return false;
  FillRoutines(type, rows, name);
  return listed;
}

// The empty name stands for all procedures, both in the statements and in the filter of
// FillRoutines. If the options exclude procedures, no statement is sent.
void TMySQLSchema::DoLoadProcedures() {
  if (!options_.SupportsObjectType(TXNR_ObjectType::Procedure)) return;
  FillRoutines(TXNR_ObjectType::Procedure, ReadRoutineRows(TXNR_ObjectType::Procedure, {}), {});
}

// The same path as for procedures; just the type differs, and with it the list that is filled and
// the handling of position 0.
void TMySQLSchema::DoLoadFunctions() {
  if (!options_.SupportsObjectType(TXNR_ObjectType::Function)) return;
  FillRoutines(TXNR_ObjectType::Function, ReadRoutineRows(TXNR_ObjectType::Function, {}), {});
}

void TMySQLSchema::DoLoadProcedure(const std::string& name) {
  LoadRoutine(TXNR_ObjectType::Procedure, name);
}

void TMySQLSchema::DoLoadFunction(const std::string& name) {
  LoadRoutine(TXNR_ObjectType::Function, name);
}

bool TMySQLSchema::DoRefreshProcedure(const std::string& name) {
  return RefreshRoutine(TXNR_ObjectType::Procedure, name);
}

bool TMySQLSchema::DoRefreshFunction(const std::string& name) {
  return RefreshRoutine(TXNR_ObjectType::Function, name);
}

}  // namespace quelmo
