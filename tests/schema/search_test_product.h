/*
 * Builds a small schema in memory that can be filled, asked for its lists and searched. A test
 * makes a TProductSchema, passes objects to Add, which files them by object type in owning lists,
 * and then works through the IXNR_Schema interface. Tables and views own their columns and primary
 * key, while a key merely points to columns, so the order of destruction matters in the relation.
 * Members without stored state answer with a constant, null or empty value, and setters without a
 * body ignore their argument.
 */
#pragma once

// A small product of schema objects for the schema factory, datatype-name and search tests:
// a schema with options in the manner of MySQL's, tables with columns and keys, a view,
// routines with sources and parameters, a trigger and an index.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "schema/interface_list.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"
#include "schema_test_objects.h"

namespace quelmo::test {

// Answers the way the MySQL product's options do: its own names for "int", "double", "real"
// and "varbinary", and only MySQL's datatypes supported.
class TProductOptions : public virtual IXNR_SchemaOptions {
 public:
  IXNR_Schema* GetSchema() override { return nullptr; }
  void SetSchema(IXNR_Schema*) override {}
  // Features count as present whatever the number, while the type option tests below answer no.
  bool SupportsFeature(int) override { return true; }
  bool TestTypeOption(int) override { return false; }
  bool TestTypePairOption(int, int) override { return false; }
  // Passes on to IsObjectTypeImplemented, so the two answers cannot differ. The Column type, for
  // example, is refused by both.
  bool SupportsObjectType(TXNR_ObjectType type) override { return IsObjectTypeImplemented(type); }
  bool TestTypeOption2(int) override { return false; }
  bool SupportsDatatype(TXNR_Datatype datatype) override;
  bool TestTypeOption3(int) override { return false; }
  bool IsObjectTypeImplemented(TXNR_ObjectType type) override;
  std::string GetDatatypeKeyword(TXNR_Datatype) override { return {}; }
  std::string GetDatatypeName(TXNR_Datatype datatype) override;
  TXNR_Datatype DatatypeFromName(const std::string& name) override;
  TXNR_StringList GetDatatypeNames(std::uint32_t) override { return {}; }
  TXNR_StringList GetDefaultKeywords() override { return {}; }
  std::uint32_t GetOptionMask() override { return 0; }
  std::uint32_t GetOptionValue() override { return 0; }
  std::string GetOptionText(const std::string&) override { return {}; }
  int GetMaxIdentifierLength() override { return 64; }
};

// The comment of a test object.
class TTestComment : public virtual IXNR_CommentedObject {
 public:
  explicit TTestComment(std::string comment) : comment_(std::move(comment)) {}
  std::string GetComment() override { return comment_; }
  // Just replaces the text: this class knows nothing of TTestObject, so the change neither marks
  // an object modified nor reaches its listeners.
  void SetComment(const std::string& comment) override { comment_ = comment; }
  std::string GetAlterStatement() override { return {}; }

 private:
  std::string comment_;
};

// A schema object of any type, with an optional comment.
class TProductObject : public TTestSchemaObject, public TTestComment {
 public:
  // The empty unique name makes GetUniqueName answer the name, and with a null log the object's
  // end is not recorded.
  TProductObject(std::string name, TXNR_ObjectType type, std::string comment = {})
      : TTestSchemaObject(std::move(name), {}, nullptr, type), TTestComment(std::move(comment)) {}
};

// A column with a comment, a computed source and a first reserved text.
class TProductColumn : public TTestColumn, public TTestComment {
 public:
  // The position is kept as given and not compared with the place in a table's list. The computed
  // and reserved texts are fixed here, since the setters inherited from TTestColumn ignore their
  // argument.
  TProductColumn(std::string name, std::int16_t position, std::string comment = {},
                 std::string computed = {}, std::string reserved = {})
      : TTestColumn(std::move(name), position),
        TTestComment(std::move(comment)),
        computed_(std::move(computed)),
        reserved_(std::move(reserved)) {}
  // IsComputed is inherited and stays false even when there is a text here.
  std::string GetComputedSource() override { return computed_; }
  std::string GetReservedColumnText1() override { return reserved_; }

