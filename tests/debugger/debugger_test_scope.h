// A routine's scope built in code, and a fixture with a MySQL connection for it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/mysql/mysql_client.h"
#include "debugger/debug_routines.h"
#include "debugger/evaluation_scope.h"
#include "mysql_test_support.h"

namespace quelmo::test {

// Blocks of variables, innermost last; lookups go from the innermost outward.
class TTestScope : public IDebugEvaluationScope {
 public:
  explicit TTestScope(TXNR_Connection* connection = nullptr) : connection_(connection) {
    blocks_.emplace_back();
  }

  void OpenBlock() { blocks_.emplace_back(); }
  // A variable of the declared type (read with MySQLDeclaredType) in the innermost block.
  TDebugVariable& Declare(const std::string& name, const std::string& type_text,
                          TDebugVariableKind kind = TDebugVariableKind::Local);

  TDebugVariable* FindVariable(std::string_view name) override;
  std::optional<std::int64_t> GetSpecialVariable(std::string_view name) const override;
  bool IsTrigger() const override { return trigger; }
  const std::string& GetSqlMode() const override { return sql_mode; }
  const std::string& GetDatabaseCharacterSet() const override { return character_set; }
  const std::string& GetDatabaseCollation() const override { return collation; }
  void AddCondition(const TDebugCondition& condition) override { conditions.push_back(condition); }
  TXNR_Connection& GetConnection() override;

  std::string sql_mode;
  std::string character_set = "utf8mb4";
  std::string collation = "utf8mb4_general_ci";
  bool trigger = false;
  std::map<std::string, std::int64_t> specials;
  std::vector<TDebugCondition> conditions;

 private:
  TXNR_Connection* connection_;
  std::vector<TDebugVariableList> blocks_;
};

// A connection to a fresh database, the MySQL rules registered, and a scope on it.
class DebuggerServerTest : public MySQLConnectivityTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  mysql::TMySQLClient& Client();
  // Runs SQL on the scope's connection.
  mysql::TMySQLOutcome Run(const std::string& sql);
  // The single value of a one-row, one-column result.
  TSqlValue Single(const std::string& sql);
  // The conditions of the last statement: SHOW WARNINGS with each one's SQLSTATE.
  std::vector<TDebugCondition> ServerConditions();
  // The value the engine stores: the expression evaluated by a SELECT, then stored.
  void SetByEngine(TDebugVariable& variable, const std::string& expression);

  std::unique_ptr<TTestScope> scope_;
};

}  // namespace quelmo::test
