// TMySQLRows: the rows of one buffered result set, each value held once, back to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quelmo::mysql {

// A cell holds the value's canonical text: what the text protocol sends, and for the prepared
// protocol the same text rebuilt from the binary value (integers and decimals exactly, dates in
// ISO form with the column's fraction digits, floating point in shortest round-trip form, bytes
// untouched). NULL is an empty optional.
using TMySQLCell = std::optional<std::string>;
using TMySQLRow = std::vector<TMySQLCell>;

// The rows of a result set as they came from the server: the cells of each row back to back in
// large blocks of bytes, each cell preceded by its length (NULL has a length of its own), and
// where each row starts. A row costs its bytes, a byte or two a cell and 8 bytes; nothing grows
// by copying what it holds, so the rows of a large result are never held twice.
//
// Reading goes by row number and column like a vector of TMySQLRow. A row read that way is
// unpacked once into a TMySQLRow the set keeps until it is cleared, so references to it and to
// its cells live as long as the set, as they would in a vector; Cell and CellView read one cell
// without unpacking its row (what a grid of many rows does).
class TMySQLRows {
 public:
  class TIterator;

  TMySQLRows() = default;
  TMySQLRows(const TMySQLRows& other);
  TMySQLRows& operator=(const TMySQLRows& other);
  TMySQLRows(TMySQLRows&& other) noexcept;
  TMySQLRows& operator=(TMySQLRows&& other) noexcept;
  ~TMySQLRows() = default;

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  // Cells per row.
  std::size_t Width() const { return width_; }
  const TMySQLRow& operator[](std::size_t row) const;
  // Raises std::out_of_range for a row it does not hold.
  const TMySQLRow& at(std::size_t row) const;
  const TMySQLRow& front() const { return at(0); }
  const TMySQLRow& back() const { return at(size() - 1); }
  TIterator begin() const;
  TIterator end() const;

  // The cell in place, valid while the rows live and nothing is appended.
  std::optional<std::string_view> CellView(std::size_t row, std::size_t column) const;
  // A copy of one cell, without reading the rest of its row.
  TMySQLCell Cell(std::size_t row, std::size_t column) const {
    const std::optional<std::string_view> view = CellView(row, column);
    return view ? TMySQLCell(std::in_place, *view) : std::nullopt;
  }

  // Appends a whole row (also how results are made by hand).
  void push_back(const TMySQLRow& row);
  // Appends a row cell by cell, as it arrives: AddCell for each, then EndRow.
  void AddCell(std::optional<std::string_view> cell);
  void EndRow();
  void clear();
  // Every row as a vector of its own (a copy), for callers that keep rows apart from the set.
  std::vector<TMySQLRow> ToVector() const;

  bool operator==(const TMySQLRows& other) const;

 private:
  struct TBlock {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;  // of the blocks before the last; the last one's is used_
  };
  struct TRowStart {
    std::uint32_t block;
    std::uint32_t offset;
  };

  // Room for `bytes` more in the last block; a row being written moves to a new block whole,
  // so each row lies in one block.
  void MakeRoom(std::size_t bytes);
  const char* RowBytes(std::size_t row) const;
  TMySQLRow Unpack(std::size_t row) const;
  void TakeFrom(TMySQLRows& other) noexcept;

  std::vector<TBlock> blocks_;
  // Where the next byte goes in the last block, and where the row being written began.
  std::size_t used_ = 0;
  std::size_t row_begin_ = 0;
  std::size_t cells_in_row_ = 0;
  std::size_t width_ = 0;
  std::vector<TRowStart> starts_;
  // The rows unpacked by operator[], kept until clear (a set may be read from two threads).
  mutable std::mutex unpacked_mutex_;
  mutable std::unordered_map<std::size_t, std::unique_ptr<const TMySQLRow>> unpacked_;
};

class TMySQLRows::TIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = TMySQLRow;
  using difference_type = std::ptrdiff_t;
  using pointer = const TMySQLRow*;
  using reference = const TMySQLRow&;

  TIterator() = default;
  TIterator(const TMySQLRows* rows, std::size_t row) : rows_(rows), row_(row) {}

  const TMySQLRow& operator*() const { return (*rows_)[row_]; }
  const TMySQLRow* operator->() const { return &(*rows_)[row_]; }
  const TMySQLRow& operator[](difference_type n) const { return (*rows_)[row_ + n]; }
  TIterator& operator++() {
    ++row_;
    return *this;
  }
  TIterator operator++(int) { return {rows_, row_++}; }
  TIterator& operator--() {
    --row_;
    return *this;
  }
  TIterator operator--(int) { return {rows_, row_--}; }
  TIterator& operator+=(difference_type n) {
    row_ += n;
    return *this;
  }
  TIterator& operator-=(difference_type n) {
    row_ -= n;
    return *this;
  }
  TIterator operator+(difference_type n) const { return {rows_, row_ + n}; }
  TIterator operator-(difference_type n) const { return {rows_, row_ - n}; }
  difference_type operator-(const TIterator& other) const {
    return static_cast<difference_type>(row_) - static_cast<difference_type>(other.row_);
  }
  bool operator==(const TIterator& other) const { return row_ == other.row_; }
  auto operator<=>(const TIterator& other) const { return row_ <=> other.row_; }

 private:
  const TMySQLRows* rows_ = nullptr;
  std::size_t row_ = 0;
};

}  // namespace quelmo::mysql
