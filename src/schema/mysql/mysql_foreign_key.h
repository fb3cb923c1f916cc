#pragma once

// A MySQL foreign key: its own columns, the referenced table (in this schema or another) and
// columns, the ON DELETE and ON UPDATE rules, the ALTER TABLE statements that add and drop
// it, and the name the server gave a key added without one.

#include <memory>
#include <string>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_constraint.h"

namespace quelmo {

class TMySQLForeignKeyConstraint : public TMySQLConstraint,
                                   public virtual IXNR_ForeignKeyConstraint {
 public:
  // NO ACTION for both rules, no columns.
  void MarkNew() override;
  // A new or modified key of a connected database reads back the name the server gave it;
  // a key that the loader fills (loading) reads nothing.
  void EndLoad() override;
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;
  const TXNR_ValidationMessages& Validate() override;
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  // The own column names.
  std::string GetDescription() override;
  TXNR_ConstraintKind GetConstraintKind() override { return TXNR_ConstraintKind::ForeignKey; }
  // Another table frees the resolved own columns.
  void SetRelation(IXNR_Relation* relation) override;

  std::string GetIndexName() override { return {}; }
  void SetIndexName(const std::string&) override {}
  TXNR_StringList GetColumnNames() override { return column_names_; }
  void SetColumnNames(const TXNR_StringList& names) override { column_names_ = names; }
  TXNR_StringList GetReferencedColumnNames() override { return referenced_column_names_; }
  void SetReferencedColumnNames(const TXNR_StringList& names) override {
    referenced_column_names_ = names;
  }
  // One column pair of the key, in key order, as the loader reads it.
  void AddColumnPair(const std::string& column, const std::string& referenced_column);
  // The referenced table's columns of the referenced names; none for a table of another
  // schema or a table this schema lacks.
  TXNR_InterfaceList* GetReferencedColumns() override;
  // Resolved on first use: without a table an assertion fails, a name the table lacks
  // raises.
  TXNR_InterfaceList* GetColumns() override;
  // The referenced table's schema: the stored one, else the key's own.
  std::string GetReferencedRelationSchemaName() override;
  void SetReferencedRelationSchemaName(const std::string& name) override;
  std::string GetReferencedRelationName() override { return referenced_relation_; }
  void SetReferencedRelationName(const std::string& name) override;
  std::string GetReferencedRelationUniqueName() override { return referenced_relation_; }
  std::string GetReferencedConstraintName() override { return referenced_constraint_; }
  void SetReferencedConstraintName(const std::string& name) override;
  TXNR_ReferentialRule GetUpdateRule() override { return update_rule_; }
  void SetUpdateRule(TXNR_ReferentialRule rule) override;
  TXNR_ReferentialRule GetDeleteRule() override { return delete_rule_; }
  void SetDeleteRule(TXNR_ReferentialRule rule) override;
  void AddColumn(IXNR_Column* column) override;
  void RemoveColumn(IXNR_Column* column) override;

  std::string GetDropStatement() override;
  std::string GetCreateStatement(TXNR_DDLOptions options);
  // Asks the server for the name of the key on this table that matches this one's columns,
  // referenced table and columns and rules: one statement. False when none matches.
  bool ReadNameFromServer();

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLForeignKeyConstraint>();
  }

 private:
  void SetRule(TXNR_ReferentialRule& field, TXNR_ReferentialRule rule, const char* caption);
  bool ReferencesOtherSchema();
  std::string ReferencedTableText();

  TXNR_ReferentialRule update_rule_ = TXNR_ReferentialRule::None;
  TXNR_ReferentialRule delete_rule_ = TXNR_ReferentialRule::None;
  std::string referenced_constraint_;
  std::string referenced_schema_;
  std::string referenced_relation_;
  TXNR_StringList column_names_;
  TXNR_StringList referenced_column_names_;
  std::unique_ptr<TXNR_InterfaceList> columns_;
  std::unique_ptr<TXNR_InterfaceList> referenced_columns_;
};

// "NO ACTION", "CASCADE", "SET NULL" for rules 1 to 3; raises for any other.
std::string GetStringFromReferentialRule(TXNR_ReferentialRule rule);
// A referential rule as information_schema writes it: "CASCADE" 2, "SET NULL" 3, anything else
// ("NO ACTION", "RESTRICT", "SET DEFAULT") 1.
TXNR_ReferentialRule ParseReferentialRule(const std::string& text);

}  // namespace quelmo
