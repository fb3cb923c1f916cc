// The object model on large inputs: the schema text search, its result list, and the
// reorderings of interface lists. Each runs over a range of sizes so the fitted complexity
// shows how the time grows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "schema/db_search.h"
#include "schema/interface_list.h"
#include "schema/interface_list_functions.h"
#include "schema/schema_search_results.h"
#include "search_test_product.h"

namespace {

using namespace quelmo;
using test::TProductRoutine;
using test::TProductSchema;
using test::TTestObject;

// A procedure whose body is one line of `bytes` bytes: a comment full of the search word, then
// the word once in code, so the comment-skipping search looks at every hit in the comment.
void BM_CommentSkippingSearchOnOneLine(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::string line = "/*";
  while (line.size() < bytes) line += " cust \xC3\xA9t\xC3\xA9";  // some two-byte characters too
  line += " */ SET cust = 1;";
  TProductSchema schema;
  schema.Add(
      XNR_MakeOwned<TProductRoutine>("p", TXNR_ObjectType::Procedure, TXNR_StringList{line}));
  for (auto _ : state) {
    auto results =
        schema.Search("cust", kSearchSkipSQLComments, ObjectTypeBit(TXNR_ObjectType::Procedure));
    if (results->Count() != 1) state.SkipWithError("the code hit was not found");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(line.size()));
  state.SetComplexityN(static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_CommentSkippingSearchOnOneLine)
    ->Arg(1 << 20)
    ->Arg(2 << 20)
    ->Arg(5 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Objects named o0, o1, ... (owned by the caller).
std::vector<std::unique_ptr<TTestObject>> NamedObjects(int count, const std::string& prefix = "o") {
  std::vector<std::unique_ptr<TTestObject>> objects;
  objects.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    objects.push_back(std::make_unique<TTestObject>(prefix + std::to_string(i)));
  }
  return objects;
}

// One hit for each of n distinct objects, as a search where every routine matches.
void BM_SearchResultsOfDistinctObjects(benchmark::State& state) {
  const auto objects = NamedObjects(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TSearchResults results;
    for (const auto& object : objects) {
      results.Add(object.get(), TXNR_SearchHitKind::Source, nullptr, 0, 1, "hit");
    }
    benchmark::DoNotOptimize(results.ObjectCount());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SearchResultsOfDistinctObjects)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A viewing list of the objects in the order of `order`.
std::unique_ptr<TXNR_InterfaceList> ListOf(const std::vector<std::unique_ptr<TTestObject>>& objects,
                                           const std::vector<int>& order) {
  auto list =
      std::make_unique<TXNR_InterfaceList>(TXNR_ObjectType::Unknown, TXNR_ListOwnership::Viewing);
  for (int index : order) list->Add(objects[static_cast<std::size_t>(index)].get());
  return list;
}

std::vector<int> Ascending(int count) {
  std::vector<int> order(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  return order;
}

// Reverses a list by the order of another: every item moves.
void BM_SortAsListReversing(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto objects = NamedObjects(count);
  std::vector<int> reversed = Ascending(count);
  std::reverse(reversed.begin(), reversed.end());
  const auto target = ListOf(objects, reversed);
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = ListOf(objects, Ascending(count));
    state.ResumeTiming();
    list->SortAsList(*target);
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_SortAsListReversing)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Adds a list of n distinct names to a list that already holds them: every item is compared
// and none added.
void BM_AddListUnique(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto objects = NamedObjects(count);
  const auto source = ListOf(objects, Ascending(count));
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = ListOf(objects, Ascending(count));
    state.ResumeTiming();
    list->AddList(*source, true);
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_AddListUnique)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Arg(160000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Sorting by name: `order` picks the starting order of the names.
enum class StartOrder { OrganPipe, Random };

void BM_SortByName(benchmark::State& state, StartOrder start) {
  const int count = static_cast<int>(state.range(0));
  // Zero-padded, so the name order is the number order.
  std::vector<std::unique_ptr<TTestObject>> objects;
  for (int i = 0; i < count; ++i) {
    const std::string digits = std::to_string(i);
    objects.push_back(std::make_unique<TTestObject>(std::string(8 - digits.size(), '0') + digits));
  }
  std::vector<int> order = Ascending(count);
  if (start == StartOrder::OrganPipe) {
    for (int i = 0; i < count; ++i)
      order[static_cast<std::size_t>(i)] = i < count / 2 ? 2 * i : 2 * (count - i) - 1;
  } else {
    std::shuffle(order.begin(), order.end(), std::mt19937(20261216));
  }
  for (auto _ : state) {
    state.PauseTiming();
    const auto list = ListOf(objects, order);
    state.ResumeTiming();
    SortInterfaceList(list.get());
  }
  state.SetComplexityN(count);
}
void SortSizes(benchmark::internal::Benchmark* benchmark) {
  for (int count : {12500, 25000, 50000, 100000}) benchmark->Arg(count);
  benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}
BENCHMARK_CAPTURE(BM_SortByName, OrganPipe, StartOrder::OrganPipe)->Apply(SortSizes);
BENCHMARK_CAPTURE(BM_SortByName, Random, StartOrder::Random)->Apply(SortSizes);

}  // namespace

BENCHMARK_MAIN();
