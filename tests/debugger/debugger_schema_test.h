// A debugger test whose roots read their routines and triggers through the MySQL schema model
// over the test's database, and build their trees with the routine parser.
#pragma once

#include <memory>
#include <string>

#include "debugger_test_scope.h"
#include "mysql_schema_fixture.h"
#include "schema/interface_list.h"
#include "schema/schema_interface_support.h"

namespace quelmo::test {

class DebuggerSchemaTest : public DebuggerServerTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The schema model of the test's database as it stands now (opened afresh).
  TMySQLSchema& OpenSchema();

  template <class I>
  I* FindIn(TXNR_InterfaceList* list, const std::string& name) {
    return Supports<I>(list->FindByName(name, false));
  }

  std::unique_ptr<TSchemaOnServer> schema_;
};

}  // namespace quelmo::test
