/*
 * Sorts field types into binary, text blob, float and BCD groups that do not overlap; ftInteger,
 * for one, is in none of them.
 */
#include "db/db_types.h"

namespace quelmo {

bool XNR_IsBinaryFieldType(TFieldType type) {
  switch (type) {
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return true;
    // A type added to the enum counts as non-binary until listed above.
    default:
      return false;
  }
}

bool XNR_IsTextBlobFieldType(TFieldType type) {
  return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

bool XNR_IsFloatFieldType(TFieldType type) {
  return type == ftFloat || type == ftCurrency || type == ftExtended;
}

bool XNR_IsBcdFieldType(TFieldType type) {
  return type == ftBCD || type == ftFMTBcd;
}

}  // namespace quelmo