 private:
  std::string computed_, reserved_;
};

// A unique key or primary key over columns of a table (viewed, not owned).
class TProductKey : public TProductObject, public virtual IXNR_PrimaryKeyConstraint {
 public:
  // Primary and unique keys share the object type Constraint; GetConstraintKind tells them apart.
  TProductKey(std::string name, TXNR_ConstraintKind kind)
      : TProductObject(std::move(name), TXNR_ObjectType::Constraint),
        kind_(kind),
        columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing) {}
  IXNR_Relation* GetRelation() override { return nullptr; }
  void SetRelation(IXNR_Relation*) override {}
  std::string GetRelationName() override { return {}; }
  void SetRelationName(const std::string&) override {}
  TXNR_ConstraintKind GetConstraintKind() override { return kind_; }
  std::string GetIndexName() override { return {}; }
  void SetIndexName(const std::string&) override {}
  std::int64_t GetReservedInt64() override { return 0; }
  void SetReservedInt64(std::int64_t) override {}
  // Points into the key, so the list must not be used after the key is gone.
  TXNR_InterfaceList* GetColumns() override { return &columns_; }
  TXNR_StringList GetColumnNames() override;
  void SetColumnNames(const TXNR_StringList&) override {}
  // Stores a borrowed pointer: the column must outlive the key. RemoveColumn does nothing, so it
  // does not take the column out again.
  void AddColumn(IXNR_Column* column) override { columns_.Add(column); }
  void RemoveColumn(IXNR_Column*) override {}

 private:
  TXNR_ConstraintKind kind_;
  TXNR_InterfaceList columns_;
};

// A table or a view: owns its columns; a view also has its SELECT text.
class TProductRelation : public TProductObject,
                         public virtual IXNR_Table,
                         public virtual IXNR_View {
 public:
  // Tables and views use the same class and implement both interfaces, so tell them apart by the
  // object type, not by which interface an object has.
  TProductRelation(std::string name, TXNR_ObjectType type, std::string comment = {})
      : TProductObject(std::move(name), type, std::move(comment)),
        columns_(TXNR_ObjectType::Column, TXNR_ListOwnership::Owning) {}

  // Indexes start at 0. The list hands out the base interface, which is turned into a column here;
  // the relation keeps ownership.
  IXNR_Column* Column(int index) { return Supports<IXNR_Column>(columns_.GetItem(index)); }
  // Makes the listed columns the primary key; no columns: no key.
  void SetPrimaryKey(const std::vector<int>& column_indexes);

  bool IsSystemRelation() override { return false; }
  void SetSystemRelation(bool) override {}
  TXNR_InterfaceList* GetColumns() override { return &columns_; }
  // Null means no list at all, not an empty one, so callers need to check. Triggers and indexes
  // are found through the schema's lists instead.
  TXNR_InterfaceList* GetTriggers() override { return nullptr; }
  TXNR_InterfaceList* GetIndices() override { return nullptr; }
  // Takes ownership, so the caller gives up its pointer; Column hands out a plain one for later
  // use.
  void AddColumn(TXNR_Owned<IXNR_Column> column) override { columns_.Add(std::move(column)); }
  void RemoveColumn(IXNR_Column*) override {}
  void AddTrigger(IXNR_Trigger*) override {}
  void RemoveTrigger(IXNR_Trigger*) override {}
  void AddIndex(IXNR_Index*) override {}
  void RemoveIndex(IXNR_Index*) override {}
  void SortColumnsByPosition() override {}
  int GetTableType() override { return 0; }
  void SetTableType(int) override {}
  bool GetReservedTableFlag() override { return false; }
  void SetReservedTableFlag(bool) override {}
  // Null even when there is a primary key, which the relation shows through GetPrimaryKey alone.
  TXNR_InterfaceList* GetConstraints() override { return nullptr; }
  int GetReservedCount1() override { return 0; }
  int GetReservedCount2() override { return 0; }
  TXNR_InterfaceList* GetForeignKeys() override { return nullptr; }
  // Null until SetPrimaryKey is called with columns. Calling that again destroys the old key, and
  // pointers got here earlier go stale.
  IXNR_PrimaryKeyConstraint* GetPrimaryKey() override { return primary_key_.get(); }
  std::string GetReservedTableText() override { return {}; }
  void SetReservedTableText(const std::string&) override {}
  bool GetReservedTableFlag2() override { return false; }
  void AddConstraint(IXNR_Constraint*) override {}
  void RemoveConstraint(IXNR_Constraint*) override {}
  // Returned by value, so editing the result does not change the view. A table has no lines here
  // unless SetSQL gives it some.
  TXNR_StringList GetSQL() override { return sql_; }
  void SetSQL(const TXNR_StringList& sql) override { sql_ = sql; }

 private:
  // Declared before primary_key_ and so destroyed after it: the key that points to these columns
  // is gone before they are.
  TXNR_InterfaceList columns_;
  TXNR_Owned<TProductKey> primary_key_;
  TXNR_StringList sql_;
};

