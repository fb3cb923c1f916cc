// The rows of a result held back to back: every cell must read back as it was added, whatever
// its length and wherever the blocks it lies in begin and end.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "db/mysql/mysql_rows.h"

namespace quelmo::test {
namespace {

using mysql::TMySQLCell;
using mysql::TMySQLRow;
using mysql::TMySQLRows;

// Cells of the lengths where the length prefix grows a byte (127/128, 16383/16384) and ones
// larger than a block, beside empty texts, NULLs and bytes that are not text.
std::vector<TMySQLRow> SampleRows() {
  std::vector<TMySQLRow> rows;
  const std::size_t lengths[] = {0, 1, 127, 128, 255, 16383, 16384, 70000, (1u << 20) + 3};
  for (std::size_t i = 0; i < 300; ++i) {
    const std::size_t length = lengths[i % std::size(lengths)];
    rows.push_back({std::string(length, static_cast<char>('a' + i % 26)), std::nullopt,
                    std::string("\0\x80\xff", 3), std::to_string(i),
                    i % 7 == 0 ? TMySQLCell() : TMySQLCell("")});
  }
  return rows;
}

TEST(MySQLRowsTest, CellsReadBackAsAddedAcrossBlocks) {
  const std::vector<TMySQLRow> expected = SampleRows();
  TMySQLRows rows;
  for (const TMySQLRow& row : expected) {
    // Every other row cell by cell, as rows arrive from the server.
    if ((&row - expected.data()) % 2 == 0) {
      rows.push_back(row);
      continue;
    }
    for (const TMySQLCell& cell : row) {
      rows.AddCell(cell ? std::optional<std::string_view>(*cell) : std::nullopt);
    }
    rows.EndRow();
  }
  ASSERT_EQ(rows.size(), expected.size());
  EXPECT_EQ(rows.Width(), 5u);
  EXPECT_EQ(rows.ToVector(), expected);
  for (std::size_t r = 0; r < expected.size(); ++r) {
    for (std::size_t c = 0; c < 5; ++c) {
      ASSERT_EQ(rows[r][c], expected[r][c]) << r << ", " << c;
      const std::optional<std::string_view> view = rows.CellView(r, c);
      ASSERT_EQ(view.has_value(), expected[r][c].has_value());
      if (view) {
        EXPECT_EQ(*view, *expected[r][c]);
      }
    }
  }
  std::size_t visited = 0;
  for (const TMySQLRow& row : rows) EXPECT_EQ(row, expected[visited++]);
  EXPECT_EQ(visited, expected.size());
}

TEST(MySQLRowsTest, CopiesMovesAndBounds) {
  TMySQLRows rows;
  for (const TMySQLRow& row : SampleRows()) rows.push_back(row);
  TMySQLRows copy = rows;
  EXPECT_EQ(copy, rows);
  // A copy is its own: adding to it leaves the original as it was.
  copy.push_back({std::string("more"), std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(copy.size(), rows.size() + 1);
  EXPECT_FALSE(copy == rows);
  EXPECT_EQ(copy.back()[0], "more");
  EXPECT_EQ(copy[rows.size() - 1], rows.back());

  TMySQLRows moved = std::move(copy);
  EXPECT_EQ(moved.size(), rows.size() + 1);
  EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from set is empty and usable
  copy.push_back({std::string("x")});
  EXPECT_EQ(copy.Width(), 1u);

  EXPECT_THROW(rows.at(rows.size()), std::out_of_range);
  EXPECT_THROW(rows.front().at(5), std::out_of_range);
  // Every row has the set's width.
  EXPECT_THROW(rows.push_back({std::string("short")}), std::logic_error);

  rows.clear();
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(rows, TMySQLRows());
  // A row of no cells is a row.
  rows.EndRow();
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].empty());
  EXPECT_EQ(rows.Width(), 0u);
}

}  // namespace
}  // namespace quelmo::test
