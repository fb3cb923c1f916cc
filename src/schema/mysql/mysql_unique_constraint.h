#pragma once

// A MySQL unique key and the primary key built on it: the key's column names in key order,
// resolved on the table's columns on first use, and the ALTER TABLE statements that add and
// drop the primary key.

#include <memory>
#include <string>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_constraint.h"

namespace quelmo {

class TMySQLUniqueConstraint : public TMySQLConstraint, public virtual IXNR_UniqueConstraint {
 public:
  void MarkNew() override;
  // A new key of a cloned table resolves its columns again, on the clone's columns.
  void EndLoad() override;
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::Unique; }
  // The index the key stands on ("PRIMARY" for the primary key).
  std::string GetIndexName() override { return index_name_; }
  void SetIndexName(const std::string& name) override { index_name_ = name; }
  std::int64_t GetReservedInt64() override { return 0; }
  void SetReservedInt64(std::int64_t) override {}
  // Resolved on first use: without a table an assertion fails, a name the table lacks
  // raises. The columns themselves are left as they are.
  TXNR_InterfaceList* GetColumns() override;
  TXNR_StringList GetColumnNames() override { return column_names_; }
  void SetColumnNames(const TXNR_StringList& names) override { column_names_ = names; }
  // Appends a name as the loader reads it.
  void AddColumnName(const std::string& name) { column_names_.push_back(name); }
  void AddColumn(IXNR_Column* column) override;
  void RemoveColumn(IXNR_Column* column) override;
  std::string GetDropStatement() override { return {}; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLUniqueConstraint>();
  }
  // The resolved list when it has been built.
  TXNR_InterfaceList* ResolvedColumns() { return columns_.get(); }

 private:
  std::string index_name_;
  TXNR_StringList column_names_;
  std::unique_ptr<TXNR_InterfaceList> columns_;
};

class TMySQLPrimaryKeyConstraint : public TMySQLUniqueConstraint,
                                   public virtual IXNR_PrimaryKeyConstraint {
 public:
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::PrimaryKey; }
  // Marks the resolved columns as key columns; their state and loaded names stay, so a
  // column renamed since its table was loaded keeps its rename for ALTER TABLE.
  void EndLoad() override;
  std::string GetDropStatement() override;
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  std::string GetCreateStatement(TXNR_DDLOptions options);

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLPrimaryKeyConstraint>();
  }
};

}  // namespace quelmo
