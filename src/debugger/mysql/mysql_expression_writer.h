// Writing variables into SQL text: finding the references and replacing them by byte range.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/debug_routines.h"

namespace quelmo {

class IDebugEvaluationScope;
class TMySQLTokenizer;
class TMySQLVariableFrame;

// A tokenizer for routine text under the routine's sql_mode: dotted names stay one word
// (NEW.amount), quotes and backslashes read as the server reads them under that mode.
std::unique_ptr<TMySQLTokenizer> CreateRoutineTokenizer(std::string text,
                                                        std::string_view sql_mode);

// A name as written, its quotes removed and doubled ones inside undone: `a b` names a b, `a``b`
// and (under ANSI_QUOTES) "a""b" name a`b and a"b.
std::string UnquotedName(std::string_view name);

// A dotted name as one plain text, each part without its quotes: NEW.`a b` and `NEW`.a are
// NEW.a b and NEW.a (a trigger's row variables). Empty when the text is not a dotted name.
std::string DottedName(std::string_view text);

// The references in text the user typed (or an expression of the routine): the names the
// reference finder takes for a visible variable, or ":" and such a name.
std::vector<TVariableReference> FindVariableReferences(IDebugEvaluationScope& scope,
                                                       std::string_view text);

// The text with each reference replaced by NAME_CONST('name', literal) (the plain integer where
// only a number stands, the value inside a CONCAT of the XPath string that names it), and
// ROW_COUNT()/FOUND_ROWS() by the engine's value when it has one. With a frame, a variable of
// the routine's frame is named plainly instead and added to the frame, which the statement then
// runs in. Everything else is copied byte for byte.
std::string WriteVariablesIntoText(IDebugEvaluationScope& scope, std::string_view text,
                                   std::span<const TVariableReference> references,
                                   TMySQLVariableFrame* frame = nullptr);

// FindVariableReferences and WriteVariablesIntoText in one reading of an expression the engine
// evaluates in a query of its own: ROWNUM() outside any query there is 0, as in the routine.
std::string PrepareTypedExpression(IDebugEvaluationScope& scope, std::string_view text,
                                   TMySQLVariableFrame* frame = nullptr);

// The expression with every variable it reads written as a typed literal, for a statement sent
// without the frame's block: empty where only the block gives the server's outcome, that is,
// where the expression may have an effect beyond its value (a stored function, a subquery, an
// assignment, a value the engine keeps), reads a variable as a plain number or in an XPath, or
// reads a variable of the frame whose value no literal stands for (LiteralActsAsVariable).
std::optional<std::string> PrepareLiteralExpression(IDebugEvaluationScope& scope,
                                                    std::string_view text,
                                                    const TMySQLVariableFrame& frame);

}  // namespace quelmo
