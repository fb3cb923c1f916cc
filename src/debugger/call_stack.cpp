/*
 * Keeps the frames of the routine calls being debugged, innermost first, and the variables each
 * frame shows. A push normally snapshots the routine's variables into the new frame; CopyValuesTo
 * and UpdateFrom then carry values between that snapshot and another list, matching by name and
 * kind. Runtime lookups go instead to the running instance's list, or to the frame's own list when
 * it owns its variables. Removed frames are parked in PoppedItems, so pointers to them hold until
 * the next push or Clear.
 */
#include "debugger/call_stack.h"

#include <algorithm>
#include <stdexcept>

#include "debugger/debug_routines.h"
#include "foundation/assertion.h"

namespace quelmo {

namespace {

constexpr TDebugVariableKinds kInputKinds =
    KindBit(TDebugVariableKind::In) | KindBit(TDebugVariableKind::InOut);

}  // namespace

void TCallStackItem::LoadSnapshot(const TDebugVariableList& variables) {
  for (const auto& variable : variables) {
    auto clone = CloneDebugVariable(*variable);
    // The clone restarts from its initial value, so a value left in the routine's own variable
    // does not show up in the new frame.
    clone->Value = clone->InitialValue;
    Variables.push_back(std::move(clone));
  }
}

// Entries the frame has no match for keep the value they had.
void TCallStackItem::CopyValuesTo(TDebugVariableList& variables) const {
  for (auto& variable : variables) {
    if (TDebugVariable* own = FindVariable(variable->Name, KindBit(variable->Kind))) {
      CopyDebugVariable(*own, *variable);
    }
  }
}

void TCallStackItem::UpdateFrom(const TDebugVariableList& variables) {
  for (const auto& variable : variables) {
    if (TDebugVariable* own = FindVariable(variable->Name, KindBit(variable->Kind))) {
      CopyDebugVariable(*variable, *own);
    } else {
      Variables.push_back(CloneDebugVariable(*variable));
    }
  }
}

// The first match in list order wins. The pointer refers to the list's own object, so it is good
// only while the list keeps that variable.
TDebugVariable* TCallStackItem::FindVariableIn(const TDebugVariableList& variables,
                                               std::string_view name, TDebugVariableKinds kinds) {
  for (const auto& variable : variables) {
    if ((kinds & KindBit(variable->Kind)) && DebugVariableNameMatches(variable->Name, name)) {
      return variable.get();
    }
  }
  return nullptr;
}

TDebugVariable* TCallStackItem::FindVariable(std::string_view name,
                                             TDebugVariableKinds kinds) const {
  return FindVariableIn(Variables, name, kinds);
}

TDebugVariable* TCallStackItem::FindRuntimeVariable(std::string_view name,
                                                    TDebugVariableKinds kinds) const {
  return FindVariableIn(GetRuntimeVariables(), name, kinds);
}

// A running instance takes precedence over OwnsVariables. The method is const yet hands out a list
// that callers may change, hence the cast on the frame's own list.
TDebugVariableList& TCallStackItem::GetRuntimeVariables() const {
  if (RunningInstance != nullptr) return RunningInstance->GetVariables();
  if (OwnsVariables) return const_cast<TDebugVariableList&>(Variables);
  throw std::runtime_error("No runtime variables for this callstack item.");
}

std::string TCallStackItem::GetSpecialVariableText(std::string_view name) const {
  if (RunningInstance == nullptr) {
    throw std::runtime_error("No runtime special variables for this callstack item.");
  }
  // A special variable that has no value yet reads as "0".
  return std::to_string(RunningInstance->GetSpecialVariable(name).value_or(0));
}

std::string TCallStackItem::GetDisplayName() const {
  Assert(Procedure != nullptr);
  const std::string module = Procedure->GetModuleName();
  std::string name =
      module.empty() ? Procedure->GetRoutineName() : module + "." + ModuleRoutineName;
  if (Procedure->ShowsSchemaInNames()) name = Procedure->GetSchemaName() + "." + name;
  return name;
}

std::string TCallStackItem::GetCaption() const {
  std::string arguments;
  for (const auto& variable : Variables) {
    // For IN a = 5, OUT b and a local c, only a is listed, giving "name(5)". Row variables are
    // left out whatever their kind.
    if (!(kInputKinds & KindBit(variable->Kind)) || variable->IsRowVariable) continue;
    if (!arguments.empty()) arguments += ", ";
    arguments += DebugVariableToDisplayText(*variable);
  }
  const std::string name = GetDisplayName();
  return arguments.empty() ? name : name + "(" + arguments + ")";
}

TCallStackItem& TCallStack::Push(IDebugStackRoutine* routine) {
  Assert(routine != nullptr);
  auto item = std::make_unique<TCallStackItem>();
  item->Procedure = routine;
  item->CallLine = 0;
  // Only a module routine pushed on top of another frame goes without a snapshot; the start frame
  // gets one in either case.
  if (routine->GetModuleName().empty() || Items.empty())
    item->LoadSnapshot(routine->GetVariables());
  // Inserting at the front makes the new frame index 0 and moves every older frame up by one.
  Items.insert(Items.begin(), std::move(item));
  PoppedItems.clear();
  return *Items.front();
}

void TCallStack::Pop() {
  if (!Items.empty()) RemoveItem(Items.front().get());
}

TCallStackItem& TCallStack::GetCurrentItem() const {
  Assert(!Items.empty(), "No CurrentStackItem if there's no call-stack.");
  return *Items.front();
}

TCallStackItem* TCallStack::FindByProcedure(const IDebugStackRoutine* routine) const {
  for (const auto& item : Items) {
    // When a routine recurses, several frames share its pointer, and this returns the innermost of
    // them.
    if (item->Procedure == routine) return item.get();
  }
  return nullptr;
}

void TCallStack::RemoveItem(TCallStackItem* item) {
  auto found = std::find_if(Items.begin(), Items.end(),
                            [item](const auto& owned) { return owned.get() == item; });
  Assert(found != Items.end());
  // Ownership moves out first, so the erase drops an empty pointer and the frame itself lives on.
  PoppedItems.push_back(std::move(*found));
  Items.erase(found);
}

void TCallStack::Clear() {
  Items.clear();
  PoppedItems.clear();
}

}  // namespace quelmo
