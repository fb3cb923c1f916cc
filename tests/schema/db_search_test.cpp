/*
 * Runs text searches over a small in-memory schema and checks which objects, kinds of hit and line
 * numbers come back. The fixture fills the schema with a table, view, routines, trigger and index
 * whose texts hold near misses, comments and quoted words; Search runs a query, and Hits or
 * SourceLines narrow the results to one object before they are compared. Whole-word results are
 * also checked against the real grep, and one test runs the tokenized search directly with the
 * MySQL tokenizer. Expected line numbers follow from the positions in the sample bodies, so
 * inserting a line there shifts them.
 */
#include "schema/db_search.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "schema/tokenized_db_search.h"
#include "foundation/file_io.h"
#include "foundation/mysql_tokenizer.h"
#include "search_test_product.h"

namespace quelmo::test {
namespace {

using K = TXNR_SearchHitKind;

// Routine bodies to search, in the styles stored routines are written in.
const TXNR_StringList kGetCustomer = {
    "BEGIN",
    "  -- look the cust up by its id",
    "  DECLARE v_name VARCHAR(50) DEFAULT 'cust';",
    "  SELECT c.name INTO v_name FROM Customer c WHERE c.cust = p_cust;",
    "  /* a block comment",
    "     that mentions cust on its second line */",
    "  SET @msg = 'it''s the cust you asked for';",
    "  IF v_name IS NULL THEN SET v_name = 'Unknown Customer'; END IF;",
    "  SELECT v_name AS cust;",
    "END",
};

const TXNR_StringList kCountOrders = {
    "BEGIN",
    "  -- don't count cancelled orders",
    "  DECLARE total INT DEFAULT 0;",
    "  SELECT COUNT(*) INTO total FROM orders o",
    "   WHERE o.customer_id = p_cust AND o.state <> 'cancelled';",
    "  RETURN total; -- the total",
    "END",
};

const TXNR_StringList kMultiLineLiteral = {
    "BEGIN",
    "  SET @sql = 'SELECT *",
    "    FROM orders WHERE total > 0';",
    "  SELECT total FROM totals;",
    "END",
};

// The objects are handed to the schema as they are made; the raw pointers kept here own nothing
// and serve to pick out the hits of one object.
struct SearchFixture : ::testing::Test {
  SearchFixture() {
    table = schema.Add(
        XNR_MakeOwned<TProductRelation>("customer", TXNR_ObjectType::Table, "Every cust we know"));
    table->AddColumn(XNR_MakeOwned<TProductColumn>("cust_id", 1, "the cust number"));
    // The name label does not contain cust; the expression and the reserved text CUSTOM do, so
    // each can be tested as a separate source of hits.
    table->AddColumn(
        XNR_MakeOwned<TProductColumn>("label", 2, "", "concat(cust_id, '-', name)", "CUSTOM"));
    view = schema.Add(XNR_MakeOwned<TProductRelation>("v_orders", TXNR_ObjectType::View));
    view->SetSQL({"select o.id, o.total", "from orders o", "where o.total > 0"});
    procedure = schema.Add(
        XNR_MakeOwned<TProductRoutine>("get_customer", TXNR_ObjectType::Procedure, kGetCustomer,
                                       std::vector<std::string>{"p_cust", "p_mode"}));
    function = schema.Add(XNR_MakeOwned<TProductRoutine>("count_orders", TXNR_ObjectType::Function,
                                                         kCountOrders,
                                                         std::vector<std::string>{"p_cust"}));
    literal = schema.Add(
        XNR_MakeOwned<TProductRoutine>("dynamic", TXNR_ObjectType::Procedure, kMultiLineLiteral));
    trigger = schema.Add(XNR_MakeOwned<TProductTrigger>(
        "customer_bi", "BEGIN\n  SET NEW.cust_id = NEW.cust_id + 1;\nEND"));
    index = schema.Add(XNR_MakeOwned<TProductIndex>("ix_cust", TXNR_StringList{"cust_id", "cust"}));
  }

  // The default mask has all bits set, so leaving out the types selects all of them.
  std::unique_ptr<TSearchResults> Search(const std::string& text, std::uint8_t options,
                                         TXNR_ObjectTypes types = ~TXNR_ObjectTypes{0}) {
    return schema.Search(text, options, types);
  }

  // The hits of one object and kind, as (line, text).
  static std::vector<std::pair<int, std::string>> Hits(const TSearchResults& results,
                                                       IXNR_BaseInterface* object, K kind) {
    std::vector<std::pair<int, std::string>> hits;
    for (int i = 0; i < results.Count(); ++i) {
      const TSearchResult& r = results[i];
      // Both sides go through GetObject(), so the match is on the identity of the object and not
      // on its name.
      if (r.object->GetObject() == object->GetObject() && r.kind == kind) {
        // Hits keep the order in which the search reported them, and the tests that compare
        // vectors depend on it.
        hits.emplace_back(r.number, r.text);
      }
    }
    return hits;
  }

