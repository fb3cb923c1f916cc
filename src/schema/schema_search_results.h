#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quelmo {

class IXNR_BaseInterface;

// Where a search hit was found.
enum class TXNR_SearchHitKind : std::uint8_t {
  Name = 0,            // the object's own name
  Source = 1,          // routine body, trigger body, view SELECT, check condition
  ComputedSource = 2,  // a column's computed source
  Comment = 3,
  ParameterName = 4,
  MemberName = 5,  // a column or member name
};

// One hit of a schema text search. It refers to the objects without owning them.
struct TSearchResult {
  std::int32_t number = -1;  // the 1-based line of the hit, -1 for names and comments
  std::string text;
  TXNR_SearchHitKind kind = TXNR_SearchHitKind::Name;
  IXNR_BaseInterface* object = nullptr;
  IXNR_BaseInterface* sub_object = nullptr;  // the object itself when none was given
  std::uint8_t flag = 0;
};

// The hits of a schema text search, with the number of distinct objects among them.
class TSearchResults {
 public:
  // Appends a hit; the object counts in ObjectCount when no earlier hit has the same object.
  TSearchResult& Add(IXNR_BaseInterface* object, TXNR_SearchHitKind kind,
                     IXNR_BaseInterface* sub_object, std::uint8_t flag, std::int32_t number,
                     const std::string& text);
  int Count() const { return static_cast<int>(results_.size()); }
  int ObjectCount() const { return object_count_; }
  const TSearchResult& operator[](int index) const;
  // Drops the hit; the objects it refers to are untouched.
  void Delete(int index);
  void Clear();

 private:
  std::vector<std::unique_ptr<TSearchResult>> results_;
  // The hits each object has in results_, so Add finds an earlier hit without a search.
  std::unordered_map<const void*, int> hits_per_object_;
  int object_count_ = 0;
};

}  // namespace quelmo
