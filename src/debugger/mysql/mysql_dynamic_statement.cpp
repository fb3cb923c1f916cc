#include "debugger/mysql/mysql_dynamic_statement.h"

#include "db/mysql/mysql_connection.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_procedure.h"
#include "debugger/transaction_chain_statements.h"
#include "debugger/mysql/transaction_words.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_database.h"

namespace quelmo {

namespace {

// The server's error for USING values that do not match the statement's "?" marks.
constexpr unsigned kIncorrectExecuteArguments = 1210;

bool ActsOnTransaction(TStatementEffect effect) {
  return effect == TStatementEffect::StartsTransaction || effect == TStatementEffect::Commits ||
         effect == TStatementEffect::RollsBack || effect == TStatementEffect::SetsAutocommit;
}

}  // namespace

TMyDebugDynamicStatement::~TMyDebugDynamicStatement() = default;

void TMyDebugDynamicStatement::Execute() {
  std::map<std::string, std::string>& prepared = Root().Session.PreparedTexts;
  const std::string key = LowerAscii(Name);
  switch (Form) {
    case TForm::Immediate:
      return Run(EvaluatedText());
    case TForm::Prepare: {
      const std::string text = EvaluatedText();
      // The server lets the old statement of the name go first, also when the new one fails.
      prepared.erase(key);
      Send(false);
      prepared[key] = text;
      return;
    }
    case TForm::Execute: {
      const auto found = prepared.find(key);
      if (found == prepared.end()) {
        throw EDebuggerCodeRuntimeError(
            "EXECUTE " + Name +
            " runs a statement the routine did not prepare in this run: the debugger cannot see "
            "its text, nor whether it would end the debugging transaction.");
      }
      return Run(found->second);
    }
    case TForm::Deallocate:
      Send(false);
      prepared.erase(key);
      return;
  }
}

std::string TMyDebugDynamicStatement::EvaluatedText() {
  TDebugProcedure& root = Root();
  // Read for the debugger alone: the server's own evaluation, when the statement is sent, is
  // the one whose conditions count.
  const TDebugProcedure::TKeptDiagnostics kept(root);
  const TSqlValue value = root.Evaluate(TextExpression, nullptr);
  return value.IsNull() ? std::string() : value.AsText();
}

void TMyDebugDynamicStatement::Run(const std::string& text) {
  executed_sql_.clear();  // until something is sent
  mysql::TMySQLClient& client = XNR_AsMySQLConnection(&Root().GetConnection()).Client();
  const int version = ServerVersionNumber(client.ServerVersion());
  const TStatementReading reading = ReadStatement(text, version);
  if (reading.Effect == TStatementEffect::ChangesCharacterSet) {
    throw EDebuggerCodeRuntimeError(RefusedAdHocStatement(text, false, version));
  }
  if (reading.InCompound) {
    // The server runs a compound statement whole: the debugger cannot keep its transaction
    // statements on the routine's savepoint.
    if (ActsOnTransaction(reading.Effect) || reading.Effect == TStatementEffect::Unseen) {
      throw EDebuggerCodeRuntimeError("\"" + reading.Word + "\" inside a compound statement run "
                                      "by " + (Form == TForm::Immediate ? "EXECUTE IMMEDIATE"
                                                                        : "EXECUTE") +
                                      " is not supported by the debugger: it would end the "
                                      "debugging transaction.");
    }
    if (reading.Effect == TStatementEffect::CommitsImplicitly) return RunCommittingImplicitly();
    return Send(false);
  }
  // Dynamic SQL inside dynamic SQL is the server's to refuse.
  if (!reading.Within.empty()) return Send(false);
  if (ActsOnTransaction(reading.Effect)) return ActAsWritten(reading);
  if (reading.Effect == TStatementEffect::CommitsImplicitly) return RunCommittingImplicitly();
  Send(reading.SetsVariables);
}

void TMyDebugDynamicStatement::ActAsWritten(const TStatementReading& reading) {
  // A prepared SET autocommit = ? takes its value from USING; nothing else here has a mark.
  const bool marked = reading.AutocommitValue == "?";
  if (Using.size() != (marked ? 1u : 0u)) {
    throw EDebuggerServerRuntimeError(kIncorrectExecuteArguments, "HY000",
                                      "Incorrect arguments to EXECUTE");
  }
  std::unique_ptr<TDebugTransBaseStatement> statement;
  switch (reading.Effect) {
    case TStatementEffect::StartsTransaction: {
      auto start = std::make_unique<TDebugTransStartStatement>(SourceInfo, "START", Text);
      start->ReadOnly = reading.ReadOnly;
      statement = std::move(start);
      break;
    }
    case TStatementEffect::Commits:
      if (reading.Chain) {
        statement = std::make_unique<TDebugTransCommitChainStatement>(SourceInfo, "COMMIT", Text);
      } else {
        statement = std::make_unique<TDebugTransCommitStatement>(SourceInfo, "COMMIT", Text);
      }
      break;
    case TStatementEffect::RollsBack:
      if (reading.Chain) {
        statement =
            std::make_unique<TDebugTransRollbackChainStatement>(SourceInfo, "ROLLBACK", Text);
      } else {
        statement = std::make_unique<TDebugTransRollbackStatement>(SourceInfo, "ROLLBACK", Text);
      }
      break;
    default:
      if (reading.OtherSettings) throw EDebuggerCodeRuntimeError(kAutocommitWithOtherSettings);
      statement = std::make_unique<TDebugSetAutocommitStatement>(
          SourceInfo, marked ? Using.front() : reading.AutocommitValue, Text);
      break;
  }
  statement->Parent = Parent;
  statement->Procedure = Procedure;
  acted_ = std::move(statement);
  acted_->Execute();
  // As after the server's EXECUTE of it.
  RowCount = 0;
}

}  // namespace quelmo
