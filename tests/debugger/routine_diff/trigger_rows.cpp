/*
 * Works out, before anything is changed, which rows a triggering statement touches and which
 * values it gives them. ReadTriggerTable comes first: it collects the columns and the firing
 * triggers of the table, and refuses a table or statement the run cannot follow. ReadTriggerRows
 * then has the server evaluate the statement's expressions through SELECTs, along InsertRows for
 * an insert and ChangedRows otherwise. The resulting rows carry OLD values, given values and a row
 * number, which the debugger stores, steps and writes back. What cannot be followed raises
 * ECannotFollow.
 */
#include "trigger_rows.h"

#include <algorithm>

#include "db/mysql/mysql_error.h"
#include "db/mysql/mysql_literal_writer.h"
#include "db/mysql/mysql_value_conversion.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_identifier.h"

namespace quelmo::test {

namespace {

// Spelled as EVENT_MANIPULATION spells it, because ReadTriggerTable compares the two as text.
const char* EventName(TXNR_TriggerEvent event) {
  return event == kTriggerInsert ? "INSERT" : event == kTriggerUpdate ? "UPDATE" : "DELETE";
}

// The statement's own reads: an error is no difference, only a value the run cannot know.
mysql::TMySQLOutcome Evaluate(mysql::TMySQLClient& client, const std::string& sql) {
  try {
    return client.Query(sql);
  } catch (const mysql::EMyError& error) {
    // Only an error the server reported becomes ECannotFollow; any other passes on unchanged.
    if (!error.FromServer()) throw;
    throw ECannotFollow("its values cannot be read before it runs: " + error.ErrorText());
  }
}

// Cuts `count` cells starting at `from` out of one row, so a SELECT that joins several groups of
// values can be taken apart by position. A range past the last column throws from at().
TColumnValues RowOf(const mysql::TMySQLResultSet& result, std::size_t row, std::size_t from,
                    std::size_t count) {
  TColumnValues values;
  for (std::size_t i = from; i < from + count; ++i) {
    values.emplace_back(result.columns.at(i).name,
                        mysql::CellToValue(result.columns[i], result.rows.at(row).at(i)));
  }
  return values;
}

// Each column with a default, as the server evaluates it for a row the statement inserts.
TColumnValues Defaults(mysql::TMySQLClient& client, const TTriggerTable& table) {
  std::string select;
  std::vector<std::string> names;
  for (const TTriggerTable::TColumn& column : table.Columns) {
    // A column skipped here gets no entry, and FillRow then leaves its NEW value NULL unless the
    // statement gives one.
    if (column.Generated || !column.Default) continue;
    select += (select.empty() ? "SELECT " : ", ") + *column.Default;
    names.push_back(column.Name);
  }
  if (select.empty()) return {};
  const mysql::TMySQLOutcome outcome = Evaluate(client, select);
  TColumnValues values = RowOf(outcome.results.at(0), 0, 0, names.size());
  // The server names a result column after its expression, so the table's column name replaces it;
  // `names` runs parallel to the select list.
  for (std::size_t i = 0; i < names.size(); ++i) values[i].first = names[i];
  return values;
}

std::vector<TTriggerRow> InsertRows(mysql::TMySQLClient& client, const TTriggerTable& table,
                                    const TTriggeringStatement& statement) {
  std::vector<std::string> columns = statement.Columns;
  // Without a column list a row needs one expression per table column, generated ones included;
  // those pass only as DEFAULT.
  if (columns.empty()) {
    for (const TTriggerTable::TColumn& column : table.Columns) columns.push_back(column.Name);
  }
  // Checked up front because the loop below dereferences FindColumn's result for each of these
  // names.
  for (const std::string& column : columns) {
    if (table.FindColumn(column) == nullptr) {
      throw ECannotFollow("the table has no column " + column);
    }
  }
  const TColumnValues defaults = Defaults(client, table);
  std::vector<TTriggerRow> rows;
  for (const std::vector<std::string>& expressions : statement.Rows) {
    TTriggerRow& row = rows.emplace_back();
    // The defaults come first and explicit values are appended, not merged. FillRow stores them in
    // order, so the last entry wins: a default 5 followed by a given 7 leaves 7 in NEW.
    row.Given = defaults;
    if (expressions.empty()) continue;  // VALUES (): every column its default
    if (expressions.size() != columns.size()) {
      throw ECannotFollow("a row's values do not match its columns");
    }
    std::string select;
    std::vector<std::string> given;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // Nothing to evaluate: the default, if the column has one, is already in row.Given.
      if (SameTextAscii(TrimBlanks(expressions[i]), "DEFAULT")) continue;
      if (table.FindColumn(columns[i])->Generated) {
        throw ECannotFollow("a value is given for the generated column " + columns[i]);
      }
      select += (select.empty() ? "SELECT " : ", ") + expressions[i];
      given.push_back(columns[i]);
    }
    if (select.empty()) continue;
    const mysql::TMySQLOutcome outcome = Evaluate(client, select);
    TColumnValues values = RowOf(outcome.results.at(0), 0, 0, given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
      row.Given.emplace_back(given[i], std::move(values[i].second));
    }
  }
  return rows;
}

// One SELECT returns the row's columns, then the assigned expressions, then the row number. With 3
// columns and 2 assignments, cells 0 to 2 are Old, 3 and 4 are Given, and 5 is the number.
std::vector<TTriggerRow> ChangedRows(mysql::TMySQLClient& client, const TTriggerTable& table,
                                     const TTriggeringStatement& statement) {
  // The server evaluates an UPDATE's assignments left to right, each seeing those before it:
  // read against the row as it stood, one that reads an earlier one's column would be wrong.
  std::vector<std::string> assigned;
  std::string values;
  for (const auto& [column, expression] : statement.Assignments) {
    const TTriggerTable::TColumn* found = table.FindColumn(column);
    if (found == nullptr) throw ECannotFollow("the table has no column " + column);
    if (found->Generated) throw ECannotFollow("it assigns the generated column " + column);
    for (const std::string& name : NamesIn(expression)) {
      if (std::any_of(assigned.begin(), assigned.end(),
                      [&](const std::string& a) { return SameTextAscii(a, name); })) {
        throw ECannotFollow("an assignment reads " + name + ", assigned before it");
      }
    }
    // Added only after its own expression was checked, so `a = a + 1` passes while `a = 1, b = a`
    // is refused at b.
    assigned.push_back(column);
    values += ", " + expression;
  }
  const std::string name = table.QualifiedName();
  // The row number column is invisible to `.*` and must be named. The result's order is the order
  // in which the rows are stepped.
  const mysql::TMySQLOutcome outcome =
      Evaluate(client, "SELECT " + name + ".*" + values + ", " + name + "." + kRowNumberColumn +
                           " FROM " + name + (statement.Tail.empty() ? "" : " " + statement.Tail));
  const mysql::TMySQLResultSet& result = outcome.results.at(0);
  const std::size_t width = table.Columns.size();
  std::vector<TTriggerRow> rows;
  for (std::size_t i = 0; i < result.rows.size(); ++i) {
    TTriggerRow& row = rows.emplace_back();
    row.Old = RowOf(result, i, 0, width);
    TColumnValues given = RowOf(result, i, width, assigned.size());
    for (std::size_t j = 0; j < assigned.size(); ++j) {
      row.Given.emplace_back(assigned[j], std::move(given[j].second));
    }
    // ChangeRow finds the row on the copy by this number, even when its key changes or it has
    // none.
    row.Number = std::stoull(result.rows[i].at(width + assigned.size()).value_or("0"));
  }
  return rows;
}

}  // namespace

