// The word lists of each SQL dialect: keywords, reserved words and functions, read from the
// dialect's keyword file in the data folder on first use and kept for the run. The schema model
// asks whether a name is reserved (to decide whether it must be quoted); the editor takes whole
// lists for highlighting. The dialect is the datasource kind (0..10; MySQL is 6); a kind outside
// that range has no lists and is never read.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace quelmo {

enum class TWordListKind : std::uint8_t {
  Keywords = 0,
  Reserved = 1,
  Functions = 2,
};

// Sorted (byte order) and without duplicates; looked up by string_view.
using TWordList = std::set<std::string, std::less<>>;

// The word (in any case) is in the kind's reserved-word list; keywords and functions do not count.
bool IsReservedWord(std::uint8_t kind, std::string_view word);
// IsReservedWord for the standard SQL dialect (kind 0).
bool IsStandardReservedWord(std::string_view word);
// The kind's reserved-word list holds no word: its file is missing or damaged, so
// IsReservedWord cannot tell a reserved word from a plain name.
bool IsReservedWordListEmpty(std::uint8_t kind);

// The chosen list's words in sorted order joined by "," (no blanks; "" for an empty list). A
// list kind other than the three raises std::invalid_argument with
// "WordType not implemented in GetReservedWordList".
std::string GetReservedWordList(std::uint8_t kind, TWordListKind list_kind);

// (Re)reads the kind's file: the "value" attributes of "keywords", "reserved" and the optional
// "functions" inside "highlighter_specs", each a comma text of words in any case. A missing or
// damaged file ends the reading silently: the lists read so far keep their words, the others
// stay empty, and the kind counts as loaded, so the file is not tried again during the run.
void LoadKeywordLists(std::uint8_t kind);

// Replaces every word by its upper-case form; words that become equal are held once.
void UpperCaseStrings(TWordList& list);

// Frees every kind's lists; the next lookup reads the files again. The explicit shutdown step
// calls it (no list is freed by a static destructor); tests call it to start afresh.
void FreeKeywordLists();

}  // namespace quelmo
