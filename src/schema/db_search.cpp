/*
 * Searches a schema for a text by walking the object list of one chosen type after another.
 * Execute sets the options and the normalised search text first, since the matching helpers read
 * both from the members. An object has its name and comment tested, then a switch on its type
 * picks the method that goes through its columns, parameters or source text. Hits pass through
 * AddResult straight into the caller's list.
 */
#include "schema/db_search.h"

#include "schema/interface_list.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"
#include "foundation/file_io.h"
#include "foundation/utf8_text.h"

namespace quelmo {

TXNR_DBSearch::TXNR_DBSearch(IXNR_Schema* schema, TXNR_ObjectTypes object_types,
                             TSearchResults& results)
    : schema_(schema), object_types_(object_types), results_(results) {}

TXNR_DBSearch::~TXNR_DBSearch() = default;

void TXNR_DBSearch::Execute(std::string_view text, std::uint8_t options) {
  options_ = options;
  search_text_ = NormalizeCase(text);
  // An empty search text would be found everywhere.
  if (search_text_.empty() || !schema_) return;
  IXNR_SchemaOptions* schema_options = schema_->GetSchemaOptions();
  for (int number = 0; number < kObjectTypeCount; ++number) {
    const auto type = static_cast<TXNR_ObjectType>(number);
    if (!InObjectTypes(object_types_, type)) continue;
    // A schema without options filters nothing here: every chosen type is then asked for its list,
    // and a null list is passed over.
    if (schema_options && !schema_options->IsObjectTypeImplemented(type)) continue;
    TXNR_InterfaceList* list = schema_->GetObjectList(type);
    if (!list) continue;
    for (int i = 0; i < list->Count(); ++i) SearchObjectOfType(list->GetItem(i));
  }
}

// Both sides of a comparison must pass through here under the same options, or an upper-case
// search text would be compared with raw text.
std::string TXNR_DBSearch::NormalizeCase(std::string_view text) const {
  if (options_ & kSearchCaseSensitive) return std::string(text);
  return Utf8UpperCase(text);
}

// Searching "id" without case sensitivity compares "ID": the name "Order_Id" becomes "ORDER_ID"
// and is a hit as a substring, but with whole words only a name such as "Id" is one.
bool TXNR_DBSearch::Matches(std::string_view text) const {
  const std::string normalized = NormalizeCase(text);
  if (options_ & kSearchWholeWords) return normalized == search_text_;
  return normalized.find(search_text_) != std::string::npos;
}

void TXNR_DBSearch::AddResult(IXNR_BaseInterface* object, TXNR_SearchHitKind kind,
                              IXNR_BaseInterface* sub_object, std::uint8_t flag,
                              std::int32_t number, const std::string& text) {
  results_.Add(object, kind, sub_object, flag, number, text);
}

void TXNR_DBSearch::SearchObjectOfType(IXNR_BaseInterface* object) {
  // Runs before the switch for every object, so types that end in the default branch are still
  // found by name and comment.
  SearchObject(object, nullptr, TXNR_SearchHitKind::Name);
  switch (object->GetObjectType()) {
    case TXNR_ObjectType::Table:
      if (auto* table = Supports<IXNR_Table>(object)) SearchTable(table);
      break;
    case TXNR_ObjectType::View:
      if (auto* view = Supports<IXNR_View>(object)) SearchView(view);
      break;
    case TXNR_ObjectType::MaterializedView:
      if (auto* view = Supports<IXNR_MaterializedView>(object)) SearchMaterializedView(view);
      break;
    case TXNR_ObjectType::Index:
      if (auto* index = Supports<IXNR_Index>(object)) SearchIndex(index);
      break;
    case TXNR_ObjectType::Domain:
      if (auto* domain = Supports<IXNR_Domain>(object)) SearchDomain(domain);
      break;
    case TXNR_ObjectType::Trigger:
      if (auto* trigger = Supports<IXNR_Trigger>(object)) SearchTrigger(trigger);
      break;
    case TXNR_ObjectType::Procedure:
      if (auto* procedure = Supports<IXNR_StoredProcedure>(object)) SearchProcedure(procedure);
      break;
    case TXNR_ObjectType::Function:
      if (auto* function = Supports<IXNR_StoredFunction>(object)) SearchFunction(function);
      break;
    case TXNR_ObjectType::Constraint:
      if (auto* constraint = Supports<IXNR_Constraint>(object)) SearchConstraint(constraint);
      break;
    case TXNR_ObjectType::Exception:
      if (auto* exception = Supports<IXNR_Exception>(object)) SearchException(exception);
      break;
    case TXNR_ObjectType::Module:
      if (auto* module = Supports<IXNR_Module>(object)) SearchModule(module);
      break;
    case TXNR_ObjectType::Type:
      if (auto* type = Supports<IXNR_Type>(object)) SearchType(type);
      break;
    default:
      break;
  }
}

void TXNR_DBSearch::SearchObject(IXNR_BaseInterface* object, IXNR_BaseInterface* sub_object,
                                 TXNR_SearchHitKind kind) {
  // Without a sub-object the object itself is tested, and the hit then names it both as object and
  // as sub-object. The number -1 marks a hit that belongs to no line.
  IXNR_BaseInterface* tested = sub_object ? sub_object : object;
  if (!(options_ & kSearchSkipNames)) {
    const std::string name = tested->GetName();
    if (Matches(name)) AddResult(object, kind, tested, 0, -1, name);
  }
  if (!(options_ & kSearchSkipComments)) {
    if (auto* commented = Supports<IXNR_CommentedObject>(tested)) {
      const std::string comment = commented->GetComment();
      // Looks for the substring even with whole words on, where Matches would demand that the
      // entire comment equal the search text.
      if (NormalizeCase(comment).find(search_text_) != std::string::npos) {
        AddResult(object, TXNR_SearchHitKind::Comment, tested, 0, -1, comment);
      }
    }
  }
}

void TXNR_DBSearch::SearchTokens(IXNR_BaseInterface*, const std::string&, TXNR_SearchHitKind,
                                 IXNR_BaseInterface*, std::uint8_t) {}

void TXNR_DBSearch::SearchText(IXNR_BaseInterface* object, const std::string& text,
                               TXNR_SearchHitKind kind, IXNR_BaseInterface* sub_object,
                               std::uint8_t flag) {
  // Either option hands the whole text to the virtual SearchTokens and returns, so the line search
  // below never adds a second set of hits.
  if (options_ & (kSearchWholeWords | kSearchSkipSQLComments)) {
    SearchTokens(object, text, kind, sub_object, flag);
    return;
  }
  const TXNR_StringList lines = SplitLines(text);
  const int offset = GetLineOffset(object, flag, sub_object);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (NormalizeCase(lines[i]).find(search_text_) != std::string::npos) {
      AddResult(object, kind, sub_object, flag, offset + static_cast<int>(i), lines[i]);
    }
  }
}

