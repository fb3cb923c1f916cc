// INSERT, UPDATE, DELETE and REPLACE: sent as they stand, their count of changed rows reported.
#pragma once

#include <string>

#include "debugger/data_statements.h"

namespace quelmo {

class TDebugDMLCommandStatement : public TDebugDMLStatement {
 public:
  using TDebugDMLStatement::TDebugDMLStatement;
  // Runs the statement, then "<n> rows affected." under the command's name; a failure is
  // reported as an "Error" message and goes on to the routine's handlers.
  void Execute() override;
  // The kind of the messages: "Insert", "Update", "Delete", "Replace".
  virtual std::string GetCommandName() const = 0;
  // The table it writes, as written (the first of a multi-table form); empty: not known.
  std::string WrittenTable;
};

class TDebugInsertDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Insert"; }
};

class TDebugUpdateDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Update"; }
};

class TDebugDeleteDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Delete"; }
};

class TDebugReplaceDMLStatement : public TDebugDMLCommandStatement {
 public:
  using TDebugDMLCommandStatement::TDebugDMLCommandStatement;
  std::string GetCommandName() const override { return "Replace"; }
};

}  // namespace quelmo
