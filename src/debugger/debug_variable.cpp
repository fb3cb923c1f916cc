#include "debugger/debug_variable.h"

#include "foundation/ascii_text.h"
#include "foundation/general_ci.h"
#include "foundation/text_helpers.h"

namespace quelmo {

std::unique_ptr<TDebugVariable> NewDebugVariable() {
  return std::make_unique<TDebugVariable>();
}

void CopyDebugVariable(const TDebugVariable& source, TDebugVariable& destination) {
  static_cast<TDebugDatatype&>(destination) = source.Type();
  destination.InitialValue = source.InitialValue;
  destination.Name = source.Name;
  destination.DefaultText = source.DefaultText;
  destination.Value = source.Value;
}

std::unique_ptr<TDebugVariable> CloneDebugVariable(const TDebugVariable& source) {
  auto clone = NewDebugVariable();
  CopyDebugVariable(source, *clone);
  clone->Kind = source.Kind;
  clone->Position = source.Position;  // a frame's snapshot binds arguments as the routine does
  clone->IsRowVariable = source.IsRowVariable;  // a trigger's OLD and NEW are no arguments
  clone->UnknownColumn = source.UnknownColumn;
  return clone;
}

void FreeDebugVariables(TDebugVariableList& list) {
  list.clear();
}

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Names are mostly ASCII, and the parser and every evaluation look them up often. Others
// compare as the server compares them: "e" and "é" are one name.
bool SameName(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) return a.size() == b.size() && SameTextAscii(a, b);
  return GeneralCiSameText(a, b);
}

// The searched name is trimmed already.
bool MatchesTrimmed(std::string_view declared, std::string_view searched) {
  if (declared.empty() || searched.empty()) return declared == searched;
  // Two ASCII first characters that differ rule out every way of matching but the quoted ones.
  const char first = declared.front(), other = searched.front();
  if (first != '"' && other != '"' && !(first & 0x80) && !(other & 0x80) &&
      AsciiUpper(first) != AsciiUpper(other)) {
    return false;
  }
  if (IsQuotedWith(searched, '"')) {
    if (declared == searched) return true;
    return declared.size() + 2 == searched.size() &&
           searched.substr(1, declared.size()) == declared;
  }
  if (SameName(declared, searched)) return true;
  return IsQuotedWith(declared, '"') && SameName(StripQuotes(declared, '"'), searched);
}

}  // namespace

bool DebugVariableNameMatches(std::string_view declared, std::string_view searched) {
  return MatchesTrimmed(declared, TrimBlanks(searched));
}

TDebugVariable* FindDebugVariable(std::string_view name, const TDebugVariableList& list,
                                  std::size_t visible) {
  name = TrimBlanks(name);
  for (std::size_t i = 0; i < list.size() && i < visible; ++i) {
    const auto& variable = list[i];
    if (MatchesTrimmed(variable->Name, name)) {
      ++variable->UseCount;
      return variable.get();
    }
  }
  return nullptr;
}

}  // namespace quelmo
