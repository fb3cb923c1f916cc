/*
 * Answers membership tests and lookups by name for a list from two hash maps: a count per object,
 * and groups of items keyed by name with ASCII case folded. Appends and removals update the counts
 * at once, but touch the name groups only when these are built and the global name epoch still
 * matches. Otherwise the built flag is dropped, and the next Named call reads the names again from
 * the list it is given.
 */
#include "schema/interface_list_index.h"

#include <algorithm>

#include "foundation/ascii_text.h"
#include "schema/interface_list_functions.h"
#include "schema/stated_object.h"

namespace quelmo {

namespace {

constexpr unsigned char FoldAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

}  // namespace

std::size_t TXNR_ListIndex::TFoldedHash::operator()(std::string_view text) const {
  // FNV-1a over the folded bytes.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    // Folding comes before mixing because names that TFoldedEqual finds equal must hash alike:
    // "Id" and "ID" both hash as "ID".
    hash ^= FoldAscii(static_cast<unsigned char>(c));
    hash *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(hash);
}

bool TXNR_ListIndex::TFoldedEqual::operator()(std::string_view a, std::string_view b) const {
  return SameTextAscii(a, b);
}

const TXNR_ListIndex::TNamedItems* TXNR_ListIndex::Named(
    std::string_view name, const std::vector<TStatedInterfaceObject*>& objects) {
  if (!names_built_ || names_epoch_ != XNR_ListNameEpoch()) BuildNames(objects);
  // The result points into the map, so it must not be held across a rebuild, a Clear or a removal.
  const auto found = names_.find(name);
  return found == names_.end() ? nullptr : &found->second;
}

void TXNR_ListIndex::BuildNames(const std::vector<TStatedInterfaceObject*>& objects) {
  names_.clear();
  unplain_names_ = 0;
  // Read before the names: a rename while they are read leaves them stale, never wrong.
  names_epoch_ = XNR_ListNameEpoch();
  names_built_ = true;
  names_.reserve(objects.size());
  for (TStatedInterfaceObject* object : objects) AddName(object);
}

void TXNR_ListIndex::AddName(TStatedInterfaceObject* object) {
  std::string name = XNR_ListUniqueName(object);
  const bool plain = name == object->GetName();
  if (!plain) ++unplain_names_;
  auto group = names_.find(name);
  // The key is a copy because the item below takes the name itself, keeping its own spelling
  // within the group.
  if (group == names_.end()) group = names_.try_emplace(name).first;
  group->second.push_back({std::move(name), object, plain});
}

void TXNR_ListIndex::Appended(TStatedInterfaceObject* object) {
  ++held_[object];
  if (!names_built_) return;
  // Adding one fresh name to groups read at an older epoch would mix old and new names.
  if (names_epoch_ != XNR_ListNameEpoch()) {
    names_built_ = false;
    return;
  }
  AddName(object);
}

void TXNR_ListIndex::Removed(TStatedInterfaceObject* object) {
  const auto held = held_.find(object);
  if (held == held_.end()) return;
  // With the object in several places, which of its items goes decides the order among them.
  const bool twice = held->second > 1;
  if (--held->second == 0) held_.erase(held);
  if (!names_built_) return;
  if (twice || names_epoch_ != XNR_ListNameEpoch()) {
    names_built_ = false;
    return;
  }
  const auto group = names_.find(XNR_ListUniqueName(object));
  if (group == names_.end()) {
    names_built_ = false;  // renamed unannounced: read the names again
    return;
  }
  TNamedItems& items = group->second;
  const auto item = std::find_if(items.begin(), items.end(),
                                 [object](const TNamed& named) { return named.object == object; });
  // The group belongs to other items that share the object's present name, so its old entry sits
  // under another key.
  if (item == items.end()) {
    names_built_ = false;
    return;
  }
  if (!item->plain) --unplain_names_;
  items.erase(item);
  // An emptied group must go, since Named promises null and not an empty list.
  if (items.empty()) names_.erase(group);
}

void TXNR_ListIndex::Clear() {
  held_.clear();
  names_.clear();
  names_built_ = false;
  unplain_names_ = 0;
}

}  // namespace quelmo
