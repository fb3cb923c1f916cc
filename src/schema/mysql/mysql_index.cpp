/*
 * Models a MySQL index and writes its CREATE and DROP statements. The index is held twice: parts_
 * has the column names with prefix length and direction, and columns_ is a list of the table's
 * column objects, built from the parts when first asked for. Dropping columns_ makes the next
 * GetColumns look the names up again in the current table. Adding or removing a column changes
 * both, and the CREATE statement uses the column objects once they exist, unless the options ask
 * for the stored names.
 */
#include "schema/mysql/mysql_index.h"

#include <algorithm>

#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/datatype_names.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_key_columns.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

std::string ColumnNotFound(const std::string& name) {
  return "Column \"" + name + "\" not found.";
}

// The part written for a column: loaded under its name, or named so now.
bool PartNames(const TMySQLIndexPart& part, IXNR_Column* column) {
  return NamesColumn(part.name, column);
}

// Only character and text types can be in a FULLTEXT index; Validate reports columns of other
// types.
bool TakesFulltext(TXNR_Datatype type) {
  using D = TXNR_Datatype;
  return type == D::Char || type == D::VarChar || type == D::NChar || type == D::NVarChar ||
         type == D::TinyText || type == D::Text || type == D::MediumText || type == D::LongText;
}

}  // namespace

TMySQLIndex::TMySQLIndex() = default;

void TMySQLIndex::MarkNew() {
  TMySQLSchemaObject::MarkNew();
  parts_.clear();
  columns_.reset();
}

void TMySQLIndex::EndLoad() {
  // The listed columns may belong to another table object than the clone the new index now sits
  // on, so the list is dropped and later rebuilt by name.
  if (IsNew() && relation_ != nullptr && relation_->IsClone()) columns_.reset();
  TMySQLSchemaObject::EndLoad();
}

TXNR_Owned<IXNR_BaseInterface> TMySQLIndex::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLSchemaObject::Clone();
  auto* clone = dynamic_cast<TMySQLIndex*>(copy.get());
  // The loading state is needed here: SetRelation would otherwise assert, as the copy is given the
  // table of the original.
  clone->BeginLoad();
  clone->SetFulltext(fulltext_);
  clone->SetUnique(unique_);
  clone->SetSpatial(spatial_);
  clone->SetSortOrder(sort_order_);
  clone->SetRelation(relation_);
  clone->SetRelationName(relation_name_);
  // The parts are copied but columns_ is not, so the clone looks up its own column list when it is
  // needed.
  clone->parts_ = parts_;
  clone->EndLoad();
  return copy;
}

void TMySQLIndex::Assign(IXNR_BaseInterface* source) {
  TMySQLSchemaObject::Assign(source);
  auto* other = dynamic_cast<TMySQLIndex*>(source);
  if (other == nullptr) return;
  unique_ = other->unique_;
  fulltext_ = other->fulltext_;
  spatial_ = other->spatial_;
  sort_order_ = other->sort_order_;
  // Assigning an index to itself stops here and keeps its column list. The relation is not taken
  // over from the source, so the parts are later looked up in this index's own table.
  if (other == this) return;
  parts_ = other->parts_;
  columns_.reset();
}

// Outside loading, a clone may not be put on an original table, nor an original on a cloned one. A
// new index is let through in the second case, so it can be added to a table being edited. With
// null the relation name stays, and TableText can still name the table.
void TMySQLIndex::SetRelation(IXNR_Relation* relation) {
  if (!IsLoading() && relation != nullptr) {
    const bool clone_on_original = IsClone() && !relation->IsClone();
    const bool original_on_clone = relation->IsClone() && !IsClone() && !IsNew();
    Assert(!clone_on_original && !original_on_clone,
           "An index and its table are both clones or both originals.");
  }
  relation_ = relation;
  if (relation != nullptr) SetRelationName(relation->GetName());
}

void TMySQLIndex::SetRelationName(const std::string& name) {
  if (name == relation_name_) return;
  relation_name_ = name;
  ListNameChanged();  // lists find it as table.name
}

TXNR_InterfaceList* TMySQLIndex::TableColumns() {
  return relation_ != nullptr ? relation_->GetColumns() : nullptr;
}

