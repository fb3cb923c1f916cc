/*
 * Writes small keyword files into a temporary data folder and checks which words the lookup
 * functions then report for a dialect number. The lists live outside the fixture and are filled
 * from disk on the first lookup or by an explicit load, so a test writes its file first and asks
 * afterwards. Freeing the lists makes the next lookup go back to the disk, which is why the
 * fixture frees them around each test.
 */
#include "foundation/sql_keywords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "foundation/data_folder.h"
#include "xml_test_support.h"

namespace quelmo {
namespace {

// These are the dialect numbers the lookup functions take: 0 reads kw_sql.txt and 6 reads
// kw_mysql.txt.
constexpr std::uint8_t kSQL = 0;
constexpr std::uint8_t kMySQL = 6;

class SqlKeywordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDataFolder(folder_.path());
    // Lists that were already read stay in memory, so without this a dialect used earlier could
    // answer with words from another folder.
    FreeKeywordLists();
  }
  void TearDown() override { FreeKeywordLists(); }

  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // next lookup.
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(folder_.path() / name, std::ios::binary) << text;
  }
  static std::string List(std::uint8_t kind, TWordListKind list) {
    return GetReservedWordList(kind, list);
  }

  xml_test::TempFolder folder_;
};

struct FileCase {
  const char* what;
  std::optional<std::string> text;  // nullopt: no file at all
  // The three expected lists are comma-joined, upper-cased and sorted; an empty string means the
  // list has no words.
  const char* keywords;
  const char* reserved;
  const char* functions;
};

TEST_F(SqlKeywordsTest, ReadsTheThreeListsOfAFile) {
  // The faulty files show how far reading gets. A missing keywords element leaves all three lists
  // empty, and a reserved element without a value stops before functions, so only "A" is kept. A
  // file cut off inside a value yields nothing, not even from its complete keywords element. In
  // the comma text a blank separates words unless quotes hold them together: a b gives A and B,
  // while "two words" stays one entry.
  const FileCase cases[] = {
      {"words in any case, repeated, held once in upper case",
       "<highlighter_specs>\n"
       "<keywords value=\"select,From, SELECT ,from,Order\"/>\n"
       "<reserved value=\"select,Select,ORDER\"/>\n"
       "<functions value=\"abs,Abs\"/>\n"
       "</highlighter_specs>\n",
       "FROM,ORDER,SELECT", "ORDER,SELECT", "ABS"},
      {"names of elements and attributes in another case; comma text with quotes and blanks",
       "<HIGHLIGHTER_SPECS>\n"
       "  <Keywords VALUE=\"a b,,&quot;two words&quot;,&quot;say "
       "&quot;&quot;hi&quot;&quot;&quot;\"/>\n"
       "  <RESERVED Value=\"c\"></RESERVED>\n"
       "</HIGHLIGHTER_SPECS>\n",
       "A,B,SAY \"HI\",TWO WORDS", "C", ""},
      {"lines starting with # after an opening first line are skipped",
       "<highlighter_specs>\n# from the server 10.11\n<keywords value=\"a\"/>\n"
       "# reserved below\n<reserved value=\"b\"/>\n<functions "
       "value=\"c\"/>\n</highlighter_specs>\n",
       "A", "B", "C"},
      {"no functions element",
       "<highlighter_specs><keywords value=\"a\"/>"
       "<reserved value=\"b\"/></highlighter_specs>\n",
       "A", "B", ""},
      {"no keywords element",
       "<highlighter_specs><reserved value=\"b\"/><functions value=\"c\"/></highlighter_specs>\n",
       "", "", ""},
      {"reserved without its value: the keywords read so far stay",
       "<highlighter_specs><keywords value=\"a\"/><reserved/><functions value=\"c\"/>"
       "</highlighter_specs>\n",
       "A", "", ""},
      {"first line starts with #",
       "# comment\n<highlighter_specs><keywords value=\"a\"/><reserved value=\"b\"/>"
       "</highlighter_specs>\n",
       "", "", ""},
      {"another root element", "<specs><keywords value=\"a\"/><reserved value=\"b\"/></specs>\n",
       "", "", ""},
      {"file ends inside a value",
       "<highlighter_specs>\n<keywords value=\"a\"/>\n<reserved value=\"b", "", "", ""},
      {"no file", std::nullopt, "", "", ""},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the previous case wrote; otherwise the case without a file would read that
    // text.
    std::filesystem::remove(folder_.path() / "kw_mysql.txt");
    if (c.text) WriteFile("kw_mysql.txt", *c.text);
    // An explicit load reads the file again and replaces the old lists even when they are filled.
    // The loop depends on this, as it never frees them between cases.
    LoadKeywordLists(kMySQL);
    EXPECT_EQ(List(kMySQL, TWordListKind::Keywords), c.keywords);
    EXPECT_EQ(List(kMySQL, TWordListKind::Reserved), c.reserved);
    EXPECT_EQ(List(kMySQL, TWordListKind::Functions), c.functions);
  }
}

