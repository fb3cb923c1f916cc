/*
 * Exercises helpers around schema objects: quote stripping, lookups in interface lists, copying of
 * lists and listeners, the list of DDL statements and the store of search hits. The test objects
 * are locals that the lists and results refer to by address. Both lookup functions strip quote
 * characters from the name they are given and differ in which name of an object they compare it
 * with.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/interface_list.h"
#include "schema/interface_list_functions.h"
#include "schema/schema_ddl_list.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_search_results.h"
#include "schema_test_objects.h"

namespace quelmo {

namespace {

using test::TTestDatabaseObject;
using test::TTestObject;
using test::TTestSchemaObject;

TEST(RemoveQuotes, OnlyTextsOfThreeOrMoreCharactersEnclosedByTheQuote) {
  struct Row {
    const char* text;
    char quote;
    bool enclosed;
    const char* stripped;
  };
  // A different closing quote, or a quote other than the one asked for, leaves the text whole.
  // Three double quotes have the needed length, so the outer two go and one remains.
  const Row rows[] = {
      {"\"\"", '"', false, "\"\""},  // two quotes stay
      {"\"a\"", '"', true, "a"},     // a quoted name of one character
      {"`my table`", '`', true, "my table"},
      {"`x\"", '`', false, "`x\""},
      {"\"a\"", '`', false, "\"a\""},
      {"", '"', false, ""},
      {"\"", '"', false, "\""},
      {"\"\"\"", '"', true, "\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(IsEnclosedBy(row.text, row.quote), row.enclosed) << row.text;
    EXPECT_EQ(RemoveQuotes(row.text, row.quote), row.stripped) << row.text;
  }
}

TEST(FindObjectInInterfaceList, StripsQuoteCharactersThenMatchesTheListName) {
  TTestSchemaObject index("idx", "orders.idx");
  TTestDatabaseObject job("ev", "db.ev");
  TTestObject plain("Plain Name");
  const TXNR_Interfaces list = {&index, &job, &plain};
  struct Row {
    const char* name;
    bool case_insensitive;
    IXNR_BaseInterface* by_list_name;
    IXNR_BaseInterface* by_plain_name;
  };
  // Back quotes, double quotes and brackets are dropped wherever they stand, so the first entry
  // becomes orders.idx. That is the list name of index, while its plain name is idx, so each
  // spelling is found by one function only. plain has one name that serves for both.
  const Row rows[] = {
      {"`orders`.`idx`", false, &index, nullptr}, {"idx", false, nullptr, &index},
      {"[db].\"ev\"", false, &job, nullptr},      {"\"ev\"", false, nullptr, &job},
      {"[plain name]", true, &plain, &plain},     {"[plain name]", false, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FindObjectInInterfaceList(list, row.name, row.case_insensitive), row.by_list_name)
        << row.name;
    EXPECT_EQ(FindNamedObjectInInterfaceList(list, row.name, row.case_insensitive),
              row.by_plain_name)
        << row.name;
  }
}

TEST(InterfaceVectors, AppendAndCopyListeners) {
  TTestObject a("a"), b("b");
  TXNR_Interfaces target = {&a};
  const TXNR_Interfaces source = {&b, &a};
  AppendInterfaceList(&target, &source);
  // Nothing is filtered: a is in both lists and so ends up twice.
  EXPECT_EQ(target, (TXNR_Interfaces{&a, &b, &a}));
  EXPECT_THROW(AppendInterfaceList(nullptr, &source), EAssertionFailed);
  EXPECT_THROW(AppendInterfaceList(&target, nullptr), EAssertionFailed);

  class TSilent : public IXNR_ListListener {
    void ListChanged(const IXNR_ListEvent&) override {}
  } first, second;
  TXNR_InterfaceList list(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  list.AddListener(&first);
  list.AddListener(&second);
  std::vector<IXNR_ListListener*> copied = {&second};
  // The target is replaced, not extended: second was there already, yet it comes once and after
  // first, in the order of the list.
  CopyListListeners(list, copied);
  EXPECT_EQ(copied, (std::vector<IXNR_ListListener*>{&first, &second}));
  list.RemoveListener(&first);
  list.RemoveListener(&second);
}

TEST(DDLList, KeepsStatementsInOrderAndDropsDeletedOnes) {
  TDDLList ddl;
  ddl.Add("DROP TABLE `t`;\r\n", "Drop Table");
  ddl.Add("CREATE TABLE `t` (id INT);\r\n", "Create Table");
  ASSERT_EQ(ddl.Count(), 2);
  EXPECT_EQ(ddl[1].caption, "Create Table");
  ddl.Delete(0);
  EXPECT_EQ(ddl[0].statement, "CREATE TABLE `t` (id INT);\r\n");
  // The second statement moved to index 0, so index 1 is now past the end.
  EXPECT_THROW(ddl[1], EXNR);
  ddl.Clear();
  EXPECT_TRUE(ddl.IsEmpty());
}

TEST(SearchResults, CountsDistinctObjectsByTheObjectBehindTheInterface) {
  TTestSchemaObject routine("p_orders", "p_orders");
  TTestObject parameter("p_id");
  TTestObject other("p_lines");
  TSearchResults results;
  const TSearchResult& first =
      results.Add(&routine, TXNR_SearchHitKind::Name, nullptr, 0, -1, "p_orders");
  EXPECT_EQ(first.sub_object, &routine);  // none given: the object itself
  // The same object reached through another of its interfaces counts once.
  results.Add(static_cast<IXNR_SchemaObject*>(&routine), TXNR_SearchHitKind::Source, nullptr, 0, 3,
              "select * from orders");
  results.Add(&routine, TXNR_SearchHitKind::ParameterName, &parameter, 0, -1, "p_id");
  results.Add(&other, TXNR_SearchHitKind::Name, nullptr, 0, -1, "p_lines");
  EXPECT_EQ(results.Count(), 4);
  EXPECT_EQ(results.ObjectCount(), 2);
  EXPECT_EQ(results[1].number, 3);
  EXPECT_EQ(results[2].sub_object, &parameter);

  results.Delete(3);  // the objects are untouched
  EXPECT_EQ(other.GetName(), "p_lines");
  EXPECT_EQ(results.Count(), 3);
  // An object counts again when it is added after its earlier hits are gone.
  results.Add(&routine, TXNR_SearchHitKind::Comment, nullptr, 0, -1, "x");
  // Delete did not lower the count. routine still has hits and adds nothing, so it stays 2.
  EXPECT_EQ(results.ObjectCount(), 2);
  results.Add(&other, TXNR_SearchHitKind::Comment, nullptr, 0, -1, "x");
  // The only hit of other was deleted, so it counts as new: 2 + 1 = 3, although just two distinct
  // objects are listed.
  EXPECT_EQ(results.ObjectCount(), 3);
  results.Clear();
  EXPECT_EQ(results.ObjectCount(), 0);
  results.Add(&other, TXNR_SearchHitKind::Comment, nullptr, 0, -1, "x");
  // Clear also forgets which objects were seen, so other counts from zero again.
  EXPECT_EQ(results.ObjectCount(), 1);
}

}  // namespace

}  // namespace quelmo
