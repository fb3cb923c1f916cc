#pragma once

// MySQL stored procedures and functions with their parameters. The schema fills their
// characteristics, run settings and parameters from information_schema; the body is read with
// SHOW CREATE when it is first needed (information_schema has processed its escapes).

#include <string>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_grant_holder.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_object.h"
#include "schema/mysql/mysql_routine_parameter.h"
#include "schema/mysql/mysql_routine_text.h"

namespace quelmo {

// What procedures and functions share: characteristics, run settings, body and parameters.
class TMySQLRoutine : public TMySQLDBObject,
                      public TMySQLGrantableHolder,
                      public virtual IXNR_Routine,
                      public virtual IMySQLStoredCode,
                      public virtual IXNR_CommentedObject,
                      public virtual IXNR_DropSupport {
 public:
  TMySQLRoutine();

  // Empties the body and the parameters (kept alive: callers may hold them); the next use
  // of the parameters loads them again.
  void MarkNew() override;

  TXNR_SQLDataAccess GetSQLDataAccess() override { return data_access_; }
  void SetSQLDataAccess(TXNR_SQLDataAccess access) override { StoreChanged(data_access_, access); }
  TXNR_SQLSecurity GetSQLSecurity() override { return security_; }
  void SetSQLSecurity(TXNR_SQLSecurity security) override { StoreChanged(security_, security); }
  bool GetDeterministic() override { return deterministic_; }
  void SetDeterministic(bool value) override { StoreChanged(deterministic_, value); }
  TXNR_Owned<IXNR_RoutineParameter> CreateParameter(TXNR_ParameterMode mode) override;
  // Appends it and marks the routine modified.
  void AddParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) override;
  void RemoveParameter(IXNR_RoutineParameter* parameter) override;
  // A procedure: for In and InOut the input parameters by name (exact), then for Out and
  // InOut the output parameters. A function: the last argument of that name and mode, else
  // for Result the result.
  IXNR_RoutineParameter* FindParameter(const std::string& name, TXNR_ParameterMode mode) override;

  // Servers that have information_schema.PARAMETERS give the parameters with the routine.
  // Older ones do not: the first use of a parameter reads them from SHOW CREATE, parsed under
  // the routine's sql_mode. A failed read keeps no parameter and the next use reads again.
  void LoadParametersFromServer();
  // A function gets a result without a datatype until one is added.
  void EnsureParameterLists();
  // Moves every parameter to the removed ones; the next use loads them again.
  void ClearParameters();
  // Parameters taken out of the routine, alive until the routine is freed: the debugger and
  // the user interface may still hold them.
  const TXNR_InterfaceList& RemovedParameters() const { return removed_parameters_; }

  const TMySQLRunSettings& GetRunSettings() override { return run_settings_; }
  void SetRunSettings(const TMySQLRunSettings& settings) override { run_settings_ = settings; }
  std::string GetDefiner() override { return definer_; }
  void SetDefiner(const std::string& definer) override { definer_ = definer; }

  std::string GetComment() override { return comment_; }
  // Stored trimmed (loaded as the server has it); another text marks the routine modified.
  void SetComment(const std::string& comment) override;
  // "ALTER PROCEDURE name" + the characteristics in ALTER form.
  std::string GetAlterStatement() override;
  // The characteristics, one per line ending in CR LF. The ALTER form writes only the comment,
  // always; otherwise only those that differ from the server's defaults, and a non-empty
  // comment. The comment goes through the connection's literal writer, so it is escaped for
  // the session's sql_mode (the routine must be in a schema with a connection).
  std::string GetCharacteristicsText(bool alter_form);
  // The statement that makes the routine again, parameters declared as the server has them.
  std::string GetCreateStatement();
  // The name checks, then the body and each parameter; a function also its result's type.
  const TXNR_ValidationMessages& Validate() override;
  // "DROP PROCEDURE IF EXISTS name" ("DROP FUNCTION ...").
  std::string GetDropStatement() override;
  bool CanBeDropped() override { return true; }
  // kDDLDropFirst: the drop; then unless kDDLRoutineDropOnly: with kDDLRoutineCreateOnly the
  // CREATE statement, else with kDDLModified the drop and the CREATE statement, else with
  // kDDLCreate the CREATE statement. kDDLTerminator ends each with a line "/".
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  // An independent copy: characteristics, settings, text and a copy of each parameter.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  // Takes the source's characteristics, settings and text; from a clone also its parameters.
  void Assign(IXNR_BaseInterface* source) override;
  // The object file: name and text (parameters and characteristics are not kept). Loading a
  // foreign or damaged file raises its message and leaves the routine as it was.
  void SaveToXMLFile(const std::string& file_name) override;
  void LoadFromXMLFile(const std::string& file_name) override;

