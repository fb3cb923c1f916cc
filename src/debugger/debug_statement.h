// TDebugStatement: the base of every statement the engine executes.
#pragma once

#include <string>

namespace quelmo {

class TDebugProcedure;
struct TSourceInfo;

class TDebugStatement {
 public:
  TDebugStatement(const TSourceInfo* source_info, std::string expression, std::string text);
  virtual ~TDebugStatement();
  TDebugStatement(const TDebugStatement&) = delete;
  TDebugStatement& operator=(const TDebugStatement&) = delete;

  // Finds the routine root that owns the tree (unless this is the root itself).
  virtual void Initialize();
  virtual void Execute() {}
  virtual void Reset() {}

  // The enclosing statement; the statement tree overrides it.
  virtual TDebugStatement* GetParent() const { return nullptr; }
  // A routine root answers itself; every other statement null.
  virtual TDebugProcedure* AsDebugProcedure() { return nullptr; }

  // 0-based; 0 without a source position.
  int GetLine() const;
  int GetColumn() const;

  std::string Text;        // the source text, as the parser passes it
  std::string Expression;  // the operand, or a fixed caption such as "BEGIN..END BLOCK"
  const TSourceInfo* SourceInfo = nullptr;  // owned by the routine root; may be null
  TDebugProcedure* Procedure = nullptr;     // set by Initialize; null for the root itself
};

}  // namespace quelmo
