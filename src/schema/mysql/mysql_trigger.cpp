/*
 * Models a MySQL trigger: it checks the trigger, saves it to and loads it from an XML file, copies
 * it, and writes its CREATE and DROP statements. Timing and events are held as bit masks, which
 * become letters in the file, SQL keywords in the statement and words in the description. The
 * schema's trigger list gives a trigger its context: DDL searches it for the trigger this one
 * follows, and validation searches it for clashes. Attributes that MySQL triggers lack are refused
 * by their setters with an exception unless the value is empty or the default.
 */
#include "schema/mysql/mysql_trigger.h"

#include "foundation/ascii_text.h"
#include "schema/mysql/mysql_identifier.h"
#include "schema/mysql/mysql_key_columns.h"
#include "schema/mysql/mysql_object_file.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

constexpr TXNR_ValidationSeverity kError = 2;

struct TLetterBit {
  char letter;
  std::uint8_t bit;
};
constexpr TLetterBit kTimingLetters[] = {{'B', kTriggerBefore}, {'A', kTriggerAfter}, {'I', 4}};
// The order here is the order of the letters written, so an insert and update trigger is saved as
// "UI".
constexpr TLetterBit kEventLetters[] = {
    {'U', kTriggerUpdate}, {'I', kTriggerInsert}, {'D', kTriggerDelete}};

// Bits without an entry in the table are left out, and a mask of 0 gives an empty string.
template <std::size_t N>
std::string Letters(const TLetterBit (&table)[N], std::uint8_t bits) {
  std::string letters;
  for (const TLetterBit& entry : table) {
    if (bits & entry.bit) letters += entry.letter;
  }
  return letters;
}

// Letters may come in any order, but their case matters. Unknown letters are ignored: "DI" and
// "IxD" give the same mask, and "" gives 0.
template <std::size_t N>
std::uint8_t ParseLetters(const TLetterBit (&table)[N], std::string_view letters) {
  std::uint8_t bits = 0;
  for (const TLetterBit& entry : table) {
    if (letters.find(entry.letter) != std::string_view::npos) bits |= entry.bit;
  }
  return bits;
}

// Compares whole masks, so a trigger on insert alone does not match one on insert and update.
bool SameFiring(TMySQLTrigger& a, TMySQLTrigger& b) {
  return a.GetRelationName() == b.GetRelationName() && a.GetTiming() == b.GetTiming() &&
         a.GetEvent() == b.GetEvent();
}

}  // namespace

std::string TimingLetters(TXNR_TriggerTiming timing) {
  return Letters(kTimingLetters, timing);
}
std::string EventLetters(TXNR_TriggerEvent event) {
  return Letters(kEventLetters, event);
}
TXNR_TriggerTiming ParseTimingLetters(std::string_view letters) {
  return ParseLetters(kTimingLetters, letters);
}
TXNR_TriggerEvent ParseEventLetters(std::string_view letters) {
  return ParseLetters(kEventLetters, letters);
}

// The table, action order and definer are not written, so a trigger file describes only the firing
// letters and the body under a name.
void TMySQLTrigger::SaveToXMLFile(const std::string& file_name) {
  SaveMySQLObjectFile(file_name, "TRIGGER",
                      {MySQLSchemaTypeAttribute(),
                       {"NAME", GetName()},
                       {"TIMING", TimingLetters(timing_)},
                       {"OPERATION", EventLetters(event_)},
                       {"SOURCE", GetSource()}});
}

void TMySQLTrigger::LoadFromXMLFile(const std::string& file_name) {
  auto values = LoadMySQLObjectFile(file_name, "TRIGGER", "File is not a MySQL trigger file.");
  SetName(values["NAME"]);
  SetSource(values["SOURCE"]);
  timing_ = ParseTimingLetters(values["TIMING"]);
  event_ = ParseEventLetters(values["OPERATION"]);
}

// Passing null drops the pointer but keeps the last table name, which CREATE TRIGGER still uses.
void TMySQLTrigger::SetRelation(IXNR_Relation* relation) {
  relation_ = relation;
  if (relation != nullptr) relation_name_ = relation->GetName();
}

