#pragma once

// A MySQL view with its SELECT text.

#include "schema/mysql/mysql_relation.h"

namespace quelmo {

class TMySQLView : public TMySQLRelation, public virtual IXNR_View {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::View; }
  TXNR_StringList GetSQL() override { return sql_; }
  void SetSQL(const TXNR_StringList& sql) override { sql_ = sql; }

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLView>();
  }

 private:
  TXNR_StringList sql_;
};

}  // namespace quelmo
