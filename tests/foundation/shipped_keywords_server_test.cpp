// The keyword file we ship for MySQL agrees with the private server: a word is listed as
// reserved exactly when the server refuses it bare where the program writes names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_test_support.h"
#include "foundation/file_io.h"
#include "foundation/sql_keywords.h"
#include "shipped_keywords.h"

namespace quelmo {
namespace {

std::vector<std::string> Words(const std::string& comma_list) {
  std::vector<std::string> words;
  std::istringstream in(comma_list);
  for (std::string word; std::getline(in, word, ',');) words.push_back(word);
  return words;
}

class ShippedKeywordsTest : public test::MySQLClientTest {
 protected:
  // True when the server refuses the statement as a syntax error: 1064, or 1453, its "must be
  // quoted" for a routine variable. Any other error fails the test.
  bool Refuses(const std::string& sql) {
    try {
      client_->Query(sql);
      return false;
    } catch (const mysql::EMyError& error) {
      if (error.ErrorNumber() == 1064 || error.ErrorNumber() == 1453) return true;
      ADD_FAILURE() << sql << ": " << error.what();
      return false;
    }
  }

  // The generator's three probes, in the places where the program writes names.
  int RefusingProbes(const std::string& word) {
    int refused = Refuses("PREPARE s FROM 'SELECT 1 AS " + word + "'");
    refused += Refuses("PREPARE s FROM 'CREATE TABLE probe." + word + " (" + word + " INT)'");
    client_->Query("DROP PROCEDURE IF EXISTS kw_probe");
    refused += Refuses("CREATE PROCEDURE kw_probe() BEGIN DECLARE " + word + " INT; SET " + word +
                       " = 1; END");
    return refused;
  }

  test::ShippedKeywordFolder shipped_;
};

TEST_F(ShippedKeywordsTest, ReservedExactlyWhenTheServerRefusesTheWordBare) {
  const auto keywords = Words(GetReservedWordList(6, TWordListKind::Keywords));
  ASSERT_GT(keywords.size(), 500u);
  ASSERT_FALSE(IsReservedWordListEmpty(6));
  for (const std::string& word : keywords) {
    const int refused = RefusingProbes(word);
    if (IsReservedWord(6, word)) {
      EXPECT_GT(refused, 0) << word << " is listed as reserved but the server takes it bare";
    } else {
      EXPECT_EQ(refused, 0) << word << " is not listed as reserved but the server refuses it";
    }
  }
}

TEST_F(ShippedKeywordsTest, TheGeneratorWritesTheSameBytesTwice) {
  const std::filesystem::path root = test::ShippedKeywordFolder::SourceFolder().parent_path();
  xml_test::TempFolder first, second;
  for (const auto* out : {&first, &second}) {
    const std::string command = "'" + (root / "scripts/gen-keywords").string() + "' '" +
                                out->path().string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  for (const char* name : {"kw_mysql.txt", "kw_sql.txt"}) {
    const std::string text = ReadFileBytes(first.path() / name);
    EXPECT_GT(text.size(), 1000u) << name;
    EXPECT_EQ(text, ReadFileBytes(second.path() / name)) << name;
  }
}

}  // namespace
}  // namespace quelmo