void TMySQLTrigger::SetSource(const std::string& source) {
  // Must be worked out before Set, which replaces the text compared with.
  const bool changed = source_.Known() != source;
  source_.Set(source);
  if (changed) MarkModified();
}

// MySQL triggers have no WHEN clause. Blank text is accepted so that callers setting every
// attribute do not fail.
void TMySQLTrigger::SetWhenCondition(const std::string& condition) {
  if (!TrimBlanks(condition).empty()) throw EAttributeCannotBeModified("When Condition", GetName());
}

// MySQL fixes the row names, so only an empty name or OLD in any case passes; nothing is stored.
void TMySQLTrigger::SetOldRef(const std::string& name) {
  if (!name.empty() && !SameTextAscii(name, "OLD")) {
    throw EAttributeCannotBeModified("Old Ref", GetName());
  }
}

void TMySQLTrigger::SetNewRef(const std::string& name) {
  if (!name.empty() && !SameTextAscii(name, "NEW")) {
    throw EAttributeCannotBeModified("New Ref", GetName());
  }
}

void TMySQLTrigger::SetUpdateOfColumns(const TXNR_StringList& columns) {
  if (!columns.empty()) throw EAttributeCannotBeModified("For Update Of Columns", GetName());
}

void TMySQLTrigger::SetFireType(bool value) {
  if (value) throw EAttributeCannotBeModified("Fire Type", GetName());
}

// A MySQL trigger fires on one event, so only the first match in the order insert, delete, update
// is written. Before wins over after, and a mask with neither throws.
std::string TMySQLTrigger::GetTriggerTimingText() {
  std::string text;
  if (timing_ & kTriggerBefore) {
    text = "BEFORE ";
  } else if (timing_ & kTriggerAfter) {
    text = "AFTER ";
  } else {
    throw EXNR("Unknown timing");
  }
  if (event_ & kTriggerInsert) return text + "INSERT";
  if (event_ & kTriggerDelete) return text + "DELETE";
  if (event_ & kTriggerUpdate) return text + "UPDATE";
  return text;
}

std::string TMySQLTrigger::GetDescription() {
  std::string text = (timing_ & kTriggerBefore)  ? "Before "
                     : (timing_ & kTriggerAfter) ? "After "
                                                 : "";
  // Unlike the SQL text, this lists each event that is set, as in "Before Insert/Update", and an
  // unset timing does not throw.
  std::string events;
  for (const auto& [bit, word] :
       {std::pair{kTriggerInsert, "Insert"}, std::pair{kTriggerDelete, "Delete"},
        std::pair{kTriggerUpdate, "Update"}}) {
    if (!(event_ & bit)) continue;
    if (!events.empty()) events += '/';
    events += word;
  }
  return text + events;
}

// Action orders count from 1 within one table, timing and event. A trigger of order 3 looks for
// the one of order 2; the first has no predecessor, and a gap in the numbering gives null.
TMySQLTrigger* TMySQLTrigger::Predecessor() {
  if (action_order_ <= 1 || GetSchema() == nullptr) return nullptr;
  TXNR_InterfaceList* triggers = GetSchema()->GetTriggers();
  for (int i = 0; triggers != nullptr && i < triggers->Count(); ++i) {
    auto* other = dynamic_cast<TMySQLTrigger*>(triggers->GetItem(i));
    if (other != nullptr && other != this && SameFiring(*this, *other) &&
        other->GetActionOrder() == action_order_ - 1) {
      return other;
    }
  }
  return nullptr;
}

std::string TMySQLTrigger::GetCreateStatement() {
  std::string statement = "CREATE TRIGGER " + QuoteMySQLIdentifier(GetName()) + "\r\n  " +
                          GetTriggerTimingText() + "\r\n  ON " +
                          QuoteMySQLIdentifier(relation_name_) + " FOR EACH ROW";
  // FOLLOWS keeps the firing order when the trigger is created again; without it the server would
  // put the trigger last among those of the same timing and event.
  if (TMySQLTrigger* predecessor = Predecessor()) {
    statement += " FOLLOWS " + QuoteMySQLIdentifier(predecessor->GetName());
  }
  // The body as the server keeps it: trimming would change a literal at its edges.
  return statement + "\r\n" + GetSource();
}

