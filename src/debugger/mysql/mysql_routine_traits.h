// What a MySQL routine's statements may do that the server refuses inside a stored function or
// trigger, and whether they change data: the bits of TRoutineTrait, read from the parsed
// statements as the server reads them from the routine's text when it is called.
#pragma once

namespace quelmo {

class TDebugProcedure;
class TInterpretedDebugStatement;

unsigned MySQLStatementTraits(TInterpretedDebugStatement& statement);
// Of every statement of the routine, its handlers included (reached or not).
unsigned MySQLRoutineTraits(TDebugProcedure& root);

}  // namespace quelmo