  // The body as the server keeps it, byte for byte, read with SHOW CREATE on first use (EXNR
  // naming the routine when the user may not see it). The debugger runs this text.
  std::string GetSourceText();
  // The body's lines, for display; joined by line feeds when set.
  TXNR_StringList GetSourceLines();
  // Stored as given; a text that differs from the present one when both are trimmed (or one
  // set before the present text was read) marks the routine modified.
  void SetSourceLines(const TXNR_StringList& source);

 protected:
  // All parameters in declared order (a function's result among them), loaded first.
  TXNR_InterfaceList& Parameters();
  // The same without loading: what the routine has so far.
  TXNR_InterfaceList& ParametersSoFar() { return parameters_; }
  IXNR_RoutineParameter* ParameterAt(int index);
  IXNR_RoutineParameter* Result();
  // Out of the list and into the removed parameters, without a modified mark.
  void TakeOutParameter(IXNR_RoutineParameter* parameter);
  // Into the list as this routine's, without a modified mark.
  void AppendParameter(TXNR_Owned<IXNR_RoutineParameter> parameter);
  // Whether the schema's loader gives the parameters (information_schema.PARAMETERS).
  virtual bool ParametersComeWithTheLoad();

 private:
  // Copies the parameters of the source (loaded first) into this routine's emptied lists.
  void CopyParameters(TMySQLRoutine& source);
  // Reads the parameters from the server's CREATE statement.
  void ReadParametersFromCreateStatement();

  TXNR_SQLDataAccess data_access_ = TXNR_SQLDataAccess::ContainsSQL;
  TXNR_SQLSecurity security_ = TXNR_SQLSecurity::Definer;
  bool deterministic_ = false;
  TStoredCodeText source_;
  std::string comment_;
  TMySQLRunSettings run_settings_;
  std::string definer_;
  TXNR_InterfaceList parameters_;
  TXNR_InterfaceList removed_parameters_;
  bool parameters_loaded_ = false;
};

class TMySQLStoredProcedure : public TMySQLRoutine, public virtual IMySQLStoredProcedure {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Procedure; }
  std::string GetLanguage() override { return "SQL"; }
  void SetLanguage(const std::string&) override {}

  TXNR_StringList GetSource() override { return GetSourceLines(); }
  void SetSource(const TXNR_StringList& source) override { SetSourceLines(source); }
  std::string GetHeader(bool with_name) override;
  int GetParameterCount() override { return Parameters().Count(); }
  int GetInputParameterCount() override;
  int GetOutputParameterCount() override;
  IXNR_RoutineParameter* GetParameter(int index) override { return ParameterAt(index); }
  IXNR_RoutineParameter* GetInputParameter(int index) override;
  IXNR_RoutineParameter* GetOutputParameter(int index) override;
  bool GetReservedProcFlag1() override { return false; }
  bool GetReservedProcFlag2() override { return false; }
  std::string GetSourceText() override { return TMySQLRoutine::GetSourceText(); }
  void MoveParameter(IXNR_RoutineParameter* parameter, int direction) override;

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLStoredProcedure>();
  }

 private:
  // The index-th parameter whose mode passes the test, nullptr past the last.
  IXNR_RoutineParameter* NthParameter(int index, bool output);
};

class TMySQLStoredFunction : public TMySQLRoutine, public virtual IXNR_StoredFunction {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Function; }

  TXNR_StringList GetSource() override { return GetSourceLines(); }
  void SetSource(const TXNR_StringList& source) override { SetSourceLines(source); }
  std::string GetHeader(bool with_name) override;
  // The arguments, without the result.
  int GetParameterCount() override;
  // A result replaces the one before, which joins the removed parameters.
  void AddParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) override;
  IXNR_RoutineParameter* GetParameter(int index) override;
  IXNR_RoutineParameter* GetReturnParameter() override;
  bool GetReservedFuncFlag1() override { return false; }
  void SetReservedFuncFlag1(bool) override {}
  bool GetReservedFuncFlag2() override { return false; }
  void MoveParameter(const std::string& parameter_name, int direction) override;

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLStoredFunction>();
  }
};

}  // namespace quelmo
