/*
 * Collects the values a debugging run starts with and stores them in the start frame's variables.
 * Take builds one TAsking around a parameter or trigger dialog, and Ask shows it, reads its values
 * through Collect and hands them to run_store_. The completion either ends the run of questions
 * through Done or marks the refused row and calls Ask again on the same TAsking. Shared pointers
 * carry the asking, the values and the refused index from the GUI thread to the worker and back.
 */
#include "app/debug/debug_start_values.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/debug/debug_error_text.h"
#include "app/debug/debug_start_trigger.h"
#include "app/debug/edit_procedure_param_values.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/transaction.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/mysql/mysql_debugger.h"
#include "debugger/mysql/mysql_start_values.h"
#include "foundation/assertion.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

// A typed value and the start frame's variable it goes to.
struct TStartValue {
  // Points into the debugger's start frame and is not owned here, so that frame must stay until
  // the store has run.
  TDebugVariable* Variable;
  std::string Text;
  bool IsNull;
  // A browsed row's value, stored as it is (bytes stay bytes).
  std::optional<TSqlValue> Taken;
};

// On the worker. The values enter as the triggering statement or CALL would bring them, under
// the connection's own sql_mode: a value the server refuses fails with its error, its index in
// `refused`.
void StoreStartValues(TMySQLDebugger& debugger, const std::vector<TStartValue>& values,
                      int& refused) {
  // With no values neither the sql_mode query nor BeginStartValues runs.
  if (values.empty()) return;
  std::unique_ptr<TXNR_Cursor> cursor = debugger.Transaction->GetConnection()->CreateCursor();
  cursor->SetSQLText("SELECT @@SESSION.sql_mode");
  cursor->Open();
  // Read afresh for each attempt and then passed to every store of that attempt.
  const std::string sql_mode = cursor->FieldAsString(0);
  cursor->Close();
  // Comes once before the first value. A new attempt after a refusal passes here again and stores
  // the whole list, not just the corrected value.
  debugger.OuterProcedure->BeginStartValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TStartValue& value = values[i];
    try {
      if (value.Taken)
        StoreMySQLStartValue(*debugger.OuterProcedure, *value.Variable, *value.Taken, sql_mode);
      else
        StoreMySQLStartValue(*debugger.OuterProcedure, *value.Variable, value.Text, value.IsNull,
                             sql_mode);
    } catch (const EDebuggerServerRuntimeError&) {
      // Set before the error goes on, since the exception does not say which value failed. An
      // error from the query or from BeginStartValues leaves the index at -1.
      refused = static_cast<int>(i);
      throw;
    } catch (const EDatabaseError&) {
      refused = static_cast<int>(i);
      throw;
    }
  }
}

}  // namespace

// What one Take keeps between rounds: the dialog, the callbacks and the last error. The completion
// in Ask holds it by shared pointer, so the dialog keeps its contents while the worker stores.
struct TDebugStartValues::TAsking {
  // A child of the window, which may free it first when it goes.
  explicit TAsking(std::unique_ptr<QWidget> dialog) : Dialog(dialog.release()) {}
  // The QPointer is null once the owner window has deleted the dialog, and deleting null does
  // nothing, so the dialog is never freed twice.
  ~TAsking() { delete Dialog.data(); }
  TAsking(const TAsking&) = delete;
  TAsking& operator=(const TAsking&) = delete;

  QPointer<QWidget> Dialog;
  TShowDialog Show;
  std::function<void(std::exception_ptr)> Done;
  // The last refusal: Cancel after it gives up the start with it.
  std::exception_ptr Refusal;
  // The dialog's values, read on the GUI thread after OK.
  std::function<std::vector<TStartValue>()> Collect;
  // Shows the server's error at the value of that index of Collect's.
  std::function<void(int index, const QString& text)> ShowRefusal;
};

// Owner, debugger and history are kept as references and must outlive this object.
TDebugStartValues::TDebugStartValues(QWidget& owner, TMySQLDebugger& debugger,
                                     TParamValuesCache& history, TRunStore run_store)
    : owner_(owner), debugger_(debugger), history_(history), run_store_(std::move(run_store)) {}

TDebugStartValues::~TDebugStartValues() = default;

void TDebugStartValues::Take(IXNR_SchemaObject& object, TShowDialog show,
                             std::function<void(std::exception_ptr)> done) {
  std::shared_ptr<TAsking> asking;
  try {
    // The object's interface picks the dialog; an error while building it goes to `done` and
    // nothing is shown.
    asking = dynamic_cast<IXNR_Trigger*>(&object) != nullptr ? TriggerDialog(object)
                                                             : ParameterDialog(object);
  } catch (const std::exception&) {
    done(std::current_exception());
    return;
  }
  // Null means there is nothing to ask: no parameters that take input, or an object that is no
  // trigger, procedure or function. The start goes on.
  if (asking == nullptr) {
    done(nullptr);
    return;
  }
  asking->Show = std::move(show);
  asking->Done = std::move(done);
  Ask(asking);
}

void TDebugStartValues::Ask(const std::shared_ptr<TAsking>& asking) {
  // The null test must come first, as Show gets a reference to the dialog. Refusal is still null
  // in the first round, so Cancel then lets the start go on; in later rounds it holds the server's
  // error.
  if (asking->Dialog.isNull() || !asking->Show(*asking->Dialog)) {
    asking->Done(asking->Refusal);
    return;
  }
  // On the heap because the store may run after Ask has returned.
  auto values = std::make_shared<std::vector<TStartValue>>();
  try {
    *values = asking->Collect();
  } catch (const std::exception&) {
    asking->Done(std::current_exception());
    return;
  }
  // -1 stands for "no single value was refused".
  auto refused = std::make_shared<int>(-1);
  run_store_(
      [debugger = &debugger_, values, refused] { StoreStartValues(*debugger, *values, *refused); },
      [this, asking, refused](std::exception_ptr error) {
        if (!error) {
          asking->Done(nullptr);
          return;
        }
        asking->Refusal = error;
        // Without an index there is no row to mark, and after a lost connection another try would
        // fail as well, so both end the asking.
        if (*refused < 0 || IsLostConnection(error)) {
          asking->Done(error);
          return;
        }
        // Marks the row before the modal dialog opens again, so the user sees the error at once.
        asking->ShowRefusal(*refused, ErrorText(error));
        Ask(asking);
      });
}

