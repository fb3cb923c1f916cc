// Client-side cost of writing variables into an expression and of storing into variables.
// Needs the private server (QUELMO_TEST_MYSQL_*): the literal writer escapes for a live
// connection, and the last benchmark measures the store the server does itself.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench_server.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/name_value_list.h"
#include "debugger/debug_routines.h"
#include "debugger/evaluation_scope.h"
#include "debugger/mysql/mysql_debug_routines.h"
#include "debugger/mysql/mysql_declared_type.h"

namespace {

using namespace quelmo;

class BenchScope : public IDebugEvaluationScope {
 public:
  explicit BenchScope(TXNR_Connection& connection) : connection_(connection) {}
  TDebugVariable& Declare(const std::string& name, const std::string& type) {
    variables_.push_back(NewDebugVariable());
    static_cast<TDebugDatatype&>(*variables_.back()) = MySQLDeclaredType(type);
    variables_.back()->Name = name;
    return *variables_.back();
  }
  TDebugVariable* FindVariable(std::string_view name) override {
    return FindDebugVariable(name, variables_);
  }
  std::optional<std::int64_t> GetSpecialVariable(std::string_view) const override { return 12; }
  bool IsTrigger() const override { return false; }
  const std::string& GetSqlMode() const override { return mode_; }
  const std::string& GetDatabaseCharacterSet() const override { return charset_; }
  const std::string& GetDatabaseCollation() const override { return collation_; }
  void AddCondition(const TDebugCondition&) override {}
  TXNR_Connection& GetConnection() override { return connection_; }

 private:
  TXNR_Connection& connection_;
  TDebugVariableList variables_;
  std::string mode_ = "STRICT_TRANS_TABLES";
  std::string charset_ = "utf8mb4";
  std::string collation_ = "utf8mb4_general_ci";
};

using quelmo::bench::ConnectToTestServer;

void BM_PrepareExpression(benchmark::State& state) {
  auto connection = ConnectToTestServer(state);
  if (!connection) return;
  BenchScope scope(*connection);
  scope.Declare("order_total", "DECIMAL(10,2)").Value = TSqlValue::FromDecimal("1234.50");
  scope.Declare("customer_name", "VARCHAR(40)").Value = TSqlValue::FromText("O'Neil & Sons");
  scope.Declare("due_date", "DATE").Value = TSqlValue::FromDate({2024, 3, 31});
  scope.Declare("item_count", "INT").Value = TSqlValue::FromInt64(17);
  scope.Declare("discount", "DOUBLE").Value = TSqlValue::FromDouble(0.075);
  // 200 bytes, five references, a function call and a string literal.
  const std::string condition =
      "order_total * (1 - discount) > 1000.00 AND customer_name LIKE 'O%' "
      "AND due_date >= CURRENT_DATE - INTERVAL 30 DAY AND item_count BETWEEN 10 AND 20 "
      "AND COALESCE(NULL, 1) = 1 AND TRUE /* checked */ AND 1";
  const TDebugRoutines& routines = TDebugRoutines::GetRoutinesClass();
  for (auto _ : state) benchmark::DoNotOptimize(routines.PrepareExpression(scope, condition));
  state.SetLabel(std::to_string(condition.size()) + " bytes");
}
BENCHMARK(BM_PrepareExpression);

void StoreLoop(benchmark::State& state, const char* type, const TSqlValue& value) {
  auto connection = ConnectToTestServer(state);
  if (!connection) return;
  BenchScope scope(*connection);
  TDebugVariable& variable = scope.Declare("v", type);
  for (auto _ : state) {
    AssignDebugVariable(scope, variable, value, scope.GetSqlMode());
    benchmark::DoNotOptimize(variable.Value);
  }
}

void BM_AssignText(benchmark::State& state) {
  StoreLoop(state, "VARCHAR(60)", TSqlValue::FromText("Grüße aus Köln, an order of 17 items 😀"));
}
BENCHMARK(BM_AssignText);

void BM_AssignDecimal(benchmark::State& state) {
  StoreLoop(state, "DECIMAL(10,2)", TSqlValue::FromDecimal("1234.5"));
}
BENCHMARK(BM_AssignDecimal);

void BM_AssignDate(benchmark::State& state) {
  StoreLoop(state, "DATE", TSqlValue::FromDate({2024, 2, 29}));
}
BENCHMARK(BM_AssignDate);

// A store the server converts (the text '2.5' rounds into INT): one round trip to the server.
void BM_AssignByServer(benchmark::State& state) {
  StoreLoop(state, "INT", TSqlValue::FromText("2.5"));
}
BENCHMARK(BM_AssignByServer);

}  // namespace

BENCHMARK_MAIN();
