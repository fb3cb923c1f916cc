// TDebugProcedureMySQL: a MySQL routine's root, evaluating on the debugging connection; and
// RESIGNAL as MySQL runs it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/mysql/mysql_result.h"
#include "db/savepoint.h"
#include "debugger/debug_procedure.h"
#include "debugger/signal_statements.h"

namespace quelmo {

namespace mysql {
class TMySQLClient;
}  // namespace mysql
class TXNR_MySQLConnection;
class TMySQLVariableFrame;
struct TMySQLRunSettings;

class TDebugProcedureMySQL;

// Parses a MySQL root's source into its tree: the routine parser, set by
// RegisterMySQLRoutineParser (the parser's library sits above this one).
using TMySQLTreeParser = std::function<void(TDebugProcedureMySQL& root, const std::string& source)>;
void SetMySQLTreeParser(TMySQLTreeParser parser);

class TDebugProcedureMySQL : public TInterpretedDebugProcedure {
 public:
  void Reset() override;
  // The parameter's or column's type as the server declares it: with UNSIGNED, character set,
  // collation and ENUM members.
  TDebugDatatype DeclaredTypeOf(IXNR_BaseInterface& parameter_or_column) override;
  void EndRun() override;
  void CloseServerCursors() override;
  void TakeSessionFrom(const TDebugProcedure& other) override;
  // Note 1585 for a function named like one of the server's own.
  std::vector<TDebugCondition> CallNotes(std::string_view written) const override;
  // The source object's text, else the text read from the server (SourceText).
  std::string GetSource() override;
  void TakeDefinitionFrom(TDebugProcedure& fresh) override;
  // The settings the server stored with the routine; the database's character set is taken
  // from its collation.
  void TakeRunSettings(const TMySQLRunSettings& settings);

  // The routine's text when no schema-model object stands behind the root (a routine read from
  // the server directly).
  std::string SourceText;
  // The client character set the routine was created over. The server reads the stored text in
  // it whenever the routine runs: a utf8mb3 text keeps a 4-byte character as its bytes, which
  // reach the routine unconverted.
  std::string CharacterSetClient;
  // What SHOW CREATE showed of the routine when its definition was read (its statement and the
  // settings stored with it); empty until known. Tells whether the server's has changed since.
  std::string ShownDefinition;

  // A plain literal (a number, a quoted text without escapes, NULL) is read on the client with
  // its type; anything else is one SELECT.
  TSqlValue Evaluate(std::string_view text, const TDebugDatatype* type) override;
  TDebugTruth EvaluateCondition(std::string_view text) override;
  std::pair<TSqlValue, int> EvaluateSimpleCase(std::string_view value,
                                               const std::vector<std::string>& whens) override;
  void AssignUserVariable(std::string_view name, std::string_view expression) override;
  // On MariaDB a SET of a variable of the routine's frame is the server's own SET, inside the
  // frame: the server converts, rounds, warns and fails as it does natively.
  void AssignExpression(TDebugVariable& variable, std::string_view expression) override;
  // On MariaDB a row argument fails with the server's own error for storing it.
  TSqlValue EvaluateArgument(std::string_view text, const TDebugVariable& parameter) override;
  // After the evaluation of a value for the target failed with it: a row value (1241) raises the
  // server's error of storing it into the target, declared under that name, instead.
  void RaiseRowStore(const EDebuggerServerRuntimeError& error, std::string_view text,
                     const TDebugVariable& target, const std::string& name);
  std::optional<TSelectIntoCounts> SelectIntoByServer(std::string_view text, std::size_t into_at,
                                                      std::span<const TVariableReference> references,
                                                      std::span<TDebugVariable* const> targets,
                                                      std::string& executed_sql) override;
  // On MariaDB outside a read-only transaction a cursor's rows are kept in a temporary table
  // of the engine's for the cursor's life.
  bool OpenCursorOnServer(TCursorInfo& cursor) override;
  bool FetchCursorOnServer(const TCursorInfo& cursor, std::size_t row,
                           std::span<TDebugVariable* const> targets,
                           std::vector<TSqlValue>& values) override;
  bool FailsBeforeEvaluation(const EDebuggerServerRuntimeError& error) const override;
  bool IsTemporaryTable(const std::string& table) override;
  void SessionVariablesSet() override;
  void PrepareSession() override;
  void KnowUserSession() override;
  void SessionChangedOutside() override { settings_applied_ = false; }
  void AnswerOutsideRun() override;
  bool IsStrictMode() const override;
  unsigned RoutineTraits() override;
  // Whether the schema has a stored function (or procedure) of that name. The schema's routines
  // are read once per run, on the first question.
  bool HasStoredRoutine(const std::string& schema, const std::string& name, bool function);
  TDebugStatementResult RunDataStatement(std::string_view sql) override;
  TDebugStatementResult RunResultStatement(std::string_view sql) override;
  TDebugStatementResult RunCall(std::string_view sql, const std::vector<TSqlValue>& params,
                                std::vector<TSqlValue>& out_values) override;

  // Runs a statement of the routine under its settings: its warnings join the diagnostics, a
  // server error raises EDebuggerServerRuntimeError (`failed` first sees what arrived before
  // it), a client error (a lost server) EMyError.
  using TFailed = std::function<void(const mysql::TMySQLOutcome&)>;
  // The row a store's messages name ("at row N"), asked only when one does; empty: as sent.
  using TStoreRow = std::function<std::optional<std::int64_t>()>;
  mysql::TMySQLOutcome RunStatement(std::string_view sql, const TFailed& failed = {});
  // The same for a statement prepared and run with parameters (two round trips).
  mysql::TMySQLOutcome RunPrepared(std::string_view sql, const std::vector<TSqlValue>& params,
                                   const TFailed& failed = {});

