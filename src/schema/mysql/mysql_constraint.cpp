/*
 * Ties a constraint to its table by link and by name, and turns the column names a key stores into
 * column objects or DDL text. Edits go to the stored names; ResolveColumns looks those up in the
 * linked table to fill a separate list of columns, and ColumnsText writes from one or the other.
 * Changing the names marks the constraint modified, resolving them does not.
 */
#include "schema/mysql/mysql_constraint.h"

#include <algorithm>

#include "foundation/assertion.h"
#include "schema/mysql/mysql_key_columns.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

void TMySQLConstraint::SetRelation(IXNR_Relation* relation) {
  relation_ = relation;
  if (relation != nullptr) SetRelationName(relation->GetName());
}

void TMySQLConstraint::SetRelationName(const std::string& name) {
  if (name == relation_name_) return;
  relation_name_ = name;
  ListNameChanged();  // lists find it as table.name
}

TXNR_Owned<IXNR_BaseInterface> TMySQLConstraint::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLDBObject::Clone();
  auto* clone = dynamic_cast<TMySQLConstraint*>(copy.get());
  clone->BeginLoad();
  clone->SetRelation(relation_);
  // SetRelation has just taken the table's present name, or none at all without a link. The
  // source's own text is put back, so an unlinked constraint keeps its table name in the copy.
  clone->relation_name_ = relation_name_;
  clone->EndLoad();
  return copy;
}

std::string TMySQLConstraint::TableText() {
  return relation_ != nullptr ? relation_->GetQuotedName()
                              : QuoteInSchema(GetSchema(), relation_name_);
}

void TMySQLConstraint::ResolveColumns(const TXNR_StringList& names, TXNR_InterfaceList& into,
                                      const std::string& class_name) {
  if (relation_ == nullptr) {
    throw EAssertionFailed("Constraint " + GetName() + " has no table assigned.");
  }
  TXNR_InterfaceList* columns = relation_->GetColumns();
  // `into` is appended to in key order and not cleared first. Columns found before a missing name
  // are already in it when the exception leaves.
  for (const std::string& name : names) {
    IXNR_Column* column = FindKeyColumn(columns, name);
    if (column == nullptr) {
      throw EXNR("Field name not found in " + class_name + ".GetColumns: " + name);
    }
    into.Add(column);
  }
}

std::string TMySQLConstraint::ColumnsText(const TXNR_StringList& names,
                                          TXNR_InterfaceList* resolved, TXNR_DDLOptions options) {
  std::string text;
  // When the names are used, `resolved` is not touched, so it matters only for a linked table
  // without the stored-names option.
  const bool by_names = relation_ == nullptr || (options & kDDLStoredColumnNames) != 0;
  const int count = by_names ? static_cast<int>(names.size()) : resolved->Count();
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += by_names ? QuoteInSchema(GetSchema(), names[static_cast<std::size_t>(i)])
                     : resolved->GetItem(i)->GetQuotedName();
  }
  return text;
}

void TMySQLConstraint::AddKeyColumnName(TXNR_StringList& names, IXNR_Column* column) {
  if (std::any_of(names.begin(), names.end(),
                  [column](const std::string& name) { return NamesColumn(name, column); })) {
    return;
  }
  names.push_back(column->GetName());
  MarkModified();
}

void TMySQLConstraint::RemoveKeyColumn(TXNR_StringList& names, TXNR_InterfaceList* resolved,
                                       IXNR_Column* column) {
  if (column == nullptr) return;
  if (std::erase_if(names,
                    [column](const std::string& name) { return NamesColumn(name, column); }) > 0) {
    MarkModified();
  }
  // The resolved list is handled apart from the names: a column found only there is removed
  // without marking the key modified.
  if (resolved != nullptr && resolved->Contains(column)) (void)resolved->Remove(column);
}

}  // namespace quelmo
