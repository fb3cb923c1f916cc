#pragma once

// Tables, views and stored routines hand out IMySQLGrantable through a grant object of their
// own, made on first request and freed with them. Interfaces are found by dynamic_cast, so the
// object answers a getter instead of the grantable interface itself.

#include <memory>
#include <vector>

#include "schema/mysql/mysql_grants.h"

namespace quelmo {

class IMySQLGrantableSource : public virtual IInterface {
 public:
  // The object's grant object; the same one while the object keeps its schema and name.
  virtual IMySQLGrantable* GetGrantable() = 0;
};

// The grant object of a table, view, procedure or function; nullptr for any other object.
IMySQLGrantable* GrantableOf(IInterface* object);

// The grant object of a schema object, for its schema and name. When the object has moved to
// another schema or been renamed, the next request makes a new one: the grants of the server
// belong to a name in a schema. The older ones stay alive until the object goes, since callers
// may still hold their grantees.
class TMySQLGrantableHolder : public virtual IMySQLGrantableSource {
 public:
  IMySQLGrantable* GetGrantable() override;

 private:
  std::unique_ptr<TMySQLGrantableImpl> grantable_;
  std::vector<std::unique_ptr<TMySQLGrantableImpl>> retired_;
};

}  // namespace quelmo
