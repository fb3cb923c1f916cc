// The MySQL schema's triggers, user-defined functions and the server's object names.

#include <set>

#include "db/db_errors.h"
#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/mysql/mysql_udf.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

// Compares without regard to case and throws on any other text, so an unexpected value from the
// server does not pass as one of the known timings.
TXNR_TriggerTiming ParseTriggerTiming(std::string_view text) {
  if (SameTextAscii(text, "BEFORE")) return kTriggerBefore;
  if (SameTextAscii(text, "AFTER")) return kTriggerAfter;
  throw EXNR("Unknown trigger timing: " + std::string(text));
}

// Throws on an unknown event for the same reason as ParseTriggerTiming.
TXNR_TriggerEvent ParseTriggerEvent(std::string_view text) {
  if (SameTextAscii(text, "INSERT")) return kTriggerInsert;
  if (SameTextAscii(text, "UPDATE")) return kTriggerUpdate;
  if (SameTextAscii(text, "DELETE")) return kTriggerDelete;
  throw EXNR("Unknown trigger event: " + std::string(text));
}

// --- Triggers --------------------------------------------------------------------------------

std::string TMySQLSchema::TriggersSQL(const std::string& condition) {
  // The server finds triggers by their table's schema; TRIGGER_SCHEMA would scan every database.
  return "SELECT TRIGGER_NAME, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_TIMING, "
         "ACTION_ORDER, SQL_MODE, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, "
         "DATABASE_COLLATION, DEFINER FROM information_schema.TRIGGERS WHERE " +
         SchemaMatch("EVENT_OBJECT_SCHEMA") + condition +
         " ORDER BY BINARY EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER";
}

// May return nullptr, either because the table cannot be loaded by that name or because what is
// listed under it is no relation. Callers have to allow for that.
IXNR_Relation* TMySQLSchema::FindTriggerTable(const std::string& name) {
  TXNR_InterfaceList* relations = GetRelations();
  if (IXNR_BaseInterface* relation = relations->FindByName(name, false)) {
    return Supports<IXNR_Relation>(relation);
  }
  DoLoadTable(name);  // made after the relations were read
  // The list is searched a second time because the load reports its result through the list and
  // not through a return value.
  return Supports<IXNR_Relation>(relations->FindByName(name, false));
}

// Makes or refills one trigger from one row. Both the load of all triggers and the load of a
// single one end here, so a trigger gets the same fields either way.
void TMySQLSchema::ReadTriggerRow(const TMetadataRows& rows, int row) {
  const std::string name = rows.Text(row, "TRIGGER_NAME");
  TXNR_InterfaceList* triggers = GetTriggers();
  auto* trigger = dynamic_cast<TMySQLTrigger*>(triggers->FindByName(name, false));
  TXNR_Owned<IXNR_BaseInterface> created;
  // A listed trigger is reused, so pointers to it stay good; `created` is then empty when ListHeld
  // gets it.
  if (trigger != nullptr) {
    trigger->MarkNew();  // filled again from the row
  } else {
    trigger = Hold<TMySQLTrigger>(created, CreateSchemaObject(TXNR_ObjectType::Trigger));
  }
  // The table is looked up before BeginLoad, so a table load that this sets off is finished before
  // the trigger's own load starts.
  const std::string table_name = rows.Text(row, "EVENT_OBJECT_TABLE");
  // A trigger whose table cannot be found is listed without one; it keeps the table's name.
  IXNR_Relation* relation = FindTriggerTable(table_name);
  trigger->BeginLoad();
  trigger->SetName(name);
  trigger->SetRelation(relation);
  // Set as well as the relation, since the relation may be nullptr.
  trigger->SetRelationName(table_name);
  trigger->SetTiming(ParseTriggerTiming(rows.Text(row, "ACTION_TIMING")));
  trigger->SetEvent(ParseTriggerEvent(rows.Text(row, "EVENT_MANIPULATION")));
  // Several triggers of a table may share timing and event; this number gives their order among
  // themselves.
  trigger->SetActionOrder(static_cast<int>(rows.Int64(row, "ACTION_ORDER")));
  trigger->SetDefiner(rows.Text(row, "DEFINER"));
  trigger->SetRunSettings({rows.Text(row, "SQL_MODE"), rows.Text(row, "CHARACTER_SET_CLIENT"),
                           rows.Text(row, "COLLATION_CONNECTION"),
                           rows.Text(row, "DATABASE_COLLATION")});
  trigger->EndLoad();
  // The trigger is filled and listed first, then added to its table, so the table gets a trigger
  // that already has its name and event.
  ListHeld(triggers, created);
  if (relation != nullptr) relation->AddTrigger(trigger);
}

// Sends no statement if the options exclude triggers.
void TMySQLSchema::DoLoadTriggers() {
  if (!options_.SupportsObjectType(TXNR_ObjectType::Trigger)) return;
  // Called for its effect: the relations are there before the trigger rows look for their tables.
  GetRelations();
  const TMetadataRows rows = Query(TriggersSQL({}));
  for (int i = 0; i < rows.Count(); ++i) ReadTriggerRow(rows, i);
}

