// TDebugProcedure: the root of a routine's statement tree, with what its statements run on:
// variables, the current exception and diagnostics, ROW_COUNT(), evaluation on the server.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/sql_value.h"
#include "debugger/begin_end_block.h"
#include "debugger/call_stack.h"
#include "debugger/debug_routines.h"
#include "debugger/evaluation_scope.h"
#include "debugger/server_row_counter.h"
#include "schema/schema_types.h"

namespace quelmo {

class EDebuggerServerRuntimeError;
class IXNR_BaseInterface;
class IXNR_Schema;
class IXNR_SchemaObject;
class TDebugProceduralStatement;
class TDebugger;
class TXNR_Transaction;

// One result set of a statement: its columns in order (a name may repeat) and typed rows.
struct TDebugResultSet {
  std::vector<std::string> ColumnNames;
  std::vector<std::vector<TSqlValue>> Rows;
};

// What a data statement sent as it stands left: its result sets and its count of changed rows.
struct TDebugStatementResult {
  std::vector<TDebugResultSet> ResultSets;
  std::int64_t AffectedRows = 0;
};

// A condition's value and whether the server calls it true, from one evaluation.
struct TDebugTruth {
  TSqlValue Value;
  bool IsTrue = false;
};

// What the routine's statements change of their session that the engine keeps itself (the
// debugging transaction must stay open, and the engine's own statements must not follow the
// routine's settings). A traced callee takes it from its caller and hands it back.
struct TRoutineSession {
  // Whether the routine's statements run in a transaction its ROLLBACK can undo: the caller's
  // (the debugging transaction) at the start, then one of its START TRANSACTION, or the one
  // any statement starts while autocommit is off.
  bool InTransaction = true;
  // The routine's autocommit, never sent: switching it on would commit the debugging
  // transaction.
  bool Autocommit = true;
  // START TRANSACTION READ ONLY: writing a table fails until the transaction ends.
  bool ReadOnly = false;
  // The user's max_error_count: conditions beyond it never reach the diagnostics area.
  std::size_t MaxErrorCount = 64;
  // The session's max_sp_recursion_depth, as the routine last set it.
  std::int64_t MaxRecursionDepth = 0;
  // The session's time_zone, as the routine last set it: TIMESTAMP variables show their point in
  // time in it.
  std::string TimeZone;
  // The texts of the statements the run prepared, by lower-case name: what EXECUTE runs is
  // read before it is sent.
  std::map<std::string, std::string> PreparedTexts;
  // The client character set the engine set for a routine's text; empty: the connection's own.
  std::string CharacterSetClient;
};

// The special variable of a routine's run that adds up the counts of its statements: what
// ROW_COUNT() reads after a CALL of it.
inline constexpr char kCallRowCount[] = "CALL_ROW_COUNT";

// A new TDebugRaisedCondition::Serial.
std::uint64_t NextConditionSerial();

// Whether an expression reads a table in a subquery: the server's FOUND_ROWS() is then the
// subquery's count after the statement.
bool HasTableSubquery(std::string_view expression);
// Whether the server opens a table for the statement: a data change, a table's definition, or
// a FROM that names one (of a subquery, a derived table, a CTE, JSON_TABLE too).
bool UsesTables(std::string_view sql);

class TDebugProcedure : public TDebugBeginEndBlock,
                        public IDebugEvaluationScope,
                        public IDebugStackRoutine {
 public:
  TDebugProcedure();
  ~TDebugProcedure() override;

  TDebugProcedure* AsDebugProcedure() override { return this; }
  void Reset() override;
  // The run has ended (stepping answered null). A function that ended with an error undoes
  // what it changed, as the server undoes its caller's failed statement.
  virtual void EndRun() {}
  // The instance is given up (a reset, a stop, an interrupt): what it keeps on the server for
  // its open cursors goes.
  virtual void CloseServerCursors() {}
  // The other routine's instance (a traced call's caller or callee) ran on the session last:
  // the routine's settings go on the session again before its next statement, unless they are
  // the same.
  virtual void TakeSessionFrom(const TDebugProcedure&) {}
  // A function whose body ends without RETURN fails, as the server's function does.
  TInterpretedDebugStatement* Step() override;

  // The root owns every statement of its tree.
  void Own(std::unique_ptr<TInterpretedDebugStatement> statement);

  // The schema the routine lives in; its connection becomes the routine's.
  void SetDatabase(IXNR_Schema* schema);
  // The stored procedure, function or trigger the routine comes from: the routine takes its
  // name, its schema's name and the settings the server stored with it.
  void SetSourceObject(IXNR_BaseInterface* object);
  // Asserts that there is one.
  IXNR_BaseInterface* GetSourceObject() const;
  // The routine's text as the server keeps it; EDebuggerError without a source object.
  virtual std::string GetSource();
  // One variable per parameter of a stored procedure (IN and INOUT in order, then the OUT
  // ones) or function (then its result), each with its whole declared type and its position.
  // Anything else raises EDebuggerError "Unsupported routine type in debugger.".
  void LoadParameters(IXNR_BaseInterface* routine);
  // No product of this system has module routines.
  void LoadModuleParameters(IXNR_BaseInterface* routine);
  IXNR_Schema* Schema = nullptr;               // not owned
  IXNR_BaseInterface* SourceObject = nullptr;  // not owned

  // Builds the statement tree once: with TreeBuilder when one is set (a builder in code),
  // else with the routine's parser. Without either it raises EDebuggerParserError.
  void Prepare();
  // Makes the body under a root that holds the parameters.
  std::function<void(TDebugProcedure&)> TreeBuilder;
  bool ExecutionTreeBuilt = false;
  // A fresh running instance: same routine and settings, the parameters declared again (values
  // not copied), and its own tree built again when this one's was and `with_tree` asks for it
  // (an evaluation outside a run needs none). No round trip.
  std::unique_ptr<TDebugProcedure> Clone(bool with_tree = true) const;
  // A running instance for one activation of this open routine: a clone whose tree is one an
  // ended activation left (reset to its start), when one parsed from the same source is kept;
  // else parsed. So a routine called again and again is parsed once, a recursive one once per
  // level of its deepest recursion.
  std::unique_ptr<TDebugProcedure> NewActivation();
  // The activation has ended and its instance goes: its tree is kept for the next one.
  void KeepActivationTree(std::unique_ptr<TDebugProcedure> ended);
  // The routine as `fresh` (a root of the same routine, built and parsed) has it: its settings,
  // parameters and tree replace this one's, and the kept trees go. The breakpoints stay for
  // the caller to place on the new tree.
  virtual void TakeDefinitionFrom(TDebugProcedure& fresh);
  // How many trees NewActivation has parsed for this routine.
  std::size_t ActivationTreesParsed() const { return activation_trees_parsed_; }
  // The open routine whose activation this instance is (NewActivation); not owned.
  const TDebugProcedure* ActivationOf = nullptr;

  // Every statement of the tree in pre-order, the root itself not included.
  std::vector<TInterpretedDebugStatement*> GetStatements();
  // The first statement on that 0-based line; null when none starts there.
  TInterpretedDebugStatement* FindStatementAtLine(int line);
  // A breakpoint on the statement starting on the line; null when there is none to stop at.
  TBreakPointInfo* AddBreakpoint(int line);
  void RemoveBreakpoint(TBreakPointInfo* breakpoint);
  TBreakPointInfo* FindBreakpoint(int line);
  std::vector<std::unique_ptr<TBreakPointInfo>> Breakpoints;

  // The value of an expression of the routine (a leading "?" is dropped). With a type it is
  // evaluated for a store into a variable of that type, which a strict sql_mode makes fail on
  // the evaluation's first warning. Server errors raise EDebuggerServerRuntimeError.
  virtual TSqlValue Evaluate(std::string_view text, const TDebugDatatype* type) = 0;
  // A traced call's argument, evaluated for its store into the parameter.
  virtual TSqlValue EvaluateArgument(std::string_view text, const TDebugVariable& parameter) {
    return Evaluate(text, &parameter);
  }
  // A condition's value and truth, in one evaluation.
  virtual TDebugTruth EvaluateCondition(std::string_view text) = 0;
  // A simple CASE: the value once, then each WHEN compared with = in order. The index of the
  // first that holds, -1 when none does.
  virtual std::pair<TSqlValue, int> EvaluateSimpleCase(std::string_view value,
                                                       const std::vector<std::string>& whens) = 0;
  // Stores the value of the expression into the variable (SET, DEFAULT, RETURN). When the
  // evaluation fails the variable is NULL, or keeps its value when the statement failed before
  // it evaluated anything (FailsBeforeEvaluation), as the server leaves it.
  virtual void AssignExpression(TDebugVariable& variable, std::string_view expression);
  // What a SELECT ... INTO leaves for ROW_COUNT() and FOUND_ROWS().
  struct TSelectIntoCounts {
    std::int64_t RowCount = 0;
    std::int64_t FoundRows = 0;
  };
  // A SELECT ... INTO run by the server, which stores into the targets itself: `text` is the
  // SELECT without its INTO clause, which stood at `into_at`; `executed_sql` gets what was
  // sent. Empty where the server cannot hold every target: the engine then runs the SELECT
  // and stores its row.
  virtual std::optional<TSelectIntoCounts> SelectIntoByServer(
      std::string_view /*text*/, std::size_t /*into_at*/,
      std::span<const TVariableReference> /*references*/,
      std::span<TDebugVariable* const> /*targets*/, std::string& /*executed_sql*/) {
    return std::nullopt;
  }
  // A cursor's OPEN with its rows kept typed on the server (cursor.Table and the counts set),
  // so that FETCH stores as the server's does; false where the server cannot keep them, and
  // the engine keeps the rows itself.
  virtual bool OpenCursorOnServer(TCursorInfo& /*cursor*/) { return false; }
  // FETCH of the cursor's row `row` (0-based) from the server's rows: true when the server
  // stored it into the targets, else `values` holds the row for the engine to store.
  virtual bool FetchCursorOnServer(const TCursorInfo& /*cursor*/, std::size_t /*row*/,
                                   std::span<TDebugVariable* const> /*targets*/,
                                   std::vector<TSqlValue>& /*values*/) {
    return false;
  }
  // Whether the routine's sql_mode is strict: an over-long store fails instead of warning.
  virtual bool IsStrictMode() const { return false; }
  // What the routine's own statements may do that a function or trigger may not call (the bits
  // of TRoutineTrait), as the server decides it from the text.
  virtual unsigned RoutineTraits() { return 0; }
  // Whether the server raises the error before it evaluates (a missing table or column).
  virtual bool FailsBeforeEvaluation(const EDebuggerServerRuntimeError&) const { return false; }
  // Whether the table, named as the routine writes it, is a temporary table of the session.
  virtual bool IsTemporaryTable(const std::string&) { return false; }
  // The routine sent a SET of session variables: what the engine keeps of them is read again.
  virtual void SessionVariablesSet() {}
  // What the run keeps of the session (Session) is read, as before the routine's first
  // statement: a call's checks need it even when nothing reached the server yet.
  virtual void PrepareSession() {}
  // What the run keeps of the user's session (Session) is known, read now when nothing reached
  // the server yet; nothing else of the run's start is done.
  virtual void KnowUserSession() {}
  // Something else ran on the connection (the SQL editor): the routine's settings are set
  // again before its next statement.
  virtual void SessionChangedOutside() {}
  // The instance answers evaluations outside a run (after a reset, after the end): it starts
  // no run and takes nothing of the session for one; its settings go on the session before its
  // first statement, and the caller gives the session back afterwards.
  virtual void AnswerOutsideRun() {}
  // SET @name = expression, on the server where user variables live.
  virtual void AssignUserVariable(std::string_view name, std::string_view expression) = 0;

  // A statement of the routine, its variables already written in, run as it stands: one round
  // trip. Warnings join the diagnostics; a server error raises EDebuggerServerRuntimeError.
  virtual TDebugStatementResult RunDataStatement(std::string_view sql) = 0;
  // The same for a statement whose result sets go to the caller: when it fails after its
  // columns were sent, the (empty) result set that arrived goes out before the error.
  virtual TDebugStatementResult RunResultStatement(std::string_view sql) {
    return RunDataStatement(sql);
  }
  // A CALL whose "?" stand for the parameters, bound in order; `out_values` receives what the
  // server hands back for them (OUT and INOUT parameters only, in order).
  virtual TDebugStatementResult RunCall(std::string_view sql, const std::vector<TSqlValue>& params,
                                        std::vector<TSqlValue>& out_values) = 0;
  // The text with the variables and ROW_COUNT()/FOUND_ROWS() written in as values.
  std::string PrepareText(std::string_view text);
  // A SELECT of the routine has run (with or without INTO, or a cursor's OPEN): FOUND_ROWS()
  // is the server's count for it, read once when the routine uses FOUND_ROWS() at all.
  // With the count already known it is taken as it stands.
  void AfterRowsSelected(std::optional<std::int64_t> found_rows = std::nullopt);
  // A result set the routine returns to its caller (a SELECT without INTO, a callee's).
  void DoOutputResults(const TDebugResultSet& result);

  // A statement starts to run: it is where names are looked up. The diagnostics area stays as
  // the server keeps it: the statement's first condition replaces it, and a statement on tables
  // empties it before it runs (BeginTableStatement).
  void BeginStatement(TInterpretedDebugStatement* statement);
  // The running statement sends `sql`: when that reads or writes a table the area empties, as
  // the server empties it (FROM DUAL, an expression's subquery and a function's tables do not).
  void BeginTableStatement(std::string_view sql);
  // How many conditions of the area the running statement raised.
  std::size_t StatementConditionCount() const;
  // Those the running statement raised that `dropped` picks leave the area.
  void DropStatementConditions(const std::function<bool(const TDebugCondition&)>& dropped);
  // The area and who filled it, for the debugger's own questions (EXPLAIN, a breakpoint's
  // condition), which must leave it as the routine left it.
  struct TDiagnosticsState {
    std::vector<TDebugRaisedCondition> Conditions;
    bool FromRunningStatement = false;
    std::uint64_t Generation = 0;
    TServerRowCounter RowCounter;
  };
  TDiagnosticsState SaveDiagnostics() const;
  void RestoreDiagnostics(TDiagnosticsState state);
  // Saves the area and restores it when the scope ends, however it ends.
  class TKeptDiagnostics {
   public:
    explicit TKeptDiagnostics(TDebugProcedure& root)
        : root_(root), state_(root.SaveDiagnostics()) {}
    ~TKeptDiagnostics() { root_.RestoreDiagnostics(std::move(state_)); }
    TKeptDiagnostics(const TKeptDiagnostics&) = delete;
    TKeptDiagnostics& operator=(const TKeptDiagnostics&) = delete;

   private:
    TDebugProcedure& root_;
    TDiagnosticsState state_;
  };
  // The conditions a function hands its caller when it ends: those of its RETURN (evaluating and
  // storing the result). Whatever else it raised stays in its own area.
  std::vector<TDebugRaisedCondition> ReturnConditions() const;
  // Conditions a traced call left, raised by the calling statement so its handlers see them:
  // `replace` makes them the whole area (a procedure's), else they join it as the statement's.
  void RaiseCallConditions(const std::vector<TDebugRaisedCondition>& conditions, bool replace);
  // ROW_COUNT() and FOUND_ROWS() as the other instance (a traced call's caller or callee) left
  // them; FOUND_ROWS() is kept up when either uses it.
  void TakeCountersFrom(TDebugProcedure& other);
  // A RETURN has run, failed or not: a function whose handler took a RETURN's error and that
  // then reaches its end returns NULL instead of failing for want of a RETURN.
  bool ReturnReached = false;
  // What the server notes of a call of this routine before it stores the arguments (a stored
  // function named like a built-in one); `written` is the routine's name as the call writes it.
  virtual std::vector<TDebugCondition> CallNotes(std::string_view /*written*/) const { return {}; }
  // The conditions of its call and of storing its arguments: a function's reach the caller with
  // those of its RETURN, a procedure's come first among its CALL's.
  std::vector<TDebugRaisedCondition> ArgumentConditions;
  // A traced procedure's area generation when its body started (its arguments stored): whether
  // its statements changed the area.
  std::uint64_t CallAreaGeneration = 0;
  // Counts each time the area is emptied or replaced: a handler whose body left the area alone
  // takes the conditions it handled away when it ends.
  std::uint64_t DiagnosticsGeneration() const { return diagnostics_generation_; }
  void ClearDiagnostics();
  // The start values are about to be stored, as a CALL stores its arguments: their conditions
  // make the area a routine's run starts with.
  void BeginStartValues() {
    BeginStatement(nullptr);
    ClearDiagnostics();
  }
  // The running statement's conditions join the area as it stands instead of replacing it.
  void AppendToDiagnostics();
  // The conditions of those serials leave the area.
  void RemoveConditions(const std::vector<std::uint64_t>& serials);
  // The same, the condition given among them (put back when a statement since emptied the
  // area).
  void JoinDiagnostics(const TDebugRaisedCondition& kept);
  void AfterStatementExecuted(TInterpretedDebugStatement* statement);

  // The server's row counter as the routine's statements leave it (server_row_counter.h).
  TServerRowCounter& RowCounter() { return row_counter_; }
  // The counter as a message of the running statement names it; a read it waits for runs
  // again on the server now.
  std::int64_t ServerRow();
  // What a data statement the routine sent as `text` counted: the rows it changed or gave;
  // `sql`, as it was sent, runs again for the counter where it only reads.
  void CountRows(std::string_view text, std::int64_t rows, std::string_view sql);
  std::optional<std::int64_t> StoreRow(const TDebugVariable& variable,
                                       TDebugStoreKind kind) override;
  // A traced callee's arguments are stored at its caller's row; null otherwise.
  TDebugProcedure* ArgumentsFrom = nullptr;
  // The server ran a stored routine for the running statement (a CALL, a function its text
  // calls, as written): when its statements may have emptied its diagnostics area, the row
  // counter is 0 after it, as the server's.
  void ServerRanRoutine(std::string_view written, TXNR_ObjectType type);

  // An error raised while the statement ran: recorded as the routine's exception; answers the
  // handler that runs next, null when none does (the routine ends with the error).
  TInterpretedDebugStatement* HandleException(const EDebuggerServerRuntimeError& error,
                                              TInterpretedDebugStatement* statement);
  // A condition the statement raises itself (SIGNAL, RESIGNAL, CASE without a match). An error
  // answers as HandleException; a warning answers its handler, or null when none.
  TDebugExceptionHandler* RaiseCondition(const TDebugRaisedCondition& condition,
                                         TInterpretedDebugStatement* statement,
                                         const std::string& exception_name);
  // The handler for the warnings the statement left, the first that finds one. They are shown
  // first, as an error is.
  TDebugExceptionHandler* WarningHandler(TInterpretedDebugStatement* statement);
  // The warnings and notes the running statement left in the area and not yet shown go to the
  // messages ("Warning"); the area stays as it is.
  void ShowStatementConditions(TInterpretedDebugStatement* statement);
  // The handler for a condition raised by the statement: the innermost block around it with a
  // match, never the block whose handler body raised it.
  TDebugExceptionHandler* ChooseHandler(const TDebugRaisedCondition& condition,
                                        TInterpretedDebugStatement* raising);

  void SetException(const std::string& name, const std::string& message,
                    TInterpretedDebugStatement* statement);
  bool HasException() const { return ExceptionInfo.IsPending(); }
  void ClearException();
  void AssignExceptionInfo(const TExceptionInfo& info) { ExceptionInfo = info; }
  void SetExceptionFields(const TExceptionInfo& info);

  void DoMessage(TDebugStatement* statement, const std::string& kind, const std::string& text);
  void SetSpecialVariable(std::string_view name, std::int64_t value);

  // IDebugEvaluationScope: variables from the running statement's block outward.
  TDebugVariable* FindVariable(std::string_view name) override;
  std::optional<std::int64_t> GetSpecialVariable(std::string_view name) const override;
  bool IsTrigger() const override { return false; }
  // Trigger, Function (a root with a function result) or Procedure: a schema may hold a
  // procedure and a function of one name.
  TXNR_ObjectType RoutineObjectType() const;
  const std::string& GetSqlMode() const override { return SqlMode; }
  const std::string& GetDatabaseCharacterSet() const override { return DatabaseCharacterSet; }
  const std::string& GetDatabaseCollation() const override { return DatabaseCollation; }
  void AddCondition(const TDebugCondition& condition) override;
  TXNR_Connection& GetConnection() override;
  std::string GetCallText() const override { return CallText; }

  // IDebugStackRoutine
  std::string GetRoutineName() const override { return RoutineName; }
  std::string GetSchemaName() const override { return SchemaName; }
  TDebugVariableList& GetVariables() override { return Variables; }

  std::string RoutineName;
  std::string SchemaName;
  std::string RoutineLabel;
  // A function's call as the caller wrote it; empty: "name()".
  std::string CallText;
  // What the server stored with the routine; its statements run under them.
  std::string SqlMode;
  std::string CollationConnection;  // empty: the session's stays
  std::string DatabaseCharacterSet = "utf8mb4";
  std::string DatabaseCollation = "utf8mb4_general_ci";
  TXNR_Connection* Connection = nullptr;    // not owned
  TXNR_Transaction* Transaction = nullptr;  // not owned
  TExceptionInfo ExceptionInfo;
  // The session as the routine changes it; one for all frames of a run.
  TRoutineSession Session;
  // The diagnostics area, in the order raised: what GET DIAGNOSTICS and SHOW WARNINGS see.
  std::vector<TDebugRaisedCondition> Diagnostics;
  std::function<void(TDebugProcedure&, TDebugStatement*, const std::string& kind,
                     const std::string& text)>
      OnMessage;
  std::function<void(TDebugProcedure&, const TDebugResultSet&)> OnOutputResults;
  // A statement has run (fired by AfterStatementExecuted).
  std::function<void(TDebugProcedure&, TDebugStatement*)> OnExecuteDML;

  TDebugger* Debugger = nullptr;  // not owned
  // A traced call's instance: the caller's instance and its calling statement; null otherwise.
  TDebugProcedure* CallerProcedure = nullptr;
  TDebugProceduralStatement* CallingStatement = nullptr;
  // 0 for the outermost instance, one more per traced call.
  int CallDepth = 0;
  // What the built tree points into (the parser's source records); dies with the root.
  std::shared_ptr<const void> ParsedSource;

 protected:
  // A new root of the same class, empty.
  virtual std::unique_ptr<TDebugProcedure> CreateInstance() const = 0;
  // What a clone takes over beyond the common settings.
  virtual void CloneHook(TDebugProcedure&) const {}
  // Takes over the tree an ended activation of the same routine built, reset to its start:
  // its statements, declarations and the records they point to. The variables the clone made
  // (parameters, trigger rows) give their values to the tree's records of the same place.
  virtual void TakeTreeFrom(TDebugProcedure& kept);
  // Parses the source into the tree (no TreeBuilder set).
  virtual void BuildTree();
  // The settings the server stored with the source object.
  virtual void TakeSourceSettings(IXNR_BaseInterface&) {}
  // Runs `read`, a read of the routine as it ran, again on the server and answers the row
  // counter it leaves; empty where the server cannot tell.
  virtual std::optional<std::int64_t> ReadRowCounter(const std::string& /*read*/) {
    return std::nullopt;
  }
  // `sql` (the routine's `text` as sent) where sending it again only reads; empty where it may
  // change anything.
  virtual std::string ReadAgain(std::string_view /*text*/, std::string_view /*sql*/) { return {}; }

 public:
  // The whole declared type of a parameter, function result or table column.
  virtual TDebugDatatype DeclaredTypeOf(IXNR_BaseInterface& parameter_or_column);

 protected:
  TInterpretedDebugStatement* executing_ = nullptr;
  // Whether a statement of the routine reads FOUND_ROWS() (decided once).
  bool UsesFoundRows();

 private:
  // A condition of the running statement joins the area; its first one replaces it. False when
  // the area is full (max_error_count).
  bool PushCondition(const TDebugRaisedCondition& condition);

  std::optional<bool> uses_found_rows_;
  TServerRowCounter row_counter_;
  // Trees of ended activations, each with the source it was parsed from.
  struct TKeptTree {
    std::string Source;
    std::unique_ptr<TDebugProcedure> Root;
  };
  std::vector<TKeptTree> kept_trees_;
  std::string tree_source_;  // an activation's: the source its tree was parsed from
  std::size_t activation_trees_parsed_ = 0;
  bool statement_raised_ = false;
  std::uint64_t shown_serial_ = 0;  // the last condition shown as a message
  std::uint64_t diagnostics_generation_ = 0;
  std::vector<std::unique_ptr<TInterpretedDebugStatement>> statements_;
  std::map<std::string, std::int64_t, std::less<>> special_variables_;
};

// What the debugger asks of a routine whose tree comes from the parser.
class IInterpretedDebugRoutine {
 public:
  virtual ~IInterpretedDebugRoutine() = default;
  virtual bool IsPrepared() const = 0;
  // The parser's messages, each with where it stands (may be null).
  virtual const std::vector<std::pair<std::string, const TSourceInfo*>>& GetHints() const = 0;
  // Whether a message stands at a position whose highest severity is one of these; a routine
  // with an error there cannot be debugged.
  virtual bool HasHintOfSeverity(std::initializer_list<TDebugMessageSeverity> severities) const = 0;
};

class TInterpretedDebugProcedure : public TDebugProcedure, public IInterpretedDebugRoutine {
 public:
  bool IsPrepared() const override { return Prepared; }
  const std::vector<std::pair<std::string, const TSourceInfo*>>& GetHints() const override {
    return Hints;
  }
  bool HasHintOfSeverity(std::initializer_list<TDebugMessageSeverity> severities) const override;
  // Raises the position's highest severity to this one and keeps the message.
  void AddHint(TDebugMessageSeverity severity, TSourceInfo* source_info, const std::string& text);

  bool Prepared = false;
  std::vector<std::pair<std::string, const TSourceInfo*>> Hints;
  // One record per token of the source, filled by the parser; the tree points into it.
  TSourceInfoList SourceInfoList;

 protected:
  void CloneHook(TDebugProcedure& clone) const override;
  void TakeTreeFrom(TDebugProcedure& kept) override;
};

// Creates a statement under the parent: it joins the root's tree and the parent's children.
template <class T, class... Args>
T& AddDebugStatement(TDebugMultiStatement& parent, Args&&... args) {
  auto statement = std::make_unique<T>(std::forward<Args>(args)...);
  T& added = *statement;
  added.Parent = &parent;
  added.Initialize();
  added.Procedure->Own(std::move(statement));
  parent.AddStatement(&added);
  return added;
}

}  // namespace quelmo
