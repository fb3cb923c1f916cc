// An unsorted string list that honours its duplicates setting, keeping insertion order, with
// an optional user pointer per line (not owned).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

class EStringListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TkxStringList {
 public:
  struct TItem {
    std::string text;
    void* object = nullptr;
  };

  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  // Case-insensitive by default.
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool case_sensitive) { case_sensitive_ = case_sensitive; }

  // Linear search from the first line with the list's own comparison; -1 when absent.
  int IndexOf(std::string_view text) const;
  bool Find(std::string_view text, int& index) const;

  // A present text: ignored duplicates answer the present index, accepted ones are inserted
  // before the present line, and with dupError the list fails with "String list does not allow
  // duplicates". An absent text is appended. Answers the index of the new (or present) line.
  int AddObject(std::string_view text, void* object);
  int Add(std::string_view text) { return AddObject(text, nullptr); }

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int index) const { return items_.at(index).text; }
  void* Object(int index) const { return items_.at(index).object; }
  // Raises std::out_of_range for an index outside the list, as the accessors do.
  void Delete(int index);
  void Clear() { items_.clear(); }
  const std::vector<TItem>& Items() const { return items_; }

 private:
  bool SameText(std::string_view a, std::string_view b) const;

  std::vector<TItem> items_;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
  bool case_sensitive_ = false;
};

}  // namespace quelmo