// One parameter of a TProductRoutine. It derives from TTestObject directly, so it has no comment
// and no unique name, and its datatype and mode are the same for any instance.
class TProductParameter : public TTestObject, public virtual IXNR_RoutineParameter {
 public:
  explicit TProductParameter(std::string name)
      : TTestObject(std::move(name), nullptr, TXNR_ObjectType::Parameter) {}
  TXNR_Datatype GetDatatype() override { return TXNR_Datatype::Integer; }
  void SetDatatype(TXNR_Datatype) override {}
  std::string GetDatatypeName() override { return {}; }
  void SetDatatypeName(const std::string&) override {}
  std::string GetDatatypeDisplayName() override { return {}; }
  void SetDatatypeByName(const std::string&) override {}
  std::string GetDatatypeText() override { return {}; }
  void SetMode(TXNR_ParameterMode) override {}
  // In matches TProductRoutine, which counts its parameters as input ones.
  TXNR_ParameterMode GetMode() override { return TXNR_ParameterMode::In; }
  std::string GetObjectTypeName() override { return {}; }
  void SetObjectTypeName(const std::string&) override {}
  std::string GetReservedParamText1() override { return {}; }
  void SetReservedParamText1(const std::string&) override {}
  std::string GetReservedParamText2() override { return {}; }
  void SetReservedParamText2(const std::string&) override {}
  std::string GetLength() override { return {}; }
  void SetLength(const std::string&) override {}
  std::string GetScale() override { return {}; }
  void SetScale(const std::string&) override {}
  std::string GetReservedParamText3() override { return {}; }
  void SetReservedParamText3(const std::string&) override {}
  std::string GetDefaultText() override { return {}; }
  void SetDefaultText(const std::string&) override {}
  IXNR_Routine* GetRoutine() override { return nullptr; }
  void SetRoutine(IXNR_Routine*) override {}
};

// A stored procedure or function with its body and parameters.
class TProductRoutine : public TProductObject,
                        public virtual IXNR_StoredProcedure,
                        public virtual IXNR_StoredFunction {
 public:
  // The type given here decides between procedure and function; both interfaces are implemented in
  // either case. Parameters are created from the names here, as AddParameter keeps nothing.
  TProductRoutine(std::string name, TXNR_ObjectType type, TXNR_StringList source,
                  const std::vector<std::string>& parameters = {});

  TXNR_SQLDataAccess GetSQLDataAccess() override { return TXNR_SQLDataAccess::ContainsSQL; }
  void SetSQLDataAccess(TXNR_SQLDataAccess) override {}
  TXNR_SQLSecurity GetSQLSecurity() override { return TXNR_SQLSecurity::Definer; }
  void SetSQLSecurity(TXNR_SQLSecurity) override {}
  bool GetDeterministic() override { return false; }
  void SetDeterministic(bool) override {}
  // Gives back an empty pointer, so callers must not use the result unchecked.
  TXNR_Owned<IXNR_RoutineParameter> CreateParameter(TXNR_ParameterMode) override { return {}; }
  // The parameter is taken over but not kept: the count stays as it was.
  void AddParameter(TXNR_Owned<IXNR_RoutineParameter>) override {}
  void RemoveParameter(IXNR_RoutineParameter*) override {}
  // Finds nothing, even for the name of an existing parameter; use GetParameter with an index.
  IXNR_RoutineParameter* FindParameter(const std::string&, TXNR_ParameterMode) override {
    return nullptr;
  }
  TXNR_StringList GetSource() override { return source_; }
  void SetSource(const TXNR_StringList& source) override { source_ = source; }
  std::string GetHeader(bool) override { return {}; }
  int GetParameterCount() override { return static_cast<int>(parameters_.size()); }
  // Every parameter is an input one: with two parameters the counts are 2 in total, 2 in and 0
  // out.
  int GetInputParameterCount() override { return GetParameterCount(); }
  int GetOutputParameterCount() override { return 0; }
  // at() checks the index and throws std::out_of_range past the end. A negative index turns into a
  // huge unsigned value and throws too.
  IXNR_RoutineParameter* GetParameter(int index) override { return parameters_.at(index).get(); }
  IXNR_RoutineParameter* GetInputParameter(int index) override { return GetParameter(index); }
  IXNR_RoutineParameter* GetOutputParameter(int) override { return nullptr; }
  bool GetReservedProcFlag1() override { return false; }
  bool GetReservedProcFlag2() override { return false; }
  std::string GetSourceText() override;
  void MoveParameter(IXNR_RoutineParameter*, int) override {}
  // Null also for an object of type Function.
  IXNR_RoutineParameter* GetReturnParameter() override { return nullptr; }
  bool GetReservedFuncFlag1() override { return false; }
  void SetReservedFuncFlag1(bool) override {}
  bool GetReservedFuncFlag2() override { return false; }
  void MoveParameter(const std::string&, int) override {}

 private:
  TXNR_StringList source_;
  // Not changed after construction, so the pointers from GetParameter hold as long as the routine
  // does.
  std::vector<TXNR_Owned<TProductParameter>> parameters_;
};

