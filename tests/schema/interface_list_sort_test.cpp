/*
 * Checks the two ways to order a TXNR_InterfaceList: SortInterfaceList, by name or by a given
 * compare function, and SortAsList, which takes over the order of a second list. Most tests are
 * tables of names: a TNamedList is filled from a row, sorted, and read back as names for
 * comparison with the expected order. The rest covers what must hold when things go wrong: no item
 * is lost to a contradictory compare, and a call that raises leaves the order as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ascii_text.h"
#include "schema/interface_list.h"
#include "schema/interface_list_functions.h"
#include "schema/schema_exceptions.h"
#include "schema_test_objects.h"

namespace quelmo {

namespace {

using test::TTestColumn;
using test::TTestObject;
using TNames = std::vector<std::string>;

// An owning list of plain objects with the given names, in order.
class TNamedList {
 public:
  // The list owns the objects made here and frees them with itself, so a test needs no other
  // storage for them.
  explicit TNamedList(const TNames& names)
      : list(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Owning) {
    for (const std::string& name : names) list.Add(XNR_MakeOwned<TTestObject>(name));
  }
  TNames Names() const {
    TNames names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.GetItem(i)->GetName());
    return names;
  }
  TXNR_InterfaceList list;
};

// Expected orders traced by hand through the middle-pivot quicksort: where names are equal
// without regard to case, the result is that algorithm's order, not the input order.
TEST(SortInterfaceList, NameOrderOfTheMiddlePivotQuicksort) {
  struct Row {
    TNames input;
    TNames sorted;
  };
  // Fourth row, traced: the pivot is "a" at index 1. "B" and "A" stop the two scans and swap,
  // giving A a b B. The right half b B has equal keys, and both scans stop on a key equal to the
  // pivot, so these swap as well: A a B b.
  const Row rows[] = {
      {{"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}},  // already sorted
      {{"e", "d", "c", "b", "a"}, {"a", "b", "c", "d", "e"}},  // reversed
      {{"delta", "Alpha", "charlie", "Bravo"}, {"Alpha", "Bravo", "charlie", "delta"}},
      {{"B", "a", "b", "A"}, {"A", "a", "B", "b"}},  // equal keys
      {{"b", "B", "a"}, {"a", "B", "b"}},            // equal keys
      {{"a_b", "AB"}, {"AB", "a_b"}},  // letters fold to upper case: "_" sorts after them
      {{"x"}, {"x"}},
  };
  for (const Row& row : rows) {
    TNamedList named(row.input);
    SortInterfaceList(&named.list);
    EXPECT_EQ(named.Names(), row.sorted);
  }
  // A null list is accepted and does not raise.
  SortInterfaceList(nullptr);  // nothing to sort
  TNamedList empty({});
  SortInterfaceList(&empty.list);
  EXPECT_EQ(empty.list.Count(), 0);
}

TEST(SortInterfaceList, InconsistentCompareKeepsEveryItem) {
  // With one fixed answer each item is both before and after every other. A scan that counts on
  // the pivot to stop it would then run off the end of the list, so the sort needs bounds of its
  // own.
  for (int answer : {-1, 1}) {
    TNamedList named({"c", "a", "d", "b", "e"});
    SortInterfaceList(&named.list, [answer](IInterface*, IInterface*) { return answer; });
    // The resulting order means nothing here; sorting the names shows only that none was lost or
    // doubled.
    TNames names = named.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (TNames{"a", "b", "c", "d", "e"}));
  }
}

// Orders that drive the middle pivot to its worst case: the result is still every item, in
// name order.
TEST(SortInterfaceList, OrdersThatDefeatTheMiddlePivotStillSort) {
  constexpr int kCount = 2000;
  auto name = [](int n) {
    std::string digits = std::to_string(n);
    // Zeros to six digits make text order equal number order: "000999" sorts before "001000",
    // while "999" would sort after "1000". The number must be non-negative and have at most six
    // digits, or the unsigned subtraction wraps; the largest used is 2000.
    return std::string(6 - digits.size(), '0') + digits;
  };
  struct Row {
    const char* what;
    std::function<int(int)> key;
  };
  // The organ pipe climbs to 1000 at the middle and falls to 1 at the end; the saw tooth repeats
  // the keys 0 to 36.
  const Row rows[] = {
      {"organ pipe", [](int i) { return i < kCount / 2 ? i : kCount - i; }},
      {"saw tooth", [](int i) { return i % 37; }},
      {"all equal", [](int) { return 7; }},
      {"reversed", [](int i) { return kCount - i; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TNames input;
    for (int i = 0; i < kCount; ++i) input.push_back(name(row.key(i)));
    TNamedList named(input);
    SortInterfaceList(&named.list);
    // Items with equal keys have identical names here, so the order among them cannot show and
    // std::sort gives a valid reference.
    std::sort(input.begin(), input.end());
    EXPECT_EQ(named.Names(), input);
  }
}

TEST(SortInterfaceList, ACompareThatRaisesLeavesTheListAsItWas) {
  const TNames input = {"e", "d", "c", "b", "a", "f"};
  TNamedList named(input);
  int calls = 0;
  EXPECT_THROW(SortInterfaceList(&named.list,
                                 [&calls](IInterface* a, IInterface* b) {
                                   // By the sixth compare an in-place middle-pivot sort would
                                   // already have swapped e with a and d with b. The unchanged
                                   // names below show that such partial work does not reach the
                                   // list.
                                   if (++calls == 6) throw EXNR("compare failed");
                                   return NameCompare(a, b);
                                 }),
               EXNR);
  EXPECT_EQ(named.Names(), input);
}

TEST(SortInterfaceList, ColumnsByPosition) {
  TTestColumn c3("c", 3), c1("a", 1), c2("b", 2);
  // The columns are locals, so the list only views them and must not free them.
  TXNR_InterfaceList list(TXNR_ObjectType::Column, TXNR_ListOwnership::Viewing);
  list.Add(&c3);
  list.Add(&c1);
  list.Add(&c2);
  SortInterfaceList(&list, ColumnPositionCompare);
  EXPECT_EQ(list.GetItem(0), &c1);
  EXPECT_EQ(list.GetItem(1), &c2);
  EXPECT_EQ(list.GetItem(2), &c3);
}

// An interface that is not a schema object.
class TStranger : public virtual IInterface {};

TEST(SortInterfaceList, CompareFunctionsRejectItemsWithoutTheirInterface) {
  TTestObject plain("plain");
  TTestColumn column("c", 1);
  TStranger stranger;
  struct Row {
    TXNR_ListSortCompare compare;
    IInterface* item1;
    IInterface* item2;
    const char* message;
  };
  const Row rows[] = {
      {NameCompare, &stranger, &plain, "NameCompare.Item1 doesn't support IXNR_BaseInterface"},
      {NameCompare, &plain, &stranger, "NameCompare.Item2 doesn't support IXNR_BaseInterface"},
      {ColumnPositionCompare, &plain, &column,
       "ColumnPositionCompare.Item1 doesn't support IXNR_Column"},
      {ColumnPositionCompare, &column, &plain,
       "ColumnPositionCompare.Item2 doesn't support IXNR_Column"},
  };
  for (const Row& row : rows) {
    try {
      row.compare(row.item1, row.item2);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << row.message;
    } catch (const EXNR& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
  }
  EXPECT_GT(NameCompare(&plain, &column), 0);  // "plain" after "c"
}

TEST(SortAsList, TakesTheOtherListsOrderWithoutRegardToCase) {
  struct Row {
    TNames here;
    TNames other;
  };
  // In the last row both lists hold the repeated name twice, and each of the two objects must fill
  // one of the two places.
  const Row rows[] = {
      {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
      {{"id", "name", "price"}, {"PRICE", "Id", "Name"}},
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{"x", "y", "z", "w"}, {"w", "y", "x", "z"}},
      {{"x", "a", "a", "y"}, {"x", "y", "a", "A"}},  // a repeated name
  };
  for (const Row& row : rows) {
    TNamedList here(row.here);
    TNamedList other(row.other);
    here.list.SortAsList(other.list);
    TNames names = here.Names();
    // Stops the test on a wrong size, since the loop below indexes both vectors by the same
    // number.
    ASSERT_EQ(names.size(), row.other.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The objects keep their own spelling and only their order changes: "price" stands where the
      // other list has "PRICE".
      EXPECT_TRUE(SameTextAscii(names[i], row.other[i])) << names[i] << " vs " << row.other[i];
    }
  }
}

TEST(SortAsList, MismatchedListsRaiseAndChangeNothing) {
  struct Row {
    TNames here;
    TNames other;
    const char* message;
  };
  // Equal counts are not enough. In the third row every name of the other list is found here, and
  // only the opposite check notices "b". In the fourth every name occurs in both lists, but a, a,
  // b against a, b, B differs in how often, so each item may be matched only once.
  const Row rows[] = {
      {{"a", "b"},
       {"a"},
       "Cannot perform \"SortAsList\", both lists don't have the same number of objects."},
      {{"a", "b", "c"},
       {"c", "x", "a"},
       "Cannot peform \"SortAsList\", item \"x\" not found in current list."},
      {{"a", "b", "c"},
       {"c", "a", "a"},
       "Cannot peform \"SortAsList\", item \"b\" not found in target list."},
      {{"a", "a", "b"},
       {"a", "b", "B"},
       "Cannot peform \"SortAsList\", item \"b\" not found in current list."},
  };
  for (const Row& row : rows) {
    TNamedList here(row.here);
    TNamedList other(row.other);
    try {
      here.list.SortAsList(other.list);
      ADD_FAILURE() << row.message;
    } catch (const EXNR& e) {
      EXPECT_STREQ(e.what(), row.message);
    }
    EXPECT_EQ(here.Names(), row.here);
  }
}

}  // namespace

}  // namespace quelmo
