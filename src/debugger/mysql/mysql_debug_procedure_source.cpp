// A MySQL root's source object: the settings stored with it, the declared types of its
// parameters and columns, and the parse of its text.
#include "debugger/debug_exceptions.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_declared_type.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_sql_mode.h"
#include "schema/schema_interface_support.h"

namespace quelmo {

namespace {

TMySQLTreeParser& TreeParser() {
  static TMySQLTreeParser parser;
  return parser;
}

}  // namespace

void SetMySQLTreeParser(TMySQLTreeParser parser) {
  TreeParser() = std::move(parser);
}

void TDebugProcedureMySQL::BuildTree() {
  if (!TreeParser()) TDebugProcedure::BuildTree();
  // Under ORACLE the server reads a routine in another grammar, which the parser does not know.
  if (SqlModeHas(SqlMode, "ORACLE")) {
    throw EDebuggerError("The sql_mode ORACLE of " + RoutineName +
                         " is not supported by the debugger.");
  }
  SourceInfoList.clear();
  Hints.clear();
  traits_.reset();
  TreeParser()(*this, GetSource());
}

std::string TDebugProcedureMySQL::GetSource() {
  if (SourceObject == nullptr && !SourceText.empty()) return SourceText;
  return TDebugProcedure::GetSource();
}

void TDebugProcedureMySQL::CloneHook(TDebugProcedure& clone) const {
  TInterpretedDebugProcedure::CloneHook(clone);
  if (auto* mysql = dynamic_cast<TDebugProcedureMySQL*>(&clone)) {
    mysql->SourceText = SourceText;
    mysql->out_functions_ = out_functions_;
  }
}

void TDebugProcedureMySQL::TakeTreeFrom(TDebugProcedure& kept) {
  TInterpretedDebugProcedure::TakeTreeFrom(kept);
  if (auto* mysql = dynamic_cast<TDebugProcedureMySQL*>(&kept)) traits_ = mysql->traits_;
}

void TDebugProcedureMySQL::TakeSourceSettings(IXNR_BaseInterface& object) {
  auto* code = Supports<IMySQLStoredCode>(&object);
  if (code == nullptr) return;
  const TMySQLRunSettings& settings = code->GetRunSettings();
  TakeRunSettings(settings.sql_mode, settings.collation_connection, settings.database_collation);
}

void TDebugProcedureMySQL::TakeRunSettings(const std::string& sql_mode,
                                           const std::string& collation_connection,
                                           const std::string& database_collation) {
  SqlMode = SettableSqlMode(sql_mode);
  CollationConnection = collation_connection;
  if (!database_collation.empty()) {
    DatabaseCollation = database_collation;
    // A collation's name begins with its character set's ("latin1_swedish_ci", "binary").
    DatabaseCharacterSet = DatabaseCollation.substr(0, DatabaseCollation.find('_'));
  }
}

TDebugDatatype TDebugProcedureMySQL::DeclaredTypeOf(IXNR_BaseInterface& parameter_or_column) {
  TDebugDatatype generic = TDebugProcedure::DeclaredTypeOf(parameter_or_column);
  std::string server_text;
  std::string character_set;
  std::string collation;
  if (auto* parameter = Supports<IMySQLRoutineParameter>(&parameter_or_column)) {
    server_text = parameter->GetServerTypeText();
  } else if (auto* column = Supports<IMySQLColumn>(&parameter_or_column)) {
    server_text = column->GetServerTypeText();
    character_set = column->GetCharacterSet();
    collation = column->GetCollation();
  }
  if (server_text.empty()) return generic;
  TDebugDatatype type = MySQLDeclaredType(server_text);
  if (type.DataType == TXNR_Datatype::Unknown) return generic;
  // A column's text may leave out what the table's defaults give it.
  const bool textual = IsStringDatatype(type.DataType) || type.DataType == TXNR_Datatype::Enum ||
                       type.DataType == TXNR_Datatype::Set;
  if (textual && type.CharacterSet.empty()) type.CharacterSet = character_set;
  if (textual && type.Collation.empty()) type.Collation = collation;
  return type;
}

}  // namespace quelmo