// A trigger that is little more than a name and a body. Timing and event are fixed to before
// insert, and neither a table nor a table name is linked.
class TProductTrigger : public TProductObject, public virtual IXNR_Trigger {
 public:
  // The body is one string, where a routine holds lines. A comment can be added later through
  // SetComment.
  TProductTrigger(std::string name, std::string source)
      : TProductObject(std::move(name), TXNR_ObjectType::Trigger), source_(std::move(source)) {}
  std::uint8_t GetReservedTriggerFlag() override { return 0; }
  void SetReservedTriggerFlag(std::uint8_t) override {}
  std::string GetRelationName() override { return {}; }
  void SetRelationName(const std::string&) override {}
  IXNR_Relation* GetRelation() override { return nullptr; }
  void SetRelation(IXNR_Relation*) override {}
  std::string GetSource() override { return source_; }
  void SetSource(const std::string& source) override { source_ = source; }
  std::string GetWhenCondition() override { return {}; }
  void SetWhenCondition(const std::string&) override {}
  std::string GetOldRef() override { return {}; }
  void SetOldRef(const std::string&) override {}
  std::string GetNewRef() override { return {}; }
  void SetNewRef(const std::string&) override {}
  TXNR_StringList GetUpdateOfColumns() override { return {}; }
  void SetUpdateOfColumns(const TXNR_StringList&) override {}
  TXNR_TriggerTiming GetTiming() override { return kTriggerBefore; }
  void SetTiming(TXNR_TriggerTiming) override {}
  TXNR_TriggerEvent GetEvent() override { return kTriggerInsert; }
  void SetEvent(TXNR_TriggerEvent) override {}
  bool GetFireType() override { return false; }
  void SetFireType(bool) override {}

 private:
  std::string source_;
};

// An index known by its name and column names. The names are plain text, not tied to column
// objects, so renaming a column does not change them.
class TProductIndex : public TProductObject, public virtual IXNR_Index {
 public:
  TProductIndex(std::string name, TXNR_StringList column_names)
      : TProductObject(std::move(name), TXNR_ObjectType::Index),
        column_names_(std::move(column_names)) {}
  bool GetReservedIndexFlag1() override { return false; }
  void SetReservedIndexFlag1(bool) override {}
  bool GetReservedIndexFlag2() override { return false; }
  void SetReservedIndexFlag2(bool) override {}
  std::string GetRelationName() override { return {}; }
  void SetRelationName(const std::string&) override {}
  IXNR_Relation* GetRelation() override { return nullptr; }
  void SetRelation(IXNR_Relation*) override {}
  bool GetUnique() override { return false; }
  void SetUnique(bool) override {}
  // Null although there may be column names; read GetColumnNames instead.
  TXNR_InterfaceList* GetColumns() override { return nullptr; }
  TXNR_StringList GetColumnNames() override { return column_names_; }
  void SetColumnNames(const TXNR_StringList& names) override { column_names_ = names; }
  std::string GetColumnNamesText() override { return {}; }
  std::uint8_t GetSortOrder() override { return 0; }
  void SetSortOrder(std::uint8_t) override {}
  bool GetFulltext() override { return false; }
  void SetFulltext(bool) override {}
  std::uint8_t GetColumnSortOrder(int) override { return 0; }
  void SetColumnSortOrder(int, std::uint8_t) override {}
  std::string GetExpression() override { return {}; }
  void SetExpression(const std::string&) override {}
  bool GetClustered() override { return false; }
  void SetClustered(bool) override {}
  bool GetReservedIndexFlag3() override { return false; }
  // Does not touch column_names_; SetColumnNames is the way to change them.
  void AddColumn(IXNR_Column*) override {}
  void RemoveColumn(IXNR_Column*) override {}

