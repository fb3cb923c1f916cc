/*
 * Holds the part of the debugger that does not depend on how statements are executed: which thread
 * owns the debugger, which object is debugged, which routines are open and which breakpoints they
 * carry. PrepareInternals needs the debugged object and Transaction set first; it opens the outer
 * routine through CreateDebugProcedure and AdoptRoutine and builds the start frame from its
 * variables. Stepping then goes through RunCommand to the virtual DoStepOver and DoTraceInto.
 * OpenObjects owns the routines, while frames, OuterProcedure, CurrentProcedure and the breakpoint
 * list hold plain pointers into them, so closing and stopping must drop those pointers too.
 */
#include "debugger/debugger.h"

#include <algorithm>
#include <chrono>

#include "db/connection.h"
#include "db/transaction.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

// A default-constructed thread id means that nobody owns the debugger. When the exchange fails it
// writes the present owner into `idle`, so the second test tells a nested call on the same thread,
// which passes without owning, from a call on another thread, which throws.
TDebugger::TCommandGuard::TCommandGuard(TDebugger& debugger) : debugger_(debugger) {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id idle{};
  if (debugger_.command_owner_.compare_exchange_strong(idle, self)) {
    owner_ = true;
  } else if (idle != self) {
    throw EDebuggerError("The debugger is busy.");
  }
}

// Only the outermost guard releases. When ToggleBreakpoint calls DeleteBreakpoint, the inner guard
// has owner_ false and leaves the ownership in place for the rest of ToggleBreakpoint.
TDebugger::TCommandGuard::~TCommandGuard() {
  if (owner_) debugger_.command_owner_.store(std::thread::id());
}

TDebugger::TDebugger() = default;

TDebugger::~TDebugger() = default;

// The casts come before any assignment, so a null or an object of another type throws and leaves
// the earlier debugged object set.
void TDebugger::SetDebuggedRoutine(IXNR_SchemaObject* routine) {
  TCommandGuard guard(*this);
  // One debugged object: the one set last.
  if (auto* procedure = dynamic_cast<IXNR_StoredProcedure*>(routine)) {
    DebuggedProcedure = procedure;
    DebuggedFunction = nullptr;
    DebuggedTrigger = nullptr;
  } else if (auto* function = dynamic_cast<IXNR_StoredFunction*>(routine)) {
    DebuggedFunction = function;
    DebuggedProcedure = nullptr;
    DebuggedTrigger = nullptr;
  } else {
    throw std::runtime_error("Unknown routine type in SetDebuggedRoutine");
  }
}

// Answers for procedures and functions only; with a trigger set it throws. GetDebuggedObject
// covers all three kinds.
IXNR_SchemaObject* TDebugger::GetDebuggedRoutine() const {
  if (DebuggedProcedure != nullptr) return DebuggedProcedure;
  if (DebuggedFunction != nullptr) return DebuggedFunction;
  throw std::runtime_error("Unknown routine type in GetDebuggedRoutine");
}

// A null trigger is accepted and leaves no debugged object, after which GetDebuggedObject throws.
void TDebugger::SetDebuggedTrigger(IXNR_Trigger* trigger) {
  TCommandGuard guard(*this);
  DebuggedTrigger = trigger;
  DebuggedProcedure = nullptr;
  DebuggedFunction = nullptr;
}

IXNR_SchemaObject* TDebugger::GetDebuggedObject() const {
  if (DebuggedProcedure != nullptr) return DebuggedProcedure;
  if (DebuggedFunction != nullptr) return DebuggedFunction;
  if (DebuggedTrigger != nullptr) return DebuggedTrigger;
  throw EDebuggerInternalError("No debugged object?");
}

std::shared_ptr<IXNR_Database> TDebugger::GetDebuggedDatabase() const {
  IXNR_Schema* schema = GetDebuggedObject()->GetSchema();
  Assert(schema != nullptr, "The debugged object has no schema");
  return schema->GetDatabase();
}

void TDebugger::PrepareInternals() {
  TCommandGuard guard(*this);
  Assert(Transaction != nullptr, "Cannot prepare debugger internals, no Transaction assigned.");
  Assert(OuterProcedure == nullptr,
         "OuterProcedure assigned, has PrepareInternals already been called?");
  IXNR_SchemaObject* object = nullptr;
  try {
    object = GetDebuggedObject();
  } catch (const EDebuggerInternalError&) {
    throw EDebuggerError("No object to debug assigned.");
  }
  // Set before the routine is opened, so that Interrupt can already cancel a statement that runs
  // during the opening.
  connection_ = Transaction->GetConnection();
  PrepareOuterRoutine([&] { return CreateDebugProcedure(object); });
}

