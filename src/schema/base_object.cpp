/*
 * Implements the naming, copying and listener behaviour that schema objects inherit. SetName
 * treats a new name as an edit and marks the object modified, while AssignName just stores it and
 * reports the changed list name. Clone and Assign work inside the copying and loading brackets of
 * the base class. TXNR_BaseObject adds listeners and a message list that Validate starts afresh.
 */
#include "schema/base_object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "schema/schema_container_interfaces.h"
#include "schema/schema_exceptions.h"

namespace quelmo {

namespace {

// Bytes outside A-Z do not count, so "users" and the empty text give false, and "Users" gives
// true.
bool HasUpperAsciiLetter(const std::string& text) {
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

}  // namespace

std::string XNR_BackquoteName(const std::string& name) {
  std::string quoted = "`";
  for (char c : name) {
    quoted += c;
    // An inner backquote is written twice: a`b becomes `a``b`, and an empty name becomes ``.
    if (c == '`') quoted += '`';
  }
  quoted += '`';
  return quoted;
}

TXNR_BaseSimpleObject::TXNR_BaseSimpleObject() : object_id_(TGUID::NewGUID()) {}

int TXNR_BaseSimpleObject::AddObjectListener(IXNR_ObjectListener*) {
  throw EXNR("Not supported for TXNR_BaseSimpleObject");
}

void TXNR_BaseSimpleObject::RemoveObjectListener(IXNR_ObjectListener*) {
  throw EXNR("Not supported for TXNR_BaseSimpleObject");
}

void TXNR_BaseSimpleObject::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  // The flag can become true only during loading; GetQuotedName hands it to the schema's quoting.
  name_is_lower_case_ = IsLoading() && !HasUpperAsciiLetter(name);
  ListNameChanged();
  MarkModified();
}

void TXNR_BaseSimpleObject::SetOwnerName(const std::string& owner_name) {
  if (owner_name == owner_name_) return;
  owner_name_ = owner_name;
  ListNameChanged();
}

void TXNR_BaseSimpleObject::AssignName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  ListNameChanged();
}

std::string TXNR_BaseSimpleObject::GetQuotedName() {
  IXNR_Schema* schema = GetSchema();
  if (schema == nullptr) return XNR_BackquoteName(name_);
  return schema->QuoteIdentifier(name_, "", name_is_lower_case_);
}

void TXNR_BaseSimpleObject::ResetToNew() {
  TStatedInterfaceObject::ResetToNew();
  // The name, owner name and GUID are not cleared at this level.
  tag_ = 0;
}

TXNR_Owned<IXNR_BaseInterface> TXNR_BaseSimpleObject::Clone() {
  // CreateInstance is virtual, so the copy has the class of this object. The fields are written
  // directly, because SetName would mark the copy modified.
  TXNR_Owned<TXNR_BaseSimpleObject> copy = CreateInstance();
  copy->BeginCopy();
  copy->name_ = name_;
  copy->owner_name_ = owner_name_;
  copy->tag_ = tag_;
  // Replaces the new GUID made by the copy's constructor, so object and clone share one identity.
  copy->object_id_ = object_id_;
  copy->SetIsClone(true);
  copy->EndCopy();
  return TXNR_Owned<IXNR_BaseInterface>(copy.release());
}

void TXNR_BaseSimpleObject::Assign(IXNR_BaseInterface* source) {
  Assert(source != nullptr);
  BeginLoad();
  AssignName(source->GetName());
  SetOwnerName(source->GetOwnerName());
  EndLoad();
}

std::string TXNR_BaseSimpleObject::ClassName() const {
  // typeid of *this names the actual derived class. __cxa_demangle returns a malloc buffer, hence
  // the std::free deleter; when it fails, the raw name is used.
  const char* mangled = typeid(*this).name();
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // In "quelmo::TMySQLTable" the last "::" is at index 6, so the text from index 8 is kept.
  const std::size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

int TXNR_BaseObject::AddObjectListener(IXNR_ObjectListener* listener) {
  Assert(listener != nullptr);
  return object_listeners_.Add(listener);
}

void TXNR_BaseObject::RemoveObjectListener(IXNR_ObjectListener* listener) {
  object_listeners_.Remove(listener);
}

void TXNR_BaseObject::NotifyRemoved() {
  NotifyObjectListeners(TXNR_ObjectEventKind::Removed);
  NotifyObjectListeners(TXNR_ObjectEventKind::Destroying);
  // With the listeners dropped, a later BeforeDestruction does not tell them Destroying a second
  // time.
  object_listeners_.Clear();
}

void TXNR_BaseObject::BeforeDestruction() {
  NotifyObjectListeners(TXNR_ObjectEventKind::Destroying);
  object_listeners_.Clear();
}

// Returns a reference to the object's own list, so the next call changes what an earlier caller
// still holds.
const TXNR_ValidationMessages& TXNR_BaseObject::Validate() {
  validation_messages_.clear();
  if (GetName().empty() && IsNameRequired()) {
    AddValidationMessage(2, "No name assigned to object.");
  }
  return validation_messages_;
}

void TXNR_BaseObject::AddValidationMessage(TXNR_ValidationSeverity severity,
                                           const std::string& text) {
  validation_messages_.push_back({text, severity});
}

void TXNR_BaseObject::AddValidationMessages(const TXNR_ValidationMessages& messages) {
  validation_messages_.insert(validation_messages_.end(), messages.begin(), messages.end());
}

void TXNR_BaseObject::NotifyObjectListeners(TXNR_ObjectEventKind kind) {
  // One event is shared by the listeners and lives only until this call returns.
  const TXNR_ObjectEvent event(this, kind);
  object_listeners_.NotifyNewestFirst(
      [&event](IXNR_ObjectListener* listener) { listener->ObjectNotify(event); });
}

}  // namespace quelmo
