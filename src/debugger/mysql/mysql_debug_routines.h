// TMySQLDebugRoutines: the MySQL rules for writing values into SQL and storing into variables.
#pragma once

#include "debugger/debug_routines.h"

namespace quelmo {

class TMySQLDebugRoutines : public TDebugRoutines {
 public:
  std::string PrepareExpression(IDebugEvaluationScope& scope,
                                std::string_view expression) const override;
  std::string RewriteStatement(IDebugEvaluationScope& scope, std::string_view text,
                               std::span<const TVariableReference> references) const override;
  // CHAR values lose their trailing blanks, as the server reads them back.
  std::string FinishValueText(std::string_view text, const TDebugVariable& variable) const override;
  std::unique_ptr<TTokenizer> CreateTokenizer(std::string text) const override;
  void StoreValue(IDebugEvaluationScope& scope, TDebugVariable& variable, const TSqlValue& value,
                  std::string_view sql_mode, TDebugStoreKind kind) const override;
  std::string VariableLiteral(IDebugEvaluationScope& scope,
                              const TDebugVariable& variable) const override;
};

// Makes TMySQLDebugRoutines the engine's rules (start-up and test set-up call it).
void RegisterMySQLDebugRoutines();

}  // namespace quelmo