void TMySQLSchema::DoLoadTrigger(const std::string& name) {
  GetRelations();
  // TriggersSQL puts the condition straight behind its schema test, so the text has to bring its
  // own leading " AND ".
  const TMetadataRows rows = Query(TriggersSQL(" AND " + ExactMatch("TRIGGER_NAME", name)));
  for (int i = 0; i < rows.Count(); ++i) ReadTriggerRow(rows, i);
}

// Answers true if the base refresh reported success and the server still has the trigger. Filling
// it is left to ReadTriggerRow, after the base class has done its part.
bool TMySQLSchema::DoRefreshTrigger(const std::string& name) {
  GetRelations();
  // Read first: a failed read leaves the trigger as it was.
  const TMetadataRows rows = Query(TriggersSQL(" AND " + ExactMatch("TRIGGER_NAME", name)));
  // The base class is named because a plain call would come back to this override.
  const bool listed = TXNR_Schema::DoRefreshTrigger(name);
  // No row means that the trigger is gone from the server, so there is nothing to fill.
  if (rows.Count() == 0) return false;
  for (int i = 0; i < rows.Count(); ++i) ReadTriggerRow(rows, i);
  return listed;
}

// --- User-defined functions ------------------------------------------------------------------

void TMySQLSchema::DoLoadExternalFunctions() {
  // Declared outside the try block so that the rows outlive it, while errors in the loop below are
  // not caught by it.
  TMetadataRows rows;
  try {
    // User-defined functions belong to the whole server and not to a database, so there is no
    // schema condition.
    rows = Query("SELECT name, ret, dl, type FROM mysql.func ORDER BY name");
  } catch (const EDatabaseError& error) {
    if (error.SqlState() != "42000") throw;  // no access to mysql.func: no functions
    return;
  }
  TXNR_InterfaceList* list = GetExternalFunctions();
  for (int i = 0; i < rows.Count(); ++i) {
    const std::string name = rows.Text(i, "name");
    // Unlike routines and triggers, a function that is listed already is left as it is, so loading
    // twice adds nothing and refreshes nothing.
    if (list->FindByName(name, false) != nullptr) continue;
    TXNR_Owned<IXNR_BaseInterface> created;
    auto* function =
        Hold<TMySQLUDF>(created, CreateSchemaObject(TXNR_ObjectType::ExternalFunction));
    function->BeginLoad();
    function->SetName(name);
    function->SetLibrary(rows.Text(i, "dl"));
    // mysql.func stores the return type as a number, which is translated to a datatype here.
    function->SetReturnType(UDFReturnTypeToDatatype(static_cast<int>(rows.Int64(i, "ret"))));
    function->SetKind(ParseUDFKind(rows.Text(i, "type")));
    function->EndLoad();
    ListHeld(list, created);
  }
}

// --- Names on the server ---------------------------------------------------------------------

void TMySQLSchema::GetObjectNames(TXNR_ObjectType type, TXNR_StringList& names) {
  using T = TXNR_ObjectType;
  // Names are appended; what the caller's list held before stays in it. The names come straight
  // from the server and not from the schema's loaded lists.
  switch (type) {
    case T::Table: {
      const TMetadataRows rows = Query("SHOW FULL TABLES FROM " + QuotedSchema());
      for (int i = 0; i < rows.Count(); ++i) {
        // SHOW FULL TABLES also lists views, told apart by the second column. The columns are read
        // by position because the name of the first one contains the database name.
        if (rows.TextAt(i, 1) == "BASE TABLE") names.push_back(rows.TextAt(i, 0));
      }
      return;
    }
    case T::View:
    case T::Trigger:
    case T::Procedure:
    case T::Function: {
      std::string sql;
      // Each of the three statements selects a single column, so one loop can read column 0 for
      // all of them.
      if (type == T::View) {
        sql =
            "SELECT TABLE_NAME FROM information_schema.VIEWS WHERE " + SchemaMatch("TABLE_SCHEMA");
      } else if (type == T::Trigger) {
        sql = "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE " +
              SchemaMatch("EVENT_OBJECT_SCHEMA");
      } else {
        sql = std::string("SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ") +
              "ROUTINE_TYPE = " + (type == T::Function ? "'FUNCTION'" : "'PROCEDURE'") + " AND " +
              SchemaMatch("ROUTINE_SCHEMA");
      }
      const TMetadataRows rows = Query(sql);
      for (int i = 0; i < rows.Count(); ++i) names.push_back(rows.TextAt(i, 0));
      return;
    }
    case T::Index: {
      // One name per index, whatever its column count.
      const TMetadataRows rows = Query(StatisticsSQL(" AND INDEX_NAME <> 'PRIMARY'"));
      // The statistics have one row per column of an index: an index k over two columns of t comes
      // as two rows, both giving "t~k".
      std::set<std::string> seen;
      for (int i = 0; i < rows.Count(); ++i) {
        // An index name is unique just within its table, so the table name is put in front.
        std::string name = rows.Text(i, "TABLE_NAME") + "~" + rows.Text(i, "INDEX_NAME");
        // insert copies the name into the set, so moving it afterwards is harmless; a repeated
        // name gives false and is dropped.
        if (seen.insert(name).second) names.push_back(std::move(name));
      }
      return;
    }
    default:
      // A type without a case throws, so a caller does not take it for a type that has no objects.
      throw EXNR("Unhandled object type in TMySQLSchema.GetObjectNames (" +
                 std::to_string(static_cast<int>(type)) + ")");
  }
}

}  // namespace quelmo
