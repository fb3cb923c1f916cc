#pragma once

// The rows of one metadata statement, read whole before any of them is used: a loader may then
// send further statements on the same cursor, and a refresh can leave its object as it was
// when the read fails.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

class TXNR_Cursor;
class TMetadataRows;

class TMetadataRows {
 public:
  // Reads every row of the open cursor (it is left at its end).
  static TMetadataRows ReadAll(TXNR_Cursor& cursor);

  int Count() const { return static_cast<int>(rows_.size()); }
  bool HasField(std::string_view name) const { return FieldIndex(name) >= 0; }
  // The field's text in the row; "" for NULL and for a field the statement lacks.
  std::string Text(int row, std::string_view name) const;
  // NULL, or a field the statement lacks.
  bool IsNull(int row, std::string_view name) const;
  // The field read as an integer; 0 when it is NULL or not a number.
  std::int64_t Int64(int row, std::string_view name) const;
  // The field by position.
  std::string TextAt(int row, int field) const;

 private:
  // The field of that name, ignoring ASCII case; -1 when none.
  int FieldIndex(std::string_view name) const;
  const std::optional<std::string>* Cell(int row, std::string_view name) const;

  std::vector<std::string> names_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
};

// Runs the statement on the cursor and reads all its rows; `close` ends the query, also after a
// failure, whose own error is then the one passed on.
TMetadataRows QueryMetadataRows(TXNR_Cursor& cursor, const std::string& sql,
                                const std::function<void()>& close);

}  // namespace quelmo
