/*
 * Sorts datatypes into families and turns dataset field types into datatypes. Each basic family is
 * a 64-bit mask with one bit per enumerator code, tested by a one-line predicate; the character,
 * integer, fractional and numeric families are built from those predicates. The field type mapping
 * is a separate switch that uses no mask, though its result can be passed to the predicates.
 * Nothing here keeps state, so calls may come in any order.
 */
#include "schema/schema_datatypes.h"

#include <initializer_list>

namespace quelmo {

namespace {

using DatatypeMask = std::uint64_t;

// The enumerator's code is its bit position: codes 1 and 3 give binary 1010, which is 10. Codes
// must stay within 0 to 63; in a constexpr mask a larger one fails to compile.
constexpr DatatypeMask MaskOf(std::initializer_list<TXNR_Datatype> datatypes) {
  DatatypeMask mask = 0;
  for (TXNR_Datatype datatype : datatypes) mask |= DatatypeMask{1} << static_cast<int>(datatype);
  return mask;
}

bool InMask(DatatypeMask mask, TXNR_Datatype datatype) {
  const auto code = static_cast<unsigned>(datatype);
  // The range test must come first, since shifting a 64-bit value by 64 or more is undefined. A
  // negative code becomes a large unsigned one and is refused too.
  return code < 64 && ((mask >> code) & 1) != 0;
}

using enum TXNR_Datatype;

constexpr DatatypeMask kTextBlob = MaskOf({TinyText, Text, MediumText, LongText, NText});
// Includes the text blobs, so Text is both a string and a text blob; IsCharacterDatatype takes
// them out again.
constexpr DatatypeMask kString =
    MaskOf({Char, VarChar, CString, NChar, NVarChar, SingleChar, NSingleChar}) | kTextBlob;
constexpr DatatypeMask kDateTime =
    MaskOf({Timestamp, Date, Time, DateTime, Interval, SmallDateTime, MediumDateTime,
            DateTimeWithTimezone, TimeWithTimeZone, Year});
constexpr DatatypeMask kSignedInteger = MaskOf({TinyInt, SmallInt, MediumInt, Integer, BigInt});
constexpr DatatypeMask kUnsignedInteger = MaskOf({Byte, Word, DWord, UnsignedBigInt});
constexpr DatatypeMask kExactNumeric = MaskOf({Decimal, Numeric});
// The money types count as floating, not as exact numeric.
constexpr DatatypeMask kFloat = MaskOf({Float, DoublePrecision, Extended, Money, SmallMoney});
constexpr DatatypeMask kBinary =
    MaskOf({TinyBLOB, BLOB, MediumBLOB, LongBLOB, Binary, BinaryVarying, Image});

}  // namespace

bool IsStringDatatype(TXNR_Datatype datatype) {
  return InMask(kString, datatype);
}
bool IsDateTimeDatatype(TXNR_Datatype datatype) {
  return InMask(kDateTime, datatype);
}
bool IsSignedIntegerDatatype(TXNR_Datatype datatype) {
  return InMask(kSignedInteger, datatype);
}
bool IsUnsignedIntegerDatatype(TXNR_Datatype datatype) {
  return InMask(kUnsignedInteger, datatype);
}
bool IsExactNumericDatatype(TXNR_Datatype datatype) {
  return InMask(kExactNumeric, datatype);
}
bool IsFloatDatatype(TXNR_Datatype datatype) {
  return InMask(kFloat, datatype);
}
bool IsBinaryDatatype(TXNR_Datatype datatype) {
  return InMask(kBinary, datatype);
}
bool IsTextBlobDatatype(TXNR_Datatype datatype) {
  return InMask(kTextBlob, datatype);
}

bool IsCharacterDatatype(TXNR_Datatype datatype) {
  return IsStringDatatype(datatype) && !IsTextBlobDatatype(datatype);
}
bool IsIntegerDatatype(TXNR_Datatype datatype) {
  return IsSignedIntegerDatatype(datatype) || IsUnsignedIntegerDatatype(datatype);
}
bool IsFractionalDatatype(TXNR_Datatype datatype) {
  return IsFloatDatatype(datatype) || IsExactNumericDatatype(datatype);
}
bool IsNumericDatatype(TXNR_Datatype datatype) {
  return IsIntegerDatatype(datatype) || IsFractionalDatatype(datatype);
}

namespace {

TXNR_Datatype CharacterDatatype(int size, bool fixed, TXNR_Datatype blob, TXNR_Datatype fixed_type,
                                TXNR_Datatype varying) {
  // Size 0 is tested before `fixed`, so a fixed field without a size still becomes the blob type.
  // For ftString, size 0 gives Text, size 10 gives Char when fixed and VarChar otherwise.
  if (size == 0) return blob;
  return fixed ? fixed_type : varying;
}

}  // namespace

TXNR_Datatype FieldTypeToDatatype(TFieldType field_type, int size, bool fixed) {
  switch (field_type) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
      return CharacterDatatype(size, fixed, Text, Char, VarChar);
    case ftWideString:
    case ftWideMemo:
      return CharacterDatatype(size, fixed, NText, NChar, NVarChar);
    case ftFixedChar:
      return Char;
    case ftFixedWideChar:
      return NChar;
    case ftSmallint:
      return SmallInt;
    case ftInteger:
      return Integer;
    case ftAutoInc:
      return size == 4 ? DWord : Integer;
    case ftWord:
      return Word;
    case ftLongWord:
      return DWord;
    case ftShortint:
      return TinyInt;
    case ftByte:
      return Byte;
    case ftLargeint:
      return BigInt;
    case ftBoolean:
      return Boolean;
    case ftFloat:
    // Both BCD field types land in the float family; no field type maps to Decimal or Numeric.
    case ftFMTBcd:
      return DoublePrecision;
    case ftBCD:
      return Float;
    case ftCurrency:
      return Money;
    case ftDate:
      return Date;
    case ftTime:
      return Time;
    case ftDateTime:
      return DateTime;
    case ftBytes:
      return Binary;
    case ftVarBytes:
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
      return BinaryVarying;
    case ftGraphic:
      return Image;
    case ftGuid:
      return Uniqueidentifier;
    // Unknown is in no mask, so every family predicate answers false for it.
    default:
      return Unknown;
  }
}

}  // namespace quelmo
