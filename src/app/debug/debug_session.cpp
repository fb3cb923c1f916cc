#include "app/debug/debug_session.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QListWidget>
#include <QMainWindow>
#include <QStackedLayout>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include "app/base/application_images.h"
#include "app/base/gui_call_queue.h"
#include "app/debug/debug_error_text.h"
#include "app/debug/debug_evaluate_dialog.h"
#include "app/debug/debug_panels.h"
#include "app/debug/debug_single_procedure_frame.h"
#include "app/debug/debug_start_trigger.h"
#include "app/debug/debugger_actions.h"
#include "app/debug/edit_procedure_param_values.h"
#include "app/dialogs/message_window.h"
#include "app/dialogs/wait_dialog.h"
#include "app/editor/param_values_cache.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/db_errors.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_statement_cancel.h"
#include "db/transaction.h"
#include "debugger/data_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debugger.h"
#include "debugger/mysql/mysql_start_values.h"
#include "debugger/mysql/parser/stored_function_calls.h"
#include "foundation/assertion.h"
#include "schema/interface_list.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

constexpr int kTriggerImage = 5;
constexpr int kProcedureImage = 3;
constexpr int kFunctionImage = 70;
// How long Reset, Stop, a disconnect or the close wait for an interrupted command, the
// interrupt's own time (its connection to the server) included.
constexpr int kGiveUpMs = 5000;
// A statement that still runs this long after a Pause (a stepped-over CALL the server runs for
// long) is cancelled, so the pause takes effect.
constexpr int kPauseCancelMs = 300;

const QString kStartFailed = QStringLiteral(
    "An error occurred during starting the debugger, debugging cannot continue. The error "
    "was:\n");

const QString kLostConnectionNotice = QStringLiteral(
    "\n\nThe connection to the server was lost: the server rolled the debugging transaction back.");
// A commit whose answer never came may have been carried out before the link went.
const QString kCommitUnknownNotice = QStringLiteral(
    "\n\nThe connection to the server was lost during the commit: whether the server committed "
    "the debugging transaction is not known.");

// The plan of what the statement sent, read on the worker while the connection is the
// command's. What the server cannot explain, and a failing EXPLAIN, show no plan.
std::string ExecutedPlan(IDebugPlanStatement& statement, const std::string& sql) {
  // EXPLAIN runs a DETERMINISTIC function with constant arguments: its writes would happen once
  // more than in the routine.
  // What ran may be the statement inside a block declaring its variables: its kind and calls
  // are those of the statement as written.
  if (sql.empty() || StatementTypeOf(statement.GetText()) == TDebugStatementType::Other ||
      MayCallStoredFunction(statement.GetText()))
    return {};
  try {
    return statement.GetExecutedPlan();
  } catch (const std::exception&) {
    return {};
  }
}

QString RoutineCaption(const TDebugProcedure& routine) {
  return ToQString(routine.RoutineName);
}

int ImageOf(IXNR_BaseInterface* object) {
  if (dynamic_cast<IXNR_Trigger*>(object) != nullptr) return kTriggerImage;
  return dynamic_cast<IXNR_StoredFunction*>(object) != nullptr ? kFunctionImage : kProcedureImage;
}

}  // namespace

TDebugSession::TDebugSession(QMainWindow& window, TDebuggerActions& actions, QTabWidget& pages,
                             QWidget& first_page, TDebugPanelSet panels)
    : QObject(&window),
      window_(window),
      actions_(actions),
      pages_(pages),
      first_page_(first_page),
      panels_(panels),
      debugger_(std::make_unique<TMySQLDebugger>()),
      param_history_(std::make_unique<TParamValuesCache>()),
      gui_calls_(std::make_unique<TGuiCallQueue>()),
      runner_(std::make_unique<TDebugCommandRunner>()) {
  Ask = [this](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return AskInDialog(text, type, buttons);
  };
  Notify = [](const QString& text, TMsgDlgType type) { ShowMessageDSA(text, type); };
  NotifyStartFailure = [](const QString& text) { ShowMessageWindow(text, 2); };
  ChooseObjects = [](const TObjectList& available, TObjectList& selected) {
    return SelectObjects(available, selected);
  };
  ShowInputDialog = [](QWidget& dialog) {
    return static_cast<QDialog&>(dialog).exec() == QDialog::Accepted;
  };
  HookDebuggerEvents();
  ConnectPanels();
  connect(&pages_, &QTabWidget::currentChanged, this, [this](int index) {
    auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(
        pages_.widget(index) != nullptr && pages_.widget(index) != &first_page_
            ? pages_.widget(index)
            : static_cast<QWidget*>(first_frame_));
    if (frame == nullptr) return;
    current_frame_ = frame;
    // The Watches panel follows the active tab.
    ShowWatches();
    if (!running_) {
      frame->ShowBreakpointMarks();
      RefreshWatches();
    }
  });
  UpdateActions();
}

TDebugSession::~TDebugSession() {
  // Going away: a command that does not end in time is cut off.
  if (!InterruptAndWait(false)) CutOffRunningCommand();
  ++generation_;
  RunDisposals();
  if (transaction_ != nullptr) {
    WithinAnswerLimit([this] {
      try {
        if (debugger_->Executing) debugger_->AbortExecute();
        debugger_->StopDebugger();
      } catch (...) {
      }
      transaction_->RollbackIfConnected();
    });
  }
}

