#pragma once

#include <cstdint>

namespace quelmo {

// The connectivity id of a database product; MySQL is the one product this system has.
enum TXNR_ConnectionType : std::uint8_t {
  ctODBC = 0,
  ctASTA = 1,
  ctInterBase = 2,
  ctADO = 3,
  ctFirebird = 4,
  ctMSSQL = 5,
  ctMimer = 6,
  ctMySQL = 7,
};

inline constexpr int XNR_ConnectionTypeCount = 8;

// "ODBC", "ASTA", ..., "MySQL"; an empty text for an id out of range.
const char* XNR_ConnectionTypeName(TXNR_ConnectionType type);

}  // namespace quelmo
