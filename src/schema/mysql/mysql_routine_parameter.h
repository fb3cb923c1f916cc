#pragma once

// A parameter of a MySQL stored procedure or function, or a function's result, with the type
// the server declares for it.

#include <string>
#include <string_view>

#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_object.h"

namespace quelmo {

// Its setters store a changed value and mark the parameter and its routine modified.
class TMySQLRoutineParameter : public TMySQLObject, public virtual IMySQLRoutineParameter {
 public:
  explicit TMySQLRoutineParameter(TXNR_ParameterMode mode = TXNR_ParameterMode::In) : mode_(mode) {}

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Parameter; }
  IXNR_Routine* GetRoutine() override { return routine_; }
  void SetRoutine(IXNR_Routine* routine) override { routine_ = routine; }
  // The routine's schema.
  IXNR_Schema* GetSchema() override {
    return routine_ != nullptr ? routine_->GetSchema() : nullptr;
  }
  // The routine is modified with it.
  void MarkModified() override;
  TXNR_Datatype GetDatatype() override { return datatype_; }
  void SetDatatype(TXNR_Datatype datatype) override { StoreChanged(datatype_, datatype); }
  // The type text as the server wrote it ("varchar(20)", "inet6").
  std::string GetDatatypeName() override { return datatype_name_; }
  void SetDatatypeName(const std::string& name) override { StoreChanged(datatype_name_, name); }
  // A COMPLEX type's name, else the datatype table's display name.
  std::string GetDatatypeDisplayName() override;
  // The datatype of the name; a name the table does not know is kept as the COMPLEX type's.
  void SetDatatypeByName(const std::string& name) override;
  // As the tree and the parameter dialog show it: "VarChar(20)", "Decimal(10, 2)".
  std::string GetDatatypeText() override;
  void SetMode(TXNR_ParameterMode mode) override { StoreChanged(mode_, mode); }
  TXNR_ParameterMode GetMode() override { return mode_; }
  std::string GetObjectTypeName() override { return {}; }
  // MySQL has no object types: a name raises EAttributeCannotBeModified.
  void SetObjectTypeName(const std::string& name) override;
  std::string GetReservedParamText1() override { return reserved_text1_; }
  void SetReservedParamText1(const std::string& text) override { reserved_text1_ = text; }
  std::string GetReservedParamText2() override { return {}; }
  void SetReservedParamText2(const std::string&) override {}
  // "" for a type written without a length.
  std::string GetLength() override;
  void SetLength(const std::string& length) override { StoreChanged(length_, length); }
  std::string GetScale() override { return scale_; }
  void SetScale(const std::string& scale) override { StoreChanged(scale_, scale); }
  std::string GetReservedParamText3() override { return reserved_text3_; }
  void SetReservedParamText3(const std::string& text) override {
    StoreChanged(reserved_text3_, text);
  }
  std::string GetDefaultText() override { return default_text_; }
  void SetDefaultText(const std::string& text) override { StoreChanged(default_text_, text); }
  // The name checks; a datatype, and a character type's integer length.
  const TXNR_ValidationMessages& Validate() override;
  // The copy has every attribute but the routine.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;
  bool GetUnsigned() override { return unsigned_; }
  void SetUnsigned(bool value) override { StoreChanged(unsigned_, value); }
  bool GetZerofill() override { return zerofill_; }
  void SetZerofill(bool value) override { StoreChanged(zerofill_, value); }
  std::string GetServerTypeText() override { return server_type_text_; }
  void SetServerTypeText(const std::string& text) override {
    StoreChanged(server_type_text_, text);
  }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLRoutineParameter>(mode_);
  }

 private:
  void CopyAttributes(const TMySQLRoutineParameter& source);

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

// "OUT" Out, "INOUT" InOut, "RESULT" Result, anything else In (any case).
TXNR_ParameterMode ParseParameterMode(std::string_view text);

// Fills the parameter from a declaration written as in a CREATE statement ("INOUT `a b`
// DECIMAL(10,2) UNSIGNED"), tokenized under the sql_mode. A result gets mode Result; otherwise
// a procedure's parameter takes a leading IN, OUT or INOUT (a function's never does). Unless
// `type_only` or `result`, the next token is the name (quotes removed). The rest is the type:
// datatype, length, scale, UNSIGNED, ZEROFILL, and the text itself as the server type text.
void ParseParameterDeclaration(IXNR_RoutineParameter& parameter, const std::string& declaration,
                               bool type_only, bool result, std::string_view sql_mode = {});

}  // namespace quelmo