int TXNR_DBSearch::GetLineOffset(IXNR_BaseInterface*, std::uint8_t, IXNR_BaseInterface*) {
  return 1;
}

// Reports hits in columns under the relation, with the column as sub-object. A null list, or an
// item that is no column, is passed over.
void TXNR_DBSearch::SearchRelation(IXNR_Relation* relation) {
  TXNR_InterfaceList* columns = relation->GetColumns();
  if (!columns) return;
  for (int i = 0; i < columns->Count(); ++i) {
    auto* column = Supports<IXNR_Column>(columns->GetItem(i));
    if (!column) continue;
    SearchObject(relation, column, TXNR_SearchHitKind::MemberName);
    if (options_ & kSearchColumnReservedText) {
      // Tested apart from the names, so kSearchSkipNames does not switch it off. Only the reserved
      // text is matched; the column name is put in front for the result.
      const std::string reserved = column->GetReservedColumnText1();
      if (!reserved.empty() && Matches(reserved)) {
        AddResult(relation, TXNR_SearchHitKind::MemberName, column, 0, -1,
                  column->GetName() + ": " + reserved);
      }
    }
    // An empty source gives no hit line by line, because Execute never goes on with an empty
    // search text.
    SearchText(relation, column->GetComputedSource(), TXNR_SearchHitKind::ComputedSource, column,
               0);
  }
}

