#pragma once

// A MySQL event: a statement the server's scheduler runs once or on a schedule. The database
// reads its events from information_schema; the statement it runs is cut from SHOW CREATE
// EVENT on first use, because information_schema hands it out with its escapes processed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/sql_date_time.h"
#include "schema/interface_list.h"
#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_object.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

class TMetadataRows;
class TMySQLSchema;
class TXNR_Cursor;

enum class TMySQLEventType : std::uint8_t {
  OneTime = 0,    // AT
  Recurring = 1,  // EVERY
};

enum class TMySQLIntervalUnit : std::uint8_t {
  None = 0,
  Year,
  Quarter,
  Month,
  Day,
  Hour,
  Minute,
  Week,
  Second,
  YearMonth,
  DayHour,
  DayMinute,
  DaySecond,
  HourMinute,
  HourSecond,
  MinuteSecond,
};

// "Year" .. "Minute_Second"; "" for None. DDL writes them upper-cased.
std::string_view IntervalUnitName(TMySQLIntervalUnit unit);
// The unit of a name in any case ("DAY_HOUR"); None for anything else.
TMySQLIntervalUnit ParseIntervalUnit(std::string_view name);

// A point in time of the event's schedule; none when the event has no such time.
using TEventTime = std::optional<TSqlDateTime>;

class IMySQLEvent : public virtual IXNR_Job {
 public:
  static constexpr std::string_view IID = "{8E3C5A71-4B2D-4F96-A1E8-3D7C9B2F6A45}";
  virtual std::string GetDefiner() = 0;
  virtual void SetDefiner(const std::string& definer) = 0;
  virtual TEventTime GetLastExecuted() = 0;
  virtual void SetLastExecuted(const TEventTime& time) = 0;
  // The statement the event runs, as the server keeps it.
  virtual std::string GetDefinition() = 0;
  virtual void SetDefinition(const std::string& definition) = 0;
  virtual TEventTime GetExecuteAt() = 0;
  virtual void SetExecuteAt(const TEventTime& time) = 0;
  virtual TEventTime GetStarts() = 0;
  virtual void SetStarts(const TEventTime& time) = 0;
  virtual TEventTime GetEnds() = 0;
  virtual void SetEnds(const TEventTime& time) = 0;
  virtual bool GetPreserve() = 0;
  virtual void SetPreserve(bool value) = 0;
  virtual bool GetEnabled() = 0;
  virtual void SetEnabled(bool value) = 0;
  virtual TMySQLEventType GetEventType() = 0;
  virtual void SetEventType(TMySQLEventType type) = 0;
  virtual std::string GetIntervalValue() = 0;
  virtual void SetIntervalValue(const std::string& value) = 0;
  virtual TMySQLIntervalUnit GetIntervalUnit() = 0;
  virtual void SetIntervalUnit(TMySQLIntervalUnit unit) = 0;
  // A disabled event that stays so on replicas (DISABLE ON SLAVE); only with Enabled false.
  virtual bool GetDisabledOnSlave() = 0;
  virtual void SetDisabledOnSlave(bool value) = 0;
  virtual std::string GetComment() = 0;
  virtual void SetComment(const std::string& comment) = 0;
  // What the server runs the statement under, stored with the event.
  virtual const TMySQLRunSettings& GetRunSettings() = 0;
  virtual void SetRunSettings(const TMySQLRunSettings& settings) = 0;
  // The time zone the schedule's times are written in ("SYSTEM", "+05:00").
  virtual std::string GetTimeZone() = 0;
  virtual void SetTimeZone(const std::string& zone) = 0;
};

