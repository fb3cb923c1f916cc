/*
 * Implements the schema object interfaces in memory, with answers that come from constructor
 * arguments, stored fields or constants. TTestObject holds the name, owner, tag, id and listeners;
 * the derived types mix in one more interface by virtual inheritance and add the few fields a test
 * looks at. Changes of name or owner go through ListNameChanged, and events reach the listeners
 * through the private Notify. Setters with an empty body drop their argument, so the matching
 * getter keeps its constant.
 */
#pragma once

// Small schema objects for the object-model tests: just enough of each interface to drive
// lists, listeners and ownership. Each object records its destruction in a shared log.

#include <memory>
#include <string>
#include <vector>

#include "schema/schema_listener_set.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/stated_object.h"

namespace quelmo::test {

// Names of destroyed objects, in the order they went.
using TDestroyLog = std::vector<std::string>;

class TTestObject : public TStatedInterfaceObject {
 public:
  // The log is borrowed and may be null; a log that is given must outlive the object, since the
  // destructor writes to it.
  explicit TTestObject(std::string name, TDestroyLog* log = nullptr,
                       TXNR_ObjectType type = TXNR_ObjectType::Unknown)
      : name_(std::move(name)), log_(log), type_(type) {}
  ~TTestObject() override {
    // Logs the name held at this moment: an object made as "a" and renamed to "b" is recorded as
    // "b".
    if (log_ != nullptr) log_->push_back(name_);
  }

  IXNR_Schema* GetSchema() override { return nullptr; }
  std::string GetDescription() override { return {}; }
  std::string GetLineSeparator() const override { return "\r\n"; }
  int AddObjectListener(IXNR_ObjectListener* listener) override { return listeners_.Add(listener); }
  void RemoveObjectListener(IXNR_ObjectListener* listener) override { listeners_.Remove(listener); }
  TXNR_ObjectType GetObjectType() const override { return type_; }
  std::string GetName() const override { return name_; }
  void SetName(const std::string& name) override {
    // Setting the same name again tells nobody and leaves the modified state alone.
    if (name == name_) return;
    // Stored before ListNameChanged, so code reached from there already reads the new name.
    name_ = name;
    ListNameChanged();
    MarkModified();
  }
  std::string GetQuotedName() override { return "`" + name_ + "`"; }
  std::string GetOwnerName() const override { return owner_; }
  // Unlike SetName, this has no check for an equal value and does not mark the object modified.
  void SetOwnerName(const std::string& owner) override {
    owner_ = owner;
    ListNameChanged();
  }
  std::int64_t GetTag() const override { return tag_; }
  void SetTag(std::int64_t tag) override { tag_ = tag; }
  TGUID GetObjectID() const override { return id_; }
  void SetObjectID(const TGUID& id) override { id_ = id; }
  // Listeners hear Removed first, then Destroying. The set is cleared last, so a later
  // BeforeDestruction finds just the listeners added since, and the old ones do not hear
  // Destroying twice.
  void NotifyRemoved() override {
    Notify(TXNR_ObjectEventKind::Removed);
    Notify(TXNR_ObjectEventKind::Destroying);
    listeners_.Clear();
  }
  bool IsNameRequired() const override { return true; }
  // Makes a plain TTestObject even when called on a derived type, so a column's clone has no
  // position. Listeners are not carried over, but the id is, and the shared log gets an entry for
  // the copy as well.
  TXNR_Owned<IXNR_BaseInterface> Clone() override {
    auto copy = XNR_MakeOwned<TTestObject>(name_, log_, type_);
    copy->BeginCopy();
    // The fields are written directly between BeginCopy and EndCopy; SetOwnerName would call
    // ListNameChanged on a copy that is still being built.
    copy->owner_ = owner_;
    copy->tag_ = tag_;
    copy->id_ = id_;
    copy->SetIsClone(true);
    copy->EndCopy();
    return copy;
  }
  // Takes over the name and owner; tag, id and type stay as they were. The source must not be
  // null.
  void Assign(IXNR_BaseInterface* source) override {
    BeginLoad();
    name_ = source->GetName();
    owner_ = source->GetOwnerName();
    // Called when both fields have their new values, so code reached from here does not see a new
    // name with an old owner.
    ListNameChanged();
    EndLoad();
  }
  // The destructor sends no event, so listeners learn of the end through this call or
  // NotifyRemoved.
  void BeforeDestruction() override { Notify(TXNR_ObjectEventKind::Destroying); }

 private:
  void Notify(TXNR_ObjectEventKind kind) {
    // One event on the stack serves the whole round; listeners get a reference that is valid just
    // during the call.
    const TXNR_ObjectEvent event(this, kind);
    listeners_.NotifyNewestFirst(
        [&event](IXNR_ObjectListener* listener) { listener->ObjectNotify(event); });
  }

  std::string name_;
  TDestroyLog* log_;
  TXNR_ObjectType type_;
  std::string owner_;
  std::int64_t tag_ = 0;
  // Fresh for each object built, so two objects differ until SetObjectID or Clone gives them the
  // same id.
  TGUID id_ = TGUID::NewGUID();
  TXNR_ListenerSet<IXNR_ObjectListener> listeners_;
};

// A schema object whose unique name may differ from its name (as an index's does); without a
// unique name of its own it answers its name.
class TTestSchemaObject : public TTestObject, public virtual IXNR_SchemaObject {
 public:
  TTestSchemaObject(std::string name, std::string unique_name, TDestroyLog* log = nullptr,
                    TXNR_ObjectType type = TXNR_ObjectType::Index)
      : TTestObject(std::move(name), log, type), unique_name_(std::move(unique_name)) {}

