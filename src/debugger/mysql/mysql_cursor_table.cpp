// A cursor's rows kept typed on the server: OPEN copies them into a temporary table of the
// engine's, FETCH stores from it into the routine's variables as the server's own FETCH does.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_connection.h"
#include "db/mysql/mysql_literal_writer.h"
#include "debugger/debug_exceptions.h"
#include "debugger/debug_records.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_variable_frame.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_sql_mode.h"

namespace quelmo {

namespace {

constexpr const char* kRowColumn = "quelmo row";

// What the server refuses of such a table where the cursor itself runs: names a table cannot
// take (a repeated column, an over-long or blank-ended expression name), rows too wide, no
// right to make temporary tables, a read-only transaction or server.
bool CursorStaysOnClient(unsigned error) {
  switch (error) {
    case 1044:  // access denied to the database
    case 1059:  // identifier too long
    case 1060:  // duplicate column name
    case 1118:  // row size too large
    case 1142:  // command denied
    case 1166:  // incorrect column name
    case 1290:  // --read-only
    case 1792:  // read-only transaction
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TDebugProcedureMySQL::OpenCursorOnServer(TCursorInfo& cursor) {
  TXNR_MySQLConnection& connection = XNR_AsMySQLConnection(&GetConnection());
  // Anonymous blocks (MariaDB) store the fetched values; a read-only transaction makes no
  // temporary table.
  if (!connection.Client().IsMariaDB() || Session.ReadOnly) return false;
  // A name no user table takes (the blank and the engine's prefix), new for every OPEN. Aria
  // keeps the rows outside the transaction, as the server's cursor keeps them past a ROLLBACK.
  static std::atomic<unsigned> opened{0};
  const std::string table = QuoteMySQLIdentifier("quelmo cursor " + std::to_string(++opened));
  // The rows numbered in their order, so that FETCH finds its row by key.
  const std::string create = "CREATE TEMPORARY TABLE " + table + " (" +
                             QuoteMySQLIdentifier(kRowColumn) +
                             " INT UNSIGNED AUTO_INCREMENT PRIMARY KEY) ENGINE=Aria AS ";
  std::string statement;
  if (cursor.References) {
    std::vector<TVariableReference> moved = *cursor.References;
    for (TVariableReference& reference : moved) {
      reference.Begin += create.size();
      reference.End += create.size();
    }
    TMySQLVariableFrame frame(*this);
    statement = frame.Wrap(frame.Statement(create + cursor.SelectText, moved));
  } else {
    statement = PrepareText(create + cursor.SelectText);
  }
  // The copy is no store of the routine's: a strict sql_mode, which turns a copy's warnings into
  // errors, does not apply to it, as it does not to the server's own cursor.
  const std::string sql =
      "SET STATEMENT sql_mode=" + connection.LiteralWriter().Text(WithoutStrictSqlModes(SqlMode)) +
      " FOR " + statement;
  BeginTableStatement(cursor.SelectText);
  // The row counter the cursor's SELECT leaves, told by the SELECT alone sent again.
  const auto count = [&](std::int64_t rows) {
    std::string read;
    if (UsesTables(cursor.SelectText)) {
      if (cursor.References) {
        TMySQLVariableFrame frame(*this);
        read = frame.Wrap(frame.Statement(cursor.SelectText, *cursor.References));
      } else {
        read = PrepareText(cursor.SelectText);
      }
    }
    CountRows(cursor.SelectText, rows, read);
  };
  mysql::TMySQLOutcome outcome;
  try {
    outcome = RunStatement(sql);
  } catch (const EDebuggerServerRuntimeError& error) {
    if (CursorStaysOnClient(error.ErrorNumber())) return false;
    if (!FailsBeforeEvaluation(error)) count(0);
    throw;
  }
  count(static_cast<std::int64_t>(outcome.affected_rows));
  // A value the copy's column rounds (a DECIMAL of more digits than a column holds) notes 1265
  // there; the server's cursor keeps the value as the select list gives it.
  DropStatementConditions([](const TDebugCondition& condition) {
    return condition.Level == TDebugConditionLevel::Note && condition.Number == 1265;
  });
  mysql::TMySQLClient* client = &connection.Client();
  cursor.Release = [client, table] {
    try {
      std::lock_guard lock(client->Mutex());
      client->Query("DROP TEMPORARY TABLE IF EXISTS " + table);
    } catch (const std::exception&) {
      // A lost connection took the table with it.
    }
  };
  if (std::find(server_cursors_.begin(), server_cursors_.end(), &cursor) == server_cursors_.end())
    server_cursors_.push_back(&cursor);
  cursor.Table = table;
  cursor.TableRows = static_cast<std::size_t>(outcome.affected_rows);
  try {
    std::lock_guard lock(client->Mutex());
    const mysql::TMySQLOutcome read = client->Query("SELECT * FROM " + table + " LIMIT 0");
    const std::vector<mysql::TMySQLColumn>& columns = read.results.at(0).columns;
    std::string names;
    for (std::size_t i = 1; i < columns.size(); ++i) {
      if (i > 1) names += ", ";
      // Qualified: a routine's variable of the same name would hide the bare column.
      names += table + "." + QuoteMySQLIdentifier(columns[i].name);
    }
    cursor.ColumnCount = columns.size() - 1;  // the row number first
    cursor.TableColumns = std::move(names);
  } catch (...) {
    // Half made (an interrupt): the table goes, and a later OPEN starts afresh.
    cursor.Close();
    throw;
  }
  AfterRowsSelected(static_cast<std::int64_t>(cursor.TableRows));
  return true;
}

bool TDebugProcedureMySQL::FetchCursorOnServer(const TCursorInfo& cursor, std::size_t row,
                                               std::span<TDebugVariable* const> targets,
                                               std::vector<TSqlValue>& values) {
  const std::string select = "SELECT " + cursor.TableColumns;
  const std::string from = " FROM " + cursor.Table + " WHERE " +
                           QuoteMySQLIdentifier(kRowColumn) + " = " + std::to_string(row + 1);
  TMySQLVariableFrame frame(*this);
  std::string into;
  bool held = true;
  for (const TDebugVariable* target : targets) {
    if (target == nullptr || !frame.Holds(*target) || frame.NameTakenBesides(*target)) {
      held = false;
      break;
    }
    frame.Add(*target);
    into += (into.empty() ? " INTO " : ", ") + QuoteMySQLIdentifier(target->Name);
  }
  if (held) {
    // The store names the routine's row, not the row of the engine's table it reads.
    StoreByServer(frame, select + into + from, targets, "", nullptr, [this, &targets] {
      return StoreRow(*targets.front(), TDebugStoreKind::Fetched);
    });
    return true;
  }
  // Targets the frame cannot hold take the row as the server sends it.
  const TDebugStatementResult result = RunDataStatement(select + from);
  values = result.ResultSets.at(0).Rows.at(0);
  return false;
}

}  // namespace quelmo
