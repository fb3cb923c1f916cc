/*
 * Models a MySQL scheduled event: loading it, checking it and writing its CREATE, ALTER and DROP
 * statements. MySQLEventsSQL builds the query and FillMySQLEvents turns the rows into events,
 * except for the body, which GetDefinition fetches separately on demand. ExtractDDL joins
 * schedule, state, comment and body. Its values are written as literals of the schema's
 * connection, so the event needs a database whose schema has one before its DDL can be extracted.
 */
#include "schema/mysql/mysql_event.h"

#include <array>
#include <unordered_map>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/sql_value.h"
#include "foundation/ascii_text.h"
#include "foundation/assertion.h"
#include "schema/generic_schema.h"
#include "schema/mysql/mysql_column.h"
#include "schema/mysql/mysql_metadata_rows.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

constexpr TXNR_ValidationSeverity kError = 2;

// Indexed by the value of TMySQLIntervalUnit, so the order here must follow the enumerators. Slot
// 0 is the one without a name.
constexpr std::array<std::string_view, 16> kUnitNames = {
    "",           "Year",        "Quarter",     "Month",        "Day",      "Hour",
    "Minute",     "Week",        "Second",      "Year_Month",   "Day_Hour", "Day_Minute",
    "Day_Second", "Hour_Minute", "Hour_Second", "Minute_Second"};

// A NULL column becomes an empty optional, which the schedule text and the validation take as "not
// set".
TEventTime TimeOf(const TMetadataRows& rows, int row, std::string_view field) {
  if (rows.IsNull(row, field)) return std::nullopt;
  return TextToDateTime(rows.Text(row, field));
}

}  // namespace

std::string_view IntervalUnitName(TMySQLIntervalUnit unit) {
  const auto index = static_cast<std::size_t>(unit);
  // A value beyond the table gives an empty name instead of reading past its end.
  return index < kUnitNames.size() ? kUnitNames[index] : std::string_view();
}

TMySQLIntervalUnit ParseIntervalUnit(std::string_view name) {
  // Starting at 1 keeps an empty name from matching slot 0; it falls through to None like an
  // unknown one. Case does not matter: "DAY_HOUR" matches "Day_Hour" at index 10.
  for (std::size_t i = 1; i < kUnitNames.size(); ++i) {
    if (SameTextAscii(name, kUnitNames[i])) return static_cast<TMySQLIntervalUnit>(i);
  }
  return TMySQLIntervalUnit::None;
}

TMySQLEvent::TMySQLEvent() = default;

TMySQLEvent::~TMySQLEvent() = default;

void TMySQLEvent::MarkNew() {
  TMySQLDatabaseObject::MarkNew();
  // Forgets the body too, so an event that is filled again does not keep the text of its earlier
  // state.
  definition_.Clear();
}

std::string TMySQLEvent::GetDefinition() {
  // The body is not among the columns of MySQLEventsSQL. The reader passed here asks for it by
  // schema and event name, so listing many events does not fetch all their bodies.
  return definition_.Get(IsNew(), [this] {
    IXNR_Schema* schema = GetSchema();
    Assert(schema != nullptr, "An event's text is read through its database's schema.");
    return ReadStoredCodeBody(HeldMetadataCursor(schema, metadata_cursor_), "EVENT",
                              schema->GetName(), GetName());
  });
}

void TMySQLEvent::SetDefinition(const std::string& definition) {
  // A text not read yet is not read to be compared.
  if (definition_.Known() == definition) return;
  definition_.Set(definition);
  MarkModified();
}

std::string TMySQLEvent::Literal(const std::string& text) {
  auto* schema = dynamic_cast<TXNR_Schema*>(GetSchema());
  Assert(schema != nullptr && schema->GetConnection() != nullptr,
         "An event's values are written for a connection: the event needs a database with one.");
  // The connection writes the literal, so quotes and backslashes in the text are written as its
  // session reads them.
  return schema->GetConnection()->ValueLiteral(TSqlValue::FromText(text));
}

std::string TMySQLEvent::TimeLiteral(const TSqlDateTime& time) {
  return Literal(DateTimeToText(time));
}

// Writes the schedule as SQL. A value of 1:30 with the unit Hour_Minute gives EVERY, the literal
// of 1:30, then HOUR_MINUTE. STARTS and ENDS follow only when set, in the order the server's
// grammar wants.
std::string TMySQLEvent::GetScheduleText() {
  switch (event_type_) {
    case TMySQLEventType::OneTime:
      Assert(execute_at_.has_value(), "A one-time event needs its time.");
      return "AT " + TimeLiteral(*execute_at_);
    case TMySQLEventType::Recurring: {
      std::string text =
          "EVERY " + Literal(interval_value_) + " " + UpperAscii(IntervalUnitName(interval_unit_));
      if (starts_) text += " STARTS " + TimeLiteral(*starts_);
      if (ends_) text += " ENDS " + TimeLiteral(*ends_);
      return text;
    }
  }
  // Reached only by an event type outside the two cases; GetDescription returns an empty text for
  // the same input.
  throw EXNR("Unhandled EventType in ExtractDDL");
}

