#pragma once

// The base of MySQL tables and views: its columns (owned, read from the server on first use),
// the indexes and triggers of the schema's lists that belong to it (viewed), and its grant
// object. The schema listens to the column list, so its own listeners hear of column changes.

#include <memory>

#include "schema/interface_list.h"
#include "schema/mysql/mysql_grant_holder.h"
#include "schema/mysql/mysql_object.h"
#include "schema/relation_caches.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

class TMetadataRows;
class TMySQLSchema;

class TMySQLRelation : public TMySQLDBObject,
                       public TMySQLGrantableHolder,
                       public virtual IXNR_Relation,
                       public virtual IXNR_RelationCaches,
                       public virtual IXNR_ListListener {
 public:
  TMySQLRelation();
  // Stops listening to the schema and takes the schema off the column list before the list
  // goes, so the schema hears nothing from a relation being destroyed.
  ~TMySQLRelation() override;

  bool IsSystemRelation() override { return false; }
  void SetSystemRelation(bool) override {}
  // Read on first use, one statement. A read that fails keeps no list: the next call asks the
  // server again. A new relation, one of a database used offline, or one that has sent
  // NotifyChanged answers its list without asking.
  TXNR_InterfaceList* GetColumns() override;
  // The schema's triggers on this relation (exact name), gathered once; the relation then
  // listens to the schema, but only AddTrigger and RemoveTrigger change the list.
  TXNR_InterfaceList* GetTriggers() override;
  TXNR_InterfaceList* GetIndices() override { return &indices_; }
  // A column of a listed name is not added twice; the relation is marked modified either way.
  void AddColumn(TXNR_Owned<IXNR_Column> column) override;
  void RemoveColumn(IXNR_Column* column) override;
  void AddTrigger(IXNR_Trigger* trigger) override;
  void RemoveTrigger(IXNR_Trigger* trigger) override;
  void AddIndex(IXNR_Index* index) override;
  void RemoveIndex(IXNR_Index* index) override;
  void SortColumnsByPosition() override;
  void NotifyChanged() override;
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;
  const TXNR_ValidationMessages& Validate() override;
  // The column list's listener moves from the old schema to the new one. A relation that
  // listened to the old schema stops and forgets its triggers, which were the old schema's.
  void SetSchema(IXNR_Schema* schema) override;
  void ListChanged(const IXNR_ListEvent&) override {}

  void ForgetIndices() override { indices_.Clear(); }
  void ForgetTriggers() override;
  void ForgetConstraints() override {}

 protected:
  // The column list has been read (or made empty for a new or offline relation).
  bool HasColumnList() const { return columns_ != nullptr; }
  // Whether the relation's database is used offline: nothing is read from the server.
  bool IsOffline();
  // Drops the column list, its columns kept alive among the removed ones (callers may hold
  // them): the next GetColumns reads them again.
  void ForgetColumns();
  // Adds the item unless the list holds it already.
  static void AddOnce(TXNR_InterfaceList& list, IXNR_BaseInterface* item);

 private:
  TXNR_InterfaceList& ColumnList();
  // Takes the list as the column list and lets the schema listen to it.
  TXNR_InterfaceList& AdoptColumns(std::unique_ptr<TXNR_InterfaceList> list);
  void StopListening();
  void LoadColumns(TMySQLSchema& schema, TXNR_InterfaceList& list);
  // The rows of the columns: information_schema, or SHOW FULL COLUMNS before 5.0. The rows
  // also say whether the session has ANSI_QUOTES, under which the server prints expressions.
  TMetadataRows ReadColumnRows(TMySQLSchema& schema, bool& from_show, bool& ansi_quotes);

  std::unique_ptr<TXNR_InterfaceList> columns_;
  // Columns taken out by Assign and RemoveColumn, alive until the relation goes.
  TXNR_InterfaceList removed_columns_;
  TXNR_InterfaceList triggers_;
  TXNR_InterfaceList indices_;
  bool triggers_built_ = false;
  bool changed_notified_ = false;
  // The schema registered on the column list, and the schema this relation listens to.
  IXNR_ListListener* columns_listener_ = nullptr;
  IXNR_Schema* listened_schema_ = nullptr;
};

}  // namespace quelmo
