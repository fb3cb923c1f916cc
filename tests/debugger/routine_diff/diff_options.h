// The driver's command line: what to run, with which arguments, under which limits.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace quelmo::mysql {
class TMySQLLiteralWriter;
}

namespace quelmo::test {

// A mistake on the command line (exit 3, the message and the usage text shown).
class EDiffUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One --arg: "null", "num:1.50", "str:text", "hex:00ff", "sql:EXPR" or "out".
struct TDiffArgument {
  enum class Kind : std::uint8_t { Null, Number, Text, Hex, Sql, Out };
  Kind ArgumentKind = Kind::Null;
  std::string Value;  // the number, text, hex digits or expression as given

  // Raises EDiffUsageError for an unknown kind, a number the server would not read as one, hex
  // digits that do not make whole bytes.
  static TDiffArgument Parse(const std::string& text);
  // The argument as an SQL expression of the connection: texts through its literal writer,
  // bytes as X'..'. An "out" argument has none (empty).
  std::string SqlText(const mysql::TMySQLLiteralWriter& writer) const;
  // As given on the command line.
  std::string Describe() const;
};

struct TDiffOptions {
  std::string Schema;
  std::string Routine;  // --procedure, --function, --trigger, or --routine with --parse-only
  bool IsFunction = false;
  bool IsTrigger = false;
  std::string Statement;  // with --trigger: the statement that fires it
  std::vector<TDiffArgument> Arguments;
  std::string SetupFile;
  // --rerun-after FILE: the debugger runs the routine once first (rolled back, as a debugging
  // session's earlier run); the file's statements then run once on the driver's own connection
  // (a routine the run read made again, say), and the compared runs follow, the debugger
  // keeping what it read.
  std::string RerunAfterFile;
  std::vector<std::string> Tables;  // empty: all tables of the schema
  bool TraceIntoAll = false;
  // --probe EXPR: evaluated between every two steps as a watch and as Evaluate are, which must
  // change nothing the routine sees.
  std::vector<std::string> Probes;
  std::int64_t MaxSteps = 1000000;
  double TimeoutSeconds = 60;
  bool ParseOnly = false;
  bool Help = false;
};

// Reads the arguments after the program name; raises EDiffUsageError.
TDiffOptions ParseDiffCommandLine(const std::vector<std::string>& arguments);
const char* DiffUsageText();

}  // namespace quelmo::test
