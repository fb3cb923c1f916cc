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

bool IsDeprecatedIntoPlacement(const TDebugCondition& condition) {
  return condition.Number == 1287 &&
         condition.Message.starts_with("'<select expression> INTO <destination>;'");
}

std::vector<TDebugCondition> ReadMySQLWarnings(mysql::TMySQLClient& client) {
  std::vector<TDebugCondition> conditions;
  for (const mysql::TMySQLCondition& read : client.ReadDiagnostics()) {
    conditions.push_back({LevelOf(read.level), read.number,
                          read.sql_state.empty() ? MySQLConditionSqlState(read.number)
                                                 : read.sql_state,
                          read.message, read.row});
  }
  return conditions;
}

std::vector<TDebugCondition> ReadConditionsBeforeError(mysql::TMySQLClient& client,
                                                       const mysql::EMyError& error) {
  if (!error.FromServer() || error.IsConnectionLost() ||
      error.ErrorNumber() == kQueryInterrupted || client.IsLost()) {
    return {};
  }
  std::vector<TDebugCondition> conditions;
  try {
    conditions = ReadMySQLWarnings(client);
  } catch (const mysql::EMyError&) {
    return {};
  }
  // The last entry of the error is the statement's; with the area full there is none.
  for (std::size_t i = conditions.size(); i-- > 0;) {
    const TDebugCondition& condition = conditions[i];
    if (condition.Level == TDebugConditionLevel::Error &&
        condition.Number == static_cast<unsigned>(error.ErrorNumber())) {
      conditions.resize(i);
      break;
    }
  }
  return conditions;
}

void RaiseAsRoutineCondition(const mysql::EMyError& error) {
  if (!error.FromServer() || error.ErrorNumber() == kQueryInterrupted) {
    throw error;
  }
  throw EDebuggerServerRuntimeError(error.ErrorNumber(), error.SqlState(), error.ErrorText());
}

}  // namespace quelmo
