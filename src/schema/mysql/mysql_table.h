#pragma once

// A MySQL base table: what SHOW TABLE STATUS says of it, and the constraints of the schema's
// lists that belong to it (viewed).

#include <string>

#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_relation.h"

namespace quelmo {

class TMySQLTable : public TMySQLRelation, public virtual IMySQLTable {
 public:
  TMySQLTable();

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Table; }
  void MarkNew() override;

  int GetTableType() override { return 0; }
  void SetTableType(int) override {}
  bool GetReservedTableFlag() override { return false; }
  void SetReservedTableFlag(bool) override {}
  TXNR_InterfaceList* GetConstraints() override { return &constraints_; }
  int GetReservedCount1() override { return 0; }
  int GetReservedCount2() override { return 0; }
  TXNR_InterfaceList* GetForeignKeys() override { return &foreign_keys_; }
  IXNR_PrimaryKeyConstraint* GetPrimaryKey() override;
  std::string GetReservedTableText() override { return {}; }
  void SetReservedTableText(const std::string&) override {}
  bool GetReservedTableFlag2() override { return false; }
  void AddConstraint(IXNR_Constraint* constraint) override;
  void RemoveConstraint(IXNR_Constraint* constraint) override;
  void ForgetConstraints() override;

  std::string GetEngine() override { return engine_; }
  void SetEngine(const std::string& engine) override { engine_ = engine; }
  TXNR_StringList& GetMergeSources() override { return merge_sources_; }
  TMySQLInsertMethod GetInsertMethod() override { return insert_method_; }
  void SetInsertMethod(TMySQLInsertMethod method) override { insert_method_ = method; }
  std::int64_t GetMaxRows() override { return max_rows_; }
  void SetMaxRows(std::int64_t rows) override { max_rows_ = rows; }
  std::int64_t GetMinRows() override { return min_rows_; }
  void SetMinRows(std::int64_t rows) override { min_rows_ = rows; }
  bool GetChecksum() override { return checksum_; }
  void SetChecksum(bool value) override { checksum_ = value; }
  bool GetPackKeys() override { return pack_keys_; }
  void SetPackKeys(bool value) override { pack_keys_ = value; }
  TMySQLRowFormat GetRowFormat() override { return row_format_; }
  void SetRowFormat(TMySQLRowFormat format) override { row_format_ = format; }
  bool GetDelayKeyWrite() override { return delay_key_write_; }
  void SetDelayKeyWrite(bool value) override { delay_key_write_ = value; }
  std::string GetCharacterSet() override { return character_set_; }
  void SetCharacterSet(const std::string& name) override { character_set_ = name; }
  std::string GetCollation() override { return collation_; }
  void SetCollation(const std::string& name) override { collation_ = name; }
  // The columns are read by the table itself on first use; until then it is not loaded.
  bool IsStructureLoaded() override { return HasColumnList(); }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLTable>();
  }

 private:
  TXNR_InterfaceList constraints_;
  TXNR_InterfaceList foreign_keys_;
  std::string engine_;
  TXNR_StringList merge_sources_;
  TMySQLInsertMethod insert_method_ = 0;
  std::int64_t max_rows_ = 0;
  std::int64_t min_rows_ = 0;
  bool checksum_ = false;
  bool pack_keys_ = false;
  TMySQLRowFormat row_format_ = 0;
  bool delay_key_write_ = false;
  std::string character_set_;
  std::string collation_;
};

}  // namespace quelmo
