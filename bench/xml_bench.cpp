// Walking the children of one name with FindNode(name, previous), as the readers of
// "databases.xml" and the keyword files do, over a range of sibling counts; and finding every
// attribute of one element by name, over a range of attribute counts.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/xml_node.h"

namespace {

using namespace quelmo;

void BM_FindNodeIteration(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  TkxXMLNode root("ROOT");
  // Every other child has the wanted name, so each step also skips one.
  for (int i = 0; i < count; ++i) root.AddNode(i % 2 == 0 ? "ITEM" : "OTHER");
  for (auto _ : state) {
    int found = 0;
    for (TkxXMLNode* node = root.FindNode("item"); node; node = root.FindNode("item", node)) {
      ++found;
    }
    if (found != (count + 1) / 2) state.SkipWithError("not every child was found");
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_FindNodeIteration)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_FindEveryAttribute(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  TkxXMLNode element("ITEM");
  for (int i = 0; i < count; ++i) element.AddAttribute("A" + std::to_string(i), "v");
  std::vector<std::string> wanted;
  for (int i = 0; i < count; ++i) wanted.push_back("a" + std::to_string(i));
  for (auto _ : state) {
    int found = 0;
    for (const std::string& name : wanted) found += element.FindAttribute(name) != nullptr;
    if (found != count) state.SkipWithError("not every attribute was found");
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_FindEveryAttribute)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