std::string TMySQLTrigger::GetDropStatement() {
  return "DROP TRIGGER " + QuoteMySQLIdentifier(GetName());
}

TDDLList& TMySQLTrigger::ExtractDDL(TXNR_DDLOptions options) {
  TDDLList& list = TMySQLDBObject::ExtractDDL(options);
  const std::string terminator = (options & kDDLTerminator) ? "\r\n/\r\n" : "";
  // Both statements are built before the call, so the timing must be before or after even if only
  // the drop is wanted; otherwise GetCreateStatement throws.
  AddDropAndCreate(*this, options, IsDeleted(), (options & kDDLModified) != 0,
                   {GetDropStatement() + terminator, GetCreateStatement() + terminator,
                    "Drop Trigger", "Create Trigger", "Recreate Trigger"});
  return list;
}

// Writes the fields directly instead of through SetSource, so copying does not call MarkModified.
// The relation is left to the caller: Clone copies it, Assign does not.
void TMySQLTrigger::CopyFiring(TMySQLTrigger& source) {
  source_.Set(source.GetSource());
  timing_ = source.timing_;
  event_ = source.event_;
  action_order_ = source.action_order_;
  run_settings_ = source.run_settings_;
  definer_ = source.definer_;
}

TXNR_Owned<IXNR_BaseInterface> TMySQLTrigger::Clone() {
  TXNR_Owned<IXNR_BaseInterface> copy = TMySQLDBObject::Clone();
  auto* clone = dynamic_cast<TMySQLTrigger*>(copy.get());
  clone->BeginLoad();
  clone->relation_name_ = relation_name_;
  // The clone points to the same relation object; only the name is copied.
  clone->relation_ = relation_;
  clone->CopyFiring(*this);
  clone->EndLoad();
  return copy;
}

void TMySQLTrigger::Assign(IXNR_BaseInterface* source) {
  TMySQLDBObject::Assign(source);
  auto* other = dynamic_cast<TMySQLTrigger*>(source);
  // A source of another type has only its base part assigned.
  if (other == nullptr || other == this) return;
  BeginLoad();
  CopyFiring(*other);
  EndLoad();
}

TMySQLServerVersion TMySQLTrigger::ServerLevel() {
  auto* schema = dynamic_cast<TMySQLSchema*>(GetSchema());
  // Without a MySQL schema the V6 level is assumed, so Validate does not apply the limit of one
  // trigger per timing and event.
  return schema != nullptr ? schema->ServerVersionLevel() : TMySQLServerVersion::V6;
}

const TXNR_ValidationMessages& TMySQLTrigger::Validate() {
  TMySQLDBObject::Validate();
  if (event_ == 0) AddValidationMessage(kError, "No trigger operation selected.");
  if (timing_ == 0) AddValidationMessage(kError, "No trigger fire-timing selected.");
  if (TrimBlanks(GetSource()).empty()) AddValidationMessage(kError, "No trigger source specified.");
  TXNR_InterfaceList* triggers = GetSchema() != nullptr ? GetSchema()->GetTriggers() : nullptr;
  // Servers that order several triggers of one timing and event accept them all.
  const bool one_per_firing = ServerLevel() < TMySQLServerVersion::V6;
  for (int i = 0; triggers != nullptr && i < triggers->Count(); ++i) {
    auto* other = dynamic_cast<TMySQLTrigger*>(triggers->GetItem(i));
    if (other == nullptr) continue;
    // The trigger itself is in the list and is passed over by name here, while the duplicate check
    // below must compare pointers because equal names are what it looks for.
    if (one_per_firing && other->GetName() != GetName() && SameFiring(*this, *other)) {
      AddValidationMessage(kError, "This trigger has the same timing and operations as trigger \"" +
                                       other->GetName() + "\".");
    }
    // Only a new trigger is checked for a name already taken.
    if (IsNew() && other != this && other->GetName() == GetName()) {
      AddValidationMessage(kError, "A trigger with name \"" + GetName() + "\" already exists.");
    }
  }
  return GetValidationMessages();
}

}  // namespace quelmo
