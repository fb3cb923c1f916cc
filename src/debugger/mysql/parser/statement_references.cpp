// Which names in a text kept for the server the server reads as the routine's variables: the
// one reference finder decides by the grammar; the parser counts each as a use and a read.
#include <span>

#include "debugger/begin_end_block.h"
#include "debugger/mysql/parser/routine_parser.h"
#include "debugger/mysql/variable_reference_finder.h"

namespace quelmo {

void TMySQLRoutineParser::MarkReferences(TDebugMultiStatement& scope, TParsedText& parsed,
                                         std::size_t from) {
  const std::size_t first = parsed.FirstToken;
  const auto base = static_cast<std::size_t>(tokens_[first].Position());
  const std::span<const TToken> tokens(tokens_.data() + first, parsed.EndToken - first);
  const TVariableLookup lookup = [&](std::string_view name) {
    return FindParserVariable(name, scope);
  };
  for (TVariableReference reference : FindReferencesInTokens(tokens, from - first, lookup)) {
    TDebugVariable& variable = *reference.Variable;
    variable.AssignedNotRead = false;
    ++variable.UseCount;
    reads_.Add(&variable);
    reference.Begin -= base;
    reference.End -= base;
    parsed.References.push_back(reference);
  }
}

}  // namespace quelmo
