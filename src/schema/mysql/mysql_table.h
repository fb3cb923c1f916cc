#pragma once

// A MySQL base table: its table options, its primary key, the indexes and foreign keys of the
// schema's lists that belong to it (viewed, gathered on first use), and the DROP, CREATE and
// ALTER TABLE statements that make it, as loaded or as edited.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_relation.h"
#include "schema/schema_events.h"

namespace quelmo {

// What the table clause of CREATE and ALTER TABLE writes.
struct TMySQLTableOptions {
  std::string engine;
  TMySQLMergeSources merge_sources;
  TMySQLInsertMethod insert_method = 0;
  std::int64_t max_rows = 0;
  std::int64_t min_rows = 0;
  bool checksum = false;
  bool pack_keys = false;
  bool delay_key_write = false;
  TMySQLRowFormat row_format = 0;
  std::string character_set;
  std::string collation;
  friend bool operator==(const TMySQLTableOptions&, const TMySQLTableOptions&) = default;
};

class TMySQLTable : public TMySQLRelation,
                    public virtual IMySQLTable,
                    public virtual IXNR_ObjectListener,
                    public virtual IXNR_DropSupport {
 public:
  TMySQLTable();
  // Stops listening to the primary key; the dropped columns go with the table.
  ~TMySQLTable() override;

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Table; }
  std::string GetDescription() override { return options_.engine; }
  void MarkNew() override;

  // The relation's columns; the first read of a connected table that is not new also takes
  // its key from the schema's primary-key list (one statement for the whole schema).
  TXNR_InterfaceList* GetColumns() override;
  // The schema's indexes of this table (exact name), gathered on first use.
  TXNR_InterfaceList* GetIndices() override;
  // An index of a listed name is not added twice.
  void AddIndex(IXNR_Index* index) override;
  // A new column is simply gone; one loaded from the server is kept for ALTER TABLE ... DROP
  // until the next EndLoad, and alive until the table goes (callers may hold it).
  void RemoveColumn(IXNR_Column* column) override;
  // A new table (or one of an offline database) gets a primary key from its marked columns.
  void EndLoad() override;
  // The clone owns a copy of the key.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;
  const TXNR_ValidationMessages& Validate() override;
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  void ForgetIndices() override;
  // Empties the constraint lists and forgets the schema's key: the next use builds them again.
  void ForgetConstraints() override;

  // IXNR_Table.
  int GetTableType() override { return 0; }
  void SetTableType(int table_type) override;
  bool GetReservedTableFlag() override { return false; }
  void SetReservedTableFlag(bool) override {}
  TXNR_InterfaceList* GetConstraints() override;
  int GetReservedCount1() override { return 0; }
  int GetReservedCount2() override { return 0; }
  TXNR_InterfaceList* GetForeignKeys() override;
  IXNR_PrimaryKeyConstraint* GetPrimaryKey() override;
  std::string GetReservedTableText() override { return {}; }
  void SetReservedTableText(const std::string&) override {}
  bool GetReservedTableFlag2() override { return false; }
  void AddConstraint(IXNR_Constraint* constraint) override;
  void RemoveConstraint(IXNR_Constraint* constraint) override;

  // The primary key is forgotten when it goes or changes.
  void ObjectNotify(const IXNR_ObjectEvent& event) override;

  std::string GetDropStatement() override;
  bool CanBeDropped() override { return true; }