// The members are assigned only after `open` has returned. If it throws, OuterProcedure stays null
// and the check in PrepareInternals lets a later call try again.
void TDebugger::PrepareOuterRoutine(const std::function<TDebugProcedure*()>& open) {
  TDebugProcedure* outer = open();
  OuterProcedure = outer;
  StartCallStackItem = std::make_unique<TCallStackItem>();
  StartCallStackItem->Procedure = outer;
  StartCallStackItem->LoadSnapshot(outer->Variables);
  StartCallStackItem->OwnsVariables = true;
  CurrentProcedure = outer;
}

// The After hook runs inside the same RunCommand, so an exception from it is settled like one from
// the step itself; it is skipped when the step throws.
void TDebugger::StepOver() {
  TCommandGuard guard(*this);
  RunCommand([this] {
    DoStepOver();
    AfterStepOver();
  });
}

void TDebugger::TraceInto() {
  TCommandGuard guard(*this);
  RunCommand([this] {
    DoTraceInto();
    AfterTraceInto();
  });
}

// Takes no guard, because it has to work while another thread owns the debugger. The pause is
// recorded even when there is no statement to cancel, so the next stepping command still finds it.
void TDebugger::Interrupt() {
  PauseRequested = true;
  // Only a statement of a running command: between commands the connection may be running the
  // user's own statements.
  TXNR_Connection* connection = connection_.load();
  if (CommandRunning() && connection != nullptr) connection->CancelRunningStatement();
}

void TDebugger::Probe(const std::function<void()>& probe) {
  TCommandGuard guard(*this);
  probe();
}

// Executing alone is not enough: it can still be true after the routine has ended, a state
// EvaluateOutsideRun relies on to find the ended frame.
bool TDebugger::RunUnderWay() {
  TCommandGuard guard(*this);
  return Executing && !IsFinished();
}

// Chooses among three frames: the routine's ended frame with its own instance, the start frame for
// the outer routine, or a temporary frame for another open routine. In the last two cases a clone
// evaluates, so the open routine itself does not serve as evaluator.
void TDebugger::EvaluateOutsideRun(
    TDebugProcedure& open_routine,
    const std::function<void(TDebugProcedure& evaluator, TCallStackItem& frame)>& evaluation) {
  TCommandGuard guard(*this);
  Assert(!RunUnderWay(), "An evaluation outside a run while one is under way");
  // A run that has ended answers with the values it ended with, as the Variables panel shows
  // them.
  TCallStackItem* ended = Executing ? CallStack.FindByProcedure(&open_routine) : nullptr;
  if (auto* instance =
          ended != nullptr ? dynamic_cast<TDebugProcedure*>(ended->RunningInstance) : nullptr) {
    instance->AnswerOutsideRun();
    KeepSessionAround([&] { evaluation(*instance, *ended); });
    return;
  }
  std::unique_ptr<TDebugProcedure> evaluator = open_routine.Clone(false);
  evaluator->AnswerOutsideRun();
  // Declared after `evaluator`, so it is destroyed first and its RunningInstance pointer does not
  // outlive the clone.
  TCallStackItem own;
  own.Procedure = &open_routine;
  own.RunningInstance = evaluator.get();
  TCallStackItem* frame = &own;
  if (&open_routine == OuterProcedure && StartCallStackItem != nullptr) {
    // The clone receives the start frame's values, so an expression evaluated by it sees the same
    // values as names looked up in the frame.
    StartCallStackItem->CopyValuesTo(evaluator->Variables);
    frame = StartCallStackItem.get();
  }
  KeepSessionAround([&] { evaluation(*evaluator, *frame); });
}