 private:
  TXNR_StringList column_names_;
};

// A schema holding one owning list per object type it was given objects of.
class TProductSchema : public TTestObject, public virtual IXNR_Schema {
 public:
  // Pass false to get a schema whose GetSchemaOptions answers null, for tests of code that has to
  // cope without options.
  explicit TProductSchema(bool with_options = true)
      : TTestObject("test_schema", nullptr, TXNR_ObjectType::Schema),
        options_(with_options ? std::make_unique<TProductOptions>() : nullptr) {}

  // Takes the object into the list of its type; returns it.
  template <class T>
  T* Add(TXNR_Owned<T> object) {
    // Kept because release() empties the owner below. The object must not be null, as its type is
    // read on the next line.
    T* result = object.get();
    // A reference to the map's slot: a new type gets a null slot here, and assigning to list fills
    // it.
    TXNR_InterfaceList*& list = lists_[result->GetObjectType()];
    if (!list) {
      // First object of this type, so its list is made now. A second table, say, finds the list of
      // the first and skips this.
      owned_lists_.push_back(std::make_unique<TXNR_InterfaceList>(result->GetObjectType(),
                                                                  TXNR_ListOwnership::Owning));
      list = owned_lists_.back().get();
    }
    // Ownership moves from the typed pointer to the list by way of the base interface.
    list->Add(TXNR_Owned<IXNR_BaseInterface>(object.release()));
    // Typed, so a test can go on with calls such as SetPrimaryKey; valid as long as the list keeps
    // the object.
    return result;
  }

  TXNR_InterfaceList* GetObjectList(TXNR_ObjectType type) override {
    // Uses find rather than the index operator, which would add an empty slot for a type that was
    // merely asked for.
    auto found = lists_.find(type);
    return found == lists_.end() ? nullptr : found->second;
  }
  IXNR_SchemaOptions* GetSchemaOptions() override { return options_.get(); }
  TXNR_DatasourceKind GetSchemaType() override { return kDatasourceKindMySQL; }

