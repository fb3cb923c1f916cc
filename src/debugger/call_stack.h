// TCallStack and TCallStackItem: the frames of the routines being debugged.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/debug_variable.h"

namespace quelmo {

// What a frame needs of the routine it is a call of (the open routine) and of its running
// clone; the routine roots implement it.
class IDebugStackRoutine {
 public:
  virtual ~IDebugStackRoutine() = default;
  virtual std::string GetRoutineName() const = 0;
  // Module routines only; empty for MySQL.
  virtual std::string GetModuleName() const { return {}; }
  virtual std::string GetSchemaName() const { return {}; }
  // Whether the routine's schema shows routine names with their schema (never for MySQL).
  virtual bool ShowsSchemaInNames() const { return false; }
  virtual TDebugVariableList& GetVariables() = 0;
  // The special variable's value (ROW_COUNT ...), empty while it has none.
  virtual std::optional<std::int64_t> GetSpecialVariable(std::string_view name) const = 0;
};

class TCallStackItem {
 public:
  TDebugVariableList Variables;  // the frame's own snapshot
  std::int32_t CallLine = -1;
  std::int32_t ReturnLine = -1;
  std::string ModuleRoutineName;
  IDebugStackRoutine* Procedure = nullptr;        // not owned
  IDebugStackRoutine* RunningInstance = nullptr;  // not owned; null for the start frame
  bool OwnsVariables = false;

  // Appends a clone of each, its value set to its initial value.
  void LoadSnapshot(const TDebugVariableList& variables);
  // Copies the frame's variable of the same name and kind into each of the list.
  void CopyValuesTo(TDebugVariableList& variables) const;
  // Copies each of the list into the frame's variable of the same name and kind, appending
  // the ones the frame lacks.
  void UpdateFrom(const TDebugVariableList& variables);

  TDebugVariable* FindVariable(std::string_view name, TDebugVariableKinds kinds) const;
  TDebugVariable* FindRuntimeVariable(std::string_view name, TDebugVariableKinds kinds) const;
  static TDebugVariable* FindVariableIn(const TDebugVariableList& variables, std::string_view name,
                                        TDebugVariableKinds kinds);

  TDebugVariableList& GetRuntimeVariables() const;
  std::string GetSpecialVariableText(std::string_view name) const;
  std::string GetDisplayName() const;
  // "calc_total(5, 'abc', <null>)": the display name and the values of the IN and INOUT
  // variables, without parentheses when there are none.
  std::string GetCaption() const;
};

// Frame 0 is the current (innermost) one. A popped frame stays readable until the next push.
class TCallStack {
 public:
  TCallStackItem& Push(IDebugStackRoutine* routine);
  void Pop();
  TCallStackItem& GetCurrentItem() const;
  TCallStackItem* FindByProcedure(const IDebugStackRoutine* routine) const;
  // Moves the frame to PoppedItems.
  void RemoveItem(TCallStackItem* item);
  void Clear();

  int Count() const { return static_cast<int>(Items.size()); }
  TCallStackItem& operator[](int index) const { return *Items.at(index); }

  std::vector<std::unique_ptr<TCallStackItem>> Items;
  std::vector<std::unique_ptr<TCallStackItem>> PoppedItems;
};

}  // namespace quelmo