std::string TTriggerTable::QualifiedName() const {
  return QuoteMySQLIdentifier(Schema) + "." + QuoteMySQLIdentifier(Name);
}

// Ignores ASCII case and answers null for an unknown name. The pointer goes into Columns, so it
// lasts only while that vector is unchanged.
const TTriggerTable::TColumn* TTriggerTable::FindColumn(const std::string& name) const {
  for (const TColumn& column : Columns) {
    if (SameTextAscii(column.Name, name)) return &column;
  }
  return nullptr;
}

TTriggerTable ReadTriggerTable(mysql::TMySQLClient& client, const std::string& schema,
                               const std::string& table, const std::string& trigger,
                               const TTriggeringStatement& statement) {
  const mysql::TMySQLLiteralWriter writer(client);
  // Schema and table names compare exactly.
  const auto in_table = [&](const std::string& prefix) {
    return " " + prefix + "TABLE_SCHEMA = " + writer.Text(schema) + " AND BINARY " + prefix +
           "TABLE_SCHEMA = " + writer.Text(schema) + " AND BINARY " + prefix +
           "TABLE_NAME = " + writer.Text(table);
  };
  TTriggerTable read;
  read.Schema = schema;
  read.Name = table;
  // The ordinal order matters: ChangedRows matches these columns to `SELECT *` by position, and so
  // does an INSERT without a column list.
  const auto columns =
      client.Query("SELECT COLUMN_NAME, GENERATION_EXPRESSION IS NOT NULL, COLUMN_DEFAULT FROM "
                   "information_schema.COLUMNS WHERE" +
                   in_table("") + " ORDER BY ORDINAL_POSITION");
  for (const auto& row : columns.results.at(0).rows) {
    read.Columns.push_back({row.at(0).value_or(""), row.at(1).value_or("0") == "1", row.at(2)});
  }
  // The comparison yields 0 for BEFORE and 1 for AFTER, so all BEFORE triggers sort first.
  // RunToEnd depends on that: it makes the row change on meeting the first AFTER trigger.
  const auto triggers = client.Query(
      "SELECT TRIGGER_NAME, EVENT_MANIPULATION FROM information_schema.TRIGGERS WHERE "
      "BINARY EVENT_OBJECT_SCHEMA = " +
      writer.Text(schema) + " AND BINARY EVENT_OBJECT_TABLE = " + writer.Text(table) +
      " ORDER BY ACTION_TIMING = 'AFTER', ACTION_ORDER");
  for (const auto& row : triggers.results.at(0).rows) {
    const std::string name = row.at(0).value_or("");
    const std::string event = row.at(1).value_or("");
    if (event == EventName(statement.Event)) {
      read.Firing.push_back(name);
    } else if (event == "UPDATE" && !statement.OnDuplicate.empty()) {
      // A row whose key is taken becomes an update: the run does not follow that.
      throw ECannotFollow("the trigger " + name + " fires for a row it updates");
    }
  }
  // The trigger under test is always listed; if the query did not yield it for this event, it goes
  // last.
  if (std::find(read.Firing.begin(), read.Firing.end(), trigger) == read.Firing.end()) {
    read.Firing.push_back(trigger);
  }
  // Looks both ways, at keys the table declares and at keys of other tables that refer to it. A
  // temporary copy takes no part in foreign keys, so their checks and cascades would be lost.
  const auto keys = client.Query(
      "SELECT CONSTRAINT_NAME FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
      "(BINARY CONSTRAINT_SCHEMA = " +
      writer.Text(schema) + " AND BINARY TABLE_NAME = " + writer.Text(table) +
      ") OR (BINARY UNIQUE_CONSTRAINT_SCHEMA = " + writer.Text(schema) +
      " AND BINARY REFERENCED_TABLE_NAME = " + writer.Text(table) + ")");
  if (!keys.results.at(0).rows.empty()) {
    throw ECannotFollow("the foreign key " + keys.results[0].rows[0].at(0).value_or("") +
                        " ties the table to another");
  }
  return read;
}

// For an update or delete the numbered copy must already shadow the table, since the SELECT names
// its row number column. No matching row gives an empty list, and no trigger is stepped.
std::vector<TTriggerRow> ReadTriggerRows(mysql::TMySQLClient& client, const TTriggerTable& table,
                                         const TTriggeringStatement& statement) {
  if (statement.Event == kTriggerInsert) return InsertRows(client, table, statement);
  return ChangedRows(client, table, statement);
}

}  // namespace quelmo::test
