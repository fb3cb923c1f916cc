// INSERT, UPDATE, DELETE and REPLACE: sent as they stand, their count of changed rows reported.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/data_statements.h"

namespace quelmo {

enum class TDebugStatementType : std::uint8_t { Other, Select, Insert, Update, Delete };

class TDebugDMLCommandStatement : public TDebugDMLStatement {
 public:
  using TDebugDMLStatement::TDebugDMLStatement;
  // Runs the statement, then "<n> rows affected." under the command's name; a failure is
  // reported as an "Error" message and goes on to the routine's handlers.
  void Execute() override;
  // The kind of the messages: "Insert", "Update", "Delete", "Replace".
  virtual std::string GetCommandName() const = 0;
  virtual TDebugStatementType GetStatementType() const = 0;
};

class TDebugInsertDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Insert"; }
  TDebugStatementType GetStatementType() const override { return TDebugStatementType::Insert; }
};

class TDebugUpdateDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Update"; }
  TDebugStatementType GetStatementType() const override { return TDebugStatementType::Update; }
};

class TDebugDeleteDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Delete"; }
  TDebugStatementType GetStatementType() const override { return TDebugStatementType::Delete; }
};

class TDebugReplaceDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Replace"; }
  TDebugStatementType GetStatementType() const override { return TDebugStatementType::Other; }
};

}  // namespace quelmo