// Returns at once when the calling thread is itself the owner, since waiting for its own command
// to end would never finish. It takes no guard, which would throw here instead of waiting; the
// caller can take one once this returns.
void TDebugger::InterruptCommandOfOtherThread() {
  const std::thread::id owner = command_owner_.load();
  if (owner == std::thread::id() || owner == std::this_thread::get_id()) return;
  Interrupt();
  while (CommandRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Frames and plain pointers are dropped before OpenObjects destroys the routines they point to.
// Clearing connection_ at the end leaves Interrupt with nothing to cancel. Transaction is only
// forgotten, not freed, as it is not owned.
void TDebugger::StopDebugger() {
  TCommandGuard guard(*this);
  Assert(!Executing,
         "Cannot call \"StopDebugger\" before calling ResetExecute or before it has finished the "
         "current routine.");
  UserVariables.clear();
  CallStack.Clear();
  StartCallStackItem.reset();
  CurrentProcedure = nullptr;
  OuterProcedure = nullptr;
  OpenObjects.clear();
  breakpoints_.clear();
  DebuggedProcedure = nullptr;
  DebuggedFunction = nullptr;
  DebuggedTrigger = nullptr;
  Transaction = nullptr;
  connection_ = nullptr;
}

TDebugProcedure* TDebugger::GetCurrentProcedure() {
  return CurrentProcedure;
}

// Compares the enum's numbers, so the result depends on their order: PassCount is 4, and features
// 0 to 4 are supported. A feature added with value 5 would be refused here until this bound is
// raised.
bool TDebugger::SupportsFeature(TDebuggerFeature feature) const {
  return static_cast<std::uint8_t>(feature) <=
         static_cast<std::uint8_t>(TDebuggerFeature::PassCount);
}

// The handlers and the transaction are set before Prepare, so messages raised while preparing
// already reach the user interface. If Prepare or RoutineOpened throws, `adopted` still owns the
// routine and destroys it, and OpenObjects is unchanged. The reference stays valid after the move
// because only the pointer changes hands.
TDebugProcedure* TDebugger::AdoptRoutine(std::unique_ptr<TDebugProcedure> adopted) {
  TDebugProcedure& routine = *adopted;
  routine.Debugger = this;
  routine.OnMessage = [this](TDebugProcedure& instance, TDebugStatement* statement,
                             const std::string& kind, const std::string& text) {
    if (OnMessage) OnMessage(instance, statement, kind, text);
  };
  routine.OnOutputResults = [this](TDebugProcedure&, const TDebugResultSet& result) {
    if (OnOutputResults) OnOutputResults(CurrentProcedure, GetCurrentProcedure(), result);
  };
  routine.OnExecuteDML = [this](TDebugProcedure& instance, TDebugStatement* statement) {
    if (OnExecuteDML) OnExecuteDML(instance, statement);
  };
  routine.Transaction = Transaction;
  routine.Prepare();
  RoutineOpened(routine);
  OpenObjects.push_back(std::move(adopted));
  return &routine;
}

void TDebugger::FireMessage(TDebugProcedure& routine, TDebugStatement* statement,
                            const std::string& kind, const std::string& text) {
  if (OnMessage) OnMessage(routine, statement, kind, text);
}

TDebugProcedure* TDebugger::CreateDebugProcedure(IXNR_SchemaObject* object) {
  return AdoptRoutine(DoCreateDebugProcedure(object));
}

// Refuses a second copy of an open object; the exception carries the routine already open so that
// the caller can use it.
TDebugProcedure* TDebugger::OpenObject(IXNR_SchemaObject* object) {
  TCommandGuard guard(*this);
  Assert(object != nullptr);
  const std::string schema = object->GetSchema() ? object->GetSchema()->GetName() : "";
  if (TDebugProcedure* open =
          FindOpenProcedure(object->GetName(), schema, object->GetObjectType())) {
    throw EDebuggerObjectAlreadyOpenError("Object is already opened.", open);
  }
  return CreateDebugProcedure(object);
}

void TDebugger::CloseObject(TDebugProcedure* routine) {
  TCommandGuard guard(*this);
  const auto found = std::find_if(OpenObjects.begin(), OpenObjects.end(),
                                  [routine](const auto& open) { return open.get() == routine; });
  if (found == OpenObjects.end()) throw EDebuggerError("Object not found in list of open objects.");
  // Frames point to their routine, so erasing one that is on the call stack would leave them
  // dangling.
  if (CallStack.FindByProcedure(routine) != nullptr) {
    throw EDebuggerError("The routine is running; it cannot be closed before the execution ends.");
  }
  // The order matters: when the outer routine is both closed and current, OuterProcedure becomes
  // null first and CurrentProcedure then takes that null instead of the pointer about to be
  // destroyed.
  if (routine == OuterProcedure) OuterProcedure = nullptr;
  if (routine == CurrentProcedure) CurrentProcedure = OuterProcedure;
  breakpoints_.clear();
  OpenObjects.erase(found);
}

TDebugProcedure* TDebugger::FindOpenProcedure(std::string_view name, std::string_view schema_name,
                                              TXNR_ObjectType type) const {
  for (const auto& open : OpenObjects) {
    if (SameTextAscii(open->RoutineName, name) && open->SchemaName == schema_name &&
        (type == TXNR_ObjectType::Unknown || open->RoutineObjectType() == type)) {
      return open.get();
    }
  }
  return nullptr;
}

// Returns the new breakpoint, or null both when the line has no statement and when an existing
// breakpoint was removed.
TBreakPointInfo* TDebugger::ToggleBreakpoint(TDebugProcedure* routine, int line) {
  TCommandGuard guard(*this);
  Assert(routine != nullptr);
  if (routine->FindStatementAtLine(line) == nullptr) return nullptr;
  if (TBreakPointInfo* existing = routine->FindBreakpoint(line)) {
    DeleteBreakpoint(existing);
    return nullptr;
  }
  TBreakPointInfo* added = routine->AddBreakpoint(line);
  if (added != nullptr && OnBreakpointAdded) OnBreakpointAdded(*this, *added);
  return added;
}

// Finds the owner by comparing addresses; a breakpoint that no open routine owns is ignored
// without an event.
void TDebugger::DeleteBreakpoint(TBreakPointInfo* breakpoint) {
  TCommandGuard guard(*this);
  for (const auto& routine : OpenObjects) {
    const std::size_t before = routine->Breakpoints.size();
    const bool owns =
        std::any_of(routine->Breakpoints.begin(), routine->Breakpoints.end(),
                    [breakpoint](const auto& own) { return own.get() == breakpoint; });
    if (!owns) continue;
    // Taken out of the list but kept alive until the handlers have seen it.
    std::unique_ptr<TBreakPointInfo> kept;
    for (auto& own : routine->Breakpoints) {
      if (own.get() == breakpoint) kept = std::move(own);
    }
    // Moving the pointer into `kept` left a null entry in the list, and passing null removes that
    // entry. `kept` dies on return, so a handler must not hold on to the reference it receives.
    routine->RemoveBreakpoint(nullptr);  // the emptied entry
    Assert(routine->Breakpoints.size() == before - 1,
           "Breakpoint hasn't been removed from TDebugProcedure.Breakpoints, no inherited call?");
    breakpoints_.clear();
    if (OnBreakpointDeleted) OnBreakpointDeleted(*this, *kept);
    return;
  }
}

// DeleteBreakpoint shrinks the list, so the loop takes the last entry again each time instead of
// keeping an iterator into it. Every deletion fires its own event.
void TDebugger::DeleteAllBreakpoints() {
  TCommandGuard guard(*this);
  for (auto routine = OpenObjects.rbegin(); routine != OpenObjects.rend(); ++routine) {
    while (!(*routine)->Breakpoints.empty()) DeleteBreakpoint((*routine)->Breakpoints.back().get());
  }
}

void TDebugger::SetBreakpointEnabled(TBreakPointInfo* breakpoint, bool enabled) {
  TCommandGuard guard(*this);
  breakpoint->Disabled = !enabled;
  if (OnBreakpointChanged) OnBreakpointChanged(*this, *breakpoint);
}

// The returned reference is to a member that is rebuilt on each call and emptied by deleting a
// breakpoint, closing a routine or stopping. Copy it before deleting while walking through it.
const std::vector<TBreakPointInfo*>& TDebugger::GetBreakpoints() {
  TCommandGuard guard(*this);
  breakpoints_.clear();
  for (const auto& routine : OpenObjects) {
    for (const auto& breakpoint : routine->Breakpoints) breakpoints_.push_back(breakpoint.get());
  }
  return breakpoints_;
}

// With no calls on the stack this answers the start frame, which is null before PrepareInternals
// and after StopDebugger.
TCallStackItem* TDebugger::GetCurrentCallStackItem() {
  TCommandGuard guard(*this);
  if (CallStack.Count() == 0) return StartCallStackItem.get();
  return &CallStack.GetCurrentItem();
}

TCallStackItem* TDebugger::FindCallStackItem(TDebugProcedure* routine) {
  TCommandGuard guard(*this);
  return CallStack.FindByProcedure(routine);
}

// The new variable has been moved into the list, so the pointer is read back from there.
TDebugVariable* TDebugger::GetOrAddGlobalVariable(const std::string& name) {
  if (TDebugVariable* found = FindUserVariable(name)) return found;
  auto variable = NewDebugVariable();
  variable->Name = name;
  UserVariables.push_back(std::move(variable));
  return UserVariables.back().get();
}

TDebugVariable* TDebugger::FindUserVariable(std::string_view name) {
  return FindDebugVariable(name, UserVariables);
}

// Matches a whole entry or the part before "=", ignoring ASCII case. For the 16-character name
// TRACE_INTO_CALLS, "trace_into_calls=1" matches because its character at index 16 is "=", while
// "TRACE_INTO_CALLS2" does not. The size check keeps that index within the entry.
bool TDebugger::HasOption(std::string_view name) const {
  return std::any_of(Options.begin(), Options.end(), [name](const std::string& option) {
    return SameTextAscii(option, name) ||
           (option.size() > name.size() && option[name.size()] == '=' &&
            SameTextAscii(std::string_view(option).substr(0, name.size()), name));
  });
}

}  // namespace quelmo
