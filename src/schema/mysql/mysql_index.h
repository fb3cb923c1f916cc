#pragma once

// A MySQL index (never the primary key, which is a constraint): its table, its columns in key
// order each with its prefix length and direction, and the CREATE and DROP INDEX statements
// that make it again. Lists find it as table.index.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_object.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

// One column of an index as the server keeps it: a prefix length (0 for the whole column)
// and its direction.
struct TMySQLIndexPart {
  std::string name;
  int prefix_length = 0;
  bool descending = false;
  friend bool operator==(const TMySQLIndexPart&, const TMySQLIndexPart&) = default;
};

class TMySQLIndex : public TMySQLSchemaObject,
                    public virtual IXNR_Index,
                    public virtual IXNR_DropSupport {
 public:
  TMySQLIndex();

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Index; }
  std::string GetUniqueName() override { return relation_name_ + "." + GetName(); }
  // Empties the columns.
  void MarkNew() override;
  // A new index of a cloned table resolves its columns again, on the clone's columns.
  void EndLoad() override;
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  // The source's columns are resolved on this index's own table: the source may be a clone
  // that goes after the edit.
  void Assign(IXNR_BaseInterface* source) override;
  // Reports problems, never raises.
  const TXNR_ValidationMessages& Validate() override;
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;

  bool GetReservedIndexFlag1() override { return true; }
  void SetReservedIndexFlag1(bool) override {}
  bool GetReservedIndexFlag2() override { return false; }
  void SetReservedIndexFlag2(bool) override {}
  std::string GetRelationName() override { return relation_name_; }
  void SetRelationName(const std::string& name) override;
  IXNR_Relation* GetRelation() override { return relation_; }
  // A clone belongs to a cloned table and an original to an original table, unless loading.
  void SetRelation(IXNR_Relation* relation) override;
  bool GetUnique() override { return unique_; }
  void SetUnique(bool value) override { StoreChanged(unique_, value); }
  // Resolved from the names on first use; a name the table lacks fails an assertion.
  TXNR_InterfaceList* GetColumns() override;
  TXNR_StringList GetColumnNames() override;
  // Keeps the prefix and direction of the names that stay.
  void SetColumnNames(const TXNR_StringList& names) override;
  std::string GetColumnNamesText() override;
  std::uint8_t GetSortOrder() override { return sort_order_; }
  void SetSortOrder(std::uint8_t sort_order) override { StoreChanged(sort_order_, sort_order); }
  bool GetFulltext() override { return fulltext_; }
  void SetFulltext(bool value) override { StoreChanged(fulltext_, value); }
  std::uint8_t GetColumnSortOrder(int) override { return sort_order_; }
  void SetColumnSortOrder(int, std::uint8_t sort_order) override { sort_order_ = sort_order; }
  std::string GetExpression() override { return {}; }
  void SetExpression(const std::string& expression) override;
  bool GetClustered() override { return false; }
  void SetClustered(bool value) override;
  bool GetReservedIndexFlag3() override { return false; }
  void AddColumn(IXNR_Column* column) override;
  void RemoveColumn(IXNR_Column* column) override;

  std::string GetDropStatement() override;
  bool CanBeDropped() override { return true; }

  // A SPATIAL index (R-tree).
  bool GetSpatial() const { return spatial_; }
  void SetSpatial(bool value) { StoreChanged(spatial_, value); }
  const std::vector<TMySQLIndexPart>& GetParts() const { return parts_; }
  // Appends a column as the loader reads it.
  void AddPart(const TMySQLIndexPart& part) { parts_.push_back(part); }
  std::string GetCreateStatement();

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLIndex>();
  }

 private:
  TXNR_InterfaceList* TableColumns();
  std::string TableText();
  // A part as CREATE INDEX writes it: the column's text, its prefix length, DESC.
  static std::string PartText(std::string text, const TMySQLIndexPart& part);

  TXNR_DDLOptions ddl_options_ = 0;
  bool unique_ = false;
  bool fulltext_ = false;
  bool spatial_ = false;
  std::string relation_name_;
  IXNR_Relation* relation_ = nullptr;
  std::uint8_t sort_order_ = 0;
  std::vector<TMySQLIndexPart> parts_;
  // Resolved on first use; the columns belong to the table.
  std::unique_ptr<TXNR_InterfaceList> columns_;
};

}  // namespace quelmo
