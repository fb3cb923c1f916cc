/*
 * Turns a connection type into its product name by table lookup; the names must keep the enum's
 * order.
 */
#include "db/connection_type.h"

namespace quelmo {

const char* XNR_ConnectionTypeName(TXNR_ConnectionType type) {
  static constexpr const char* kNames[XNR_ConnectionTypeCount] = {
      "ODBC", "ASTA", "InterBase", "ADO", "Firebird", "Microsoft SQL Server", "Mimer SQL", "MySQL"};
  return type < XNR_ConnectionTypeCount ? kNames[type] : "";
}

}  // namespace quelmo
