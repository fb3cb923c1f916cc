#pragma once

// A column of a MySQL table or view. The schema only creates columns; the relation fills them
// when it reads its structure.

#include <cstdint>
#include <string>

#include "schema/mysql/mysql_object.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

class TMySQLColumn : public TMySQLObject, public virtual IXNR_Column {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Column; }

  IXNR_Relation* GetRelation() override { return relation_; }
  void SetRelation(IXNR_Relation* relation) override { relation_ = relation; }
  IXNR_Type* GetColumnObjectType() override { return nullptr; }
  void SetColumnObjectType(IXNR_Type*) override {}
  std::string GetObjectTypeName() override { return {}; }
  void SetObjectTypeName(const std::string&) override {}
  IXNR_BaseInterface* GetReservedColumnLink() override { return nullptr; }
  void SetReservedColumnLink(IXNR_BaseInterface*) override {}
  std::string GetReservedColumnText1() override { return {}; }
  void SetReservedColumnText1(const std::string&) override {}
  std::string GetReservedColumnText2() override { return {}; }
  void SetReservedColumnText2(const std::string&) override {}
  bool IsSimpleDatatype() override { return datatype_ != TXNR_Datatype::Complex; }
  bool GetReservedColumnFlag() override { return false; }
  std::string GetColumnDefinition(TXNR_DDLOptions) override { return {}; }
  std::string GetChangeDefinition() override { return {}; }
  std::string GetDatatypeText() override { return datatype_name_; }
  TXNR_Datatype GetDatatype() override { return datatype_; }
  void SetDatatype(TXNR_Datatype datatype) override { datatype_ = datatype; }
  std::string GetDatatypeName() override { return datatype_name_; }
  void SetDatatypeName(const std::string& name) override { datatype_name_ = name; }
  bool GetNotNull() override { return not_null_; }
  void SetNotNull(bool value) override { not_null_ = value; }
  std::string GetLength() override { return length_; }
  void SetLength(const std::string& length) override { length_ = length; }
  std::string GetScale() override { return scale_; }
  void SetScale(const std::string& scale) override { scale_ = scale; }
  std::string GetPrecision() override { return precision_; }
  void SetPrecision(const std::string& precision) override { precision_ = precision; }
  std::string GetDefaultValue() override { return default_value_; }
  void SetDefaultValue(const std::string& value) override { default_value_ = value; }
  std::string GetDefaultSource() override { return default_value_; }
  bool GetInPrimaryKey() override { return in_primary_key_; }
  void SetInPrimaryKey(bool value) override { in_primary_key_ = value; }
  std::string GetComputedSource() override { return computed_source_; }
  void SetComputedSource(const std::string& source) override { computed_source_ = source; }
  bool IsComputed() override { return !computed_source_.empty(); }
  bool GetAutoIncrement() override { return auto_increment_; }
  void SetAutoIncrement(bool value) override { auto_increment_ = value; }
  TXNR_StringList GetValues() override { return values_; }
  void SetValues(const TXNR_StringList& values) override { values_ = values; }
  std::int16_t GetPosition() override { return position_; }
  void SetPosition(std::int16_t position) override { position_ = position; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLColumn>();
  }

 private:
  IXNR_Relation* relation_ = nullptr;
  TXNR_Datatype datatype_ = TXNR_Datatype::Unknown;
  std::string datatype_name_;
  bool not_null_ = false;
  std::string length_;
  std::string scale_;
  std::string precision_;
  std::string default_value_;
  bool in_primary_key_ = false;
  std::string computed_source_;
  bool auto_increment_ = false;
  TXNR_StringList values_;
  std::int16_t position_ = 0;
};

}  // namespace quelmo
