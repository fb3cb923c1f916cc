#pragma once

// The DBMS-neutral roots of every schema object: the plain object (names, owner qualifier,
// tag, identity) and the named object with object listeners and validation messages.

#include <cstdint>
#include <string>

#include "schema/schema_interfaces.h"
#include "schema/schema_listener_set.h"
#include "schema/stated_object.h"

namespace quelmo {

// A plain object: name, owner qualifier, tag and GUID. It has no object listeners; asking it
// to register one raises EXNR.
class TXNR_BaseSimpleObject : public TStatedInterfaceObject {
 public:
  // Every object gets its own random GUID here.
  TXNR_BaseSimpleObject();

  IXNR_Schema* GetSchema() override { return nullptr; }
  std::string GetDescription() override { return {}; }
  std::string GetLineSeparator() const override { return "\r\n"; }
  int AddObjectListener(IXNR_ObjectListener* listener) override;
  void RemoveObjectListener(IXNR_ObjectListener* listener) override;
  TXNR_ObjectType GetObjectType() const override { return TXNR_ObjectType::Unknown; }
  std::string GetName() const override { return name_; }
  // Nothing happens for the current name (exact). While loading, NameIsLowerCase becomes true
  // when the name holds no letter A-Z; outside loading it becomes false.
  void SetName(const std::string& name) override;
  // The schema's quoting of the name; without a schema the name in backquotes.
  std::string GetQuotedName() override;
  std::string GetOwnerName() const override { return owner_name_; }
  // Stores the text without any change of state.
  void SetOwnerName(const std::string& owner_name) override;
  std::int64_t GetTag() const override { return tag_; }
  void SetTag(std::int64_t tag) override { tag_ = tag; }
  TGUID GetObjectID() const override { return object_id_; }
  void SetObjectID(const TGUID& id) override { object_id_ = id; }
  void ResetToNew() override;
  void NotifyRemoved() override {}
  bool IsNameRequired() const override { return true; }
  // A new object of the same class with this one's name, owner name, tag and GUID, clean and
  // marked as a clone. Product classes call this first, then copy their own attributes.
  TXNR_Owned<IXNR_BaseInterface> Clone() override;
  // Takes the source's name and owner name inside BeginLoad/EndLoad.
  void Assign(IXNR_BaseInterface* source) override;

  bool GetNameIsLowerCase() const { return name_is_lower_case_; }
  // The class name without namespaces, as messages show it ("TMySQLTable").
  std::string ClassName() const;

 protected:
  // The virtual constructor: a new, empty object of the same class.
  virtual TXNR_Owned<TXNR_BaseSimpleObject> CreateInstance() const = 0;
  // Sets the name without the rules of SetName (copies and assignments).
  void AssignName(const std::string& name);

 private:
  std::string name_;
  std::string owner_name_;
  bool name_is_lower_case_ = false;
  std::int64_t tag_ = 0;
  TGUID object_id_;
};

// A named object with object listeners and validation messages. Its listeners hear Changed
// from NotifyChanged, Removed then Destroying from NotifyRemoved (after which they are
// dropped), and Destroying from BeforeDestruction while the object is still whole.
class TXNR_BaseObject : public TXNR_BaseSimpleObject {
 public:
  // Registers the listener once; returns its index.
  int AddObjectListener(IXNR_ObjectListener* listener) override;
  void RemoveObjectListener(IXNR_ObjectListener* listener) override;
  void NotifyRemoved() override;
  void BeforeDestruction() override;

  // Replaces the messages of the previous validation: "No name assigned to object." when the
  // name is empty and required. Product classes call this first, then add their own.
  virtual const TXNR_ValidationMessages& Validate();
  void AddValidationMessage(TXNR_ValidationSeverity severity, const std::string& text);
  void AddValidationMessages(const TXNR_ValidationMessages& messages);
  const TXNR_ValidationMessages& GetValidationMessages() const { return validation_messages_; }

  // One object event of the kind to every listener, the one registered last first.
  void NotifyObjectListeners(TXNR_ObjectEventKind kind);
  int ObjectListenerCount() const { return object_listeners_.Count(); }

 private:
  TXNR_ListenerSet<IXNR_ObjectListener> object_listeners_;
  TXNR_ValidationMessages validation_messages_;
};

// The name between backquotes, inner backquotes doubled.
std::string XNR_BackquoteName(const std::string& name);

}  // namespace quelmo