 protected:
  std::unique_ptr<TDebugProcedure> CreateInstance() const override;
  void CloneHook(TDebugProcedure& clone) const override;
  void TakeTreeFrom(TDebugProcedure& kept) override;
  // The source read again and parsed; the hints start afresh.
  void BuildTree() override;
  // The sql_mode and collations the server stored with the routine or trigger.
  void TakeSourceSettings(IXNR_BaseInterface& object) override;
  std::optional<std::int64_t> ReadRowCounter(const std::string& read) override;
  std::string ReadAgain(std::string_view text, std::string_view sql) override;
  // Whether a run ending with an error undoes what it changed (a function, a trigger): the
  // server undoes the failed statement of the caller.
  virtual bool UndoesFailedRun() const;

 private:
  // The routine's sql_mode and collation_connection on the session, before its first statement.
  void ApplySessionSettings();
  // The client character set the session reads the routine's text in while it runs: the
  // routine's own where the text holds characters the connection's utf8mb4 would read
  // otherwise; empty for the connection's own.
  const std::string& SessionCharacterSetClient();
  void SetSessionSettings(TXNR_MySQLConnection& connection);
  // What the routine starts from of the user's session: autocommit, max_error_count and
  // max_sp_recursion_depth.
  void ReadUserSession(TXNR_MySQLConnection& connection);
  // The session's time_zone went from one zone to another.
  void ShowTimestampsIn(const std::string& from, const std::string& to);
  // The savepoints of the run, before its first statement.
  void StartRun(TXNR_MySQLConnection& connection);
  mysql::TMySQLResultSet SelectRow(const std::string& sql);
  // The expression's one row from a plain SELECT, its variables written as literals, where
  // that gives the server's outcome (docs/engine-values.md). Empty where only the frame's block
  // does: a variable no literal stands for, an expression with effects, or a SELECT that warned
  // or failed (whose effects a side-effect-free expression does not leave).
  std::optional<mysql::TMySQLResultSet> SelectWithoutBlock(TMySQLVariableFrame& frame,
                                                           std::string_view expression);
  // Runs `send` (which sends `sql`) under the routine's settings, its warnings read while the
  // client is held. On a server error `failed` sees what arrived before it, then the error is
  // raised.
  // `store_row`: the statement stores into the routine's variables, its messages naming that
  // row.
  mysql::TMySQLOutcome RunWith(
      std::string_view sql,
      const std::function<void(mysql::TMySQLClient&, mysql::TMySQLOutcome&)>& send,
      const std::function<void(const mysql::TMySQLOutcome&)>& failed = {},
      const TStoreRow& store_row = {});
  // What evaluating the expression (`written` for the frame) on the server leaves of the row
  // counter: a subquery on tables counts what it examined, a stored function may leave 0.
  void CountEvaluation(const TMySQLVariableFrame& frame, std::string_view expression,
                       std::string_view written);
  // Runs a statement whose result sets go to the routine's caller (`run` sends it, handing the
  // server's outcome over, and `failed` to RunStatement): where it fails, the sets that arrived
  // before the error are shown before the error is raised.
  void RunShowingResults(mysql::TMySQLOutcome& outcome,
                         const std::function<void(const TFailed&)>& run);
  // A literal the client reads as the server would, without a round trip.
  std::optional<TSqlValue> ClientLiteral(std::string_view expression) const;
  // Runs `statement`, which stores into `targets` (added to the frame), inside the frame and
  // takes the targets' values as the server left them, also when the statement fails. Gives
  // the values of `more` (a text of ", item" select items) read with them.
  mysql::TMySQLRow StoreByServer(const TMySQLVariableFrame& frame, std::string_view statement,
                                 std::span<TDebugVariable* const> targets, std::string_view more,
                                 std::string* sent = nullptr, const TStoreRow& store_row = {});

  // The savepoint a failing function run goes back to: one per call depth, so a traced function
  // called by a traced function keeps the caller's.
  TSavepoint CallSavepoint(mysql::TMySQLClient& client) const;
  // Whether the expression calls a stored function of the routine's schema that has OUT or
  // INOUT parameters; the schema's list is read once for the routine and its traced calls.
  bool CallsFunctionWithOutParameters(std::string_view expression);
  std::vector<std::string> ReadFunctionsWithOutParameters();
  void LoadFunctionsWithOutParameters();

  struct TOutFunctions {
    bool Loaded = false;
    std::vector<std::string> Names;
  };
  std::shared_ptr<TOutFunctions> out_functions_ = std::make_shared<TOutFunctions>();

  std::optional<unsigned> traits_;  // of the built tree
  std::optional<std::string> session_client_;
  std::map<std::string, std::vector<std::string>> routine_names_;  // "TYPE name" by schema
  bool settings_applied_ = false;
  bool run_started_ = false;
  bool outside_run_ = false;
  bool user_session_read_ = false;
  bool call_savepoint_set_ = false;
  std::vector<TCursorInfo*> server_cursors_;  // cursors that kept their rows on the server
  bool last_insert_id_kept_ = false;  // last_insert_id_before_ is put back when the run ends
  std::string last_insert_id_before_ = "0";
};

// The value of a plain literal as the server types it; empty for anything else.
std::optional<TSqlValue> MySQLLiteralValue(std::string_view text);

class TMySQLDebugReraiseExceptionStatement : public TDebugReraiseExceptionStatement {
 public:
  using TDebugReraiseExceptionStatement::TDebugReraiseExceptionStatement;
  TInterpretedDebugStatement* Step() override;
};

}  // namespace quelmo
