/*
 * Keeps the library, return type and kind of a server function and turns them into CREATE FUNCTION
 * and DROP FUNCTION statements. A modified function is dropped and created again, as there is no
 * statement here that alters one. The two parsing functions at the end translate the server's
 * stored values into the terms the class uses.
 */
#include "schema/mysql/mysql_udf.h"

#include "db/connection.h"
#include "db/sql_value.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/generic_schema.h"
#include "schema/mysql/mysql_identifier.h"

namespace quelmo {

void TMySQLUDF::MarkNew() {
  TMySQLSchemaObject::MarkNew();
  // Kind 1 is the plain function, which GetCreateStatement writes without AGGREGATE.
  kind_ = 1;
  return_type_ = TXNR_Datatype::CString;
}

std::string TMySQLUDF::GetReturnTypeName() {
  switch (return_type_) {
    case TXNR_Datatype::Integer:
      return "INTEGER";
    case TXNR_Datatype::DoublePrecision:
      return "REAL";
    case TXNR_Datatype::CString:
      return "STRING";
    default:
      return "<unknown>";
  }
}

std::string TMySQLUDF::GetDisplayText(bool with_name) {
  return (with_name ? GetName() + " " : std::string()) + GetReturnTypeName();
}

std::string TMySQLUDF::GetCreateStatement() {
  auto* schema = dynamic_cast<TXNR_Schema*>(GetSchema());
  // The connection is needed just for the library's literal, so ExtractDDL can write a drop for a
  // function without one.
  Assert(schema != nullptr && schema->GetConnection() != nullptr,
         "A function's library is written for a connection: the function needs one.");
  // Kind 2 with a DoublePrecision return type gives CREATE AGGREGATE FUNCTION, the quoted name,
  // RETURNS REAL SONAME and the library's literal.
  return std::string("CREATE ") + (kind_ == 2 ? "AGGREGATE " : "") + "FUNCTION " +
         QuoteMySQLIdentifier(GetName()) + " RETURNS " + GetReturnTypeName() + " SONAME " +
         schema->GetConnection()->ValueLiteral(TSqlValue::FromText(library_));
}

std::string TMySQLUDF::GetDropStatement() {
  return "DROP FUNCTION " + QuoteMySQLIdentifier(GetName());
}

TDDLList& TMySQLUDF::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLSchemaObject::ExtractDDL(options);
  const std::string terminator = (options & kDDLTerminator) ? ";" : "";
  if (options & kDDLDropFirst) AddDDL(GetDropStatement() + terminator, "Drop Function");
  // kDDLCreate wins over kDDLModified, so the CREATE statement is added once when both are set.
  if (options & kDDLCreate) {
    AddDDL(GetCreateStatement() + terminator, "Create Function");
  } else if (options & kDDLModified) {
    AddDDL(GetDropStatement() + terminator, "Drop Function");
    AddDDL(GetCreateStatement() + terminator, "Create Function");
  }
  return list;
}

TXNR_Owned<IXNR_BaseInterface> TMySQLUDF::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLSchemaObject::Clone();
  auto* clone = dynamic_cast<TMySQLUDF*>(copy.get());
  // The fields are written directly, between BeginLoad and EndLoad, because the setters would mark
  // the copy modified.
  clone->BeginLoad();
  clone->library_ = library_;
  clone->return_type_ = return_type_;
  clone->kind_ = kind_;
  clone->EndLoad();
  return copy;
}

void TMySQLUDF::Assign(IXNR_BaseInterface* source) {
  TMySQLSchemaObject::Assign(source);
  auto* other = dynamic_cast<TMySQLUDF*>(source);
  // A source of another class gives only what the base Assign takes from it.
  if (other == nullptr) return;
  BeginLoad();
  library_ = other->library_;
  return_type_ = other->return_type_;
  kind_ = other->kind_;
  EndLoad();
}

TXNR_Datatype UDFReturnTypeToDatatype(int ret) {
  switch (ret) {
    case 0:
      return TXNR_Datatype::CString;
    case 1:
      return TXNR_Datatype::DoublePrecision;
    case 2:
      return TXNR_Datatype::Integer;
    // Unknown then reads "<unknown>" in GetReturnTypeName.
    default:
      return TXNR_Datatype::Unknown;
  }
}

TMySQLUDFKind ParseUDFKind(const std::string& text) {
  if (SameTextAscii(text, "function")) return 1;
  if (SameTextAscii(text, "aggregate")) return 2;
  return 0;
}

}  // namespace quelmo
