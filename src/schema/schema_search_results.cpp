/*
 * Collects search hits in the order they are added and keeps a tally of hits per object beside
 * them, keyed by object identity. Access by index goes through XNR_CheckListIndex first.
 */
#include "schema/schema_search_results.h"

#include "schema/schema_exceptions.h"
#include "schema/schema_interfaces.h"

namespace quelmo {

namespace {

// Keys on what GetObject returns rather than on the interface pointer, since one object can be
// reached through interface pointers with different addresses. Hits without an object share the
// null key.
const void* IdentityOf(IXNR_BaseInterface* object) {
  return object != nullptr ? static_cast<const void*>(object->GetObject()) : nullptr;
}

}  // namespace

TSearchResult& TSearchResults::Add(IXNR_BaseInterface* object, TXNR_SearchHitKind kind,
                                   IXNR_BaseInterface* sub_object, std::uint8_t flag,
                                   std::int32_t number, const std::string& text) {
  if (hits_per_object_[IdentityOf(object)]++ == 0) ++object_count_;
  auto result = std::make_unique<TSearchResult>();
  result->number = number;
  result->text = text;
  result->kind = kind;
  result->object = object;
  result->sub_object = sub_object != nullptr ? sub_object : object;
  result->flag = flag;
  // Hits are held by pointer, so the returned reference stays valid when the vector grows, until
  // that hit is removed.
  results_.push_back(std::move(result));
  return *results_.back();
}

const TSearchResult& TSearchResults::operator[](int index) const {
  XNR_CheckListIndex(index, results_.size());
  return *results_[static_cast<std::size_t>(index)];
}

void TSearchResults::Delete(int index) {
  XNR_CheckListIndex(index, results_.size());
  const auto hits =
      hits_per_object_.find(IdentityOf(results_[static_cast<std::size_t>(index)]->object));
  if (--hits->second == 0) hits_per_object_.erase(hits);
  results_.erase(results_.begin() + index);
}

void TSearchResults::Clear() {
  results_.clear();
  hits_per_object_.clear();
  object_count_ = 0;
}

}  // namespace quelmo
