// Every data statement a fixture holds becomes a plain data statement, its text as written,
// until the parser reads the data forms itself.
#pragma once

#include "debugger/data_statements.h"
#include "debugger/debug_procedure.h"
#include "debugger/mysql/parser/routine_parser.h"

namespace quelmo::test {

class TFixtureDataForms : public IDataStatementForms {
 public:
  bool ParseDataStatement(TMySQLRoutineParser& parser, TDebugMultiStatement& parent) override {
    const std::size_t start = parser.Index;
    parser.SkipToStatementEnd();
    AddDebugStatement<TDebugDMLStatement>(parent, parser.SourceInfoAt(start), "",
                                          parser.SourceBetween(start, parser.Index));
    return true;
  }
};

}  // namespace quelmo::test
