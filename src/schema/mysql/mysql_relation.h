#pragma once

// The base of MySQL tables and views: its columns (owned), and the indexes and triggers of the
// schema's lists that belong to it (viewed).

#include "schema/interface_list.h"
#include "schema/mysql/mysql_object.h"
#include "schema/relation_caches.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

class TMySQLRelation : public TMySQLDBObject,
                       public virtual IXNR_Relation,
                       public virtual IXNR_RelationCaches {
 public:
  TMySQLRelation();

  bool IsSystemRelation() override { return false; }
  void SetSystemRelation(bool) override {}
  TXNR_InterfaceList* GetColumns() override { return &columns_; }
  TXNR_InterfaceList* GetTriggers() override { return &triggers_; }
  TXNR_InterfaceList* GetIndices() override { return &indices_; }
  void AddColumn(TXNR_Owned<IXNR_Column> column) override;
  void RemoveColumn(IXNR_Column* column) override;
  void AddTrigger(IXNR_Trigger* trigger) override;
  void RemoveTrigger(IXNR_Trigger* trigger) override;
  void AddIndex(IXNR_Index* index) override;
  void RemoveIndex(IXNR_Index* index) override;
  void SortColumnsByPosition() override;

  void ForgetIndices() override { indices_.Clear(); }
  void ForgetTriggers() override { triggers_.Clear(); }
  void ForgetConstraints() override {}

 protected:
  // Adds the item unless the list holds it already.
  static void AddOnce(TXNR_InterfaceList& list, IXNR_BaseInterface* item);

 private:
  TXNR_InterfaceList columns_;
  TXNR_InterfaceList triggers_;
  TXNR_InterfaceList indices_;
};

}  // namespace quelmo
