#pragma once

#include <cstdint>

namespace quelmo {

// Field and parameter types; the numbering follows the dataset field types that the rest of
// the system (grids, saved settings) counts in, so the values must not change.
enum TFieldType : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
  ftTimeStamp = 36,
  ftFMTBcd = 37,
  ftFixedWideChar = 38,
  ftWideMemo = 39,
  ftOraTimeStamp = 40,
  ftOraInterval = 41,
  ftLongWord = 42,
  ftShortint = 43,
  ftByte = 44,
  ftExtended = 45,
};

// Direction of a statement or procedure parameter.
enum TParamType : std::uint8_t {
  ptUnknown = 0,
  ptInput = 1,
  ptOutput = 2,
  ptInputOutput = 3,
  ptResult = 4,
};

// State of a result set.
enum class TDataSetState : std::uint8_t {
  Inactive,
  Browse,
  Edit,
  Insert,
};

bool XNR_IsBinaryFieldType(TFieldType type);
bool XNR_IsTextBlobFieldType(TFieldType type);
bool XNR_IsFloatFieldType(TFieldType type);
bool XNR_IsBcdFieldType(TFieldType type);

// The display text of a NULL field.
inline constexpr const char* XNR_NullText = "<null>";

// Transaction isolation; MySQL offers read committed (0) and repeatable read (3).
enum TXNR_IsolationKind : std::uint8_t {
  ikReadCommitted = 0,
  ikIsolation1 = 1,
  ikIsolation2 = 2,
  ikRepeatableRead = 3,
};

struct TXNR_Isolation {
  TXNR_IsolationKind Kind = ikReadCommitted;
  std::int32_t Value = 0;  // kept for the product; nothing reads it
  bool operator==(const TXNR_Isolation&) const = default;
};

}  // namespace quelmo
