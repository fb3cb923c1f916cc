/*
 * Keeps the rows of a result set packed in blocks of bytes instead of one string per cell. AddCell
 * appends a length prefix and the cell's bytes, EndRow records where the row starts, and readers
 * walk the prefixes from there. A row lies within one block, so MakeRoom moves an unfinished row
 * when it opens a new block. operator[] unpacks a row at its first use and keeps the result.
 */
#include "db/mysql/mysql_rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace quelmo::mysql {

namespace {

// A block grows from the first size to the last by doubling: a one-row result stays small,
// and a large one is made of blocks large enough to cost nothing to keep apart.
constexpr std::size_t kFirstBlock = 256;
constexpr std::size_t kLastBlock = std::size_t{1} << 20;
// The longest cell prefix: a 64-bit length plus one, seven bits a byte.
constexpr std::size_t kMaxPrefix = 10;

// A cell's prefix is its length plus one (0: NULL), seven bits a byte, lowest first.
char* WritePrefix(char* at, std::uint64_t value) {
  // The high bit says that another byte follows. A cell of 299 bytes has the prefix value 300,
  // written as 0xAC 0x02.
  while (value >= 0x80) {
    *at++ = static_cast<char>((value & 0x7f) | 0x80);
    value >>= 7;
  }
  *at++ = static_cast<char>(value);
  return at;
}

// Returns the place after the prefix, where the cell's bytes begin. It must start at a prefix made
// by WritePrefix, whose last byte ends the loop.
const char* ReadPrefix(const char* at, std::uint64_t& value) {
  value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return at;
  }
}

}  // namespace

TMySQLRows::TMySQLRows(const TMySQLRows& other)
    : used_(other.used_),
      row_begin_(other.row_begin_),
      cells_in_row_(other.cells_in_row_),
      width_(other.width_),
      starts_(other.starts_) {
  blocks_.reserve(other.blocks_.size());
  for (std::size_t i = 0; i < other.blocks_.size(); ++i) {
    const bool last = i + 1 == other.blocks_.size();
    // A block's own count is set when the next block is opened; for the last one used_ is the
    // current count.
    const std::size_t used = last ? other.used_ : other.blocks_[i].used;
    TBlock block{std::make_unique<char[]>(std::max<std::size_t>(used, 1)), used, used};
    std::memcpy(block.bytes.get(), other.blocks_[i].bytes.get(), used);
    blocks_.push_back(std::move(block));
  }
}

TMySQLRows& TMySQLRows::operator=(const TMySQLRows& other) {
  if (this != &other) {
    // The copy is made first, so running out of memory leaves this object unchanged.
    TMySQLRows copy(other);
    TakeFrom(copy);
  }
  return *this;
}

TMySQLRows::TMySQLRows(TMySQLRows&& other) noexcept {
  TakeFrom(other);
}

TMySQLRows& TMySQLRows::operator=(TMySQLRows&& other) noexcept {
  if (this != &other) TakeFrom(other);
  return *this;
}

// Leaves other empty and ready to be filled again. The unpacked rows move along, as their row
// numbers stay right.
void TMySQLRows::TakeFrom(TMySQLRows& other) noexcept {
  blocks_ = std::move(other.blocks_);
  starts_ = std::move(other.starts_);
  used_ = std::exchange(other.used_, 0);
  row_begin_ = std::exchange(other.row_begin_, 0);
  cells_in_row_ = std::exchange(other.cells_in_row_, 0);
  width_ = std::exchange(other.width_, 0);
  other.blocks_.clear();
  other.starts_.clear();
  std::scoped_lock lock(unpacked_mutex_, other.unpacked_mutex_);
  unpacked_ = std::move(other.unpacked_);
  other.unpacked_.clear();
}

// Also drops the unpacked rows, so references from operator[] end here.
void TMySQLRows::clear() {
  TMySQLRows empty;
  TakeFrom(empty);
}

void TMySQLRows::MakeRoom(std::size_t bytes) {
  // A row's start must fit its 32 bits: only a row after a cell of gigabytes moves for it.
  const bool placeable = row_begin_ <= UINT32_MAX;
  if (!blocks_.empty() && blocks_.back().size - used_ >= bytes && placeable) return;
  const std::size_t row_bytes = used_ - row_begin_;
  std::size_t size = kFirstBlock;
  // Blocks go 256, 512, 1024 and so on up to 1 MiB. A row that needs more gets a block of just its
  // size, and the one after that is 1 MiB again.
  if (!blocks_.empty()) size = std::min(blocks_.back().size * 2, kLastBlock);
  size = std::max(size, row_bytes + bytes);
  TBlock block{std::make_unique<char[]>(size), size, 0};
  if (!blocks_.empty()) {
    TBlock& last = blocks_.back();
    // The cells already added to the open row go along, and the old block ends at its last
    // finished row.
    std::memcpy(block.bytes.get(), last.bytes.get() + row_begin_, row_bytes);
    last.used = row_begin_;
  }
  blocks_.push_back(std::move(block));
  row_begin_ = 0;
  used_ = row_bytes;
}

