#pragma once

#include <string>
#include <string_view>

#include "schema/schema_datatypes.h"

namespace quelmo {

class IXNR_Schema;

// The names of the product-neutral datatypes: a display name ("Double Precision") and an
// all-capitals name ("DOUBLE PRECISION") for every code 0..62.

// The product's own name (its schema options' GetDatatypeName) when the schema gives one, as
// the product writes it whatever `capitals` says; else the generic name. Codes outside the
// table give "".
std::string DatatypeToString(TXNR_Datatype datatype, IXNR_Schema* schema, bool capitals);

// The datatype of a name, without regard to case. The product's DatatypeFromName answers
// first; otherwise the generic names are looked up, and a datatype the product does not
// support gives Unknown. Unknown names give Unknown; this never fails.
TXNR_Datatype StringToDatatype(std::string_view name, IXNR_Schema* schema);

}  // namespace quelmo