class TMySQLEvent : public TMySQLDatabaseObject,
                    public virtual IMySQLEvent,
                    public virtual IXNR_DropSupport {
 public:
  TMySQLEvent();
  ~TMySQLEvent() override;

  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Job; }
  void MarkNew() override;

  std::string GetDefiner() override { return definer_; }
  void SetDefiner(const std::string& definer) override { StoreChanged(definer_, definer); }
  TEventTime GetLastExecuted() override { return last_executed_; }
  void SetLastExecuted(const TEventTime& time) override { StoreChanged(last_executed_, time); }
  // Read with SHOW CREATE EVENT on first use by an event the server has; EXNR naming the event
  // when the server shows no text. A failed read keeps nothing.
  std::string GetDefinition() override;
  void SetDefinition(const std::string& definition) override;
  TEventTime GetExecuteAt() override { return execute_at_; }
  void SetExecuteAt(const TEventTime& time) override { StoreChanged(execute_at_, time); }
  TEventTime GetStarts() override { return starts_; }
  void SetStarts(const TEventTime& time) override { StoreChanged(starts_, time); }
  TEventTime GetEnds() override { return ends_; }
  void SetEnds(const TEventTime& time) override { StoreChanged(ends_, time); }
  bool GetPreserve() override { return preserve_; }
  void SetPreserve(bool value) override { StoreChanged(preserve_, value); }
  bool GetEnabled() override { return enabled_; }
  void SetEnabled(bool value) override { StoreChanged(enabled_, value); }
  TMySQLEventType GetEventType() override { return event_type_; }
  void SetEventType(TMySQLEventType type) override { StoreChanged(event_type_, type); }
  std::string GetIntervalValue() override { return interval_value_; }
  void SetIntervalValue(const std::string& value) override { StoreChanged(interval_value_, value); }
  TMySQLIntervalUnit GetIntervalUnit() override { return interval_unit_; }
  void SetIntervalUnit(TMySQLIntervalUnit unit) override { StoreChanged(interval_unit_, unit); }
  bool GetDisabledOnSlave() override { return disabled_on_slave_; }
  void SetDisabledOnSlave(bool value) override { StoreChanged(disabled_on_slave_, value); }
  std::string GetComment() override { return comment_; }
  void SetComment(const std::string& comment) override { StoreChanged(comment_, comment); }
  const TMySQLRunSettings& GetRunSettings() override { return run_settings_; }
  void SetRunSettings(const TMySQLRunSettings& settings) override {
    StoreChanged(run_settings_, settings);
  }
  std::string GetTimeZone() override { return time_zone_; }
  void SetTimeZone(const std::string& zone) override { StoreChanged(time_zone_, zone); }

  // "AT '2009-05-31 23:00:00'" or "EVERY '5' DAY STARTS '...' ENDS '...'"; values are literals
  // of the database's connection. EXNR "Unhandled EventType in ExtractDDL" for another type.
  std::string GetScheduleText();
  // "at 2009-05-31 23:00:00", "every 5 Day from ... to ...".
  std::string GetDescription() override;
  std::string GetDropStatement() override;
  bool CanBeDropped() override { return true; }
  // kDDLDropFirst: DROP EVENT; then kDDLModified: ALTER EVENT, else kDDLCreate: CREATE EVENT.
  // Literals are written for the connection's sql_mode as it is now: the statements are to
  // run under it, and the event's statement, kept as written, under the event's own.
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  const TXNR_ValidationMessages& Validate() override;
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  void Assign(IXNR_BaseInterface* source) override;

 protected:
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLEvent>();
  }

 private:
  void CopyFrom(TMySQLEvent& source);
  // The database's schema connection writes the literals.
  std::string Literal(const std::string& text);
  std::string TimeLiteral(const TSqlDateTime& time);

  std::string definer_;
  TStoredCodeText definition_;
  std::string interval_value_;
  TEventTime last_executed_;
  TEventTime execute_at_;
  TEventTime starts_;
  TEventTime ends_;
  bool preserve_ = false;
  bool enabled_ = true;
  bool disabled_on_slave_ = false;
  TMySQLEventType event_type_ = TMySQLEventType::OneTime;
  TMySQLIntervalUnit interval_unit_ = TMySQLIntervalUnit::None;
  std::string comment_;
  TMySQLRunSettings run_settings_;
  std::string time_zone_;
  std::unique_ptr<TXNR_Cursor> metadata_cursor_;
};

// The events of the schema (all, or the one named so, exact), one statement.
std::string MySQLEventsSQL(TMySQLSchema& schema, const std::string& name);
// Fills the list from the rows of MySQLEventsSQL: listed events (exact name) are filled again,
// others are made by the database's CreateDatabaseObject.
void FillMySQLEvents(IXNR_Database& database, TXNR_InterfaceList& list, const TMetadataRows& rows);

}  // namespace quelmo
