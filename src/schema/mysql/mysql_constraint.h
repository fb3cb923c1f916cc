#pragma once

// The base of MySQL table constraints: the table it belongs to, by link and by name. Lists
// find a constraint as table.constraint.

#include <string>

#include "schema/mysql/mysql_object.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

class TMySQLConstraint : public TMySQLDBObject,
                         public virtual IXNR_Constraint,
                         public virtual IXNR_DropSupport {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Constraint; }
  std::string GetUniqueName() override { return relation_name_ + "." + GetName(); }
  IXNR_Relation* GetRelation() override { return relation_; }
  // A table copies its name into the relation name.
  void SetRelation(IXNR_Relation* relation) override;
  std::string GetRelationName() override { return relation_name_; }
  void SetRelationName(const std::string& name) override;
  // The clone keeps the same table.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  bool CanBeDropped() override { return true; }

 protected:
  // The table as ALTER TABLE names it: by its link, else by the relation name.
  std::string TableText();
  // The columns of the linked table by the key's names: found by loaded name, then present
  // name. Without a table, or for a name the table lacks, raises with `class_name`'s message.
  void ResolveColumns(const TXNR_StringList& names, TXNR_InterfaceList& into,
                      const std::string& class_name);
  // The columns as the key's DDL names them: the names through the schema's quoting without
  // a table link or with stored names asked for, else the resolved columns' quoted names.
  std::string ColumnsText(const TXNR_StringList& names, TXNR_InterfaceList* resolved,
                          TXNR_DDLOptions options);

  // AddColumn's name: appended when no name stands for the column, marking the key modified.
  void AddKeyColumnName(TXNR_StringList& names, IXNR_Column* column);
  // RemoveColumn: the names that stand for the column, then the column from the resolved
  // list when there is one.
  void RemoveKeyColumn(TXNR_StringList& names, TXNR_InterfaceList* resolved, IXNR_Column* column);

 private:
  std::string relation_name_;
  IXNR_Relation* relation_ = nullptr;
};

}  // namespace quelmo