  void SetSchema(IXNR_Schema*) override {}
  bool GetFlagA() const override { return true; }
  void SetFlagA(bool) override {}
  bool GetFlagB() const override { return false; }
  void SetFlagB(bool) override {}
  std::string GetQualifiedName() override { return GetQuotedName(); }
  std::string GetFullName() override { return GetName(); }
  // The fallback reads the name at call time and so follows a rename, while a unique name that was
  // given stays fixed.
  std::string GetUniqueName() override { return unique_name_.empty() ? GetName() : unique_name_; }
  std::string GetScopedName() override { return GetName(); }
  // Nothing here adds to the messages; the reference is valid while the object lives.
  const TXNR_ValidationMessages& Validate() override { return messages_; }
  void SchemaObjectHook() override {}
  void NotifyChanged() override {}
  void SaveToXMLFile(const std::string&) override {}
  void LoadFromXMLFile(const std::string&) override {}

 private:
  std::string unique_name_;
  TXNR_ValidationMessages messages_;
};

// A database-level object found in lists by its lookup name.
class TTestDatabaseObject : public TTestObject, public virtual IXNR_DatabaseObject {
 public:
  // Passes no log, so the end of such an object is not recorded.
  TTestDatabaseObject(std::string name, std::string lookup_name)
      : TTestObject(std::move(name), nullptr, TXNR_ObjectType::Job),
        lookup_name_(std::move(lookup_name)) {}

  std::shared_ptr<IXNR_Database> GetDatabase() override { return nullptr; }
  void SetDatabase(std::weak_ptr<IXNR_Database>) override {}
  bool GetFlagA() const override { return true; }
  void SetFlagA(bool) override {}
  bool GetFlagB() const override { return false; }
  void SetFlagB(bool) override {}
  std::string GetQualifiedName() override { return GetQuotedName(); }
  std::string GetFullName() override { return GetName(); }
  std::string GetUniqueName() override { return GetName(); }
  std::string GetLookupName() override { return lookup_name_; }
  void DatabaseObjectHook() override {}
  void NotifyChanged() override {}
  const TXNR_ValidationMessages& Validate() override { return messages_; }

 private:
  std::string lookup_name_;
  TXNR_ValidationMessages messages_;
};

// A column with a position and a primary-key flag; the rest answers nothing.
class TTestColumn : public TTestObject, public virtual IXNR_Column {
 public:
  TTestColumn(std::string name, std::int16_t position, bool in_primary_key = false)
      : TTestObject(std::move(name), nullptr, TXNR_ObjectType::Column),
        position_(position),
        in_primary_key_(in_primary_key) {}

  IXNR_Relation* GetRelation() override { return nullptr; }
  void SetRelation(IXNR_Relation*) override {}
  IXNR_Type* GetColumnObjectType() override { return nullptr; }
  void SetColumnObjectType(IXNR_Type*) override {}
  std::string GetObjectTypeName() override { return {}; }
  void SetObjectTypeName(const std::string&) override {}
  IXNR_BaseInterface* GetReservedColumnLink() override { return nullptr; }
  void SetReservedColumnLink(IXNR_BaseInterface*) override {}
  std::string GetReservedColumnText1() override { return {}; }
  void SetReservedColumnText1(const std::string&) override {}
  std::string GetReservedColumnText2() override { return {}; }
  void SetReservedColumnText2(const std::string&) override {}
  bool IsSimpleDatatype() override { return true; }
  bool GetReservedColumnFlag() override { return false; }
  std::string GetColumnDefinition(TXNR_DDLOptions) override { return {}; }
  std::string GetChangeDefinition() override { return {}; }
  std::string GetDatatypeText() override { return {}; }
  // Integer for any column, whatever SetDatatype was given.
  TXNR_Datatype GetDatatype() override { return TXNR_Datatype::Integer; }
  void SetDatatype(TXNR_Datatype) override {}
  std::string GetDatatypeName() override { return {}; }
  void SetDatatypeName(const std::string&) override {}
  bool GetNotNull() override { return false; }
  void SetNotNull(bool) override {}
  std::string GetLength() override { return {}; }
  void SetLength(const std::string&) override {}
  std::string GetScale() override { return {}; }
  void SetScale(const std::string&) override {}
  std::string GetPrecision() override { return {}; }
  void SetPrecision(const std::string&) override {}
  std::string GetDefaultValue() override { return {}; }
  void SetDefaultValue(const std::string&) override {}
  std::string GetDefaultSource() override { return {}; }
  bool GetInPrimaryKey() override { return in_primary_key_; }
  // Stored without MarkModified, so flipping the flag does not make the object count as modified.
  void SetInPrimaryKey(bool value) override { in_primary_key_ = value; }
  std::string GetComputedSource() override { return {}; }
  void SetComputedSource(const std::string&) override {}
  bool IsComputed() override { return false; }
  bool GetAutoIncrement() override { return false; }
  void SetAutoIncrement(bool) override {}
  TXNR_StringList GetValues() override { return {}; }
  void SetValues(const TXNR_StringList&) override {}
  std::int16_t GetPosition() override { return position_; }
  void SetPosition(std::int16_t position) override { position_ = position; }

 private:
  std::int16_t position_;
  bool in_primary_key_;
};

}  // namespace quelmo::test
