// Trigger rows in the parser: NEW.col and OLD.col are the root's row variables, and the server
// refuses to create a trigger that assigns OLD, or NEW after the row is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quelmo {

class TDebugProcedureMySQL;
class TMySQLRoutineParser;
struct TDebugVariable;

// The name a variable reference is looked up by: NEW.`a b` as NEW.a b, `v` as v.
std::string ParserVariableName(std::string_view token_text);

// Records the server's error when the assignment's target is a row variable it may not be.
void CheckRowVariableAssignment(TMySQLRoutineParser& parser, const TDebugProcedureMySQL& root,
                                const TDebugVariable& target, std::size_t index);

}  // namespace quelmo
