// Start-up registration of the routine parser as the MySQL debugger's tree builder.
#pragma once

#include <string>

namespace quelmo {

class IDataStatementForms;
class TDebugProcedureMySQL;

// Parses the body under the root: the tree, the parser's messages as the root's hints (each at
// its token's source record, so a message of severity error refuses the routine), and the
// parse's records kept alive with the root.
void BuildRoutineTreeByParser(TDebugProcedureMySQL& root, const std::string& body,
                              IDataStatementForms* data_forms);

// Makes the parser the tree builder of the MySQL debuggers created afterwards; `data_forms`
// (not owned, may be null) reads the data statements.
void UseRoutineParserInMySQLDebuggers(IDataStatementForms* data_forms = nullptr);

}  // namespace quelmo
