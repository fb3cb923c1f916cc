// The statement trees of the routine fixtures, built in code as the parser would build them.
#pragma once

#include <string>

#include "routine_fixture.h"

namespace quelmo::test {

// The tree of the fixture of that name; empty when there is none.
TTreeBuild FixtureTree(const std::string& name);
// The same for the fixtures on data statements and cursors.
TTreeBuild DataFixtureTree(const std::string& name);

}  // namespace quelmo::test