std::shared_ptr<TDebugStartValues::TAsking> TDebugStartValues::ParameterDialog(
    IXNR_SchemaObject& object) {
  std::unique_ptr<TfrmEditProcedureParamValues> dialog;
  if (auto* procedure = dynamic_cast<IXNR_StoredProcedure*>(&object)) {
    if (procedure->GetInputParameterCount() == 0) return nullptr;
    dialog = TfrmEditProcedureParamValues::CreateForProcedure(&owner_, &history_, procedure);
  } else if (auto* function = dynamic_cast<IXNR_StoredFunction*>(&object)) {
    if (function->GetParameterCount() == 0) return nullptr;
    dialog = TfrmEditProcedureParamValues::CreateForFunction(&owner_, &history_, function);
  } else {
    return nullptr;
  }
  // Taken before the move below empties `dialog`. The closures hold this raw pointer and not
  // `asking`, which stores them and would otherwise keep itself alive.
  TfrmEditProcedureParamValues* values = dialog.get();
  auto asking = std::make_shared<TAsking>(std::move(dialog));
  // The dialog's row of each value stored.
  auto rows = std::make_shared<std::vector<int>>();
  asking->Collect = [this, values, rows] {
    std::vector<TStartValue> taken;
    // Collect runs once for each OK, so the map of the previous round has to go.
    rows->clear();
    for (int i = 0; i < values->GetParamCount(); ++i) {
      const TParamValue value = values->GetParamValue(i);
      TDebugVariable* variable = debugger_.StartCallStackItem->FindVariable(
          value.Name, KindBit(TDebugVariableKind::In) | KindBit(TDebugVariableKind::InOut));
      // A skipped parameter makes value indexes and dialog rows differ. If row 1 of rows 0 to 2
      // has no variable, `rows` is {0, 2}, and a refusal at index 1 is shown at dialog row 2.
      if (variable == nullptr) continue;
      taken.push_back({variable, value.Value, value.IsNull, std::nullopt});
      rows->push_back(i);
    }
    return taken;
  };
  asking->ShowRefusal = [values, rows](int index, const QString& text) {
    values->ShowRefusal((*rows)[index], text);
  };
  return asking;
}

std::shared_ptr<TDebugStartValues::TAsking> TDebugStartValues::TriggerDialog(
    IXNR_SchemaObject& object) {
  // Take calls this only after the same cast succeeded, so the result is not null.
  auto* trigger = dynamic_cast<IXNR_Trigger*>(&object);
  auto dialog = std::make_unique<TfrmDebugStartTrigger>(&owner_);
  dialog->LoadTrigger(trigger);
  TfrmDebugStartTrigger* rows_dialog = dialog.get();
  auto asking = std::make_shared<TAsking>(std::move(dialog));
  // Cancel at first: the rows stay NULL and the start goes on.
  auto rows = std::make_shared<std::vector<std::pair<TValueRowsModel*, int>>>();
  asking->Collect = [this, rows_dialog, trigger, rows] {
    const int operation = rows_dialog->Operation();
    std::vector<TStartValue> taken;
    rows->clear();
    // The engine names a row's variables by the trigger's row references and the plain column.
    auto take = [&](TValueRowsModel* grid, const std::vector<TValueRow>& grid_rows,
                    const std::string& reference) {
      for (std::size_t i = 0; i < grid_rows.size(); ++i) {
        const TValueRow& row = grid_rows[i];
        // Reference NEW and column id give "NEW.id".
        const std::string name = reference + "." + row.Name;
        TDebugVariable* variable = debugger_.StartCallStackItem->FindVariable(
            name, KindBit(TDebugVariableKind::Local) | KindBit(TDebugVariableKind::In) |
                      KindBit(TDebugVariableKind::Out) | KindBit(TDebugVariableKind::InOut));
        // Unlike a parameter, a column without its variable stops the collecting.
        if (variable == nullptr)
          throw EAssertionFailed("Assertion failure: the trigger has no variable \"" + name +
                                 "\".");
        taken.push_back({variable, row.Value, row.IsNull, row.Taken});
        // Kept in step with `taken`. An update with three NEW and three OLD rows fills indexes 0
        // to 2 from NEW and 3 to 5 from OLD, so index 4 is row 1 of OldGrid.
        rows->emplace_back(grid, static_cast<int>(i));
      }
    };
    // Insert (0) takes NEW alone, delete (2) takes OLD alone, and update (1) passes both tests and
    // takes NEW first.
    if (operation != kTriggerOperationDelete)
      take(rows_dialog->NewGrid, rows_dialog->NewValues(), trigger->GetNewRef());
    if (operation != kTriggerOperationInsert)
      take(rows_dialog->OldGrid, rows_dialog->OldValues(), trigger->GetOldRef());
    return taken;
  };
  asking->ShowRefusal = [rows_dialog, rows](int index, const QString& text) {
    rows_dialog->ShowRefusal((*rows)[index].first, (*rows)[index].second, text);
  };
  return asking;
}

}  // namespace quelmo
