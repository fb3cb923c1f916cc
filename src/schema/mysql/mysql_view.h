#pragma once

// A MySQL view with its SELECT text.

#include "foundation/assertion.h"
#include "schema/mysql/mysql_relation.h"

namespace quelmo {

class TMySQLView : public TMySQLRelation, public virtual IXNR_View {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::View; }
  TXNR_StringList GetSQL() override { return sql_; }
  void SetSQL(const TXNR_StringList& sql) override { sql_ = sql; }
  // A view has no indexes: asking for them is a programming error.
  TXNR_InterfaceList* GetIndices() override { throw NoIndexes(); }
  void AddIndex(IXNR_Index*) override { throw NoIndexes(); }
  void RemoveIndex(IXNR_Index*) override { throw NoIndexes(); }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLView>();
  }

 private:
  static EAssertionFailed NoIndexes() {
    return EAssertionFailed("Abstract error: views have no indexes.");
  }
  TXNR_StringList sql_;
};

}  // namespace quelmo
