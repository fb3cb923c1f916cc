/*
 * Copies a query's result into memory and answers lookups by row and field name from that copy.
 * QueryMetadataRows opens the cursor, ReadAll drains it, and the cursor is closed before the rows
 * are returned. Text, IsNull and Int64 all go through Cell, which keeps NULL apart as an empty
 * optional.
 */
#include "schema/mysql/mysql_metadata_rows.h"

#include <charconv>

#include "db/cursor.h"
#include "foundation/ascii_text.h"

namespace quelmo {

TMetadataRows TMetadataRows::ReadAll(TXNR_Cursor& cursor) {
  TMetadataRows result;
  const int count = cursor.GetFieldCount();
  for (int i = 0; i < count; ++i) result.names_.push_back(cursor.GetFieldName(i));
  // The end is tested before the first read, so an empty result still keeps its field names.
  while (!cursor.GetEof()) {
    std::vector<std::optional<std::string>> row;
    row.reserve(count);
    for (int i = 0; i < count; ++i) {
      if (cursor.FieldIsNull(i)) {
        row.emplace_back();
      } else {
        row.emplace_back(cursor.FieldAsString(i));
      }
    }
    result.rows_.push_back(std::move(row));
    cursor.Next();
  }
  return result;
}

int TMetadataRows::FieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (SameTextAscii(names_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

const std::optional<std::string>* TMetadataRows::Cell(int row, std::string_view name) const {
  const int field = FieldIndex(name);
  // An unknown field returns before the row is checked; with a known field, a row out of range
  // throws.
  if (field < 0) return nullptr;
  return &rows_.at(static_cast<std::size_t>(row))[static_cast<std::size_t>(field)];
}

std::string TMetadataRows::Text(int row, std::string_view name) const {
  const std::optional<std::string>* cell = Cell(row, name);
  return cell != nullptr && cell->has_value() ? **cell : std::string();
}

bool TMetadataRows::IsNull(int row, std::string_view name) const {
  const std::optional<std::string>* cell = Cell(row, name);
  return cell == nullptr || !cell->has_value();
}

std::int64_t TMetadataRows::Int64(int row, std::string_view name) const {
  const std::string text = Text(row, name);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number that fits: "12" gives 12, but "12a", " 12" and an overflow
  // give 0.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string TMetadataRows::TextAt(int row, int field) const {
  const auto& cell = rows_.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(field));
  return cell.has_value() ? *cell : std::string();
}

TMetadataRows QueryMetadataRows(TXNR_Cursor& cursor, const std::string& sql,
                                const std::function<void()>& close) {
  cursor.SetSQLText(sql);
  try {
    cursor.Open();
    TMetadataRows rows = TMetadataRows::ReadAll(cursor);
    // Being inside the try, a close that throws is called once more below, and its first error is
    // passed on.
    close();
    return rows;
  } catch (...) {
    try {
      close();
    } catch (...) {  // the statement's own error is the one to report
    }
    throw;
  }
}

}  // namespace quelmo
