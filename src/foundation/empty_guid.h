#pragma once

#include "foundation/guid.h"

namespace quelmo {

// The all-zero GUID, "{00000000-0000-0000-0000-000000000000}": the identity of an object that
// has none yet.
inline TGUID GetEmptyGUID() {
  return TGUID();
}
inline bool IsEmptyGUID(const TGUID& guid) {
  return guid.IsEmpty();
}

}  // namespace quelmo
