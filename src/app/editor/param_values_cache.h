// The history of values typed for the parameters of routines and queries: entries of NAME=value
// lines, the newest last, kept in "*.pvh" files of the program's XML dialect.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

// A history file could not be read or written; the message names the file and the fault.
class EParamValuesFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Values of a line that stand for no text: NULL, the parameter's default, an empty text.
inline constexpr std::string_view kHistoryNull = "<nullstr>";
inline constexpr std::string_view kHistoryDefault = "<default>";
inline constexpr std::string_view kHistoryEmpty = "<emptystr>";

struct TParamValueLine {
  std::string name;
  std::string value;
  // Kept in memory only (the query parameters store their data type here); files read back 0.
  int tag = 0;
};

// One set of values, in the order they were added.
class TParamValuesEntry {
 public:
  const std::vector<TParamValueLine>& Lines() const { return lines_; }
  void Add(std::string name, std::string value, int tag = 0);
  // The line of `name`, matched as the server matches parameter names: without regard to case,
  // also outside ASCII (files hold the names upper-cased). nullptr when the entry has none.
  const TParamValueLine* Find(std::string_view name) const;
  // The lines as NAME=value text, one per line.
  std::string Text() const;

 private:
  std::vector<TParamValueLine> lines_;
};

class TParamValuesCache {
 public:
  int Count() const { return static_cast<int>(entries_.size()); }
  // A new empty entry appended as the newest.
  TParamValuesEntry* AddEntry();
  // 0 is the oldest entry; nullptr outside the list.
  TParamValuesEntry* GetEntry(int index) const;
  void DeleteEntry(int index);
  void Clear() { entries_.clear(); }
  // Removes every older entry whose trimmed text equals the newest one's; true when one went.
  bool RemoveDuplicates();

  // Replaces the entries by those of the file. The file is read in full first: a file that
  // cannot be read or is not a history leaves the entries as they were and raises
  // EParamValuesFileError.
  void LoadFromFile(const std::filesystem::path& file_name);
  // Writes every entry, oldest first. A name the file cannot hold (not an XML name, e.g. "p$1")
  // or a failed write raises EParamValuesFileError and leaves the file on disk as it was.
  void SaveToFile(const std::filesystem::path& file_name) const;

 private:
  std::vector<std::unique_ptr<TParamValuesEntry>> entries_;
};

}  // namespace quelmo
