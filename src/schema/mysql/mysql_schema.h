#pragma once

// The MySQL schema: one database of the server, its object lists filled from information_schema
// and SHOW statements on the schema's passive metadata transaction. Every statement names the
// schema (the SQL editor may change the current database on the same connection), compares
// schema and object names exactly and writes values through the connection's literal writer.
// A list costs a fixed number of statements, whatever the number of objects.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "schema/generic_schema.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_metadata_rows.h"
#include "schema/mysql/mysql_schema_options.h"

namespace quelmo {

class TMySQLForeignKeyConstraint;
class TMySQLTable;

class TMySQLSchema : public TXNR_Schema,
                     public virtual IMySQLSchema,
                     public virtual IXNR_SchemaObjectFactory {
 public:
  TMySQLSchema();
  ~TMySQLSchema() override;

  IXNR_Schema* GetSchema() override { return this; }
  void SetSchema(IXNR_Schema*) override {}
  IXNR_SchemaOptions* GetSchemaOptions() override { return &options_; }
  IXNR_SchemaObjectFactory* GetSchemaExtension() override { return this; }
  TXNR_DatasourceKind GetSchemaType() override { return kDatasourceKindMySQL; }

  // IXNR_SchemaObjectFactory: new objects (MarkNew called, not listed).
  TXNR_Owned<IXNR_BaseInterface> CreateSchemaObject(TXNR_ObjectType type) override;
  TXNR_Owned<IXNR_BaseInterface> CreateObject(TXNR_ObjectType type) override;
  TXNR_Owned<IXNR_BaseInterface> CreateConstraint(TXNR_ConstraintKind kind) override;

  std::unique_ptr<TXNR_InterfaceList> GetCollationsOfCharacterSet(
      const std::string& character_set) override;

  // Owner and flag are ignored: MySQL names are backquoted unless plain.
  std::string QuoteIdentifier(const std::string& name, const std::string& owner,
                              bool case_sensitive) override;
  std::string GetObjectTypeName(TXNR_ObjectType type, bool plural) override;
  void GetObjectNames(TXNR_ObjectType type, TXNR_StringList& names) override;
  // Indexes: the server's names decide; routines: read in one go, then the generic walk.
  void SynchronizeObjects(TXNR_ObjectType type) override;

  // The server stores table names in lower case (lower_case_table_names = 1).
  bool LowerCaseTableNames() const { return lower_case_table_names_; }
  // The level of the database's server; the highest without a MySQL database.
  TMySQLServerVersion ServerVersionLevel();
  // Indexes that synchronising took out of the index list, alive until the schema goes.
  const TXNR_InterfaceList& RemovedIndexes() const { return *removed_indexes_; }
  // The text as an SQL string literal of the connection.
  std::string Literal(const std::string& text);
  // "column = 'text' AND BINARY column = 'text'": the server finds rows by the first and the
  // second keeps only the exact name.
  std::string ExactMatch(std::string_view column, const std::string& text);
  std::string SchemaMatch(std::string_view column) { return ExactMatch(column, GetName()); }
  std::string QuotedSchema() { return QuoteIdentifier(GetName(), {}, false); }
  // The foreign-key rows of one table (exact name) in key and column order, one statement:
  // CONSTRAINT_NAME, COLUMN_NAME, REFERENCED_TABLE_SCHEMA, REFERENCED_TABLE_NAME,
  // REFERENCED_COLUMN_NAME, UNIQUE_CONSTRAINT_NAME, UPDATE_RULE, DELETE_RULE.
  TMetadataRows ForeignKeyRowsOf(const std::string& table);

 protected:
  void AfterConnect() override;
  std::function<std::unique_ptr<TXNR_DBSearch>(IXNR_Schema*, TXNR_ObjectTypes, TSearchResults&)>
  GetSearchClass() override;

  void DoLoadCharacterSets() override;
  void DoLoadCollations() override;
  void DoLoadRelations() override;
  void DoLoadTable(const std::string& name) override;
  void DoLoadView(const std::string& name) override;
  bool DoRefreshView(const std::string& name) override;
  void DoLoadRelationsAndRoutines() override;
  void DoLoadIndices() override;
  void DoLoadIndex(const std::string& name) override;
  bool DoRefreshIndex(const std::string& name, const std::string& relation_name) override;
  void DoLoadPrimaryKeys() override;
  void DoLoadConstraints() override;
  void DoLoadConstraint(const std::string& name) override;
  bool DoRefreshConstraint(const std::string& name, const std::string& relation_name,
                           TXNR_ConstraintKind kind) override;
  void DoLoadProcedures() override;
  void DoLoadProcedure(const std::string& name) override;
  bool DoRefreshProcedure(const std::string& name) override;
  void DoLoadFunctions() override;
  void DoLoadFunction(const std::string& name) override;
  bool DoRefreshFunction(const std::string& name) override;
  void DoLoadTriggers() override;
  void DoLoadTrigger(const std::string& name) override;
  bool DoRefreshTrigger(const std::string& name) override;
  void DoLoadExternalFunctions() override;

 private:
  // The routine rows of one kind and their parameter rows.
  struct TRoutineRows {
    TMetadataRows routines;
    std::optional<TMetadataRows> parameters;  // none when the server lacks the view
  };

  // Runs the statement on the metadata cursor and reads all its rows.
  TMetadataRows Query(const std::string& sql);
  // The item named so (exact), whatever name the list finds it by.
  static IXNR_BaseInterface* FindNamed(TXNR_InterfaceList* list, const std::string& name);
  // Keeps a new object in `holder` until it is filled and answers it as T: the lists check
  // what is added to them (an index needs its table), so objects are listed once filled.
  template <class T>
  static T* Hold(TXNR_Owned<IXNR_BaseInterface>& holder, TXNR_Owned<IXNR_BaseInterface> made) {
    holder = std::move(made);
    return dynamic_cast<T*>(holder.get());
  }
  // Lists the held object, if any.
  static void ListHeld(TXNR_InterfaceList* list, TXNR_Owned<IXNR_BaseInterface>& holder) {
    if (holder != nullptr) list->Add(std::move(holder));
  }

  // Tables and views.
  std::string ViewsSQL();
  void ReadTableStatusRow(const TMetadataRows& rows, int row);
  // A MERGE table's insert method and source tables, from its CREATE TABLE text.
  void ReadMergeTableDetails(TMySQLTable& table);
  // Fills the view of the row's name (made when not listed); false without a row.
  bool ReadViewRow(const TMetadataRows& rows, int row);
  void AddRelation(IXNR_Relation* relation);

  // Indexes and keys.
  std::string StatisticsSQL(const std::string& condition);
  TMySQLTable* FindTable(const std::string& name);
  void ReadIndexRow(const TMetadataRows& rows, int row);
  void ReadPrimaryKeyRow(const TMetadataRows& rows, int row);
  void ReadForeignKeyRow(const TMetadataRows& rows, int row);
  std::string ForeignKeysSQL(const std::string& condition);

  // Routines.
  TRoutineRows ReadRoutineRows(TXNR_ObjectType type, const std::string& name);
  void FillRoutines(TXNR_ObjectType type, const TRoutineRows& rows, const std::string& only);
  bool RefreshRoutine(TXNR_ObjectType type, const std::string& name);
  void LoadRoutine(TXNR_ObjectType type, const std::string& name);

  // Triggers.
  std::string TriggersSQL(const std::string& condition);
  void ReadTriggerRow(const TMetadataRows& rows, int row);
  IXNR_Relation* FindTriggerTable(const std::string& name);

  TMySQLSchemaOptions options_;
  std::unique_ptr<TXNR_InterfaceList> removed_indexes_;
  bool lower_case_table_names_ = false;
  // While routines are synchronised: the rows read once for all of them.
  std::optional<TRoutineRows> sync_rows_;
};

// Row format of SHOW TABLE STATUS: "dynamic" 1, "fixed" 2, anything else 0 (any case).
TMySQLRowFormat ParseRowFormat(std::string_view text);
// BEFORE 1, AFTER 2; EXNR for anything else.
TXNR_TriggerTiming ParseTriggerTiming(std::string_view text);
// INSERT 1, UPDATE 2, DELETE 4; EXNR for anything else.
TXNR_TriggerEvent ParseTriggerEvent(std::string_view text);

// Registers the MySQL schema and database for datasource kind 6.
void RegisterMySQLSchemaType();

}  // namespace quelmo