  // The lines of an object's source hits, one entry per hit.
  static std::multiset<int> SourceLines(const TSearchResults& results, IXNR_BaseInterface* object) {
    std::multiset<int> lines;
    for (auto& [line, text] : Hits(results, object, K::Source)) lines.insert(line);
    return lines;
  }

  TProductSchema schema;
  TProductRelation* table;
  TProductRelation* view;
  TProductRoutine* procedure;
  TProductRoutine* function;
  TProductRoutine* literal;
  TProductTrigger* trigger;
  TProductIndex* index;
};

using Lines = std::vector<std::pair<int, std::string>>;

TEST_F(SearchFixture, SubstringFindsAnyCaseAndReportsOneBasedLines) {
  auto results = Search("cust", 0, ObjectTypeBit(TXNR_ObjectType::Procedure));
  // Customer, c.cust, comments and literals: every line that holds the letters.
  EXPECT_EQ(Hits(*results, procedure, K::Source), (Lines{{2, kGetCustomer[1]},
                                                         {3, kGetCustomer[2]},
                                                         {4, kGetCustomer[3]},
                                                         {6, kGetCustomer[5]},
                                                         {7, kGetCustomer[6]},
                                                         {8, kGetCustomer[7]},
                                                         {9, kGetCustomer[8]}}));
  // Hits outside a source text, such as names, carry -1 as their line number.
  EXPECT_EQ(Hits(*results, procedure, K::Name), (Lines{{-1, "get_customer"}}));
  EXPECT_EQ(Hits(*results, procedure, K::ParameterName), (Lines{{-1, "p_cust"}}));
  // The procedure "dynamic" is searched too but lacks the letters, and source, name and parameter
  // hits together still count as one object.
  EXPECT_EQ(results->ObjectCount(), 1);
  // The parameter hit names the parameter as its sub-object.
  for (int i = 0; i < results->Count(); ++i) {
    if ((*results)[i].kind == K::ParameterName) {
      EXPECT_EQ((*results)[i].sub_object, procedure->GetParameter(0));
    }
  }
}

TEST_F(SearchFixture, WholeWordsSkipCustomerButFindWordsInLiterals) {
  // The expected order is not by line: 4 and 9, where the word is a name in code, come before 2,
  // 3, 6 and 7, where it sits in comments or literals.
  auto results = Search("cust", kSearchWholeWords, ObjectTypeBit(TXNR_ObjectType::Procedure));
  // Line 3 holds 'cust' as a whole literal, line 7 inside a literal with a doubled quote;
  // comments count as text here.
  EXPECT_EQ(Hits(*results, procedure, K::Source), (Lines{{4, kGetCustomer[3]},
                                                         {9, kGetCustomer[8]},
                                                         {2, kGetCustomer[1]},
                                                         {3, kGetCustomer[2]},
                                                         {6, kGetCustomer[5]},
                                                         {7, kGetCustomer[6]}}));
  // An underscore is part of a word, so neither get_customer nor p_cust contains cust as a whole
  // word.
  EXPECT_TRUE(Hits(*results, procedure, K::Name).empty());           // get_customer
  EXPECT_TRUE(Hits(*results, procedure, K::ParameterName).empty());  // p_cust

  // Without comments, the hits in the two comments go.
  results = Search("cust", kSearchWholeWords | kSearchSkipSQLComments,
                   ObjectTypeBit(TXNR_ObjectType::Procedure));
  // Only the lines matter here, so a set removes the order: 2 and 6 were the comment lines, which
  // leaves 3, 4, 7 and 9.
  std::set<int> lines;
  for (auto& [line, text] : Hits(*results, procedure, K::Source)) lines.insert(line);
  EXPECT_EQ(lines, (std::set<int>{3, 4, 7, 9}));
}

TEST_F(SearchFixture, SkippingCommentsKeepsCodeOnOtherLines) {
  auto results = Search("total", kSearchSkipSQLComments, ObjectTypeBit(TXNR_ObjectType::Function));
  // Line 6 has the word in code before its comment; line 2's "don't" opens no literal.
  EXPECT_EQ(Hits(*results, function, K::Source),
            (Lines{{3, kCountOrders[2]}, {4, kCountOrders[3]}, {6, kCountOrders[5]}}));

  results = Search("cust", kSearchSkipSQLComments, ObjectTypeBit(TXNR_ObjectType::Procedure));
  std::set<int> lines;
  for (auto& [line, text] : Hits(*results, procedure, K::Source)) lines.insert(line);
  EXPECT_EQ(lines, (std::set<int>{3, 4, 7, 8, 9}));
}

TEST_F(SearchFixture, WordsInsideAMultiLineLiteralReportTheirOwnLine) {
  auto results = Search("orders", kSearchWholeWords, ObjectTypeBit(TXNR_ObjectType::Procedure));
  EXPECT_EQ(Hits(*results, literal, K::Source), (Lines{{3, kMultiLineLiteral[2]}}));
}

TEST_F(SearchFixture, ColumnsCommentsAndIndexes) {
  // The upper-case text also shows that case is ignored unless asked for.
  auto results = Search("CUST", kSearchColumnReservedText);
  // Columns are hits of kind 5 with the relation as object and the column as sub-object.
  const TSearchResult* column_hit = nullptr;
  for (int i = 0; i < results->Count(); ++i) {
    if ((*results)[i].kind == K::MemberName && (*results)[i].object == table) {
      column_hit = &(*results)[i];
      break;
    }
  }
  ASSERT_NE(column_hit, nullptr);
  EXPECT_EQ(column_hit->text, "cust_id");
  EXPECT_EQ(column_hit->sub_object, table->Column(0));
  // label is found through its reserved text alone, and the hit's text then joins the name and
  // that text.
  EXPECT_EQ(Hits(*results, table, K::MemberName), (Lines{{-1, "cust_id"}, {-1, "label: CUSTOM"}}));
  EXPECT_EQ(Hits(*results, table, K::Comment),
            (Lines{{-1, "Every cust we know"}, {-1, "the cust number"}}));
  EXPECT_EQ(Hits(*results, table, K::ComputedSource), (Lines{{1, "concat(cust_id, '-', name)"}}));
  EXPECT_EQ(Hits(*results, index, K::MemberName), (Lines{{-1, "cust_id"}, {-1, "cust"}}));
  // The letters occur twice in this line, but a substring search reports the line once.
  EXPECT_EQ(Hits(*results, trigger, K::Source),
            (Lines{{2, "  SET NEW.cust_id = NEW.cust_id + 1;"}}));

  // Names and comments can be left out.
  results = Search("cust", kSearchSkipNames | kSearchSkipComments);
  EXPECT_TRUE(Hits(*results, table, K::MemberName).empty());
  EXPECT_TRUE(Hits(*results, table, K::Comment).empty());
  EXPECT_TRUE(Hits(*results, index, K::MemberName).empty());
  // The computed expression is source, neither name nor comment, so it stays when both are left
  // out.
  EXPECT_FALSE(Hits(*results, table, K::ComputedSource).empty());
}

TEST_F(SearchFixture, CaseSensitiveAndTypeSelection) {
  auto results = Search("Customer", kSearchCaseSensitive | kSearchWholeWords,
                        ObjectTypeBit(TXNR_ObjectType::Procedure));
  EXPECT_EQ(Hits(*results, procedure, K::Source),
            (Lines{{4, kGetCustomer[3]}, {8, kGetCustomer[7]}}));
  // The lower-case word occurs only inside the name get_customer, where the underscore joins it to
  // a longer word; a count of 0 covers every kind of hit.
  results = Search("customer", kSearchCaseSensitive | kSearchWholeWords,
                   ObjectTypeBit(TXNR_ObjectType::Procedure));
  EXPECT_EQ(results->Count(), 0);

  // Only the chosen types, and only those the product implements.
  results = Search("orders", 0, ObjectTypeBit(TXNR_ObjectType::View));
  EXPECT_EQ(results->ObjectCount(), 1);
  EXPECT_EQ(Hits(*results, view, K::Source), (Lines{{2, "from orders o"}}));
  // The name equals the search text and all types are selected, so only the sequence type being
  // unimplemented can keep it out.
  schema.Add(XNR_MakeOwned<TProductObject>("orders_seq", TXNR_ObjectType::Sequence));
  EXPECT_EQ(Search("orders_seq", 0)->Count(), 0);
  // An empty text finds nothing, rather than matching every line.
  EXPECT_EQ(Search("", 0)->Count(), 0);
}

// The search with the MySQL dialect's tokenizer, where backquotes quote names.
class TMySQLDialectSearch : public TXNR_TokenizedDBSearch {
 public:
  // Only the tokenizer differs from the schema's own search; it is handed over to the base class,
  // while the results stay with the caller.
  TMySQLDialectSearch(IXNR_Schema* schema, TXNR_ObjectTypes types, TSearchResults& results)
      : TXNR_TokenizedDBSearch(schema, types, results, std::make_unique<TMySQLTokenizer>()) {}
};

// Names are often quoted: a whole word inside quotes is found in either dialect, as grep -w
// finds it.
TEST_F(SearchFixture, WholeWordsFindQuotedNames) {
  const TXNR_StringList source = {
      "BEGIN",
      "  SELECT `cust` FROM `my cust`;",
      "  SELECT \"cust\" FROM t;",
      "  SELECT `a``cust` FROM \"b\"\"cust\";",
      "  SELECT customer FROM `customer`;",
      "END",
  };
  auto* quoted =
      schema.Add(XNR_MakeOwned<TProductRoutine>("quoted", TXNR_ObjectType::Procedure, source));
  // A hit per find: two on line 2 and two on line 4.
  const std::multiset<int> expected{2, 2, 3, 4, 4};
  const auto procedures = ObjectTypeBit(TXNR_ObjectType::Procedure);

  EXPECT_EQ(SourceLines(*Search("cust", kSearchWholeWords, procedures), quoted), expected);
  // Filled by reference from the temporary search object below, so it has to exist first and is
  // read after that object is gone.
  TSearchResults results;
  TMySQLDialectSearch(&schema, procedures, results).Execute("cust", kSearchWholeWords);
  EXPECT_EQ(SourceLines(results, quoted), expected);
}

// Returns an empty string when times is zero or negative.
std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Comment markers inside a comment open no comment of their own: a long run of them is read
// in one pass, not one nested comment per marker.
TEST_F(SearchFixture, LongRunsOfCommentMarkersAreSearchedFlat) {
  const TXNR_StringList source = {
      "BEGIN",
      std::string(200000, '-') + " cust",
      "  SET x = 1; " + Repeated("/*", 100000) + " cust */",
      "END",
  };
  auto* ruled =
      schema.Add(XNR_MakeOwned<TProductRoutine>("ruled", TXNR_ObjectType::Procedure, source));
  auto results = Search("cust", kSearchWholeWords, ObjectTypeBit(TXNR_ObjectType::Procedure));
  EXPECT_EQ(SourceLines(*results, ruled), (std::multiset<int>{2, 3}));
}

// Whole-word hits match what grep -w finds in the same text (grep's words are letters, digits
// and underscores, like the tokenizer's).
TEST_F(SearchFixture, WholeWordLinesMatchGrep) {
  // The shell returns non-zero when it finds no grep, and the test is then skipped instead of
  // failing.
  if (std::system("command -v grep > /dev/null 2>&1") != 0) GTEST_SKIP() << "no grep";
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char folder_template[] = "/tmp/quelmo-search-XXXXXX";
  const std::filesystem::path folder = mkdtemp(folder_template);
  std::size_t grep_lines = 0;
  for (TProductRoutine* routine : {procedure, function, literal}) {
    const auto file = folder / routine->GetName();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // grep reads it.
    std::ofstream(file) << routine->GetSourceText() << "\n";
    for (const char* word : {"cust", "total", "orders", "name", "c", "0", "select", "it"}) {
      std::set<int> expected;
      // The options match the search's defaults: -i ignores case, -w takes whole words, and -n
      // puts the line number first.
      const std::string command = "grep -nwi '" + std::string(word) + "' " + file.string();
      FILE* grep = popen(command.c_str(), "r");
      ASSERT_NE(grep, nullptr);
      // atoi stops at the colon after the number, so "4:  SELECT" gives 4. Sample lines must fit
      // in this buffer, since the rest of a longer one would be read as a line of its own.
      char line[512];
      while (fgets(line, sizeof line, grep)) expected.insert(std::atoi(line));
      pclose(grep);

      std::set<int> found;
      // The type can select other routines too, so Hits narrows the results to the one written to
      // the file.
      auto results = Search(word, kSearchWholeWords, ObjectTypeBit(routine->GetObjectType()));
      // grep prints a line once however often the word occurs in it, so repeated hits are folded
      // into a set before comparing.
      for (auto& [number, text] : Hits(*results, routine, K::Source)) found.insert(number);
      EXPECT_EQ(found, expected) << routine->GetName() << ": " << word;
      grep_lines += expected.size();
    }
  }
  // If grep had printed nothing, empty sets could agree everywhere; this makes sure that real
  // matches were compared.
  EXPECT_GT(grep_lines, 20u);
  std::filesystem::remove_all(folder);
}

TEST(SearchLinesTest, JoinedLinesSplitBackTheSame) {
  // The empty middle entry must survive the round trip as two adjacent line breaks, and no break
  // follows the last line.
  const TXNR_StringList lines{"a", "", "b"};
  EXPECT_EQ(JoinLines(lines), "a\n\nb");
  EXPECT_EQ(SplitLines(JoinLines(lines)), lines);
}

}  // namespace
}  // namespace quelmo::test
