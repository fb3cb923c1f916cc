#pragma once

// MySQL stored procedures and functions with their parameters. The schema fills their
// characteristics, run settings and parameters from information_schema; the body is read with
// SHOW CREATE when it is first needed (information_schema has processed its escapes).

#include <string>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_grant_holder.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_object.h"
#include "schema/mysql/mysql_routine_text.h"

namespace quelmo {

class TMySQLRoutineParameter : public TMySQLObject, public virtual IMySQLRoutineParameter {
 public:
  explicit TMySQLRoutineParameter(TXNR_ParameterMode mode = TXNR_ParameterMode::In) : mode_(mode) {}

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Parameter; }
  IXNR_Routine* GetRoutine() override { return routine_; }
  void SetRoutine(IXNR_Routine* routine) override { routine_ = routine; }
  TXNR_Datatype GetDatatype() override { return datatype_; }
  void SetDatatype(TXNR_Datatype datatype) override { datatype_ = datatype; }
  // The type text as the server wrote it ("varchar(20)", "inet6").
  std::string GetDatatypeName() override { return datatype_name_; }
  void SetDatatypeName(const std::string& name) override { datatype_name_ = name; }
  std::string GetDatatypeDisplayName() override { return datatype_name_; }
  void SetDatatypeByName(const std::string& name) override { datatype_name_ = name; }
  std::string GetDatatypeText() override { return datatype_name_; }
  void SetMode(TXNR_ParameterMode mode) override { mode_ = mode; }
  TXNR_ParameterMode GetMode() override { return mode_; }
  std::string GetObjectTypeName() override { return {}; }
  void SetObjectTypeName(const std::string&) override {}
  std::string GetReservedParamText1() override { return reserved_text1_; }
  void SetReservedParamText1(const std::string& text) override { reserved_text1_ = text; }
  std::string GetReservedParamText2() override { return {}; }
  void SetReservedParamText2(const std::string&) override {}
  std::string GetLength() override { return length_; }
  void SetLength(const std::string& length) override { length_ = length; }
  std::string GetScale() override { return scale_; }
  void SetScale(const std::string& scale) override { scale_ = scale; }
  std::string GetReservedParamText3() override { return reserved_text3_; }
  void SetReservedParamText3(const std::string& text) override { reserved_text3_ = text; }
  std::string GetDefaultText() override { return default_text_; }
  void SetDefaultText(const std::string& text) override { default_text_ = text; }
  // The name checks; a datatype, and a character type's integer length.
  const TXNR_ValidationMessages& Validate() override;
  bool GetUnsigned() override { return unsigned_; }
  void SetUnsigned(bool value) override { unsigned_ = value; }
  bool GetZerofill() override { return zerofill_; }
  void SetZerofill(bool value) override { zerofill_ = value; }
  std::string GetServerTypeText() override { return server_type_text_; }
  void SetServerTypeText(const std::string& text) override { server_type_text_ = text; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLRoutineParameter>(mode_);
  }

 private:
  IXNR_Routine* routine_ = nullptr;
  TXNR_Datatype datatype_ = TXNR_Datatype::Unknown;
  TXNR_ParameterMode mode_;
  std::string length_;
  std::string scale_;
  std::string default_text_;
  std::string reserved_text3_;
  std::string datatype_name_;
  std::string reserved_text1_;
  bool unsigned_ = false;
  bool zerofill_ = false;
  std::string server_type_text_;
};

// What procedures and functions share: characteristics, run settings, body and parameters.
class TMySQLRoutine : public TMySQLDBObject,
                      public TMySQLGrantableHolder,
                      public virtual IXNR_Routine,
                      public virtual IMySQLStoredCode,
                      public virtual IXNR_CommentedObject {
 public:
  TMySQLRoutine();

  // Empties the body and the parameters (kept alive: callers may hold them).
  void MarkNew() override;

  TXNR_SQLDataAccess GetSQLDataAccess() override { return data_access_; }
  void SetSQLDataAccess(TXNR_SQLDataAccess access) override { data_access_ = access; }
  TXNR_SQLSecurity GetSQLSecurity() override { return security_; }
  void SetSQLSecurity(TXNR_SQLSecurity security) override { security_ = security; }
  bool GetDeterministic() override { return deterministic_; }
  void SetDeterministic(bool value) override { deterministic_ = value; }
  TXNR_Owned<IXNR_RoutineParameter> CreateParameter(TXNR_ParameterMode mode) override;
  void AddParameter(TXNR_Owned<IXNR_RoutineParameter> parameter) override;
  void RemoveParameter(IXNR_RoutineParameter* parameter) override;
  IXNR_RoutineParameter* FindParameter(const std::string& name, TXNR_ParameterMode mode) override;

  const TMySQLRunSettings& GetRunSettings() override { return run_settings_; }
  void SetRunSettings(const TMySQLRunSettings& settings) override { run_settings_ = settings; }
  std::string GetDefiner() override { return definer_; }
  void SetDefiner(const std::string& definer) override { definer_ = definer; }

  std::string GetComment() override { return comment_; }
  void SetComment(const std::string& comment) override { comment_ = comment; }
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
  // The object file: name and text (parameters and characteristics are not kept). Loading a
  // foreign or damaged file raises its message and leaves the routine as it was.
  void SaveToXMLFile(const std::string& file_name) override;
  void LoadFromXMLFile(const std::string& file_name) override;

  // The body as the server keeps it, byte for byte, read with SHOW CREATE on first use (EXNR
  // naming the routine when the user may not see it). The debugger runs this text.
  std::string GetSourceText();
  // The body's lines, for display; joined by line feeds when set.
  TXNR_StringList GetSourceLines();
  void SetSourceLines(const TXNR_StringList& source);

 protected:
  // All parameters in declared order (a function's result among them).
  TXNR_InterfaceList& Parameters() { return parameters_; }
  IXNR_RoutineParameter* ParameterAt(int index);

 private:
  TXNR_SQLDataAccess data_access_ = TXNR_SQLDataAccess::ContainsSQL;
  TXNR_SQLSecurity security_ = TXNR_SQLSecurity::Definer;
  bool deterministic_ = false;
  TStoredCodeText source_;
  std::string comment_;
  TMySQLRunSettings run_settings_;
  std::string definer_;
  TXNR_InterfaceList parameters_;
};

class TMySQLStoredProcedure : public TMySQLRoutine, public virtual IMySQLStoredProcedure {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Procedure; }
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