TXNR_InterfaceList* TMySQLIndex::GetColumns() {
  if (columns_ != nullptr) return columns_.get();
  // Filled in a local list first: if a name is not found the exception leaves columns_ null, and
  // the next call starts over. The list only views the columns; the table keeps them.
  auto list =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing);
  TXNR_InterfaceList* table_columns = parts_.empty() ? nullptr : TableColumns();
  for (const TMySQLIndexPart& part : parts_) {
    IXNR_Column* column = FindKeyColumn(table_columns, part.name);
    if (column == nullptr) throw EAssertionFailed(ColumnNotFound(part.name));
    list->Add(column);
  }
  columns_ = std::move(list);
  return columns_.get();
}

TXNR_StringList TMySQLIndex::GetColumnNames() {
  TXNR_StringList names;
  for (const TMySQLIndexPart& part : parts_) names.push_back(part.name);
  return names;
}

// The order follows the given names, but a name already present keeps its part. With title at
// prefix 20 descending, setting title and author keeps both settings for title and adds author
// with neither.
void TMySQLIndex::SetColumnNames(const TXNR_StringList& names) {
  std::vector<TMySQLIndexPart> parts;
  for (const std::string& name : names) {
    const auto kept =
        std::find_if(parts_.begin(), parts_.end(),
                     [&name](const TMySQLIndexPart& part) { return part.name == name; });
    parts.push_back(kept != parts_.end() ? *kept : TMySQLIndexPart{name});
  }
  parts_ = std::move(parts);
}

std::string TMySQLIndex::GetColumnNamesText() {
  return JoinColumnNames(GetColumnNames());
}

void TMySQLIndex::SetExpression(const std::string& expression) {
  if (!expression.empty()) throw EAttributeCannotBeModified("Expression", GetName());
}

void TMySQLIndex::SetClustered(bool value) {
  if (value) throw EAttributeCannotBeModified("Clustered index type not supported.", GetName());
}

void TMySQLIndex::AddColumn(IXNR_Column* column) {
  if (column == nullptr) return;
  // Builds the list from the parts before they change, so the new column is not looked up in the
  // table. From then on the CREATE statement is written from the column objects.
  TXNR_InterfaceList* columns = GetColumns();
  if (columns->FindByName(column->GetName(), false) == nullptr) columns->Add(column);
  const bool named = std::any_of(parts_.begin(), parts_.end(),
                                 [column](const auto& part) { return PartNames(part, column); });
  if (!named) parts_.push_back({column->GetName()});
  MarkModified();
}

void TMySQLIndex::RemoveColumn(IXNR_Column* column) {
  if (column == nullptr) return;
  TXNR_InterfaceList* columns = GetColumns();
  // Looked up by name, because the listed object need not be the one passed in.
  if (IXNR_BaseInterface* listed = columns->FindByName(column->GetName(), false)) {
    (void)columns->Remove(listed);
  }
  std::erase_if(parts_, [column](const TMySQLIndexPart& part) { return PartNames(part, column); });
  MarkModified();
}

// --- DDL -------------------------------------------------------------------------------------

std::string TMySQLIndex::TableText() {
  return relation_ != nullptr ? relation_->GetQuotedName()
                              : QuoteInSchema(GetSchema(), relation_name_);
}

// A prefix length of 0 means the whole column. Length 20 and descending turn title into "title(20)
// DESC"; ascending order is left unwritten, being the default.
std::string TMySQLIndex::PartText(std::string text, const TMySQLIndexPart& part) {
  if (part.prefix_length > 0) text += "(" + std::to_string(part.prefix_length) + ")";
  if (part.descending) text += " DESC";
  return text;
}

