// The identifier quoting that every metadata statement and rewritten routine statement goes
// through: a reserved-word lookup in the shipped MySQL keyword list per name.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/data_folder.h"
#include "foundation/sql_keywords.h"
#include "schema/mysql/mysql_identifier.h"

namespace {

using namespace quelmo;

// Names as schemas hold them: mostly plain, some reserved words, some needing quotes for their
// characters.
const std::vector<std::string> kNames = {
    "customer_id", "orders", "order", "created_at", "select", "my table", "total$2",
    "OrderLines",  "status", "key",   "t#x",        "price",  "_tmp",     "current_date"};

void BM_QuoteMySQLIdentifier(benchmark::State& state) {
  SetDataFolder(QUELMO_SHARE_DIR);
  FreeKeywordLists();
  if (IsReservedWordListEmpty(6)) {
    state.SkipWithError("cannot read kw_mysql.txt in " QUELMO_SHARE_DIR);
    return;
  }
  for (auto _ : state) {
    for (const std::string& name : kNames) benchmark::DoNotOptimize(QuoteMySQLIdentifier(name));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kNames.size()));
}
BENCHMARK(BM_QuoteMySQLIdentifier);

}  // namespace

BENCHMARK_MAIN();
