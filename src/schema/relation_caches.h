#pragma once

#include <string_view>

#include "schema/schema_interface_support.h"

namespace quelmo {

// What a relation keeps of its schema's lists: its indexes, its triggers and, for a table, its
// constraints and foreign keys. The schema tells it to forget them before it frees those lists
// (Unload, or a list whose first load failed), so no relation points into a freed list.
class IXNR_RelationCaches : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{6B0E5C2A-3D1F-4E8B-9A47-2C5D8E1F0B36}";
  virtual void ForgetIndices() = 0;
  virtual void ForgetTriggers() = 0;
  virtual void ForgetConstraints() = 0;
};

}  // namespace quelmo
