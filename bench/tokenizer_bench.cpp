// Tokenizer throughput on real SQL: the MariaDB sys schema source repeated to about 8 MB.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace {

using namespace quelmo;

const std::string& Text() {
  static const std::string text = [] {
    std::ifstream in("/usr/share/mysql/mysql_sys_schema.sql", std::ios::binary);
    std::ostringstream source;
    source << in.rdbuf();
    const std::string one = source.str();
    std::string many;
    if (one.empty()) return many;
    while (many.size() < 8u << 20) many += one;
    return many;
  }();
  return text;
}

bool HaveText(benchmark::State& state) {
  if (!Text().empty()) return true;
  state.SkipWithError("cannot read /usr/share/mysql/mysql_sys_schema.sql");
  return false;
}

// Every token built and kept in a token string. With `tsoNone` white space and comments are
// kept too; skipping them is how the routine parser reads (they are still built).
void BM_TokenString(benchmark::State& state, TTokenStringOptions options) {
  if (!HaveText(state)) return;
  for (auto _ : state) {
    TMySQLTokenizer tokenizer(Text());
    TTokenString tokens(tokenizer, options);
    benchmark::DoNotOptimize(tokens.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
}
BENCHMARK_CAPTURE(BM_TokenString, AllTokens, tsoNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TokenString, SkipWhiteAndComments, tsoSkipWhiteSpace | tsoSkipComments)
    ->Unit(benchmark::kMillisecond);

// The tokenizer alone: each token built and dropped.
void BM_GetNextToken(benchmark::State& state) {
  if (!HaveText(state)) return;
  for (auto _ : state) {
    TMySQLTokenizer tokenizer(Text());
    int64_t count = 0;
    while (tokenizer.GetNextToken().Kind() != TokenKind::Eof) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
}
BENCHMARK(BM_GetNextToken)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
