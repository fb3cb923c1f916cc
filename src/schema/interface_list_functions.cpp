/*
 * Names, compares, sorts and searches schema objects, for TXNR_InterfaceList and for plain
 * sequences of interfaces. SortInterfaceList passes a compare function to the list's own Sort; the
 * two compare functions here throw when an item lacks the interface they need, and since Sort
 * works on a copy, the list then keeps its order. The searches strip quote characters from the
 * wanted name once, then walk from the front to the first match, or answer nullptr. No state is
 * kept between calls.
 */
#include "schema/interface_list_functions.h"

#include <algorithm>

#include "schema/interface_list.h"
#include "foundation/ascii_text.h"
#include "schema/schema_exceptions.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_relation_interfaces.h"

namespace quelmo {

namespace {

// Drops these characters wherever they stand, not just at the ends: [dbo].[Orders] becomes
// dbo.Orders.
std::string StripIdentifierQuotes(std::string_view name) {
  std::string stripped;
  stripped.reserve(name.size());
  for (char c : name) {
    if (c != '"' && c != '`' && c != '[' && c != ']') stripped += c;
  }
  return stripped;
}

}  // namespace

int XNR_CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed.
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // The common part is equal here, so the shorter text goes first: "Order" before "ORDERS".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool XNR_SameName(std::string_view a, std::string_view b, bool case_insensitive) {
  return case_insensitive ? SameTextAscii(a, b) : a == b;
}

std::string XNR_ListUniqueName(IXNR_BaseInterface* item) {
  if (auto* schema_object = Supports<IXNR_SchemaObject>(item)) {
    return schema_object->GetUniqueName();
  }
  return item->GetName();
}

// The order of the tests matters: an object that supports both interfaces goes by its unique name,
// not its lookup name.
std::string XNR_ListLookupName(IXNR_BaseInterface* item) {
  if (auto* schema_object = Supports<IXNR_SchemaObject>(item)) {
    return schema_object->GetUniqueName();
  }
  if (auto* database_object = Supports<IXNR_DatabaseObject>(item)) {
    return database_object->GetLookupName();
  }
  return item->GetName();
}

void SortInterfaceList(TXNR_InterfaceList* list, const TXNR_ListSortCompare& compare) {
  if (list == nullptr || !list->HasItems()) return;
  // An empty compare function would throw when called, so NameCompare stands in for it.
  list->Sort(compare ? compare : TXNR_ListSortCompare(NameCompare));
}

int NameCompare(IInterface* item1, IInterface* item2) {
  auto* base1 = Supports<IXNR_BaseInterface>(item1);
  if (base1 == nullptr) throw EXNR("NameCompare.Item1 doesn't support IXNR_BaseInterface");
  auto* base2 = Supports<IXNR_BaseInterface>(item2);
  if (base2 == nullptr) throw EXNR("NameCompare.Item2 doesn't support IXNR_BaseInterface");
  return XNR_CompareText(base1->GetName(), base2->GetName());
}

int ColumnPositionCompare(IInterface* item1, IInterface* item2) {
  auto* column1 = Supports<IXNR_Column>(item1);
  if (column1 == nullptr) throw EXNR("ColumnPositionCompare.Item1 doesn't support IXNR_Column");
  auto* column2 = Supports<IXNR_Column>(item2);
  if (column2 == nullptr) throw EXNR("ColumnPositionCompare.Item2 doesn't support IXNR_Column");
  // Sort looks only at the sign: positions 2 and 5 give -3, which puts the first column ahead.
  return column1->GetPosition() - column2->GetPosition();
}

void CopyListListeners(const TXNR_InterfaceList& list, std::vector<IXNR_ListListener*>& target) {
  // Replaces whatever target held; later changes to the list's listeners do not reach this copy.
  target = list.GetListeners();
}

void AppendInterfaceList(TXNR_Interfaces* target, const TXNR_Interfaces* source) {
  Assert(target != nullptr);
  Assert(source != nullptr);
  target->reserve(target->size() + source->size());
  target->insert(target->end(), source->begin(), source->end());
}

IXNR_BaseInterface* FindObjectInInterfaceList(const TXNR_Interfaces& list, std::string_view name,
                                              bool case_insensitive) {
  const std::string wanted = StripIdentifierQuotes(name);
  for (IXNR_BaseInterface* item : list) {
    if (XNR_SameName(XNR_ListLookupName(item), wanted, case_insensitive)) return item;
  }
  return nullptr;
}

IXNR_BaseInterface* FindNamedObjectInInterfaceList(const TXNR_Interfaces& list,
                                                   std::string_view name, bool case_insensitive) {
  const std::string wanted = StripIdentifierQuotes(name);
  for (IXNR_BaseInterface* item : list) {
    if (XNR_SameName(item->GetName(), wanted, case_insensitive)) return item;
  }
  return nullptr;
}

// At least one character must stand between the quotes, so RemoveQuotes returns a bare pair such
// as "" unchanged.
bool IsEnclosedBy(std::string_view text, char quote) {
  return text.size() >= 3 && text.front() == quote && text.back() == quote;
}

std::string RemoveQuotes(std::string_view text, char quote) {
  if (IsEnclosedBy(text, quote)) return std::string(text.substr(1, text.size() - 2));
  return std::string(text);
}

}  // namespace quelmo
