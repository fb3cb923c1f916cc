// Makes the routine parser the one MySQL roots build their trees with.
#pragma once

#include <string>

namespace quelmo {

class TDebugProcedureMySQL;

// Called at start-up with the other debugger registrations.
void RegisterMySQLRoutineParser();
void UnregisterMySQLRoutineParser();

// Parses the source under the root: the tree, the parser's messages as the root's hints (each
// at its token's source record, so a message of severity error refuses the routine), the
// records kept by the root. What a registered root's BuildTree does.
void ParseMySQLRoutineTree(TDebugProcedureMySQL& root, const std::string& source);

}  // namespace quelmo
