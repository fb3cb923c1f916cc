#pragma once

// Module-level helpers over TXNR_InterfaceList and plain interface vectors: sorting, name
// comparison, lookup and quote stripping.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/schema_interface_support.h"

namespace quelmo {

class IXNR_BaseInterface;
class IXNR_ListListener;
class TXNR_InterfaceList;

// A plain list of interfaces that owns nothing.
using TXNR_Interfaces = std::vector<IXNR_BaseInterface*>;

// Negative, zero or positive as item1 sorts before, with or after item2.
using TXNR_ListSortCompare = std::function<int(IInterface* item1, IInterface* item2)>;

// Names compared without regard to case fold ASCII letters only, so the order never depends
// on the process locale; other bytes compare by value.
int XNR_CompareText(std::string_view a, std::string_view b);
// Exact, or SameTextAscii (foundation/ascii_text.h) when case_insensitive.
bool XNR_SameName(std::string_view a, std::string_view b, bool case_insensitive);

// The name by which a list identifies an item: the unique name of a schema object, else the
// plain name.
std::string XNR_ListUniqueName(IXNR_BaseInterface* item);
// As XNR_ListUniqueName, with the lookup name of a database object.
std::string XNR_ListLookupName(IXNR_BaseInterface* item);

// Sorts a non-empty list with the compare function, NameCompare when none is given. The
// order of items that compare equal is not kept.
void SortInterfaceList(TXNR_InterfaceList* list, const TXNR_ListSortCompare& compare = {});
// The names compared without regard to case.
int NameCompare(IInterface* item1, IInterface* item2);
// Column position 1 minus column position 2.
int ColumnPositionCompare(IInterface* item1, IInterface* item2);

// Replaces the target's content by the list's listeners, in order.
void CopyListListeners(const TXNR_InterfaceList& list, std::vector<IXNR_ListListener*>& target);
// Appends every item of the source; both must be given.
void AppendInterfaceList(TXNR_Interfaces* target, const TXNR_Interfaces* source);

// Strips every double quote, backquote, "[" and "]" from the name, then finds the first item
// whose unique name (schema objects), lookup name (database objects) or name equals it.
IXNR_BaseInterface* FindObjectInInterfaceList(const TXNR_Interfaces& list, std::string_view name,
                                              bool case_insensitive);
// The same stripping, then the first item whose plain name equals it.
IXNR_BaseInterface* FindNamedObjectInInterfaceList(const TXNR_Interfaces& list,
                                                   std::string_view name, bool case_insensitive);

// The text has at least 3 characters and begins and ends with the quote character.
bool IsEnclosedBy(std::string_view text, char quote);
// The text without its first and last character when IsEnclosedBy, else unchanged.
std::string RemoveQuotes(std::string_view text, char quote);

}  // namespace quelmo