// The schedule as text for people, such as "every 2 Day". Values appear without SQL quoting, so no
// connection is needed, and a one-time event without a time gives an empty text instead of
// failing.
std::string TMySQLEvent::GetDescription() {
  switch (event_type_) {
    case TMySQLEventType::OneTime:
      return execute_at_ ? "at " + DateTimeToText(*execute_at_) : std::string();
    case TMySQLEventType::Recurring: {
      std::string text =
          "every " + interval_value_ + " " + std::string(IntervalUnitName(interval_unit_));
      if (starts_) text += " from " + DateTimeToText(*starts_);
      if (ends_) text += " to " + DateTimeToText(*ends_);
      return text;
    }
  }
  return {};
}

std::string TMySQLEvent::GetDropStatement() {
  return "DROP EVENT " + GetQuotedName();
}

TDDLList& TMySQLEvent::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLDatabaseObject::ExtractDDL(options);
  const std::string terminator = (options & kDDLTerminator) ? ";\r\n" : "";
  if (options & kDDLDropFirst) AddDDL(GetDropStatement() + terminator, "Drop Event");
  // With both options set, the ALTER form wins over CREATE. With neither, the list holds at most
  // the DROP added above.
  const bool alter = (options & kDDLModified) != 0;
  if (!alter && !(options & kDDLCreate)) return list;
  // A one-time event is dropped after it ran unless it is preserved: the server's default.
  std::string body = "  ON SCHEDULE " + GetScheduleText() + "\r\n  ON COMPLETION " +
                     (preserve_ ? "PRESERVE" : "NOT PRESERVE") + "\r\n  " +
                     (enabled_             ? "ENABLE"
                      : disabled_on_slave_ ? "DISABLE ON SLAVE"
                                           : "DISABLE") +
                     "\r\n";
  // An ALTER without a COMMENT would keep the old one.
  if (alter || !comment_.empty()) body += "  COMMENT " + Literal(comment_) + "\r\n";
  // The body must come last, since the server takes everything after DO as the statement to run.
  // For a loaded event this may be the moment its text is read.
  body += "DO " + GetDefinition();
  const std::string head = (alter ? "ALTER EVENT " : "CREATE EVENT ") + GetQuotedName() + "\r\n";
  AddDDL(head + body + terminator, alter ? "Alter Event" : "Create Event");
  return list;
}

const TXNR_ValidationMessages& TMySQLEvent::Validate() {
  TMySQLDatabaseObject::Validate();
  // A recurring event needs both a value and a unit; any other type needs its execution time.
  // Times left over from the other type are not checked.
  if (event_type_ == TMySQLEventType::Recurring) {
    if (TrimBlanks(interval_value_).empty())
      AddValidationMessage(kError, "No interval period set.");
    if (interval_unit_ == TMySQLIntervalUnit::None) {
      AddValidationMessage(kError, "No interval unit set.");
    }
  } else if (!execute_at_) {
    AddValidationMessage(kError, "No execution date/time set.");
  }
  // Checking the body may read it from the server, so validating a loaded event needs its schema.
  if (TrimBlanks(GetDefinition()).empty()) {
    AddValidationMessage(kError, "There's nothing to execute.");
  }
  return GetValidationMessages();
}

void TMySQLEvent::CopyFrom(TMySQLEvent& source) {
  execute_at_ = source.execute_at_;
  starts_ = source.starts_;
  ends_ = source.ends_;
  preserve_ = source.preserve_;
  enabled_ = source.enabled_;
  disabled_on_slave_ = source.disabled_on_slave_;
  event_type_ = source.event_type_;
  interval_value_ = source.interval_value_;
  interval_unit_ = source.interval_unit_;
  definer_ = source.definer_;
  last_executed_ = source.last_executed_;
  comment_ = source.comment_;
  run_settings_ = source.run_settings_;
  time_zone_ = source.time_zone_;
  // Goes through the getter, so a body the source has not read yet is read now. The copy then
  // holds its own text and does not look it up under its own name later.
  definition_.Set(source.GetDefinition());
}

TXNR_Owned<IXNR_BaseInterface> TMySQLEvent::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLDatabaseObject::Clone();
  auto* clone = dynamic_cast<TMySQLEvent*>(copy.get());
  clone->BeginLoad();
  clone->CopyFrom(*this);
  clone->EndLoad();
  return copy;
}

