#include "schema/mysql/mysql_udf.h"

#include "foundation/ascii_text.h"

namespace quelmo {

void TMySQLUDF::MarkNew() {
  TMySQLSchemaObject::MarkNew();
  kind_ = 1;
  return_type_ = TXNR_Datatype::CString;
}

TXNR_Datatype UDFReturnTypeToDatatype(int ret) {
  switch (ret) {
    case 0:
      return TXNR_Datatype::CString;
    case 1:
      return TXNR_Datatype::DoublePrecision;
    case 2:
      return TXNR_Datatype::Integer;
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
