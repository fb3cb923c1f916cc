/*
 * Acts as the root block of a debugged routine and keeps the state its statements share: the
 * diagnostics area, the row counter, counters such as ROW_COUNT, and the current exception.
 * BeginStatement marks the statement about to run. Conditions it raises go through PushCondition,
 * which empties the area for the first of them; an error passes from HandleException through
 * RaiseCondition to ChooseHandler, which looks for the handler to run next. The flag
 * statement_raised_ says whether the area belongs to the running statement, and much of the code
 * here depends on it. Token scans at the top decide which texts use tables.
 */
#include "debugger/debug_procedure.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "debugger/call_checks.h"
#include "debugger/data_statements.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debugger.h"
#include "debugger/debug_routines.h"
#include "debugger/flow_statements.h"
#include "debugger/signal_statements.h"
#include "debugger/text_memo.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "foundation/qualified_name.h"
#include "foundation/token_string.h"
#include "foundation/tokenizer.h"

namespace quelmo {

namespace {

// Whether a statement on tables' definitions names one: CREATE/DROP/ALTER [TEMPORARY] TABLE,
// TRUNCATE, RENAME, LOCK and the maintenance statements, an index's CREATE and DROP.
bool NamesTableDefinition(const TTokenString& tokens, int first) {
  // TRUNCATE counts by itself, as the word TABLE is optional after it; the other verbs count only
  // with an object word behind their modifiers.
  if (tokens.IsTokenValue(first, "TRUNCATE")) return true;
  if (!tokens.IsTokenOneOf(first, {"CREATE", "DROP", "ALTER", "RENAME", "LOCK", "ANALYZE",
                                   "CHECK", "CHECKSUM", "OPTIMIZE", "REPAIR"})) {
    return false;
  }
  // Modifiers are skipped in any number and order: CREATE OR REPLACE TEMPORARY TABLE moves on from
  // OR to TABLE and counts, while CREATE VIEW stops at VIEW and does not.
  int object = first + 1;
  while (tokens.IsTokenOneOf(object, {"OR", "REPLACE", "TEMPORARY", "ONLINE", "IGNORE", "UNIQUE",
                                      "FULLTEXT", "SPATIAL", "NO_WRITE_TO_BINLOG", "LOCAL"})) {
    ++object;
  }
  return tokens.IsTokenOneOf(object, {"TABLE", "TABLES", "INDEX"});
}

// Whether a FROM names a table: any FROM but FROM DUAL outside parentheses (SHOW ... FROM,
// DELETE FROM), inside them only a subquery's, so that TRIM(... FROM ...),
// EXTRACT(... FROM ...) and SUBSTRING(... FROM ...) name none.
bool ReadsFromTable(const TTokenString& tokens) {
  // One flag for the outermost level and one per open parenthesis, telling whether a SELECT was
  // seen there. In (SELECT TRIM('x' FROM a)) the FROM stands in TRIM's parentheses, whose flag is
  // false, so it names no table.
  std::vector<bool> select_at_depth{false};
  for (int i = 0; i < tokens.Count(); ++i) {
    if (tokens.IsTokenValue(i, "(")) {
      select_at_depth.push_back(false);
    } else if (tokens.IsTokenValue(i, ")")) {
      // The outermost entry stays even with a surplus closing parenthesis, because back() needs a
      // non-empty vector.
      if (select_at_depth.size() > 1) select_at_depth.pop_back();
    } else if (tokens[i].Kind() != TokenKind::Word) {
      // A token of another kind that happens to read SELECT or FROM is not taken for the keyword.
      continue;
    } else if (tokens.IsTokenValue(i, "SELECT")) {
      select_at_depth.back() = true;
    } else if (tokens.IsTokenValue(i, "FROM") && !tokens.IsTokenValue(i + 1, "DUAL") &&
               (select_at_depth.size() == 1 || select_at_depth.back())) {
      return true;
    }
  }
  return false;
}

// Runs `read` over the text's tokens, white space and comments left out. The routine's texts
// are asked again at every step: each thread keeps the answers.
template <typename Read>
bool ReadTokens(TTextMemo<bool>& answers, std::string_view sql, Read read) {
  return *answers.Get(sql, [&] {
    const auto tokenizer = TDebugRoutines::GetRoutinesClass().CreateTokenizer(std::string(sql));
    return read(TTokenString(*tokenizer, tsoSkipWhiteSpace | tsoSkipComments));
  });
}

}  // namespace

bool UsesTables(std::string_view sql) {
  // Kept apart from the memo in HasTableSubquery, because the same text can have another answer
  // there: only this function also counts data-changing verbs and table definitions.
  thread_local TTextMemo<bool> answers;
  return ReadTokens(answers, sql, [](const TTokenString& tokens) {
    int first = 0;
    while (tokens.IsTokenValue(first, "(")) ++first;
    return tokens.IsTokenOneOf(first, {"INSERT", "UPDATE", "DELETE", "REPLACE"}) ||
           NamesTableDefinition(tokens, first) || ReadsFromTable(tokens);
  });
}

std::uint64_t NextConditionSerial() {
  // Unique within the process: an area holds copies of other instances' conditions.
  static std::atomic<std::uint64_t> serials{0};
  // Incremented before it is returned, so the first serial given out is 1.
  return ++serials;
}

bool HasTableSubquery(std::string_view expression) {
  thread_local TTextMemo<bool> answers;
  return ReadTokens(answers, expression, ReadsFromTable);
}

TDebugProcedure::TDebugProcedure() : TDebugBeginEndBlock(nullptr, "", "") {}

TDebugProcedure::~TDebugProcedure() = default;

// The routine takes ownership, and Reset goes through this list to reset the statements.
void TDebugProcedure::Own(std::unique_ptr<TInterpretedDebugStatement> statement) {
  statements_.push_back(std::move(statement));
}

// Prepares the routine for another run. shown_serial_ is left alone: serials keep growing across
// the process, so conditions of the next run still lie above it.
void TDebugProcedure::Reset() {
  TDebugBeginEndBlock::Reset();
  for (const auto& statement : statements_) statement->Reset();
  ClearException();
  ClearDiagnostics();
  row_counter_.Start();
  statement_raised_ = false;
  // The names stay in the map, so a counter set in an earlier run reads as 0 afterwards, not as
  // missing.
  for (auto& [name, value] : special_variables_) value = 0;
  executing_ = nullptr;
  Session = {};
  ReturnReached = false;
  uses_found_rows_.reset();
}

void TDebugProcedure::AssignExpression(TDebugVariable& variable, std::string_view expression) {
  TSqlValue value;
  try {
    value = Evaluate(expression, &variable);
  } catch (const EDebuggerServerRuntimeError& error) {
    // An error during evaluation leaves the variable NULL, while one that FailsBeforeEvaluation
    // recognises leaves its old value. Both go on to the caller.
    if (!FailsBeforeEvaluation(error)) variable.Value = TSqlValue::Null();
    throw;
  }
  AssignDebugVariable(*this, variable, value, SqlMode);
}

TInterpretedDebugStatement* TDebugProcedure::Step() {
  TInterpretedDebugStatement* next = TDebugBeginEndBlock::Step();
  // A null step with no exception and no RETURN reached means the body ran off its end, which is
  // an error only for a function. It is raised at the routine itself, so the handler search begins
  // at the routine's parent and does not ask the handlers its own block declares.
  if (next != nullptr || HasException() || ReturnReached ||
      !HasVariableOfKind(*this, TDebugVariableKind::FunctionResult)) {
    return next;
  }
  return HandleException(EDebuggerServerRuntimeError(
                             1321, "2F005", "FUNCTION " + RoutineName + " ended without RETURN"),
                         this);
}

// Has to come before the statement's work: FindVariable starts its search at executing_, and the
// cleared flag makes the first condition raised replace those of earlier statements.
void TDebugProcedure::BeginStatement(TInterpretedDebugStatement* statement) {
  executing_ = statement;
  statement_raised_ = false;
  row_counter_.StatementBegins(statement);
}

void TDebugProcedure::BeginTableStatement(std::string_view sql) {
  // A statement that uses no table leaves the earlier conditions readable; one that does empties
  // the area even if it raises nothing itself.
  if (!UsesTables(sql)) return;
  ClearDiagnostics();
  row_counter_.AreaEmptied(true);
}

std::int64_t TDebugProcedure::ServerRow() {
  return row_counter_.Value([this](const std::string& read) { return ReadRowCounter(read); });
}

void TDebugProcedure::CountRows(std::string_view text, std::int64_t rows, std::string_view sql) {
  CountDataStatement(row_counter_, text, rows, SubStatementContext(*this) != nullptr,
                     ReadAgain(text, sql));
}

namespace {

// Whether the routine's statements may empty its diagnostics area: read tables, call routines,
// raise conditions. One that only computes (SET, IF, RETURN of expressions) leaves it alone.
bool MayEmptyArea(TDebugProcedure& routine) {
  // The routine's text decides, not the path taken: a table read in a branch that did not run
  // counts too.
  for (TInterpretedDebugStatement* statement : routine.GetStatements()) {
    if (dynamic_cast<TDebugRowCountStatement*>(statement) != nullptr ||
        dynamic_cast<TDebugCursorStatement*>(statement) != nullptr ||
        dynamic_cast<TDebugBaseExceptionStatement*>(statement) != nullptr ||
        HasTableSubquery(statement->Text) || HasTableSubquery(statement->Expression)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Tells the row counter that a routine run by the server may have emptied the area. Only a routine
// open in the debugger can be examined, an unqualified name being looked up in this routine's
// schema; without a debugger or an open routine the area counts as emptied.
void TDebugProcedure::ServerRanRoutine(std::string_view written, TXNR_ObjectType type) {
  TDebugProcedure* open = nullptr;
  if (Debugger != nullptr) {
    const TQualifiedName name = SplitQualifiedName(written);
    open = Debugger->FindOpenProcedure(name.Name, name.Schema.empty() ? SchemaName : name.Schema,
                                       type);
  }
  if (open != nullptr && !MayEmptyArea(*open)) return;
  row_counter_.AreaEmptied(false);
}

std::optional<std::int64_t> TDebugProcedure::StoreRow(const TDebugVariable& /*variable*/,
                                                      TDebugStoreKind kind) {
  switch (kind) {
    case TDebugStoreKind::RowValue:
    case TDebugStoreKind::OutermostArgument:
      return std::nullopt;
    case TDebugStoreKind::Argument:
      // An argument takes its row from the routine ArgumentsFrom points to. Without one it falls
      // through to this routine's counter, as assignments and fetched values do.
      if (ArgumentsFrom != nullptr) return ArgumentsFrom->ServerRow();
      break;
    case TDebugStoreKind::Assignment:
    case TDebugStoreKind::Fetched:
      break;
  }
  return ServerRow();
}

std::size_t TDebugProcedure::StatementConditionCount() const {
  // Conditions left by an earlier statement count as none, so loops up to this count do not handle
  // them a second time.
  return statement_raised_ ? Diagnostics.size() : 0;
}

void TDebugProcedure::DropStatementConditions(
    const std::function<bool(const TDebugCondition&)>& dropped) {
  // What an earlier statement left is not the running statement's to drop.
  if (!statement_raised_) return;
  std::erase_if(Diagnostics,
                [&](const TDebugRaisedCondition& raised) { return dropped(raised.Condition); });
}

// The conditions, the flag, the generation and the row counter belong together: with the
// conditions alone restored, PushCondition could misjudge whose they are and clear them or add to
// them wrongly.
TDebugProcedure::TDiagnosticsState TDebugProcedure::SaveDiagnostics() const {
  return {Diagnostics, statement_raised_, diagnostics_generation_, row_counter_};
}

TXNR_ObjectType TDebugProcedure::RoutineObjectType() const {
  if (IsTrigger()) return TXNR_ObjectType::Trigger;
  // A function is recognised by its FunctionResult variable; whatever is neither that nor a
  // trigger is a procedure.
  const bool function = std::any_of(Variables.begin(), Variables.end(), [](const auto& variable) {
    return variable->Kind == TDebugVariableKind::FunctionResult;
  });
  return function ? TXNR_ObjectType::Function : TXNR_ObjectType::Procedure;
}

void TDebugProcedure::RestoreDiagnostics(TDiagnosticsState state) {
  Diagnostics = std::move(state.Conditions);
  statement_raised_ = state.FromRunningStatement;
  // The saved generation returns as well, so the area compares as unchanged since the save.
  diagnostics_generation_ = state.Generation;
  row_counter_ = std::move(state.RowCounter);
}

void TDebugProcedure::ClearDiagnostics() {
  Diagnostics.clear();
  ++diagnostics_generation_;
}

// Serials pick out single entries even when two conditions share number and text. The generation
// moves only if something was removed, so serials not in the area change nothing.
void TDebugProcedure::RemoveConditions(const std::vector<std::uint64_t>& serials) {
  const auto removed = std::erase_if(Diagnostics, [&](const TDebugRaisedCondition& raised) {
    return std::find(serials.begin(), serials.end(), raised.Serial) != serials.end();
  });
  if (removed > 0) ++diagnostics_generation_;
}

// Claims the area for the running statement without emptying it, so the next PushCondition adds to
// what is there.
void TDebugProcedure::AppendToDiagnostics() {
  statement_raised_ = true;
  ++diagnostics_generation_;
}

void TDebugProcedure::JoinDiagnostics(const TDebugRaisedCondition& kept) {
  // Must precede PushCondition, which would otherwise clear the area if the statement had raised
  // nothing yet. Only the message is compared, so an equal text is not added twice.
  AppendToDiagnostics();
  const bool present = std::any_of(Diagnostics.begin(), Diagnostics.end(), [&](const auto& raised) {
    return raised.Condition.Message == kept.Condition.Message;
  });
  if (!present) PushCondition(kept);
}

std::vector<TDebugRaisedCondition> TDebugProcedure::ReturnConditions() const {
  // Only a RETURN that raised conditions itself hands them on; conditions from earlier statements
  // stay behind.
  if (!statement_raised_ || dynamic_cast<TDebugReturnStatement*>(executing_) == nullptr) return {};
  return Diagnostics;
}

void TDebugProcedure::RaiseCallConditions(const std::vector<TDebugRaisedCondition>& conditions,
                                          bool replace) {
  // Replacing takes the list over as it is, serials included and without applying MaxErrorCount;
  // an empty list leaves an empty area that no statement claims. Otherwise each condition goes
  // through PushCondition, with its limit and a new serial.
  if (replace) {
    ClearDiagnostics();
    row_counter_.AreaEmptied(false);
    statement_raised_ = !conditions.empty();
    Diagnostics = conditions;
    return;
  }
  for (const TDebugRaisedCondition& condition : conditions) PushCondition(condition);
}

bool TDebugProcedure::PushCondition(const TDebugRaisedCondition& condition) {
  // The user's max_error_count decides, also for a SIGNAL before any statement reached the
  // server.
  KnowUserSession();
  // The first condition of a statement displaces those of earlier statements; the following ones
  // are added to it.
  if (!statement_raised_) {
    ClearDiagnostics();
    row_counter_.AreaEmptied(false);
    statement_raised_ = true;
  }
  // With a limit of 2 the third condition is refused. The area has been claimed by then, so with a
  // limit of 0 the old conditions are gone although the new one is not kept.
  if (Diagnostics.size() >= Session.MaxErrorCount) return false;
  Diagnostics.push_back(condition);
  // The stored copy gets its own serial, so that removing or showing it does not confuse it with
  // the condition it was copied from.
  Diagnostics.back().Serial = NextConditionSerial();
  return true;
}

std::string TDebugProcedure::PrepareText(std::string_view text) {
  return TDebugRoutines::GetRoutinesClass().PrepareExpression(*this, text);
}

// Searches the statements once and remembers the answer until Reset. It is a plain text search, so
// FOUND_ROWS inside a string literal counts too, which only means that a count is kept without
// need.
bool TDebugProcedure::UsesFoundRows() {
  if (!uses_found_rows_) {
    uses_found_rows_ = false;
    for (TInterpretedDebugStatement* statement : FlattenStatements(this)) {
      // A block's Text is its first source line, for the user; its statements hold the SQL.
      if (dynamic_cast<TDebugStatementBlock*>(statement) != nullptr) continue;
      if (UpperAscii(statement->Text).find("FOUND_ROWS") != std::string::npos ||
          UpperAscii(statement->Expression).find("FOUND_ROWS") != std::string::npos) {
        uses_found_rows_ = true;
        break;
      }
    }
  }
  return *uses_found_rows_;
}

// A counter the other routine has not set leaves this one's value alone. If the other uses
// FOUND_ROWS, this routine must keep the count up to date as well, even if its own statements do
// not mention it.
void TDebugProcedure::TakeCountersFrom(TDebugProcedure& other) {
  for (const char* counter : {"ROW_COUNT", "FOUND_ROWS"}) {
    if (const auto value = other.GetSpecialVariable(counter)) SetSpecialVariable(counter, *value);
  }
  if (other.UsesFoundRows()) uses_found_rows_ = true;
}

void TDebugProcedure::AfterRowsSelected(std::optional<std::int64_t> found_rows) {
  // Spares routines that do not mention FOUND_ROWS the extra query below.
  if (!UsesFoundRows()) return;
  if (!found_rows) {
    // Without a count from the caller the session is asked, which has to happen before another
    // SELECT changes its answer.
    const TDebugStatementResult result = RunDataStatement("SELECT FOUND_ROWS()");
    found_rows = result.ResultSets.at(0).Rows.at(0).at(0).AsInt64();
  }
  SetSpecialVariable("FOUND_ROWS", *found_rows);
}

void TDebugProcedure::DoOutputResults(const TDebugResultSet& result) {
  if (OnOutputResults) OnOutputResults(*this, result);
}

void TDebugProcedure::AfterStatementExecuted(TInterpretedDebugStatement* statement) {
  if (OnExecuteDML) OnExecuteDML(*this, statement);
  if (auto* counting = dynamic_cast<TDebugRowCountStatement*>(statement)) {
    // A statement without a count leaves ROW_COUNT as the previous one set it.
    if (!counting->RowCount) return;
    SetSpecialVariable("ROW_COUNT", *counting->RowCount);
    // What the routine's statements changed (or selected INTO) adds up to its CALL's own count.
    if (*counting->RowCount > 0) {
      // Only positive counts are added, so the -1 of a statement that returned rows does not lower
      // the sum: counts of 3, -1 and 2 make 5.
      SetSpecialVariable(kCallRowCount,
                         GetSpecialVariable(kCallRowCount).value_or(0) + *counting->RowCount);
    }
  }
}

TInterpretedDebugStatement* TDebugProcedure::HandleException(
    const EDebuggerServerRuntimeError& error, TInterpretedDebugStatement* statement) {
  // Comes first so that the user reads the statement's warnings ahead of the error that ended it.
  ShowStatementConditions(statement);
  TDebugRaisedCondition raised;
  raised.Condition = {TDebugConditionLevel::Error, error.ErrorNumber(), error.SqlState(),
                      error.ErrorText()};
  ExceptionInfo.ExceptionClass = "EDebuggerServerRuntimeError";
  // A statement that failed leaves ROW_COUNT() at -1, whatever its kind (a SET, an IF, a CLOSE).
  SetSpecialVariable("ROW_COUNT", -1);
  return RaiseCondition(raised, statement, ExceptionInfo.ExceptionClass);
}

TDebugExceptionHandler* TDebugProcedure::RaiseCondition(const TDebugRaisedCondition& condition,
                                                        TInterpretedDebugStatement* statement,
                                                        const std::string& exception_name) {
  const bool kept = PushCondition(condition);
  const TDebugCondition& raised = condition.Condition;
  if (raised.Level == TDebugConditionLevel::Error) {
    // SetException builds its message from SQLState and ErrorCode, so both are filled in before
    // the call. An error goes on to the handler search even when the area had no room for it.
    ExceptionInfo.SQLState = raised.SqlState;
    ExceptionInfo.ErrorCode = std::to_string(raised.Number);
    SetException(exception_name, raised.Message, statement);
  } else if (!kept) {
    // A warning the area has no room for reaches no handler, as on the server.
    return nullptr;
  }
  return ChooseHandler(condition, statement);
}

TDebugExceptionHandler* TDebugProcedure::WarningHandler(TInterpretedDebugStatement* statement) {
  ShowStatementConditions(statement);
  // Conditions are tried in the order they were raised, and the first one with a handler wins.
  // Errors are passed over here, as they reach their handler through RaiseCondition.
  for (std::size_t i = 0; i < StatementConditionCount(); ++i) {
    if (Diagnostics[i].Condition.Level == TDebugConditionLevel::Error) continue;
    // Copied: choosing a handler keeps the condition while the diagnostics area changes.
    const TDebugRaisedCondition condition = Diagnostics[i];
    if (TDebugExceptionHandler* handler = ChooseHandler(condition, statement)) return handler;
  }
  return nullptr;
}

// Walks outwards from the raising statement's parent and activates the first matching handler. For
// a statement in the body of a handler declared in block B, itself inside block A: the body's own
// block is asked, the handler sets the flag, B is skipped and clears it, then A is asked. Null
// means that no block around handles the condition.
TDebugExceptionHandler* TDebugProcedure::ChooseHandler(const TDebugRaisedCondition& condition,
                                                       TInterpretedDebugStatement* raising) {
  bool in_handler_body = false;
  for (TInterpretedDebugStatement* around = raising ? raising->Parent : nullptr; around != nullptr;
       around = around->Parent) {
    if (dynamic_cast<TDebugExceptionHandler*>(around) != nullptr) {
      in_handler_body = true;  // the block declaring that handler does not handle it
      continue;
    }
    auto* block = dynamic_cast<TDebugBeginEndBlock*>(around);
    if (block == nullptr) continue;
    if (in_handler_body) {
      in_handler_body = false;
      continue;
    }
    if (TDebugExceptionHandler* handler = block->FindHandler(condition.Condition)) {
      handler->Activate(condition, raising);
      return handler;
    }
  }
  return nullptr;
}

void TDebugProcedure::SetException(const std::string& name, const std::string& message,
                                   TInterpretedDebugStatement* statement) {
  ExceptionInfo.ExceptionName = name;
  ExceptionInfo.Message = message;
  ExceptionInfo.Statement = statement;
  const std::string trimmed(TrimBlanks(message));
  // The prefix needs both parts: SQLSTATE 23000 and number 1062 with the text "Duplicate entry"
  // show as 23000/1062: Duplicate entry.
  if (!ExceptionInfo.SQLState.empty() && !ExceptionInfo.ErrorCode.empty()) {
    DoMessage(statement, "Exception",
              ExceptionInfo.SQLState + "/" + ExceptionInfo.ErrorCode + ": " + trimmed);
  } else {
    DoMessage(statement, "Exception", trimmed);
  }
}

void TDebugProcedure::ShowStatementConditions(TInterpretedDebugStatement* statement) {
  // Serials grow: a condition is shown once, also when a later statement hands it on.
  std::uint64_t newest = shown_serial_;
  for (std::size_t i = 0; i < StatementConditionCount(); ++i) {
    const TDebugRaisedCondition& raised = Diagnostics[i];
    // Compared with the mark from before the loop, not with `newest`: otherwise a lower serial
    // standing later in the area would be left out. Errors are skipped because SetException
    // reports them.
    if (raised.Serial <= shown_serial_ || raised.Condition.Level == TDebugConditionLevel::Error)
      continue;
    newest = std::max(newest, raised.Serial);
    const TDebugCondition& condition = raised.Condition;
    DoMessage(statement, "Warning",
              std::string(condition.Level == TDebugConditionLevel::Note ? "Note " : "Warning ") +
                  std::to_string(condition.Number) + ": " + condition.Message);
  }
  shown_serial_ = newest;
}

void TDebugProcedure::ClearException() {
  ExceptionInfo.ExceptionName.clear();
  ExceptionInfo.SQLState.clear();
  ExceptionInfo.ErrorCode.clear();
  ExceptionInfo.Message.clear();
  ExceptionInfo.Statement = nullptr;
}

// Copies the texts only; Statement and ExceptionClass keep what they had.
void TDebugProcedure::SetExceptionFields(const TExceptionInfo& info) {
  ExceptionInfo.ExceptionName = info.ExceptionName;
  ExceptionInfo.Message = info.Message;
  ExceptionInfo.SQLState = info.SQLState;
  ExceptionInfo.ErrorCode = info.ErrorCode;
}

void TDebugProcedure::DoMessage(TDebugStatement* statement, const std::string& kind,
                                const std::string& text) {
  if (OnMessage) OnMessage(*this, statement, kind, text);
}

void TDebugProcedure::SetSpecialVariable(std::string_view name, std::int64_t value) {
  // Stored in upper case, as GetSpecialVariable looks names up, so row_count and ROW_COUNT are one
  // entry.
  special_variables_[UpperAscii(name)] = value;
}

std::optional<std::int64_t> TDebugProcedure::GetSpecialVariable(std::string_view name) const {
  // AUTOCOMMIT and the two condition counts are worked out at each call, ahead of the map, so a
  // value stored under one of these names is not read.
  if (SameTextAscii(name, "AUTOCOMMIT")) return Session.Autocommit ? 1 : 0;
  // The counts of the routine's own area, not of the session's last statement.
  const bool errors = SameTextAscii(name, "ERROR_COUNT");
  if (errors || SameTextAscii(name, "WARNING_COUNT")) {
    // WARNING_COUNT covers the whole area, errors included: with one error and two warnings it
    // gives 3, and ERROR_COUNT gives 1.
    return std::count_if(Diagnostics.begin(), Diagnostics.end(), [&](const auto& raised) {
      return !errors || raised.Condition.Level == TDebugConditionLevel::Error;
    });
  }
  const auto found = special_variables_.find(UpperAscii(name));
  // No value means the name was not set so far, which callers can tell from a stored 0.
  if (found == special_variables_.end()) return std::nullopt;
  return found->second;
}

TDebugVariable* TDebugProcedure::FindVariable(std::string_view name) {
  // Starts at the running statement, so a variable of an inner block hides one of the same name
  // further out. Before any statement runs, only the routine and what encloses it are searched.
  for (TInterpretedDebugStatement* around = executing_ ? executing_ : this; around != nullptr;
       around = around->Parent) {
    if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(around)) {
      // The qualified call keeps to the block's own lookup even when the block is the routine
      // itself, where a call to this method would start the same walk again without end.
      if (TDebugVariable* variable = block->TDebugBeginEndBlock::FindVariable(name)) {
        return variable;
      }
    }
  }
  return nullptr;
}

void TDebugProcedure::AddCondition(const TDebugCondition& condition) {
  // The result is dropped: a condition beyond MaxErrorCount is simply not kept, and no handler is
  // looked for here.
  PushCondition({condition, {}});
}

TXNR_Connection& TDebugProcedure::GetConnection() {
  Assert(Connection != nullptr, "No connection assigned to the debugged routine");
  return *Connection;
}

}  // namespace quelmo
