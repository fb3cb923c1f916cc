#pragma once

#include <cstdint>

#include "db/db_types.h"

namespace quelmo {

// The product-neutral datatypes of columns, parameters and debugger variables, and the fixed
// classes they fall into. The numbers are stored in object files and must not change.
enum class TXNR_Datatype : std::uint8_t {
  Unknown = 0,
  Bit = 1,
  Boolean = 2,
  Uniqueidentifier = 3,
  SQLVariant = 4,
  Set = 5,
  Enum = 6,
  FilePointer = 7,
  Timestamp = 8,
  Inet = 9,
  Cidr = 10,
  MacAddr = 11,
  XML = 12,
  Complex = 13,
  Cursor = 14,
  Table = 15,
  Record = 16,
  Decimal = 17,
  Numeric = 18,
  TinyInt = 19,
  SmallInt = 20,
  MediumInt = 21,
  Integer = 22,
  BigInt = 23,
  Byte = 24,
  Word = 25,
  DWord = 26,
  UnsignedBigInt = 27,
  Float = 28,
  DoublePrecision = 29,
  Extended = 30,
  Date = 31,
  Time = 32,
  DateTime = 33,
  Interval = 34,
  SmallDateTime = 35,
  MediumDateTime = 36,
  DateTimeWithTimezone = 37,
  TimeWithTimeZone = 38,
  Year = 39,
  Char = 40,
  VarChar = 41,
  CString = 42,
  NChar = 43,
  NVarChar = 44,
  SingleChar = 45,
  NSingleChar = 46,
  BitString = 47,
  VarBitString = 48,
  TinyBLOB = 49,
  BLOB = 50,
  MediumBLOB = 51,
  LongBLOB = 52,
  Binary = 53,
  BinaryVarying = 54,
  Image = 55,
  TinyText = 56,
  Text = 57,
  MediumText = 58,
  LongText = 59,
  NText = 60,
  Money = 61,
  SmallMoney = 62,
};

inline constexpr int kDatatypeCount = 63;

// The eight fixed classes. Codes outside the table (64 and above) belong to none.
bool IsStringDatatype(TXNR_Datatype datatype);
bool IsDateTimeDatatype(TXNR_Datatype datatype);
bool IsSignedIntegerDatatype(TXNR_Datatype datatype);
bool IsUnsignedIntegerDatatype(TXNR_Datatype datatype);
bool IsExactNumericDatatype(TXNR_Datatype datatype);
bool IsFloatDatatype(TXNR_Datatype datatype);
bool IsBinaryDatatype(TXNR_Datatype datatype);
bool IsTextBlobDatatype(TXNR_Datatype datatype);

// Derived classes.
bool IsCharacterDatatype(TXNR_Datatype datatype);  // string but not a text blob
bool IsIntegerDatatype(TXNR_Datatype datatype);
bool IsFractionalDatatype(TXNR_Datatype datatype);  // float or exact numeric
bool IsNumericDatatype(TXNR_Datatype datatype);

// The datatype of a dataset field type. Character types: size 0 gives a text blob, the fixed
// flag a fixed-length type, otherwise a varying one.
TXNR_Datatype FieldTypeToDatatype(TFieldType field_type, int size, bool fixed);

}  // namespace quelmo
