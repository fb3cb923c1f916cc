#pragma once

// A MySQL index (never the primary key, which is a constraint): its table and its columns in
// key order. Lists find it as table.index.

#include <cstdint>
#include <string>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_object.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

class TMySQLIndex : public TMySQLSchemaObject, public virtual IXNR_Index {
 public:
  TMySQLIndex();

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Index; }
  std::string GetUniqueName() override { return relation_name_ + "." + GetName(); }
  // Empties the column names.
  void MarkNew() override;

  bool GetReservedIndexFlag1() override { return false; }
  void SetReservedIndexFlag1(bool) override {}
  bool GetReservedIndexFlag2() override { return false; }
  void SetReservedIndexFlag2(bool) override {}
  std::string GetRelationName() override { return relation_name_; }
  void SetRelationName(const std::string& name) override { relation_name_ = name; }
  IXNR_Relation* GetRelation() override { return relation_; }
  void SetRelation(IXNR_Relation* relation) override { relation_ = relation; }
  bool GetUnique() override { return unique_; }
  void SetUnique(bool value) override { unique_ = value; }
  TXNR_InterfaceList* GetColumns() override { return &columns_; }
  TXNR_StringList GetColumnNames() override { return column_names_; }
  void SetColumnNames(const TXNR_StringList& names) override { column_names_ = names; }
  void AddColumnName(const std::string& name) { column_names_.push_back(name); }
  std::string GetColumnNamesText() override;
  std::uint8_t GetSortOrder() override { return sort_order_; }
  void SetSortOrder(std::uint8_t sort_order) override { sort_order_ = sort_order; }
  bool GetFulltext() override { return fulltext_; }
  void SetFulltext(bool value) override { fulltext_ = value; }
  std::uint8_t GetColumnSortOrder(int) override { return sort_order_; }
  void SetColumnSortOrder(int, std::uint8_t) override {}
  std::string GetExpression() override { return {}; }
  void SetExpression(const std::string&) override {}
  bool GetClustered() override { return false; }
  void SetClustered(bool) override {}
  bool GetReservedIndexFlag3() override { return false; }
  void AddColumn(IXNR_Column* column) override;
  void RemoveColumn(IXNR_Column* column) override { (void)columns_.Remove(column); }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLIndex>();
  }

 private:
  std::string relation_name_;
  IXNR_Relation* relation_ = nullptr;
  bool unique_ = false;
  bool fulltext_ = false;
  std::uint8_t sort_order_ = 0;
  TXNR_StringList column_names_;
  TXNR_InterfaceList columns_;
};

// The column names joined with ", ".
std::string JoinColumnNames(const TXNR_StringList& names);

}  // namespace quelmo
