#pragma once

// A MySQL trigger: its table, timing, event and firing order, and what the server runs it
// under. Its text is read with SHOW CREATE TRIGGER when it is first needed.

#include <string>

#include "schema/mysql/mysql_interfaces.h"
#include "schema/mysql/mysql_object.h"
#include "schema/mysql/mysql_routine_text.h"
#include "schema/mysql/mysql_server_version.h"

namespace quelmo {

// Its setters store a changed value and mark the trigger modified.
class TMySQLTrigger : public TMySQLDBObject,
                      public virtual IMySQLTrigger,
                      public virtual IMySQLStoredCode,
                      public virtual IXNR_DropSupport {
 public:
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Trigger; }

  std::uint8_t GetReservedTriggerFlag() override { return 0; }
  void SetReservedTriggerFlag(std::uint8_t) override {}
  // The trigger's table, by name: what its CREATE statement names, with or without the table
  // among the schema's relations.
  std::string GetRelationName() override { return relation_name_; }
  void SetRelationName(const std::string& name) override { StoreChanged(relation_name_, name); }
  // Nullptr while the trigger's table is not among the schema's relations.
  IXNR_Relation* GetRelation() override { return relation_; }
  // A table also gives the trigger its name as the relation name, without a modified mark.
  void SetRelation(IXNR_Relation* relation) override;
  // The text after FOR EACH ROW as the server keeps it, read with SHOW CREATE TRIGGER on first
  // use (EXNR naming the trigger when the user may not see it).
  std::string GetSource() override { return source_.Get(*this, "TRIGGER"); }
  // Stored as given; another text (or one set before the present text was read) marks the
  // trigger modified.
  void SetSource(const std::string& source) override;
  void MarkNew() override {
    TMySQLDBObject::MarkNew();
    source_.Clear();
  }
  // MySQL has none of these: setting anything but their fixed value raises
  // EAttributeCannotBeModified.
  std::string GetWhenCondition() override { return {}; }
  void SetWhenCondition(const std::string& condition) override;
  std::string GetOldRef() override { return "OLD"; }
  void SetOldRef(const std::string& name) override;
  std::string GetNewRef() override { return "NEW"; }
  void SetNewRef(const std::string& name) override;
  TXNR_StringList GetUpdateOfColumns() override { return {}; }
  void SetUpdateOfColumns(const TXNR_StringList& columns) override;
  TXNR_TriggerTiming GetTiming() override { return timing_; }
  void SetTiming(TXNR_TriggerTiming timing) override { StoreChanged(timing_, timing); }
  TXNR_TriggerEvent GetEvent() override { return event_; }
  void SetEvent(TXNR_TriggerEvent event) override { StoreChanged(event_, event); }
  bool GetFireType() override { return false; }
  void SetFireType(bool value) override;
  int GetActionOrder() override { return action_order_; }
  void SetActionOrder(int order) override { action_order_ = order; }

  // "BEFORE INSERT": the timing and the one event MySQL gives a trigger (INSERT, else DELETE,
  // else UPDATE); EXNR "Unknown timing" without a timing.
  std::string GetTriggerTimingText();
  // "Before Insert", "After Insert/Delete/Update".
  std::string GetDescription() override;
  // The statement that makes the trigger again; one that is not first in its firing order
  // FOLLOWS its predecessor, so a recreate keeps the order (SHOW CREATE TRIGGER omits it).
  std::string GetCreateStatement();
  std::string GetDropStatement() override;
  bool CanBeDropped() override { return true; }
  // kDDLDropFirst: the drop. Then a deleted trigger is dropped; else kDDLModified drops and
  // recreates it, kDDLCreate creates it. kDDLTerminator ends each with a line "/".
  TDDLList& ExtractDDL(TXNR_DDLOptions options) override;
  const TXNR_ValidationMessages& Validate() override;
  // An independent copy on the same table, with its text, timing, event and settings.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  // Takes the source's text, timing, event, firing order and settings.
  void Assign(IXNR_BaseInterface* source) override;
  // The object file: name, timing, event and text (not the table). Loading a foreign or
  // damaged file raises its message and leaves the trigger as it was.
  void SaveToXMLFile(const std::string& file_name) override;
  void LoadFromXMLFile(const std::string& file_name) override;

  const TMySQLRunSettings& GetRunSettings() override { return run_settings_; }
  void SetRunSettings(const TMySQLRunSettings& settings) override { run_settings_ = settings; }
  std::string GetDefiner() override { return definer_; }
  void SetDefiner(const std::string& definer) override { definer_ = definer; }

 protected:
  // The level of the trigger's server; servers from level V6 on order several triggers of one
  // timing and event.
  virtual TMySQLServerVersion ServerLevel();
  TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const override {
    return XNR_MakeOwned<TMySQLTrigger>();
  }

 private:
  std::string relation_name_;
  IXNR_Relation* relation_ = nullptr;
  TStoredCodeText source_;
  // A new trigger fires AFTER, on no event yet: validation asks for one.
  TXNR_TriggerTiming timing_ = kTriggerAfter;
  TXNR_TriggerEvent event_ = 0;
  int action_order_ = 0;
  TMySQLRunSettings run_settings_;
  std::string definer_;

  void CopyFiring(TMySQLTrigger& source);
  // The trigger of the schema's list that fires just before this one, if any.
  TMySQLTrigger* Predecessor();
};

// "B", "A", "I" for the timing bits 1, 2, 4, in this order.
std::string TimingLetters(TXNR_TriggerTiming timing);
// "U", "I", "D" for the event bits 2, 1, 4, in this order.
std::string EventLetters(TXNR_TriggerEvent event);
// Each letter anywhere in the text adds its bit (case-sensitive).
TXNR_TriggerTiming ParseTimingLetters(std::string_view letters);
TXNR_TriggerEvent ParseEventLetters(std::string_view letters);

}  // namespace quelmo
