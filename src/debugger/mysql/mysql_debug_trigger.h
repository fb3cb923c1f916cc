// TDebugTriggerMySQL: a MySQL trigger's root. Its row starts as the server gives it to the
// trigger (a BEFORE INSERT's AUTO_INCREMENT column 0, generated columns computed from the other
// values), and after the run NEW holds what the row gets. A run ending with an error undoes
// what the trigger changed, as the server undoes the triggering statement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "debugger/debug_trigger.h"
#include "debugger/mysql/mysql_debug_procedure.h"

namespace quelmo {

class TDebugTriggerMySQL : public TDebugProcedureMySQL, public TDebugTrigger {
 public:
  TDebugTriggerMySQL() : TDebugTrigger(static_cast<TDebugProcedure&>(*this)) {}

  bool IsTrigger() const override { return true; }
  std::string StoreText(const TDebugVariable& variable, std::string text) const override;
  void Reset() override;
  TInterpretedDebugStatement* Step() override;
  void EndRun() override;

 protected:
  std::unique_ptr<TDebugProcedure> CreateInstance() const override;
  void CloneHook(TDebugProcedure& clone) const override;
  void TakeTreeFrom(TDebugProcedure& kept) override;
  bool UndoesFailedRun() const override { return true; }

 private:
  // The values the server gives the trigger before its first statement.
  void PrepareRow();
  // Each generated column of the row (OLD or NEW) computed from the row's other values.
  void ComputeGeneratedColumns(bool new_row);

  bool row_prepared_ = false;
};

}  // namespace quelmo