void TMySQLRows::AddCell(std::optional<std::string_view> cell) {
  const std::size_t length = cell ? cell->size() : 0;
  MakeRoom(kMaxPrefix + length);
  char* at = blocks_.back().bytes.get() + used_;
  // Adding one keeps an empty cell (1) apart from NULL (0).
  at = WritePrefix(at, cell ? length + 1 : 0);
  if (length > 0) std::memcpy(at, cell->data(), length);
  used_ = static_cast<std::size_t>(at - blocks_.back().bytes.get()) + length;
  ++cells_in_row_;
}

void TMySQLRows::EndRow() {
  // The first row sets the width that all later ones must have.
  if (starts_.empty()) {
    width_ = cells_in_row_;
  } else if (cells_in_row_ != width_) {
    throw std::logic_error("Every row of a result set has the same number of cells.");
  }
  MakeRoom(0);  // a row of no cells still has a block to start in
  // row_begin_ is read after MakeRoom, which may have moved the row to a new block.
  starts_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1),
                     static_cast<std::uint32_t>(row_begin_)});
  row_begin_ = used_;
  cells_in_row_ = 0;
}

void TMySQLRows::push_back(const TMySQLRow& row) {
  for (const TMySQLCell& cell : row) {
    AddCell(cell ? std::optional<std::string_view>(*cell) : std::nullopt);
  }
  EndRow();
}

std::vector<TMySQLRow> TMySQLRows::ToVector() const {
  std::vector<TMySQLRow> rows;
  rows.reserve(size());
  for (std::size_t row = 0; row < size(); ++row) rows.push_back(Unpack(row));
  return rows;
}

const char* TMySQLRows::RowBytes(std::size_t row) const {
  const TRowStart start = starts_[row];
  return blocks_[start.block].bytes.get() + start.offset;
}

// Cells have no index, so all prefixes before the column are read first. The view points into the
// block, where finished rows stay put while others are added.
std::optional<std::string_view> TMySQLRows::CellView(std::size_t row, std::size_t column) const {
  const char* at = RowBytes(row);
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < column; ++i) {
    at = ReadPrefix(at, prefix);
    if (prefix > 0) at += prefix - 1;
  }
  at = ReadPrefix(at, prefix);
  if (prefix == 0) return std::nullopt;
  return std::string_view(at, static_cast<std::size_t>(prefix - 1));
}

TMySQLRow TMySQLRows::Unpack(std::size_t row) const {
  TMySQLRow cells;
  cells.reserve(width_);
  const char* at = RowBytes(row);
  for (std::size_t column = 0; column < width_; ++column) {
    std::uint64_t prefix = 0;
    at = ReadPrefix(at, prefix);
    if (prefix == 0) {
      cells.emplace_back();
    } else {
      cells.emplace_back(std::in_place, at, static_cast<std::size_t>(prefix - 1));
      at += prefix - 1;
    }
  }
  return cells;
}

// Each unpacked row has its own allocation, so its reference survives the unpacking of others. The
// mutex guards the cache, which even const readers fill.
const TMySQLRow& TMySQLRows::operator[](std::size_t row) const {
  std::lock_guard lock(unpacked_mutex_);
  std::unique_ptr<const TMySQLRow>& unpacked = unpacked_[row];
  if (!unpacked) unpacked = std::make_unique<const TMySQLRow>(Unpack(row));
  return *unpacked;
}

const TMySQLRow& TMySQLRows::at(std::size_t row) const {
  if (row >= size()) throw std::out_of_range("TMySQLRows::at");
  return (*this)[row];
}

TMySQLRows::TIterator TMySQLRows::begin() const {
  return TIterator(this, 0);
}

TMySQLRows::TIterator TMySQLRows::end() const {
  return TIterator(this, size());
}

// Compares cell by cell, so a different division into blocks does not matter.
bool TMySQLRows::operator==(const TMySQLRows& other) const {
  if (size() != other.size() || (!empty() && width_ != other.width_)) return false;
  for (std::size_t row = 0; row < size(); ++row) {
    for (std::size_t column = 0; column < width_; ++column) {
      if (CellView(row, column) != other.CellView(row, column)) return false;
    }
  }
  return true;
}

}  // namespace quelmo::mysql
