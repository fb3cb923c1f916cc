#pragma once

// A MySQL type as information_schema writes it ("varchar(20)", "decimal(10,2)",
// "int(10) unsigned", "enum('a','b')", "inet6") read into the datatype table's terms.

#include <string>
#include <string_view>

#include "schema/schema_datatypes.h"

namespace quelmo {

class IXNR_Schema;

struct TMySQLTypeText {
  TXNR_Datatype datatype = TXNR_Datatype::Unknown;
  std::string length;  // "" when none
  std::string scale;   // "" when none
  bool is_unsigned = false;
  bool zerofill = false;
};

// The schema's own names answer first (synonyms, spatial types); a character set of utf8 (or
// its other name, utf8mb3) makes CHAR and VARCHAR the national types.
TMySQLTypeText ParseMySQLTypeText(std::string_view text, std::string_view character_set,
                                  IXNR_Schema* schema);

// GEOMETRY, POINT, ... GEOMETRYCOLLECTION in any case.
bool IsSpatialTypeName(std::string_view name);

// The type as the tree and the dialogs show it: "VarChar(20)", "Decimal(10, 2)", "Integer";
// a COMPLEX type by its name. `length` is given only for a type written with one.
std::string MySQLDatatypeText(TXNR_Datatype datatype, const std::string& datatype_name,
                              const std::string& length, const std::string& scale,
                              IXNR_Schema* schema);

}  // namespace quelmo