std::string TMySQLIndex::GetCreateStatement() {
  std::string text = "CREATE ";
  if (unique_) text += "UNIQUE ";
  if (fulltext_) text += "FULLTEXT ";
  if (spatial_) text += "SPATIAL ";
  text += "INDEX " + GetQuotedName() + " \r\n ON " + TableText() + "(";
  // Without a column list the parts are written as stored, which spares the lookup in the table
  // and the exception GetColumns throws for a missing column.
  const bool by_names = columns_ == nullptr || (ddl_options_ & kDDLStoredColumnNames) != 0;
  if (by_names) {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (i > 0) text += ", ";
      text += PartText(QuoteInSchema(GetSchema(), parts_[i].name), parts_[i]);
    }
  } else {
    // Edited columns: each with the prefix and direction of the part that names it.
    for (int i = 0; i < columns_->Count(); ++i) {
      auto* column = Supports<IXNR_Column>(columns_->GetItem(i));
      const auto part = std::find_if(parts_.begin(), parts_.end(), [column](const auto& item) {
        return PartNames(item, column);
      });
      if (i > 0) text += ", ";
      // A column that no part names is written plain, with no prefix and no direction.
      text += PartText(column->GetQuotedName(),
                       part != parts_.end() ? *part : TMySQLIndexPart{column->GetName()});
    }
  }
  return text + ")";
}

std::string TMySQLIndex::GetDropStatement() {
  return "DROP INDEX " + GetQuotedName() + " ON " + TableText();
}

TDDLList& TMySQLIndex::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLSchemaObject::ExtractDDL(options);
  // Must be set before GetCreateStatement is called below, which reads the stored-names option
  // from this field. The value stays for later direct calls.
  ddl_options_ = options;
  const std::string terminator = (options & kDDLTerminator) ? ";\r\n" : "";
  AddDropAndCreate(*this, options, IsDeleted(), (options & kDDLModified) != 0 && IsModified(),
                   {GetDropStatement() + terminator, GetCreateStatement() + terminator,
                    "Drop Index", "Create Index", "Create Index"});
  return list;
}

// --- Validation ------------------------------------------------------------------------------

const TXNR_ValidationMessages& TMySQLIndex::Validate() {
  TMySQLSchemaObject::Validate();
  if (parts_.empty()) AddValidationMessage(2, "Index " + GetName() + " has no columns assigned.");
  // Without a table the names cannot be checked, so found stays empty and no missing column is
  // reported.
  TXNR_InterfaceList* table_columns = relation_ != nullptr ? TableColumns() : nullptr;
  std::vector<IXNR_Column*> found;
  for (const TMySQLIndexPart& part : parts_) {
    IXNR_Column* column = FindKeyColumn(table_columns, part.name);
    if (column != nullptr) {
      found.push_back(column);
    } else if (relation_ != nullptr) {
      AddValidationMessage(2, ColumnNotFound(part.name));
    }
  }
  if (!fulltext_) return GetValidationMessages();
  // The server refuses CREATE UNIQUE FULLTEXT INDEX.
  if (unique_) AddValidationMessage(2, "A FULLTEXT index cannot be UNIQUE.");
  auto* schema = dynamic_cast<TMySQLSchema*>(GetSchema());
  // An unknown schema type counts as recent enough for InnoDB. On a MySQL schema below level V56
  // an InnoDB table gets the message that names only MyISAM and Aria.
  const bool innodb_too =
      schema == nullptr || schema->ServerVersionLevel() >= TMySQLServerVersion::V56;
  const std::string engine = EffectiveEngine(relation_, GetSchema());
  const bool engine_takes_it = SameTextAscii(engine, "MyISAM") || SameTextAscii(engine, "Aria") ||
                               (innodb_too && SameTextAscii(engine, "InnoDB"));
  if (!engine_takes_it) {
    AddValidationMessage(2, innodb_too ? "FULLTEXT index only supported for tables of type "
                                         "MyISAM, Aria or InnoDB."
                                       : "FULLTEXT index only supported for tables of type "
                                         "MyISAM or Aria.");
  }
  // Covers only the columns found above; a missing one has its own message already. Each
  // unsuitable column adds one message, so two of the same type give the same text twice.
  for (IXNR_Column* column : found) {
    if (TakesFulltext(column->GetDatatype())) continue;
    AddValidationMessage(2, "Cannot create a FULLTEXT index for columns of type \"" +
                                DatatypeToString(column->GetDatatype(), GetSchema(), false) +
                                "\".");
  }
  return GetValidationMessages();
}

}  // namespace quelmo
