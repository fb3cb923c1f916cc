// Real routines: the MariaDB sys schema source, as the Debian server package installs it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace quelmo {
namespace {

constexpr const char* kSysSchemaPath = "/usr/share/mysql/mysql_sys_schema.sql";

struct Routine {
  std::string text;  // from after "DELIMITER $$" to before "DELIMITER ;"
  std::size_t end;   // where the "$$" that ends the statement begins
  int first_line;    // line of the text in the file, for messages
};

std::string ReadSysSchema() {
  std::ifstream in(kSysSchemaPath, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<Routine> SplitRoutines(const std::string& file) {
  const std::string open = "DELIMITER $$\n";
  const std::string close = "DELIMITER ;";
  std::vector<Routine> routines;
  std::size_t pos = 0;
  while ((pos = file.find(open, pos)) != std::string::npos) {
    const std::size_t begin = pos + open.size();
    const std::size_t finish = file.find(close, begin);
    if (finish == std::string::npos) break;
    Routine routine;
    routine.text = file.substr(begin, finish - begin);
    routine.end = routine.text.rfind("$$");
    routine.first_line = 1 + static_cast<int>(std::count(file.begin(), file.begin() + begin, '\n'));
    routines.push_back(std::move(routine));
    pos = finish;
  }
  return routines;
}

class SysSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = ReadSysSchema();
    ASSERT_FALSE(file_.empty()) << "Cannot read " << kSysSchemaPath
                                << ": install the Debian package mariadb-server-core "
                                   "(scripts/install-deps does).";
    routines_ = SplitRoutines(file_);
    // The file holds several dozen functions and procedures.
    ASSERT_GT(routines_.size(), 40u);
  }

  std::string file_;
  std::vector<Routine> routines_;
};

std::string Joined(const TTokenString& tokens) {
  std::string text;
  for (const TToken& t : tokens) text += t.GetValue();
  return text;
}

TEST_F(SysSchemaTest, EveryRoutineRoundTripsAndNoTokenRunsPastItsStatement) {
  for (const Routine& routine : routines_) {
    SCOPED_TRACE("routine at line " + std::to_string(routine.first_line));
    ASSERT_NE(routine.end, std::string::npos);
    // A client script: its string literals are written with backslash escapes.
    TMySQLTokenizer tokenizer(routine.text);
    tokenizer.SetBackslashEscapes(true);
    const TTokenString tokens(tokenizer, tsoNone);
    EXPECT_EQ(Joined(tokens), routine.text);

    for (const TToken& t : tokens) {
      if (t.IsKindOneOf({"QUOTED", "IDENT", "COMMENT"})) {
        EXPECT_LE(t.Position() + t.GetValue().size(), routine.end)
            << t.GetKind() << " at line " << routine.first_line + t.Line() - 1 << ": "
            << t.GetValue().substr(0, 80);
      }
    }

    // The statement as the server receives it, without the client's delimiter, ends with the
    // END of its body: nothing is left open.
    TMySQLTokenizer statement_tokenizer(routine.text.substr(0, routine.end));
    statement_tokenizer.SetBackslashEscapes(true);
    const TTokenString statement(statement_tokenizer, tsoSkipWhiteSpace | tsoSkipComments);
    ASSERT_FALSE(statement.IsEmpty());
    // Functions and procedures, and a few anonymous blocks (BEGIN NOT ATOMIC).
    EXPECT_TRUE(statement.GetToken(0).IsValueOneOf({"CREATE", "BEGIN"}));
    EXPECT_TRUE(statement.GetToken(statement.Count() - 1).IsValue("END"))
        << statement.GetToken(statement.Count() - 1).GetValue();
  }
}

TEST_F(SysSchemaTest, WholeFileRoundTripsWithEverySwitch) {
  for (const bool escapes : {false, true}) {
    for (const bool ansi : {false, true}) {
      TMySQLTokenizer tokenizer(file_);
      tokenizer.SetBackslashEscapes(escapes);
      tokenizer.SetAnsiQuotes(ansi);
      const TTokenString tokens(tokenizer, tsoNone);
      EXPECT_EQ(Joined(tokens), file_);
      // Lines and columns agree with the text.
      const TToken& last = tokens.GetToken(tokens.Count() - 1);
      const auto lines_before = std::count(file_.begin(), file_.begin() + last.Position(), '\n');
      EXPECT_EQ(last.Line(), lines_before + 1);
    }
  }
}

}  // namespace
}  // namespace quelmo
