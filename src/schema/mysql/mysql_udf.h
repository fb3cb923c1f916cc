#pragma once

// A user-defined function of the server (mysql.func): its library, return type and kind.

#include <string>

#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_object.h"

namespace quelmo {

class TMySQLUDF : public TMySQLSchemaObject,
                  public virtual IMySQLUDF,
                  public virtual IXNR_DropSupport {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::ExternalFunction; }
  // Back to a function returning a string.
  void MarkNew() override;

  // The setters store a changed value and mark the function modified.
  std::string GetLibrary() override { return library_; }
  void SetLibrary(const std::string& library) override { StoreChanged(library_, library); }
  TXNR_Datatype GetReturnType() override { return return_type_; }
  void SetReturnType(TXNR_Datatype datatype) override { StoreChanged(return_type_, datatype); }
  TMySQLUDFKind GetKind() override { return kind_; }
  void SetKind(TMySQLUDFKind kind) override { StoreChanged(kind_, kind); }

  // "INTEGER", "REAL", "STRING" or "<unknown>".
  std::string GetReturnTypeName();
  // The name and a blank when asked for, then the return type's name.
  std::string GetDisplayText(bool with_name);
  // The library is a string literal written by the connection's literal writer (a double-quoted
  // name would be an identifier under ANSI_QUOTES); the UDF must be in a schema with one.
  std::string GetCreateStatement();
  std::string GetDropStatement() override;
  bool CanBeDropped() override { return true; }
  // kDDLDropFirst: the drop; then kDDLCreate: the CREATE statement, else kDDLModified: the
  // drop and the CREATE statement. kDDLTerminator ends each with ";".
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  // Library, return type and kind go with the copy.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLUDF>();
  }

 private:
  std::string library_;
  TXNR_Datatype return_type_ = TXNR_Datatype::CString;
  TMySQLUDFKind kind_ = 1;
};

// mysql.func's ret: 0 STRING, 1 REAL, 2 INTEGER; anything else Unknown.
TXNR_Datatype UDFReturnTypeToDatatype(int ret);
// "function" 1, "aggregate" 2, anything else 0 (any case).
TMySQLUDFKind ParseUDFKind(const std::string& text);

}  // namespace quelmo
