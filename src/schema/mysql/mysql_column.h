#pragma once

// A column of a MySQL table or view: its datatype model, the MySQL attributes, the column
// clause of CREATE and ALTER TABLE and its validation. The relation fills it from the server.

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_object.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

class TXNR_Connection;

// How a generated column keeps its value: computed when read, or stored with the row.
// PERSISTENT is the word of older MariaDB servers for STORED.
enum class TMySQLGeneratedStorage : std::uint8_t { Virtual, Stored, Persistent };

class TMySQLColumn : public TMySQLObject, public virtual IMySQLColumn {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Column; }
  IXNR_Schema* GetSchema() override;
  void MarkModified() override;
  void EndLoad() override;
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;
  const TXNR_ValidationMessages& Validate() override;

  IXNR_Relation* GetRelation() override { return relation_; }
  void SetRelation(IXNR_Relation* relation) override { relation_ = relation; }
  IXNR_Type* GetColumnObjectType() override { return nullptr; }
  void SetColumnObjectType(IXNR_Type* type) override;
  std::string GetObjectTypeName() override { return {}; }
  void SetObjectTypeName(const std::string& name) override;
  IXNR_BaseInterface* GetReservedColumnLink() override { return nullptr; }
  void SetReservedColumnLink(IXNR_BaseInterface*) override {}
  std::string GetReservedColumnText1() override { return {}; }
  void SetReservedColumnText1(const std::string&) override {}
  std::string GetReservedColumnText2() override { return {}; }
  void SetReservedColumnText2(const std::string&) override {}
  bool IsSimpleDatatype() override { return datatype_ != TXNR_Datatype::Complex; }
  bool GetReservedColumnFlag() override { return false; }
  std::string GetColumnDefinition(TXNR_DDLOptions options) override;
  std::string GetChangeDefinition() override;
  std::string GetDatatypeText() override;
  TXNR_Datatype GetDatatype() override { return datatype_; }
  void SetDatatype(TXNR_Datatype datatype) override { StoreChanged(datatype_, datatype); }
  std::string GetDatatypeName() override { return datatype_name_; }
  void SetDatatypeName(const std::string& name) override { StoreChanged(datatype_name_, name); }
  bool GetNotNull() override { return not_null_; }
  void SetNotNull(bool value) override { StoreChanged(not_null_, value); }
  // The length text for the length types only.
  std::string GetLength() override;
  void SetLength(const std::string& length) override { StoreChanged(length_, length); }
  std::string GetScale() override { return scale_; }
  void SetScale(const std::string& scale) override { StoreChanged(scale_, scale); }
  std::string GetPrecision() override { return length_; }
  void SetPrecision(const std::string&) override {}
  std::string GetDefaultValue() override { return default_value_; }
  // Strips one pair of enclosing single quotes ("'abc'" gives abc; "''" stays).
  void SetDefaultValue(const std::string& value) override;
  std::string GetDefaultSource() override { return default_value_; }
  bool GetInPrimaryKey() override { return in_primary_key_; }
  void SetInPrimaryKey(bool value) override;
  // Generated columns: the server's expression. Edits are not supported.
  std::string GetComputedSource() override { return computed_source_; }
  void SetComputedSource(const std::string&) override {}
  bool IsComputed() override { return !computed_source_.empty(); }
  TMySQLGeneratedStorage GetComputedStorage() const { return computed_storage_; }
  bool GetAutoIncrement() override { return auto_increment_; }
  void SetAutoIncrement(bool value) override;
  TXNR_StringList GetValues() override { return values_; }
  void SetValues(const TXNR_StringList& values) override { StoreChanged(values_, values); }
  std::int16_t GetPosition() override { return position_; }
  void SetPosition(std::int16_t position) override { StoreChanged(position_, position); }

  bool GetUnsigned() override { return unsigned_; }
  void SetUnsigned(bool value) override { StoreChanged(unsigned_, value); }
  bool GetZerofill() override { return zerofill_; }
  void SetZerofill(bool value) override { StoreChanged(zerofill_, value); }
  bool GetBinary() override { return binary_; }
  void SetBinary(bool value) override { StoreChanged(binary_, value); }
  bool GetOnUpdateCurrentTimestamp() override { return on_update_; }
  void SetOnUpdateCurrentTimestamp(bool value) override { StoreChanged(on_update_, value); }
  std::string GetCharacterSet() override { return character_set_; }
  // Clears a collation that does not belong to the new character set.
  void SetCharacterSet(const std::string& name) override;
  std::string GetCollation() override { return collation_; }
  void SetCollation(const std::string& name) override { StoreChanged(collation_, name); }
  void SetDatatypeByName(const std::string& name) override;
  std::string GetOriginalName() override { return loaded_name_; }
  TMySQLDefaultKind GetDefaultKind() override { return default_kind_; }
  void SetDefaultKind(TMySQLDefaultKind kind) override { StoreChanged(default_kind_, kind); }
  std::string GetServerTypeText() override { return server_type_text_; }
  void SetServerTypeText(const std::string& text) override { StoreChanged(server_type_text_, text); }

  // Loading only: the default as the server stores it (no quote stripping) and the generation
  // expression.
  void LoadDefault(TMySQLDefaultKind kind, const std::string& value);
  void LoadComputedSource(const std::string& source, TMySQLGeneratedStorage storage) {
    computed_source_ = source;
    computed_storage_ = storage;
  }
  // The server printed the loaded expressions for a session with ANSI_QUOTES: their
  // identifiers are in double quotes.
  void LoadUnderAnsiQuotes(bool value) { loaded_ansi_quotes_ = value; }
  // The flag alone: the column stays as it is (a rename stays a rename).
  void LoadInPrimaryKey(bool value) { in_primary_key_ = value; }
  // Reads a type text as the server writes it ("int(11) unsigned zerofill",
  // "enum('a','b''c')", "decimal(10,2)", "point") into datatype, length, scale, values and
  // flags.
  void ParseTypeText(std::string_view text);

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLColumn>();
  }

 private:
  void CopyAttributes(TMySQLColumn& source);
  std::string DefaultPart();
  std::string FractionalDigits();
  // "AS (expression) STORED" and the like.
  std::string GenerationPart();

  IXNR_Relation* relation_ = nullptr;
  TXNR_Datatype datatype_ = TXNR_Datatype::Unknown;
  bool in_primary_key_ = false;
  bool not_null_ = false;
  bool zerofill_ = false;
  bool binary_ = false;
  bool unsigned_ = false;
  bool on_update_ = false;
  bool auto_increment_ = false;
  bool loaded_ansi_quotes_ = false;
  std::string length_;
  std::string scale_;
  std::string default_value_;
  TMySQLDefaultKind default_kind_ = TMySQLDefaultKind::None;
  std::string loaded_default_;
  std::string loaded_name_;
  std::string datatype_name_;
  std::string collation_;
  std::string character_set_;
  std::string computed_source_;
  TMySQLGeneratedStorage computed_storage_ = TMySQLGeneratedStorage::Virtual;
  std::string server_type_text_;
  std::int16_t position_ = 0;
  TXNR_StringList values_;
};

// Bit, the exact numerics and integers, the character and binary string types.
bool IsLengthDatatype(TXNR_Datatype datatype);
// The value of an SQL string literal as the server prints one ('it''s', 'f\\g'); the text
// unchanged when it is not quoted.
std::string MySQLStringLiteralValue(std::string_view literal);
// The members of "('a','b,c')": quoted values separated by commas.
TXNR_StringList MySQLQuotedValueList(std::string_view text);
// An expression as the server prints one (string literals with backslash escapes), its string
// literals written again by the connection's literal writer, so the connection's session reads
// the same values under NO_BACKSLASH_ESCAPES too. With `ansi_quotes` (the server printed it for
// a session with ANSI_QUOTES) its double-quoted identifiers are written backquoted. Every
// other byte stays as it is.
std::string MySQLExpressionForSession(const std::string& expression, TXNR_Connection& connection,
                                      bool ansi_quotes = false);

}  // namespace quelmo
