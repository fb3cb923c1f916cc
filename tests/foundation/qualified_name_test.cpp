/*
 * Checks how a written name is split into schema and name and how the parts are quoted back into
 * SQL text. A name written without a schema gets an empty one, and quoting then leaves out both
 * the schema and the dot.
 */
#include "foundation/qualified_name.h"

#include <gtest/gtest.h>

namespace quelmo {
namespace {

// Names as CALL statements, stored-procedure objects and the debugger's callees write them.
TEST(QualifiedNameTest, SplitsWhatTheServerReadsAsSchemaAndName) {
  // Dots inside quotes do not separate: in `a``.b` the doubled backquote is one literal character,
  // so the quotes are still open at the dot and the schema stays empty.
  const std::pair<const char*, TQualifiedName> cases[] = {
      {"p", {"", "p"}},
      {"db.p", {"db", "p"}},
      {" db . p ", {"db", "p"}},
      {"`my db`.`p``q`", {"my db", "p`q"}},
      {"` a `.p", {" a ", "p"}},
      {"\"x\".\"y\"", {"x", "y"}},
      {"\"x\"\"y\".p", {"x\"y", "p"}},
      {"`a.b`", {"", "a.b"}},
      {"`a``.b`", {"", "a`.b"}},
      {"`a`.`b.c`", {"a", "b.c"}},
      {"\"a`b\".c", {"a`b", "c"}},
  };
  for (const auto& [written, parts] : cases)
    EXPECT_EQ(SplitQualifiedName(written), parts) << written;
}

TEST(QualifiedNameTest, QuotesEveryPartAndDoublesInnerBackquotes) {
  EXPECT_EQ(QuoteIdentifierAlways("p"), "`p`");
  EXPECT_EQ(QuoteIdentifierAlways("a`b"), "`a``b`");
  EXPECT_EQ(QuoteIdentifierAlways(""), "``");
  EXPECT_EQ(QuoteQualifiedName({"", "p"}), "`p`");
  EXPECT_EQ(QuoteQualifiedName({"my db", "p`q"}), "`my db`.`p``q`");
  for (const char* written : {"`my db`.`p``q`", "`a.b`", "`a`.`b.c`"})
    EXPECT_EQ(QuoteQualifiedName(SplitQualifiedName(written)), written);
}

}  // namespace
}  // namespace quelmo
