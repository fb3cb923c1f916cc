// Where a name in SQL text is one of the routine's variables, decided by its place in the
// server's grammar. The parser marks the texts it keeps for the server with it, and the
// expression writer reads SET, RETURN and IF expressions and the user's own (watches,
// conditions) with it, so both agree on every text the engine sends.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/debug_routines.h"
#include "foundation/token.h"

namespace quelmo {

// A routine's name as the token writes it: a word, a backquoted (or, under ANSI_QUOTES,
// double-quoted) identifier without its quotes, a dotted name (NEW.`a`) as NEW.a. Empty for
// anything else (user and system variables, literals, symbols).
std::string VariableNameOf(const TToken& token);

// Answers the variable a name stands for where the server reads a variable, or null.
using TVariableLookup = std::function<TDebugVariable*(std::string_view name)>;

// A place where the server reads a variable when the name is one: the byte range (a ":" right
// before the name included), the name and the form the server reads there.
struct TNamePlace {
  std::size_t Begin = 0;
  std::size_t End = 0;
  std::string Name;
  TReferenceForm Form = TReferenceForm::Value;
};

// Every such place among tokens[from...], in text order: where a name would be a reference,
// whichever variables there are. The places depend on the tokens alone, so they can be kept.
std::vector<TNamePlace> FindNamePlaces(std::span<const TToken> tokens, std::size_t from);

// The places whose names the lookup answers, in order, each looked up once.
std::vector<TVariableReference> ResolveNamePlaces(std::span<const TNamePlace> places,
                                                  const TVariableLookup& lookup);

// The references among tokens[from...]: names where the server reads the routine's variable,
// by byte range (token positions), each with the form the server reads there. The tokens before
// `from` are only looked at as the neighbours of the first ones. A ":" written right before a
// name (the user's own texts) belongs to the reference.
std::vector<TVariableReference> FindReferencesInTokens(std::span<const TToken> tokens,
                                                       std::size_t from,
                                                       const TVariableLookup& lookup);

}  // namespace quelmo
