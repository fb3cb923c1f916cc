// Real routines: the MariaDB sys schema source, as the Debian server package installs it.

#include <gtest/gtest.h>

#include <algorithm>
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
      if (t.IsKindOneOf({"QUOTED", "IDENT", "COMMENT", "HEX"})) {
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

std::string Replaced(const std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos;
       pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out += to;
  }
  out.append(text, pos);
  return out;
}

// Lines and columns as a plain count over the text: CR LF, LF and CR end lines, and columns
// count code points.
void ExpectLinesAndColumns(const TTokenString& tokens, const std::string& text) {
  int line = 1;
  int column = 1;
  std::size_t pos = 0;
  for (const TToken& t : tokens) {
    for (; pos < static_cast<std::size_t>(t.Position()); ++pos) {
      const char c = text[pos];
      if (c == '\r' || (c == '\n' && (pos == 0 || text[pos - 1] != '\r'))) {
        ++line, column = 1;
      } else if (c != '\n' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++column;
      }
    }
    ASSERT_EQ(t.Line(), line) << "token at " << t.Position();
    ASSERT_EQ(t.Column(), column) << "token at " << t.Position();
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
    }
  }
}

TEST_F(SysSchemaTest, LinesAndColumnsWithEveryLineEndAndWideLetters) {
  // The file itself is ASCII with LF line ends; the variants bring the other cases in.
  const std::vector<std::string> variants = {file_, Replaced(file_, "\n", "\r\n"),
                                             Replaced(file_, "\n", "\r"),
                                             Replaced(file_, "sys", "sÿš中")};
  for (const std::string& text : variants) {
    TMySQLTokenizer tokenizer(text);
    tokenizer.SetBackslashEscapes(true);
    const TTokenString tokens(tokenizer, tsoNone);
    EXPECT_EQ(Joined(tokens), text);
    ExpectLinesAndColumns(tokens, text);
  }
}

}  // namespace
}  // namespace quelmo
