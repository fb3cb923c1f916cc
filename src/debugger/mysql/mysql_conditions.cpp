#include "debugger/mysql/mysql_conditions.h"

#include "db/mysql/mysql_client.h"
#include "db/mysql/mysql_error.h"
#include "debugger/debug_exceptions.h"

namespace quelmo {

namespace {

TDebugConditionLevel LevelOf(const std::string& level) {
  if (level == "Note") return TDebugConditionLevel::Note;
  if (level == "Error") return TDebugConditionLevel::Error;
  return TDebugConditionLevel::Warning;
}

}  // namespace

std::string MySQLConditionSqlState(unsigned number) {
  switch (number) {
    case 1264:
      return "22003";
    case 1366:
    case 1292:
    case 1367:
      return "22007";
    case 1406:
      return "22001";
    case 1265:
    case 1261:
    case 1262:
    case 1263:
      return "01000";
    case 1048:
      return "23000";
    case 1365:
      return "22012";
    case 1329:
      return "02000";
    default:
      return "HY000";
  }
}

bool IsErrorBeforeEvaluation(unsigned number) {
  switch (number) {
    case 1044:  // access denied to the database
    case 1049:  // unknown database
    case 1052:  // ambiguous column
    case 1054:  // unknown column
    case 1064:  // syntax
    case 1109:  // unknown table
    case 1142:  // command denied on a table
    case 1143:  // command denied on a column
    case 1146:  // no such table
    case 1241:  // operand with the wrong number of columns
    case 1305:  // no such function
    case 1356:  // invalid view
    case 1370:  // execute denied on a routine
      return true;
    default:
      return false;
  }
}

std::vector<TDebugCondition> ReadMySQLWarnings(mysql::TMySQLClient& client) {
  std::vector<TDebugCondition> conditions;
  const mysql::TMySQLOutcome shown = client.Query("SHOW WARNINGS");
  for (const mysql::TMySQLRow& row : shown.results.at(0).rows) {
    const unsigned number = static_cast<unsigned>(std::stoul(row.at(1).value_or("0")));
    conditions.push_back({LevelOf(row.at(0).value_or("")), number, MySQLConditionSqlState(number),
                          row.at(2).value_or("")});
  }
  return conditions;
}

void RaiseAsRoutineCondition(const mysql::EMyError& error) {
  if (mysql::IsClientErrorNumber(error.ErrorNumber()) || error.ErrorNumber() == kQueryInterrupted) {
    throw error;
  }
  throw EDebuggerServerRuntimeError(error.ErrorNumber(), error.SqlState(), error.ErrorText());
}

}  // namespace quelmo