  // IMySQLTable: every setter stores a changed value and marks the table modified.
  std::string GetEngine() override { return options_.engine; }
  void SetEngine(const std::string& engine) override { StoreChanged(options_.engine, engine); }
  const TMySQLMergeSources& GetMergeSources() override { return options_.merge_sources; }
  void SetMergeSources(const TMySQLMergeSources& sources) override {
    StoreChanged(options_.merge_sources, sources);
  }
  TMySQLInsertMethod GetInsertMethod() override { return options_.insert_method; }
  void SetInsertMethod(TMySQLInsertMethod method) override {
    StoreChanged(options_.insert_method, method);
  }
  std::int64_t GetMaxRows() override { return options_.max_rows; }
  void SetMaxRows(std::int64_t rows) override { StoreChanged(options_.max_rows, rows); }
  std::int64_t GetMinRows() override { return options_.min_rows; }
  void SetMinRows(std::int64_t rows) override { StoreChanged(options_.min_rows, rows); }
  bool GetChecksum() override { return options_.checksum; }
  void SetChecksum(bool value) override { StoreChanged(options_.checksum, value); }
  bool GetPackKeys() override { return options_.pack_keys; }
  void SetPackKeys(bool value) override { StoreChanged(options_.pack_keys, value); }
  TMySQLRowFormat GetRowFormat() override { return options_.row_format; }
  void SetRowFormat(TMySQLRowFormat format) override { StoreChanged(options_.row_format, format); }
  bool GetDelayKeyWrite() override { return options_.delay_key_write; }
  void SetDelayKeyWrite(bool value) override { StoreChanged(options_.delay_key_write, value); }
  std::string GetCharacterSet() override { return options_.character_set; }
  // Keeps the collation only when it belongs to the new character set.
  void SetCharacterSet(const std::string& name) override;
  std::string GetCollation() override { return options_.collation; }
  void SetCollation(const std::string& name) override { StoreChanged(options_.collation, name); }
  // The columns are read by the table itself on first use; until then it is not loaded.
  bool IsStructureLoaded() override { return HasColumnList(); }

  // "Merge" and "MRG_MYISAM" in any case.
  bool IsMergeEngine() const;
  bool IsISAMEngine() const;

  std::string GetCreateTableText(bool with_primary_key, bool with_engine_options,
                                 TXNR_DDLOptions options);
  // The key's columns, one quoted name a line.
  std::string GetPrimaryKeyColumnsText();
  // Only what changed since the table was loaded; "ALTER TABLE name" alone when nothing did.
  std::string GetAlterTableText(TXNR_DDLOptions options);
  // "PRIMARY KEY (a, b)" from the columns marked in-primary-key.
  std::string GetPrimaryKeyClause();
  std::string GetTableOptionsText(bool with_engine_options, TXNR_DDLOptions options);
  // Stops listening to the key and forgets it; with `clear_flags` the columns' in-primary-key
  // flags are cleared (their loaded names stay).
  void ForgetPrimaryKey(bool clear_flags);

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLTable>();
  }

 private:
  bool IsConnectedTable();
  void SetPrimaryKey(IXNR_PrimaryKeyConstraint* key);
  // The schema keeps a key made here; a table without a schema keeps it itself.
  void KeepKey(TXNR_Owned<IXNR_BaseInterface> key);
  void TakeKeyFromSchema();
  void LoadForeignKeys();
  bool HasColumnMarkedInPrimaryKey();
  bool HasAutoIncrementColumn();
  // The quoted names the key stands for now: a renamed key column is written by its new name.
  std::vector<std::string> PrimaryKeyColumnNames();

  TMySQLTableOptions options_;
  // The options as loaded, so ALTER TABLE writes them only when one changed.
  TMySQLTableOptions loaded_options_;
  std::unique_ptr<TXNR_InterfaceList> constraints_;
  std::unique_ptr<TXNR_InterfaceList> foreign_keys_;
  bool indices_built_ = false;
  bool key_taken_ = false;
  IXNR_PrimaryKeyConstraint* primary_key_ = nullptr;
  // A clone's key, or the key of a table without a schema.
  TXNR_Owned<IXNR_BaseInterface> owned_key_;
  // Loaded columns removed since the last EndLoad, and those removed before it.
  TXNR_InterfaceList dropped_columns_;
  TXNR_InterfaceList retired_columns_;
};

}  // namespace quelmo