void TXNR_DBSearch::SearchTable(IXNR_Table* table) {
  SearchRelation(table);
}

void TXNR_DBSearch::SearchView(IXNR_View* view) {
  SearchRelation(view);
  SearchText(view, JoinLines(view->GetSQL()), TXNR_SearchHitKind::Source, nullptr, 0);
}

// No interface of this system gives a materialized view's SELECT text.
void TXNR_DBSearch::SearchMaterializedView(IXNR_MaterializedView* view) {
  SearchRelation(view);
}

void TXNR_DBSearch::SearchMemberNames(IXNR_BaseInterface* object, const TXNR_StringList& names) {
  // Matches knows nothing of this option, so it has to be tested here as in SearchObject.
  if (options_ & kSearchSkipNames) return;
  for (const auto& name : names) {
    if (Matches(name)) AddResult(object, TXNR_SearchHitKind::MemberName, nullptr, 0, -1, name);
  }
}

void TXNR_DBSearch::SearchIndex(IXNR_Index* index) {
  SearchMemberNames(index, index->GetColumnNames());
}

void TXNR_DBSearch::SearchTrigger(IXNR_Trigger* trigger) {
  SearchText(trigger, trigger->GetSource(), TXNR_SearchHitKind::Source, nullptr, 0);
}

void TXNR_DBSearch::SearchProcedure(IXNR_StoredProcedure* procedure) {
  for (int i = 0; i < procedure->GetParameterCount(); ++i) {
    // Going through SearchObject also covers the parameter's comment, which is reported as Comment
    // rather than ParameterName.
    SearchObject(procedure, procedure->GetParameter(i), TXNR_SearchHitKind::ParameterName);
  }
  SearchText(procedure, JoinLines(procedure->GetSource()), TXNR_SearchHitKind::Source, nullptr, 0);
}

void TXNR_DBSearch::SearchFunction(IXNR_StoredFunction* function) {
  SearchText(function, JoinLines(function->GetSource()), TXNR_SearchHitKind::Source, nullptr, 0);
}

// Domains, exceptions, modules, types and check constraints: no class of this system produces
// them and their interfaces carry no text to search.
void TXNR_DBSearch::SearchDomain(IXNR_Domain*) {}
void TXNR_DBSearch::SearchException(IXNR_Exception*) {}
void TXNR_DBSearch::SearchModule(IXNR_Module*) {}
void TXNR_DBSearch::SearchType(IXNR_Type*) {}
void TXNR_DBSearch::SearchCheckConstraint(IXNR_Constraint*) {}

void TXNR_DBSearch::SearchUniqueConstraint(IXNR_Constraint* constraint) {
  // Primary keys come here too and are read through the same interface; a constraint that does not
  // offer it adds nothing.
  if (auto* unique = Supports<IXNR_UniqueConstraint>(constraint)) {
    SearchMemberNames(constraint, unique->GetColumnNames());
  }
}

void TXNR_DBSearch::SearchForeignKey(IXNR_Constraint* constraint) {
  if (auto* foreign_key = Supports<IXNR_ForeignKeyConstraint>(constraint)) {
    // Own columns come before the referenced ones. The hits do not say which side they are from,
    // and a name on both sides is added twice.
    SearchMemberNames(constraint, foreign_key->GetColumnNames());
    SearchMemberNames(constraint, foreign_key->GetReferencedColumnNames());
  }
}

void TXNR_DBSearch::SearchConstraint(IXNR_Constraint* constraint) {
  switch (constraint->GetConstraintKind()) {
    case TXNR_ConstraintKind::Check:
      SearchCheckConstraint(constraint);
      break;
    case TXNR_ConstraintKind::Unique:
    case TXNR_ConstraintKind::PrimaryKey:
      SearchUniqueConstraint(constraint);
      break;
    case TXNR_ConstraintKind::ForeignKey:
      SearchForeignKey(constraint);
      break;
  }
}

}  // namespace quelmo
