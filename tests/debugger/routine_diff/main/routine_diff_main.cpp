// routine_diff: see routine_diff.h.
#include <iostream>
#include <string>
#include <vector>

#include "routine_diff.h"

// Runs RoutineDiffMain without the program name: report to stdout, failures to stderr, its result
// as exit code.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return quelmo::test::RoutineDiffMain(arguments, std::cout, std::cerr);
}