TEST_F(SqlKeywordsTest, OnlyReservedWordsAreReservedInAnyCase) {
  WriteFile("kw_mysql.txt",
            "<highlighter_specs><keywords value=\"DATE,SELECT\"/><reserved value=\"SELECT\"/>"
            "<functions value=\"NOW\"/></highlighter_specs>\n");
  for (const char* word : {"select", "Select", "SELECT"}) EXPECT_TRUE(IsReservedWord(kMySQL, word));
  // "date" is only a keyword and "now" only a function, so being in those lists does not make a
  // word reserved.
  for (const char* word : {"date", "now", "selects", "", "sel ect"}) {
    EXPECT_FALSE(IsReservedWord(kMySQL, word)) << word;
  }
  EXPECT_FALSE(IsReservedWordListEmpty(kMySQL));
  // The standard dialect has its own file, absent here.
  EXPECT_FALSE(IsStandardReservedWord("select"));
  EXPECT_TRUE(IsReservedWordListEmpty(kSQL));
}

TEST_F(SqlKeywordsTest, KindsOutsideTheTableHaveNoLists) {
  WriteFile("kw_sql.txt",
            "<highlighter_specs><keywords value=\"A\"/><reserved value=\"A\"/>"
            "</highlighter_specs>\n");
  for (std::uint8_t kind : {11, 12, 255}) {
    EXPECT_FALSE(IsReservedWord(kind, "A"));
    EXPECT_EQ(GetReservedWordList(kind, TWordListKind::Reserved), "");
    EXPECT_TRUE(IsReservedWordListEmpty(kind));
    // Loading a number outside the table must return quietly and leave the standard dialect
    // usable, as the last check shows.
    LoadKeywordLists(kind);
  }
  EXPECT_TRUE(IsStandardReservedWord("a"));
}

TEST_F(SqlKeywordsTest, KindsZeroAndTwoReadOneFileIntoSeparateLists) {
  WriteFile("kw_sql.txt",
            "<highlighter_specs><keywords value=\"\"/><reserved value=\"FIRST\"/>"
            "</highlighter_specs>\n");
  LoadKeywordLists(0);
  // Overwriting the file between the two loads makes the lists differ, so a list shared by 0 and 2
  // would show SECOND for both.
  WriteFile("kw_sql.txt",
            "<highlighter_specs><keywords value=\"\"/><reserved value=\"SECOND\"/>"
            "</highlighter_specs>\n");
  LoadKeywordLists(2);
  EXPECT_EQ(List(0, TWordListKind::Reserved), "FIRST");
  EXPECT_EQ(List(2, TWordListKind::Reserved), "SECOND");
  EXPECT_TRUE(IsReservedWord(0, "first"));
  EXPECT_FALSE(IsReservedWord(0, "second"));
}

TEST_F(SqlKeywordsTest, AFileIsReadOnceEvenWhenItFailed) {
  EXPECT_FALSE(IsReservedWord(kMySQL, "select"));  // no file yet
  WriteFile("kw_mysql.txt",
            "<highlighter_specs><keywords value=\"\"/><reserved value=\"SELECT\"/>"
            "</highlighter_specs>\n");
  // The failed first lookup counts as a read, so the file written since then is not noticed until
  // the lists are freed.
  EXPECT_FALSE(IsReservedWord(kMySQL, "select"));
  EXPECT_TRUE(IsReservedWordListEmpty(kMySQL));
  FreeKeywordLists();
  EXPECT_TRUE(IsReservedWord(kMySQL, "select"));
}

TEST_F(SqlKeywordsTest, AnUnknownListKindRaises) {
  try {
    // The cast makes a value that names none of the three lists. An exception of another type
    // would leave this handler and fail the test as well.
    GetReservedWordList(kMySQL, static_cast<TWordListKind>(3));
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "WordType not implemented in GetReservedWordList");
  }
}

}  // namespace
}  // namespace quelmo