  // Null even when the schema holds tables and views; those are in their own lists.
  TXNR_InterfaceList* GetRelations() override { return nullptr; }
  // Like the other getters that use GetObjectList, null until Add has seen an object of the type.
  TXNR_InterfaceList* GetTables() override { return GetObjectList(TXNR_ObjectType::Table); }
  TXNR_InterfaceList* GetRules() override { return nullptr; }
  TXNR_InterfaceList* GetDefaults() override { return nullptr; }
  TXNR_InterfaceList* GetTables2() override { return nullptr; }
  TXNR_InterfaceList* GetViews() override { return GetObjectList(TXNR_ObjectType::View); }
  TXNR_InterfaceList* GetMaterializedViews() override { return nullptr; }
  TXNR_InterfaceList* GetExceptions() override { return nullptr; }
  TXNR_InterfaceList* GetTriggers() override { return GetObjectList(TXNR_ObjectType::Trigger); }
  TXNR_InterfaceList* GetIndices() override { return GetObjectList(TXNR_ObjectType::Index); }
  TXNR_InterfaceList* GetIndices2() override { return nullptr; }
  TXNR_InterfaceList* GetProcedures() override { return GetObjectList(TXNR_ObjectType::Procedure); }
  TXNR_InterfaceList* GetFunctions() override { return GetObjectList(TXNR_ObjectType::Function); }
  TXNR_InterfaceList* GetModules() override { return nullptr; }
  TXNR_InterfaceList* GetUncreatedList() override { return nullptr; }
  TXNR_InterfaceList* GetDomains() override { return nullptr; }
  TXNR_InterfaceList* GetAliases() override { return nullptr; }
  TXNR_InterfaceList* GetExternalFunctions() override { return nullptr; }
  TXNR_InterfaceList* GetBLOBFilters() override { return nullptr; }
  TXNR_InterfaceList* GetSequences() override { return nullptr; }
  TXNR_InterfaceList* GetLibraries() override { return nullptr; }
  TXNR_InterfaceList* GetJavaSources() override { return nullptr; }
  TXNR_InterfaceList* GetTypes() override { return nullptr; }
  TXNR_InterfaceList* GetCollectionTypes() override { return nullptr; }
  TXNR_InterfaceList* GetXMLSchemaCollections() override { return nullptr; }
  TXNR_InterfaceList* GetConstraints() override {
    // Holds the constraints passed to Add; a key made by TProductRelation::SetPrimaryKey stays
    // with its table and is not listed.
    return GetObjectList(TXNR_ObjectType::Constraint);
  }
  TXNR_InterfaceList* GetCheckConstraints() override { return nullptr; }
  TXNR_InterfaceList* GetUniqueConstraints() override { return nullptr; }
  TXNR_InterfaceList* GetPrimaryKeys() override { return nullptr; }
  TXNR_InterfaceList* GetForeignKeys() override { return nullptr; }
  TXNR_InterfaceList* GetCollations() override { return nullptr; }
  TXNR_InterfaceList* GetCharacterSets() override { return nullptr; }
  TXNR_InterfaceList* GetRelationsAndRoutines() override { return nullptr; }
  TXNR_Connection* GetConnection() override { return nullptr; }
  void SetConnection(TXNR_Connection*) override {}
  IInterface* GetOwnerObject() override { return nullptr; }
  void SetOwnerObject(IInterface*) override {}
  std::shared_ptr<IXNR_Database> GetDatabase() override { return nullptr; }
  void SetDatabase(std::weak_ptr<IXNR_Database>) override {}
  IXNR_SchemaObjectFactory* GetSchemaExtension() override { return nullptr; }
  bool IsSystemSchema() override { return false; }
  bool GetIsLoading() override { return false; }
  void Unload() override {}
  void AddListListener(IXNR_ListListener*) override {}
  void RemoveListListener(IXNR_ListListener*) override {}
  // Does not fill the schema: the object is not kept and the result is null. Objects come in
  // through Add.
  IXNR_SchemaObject* AddSchemaObject(TXNR_Owned<IXNR_SchemaObject>) override { return nullptr; }
  void ModifySchemaObject(IXNR_BaseInterface*) override {}
  void RenameObject(IXNR_BaseInterface*, const std::string&) override {}
  void DeleteItemByName(IXNR_BaseInterface*) override {}
  void ReleaseObject(IXNR_BaseInterface*) override {}
  void ObjectChanged(IXNR_BaseInterface*) override {}
  void ObjectChangedByName(const std::string&, TXNR_ObjectType) override {}
  IXNR_BaseInterface* LoadSchemaObject(const std::string&, TXNR_ObjectType) override {
    return nullptr;
  }
  void ReloadSchemaObject(IXNR_BaseInterface*) override {}
  void SynchronizeObjects(TXNR_ObjectType) override {}
  // Makes new results for each call and leaves them to the caller.
  std::unique_ptr<TSearchResults> Search(const std::string& text, std::uint8_t options,
                                         TXNR_ObjectTypes types) override;
  // Null for any name, even of an object that was added; look in GetObjectList instead.
  IXNR_BaseInterface* FindObject(TXNR_ObjectType, const std::string&) override { return nullptr; }
  IXNR_Constraint* FindConstraint(TXNR_ConstraintKinds, const std::string&) override {
    return nullptr;
  }
  std::string GetObjectTypeName(TXNR_ObjectType type, bool plural) override {
    return std::string(GenericObjectTypeName(type, plural));
  }
  std::string QuoteIdentifier(const std::string& name, const std::string&, bool) override {
    // Quotes in the same way as TTestObject::GetQuotedName and ignores the other two arguments.
    return "`" + name + "`";
  }
  void SchemaHook() override {}
  void SortLists() override {}

 private:
  std::unique_ptr<TProductOptions> options_;
  // Freed before the lists map goes; the objects die with their lists.
  std::map<TXNR_ObjectType, TXNR_InterfaceList*> lists_;
  // Each list sits behind its own pointer, so the addresses kept in lists_ stay valid when the
  // vector grows.
  std::vector<std::unique_ptr<TXNR_InterfaceList>> owned_lists_;
};

}  // namespace quelmo::test
