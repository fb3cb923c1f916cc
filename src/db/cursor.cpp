/*
 * Gives cursors their default field access on top of the few methods a product supplies. A by-name
 * call is turned into an index by GetFieldIndex and passed to the by-index accessor, which fetches
 * the value with FieldAsVariant and converts it. A product that overrides one by-index accessor
 * therefore changes its by-name partner too. Open and Close only tell the listeners; the product
 * does the actual opening and closing.
 */
#include "db/cursor.h"

#include <cmath>
#include <cstdint>

#include "db/db_errors.h"
#include "db/name_value_list.h"

namespace quelmo {

// The product's part of the object is already destroyed here, so a product whose listeners still
// need that part has to notify from its own destructor.
TXNR_Cursor::~TXNR_Cursor() {
  NotifyDestroying();
}

// Two passes let an exact match win over an earlier one that differs in case. With fields "ID" and
// "id", asking for "id" gives 1, while "Id" matches neither exactly and gives 0. A missing name
// throws rather than giving -1, so the by-name accessors can use the result unchecked.
int TXNR_Cursor::GetFieldIndex(std::string_view name) const {
  const int count = GetFieldCount();
  for (int i = 0; i < count; ++i) {
    if (GetFieldName(i) == name) return i;
  }
  for (int i = 0; i < count; ++i) {
    if (SameTextAscii(GetFieldName(i), name)) return i;
  }
  throw EDatabaseError("Fieldname \"" + std::string(name) + "\" not found.");
}

void TXNR_Cursor::Open(bool) {
  NotifyListeners(sekOpen);
}

void TXNR_Cursor::Close() {
  NotifyListeners(sekClose);
}

bool TXNR_Cursor::IsBlobFieldByName(std::string_view name) const {
  const TFieldType type = GetFieldDataType(GetFieldIndex(name));
  return XNR_IsBinaryFieldType(type) || XNR_IsTextBlobFieldType(type);
}

bool TXNR_Cursor::FieldIsNullByName(std::string_view name) const {
  return FieldIsNull(GetFieldIndex(name));
}

std::string TXNR_Cursor::FieldAsStringByName(std::string_view name) const {
  return FieldAsString(GetFieldIndex(name));
}

std::string TXNR_Cursor::FieldAsAnsiStringByName(std::string_view name) const {
  return FieldAsAnsiString(GetFieldIndex(name));
}

std::string TXNR_Cursor::FieldAsBytesByName(std::string_view name) const {
  return FieldAsBytes(GetFieldIndex(name));
}

std::int32_t TXNR_Cursor::FieldAsIntegerByName(std::string_view name) const {
  return FieldAsInteger(GetFieldIndex(name));
}

double TXNR_Cursor::FieldAsFloatByName(std::string_view name) const {
  return FieldAsFloat(GetFieldIndex(name));
}

bool TXNR_Cursor::FieldAsBooleanByName(std::string_view name) const {
  return FieldAsBoolean(GetFieldIndex(name));
}

TSqlValue TXNR_Cursor::FieldAsVariantByName(std::string_view name) const {
  return FieldAsVariant(GetFieldIndex(name));
}

TSqlDateTime TXNR_Cursor::FieldAsDateTimeByName(std::string_view name) const {
  return FieldAsDateTime(GetFieldIndex(name));
}

std::int64_t TXNR_Cursor::FieldAsInt64ByName(std::string_view name) const {
  return FieldAsInt64(GetFieldIndex(name));
}

bool TXNR_Cursor::FieldIsNull(int index) const {
  return FieldAsVariant(index).IsNull();
}

// Searches by itself instead of calling GetFieldIndex, because an unknown name must give false
// here and not throw. The first name equal without regard to case decides.
bool TXNR_Cursor::IsFixedLengthField(std::string_view name) const {
  const int count = GetFieldCount();
  for (int i = 0; i < count; ++i) {
    if (SameTextAscii(GetFieldName(i), name)) {
      const TFieldType type = GetFieldDataType(i);
      return type == ftBytes || type == ftFixedChar;
    }
  }
  return false;
}

std::string TXNR_Cursor::FieldAsString(int index) const {
  return FieldAsVariant(index).ToText();
}

std::string TXNR_Cursor::FieldAsAnsiString(int index) const {
  return FieldAsString(index);
}

std::string TXNR_Cursor::FieldAsBytes(int index) const {
  const TSqlValue value = FieldAsVariant(index);
  // NULL is answered before the conversion, here and in the numeric, boolean and date accessors
  // below, so the conversion is called only for a real value.
  return value.IsNull() ? std::string() : value.AsBytes();
}

// Reads through 64 bits and then checks the range, so a value that is too large raises an error
// instead of being cut: 2147483647 is returned, 2147483648 throws ESqlValueError. NULL arrives
// here as 0 and passes.
std::int32_t TXNR_Cursor::FieldAsInteger(int index) const {
  const std::int64_t value = FieldAsInt64(index);
  if (value < INT32_MIN || value > INT32_MAX) {
    throw ESqlValueError("Field \"" + GetFieldName(index) + "\" does not fit an integer.");
  }
  return static_cast<std::int32_t>(value);
}

std::int64_t TXNR_Cursor::FieldAsInt64(int index) const {
  const TSqlValue value = FieldAsVariant(index);
  return value.IsNull() ? 0 : value.AsInt64();
}

double TXNR_Cursor::FieldAsFloat(int index) const {
  const TSqlValue value = FieldAsVariant(index);
  return value.IsNull() ? 0.0 : value.AsDouble();
}

bool TXNR_Cursor::FieldAsBoolean(int index) const {
  const TSqlValue value = FieldAsVariant(index);
  return value.IsNull() ? false : value.AsBoolean();
}

TSqlDateTime TXNR_Cursor::FieldAsDateTime(int index) const {
  const TSqlValue value = FieldAsVariant(index);
  return value.IsNull() ? TSqlDateTime{} : value.AsDateTime();
}

std::string TXNR_Cursor::FieldGetText(int index, bool) const {
  return FieldValueText(FieldAsVariant(index), GetFieldDataType(index));
}

// Static, so text can also be made for a value that is not in the current row, as the dataset does
// for rows read by number. NULL is tested before the type, so a NULL ftBlob shows XNR_NullText and
// a filled one shows nothing.
std::string TXNR_Cursor::FieldValueText(const TSqlValue& value, TFieldType type) {
  if (value.IsNull()) return XNR_NullText;
  if (type == ftBlob) return {};
  std::string text = value.ToText();
  // A double is tested with signbit because -0.0 < 0 is false; other numbers are judged by the
  // first character of their decimal text. A value of -0.0 whose text is "0" becomes "-0", while
  // "-1.5" already has its sign and stays as it is.
  if (XNR_IsBcdFieldType(type) || XNR_IsFloatFieldType(type)) {
    // A negative value whose text rounds to zero, or a negative zero, keeps its sign.
    const bool negative = value.Kind() == TSqlValueKind::Double
                              ? std::signbit(value.AsDouble())
                              : value.IsNumeric() && value.AsDecimalText().front() == '-';
    if (negative && (text.empty() || text.front() != '-')) text.insert(0, "-");
  }
  return text;
}

}  // namespace quelmo