void TMySQLEvent::Assign(IXNR_BaseInterface* source) {
  TMySQLDatabaseObject::Assign(source);
  auto* other = dynamic_cast<TMySQLEvent*>(source);
  // The base part has been assigned by now. A source of another class adds nothing more, and an
  // event assigned to itself skips the copy.
  if (other == nullptr || other == this) return;
  BeginLoad();
  CopyFrom(*other);
  EndLoad();
}

// An empty name selects all events of the schema, any other just the event of exactly that name.
// The column names must match those FillMySQLEvents reads from the rows.
std::string MySQLEventsSQL(TMySQLSchema& schema, const std::string& name) {
  return "SELECT EVENT_NAME, DEFINER, TIME_ZONE, EVENT_TYPE, EXECUTE_AT, INTERVAL_VALUE, "
         "INTERVAL_FIELD, SQL_MODE, STARTS, ENDS, STATUS, ON_COMPLETION, LAST_EXECUTED, "
         "EVENT_COMMENT, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, DATABASE_COLLATION "
         "FROM information_schema.EVENTS WHERE " +
         schema.SchemaMatch("EVENT_SCHEMA") +
         (name.empty() ? "" : " AND " + schema.ExactMatch("EVENT_NAME", name)) +
         " ORDER BY EVENT_NAME";
}

// Updates the list from the rows: an event already listed under the row's name is refilled in
// place, so pointers to it stay valid, and others are created and added. Listed events without a
// row stay untouched, which lets a load of one name leave the rest alone.
void FillMySQLEvents(IXNR_Database& database, TXNR_InterfaceList& list, const TMetadataRows& rows) {
  std::unordered_map<std::string, TMySQLEvent*> listed;
  for (int i = 0; i < list.Count(); ++i) {
    if (auto* event = dynamic_cast<TMySQLEvent*>(list.GetItem(i))) {
      listed.emplace(event->GetName(), event);
    }
  }
  for (int i = 0; i < rows.Count(); ++i) {
    const std::string name = rows.Text(i, "EVENT_NAME");
    const auto found = listed.find(name);
    // Owns a newly made event until it joins the list, and stays null for one found there. If
    // filling raises, the new event is freed and the list never sees it half filled.
    TXNR_Owned<IXNR_BaseInterface> created;
    TMySQLEvent* event = nullptr;
    if (found != listed.end()) {
      event = found->second;
      event->MarkNew();  // filled again from the row
    } else {
      // The database marks the event new and links itself to it, so both branches start the load
      // with a new event.
      created = database.CreateDatabaseObject(TXNR_ObjectType::Job);
      event = dynamic_cast<TMySQLEvent*>(created.get());
      Assert(event != nullptr, "The database made no MySQL event.");
    }
    event->BeginLoad();
    event->SetName(name);
    event->SetDefiner(rows.Text(i, "DEFINER"));
    event->SetTimeZone(rows.Text(i, "TIME_ZONE"));
    // Any type other than RECURRING counts as one-time.
    event->SetEventType(rows.Text(i, "EVENT_TYPE") == "RECURRING" ? TMySQLEventType::Recurring
                                                                  : TMySQLEventType::OneTime);
    event->SetExecuteAt(TimeOf(rows, i, "EXECUTE_AT"));
    // Values of the two-part units arrive quoted ('1:30').
    event->SetIntervalValue(MySQLStringLiteralValue(rows.Text(i, "INTERVAL_VALUE")));
    event->SetIntervalUnit(ParseIntervalUnit(rows.Text(i, "INTERVAL_FIELD")));
    event->SetStarts(TimeOf(rows, i, "STARTS"));
    event->SetEnds(TimeOf(rows, i, "ENDS"));
    // Two flags carry three states: a status that is neither of these, such as DISABLED, leaves
    // both false, and ExtractDDL then writes DISABLE.
    const std::string status = rows.Text(i, "STATUS");
    event->SetEnabled(status == "ENABLED");
    event->SetDisabledOnSlave(status == "SLAVESIDE_DISABLED");
    event->SetPreserve(rows.Text(i, "ON_COMPLETION") == "PRESERVE");
    event->SetLastExecuted(TimeOf(rows, i, "LAST_EXECUTED"));
    event->SetComment(rows.Text(i, "EVENT_COMMENT"));
    event->SetRunSettings({rows.Text(i, "SQL_MODE"), rows.Text(i, "CHARACTER_SET_CLIENT"),
                           rows.Text(i, "COLLATION_CONNECTION"),
                           rows.Text(i, "DATABASE_COLLATION")});
    event->EndLoad();
    // Added last, when the name and all attributes are in place.
    if (created != nullptr) list.Add(std::move(created));
  }
}

}  // namespace quelmo
