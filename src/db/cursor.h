#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/statement.h"

namespace quelmo {

// A read-only, forward-only result set of a statement; a product supplies the concrete class.
//
// Fields are addressed by 0-based index of the field definitions or by name. A product
// supplies the definitions, FieldAsVariant and navigation; the typed accessors convert through
// TSqlValue and the by-name accessors go through GetFieldIndex, all virtual so a product can
// treat a type its own way.
class TXNR_Cursor : public TXNR_Statement {
 public:
  // Notifies kind 0 unless the product's destructor did already.
  ~TXNR_Cursor() override;

  // Exact name first, then the first name equal without regard to case; throws
  // EDatabaseError "Fieldname "NAME" not found." when neither matches.
  virtual int GetFieldIndex(std::string_view name) const;
  virtual int GetFieldCount() const = 0;
  virtual std::string GetFieldName(int index) const = 0;
  virtual TFieldType GetFieldDataType(int index) const = 0;
  virtual int GetFieldSize(int index) const = 0;
  virtual int GetFieldPrecision(int index) const = 0;
  virtual int GetFieldLength(int index) const { return GetFieldSize(index); }
  // Notifies kind 1; a product opens and then calls this. The flag is not used.
  virtual void Open(bool flag = false);
  // Notifies kind 2.
  virtual void Close();
  virtual void PrepareCursor() { Prepare(); }
  virtual void Next() = 0;
  virtual TDataSetState GetState() const = 0;
  virtual bool GetActive() const = 0;
  virtual bool GetEof() const = 0;
  virtual bool FieldExists(std::string_view name, bool exact) const = 0;

  virtual bool IsBlobFieldByName(std::string_view name) const;
  virtual bool FieldIsNullByName(std::string_view name) const;
  virtual std::string FieldAsStringByName(std::string_view name) const;
  virtual std::string FieldAsAnsiStringByName(std::string_view name) const;
  virtual std::string FieldAsBytesByName(std::string_view name) const;
  virtual std::int32_t FieldAsIntegerByName(std::string_view name) const;
  virtual double FieldAsFloatByName(std::string_view name) const;
  virtual bool FieldAsBooleanByName(std::string_view name) const;
  virtual TSqlValue FieldAsVariantByName(std::string_view name) const;
  virtual TSqlDateTime FieldAsDateTimeByName(std::string_view name) const;
  virtual std::int64_t FieldAsInt64ByName(std::string_view name) const;
  virtual bool FieldIsNull(int index) const;
  // True for a field of type ftBytes or ftFixedChar; false when no field has the name.
  virtual bool IsFixedLengthField(std::string_view name) const;
  // NULL reads as an empty text, as zero, as false.
  virtual std::string FieldAsString(int index) const;
  virtual std::string FieldAsAnsiString(int index) const;
  virtual std::string FieldAsBytes(int index) const;
  virtual std::int32_t FieldAsInteger(int index) const;
  virtual std::int64_t FieldAsInt64(int index) const;
  virtual double FieldAsFloat(int index) const;
  virtual bool FieldAsBoolean(int index) const;
  // The current row's value of the field, NULL included.
  virtual TSqlValue FieldAsVariant(int index) const = 0;
  virtual TSqlDateTime FieldAsDateTime(int index) const;

  // The text of a field wherever a field's text is shown: XNR_NullText for NULL, an empty text
  // for a binary large object, the value's text otherwise (a negative zero keeps its sign).
  // `display` chooses the display form over the edit form; both are the same here.
  virtual std::string FieldGetText(int index, bool display) const;
  // FieldGetText's text of a value of a field of that type.
  static std::string FieldValueText(const TSqlValue& value, TFieldType type);
};

}  // namespace quelmo
