#pragma once

#include <string>
#include <vector>

namespace quelmo {

// One DDL statement with the caption that describes it ("Drop Table").
struct TDDLItem {
  std::string statement;
  std::string caption;
  friend bool operator==(const TDDLItem&, const TDDLItem&) = default;
};

// The statements ExtractDDL produces, in the order in which they are to be run.
class TDDLList {
 public:
  void Add(std::string statement, std::string caption);
  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  const TDDLItem& operator[](int index) const;
  void Delete(int index);
  void Clear() { items_.clear(); }
  const std::vector<TDDLItem>& Items() const { return items_; }

 private:
  std::vector<TDDLItem> items_;
};

}  // namespace quelmo
