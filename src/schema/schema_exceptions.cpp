/*
 * Builds the texts of the object model's errors and holds the shared index check of its lists.
 */
#include "schema/schema_exceptions.h"

namespace quelmo {

EAttributeCannotBeModified::EAttributeCannotBeModified(std::string_view attribute,
                                                       std::string_view object_name)
    : EAttributeException("Cannot modify attribute \"" + std::string(attribute) +
                          "\" on non-loading, non-new object \"" + std::string(object_name) +
                          "\".") {}

void XNR_CheckListIndex(int index, std::size_t count) {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned value. With count
  // 3, 0 to 2 pass and 3 raises.
  if (index < 0 || static_cast<std::size_t>(index) >= count) {
    throw EXNR("List index out of bounds (" + std::to_string(index) + ")");
  }
}

}  // namespace quelmo
