/*
 * Finds lines by scanning from the front; adding runs the same scan first, and a match leaves the
 * outcome to the duplicates setting.
 */
#include "foundation/kx_string_list.h"

#include <stdexcept>
#include <string>

#include "foundation/utf8_text.h"

namespace quelmo {

bool TkxStringList::SameText(std::string_view a, std::string_view b) const {
  return case_sensitive_ ? a == b : Utf8SameText(a, b);
}

int TkxStringList::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameText(items_[i].text, text)) return i;
  }
  return -1;
}

bool TkxStringList::Find(std::string_view text, int& index) const {
  // Written on failure too, when it becomes -1.
  index = IndexOf(text);
  return index >= 0;
}

int TkxStringList::AddObject(std::string_view text, void* object) {
  int present = IndexOf(text);
  if (present < 0) {
    items_.push_back({std::string(text), object});
    return Count() - 1;
  }
  switch (duplicates_) {
    case TDuplicates::dupIgnore:
      return present;
    case TDuplicates::dupError:
      throw EStringListError("String list does not allow duplicates");
    case TDuplicates::dupAccept:
      break;
  }
  // The new line takes the first match's place, so IndexOf now finds it: adding "a" to "b", "a"
  // answers 1 and moves the old "a" to 2.
  items_.insert(items_.begin() + present, {std::string(text), object});
  return present;
}

void TkxStringList::Delete(int index) {
  // Checked by hand, since erase, unlike at(), does not check its position.
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
  items_.erase(items_.begin() + index);
}

}  // namespace quelmo
