#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "schema/schema_interface_support.h"

namespace quelmo {

class IXNR_BaseInterface;
class TXNR_InterfaceList;

enum class TXNR_ListEventKind : std::uint8_t {
  Added = 0,
  Removed = 1,
  Changed = 2,
  Cleared = 3,  // the list is being freed
  ListenersReassigned = 4,
  ObjectReloaded = 5,
  NameChanged = 6,  // the event's text is the object's old scoped name
};

// What happened to an object. When an object leaves its list its listeners hear Removed, then
// Destroying; Destroying alone comes when it is freed while they are still registered.
enum class TXNR_ObjectEventKind : std::uint8_t {
  Destroying = 0,
  Removed = 1,
  Changed = 2,
};

// One change of a TXNR_InterfaceList. It refers to the item and the list without owning them,
// and lives only as long as the notification.
class IXNR_ListEvent : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{48B58E1B-9910-406F-BDFD-B7F9BE818AE9}";
  virtual TXNR_ListEventKind GetKind() const = 0;
  virtual IXNR_BaseInterface* GetItem() const = 0;
  virtual IXNR_BaseInterface* GetOtherItem() const = 0;
  virtual TXNR_InterfaceList* GetList() const = 0;
  virtual std::string GetText() const = 0;
};

// One change of a schema object, for its object listeners.
class IXNR_ObjectEvent : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{B4A64CEC-B523-42BE-AE09-1BAA61857C8C}";
  virtual IXNR_BaseInterface* GetObject() const = 0;
  virtual TXNR_ObjectEventKind GetKind() const = 0;
};

class IXNR_ObjectListener : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{4665251B-7CB9-4385-9237-3614320F44FB}";
  virtual void ObjectNotify(const IXNR_ObjectEvent& event) = 0;
};

class IXNR_ListListener : public virtual IInterface {
 public:
  static constexpr std::string_view IID = "{0D36DD3F-F2D6-4D53-ACF4-B649CB8CD8B5}";
  virtual void ListChanged(const IXNR_ListEvent& event) = 0;
};

class TXNR_ListEvent final : public IXNR_ListEvent {
 public:
  TXNR_ListEvent(TXNR_ListEventKind kind, IXNR_BaseInterface* item, IXNR_BaseInterface* other_item,
                 TXNR_InterfaceList* list, std::string text)
      : kind_(kind), item_(item), other_item_(other_item), list_(list), text_(std::move(text)) {}

  TXNR_ListEventKind GetKind() const override { return kind_; }
  IXNR_BaseInterface* GetItem() const override { return item_; }
  IXNR_BaseInterface* GetOtherItem() const override { return other_item_; }
  TXNR_InterfaceList* GetList() const override { return list_; }
  std::string GetText() const override { return text_; }

 private:
  TXNR_ListEventKind kind_;
  IXNR_BaseInterface* item_;
  IXNR_BaseInterface* other_item_;
  TXNR_InterfaceList* list_;
  std::string text_;
};

class TXNR_ObjectEvent final : public IXNR_ObjectEvent {
 public:
  TXNR_ObjectEvent(IXNR_BaseInterface* object, TXNR_ObjectEventKind kind)
      : object_(object), kind_(kind) {}

  IXNR_BaseInterface* GetObject() const override { return object_; }
  TXNR_ObjectEventKind GetKind() const override { return kind_; }

 private:
  IXNR_BaseInterface* object_;
  TXNR_ObjectEventKind kind_;
};

}  // namespace quelmo
