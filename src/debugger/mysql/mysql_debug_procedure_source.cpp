// A MySQL root's source object: the settings stored with it, the declared types of its
// parameters and columns, and the parse of its text.
#include <algorithm>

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

const std::string& TDebugProcedureMySQL::SessionCharacterSetClient() {
  if (!session_client_) {
    session_client_.emplace();
    // Only a utf8mb3 text can hold what utf8mb4 reads otherwise: a 4-byte character's bytes.
    // A tree built in code has no text.
    const bool has_text = SourceObject != nullptr || !SourceText.empty();
    if (has_text && (CharacterSetClient == "utf8mb3" || CharacterSetClient == "utf8")) {
      const std::string source = GetSource();
      if (std::any_of(source.begin(), source.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0xF0; })) {
        *session_client_ = "utf8mb3";
      }
    }
  }
  return *session_client_;
}

void TDebugProcedureMySQL::CloneHook(TDebugProcedure& clone) const {
  TInterpretedDebugProcedure::CloneHook(clone);
  if (auto* mysql = dynamic_cast<TDebugProcedureMySQL*>(&clone)) {
    mysql->SourceText = SourceText;
    mysql->CharacterSetClient = CharacterSetClient;
    mysql->out_functions_ = out_functions_;
  }
}

void TDebugProcedureMySQL::TakeTreeFrom(TDebugProcedure& kept) {
  TInterpretedDebugProcedure::TakeTreeFrom(kept);
  if (auto* mysql = dynamic_cast<TDebugProcedureMySQL*>(&kept)) traits_ = mysql->traits_;
}

void TDebugProcedureMySQL::TakeDefinitionFrom(TDebugProcedure& fresh) {
  TInterpretedDebugProcedure::TakeDefinitionFrom(fresh);
  if (auto* mysql = dynamic_cast<TDebugProcedureMySQL*>(&fresh)) {
    SourceText = mysql->SourceText;
    CharacterSetClient = mysql->CharacterSetClient;
    ShownDefinition = mysql->ShownDefinition;
  }
  session_client_.reset();
}

void TDebugProcedureMySQL::TakeSourceSettings(IXNR_BaseInterface& object) {
  auto* code = Supports<IMySQLStoredCode>(&object);
  if (code == nullptr) return;
  TakeRunSettings(code->GetRunSettings());
}

void TDebugProcedureMySQL::TakeRunSettings(const TMySQLRunSettings& settings) {
  SqlMode = SettableSqlMode(settings.sql_mode);
  CollationConnection = settings.collation_connection;
  CharacterSetClient = LowerAscii(settings.character_set_client);
  session_client_.reset();
  if (!settings.database_collation.empty()) {
    DatabaseCollation = settings.database_collation;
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
