#pragma once

// MySQL table constraints: the primary key and the foreign keys. Each names its table; lists
// find them as table.constraint.

#include <string>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_object.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

class TMySQLConstraint : public TMySQLDBObject, public virtual IXNR_Constraint {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Constraint; }
  std::string GetUniqueName() override { return relation_name_ + "." + GetName(); }
  IXNR_Relation* GetRelation() override { return relation_; }
  // A table copies its name into the relation name.
  void SetRelation(IXNR_Relation* relation) override;
  std::string GetRelationName() override { return relation_name_; }
  void SetRelationName(const std::string& name) override { relation_name_ = name; }

 private:
  std::string relation_name_;
  IXNR_Relation* relation_ = nullptr;
};

class TMySQLUniqueConstraint : public TMySQLConstraint, public virtual IXNR_UniqueConstraint {
 public:
  TMySQLUniqueConstraint();
  void MarkNew() override;
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::Unique; }
  std::string GetIndexName() override { return index_name_; }
  void SetIndexName(const std::string& name) override { index_name_ = name; }
  std::int64_t GetReservedInt64() override { return 0; }
  void SetReservedInt64(std::int64_t) override {}
  TXNR_InterfaceList* GetColumns() override { return &columns_; }
  TXNR_StringList GetColumnNames() override { return column_names_; }
  void SetColumnNames(const TXNR_StringList& names) override { column_names_ = names; }
  void AddColumnName(const std::string& name) { column_names_.push_back(name); }
  void AddColumn(IXNR_Column* column) override;
  void RemoveColumn(IXNR_Column* column) override { (void)columns_.Remove(column); }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLUniqueConstraint>();
  }

 private:
  std::string index_name_;
  TXNR_StringList column_names_;
  TXNR_InterfaceList columns_;
};

class TMySQLPrimaryKeyConstraint : public TMySQLUniqueConstraint,
                                   public virtual IXNR_PrimaryKeyConstraint {
 public:
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::PrimaryKey; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLPrimaryKeyConstraint>();
  }
};

class TMySQLForeignKeyConstraint : public TMySQLConstraint,
                                   public virtual IXNR_ForeignKeyConstraint {
 public:
  TMySQLForeignKeyConstraint();
  void MarkNew() override;
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::ForeignKey; }
  std::string GetIndexName() override { return {}; }
  void SetIndexName(const std::string&) override {}
  TXNR_StringList GetColumnNames() override { return column_names_; }
  void SetColumnNames(const TXNR_StringList& names) override { column_names_ = names; }
  TXNR_StringList GetReferencedColumnNames() override { return referenced_column_names_; }
  void SetReferencedColumnNames(const TXNR_StringList& names) override {
    referenced_column_names_ = names;
  }
  // One column pair of the key, in key order.
  void AddColumnPair(const std::string& column, const std::string& referenced_column);
  TXNR_InterfaceList* GetReferencedColumns() override { return &referenced_columns_; }
  TXNR_InterfaceList* GetColumns() override { return &columns_; }
  std::string GetReferencedRelationSchemaName() override { return referenced_schema_; }
  void SetReferencedRelationSchemaName(const std::string& name) override {
    referenced_schema_ = name;
  }
  std::string GetReferencedRelationName() override { return referenced_relation_; }
  void SetReferencedRelationName(const std::string& name) override { referenced_relation_ = name; }
  std::string GetReferencedRelationUniqueName() override { return referenced_relation_; }
  std::string GetReferencedConstraintName() override { return referenced_constraint_; }
  void SetReferencedConstraintName(const std::string& name) override {
    referenced_constraint_ = name;
  }
  TXNR_ReferentialRule GetUpdateRule() override { return update_rule_; }
  void SetUpdateRule(TXNR_ReferentialRule rule) override { update_rule_ = rule; }
  TXNR_ReferentialRule GetDeleteRule() override { return delete_rule_; }
  void SetDeleteRule(TXNR_ReferentialRule rule) override { delete_rule_ = rule; }
  void AddColumn(IXNR_Column* column) override;
  void RemoveColumn(IXNR_Column* column) override { (void)columns_.Remove(column); }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLForeignKeyConstraint>();
  }

 private:
  TXNR_StringList column_names_;
  TXNR_StringList referenced_column_names_;
  TXNR_InterfaceList columns_;
  TXNR_InterfaceList referenced_columns_;
  std::string referenced_schema_;
  std::string referenced_relation_;
  std::string referenced_constraint_;
  TXNR_ReferentialRule update_rule_ = TXNR_ReferentialRule::NoAction;
  TXNR_ReferentialRule delete_rule_ = TXNR_ReferentialRule::NoAction;
};

// A referential rule as information_schema writes it: "CASCADE" 2, "SET NULL" 3, anything else
// ("NO ACTION", "RESTRICT", "SET DEFAULT") 1.
TXNR_ReferentialRule ParseReferentialRule(const std::string& text);

}  // namespace quelmo
