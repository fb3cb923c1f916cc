#include "debugger/debug_variable.h"

#include "foundation/ascii_text.h"
#include "foundation/text_helpers.h"
#include "foundation/utf8_text.h"

namespace quelmo {

std::unique_ptr<TDebugVariable> NewDebugVariable() {
  return std::make_unique<TDebugVariable>();
}

void CopyDebugVariable(const TDebugVariable& source, TDebugVariable& destination) {
  static_cast<TDebugDatatype&>(destination) = source.Type();
  destination.InitialValue = source.InitialValue;
  destination.Name = source.Name;
  destination.Value = source.Value;
}

std::unique_ptr<TDebugVariable> CloneDebugVariable(const TDebugVariable& source) {
  auto clone = NewDebugVariable();
  CopyDebugVariable(source, *clone);
  clone->Kind = source.Kind;
  return clone;
}

void FreeDebugVariables(TDebugVariableList& list) {
  list.clear();
}

bool DebugVariableNameMatches(std::string_view declared, std::string_view searched) {
  searched = TrimBlanks(searched);
  if (IsQuotedWith(searched, '"')) {
    if (declared == searched) return true;
    return declared.size() + 2 == searched.size() &&
           searched.substr(1, declared.size()) == declared;
  }
  if (Utf8SameText(declared, searched)) return true;
  return IsQuotedWith(declared, '"') && Utf8SameText(StripQuotes(declared, '"'), searched);
}

TDebugVariable* FindDebugVariable(std::string_view name, const TDebugVariableList& list) {
  for (const auto& variable : list) {
    if (DebugVariableNameMatches(variable->Name, name)) {
      ++variable->UseCount;
      return variable.get();
    }
  }
  return nullptr;
}

}  // namespace quelmo
