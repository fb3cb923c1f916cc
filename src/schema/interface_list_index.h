#pragma once

// The index a TXNR_InterfaceList keeps beside its items, so that finding an item by name or
// telling whether an object is listed costs the same for ten items as for ten thousand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quelmo {

class TStatedInterfaceObject;

// Which objects a list holds (and how often), and its items by the name the list knows them by
// (XNR_ListUniqueName), grouped without regard to ASCII case.
//
// The holdings are kept up to date by every change of the list. The names are built on the
// first lookup by name, from the list as it stands, and then kept up to date by appends and
// removals; a change of order, or a changed name of any listed object (XNR_ListNameEpoch), has
// them built again on the next lookup by name. Like the list, not for use from two threads at
// once.
class TXNR_ListIndex {
 public:
  struct TNamed {
    std::string name;  // the name the list knows the object by
    TStatedInterfaceObject* object;
    bool plain;  // the name is the object's plain name (GetName)
  };
  // The items of one name without regard to case, in list order.
  using TNamedItems = std::vector<TNamed>;

  bool Holds(const TStatedInterfaceObject* object) const { return held_.contains(object); }

  // The items whose name equals `name` without regard to ASCII case, in list order; null when
  // there are none. `objects` is the list's items, to build the names from when they are stale.
  const TNamedItems* Named(std::string_view name,
                           const std::vector<TStatedInterfaceObject*>& objects);
  // Whether every item's name is its plain name (GetName), as of the last Named call.
  bool NamesArePlain() const { return unplain_names_ == 0; }

  // The object was appended at the end of the list.
  void Appended(TStatedInterfaceObject* object);
  // One place of the object in the list was taken out.
  void Removed(TStatedInterfaceObject* object);
  // The items changed places or one was replaced (see Put): the names are built again.
  void Reordered() { names_built_ = false; }
  void Clear();

 private:
  // ASCII letters hashed and compared without regard to case; other bytes as they are.
  struct TFoldedHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const;
  };
  struct TFoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  void BuildNames(const std::vector<TStatedInterfaceObject*>& objects);
  void AddName(TStatedInterfaceObject* object);

  std::unordered_map<const TStatedInterfaceObject*, int> held_;
  std::unordered_map<std::string, TNamedItems, TFoldedHash, TFoldedEqual> names_;
  bool names_built_ = false;
  std::uint64_t names_epoch_ = 0;
  // Items whose list name is not their plain name.
  std::size_t unplain_names_ = 0;
};

}  // namespace quelmo
