/*
 * Exercises a list of name=value lines: lookup by name, editing in place, reading values as
 * booleans or integers with a fallback, and the change callback. Each test builds one list and
 * edits it step by step, so line indexes and change counts depend on the edits before them.
 */
#include "db/name_value_list.h"

#include <gtest/gtest.h>

#include "foundation/file_io.h"

namespace quelmo {

namespace {

TEST(NameValueListTest, NamesCompareWithoutCaseAndKeepTheirOrder) {
  TNameValueList list{"PORT=3306", "note without separator", "Use_SSL=1", "X==y"};
  EXPECT_EQ(list.GetValue("port"), "3306");
  EXPECT_EQ(list.GetValue("USE_SSL"), "1");
  EXPECT_EQ(list.GetValue("X"), "=y");  // the name ends at the first "="
  // A line without "=" has no name and cannot be looked up by its text, yet it still holds index
  // 1.
  EXPECT_EQ(list.IndexOfName("note without separator"), -1);
  EXPECT_EQ(list.GetValue("missing"), "");

  list.SetValue("port", "3307");  // replaced in place, not moved to the end
  EXPECT_EQ(list.Line(0), "port=3307");
  list.SetValue("CHARSET", "utf8mb4");
  EXPECT_EQ(list.Line(4), "CHARSET=utf8mb4");
  list.SetValue("use_ssl", "");  // an empty value removes the line
  EXPECT_FALSE(list.Contains("USE_SSL"));
  list.SetValue("absent", "");
  // Left are port, the note, X and CHARSET: removing Use_SSL moved CHARSET from index 4 to 3, and
  // the empty value for "absent" added no line.
  EXPECT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.Name(3), "CHARSET");
  EXPECT_EQ(list.Value(3), "utf8mb4");
}

TEST(NameValueListTest, BooleansAndIntegers) {
  TNameValueList list;
  list.SetBoolean("PROMPT", true);
  EXPECT_EQ(list.Line(0), "PROMPT=True");
  list.SetBoolean("PROMPT", false);
  EXPECT_EQ(list.Line(0), "PROMPT=False");
  struct Case {
    const char* text;
    bool valid;
    bool value;
  };
  for (const Case& c : {Case{"true", true, true}, Case{"FALSE", true, false}, Case{"1", true, true},
                        Case{"-3", true, true}, Case{"0", true, false}, Case{"yes", false, false},
                        Case{"", false, false}}) {
    // Starts as the opposite of the expected result, so a parse that reports success without
    // writing its output fails.
    bool value = !c.value;
    EXPECT_EQ(TryTextToBoolean(c.text, value), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    list.SetValue("FLAG", c.text);
    // The default is true, so "yes" falls back to true while "0" must really be read as false.
    EXPECT_EQ(list.GetBoolean("FLAG", true), c.valid ? c.value : true) << c.text;
  }
  list.SetInteger("PORT", -12);
  EXPECT_EQ(list.GetValue("PORT"), "-12");
  EXPECT_EQ(list.GetInteger("PORT"), -12);
  // No leading part is used: "33o6" gives the default 3306, not 33.
  for (const char* bad : {"33o6", "+-5"}) {
    list.SetValue("PORT", bad);
    EXPECT_EQ(list.GetInteger("PORT", 3306), 3306) << bad;
  }
}

TEST(NameValueListTest, TextAndChangeNotification) {
  TNameValueList list;
  int changes = 0;
  list.OnChange = [&] { ++changes; };
  list.SetText("A=1\r\nB=2\rC=3\n");
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Text(), "A=1\nB=2\nC=3\n");
  // Loading three lines in one call counts as one change.
  EXPECT_EQ(changes, 1);
  list.SetValue("b", "2");  // another name case is another line text: a change
  list.SetValue("b", "2");  // the same line again: no change
  EXPECT_EQ(changes, 2);
  list.GetValue("A");
  EXPECT_EQ(changes, 2);

  EXPECT_TRUE(SplitLines("").empty());
  // The empty line between the two breaks counts as a line, whereas an empty text has none.
  EXPECT_EQ(SplitLines("a\n\nb").size(), 3u);
}

}  // namespace

}  // namespace quelmo