std::exception_ptr TDebugSession::WithinAnswerLimit(const std::function<void()>& call) {
  try {
    TXNR_Connection* connection = transaction_->GetConnection();
    if (connection != nullptr)
      connection->RunWithinLimit(answer_limit_, call);
    else
      call();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void TDebugSession::Post(std::function<void()> call) {
  const int generation = generation_.load();
  gui_calls_->Post([this, generation, call = std::move(call)] {
    if (generation == generation_.load()) call();
  });
}

void TDebugSession::HookDebuggerEvents() {
  // These run on the worker: they copy what the panels need and never wait for the GUI.
  debugger_->OnMessage = [this](TDebugProcedure& instance, TDebugStatement* statement,
                                const std::string& kind, const std::string& text) {
    TDebugMessageRow row = DebugMessageRow(statement, kind, text);
    // The line is of the text of the routine the sending instance runs.
    row.Routine = &instance;
    for (const auto& frame : debugger_->CallStack.Items)
      if (frame->RunningInstance == &instance) row.Routine = frame->Procedure;
    Post([this, row = std::move(row)] { panels_.Messages->AddMessage(row); });
  };
  debugger_->OnExecuteDML = [this](TDebugProcedure&, TDebugStatement* statement) {
    // The user reads the statement as written; the plan is of what was sent.
    std::string sql = statement != nullptr ? WrittenStatementText(*statement) : std::string();
    std::string plan;
    if (auto* planned = dynamic_cast<IDebugPlanStatement*>(statement)) {
      auto* executed = dynamic_cast<IDebugExecutedStatement*>(statement);
      plan = ExecutedPlan(*planned, executed != nullptr ? executed->GetExecutedSQL() : "");
    }
    Post([this, sql = std::move(sql), plan = std::move(plan)] {
      panels_.LastStatement->ShowStatement(sql, plan);
    });
  };
  debugger_->OnOutputResults = [this](TDebugProcedure* open, TDebugProcedure*,
                                      const TDebugResultSet& result) {
    if (open == nullptr) return;
    Post([this, key = static_cast<const void*>(open), name = RoutineCaption(*open),
          set = ResultSetRows(result)]() mutable {
      panels_.Results->AddResultSet(key, name, std::move(set));
    });
  };
  auto outputs = [this](bool finished) {
    return [this, finished](TDebugProcedure* open, TDebugProcedure* running) {
      if (open == nullptr) return;
      TResultRow row = running != nullptr ? RoutineOutputRow(*running) : TResultRow{};
      Post([this, finished, key = static_cast<const void*>(open), name = RoutineCaption(*open),
            row = std::move(row)]() mutable {
        if (finished)
          panels_.Results->RoutineFinished(key, name, std::move(row));
        else
          panels_.Results->RoutineSuspended(key, name, std::move(row));
      });
    };
  };
  debugger_->OnSuspend = outputs(false);
  debugger_->OnRoutineFinished = outputs(true);
  // Breakpoint changes come from GUI-thread calls only.
  auto breakpoints = [this](TDebugger&, TBreakPointInfo&) {
    if (!running_) RefreshBreakpoints();
  };
  debugger_->OnBreakpointAdded = breakpoints;
  debugger_->OnBreakpointChanged = breakpoints;
  debugger_->OnBreakpointDeleted = breakpoints;
}

bool TDebugSession::ConfirmEnd(const QString& question) {
  if (!HasDebugView()) return true;
  if (CanEndDebugView && !CanEndDebugView()) return false;
  return ConfirmRunEnd(question);
}

bool TDebugSession::ConfirmRunEnd(const QString& question) {
  if (!HasDebugView()) return true;
  if (can_commit_) {
    const QString open = editor_transaction_
                             ? QStringLiteral("\n\nThe SQL editor's work left the transaction "
                                              "open: Commit keeps its changes, Roll Back undoes "
                                              "them.")
                             : QStringLiteral("\n\nThe run finished and its transaction is still "
                                              "open: Commit keeps its changes, Roll Back undoes "
                                              "them.");
    const TModalResult answer = AskCommitOrRollBack(question + open);
    if (answer == mrYes) {
      Commit();
      return !can_commit_;  // a failed commit keeps the view
    }
    return answer == mrNo;
  }
  QString text = question;
  if (RunUnderWay()) {
    text += continues_finished_run_
                ? QStringLiteral(
                      "\n\nThe changes of the run are rolled back, and those of the "
                      "finished run before it, which were not committed.")
                : QStringLiteral("\n\nThe changes of the run are rolled back.");
  }
  // No keeps debugging, as Cancel would: two answers are enough.
  return Ask(text, mtWarning, {mbYes, mbNo}) == mrYes;
}

TModalResult TDebugSession::AskInDialog(const QString& text, TMsgDlgType type,
                                        TMsgDlgButtons buttons) {
  return MessageDlgDSA(text, type, buttons, 0, mrNone, ask_captions_);
}

TModalResult TDebugSession::AskCommitOrRollBack(const QString& text) {
  // The answers keep the Yes and No results under captions that say what they do.
  struct TCaptions {
    std::map<TModalResult, QString>& captions;
    ~TCaptions() { captions.clear(); }
  } scope{ask_captions_};
  ask_captions_ = {{mrYes, QStringLiteral("Commit")}, {mrNo, QStringLiteral("Roll Back")}};
  return Ask(text, mtWarning, {mbYes, mbNo, mbCancel});
}

bool TDebugSession::RunUnderWay() const {
  // Only the GUI thread's state while a command runs: the debugger is the worker's.
  return running_ || (debugger_->Executing && !debugger_->IsFinished());
}

void TDebugSession::StartDebugObject(IXNR_SchemaObject* object) {
  if (object == nullptr || running_) return;
  if (HasDebugView()) {
    if (!ConfirmEnd(QStringLiteral("Do you want to stop debugging the current routine?"))) return;
    CloseDebugView();
  }
  if (Ask(QStringLiteral("Do you want to debug \"%1\"?").arg(ToQString(object->GetName())),
          mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  IXNR_Schema* schema = object->GetSchema();
  TXNR_Connection* connection = schema != nullptr ? schema->GetConnection() : nullptr;
  if (connection == nullptr) {
    ShowError(QStringLiteral("The routine's database is not connected."));
    return;
  }
  ++generation_;
  schema_ = schema;
  transaction_ = connection->CreateTransaction();
  first_frame_ = new TfrmDebugSingleProcedureFrame(&first_page_);
  auto* stack = static_cast<QStackedLayout*>(first_page_.layout());
  stack->addWidget(first_frame_);
  stack->setCurrentWidget(first_frame_);
  current_frame_ = first_frame_;
  const int first = pages_.indexOf(&first_page_);
  pages_.setTabText(first, ToQString(object->GetName()));
  pages_.setCurrentIndex(first);
  if (auto* trigger = dynamic_cast<IXNR_Trigger*>(object))
    pages_.setTabText(first, ToQString(trigger->GetRelationName() + "." + object->GetName()));
  pages_.setTabIcon(first, ApplicationImage(ImageOf(object)));
  Start(object);
}

bool TDebugSession::OpensAsAdditional(IXNR_SchemaObject* object) const {
  const bool routine = dynamic_cast<IXNR_StoredProcedure*>(object) != nullptr ||
                       dynamic_cast<IXNR_StoredFunction*>(object) != nullptr;
  return routine && !parse_errors_ && object->GetSchema() != nullptr &&
         IsDebuggingConnection(object->GetSchema()->GetConnection());
}

void TDebugSession::OpenAdditionalRoutine(IXNR_SchemaObject* object) {
  if (running_ || !OpensAsAdditional(object)) return;
  OpenRoutines({object});
}

void TDebugSession::OpenAdditionalRoutines() {
  if (running_ || !HasDebugView() || schema_ == nullptr) return;
  IXNR_Schema* schema = schema_;
  auto available = std::make_shared<TObjectList>();
  // The schemas and their lists may be read from the server now: on the worker.
  StartOnWorker(
      TCommand::Open,
      [schema, available] {
        const std::shared_ptr<IXNR_Database> database = schema->GetDatabase();
        IXNR_SchemaOptions* options = schema->GetSchemaOptions();
        if (database == nullptr || options == nullptr) return;
        for (TXNR_ObjectType type : {TXNR_ObjectType::Procedure, TXNR_ObjectType::Function,
                                     TXNR_ObjectType::Module}) {
          if (type != TXNR_ObjectType::Procedure && !options->SupportsObjectType(type)) continue;
          // The list views objects that their schemas own.
          const std::unique_ptr<TXNR_InterfaceList> objects = database->GetAllSchemaObjects(type);
          for (int i = 0; i < objects->Count(); ++i) available->push_back(objects->GetItem(i));
        }
      },
      [this, available] {
        TObjectList selected;
        if (!ChooseObjects(*available, selected)) return;
        std::vector<IXNR_SchemaObject*> chosen;
        for (IXNR_BaseInterface* object : selected) {
          auto* routine = dynamic_cast<IXNR_SchemaObject*>(object);
          if (routine != nullptr && OpensAsAdditional(routine)) chosen.push_back(routine);
        }
        OpenRoutines(std::move(chosen));
      });
}

void TDebugSession::OpenRoutines(std::vector<IXNR_SchemaObject*> objects) {
  if (objects.empty()) return;
  struct TOpened {
    TDebugProcedure* routine = nullptr;
    bool was_open = false;
    std::exception_ptr error;
  };
  auto opened = std::make_shared<std::vector<TOpened>>();
  TMySQLDebugger* debugger = debugger_.get();
  // Each text is read (SHOW CREATE) and parsed on the worker.
  StartOnWorker(
      TCommand::Open,
      [debugger, objects = std::move(objects), opened] {
        for (IXNR_SchemaObject* object : objects) {
          TOpened result;
          try {
            result.routine = debugger->OpenObject(object);
          } catch (const EDebuggerObjectAlreadyOpenError& open) {
            result.routine = open.Procedure;
            result.was_open = true;
          } catch (const std::exception&) {
            result.error = std::current_exception();
          }
          opened->push_back(result);
        }
      },
      [this, opened] {
        for (const TOpened& result : *opened) {
          if (result.error) {
            ShowError(ErrorText(result.error));
            continue;
          }
          if (!result.was_open) CreateRoutineTab(result.routine);
          ActivateRoutineTab(result.routine);
        }
        RefreshBreakpoints();
      });
}

void TDebugSession::Start(IXNR_SchemaObject* object) {
  // The routine's text is read (SHOW CREATE) and parsed on the worker: a server that stops
  // answering holds the worker, never the window, and closing cuts it off as it cuts off a run.
  ShowWaitDialog({}, QStringLiteral("Initializing debugger..."));
  TMySQLDebugger* debugger = debugger_.get();
  TXNR_Transaction* transaction = transaction_.get();
  StartOnWorker(
      TCommand::Prepare,
      [debugger, transaction, object] {
        if (auto* trigger = dynamic_cast<IXNR_Trigger*>(object))
          debugger->SetDebuggedTrigger(trigger);
        else
          debugger->SetDebuggedRoutine(object);
        debugger->Transaction = transaction;
        debugger->PrepareInternals();
      },
      [this, object] { ContinueStart(object); });
}

void TDebugSession::ContinueStart(IXNR_SchemaObject* object) {
  try {
    LoadFrame(*first_frame_, *debugger_->OuterProcedure);
    if (first_frame_->HasParseErrors()) {
      parse_errors_ = true;
      UpdateActions();
      Notify(QStringLiteral("Parser found errors, this routine cannot be debugged."), mtError);
      emit CommandSettled();
      return;
    }
    if (auto* trigger = dynamic_cast<IXNR_Trigger*>(object))
      TakeTriggerValues(trigger);
    else
      TakeParameterValues(object);
  } catch (const std::exception&) {
    const std::exception_ptr error = std::current_exception();
    const QString text = kStartFailed + ErrorText(error);
    if (!IsLostConnection(error) || !EndLostRun(text)) FailStart(text);
    emit CommandSettled();
    return;
  }
  RunCommand(TCommand::Start);
}

void TDebugSession::FailStart(const QString& text) {
  NotifyStartFailure(text);
  // Nothing of the start stays behind: a later start finds a clean debugger.
  CloseDebugView();
}

void TDebugSession::TakeParameterValues(IXNR_SchemaObject* object) {
  std::unique_ptr<TfrmEditProcedureParamValues> dialog;
  if (auto* procedure = dynamic_cast<IXNR_StoredProcedure*>(object)) {
    if (procedure->GetInputParameterCount() == 0) return;
    dialog = TfrmEditProcedureParamValues::CreateForProcedure(&window_, param_history_.get(),
                                                              procedure);
  } else if (auto* function = dynamic_cast<IXNR_StoredFunction*>(object)) {
    if (function->GetParameterCount() == 0) return;
    dialog = TfrmEditProcedureParamValues::CreateForFunction(&window_, param_history_.get(),
                                                             function);
  } else {
    return;
  }
  // A value the server refuses keeps the dialog with every value as typed; Cancel then gives
  // up the start with the server's error, Cancel at first starts with the initial values.
  std::exception_ptr refusal;
  while (ShowInputDialog(*dialog)) {
    std::vector<TStartValue> values;
    std::vector<int> rows;
    for (int i = 0; i < dialog->GetParamCount(); ++i) {
      const TParamValue value = dialog->GetParamValue(i);
      TDebugVariable* variable = debugger_->StartCallStackItem->FindVariable(
          value.Name, KindBit(TDebugVariableKind::In) | KindBit(TDebugVariableKind::InOut));
      if (variable == nullptr) continue;
      values.push_back({variable, value.Value, value.IsNull, std::nullopt});
      rows.push_back(i);
    }
    if (StoreOrShowRefusal(values, refusal, [&](int refused, const QString& text) {
          dialog->ShowRefusal(rows[refused], text);
        }))
      return;
  }
  if (refusal) std::rethrow_exception(refusal);
}

bool TDebugSession::StoreOrShowRefusal(
    const std::vector<TStartValue>& values, std::exception_ptr& refusal,
    const std::function<void(int, const QString&)>& show_refusal) {
  int refused = -1;
  try {
    StoreStartValues(values, &refused);
    return true;
  } catch (const std::exception&) {
    refusal = std::current_exception();
    if (refused < 0 || IsLostConnection(refusal)) throw;
    show_refusal(refused, ErrorText(refusal));
    return false;
  }
}

void TDebugSession::TakeTriggerValues(IXNR_Trigger* trigger) {
  TfrmDebugStartTrigger dialog(&window_);
  dialog.LoadTrigger(trigger);
  // Cancel at first: the rows stay NULL and the start goes on. A value the server refuses keeps
  // the dialog with every value as given; Cancel then gives up the start with the server's error.
  std::exception_ptr refusal;
  while (ShowInputDialog(dialog)) {
    const int operation = dialog.Operation();
    std::vector<TStartValue> values;
    std::vector<std::pair<TValueRowsModel*, int>> rows;
    // The engine names a row's variables by the trigger's row references and the plain column.
    auto take = [&](TValueRowsModel* grid, const std::vector<TValueRow>& grid_rows,
                    const std::string& reference) {
      for (std::size_t i = 0; i < grid_rows.size(); ++i) {
        const TValueRow& row = grid_rows[i];
        const std::string name = reference + "." + row.Name;
        TDebugVariable* variable = debugger_->StartCallStackItem->FindVariable(
            name, KindBit(TDebugVariableKind::Local) | KindBit(TDebugVariableKind::In) |
                      KindBit(TDebugVariableKind::Out) | KindBit(TDebugVariableKind::InOut));
        if (variable == nullptr)
          throw EAssertionFailed("Assertion failure: the trigger has no variable \"" + name +
                                 "\".");
        values.push_back({variable, row.Value, row.IsNull, row.Taken});
        rows.emplace_back(grid, static_cast<int>(i));
      }
    };
    if (operation != kTriggerOperationDelete)
      take(dialog.NewGrid, dialog.NewValues(), trigger->GetNewRef());
    if (operation != kTriggerOperationInsert)
      take(dialog.OldGrid, dialog.OldValues(), trigger->GetOldRef());
    if (StoreOrShowRefusal(values, refusal, [&](int refused, const QString& text) {
          dialog.ShowRefusal(rows[refused].first, rows[refused].second, text);
        }))
      return;
  }
  if (refusal) std::rethrow_exception(refusal);
}

void TDebugSession::StoreStartValues(const std::vector<TStartValue>& values, int* refused) {
  if (values.empty()) return;
  // The values enter as the triggering statement or CALL would bring them, under the
  // connection's own sql_mode: a value the server refuses fails the start with its error.
  std::unique_ptr<TXNR_Cursor> cursor = transaction_->GetConnection()->CreateCursor();
  cursor->SetSQLText("SELECT @@SESSION.sql_mode");
  cursor->Open();
  const std::string sql_mode = cursor->FieldAsString(0);
  cursor->Close();
  debugger_->OuterProcedure->BeginStartValues();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const TStartValue& value = values[i];
    try {
      if (value.Taken)
        StoreMySQLStartValue(*debugger_->OuterProcedure, *value.Variable, *value.Taken,
                             sql_mode);
      else
        StoreMySQLStartValue(*debugger_->OuterProcedure, *value.Variable, value.Text,
                             value.IsNull, sql_mode);
    } catch (const EDebuggerServerRuntimeError&) {
      if (refused != nullptr) *refused = static_cast<int>(i);
      throw;
    } catch (const EDatabaseError&) {
      if (refused != nullptr) *refused = static_cast<int>(i);
      throw;
    }
  }
}

void TDebugSession::LoadFrame(TfrmDebugSingleProcedureFrame& frame, TDebugProcedure& routine) {
  // The routine keeps its text and the parser's messages as hints at their tokens; called while
  // no command runs.
  std::vector<TParserMessage> messages;
  if (auto* interpreted = dynamic_cast<TInterpretedDebugProcedure*>(&routine)) {
    for (const auto& [text, at] : interpreted->GetHints()) {
      TParserMessage message;
      message.Text = text;
      if (at != nullptr) {
        message.Source = *at;
        message.Severity = at->MaxSeverity;
      }
      messages.push_back(std::move(message));
    }
  }
  frame.SetRoutine(&routine);
  frame.LoadSourceAndMessages(routine.GetSource(), messages, routine.GetSqlMode());
  frame.MarkStatementLines();
  frame.OnToggleBreakpoint = [this](TDebugProcedure* at, int line) {
    if (!running_) debugger_->ToggleBreakpoint(at, line);
  };
  frame.OnSetBreakpointEnabled = [this](TBreakPointInfo* breakpoint, bool enabled) {
    if (!running_) debugger_->SetBreakpointEnabled(breakpoint, enabled);
  };
  frame.OnAddWatch = [this](const QString& text) { AddWatch(text); };
  frame.OnAddVariable = [this, target = &frame](const QString& text) {
    AddVariable(*target, text);
  };
  frame.OnBreakpointProperties = [this](TBreakPointInfo* breakpoint) {
    EditBreakpointProperties(breakpoint);
  };
  kept_breakpoints_.Restore(*debugger_, routine);
  frame.ShowBreakpointMarks();
}

bool TDebugSession::RestartIfIdle(TCommand command) {
  // Not started (after a reset) or finished normally: the command starts it again. A step,
  // and any command after a finish, stops at the first statement; after a reset a run goes on
  // as any run does.
  if (debugger_->Executing && !debugger_->IsFinished()) return false;
  const bool runs =
      !debugger_->Executing && (command == TCommand::Run || command == TCommand::RunToCursor ||
                                command == TCommand::StepOut);
  RunCommand(TCommand::Restart, runs ? std::optional<TCommand>(command) : std::nullopt);
  return true;
}

void TDebugSession::StepOver() {
  if (!running_ && !RestartIfIdle(TCommand::StepOver)) RunCommand(TCommand::StepOver);
}
void TDebugSession::TraceInto() {
  if (!running_ && !RestartIfIdle(TCommand::TraceInto)) RunCommand(TCommand::TraceInto);
}
void TDebugSession::StepOut() {
  if (!running_ && !RestartIfIdle(TCommand::StepOut)) RunCommand(TCommand::StepOut);
}
void TDebugSession::Run() {
  if (!running_ && !RestartIfIdle(TCommand::Run)) RunCommand(TCommand::Run);
}
void TDebugSession::RunToCursor() {
  if (!running_ && !RestartIfIdle(TCommand::RunToCursor)) RunCommand(TCommand::RunToCursor);
}

void TDebugSession::Pause() {
  if (!running_ || editor_job_) return;
  debugger_->Pause();
  TXNR_Connection* connection = transaction_ != nullptr ? transaction_->GetConnection() : nullptr;
  if (connection == nullptr) return;
  const mysql::TMySQLClient& client = XNR_AsMySQLConnection(connection).Client();
  const std::uint64_t statement = client.RunningStatement();
  if (statement == 0) return;
  const int generation = generation_.load();
  QTimer::singleShot(kPauseCancelMs, this, [this, &client, statement, generation] {
    // Only that statement of that run: the run stops before its next one by itself.
    if (!running_ || generation != generation_.load()) return;
    try {
      mysql::CancelRunningStatement(client, statement);
    } catch (const std::exception&) {
      // The pause stands; Reset and Stop still give up on the run.
    }
  });
}

std::function<void()> TDebugSession::CommandWork(TCommand command) {
  TMySQLDebugger* debugger = debugger_.get();
  switch (command) {
    case TCommand::Start:
    case TCommand::Restart:
      // The server keeps a finished, uncommitted run's transaction open for the next run.
      continues_finished_run_ = command == TCommand::Restart && can_commit_;
      editor_transaction_ = false;
      finished_reported_ = false;
      can_commit_ = false;
      return [debugger] { debugger->ResetExecute(); };
    case TCommand::Probe:
    case TCommand::Editor:
    case TCommand::Prepare:
    case TCommand::Open:
      break;  // they bring their own work
    case TCommand::StepOver:
      return [debugger] { debugger->StepOver(); };
    case TCommand::TraceInto:
      return [debugger] { debugger->TraceInto(); };
    case TCommand::Run:
      return [debugger] { debugger->Run(kRunToEnd); };
    case TCommand::StepOut:
      return [debugger] { debugger->Run(kRunStepOut); };
    case TCommand::RunToCursor: {
      // The active tab's routine at its caret line.
      TfrmDebugSingleProcedureFrame* frame = current_frame_;
      TDebugProcedure* routine = frame != nullptr ? frame->GetRoutine() : nullptr;
      const int line = frame != nullptr ? frame->CaretLine() : 0;
      return [debugger, routine, line] {
        if (routine != nullptr)
          debugger->RunToLine(routine, line);
        else
          debugger->Run(line);
      };
    }
  }
  return {};
}

void TDebugSession::RunCommand(TCommand command, std::optional<TCommand> then) {
  if (running_ || !HasDebugView()) return;
  std::function<void()> work = CommandWork(command);
  if (then) {
    work = [first = std::move(work), next = CommandWork(*then)] {
      first();
      next();
    };
  }
  // The active tab's watches are evaluated by the same job, after the command.
  auto [watch_work, show_watches] = WatchJob();
  if (watch_work) {
    work = [command_work = std::move(work), watch_work = std::move(watch_work)] {
      command_work();
      watch_work();
    };
  }
  if (TfrmDebugSingleProcedureFrame* frame = FindRoutineFrame(debugger_->CurrentProcedure))
    frame->ClearExecutionPoint();
  StartOnWorker(command, std::move(work), std::move(show_watches));
}

bool TDebugSession::RunProbe(std::function<void()> work, std::function<void()> done) {
  if (!CanEvaluate()) return false;
  return StartOnWorker(TCommand::Probe, std::move(work), std::move(done));
}

bool TDebugSession::StartOnWorker(TCommand command, std::function<void()> work,
                                  std::function<void()> done) {
  if (running_ || !HasDebugView()) return false;
  after_command_ = std::move(done);
  running_ = true;
  UpdateActions();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const int generation = generation_.load();
  runner_->Start([this, work = std::move(work), generation, command] {
    // The completion is posted however the command ends.
    struct TPostCompletion {
      std::function<void()> post;
      ~TPostCompletion() { post(); }
    } completion{[this, generation, command] {
      gui_calls_->Post([this, generation, command] { CommandDone(generation, command); });
    }};
    work();
  });
  return true;
}

void TDebugSession::CommandDone(int generation, TCommand command) {
  if (!running_ || generation != generation_.load()) return;
  if (command == TCommand::Editor) {
    try {
      runner_->Wait();
    } catch (...) {
      // The editor's work keeps its own error.
    }
    running_ = false;
    QApplication::restoreOverrideCursor();
    EditorJobDone();
    UpdateActions();
    emit CommandSettled();
    return;
  }
  std::exception_ptr error;
  try {
    runner_->Wait();
  } catch (...) {
    error = std::current_exception();
  }
  running_ = false;
  QApplication::restoreOverrideCursor();
  RunDisposals();
  const std::function<void()> after = std::move(after_command_);
  after_command_ = nullptr;
  const bool starting = command == TCommand::Start || command == TCommand::Prepare;
  if (command == TCommand::Prepare) HideWaitDialog();
  if (error) {
    QString text = ErrorText(error);
    const bool lost = IsLostConnection(error);
    if (lost) {
      can_commit_ = false;
      text += kLostConnectionNotice;
    }
    if (starting) text = kStartFailed + text;
    if (lost && EndLostRun(text)) {
      emit CommandSettled();
      return;
    }
    if (starting) {
      FailStart(text);
      emit CommandSettled();
      return;
    }
    ShowError(text);
  }
  // The start goes on (its dialogs, then the Start command), and says when it has settled.
  if (command == TCommand::Prepare) {
    if (after) after();
    return;
  }
  if (command == TCommand::Open) {
    UpdateActions();
    if (!error && after) after();
    // What follows may read on (the chosen routines after the list): settled once it has.
    if (!running_) emit CommandSettled();
    return;
  }
  if (command == TCommand::Probe) {
    // Nothing of the run moved: the views stay, values of variables may have changed. What
    // follows may start the next evaluation (Modify evaluates again).
    RefreshVariables();
    UpdateActions();
    if (!error && after) after();
    emit CommandSettled();
    return;
  }
  // The execution point shows in its routine's tab, whichever tab the user looked at.
  if (debugger_->Executing) ActivateRoutineTab(debugger_->CurrentProcedure);
  if (!error && after) after();
  RefreshViews();
  if (!error) ReportRoutineEnd();
  UpdateActions();
  emit CommandSettled();
}

QString TDebugSession::RoutineKind() const {
  const TDebugProcedure* routine = debugger_->OuterProcedure;
  switch (routine != nullptr ? routine->RoutineObjectType() : TXNR_ObjectType::Procedure) {
    case TXNR_ObjectType::Function:
      return QStringLiteral("Function");
    case TXNR_ObjectType::Trigger:
      return QStringLiteral("Trigger");
    default:
      return QStringLiteral("Procedure");
  }
}

void TDebugSession::ReportRoutineEnd() {
  if (!debugger_->Executing || !debugger_->IsFinished() || finished_reported_) return;
  finished_reported_ = true;
  if (debugger_->ExceptionPending()) {
    can_commit_ = false;
    // A server that does not answer the rollback has the link cut: it rolls back by itself.
    const std::exception_ptr cut =
        WithinAnswerLimit([this] { transaction_->RollbackIfConnected(); });
    const TExceptionInfo info = debugger_->GetExceptionInfo();
    const QString message = NumberedError(ToQString(info.ErrorCode), info.SQLState, info.Message);
    Notify(QStringLiteral("%1 was aborted because of an exception, changes have been rolled "
                          "back.\n\nException message:\n")
                   .arg(RoutineKind()) +
               message,
           mtWarning);
    if (cut) ShowServerError(cut);
    return;
  }
  can_commit_ = true;
  QString text = QStringLiteral("%1 Finished").arg(RoutineKind());
  if (TDebugProcedure* outermost = debugger_->OutermostInstance()) {
    const TResultRow outputs = RoutineOutputRow(*outermost);
    for (const auto& [name, value] : outputs) text += QStringLiteral("\n%1 = %2").arg(name, value);
  }
  Notify(text, mtInformation);
}

void TDebugSession::RefreshViews() {
  if (current_frame_ != nullptr) {
    if (!debugger_->Executing)
      current_frame_->ClearExecutionPoint();
    else
      current_frame_->ShowExecutionPoint(ExecutionPoint());
  }
  RefreshCallStack();
  RefreshVariables();
  RefreshBreakpoints();
  ShowWatches();
  RefreshHints();
}

const TDebugStatement* TDebugSession::ExecutionPoint() const {
  if (!debugger_->IsFinished()) return debugger_->CurrentStatement;
  // A run ended by an error stands where the error was raised (or the call it came through),
  // as its report says; a normal end stands at END.
  return debugger_->ExceptionPending() ? debugger_->GetExceptionInfo().Statement : nullptr;
}

void TDebugSession::RefreshVariables() {
  TCallStackItem* item = debugger_->Executing ? debugger_->GetCurrentCallStackItem() : nullptr;
  // The frame the user selected in the Call Stack, until the next step shows the top one.
  const int selected = panels_.CallStack->List()->currentRow();
  if (item != nullptr && selected > 0 && selected < debugger_->CallStack.Count())
    item = &debugger_->CallStack[selected];
  ShowFrameVariables(item);
}

void TDebugSession::RefreshCallStack() {
  const TDebugStatement* current = debugger_->Executing ? ExecutionPoint() : nullptr;
  panels_.CallStack->ShowCallStack(
      CallStackRows(debugger_->CallStack, current != nullptr ? current->GetLine() : -1));
}

void TDebugSession::RefreshBreakpoints() {
  std::vector<TBreakpointRow> rows;
  for (const auto& routine : debugger_->OpenObjects) {
    std::vector<TBreakpointRow> own = BreakpointRows(routine->RoutineName, routine->Breakpoints);
    rows.insert(rows.end(), own.begin(), own.end());
  }
  panels_.Breakpoints->RefreshBreakpoints(std::move(rows));
  if (current_frame_ != nullptr) current_frame_->ShowBreakpointMarks();
}

TfrmDebugSingleProcedureFrame* TDebugSession::FindRoutineFrame(
    const TDebugProcedure* routine) const {
  if (first_frame_ != nullptr && first_frame_->GetRoutine() == routine) return first_frame_;
  for (int i = 0; i < pages_.count(); ++i) {
    auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(pages_.widget(i));
    if (frame != nullptr && frame->GetRoutine() == routine) return frame;
  }
  return nullptr;
}

QWidget* TDebugSession::CreateRoutineTab(TDebugProcedure* routine) {
  auto* frame = new TfrmDebugSingleProcedureFrame(&pages_);
  LoadFrame(*frame, *routine);
  const int index = pages_.addTab(frame, RoutineCaption(*routine));
  if (routine->SourceObject != nullptr)
    pages_.setTabIcon(index, ApplicationImage(ImageOf(routine->SourceObject)));
  // The tab stays, with the source and the parser's messages to read.
  if (frame->HasParseErrors())
    Notify(QStringLiteral("Parser found errors, this routine cannot be debugged."), mtError);
  return frame;
}

void TDebugSession::ActivateRoutineTab(TDebugProcedure* routine) {
  if (routine == nullptr) return;
  TfrmDebugSingleProcedureFrame* frame = FindRoutineFrame(routine);
  if (frame == nullptr) {
    CreateRoutineTab(routine);
    frame = FindRoutineFrame(routine);
  }
  current_frame_ = frame;
  pages_.setCurrentWidget(frame == first_frame_ ? &first_page_ : static_cast<QWidget*>(frame));
}

void TDebugSession::ShowExecutionPoint() {
  if (running_ || !HasDebugView()) return;
  ActivateRoutineTab(debugger_->CurrentProcedure);
  RefreshViews();
}

void TDebugSession::ToggleBreakpoint() {
  if (running_ || current_frame_ == nullptr || current_frame_->GetRoutine() == nullptr) return;
  try {
    debugger_->ToggleBreakpoint(current_frame_->GetRoutine(), current_frame_->CaretLine());
  } catch (const std::exception&) {
    ShowError(ErrorText(std::current_exception()));
  }
  RefreshBreakpoints();
}

bool TDebugSession::InterruptAndWait(bool wait_window) {
  if (!running_) return true;
  const QDeadlineTimer deadline(kGiveUpMs);
  interrupt_error_.clear();
  try {
    // The editor's statement is no command of the debugger: its pause would stop the next one.
    if (editor_job_)
      transaction_->GetConnection()->CancelRunningStatement();
    else
      debugger_->Interrupt();
  } catch (const std::exception&) {
    // The pause it asked for still stops the run before its next statement.
    interrupt_error_ = ErrorText(std::current_exception());
  }
  if (wait_window) ShowWaitDialog({}, QStringLiteral("Interrupting the running statement..."));
  // No events meanwhile: nothing may act on the session while the command winds down.
  while (!runner_->Finished() && !deadline.hasExpired()) QThread::msleep(5);
  if (wait_window) HideWaitDialog();
  if (!runner_->Finished()) return false;
  SettleInterruptedCommand();
  return true;
}

bool TDebugSession::EndRunningCommand() {
  if (InterruptAndWait(true)) return true;
  QString text = QStringLiteral(
                     "The running statement did not end within %1 seconds of the interrupt. "
                     "Debugging goes on as it is: the run stops before its next statement once "
                     "the server answers.")
                     .arg(kGiveUpMs / 1000);
  if (!interrupt_error_.isEmpty())
    text += QStringLiteral("\n\nThe interrupt failed: ") + interrupt_error_;
  Notify(text, mtWarning);
  return false;
}

void TDebugSession::CutOffRunningCommand() {
  if (!running_) return;
  // The worker waits for the server's answer: without the link that wait ends at once, and the
  // worker's next statements fail as on a lost connection, so it can be joined.
  try {
    if (transaction_ != nullptr && transaction_->GetConnection() != nullptr)
      transaction_->GetConnection()->AbortConnection();
  } catch (const std::exception&) {
    // A connection that cannot be cut off is waited for.
  }
  SettleInterruptedCommand();
}

void TDebugSession::SettleInterruptedCommand() {
  try {
    runner_->Wait();
  } catch (...) {
    // The command ends here on purpose: no report of it.
  }
  running_ = false;
  ++generation_;  // its completion and late events are dropped
  QApplication::restoreOverrideCursor();
  // The editor still hears how its statement ended.
  if (editor_job_) EditorJobDone();
  RunDisposals();
}

void TDebugSession::ClearPanels() {
  panels_.Variables->Clear();
  panels_.CallStack->Clear();
  panels_.Messages->Clear();
  panels_.LastStatement->Clear();
}

void TDebugSession::ResetExecution() {
  if (!HasDebugView() || !EndRunningCommand()) return;
  if (const std::exception_ptr error = ResetRun()) ShowServerError(error);
}

std::exception_ptr TDebugSession::ResetRun() {
  ++generation_;
  can_commit_ = false;
  finished_reported_ = false;
  const std::exception_ptr error = WithinAnswerLimit([this] { debugger_->AbortExecute(); });
  ClearPanels();
  panels_.Results->Clear();
  current_frame_ = first_frame_;
  if (first_frame_ != nullptr) {
    pages_.setCurrentWidget(&first_page_);
    first_frame_->ClearExecutionMarks();
  }
  for (int i = 0; i < pages_.count(); ++i)
    if (auto* frame = qobject_cast<TfrmDebugSingleProcedureFrame*>(pages_.widget(i)))
      frame->ClearExecutionMarks();
  RefreshVariables();
  UpdateActions();
  return error;
}

void TDebugSession::Reset() {
  if (!HasDebugView() || !ConfirmRunEnd(QStringLiteral("Reset execution?"))) return;
  ResetExecution();
}

void TDebugSession::Stop() {
  if (!ConfirmEnd(QStringLiteral("Do you want to stop debugging the current routine?"))) return;
  CloseDebugView();
}

void TDebugSession::CloseDebugViewAtExit() {
  if (!HasDebugView()) return;
  if (!InterruptAndWait(true)) CutOffRunningCommand();
  CloseView();
}

void TDebugSession::CloseDebugView() {
  if (!HasDebugView() || !EndRunningCommand()) return;
  TXNR_Connection* connection = transaction_->GetConnection();
  const bool was_lost = connection == nullptr || connection->IsLost();
  const std::exception_ptr error = CloseView();
  // On a connection lost before, what failed on the way is no news.
  if (was_lost || !error) return;
  if (!connection->IsLost()) {
    ShowError(ErrorText(error));
    return;
  }
  // A server that stopped answering on the way had the link cut off here: its registration is
  // let go as after a run that lost it.
  const QString report = ErrorText(error) + kLostConnectionNotice;
  if (OnConnectionLost) OnConnectionLost(connection);
  ShowError(report);
}

std::exception_ptr TDebugSession::CloseView() {
  std::exception_ptr error = ResetRun();
  for (const auto& routine : debugger_->OpenObjects) {
    try {
      kept_breakpoints_.Keep(*routine);
    } catch (const std::exception&) {
      // A routine whose text cannot be read keeps nothing.
    }
  }
  try {
    debugger_->DeleteAllBreakpoints();
    debugger_->StopDebugger();
  } catch (const std::exception&) {
    ShowError(ErrorText(std::current_exception()));
  }
  panels_.Breakpoints->RefreshBreakpoints({});
  ClearPanels();
  if (panels_.Watches != nullptr) panels_.Watches->Clear();
  // The additional routines' tabs go with the view; a reset keeps them.
  for (int i = pages_.count() - 1; i >= 0; --i) {
    QWidget* page = pages_.widget(i);
    if (page != &first_page_) {
      pages_.removeTab(i);
      page->deleteLater();
    }
  }
  if (first_frame_ != nullptr) {
    first_frame_->SetRoutine(nullptr);
    first_frame_->hide();
    first_frame_->deleteLater();
    first_frame_ = nullptr;
  }
  current_frame_ = nullptr;
  const int first = pages_.indexOf(&first_page_);
  pages_.setTabText(first, QStringLiteral("(routine)"));
  pages_.setTabIcon(first, {});
  RunDisposals();
  // The session leaves the connection as it found it: no transaction, autocommit on.
  const std::exception_ptr restore = WithinAnswerLimit([this] {
    transaction_->RollbackIfConnected();
    try {
      if (transaction_->GetConnection() != nullptr &&
          transaction_->GetConnection()->GetConnected())
        transaction_->SetAutoCommit(true);
    } catch (const std::exception&) {
      // A lost connection has nothing left to restore.
    }
  });
  if (!error) error = restore;
  transaction_.reset();
  schema_ = nullptr;
  can_commit_ = false;
  editor_transaction_ = false;
  parse_errors_ = false;
  UpdateActions();
  return error;
}

void TDebugSession::Commit() {
  EndTransaction(true);
}

void TDebugSession::Rollback() {
  EndTransaction(false);
}

void TDebugSession::EndTransaction(bool commit) {
  if (!can_commit_ || running_) return;
  const QString done = commit ? QStringLiteral("committed") : QStringLiteral("rolled back");
  // Bounded: a server that does not answer has the link cut (and rolls back, unless its commit
  // went through first) rather than holding the window.
  const std::exception_ptr error = WithinAnswerLimit([this, commit] {
    if (commit)
      transaction_->Commit();
    else
      transaction_->Rollback();
  });
  if (!error) {
    can_commit_ = false;
    editor_transaction_ = false;
    TellTransactionEnded(commit);
  } else {
    ShowServerError(error, QStringLiteral("The transaction could not be %1: ").arg(done), commit);
  }
  UpdateActions();
}

void TDebugSession::TellTransactionEnded(bool committed) {
  panels_.Messages->AddMessage(
      {-1, QStringLiteral("Transaction"),
       QStringLiteral("The debugging transaction was %1.")
           .arg(committed ? QStringLiteral("committed") : QStringLiteral("rolled back"))});
}

void TDebugSession::ShowServerError(const std::exception_ptr& error, const QString& before,
                                    bool committing) {
  QString text = before + ErrorText(error);
  if (!IsLostConnection(error)) {
    ShowError(text);
    return;
  }
  can_commit_ = false;
  text += committing ? kCommitUnknownNotice : kLostConnectionNotice;
  if (!EndLostRun(text)) ShowError(text);
}

bool TDebugSession::EndLostRun(const QString& report) {
  if (!OnConnectionLost || !HasDebugView()) return false;
  TXNR_Connection* connection = transaction_->GetConnection();
  // Nothing of the run is left to keep: the server ended the session and rolled back.
  CloseDebugView();
  if (HasDebugView()) return false;
  OnConnectionLost(connection);
  ShowError(report);
  return true;
}

bool TDebugSession::EndOnLostConnection(const QString& report) {
  if (running_ || !HasDebugView()) return false;
  can_commit_ = false;
  return EndLostRun(report);
}

bool TDebugSession::IsDebuggingConnection(const TXNR_Connection* connection) const {
  return HasDebugView() && connection != nullptr && transaction_->GetConnection() == connection;
}

bool TDebugSession::WaitIdle(int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (running_ && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (running_) QThread::msleep(1);
  }
  return !running_;
}

void TDebugSession::ShowError(const QString& text) {
  Notify(text, mtError);
}

void TDebugSession::UpdateActions() {
  const bool view = HasDebugView();
  const bool idle = view && !running_ && !parse_errors_;
  // A run broken off mid-statement cannot go on: only a reset (or a new start) helps.
  const bool can_step = idle && !debugger_->IsBroken();
  for (const char* name :
       {"aDebugRun", "aDebugRunToCursor", "aDebugStepOver", "aDebugTraceInto", "aDebugStepOut"})
    actions_.Get(QLatin1String(name))->setEnabled(can_step);
  for (const char* name : {"aDebugShowExecutionPoint", "aDebugToggleBreakpoint"})
    actions_.Get(QLatin1String(name))->setEnabled(idle);
  actions_.Get(QStringLiteral("aDebugReset"))->setEnabled(view && !parse_errors_);
  actions_.Get(QStringLiteral("aDebugStop"))->setEnabled(view);
  // Pause shares F9 with Run: only one of them is enabled at a time.
  actions_.Get(QStringLiteral("aDebugPause"))->setEnabled(view && running_ && !editor_job_);
  actions_.Get(QStringLiteral("aCommit"))->setEnabled(view && !running_ && can_commit_);
  actions_.Get(QStringLiteral("aRollback"))->setEnabled(view && !running_ && can_commit_);
  actions_.Get(QStringLiteral("aOpen"))->setEnabled(idle);
  for (const char* name : {"aDebugEvaluate", "aDebugAddWatch"})
    actions_.Get(QLatin1String(name))->setEnabled(CanEvaluate());
  if (evaluate_dialog_) evaluate_dialog_->SetAvailable(CanEvaluate());
  emit StateChanged();
}

}  // namespace quelmo
