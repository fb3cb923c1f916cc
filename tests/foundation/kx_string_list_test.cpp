/*
 * Checks how TkxStringList treats duplicates, letter case and bad indexes. The duplicate setting
 * decides whether adding a present text returns its index, inserts a line or raises, and case
 * sensitivity decides what counts as present.
 */
#include "foundation/kx_string_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quelmo {
namespace {

TEST(KxStringListTest, DuplicatesFollowTheSetting) {
  TkxStringList list;
  EXPECT_EQ(list.Add("ID"), 0);
  EXPECT_EQ(list.Add("Name"), 1);

  // Ignored by default, compared without regard to case.
  EXPECT_EQ(list.Add("name"), 1);
  EXPECT_EQ(list.Count(), 2);

  list.SetDuplicates(TDuplicates::dupAccept);
  int dummy = 0;
  EXPECT_EQ(list.AddObject("Name", &dummy), 1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Object(1), &dummy);  // inserted before the present line
  EXPECT_EQ(list.Object(2), nullptr);

  list.SetDuplicates(TDuplicates::dupError);
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can check the type.
  EXPECT_THROW(
      {
        try {
          list.Add("id");
        } catch (const EStringListError& e) {
          EXPECT_STREQ(e.what(), "String list does not allow duplicates");
          throw;
        }
      },
      EStringListError);
  EXPECT_EQ(list.Count(), 3);
}

TEST(KxStringListTest, FindHonoursCaseSensitivity) {
  TkxStringList list;
  list.Add("b");
  list.Add("a");
  // Starts at a value neither search gives, so a Find that leaves the index unset is noticed.
  int index = -2;
  EXPECT_TRUE(list.Find("A", index));
  EXPECT_EQ(index, 1);
  list.SetCaseSensitive(true);
  EXPECT_FALSE(list.Find("A", index));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(list.Add("A"), 2);  // keeps insertion order
}

TEST(KxStringListTest, IndexesOutsideTheListRaise) {
  TkxStringList list;
  list.Add("a");
  // Index 1 equals the count, the first position past the end.
  EXPECT_THROW(list.Delete(1), std::out_of_range);
  EXPECT_THROW(list.Delete(-1), std::out_of_range);
  EXPECT_THROW(list.Object(1), std::out_of_range);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace quelmo
