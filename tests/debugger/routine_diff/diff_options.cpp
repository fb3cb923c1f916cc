/*
 * Turns the driver's command line into a checked options record, and turns single argument specs
 * into SQL text. The parser walks the words once, storing each option's value as it meets it, and
 * checks combinations of options only after the loop, so options may come in any order. Argument
 * specs are checked while they are parsed; the later conversion to SQL relies on that and checks
 * nothing again. Mistakes found here leave as EDiffUsageError.
 */
#include "diff_options.h"

#include <charconv>

#include "db/mysql/mysql_literal_writer.h"
#include "db/sql_value.h"
#include "foundation/ascii_text.h"

namespace quelmo::test {

namespace {

// Empty text passes, so "hex:" stands for a string of no bytes. An odd count such as "0ff" fails,
// because HexToBytes reads two digits at a time.
bool IsHexDigits(const std::string& text) {
  for (const char c : text) {
    // The cast matters: isxdigit is undefined for negative values, which a plain char above 127
    // can have.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return text.size() % 2 == 0;
}

// Needs text that IsHexDigits accepted: each step reads two characters without looking at the
// size. "00ff" gives the two bytes 0 and 255; the zero byte is kept, since std::string carries its
// own length.
std::string HexToBytes(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned byte = 0;
    std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the server reads one: [-]digits[.digits][e[+-]digits], or starting at the dot.
bool IsNumberLiteral(std::string_view text) {
  // A leading plus is accepted as well as a minus.
  std::size_t at = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at - from;
  };
  // Digits on both sides of the dot are added up, so "1." and ".5" pass with one digit each while
  // "." and "-" fail with none.
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    if (digits() == 0) return false;
  }
  // Anything left over makes the text no number: "1e3x" stops at the x, and a blank at either end
  // fails too.
  return at == text.size();
}

// Accepts only a value that fills the whole text: "10s" stops before the s and is refused, as are
// zero, negatives and numbers too large for T. from_chars takes no leading blank or plus sign, so
// those are refused as well.
template <class T>
T ParseNumber(const std::string& option, const std::string& text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
    throw EDiffUsageError(option + " needs a positive number, not \"" + text + "\"");
  }
  return value;
}

// Splits at commas, trims each item and drops empty ones: "t1, ,t2" gives t1 and t2. At the last
// item, end is the text's size, so start moves past it and the loop ends.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item(TrimBlanks(std::string_view(text).substr(start, end - start)));
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

}  // namespace

TDiffArgument TDiffArgument::Parse(const std::string& text) {
  TDiffArgument argument;
  // The two bare words are matched whole and in lower case; a fresh argument is already Null. The
  // text "null" itself is written "str:null".
  if (text == "null") return argument;
  if (text == "out") {
    argument.ArgumentKind = Kind::Out;
    return argument;
  }
  const std::size_t colon = text.find(':');
  // Only the first colon separates, so "str:a:b" is the text "a:b".
  const std::string kind = text.substr(0, colon);
  argument.Value = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (colon == std::string::npos) {
    throw EDiffUsageError("argument \"" + text + "\": write null, out, num:, str:, hex: or sql:");
  } else if (kind == "num") {
    argument.ArgumentKind = Kind::Number;
    if (!IsNumberLiteral(argument.Value)) {
      throw EDiffUsageError("argument \"" + text + "\": num: takes a number (1.50, -2, 1e3)");
    }
  } else if (kind == "str") {
    argument.ArgumentKind = Kind::Text;
  } else if (kind == "hex") {
    argument.ArgumentKind = Kind::Hex;
    if (!IsHexDigits(argument.Value)) {
      throw EDiffUsageError("argument \"" + text + "\": hex: takes pairs of hex digits");
    }
  } else if (kind == "sql") {
    argument.ArgumentKind = Kind::Sql;
    // Trimming is for the test only; the expression is kept as given.
    if (TrimBlanks(argument.Value).empty()) {
      throw EDiffUsageError("argument \"" + text + "\": sql: takes an expression");
    }
  } else {
    throw EDiffUsageError("argument \"" + text + "\": unknown kind \"" + kind + ":\"");
  }
  return argument;
}

std::string TDiffArgument::SqlText(const mysql::TMySQLLiteralWriter& writer) const {
  switch (ArgumentKind) {
    case Kind::Null:
      return mysql::TMySQLLiteralWriter::Null();
    case Kind::Number:
      // Goes into the statement unquoted, so it depends on the check made in Parse.
      return Value;  // checked to be a number literal
    case Kind::Text:
      return writer.Text(Value);
    case Kind::Hex:
      return mysql::TMySQLLiteralWriter::Bytes(HexToBytes(Value));
    case Kind::Sql:
      return Value;
    case Kind::Out:
      return {};
  }
  return {};
}

// The reverse of Parse: the prefix is put back before the stored value.
std::string TDiffArgument::Describe() const {
  switch (ArgumentKind) {
    case Kind::Null:
      return "null";
    case Kind::Number:
      return "num:" + Value;
    case Kind::Text:
      return "str:" + Value;
    case Kind::Hex:
      return "hex:" + Value;
    case Kind::Sql:
      return "sql:" + Value;
    case Kind::Out:
      return "out";
  }
  return {};
}

TDiffOptions ParseDiffCommandLine(const std::vector<std::string>& arguments) {
  TDiffOptions options;
  std::string routine_option;  // the option that named the routine
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    std::string value;
    bool has_value = false;
    // Splits at the first equals sign, so "--statement=UPDATE t SET x=1" keeps "UPDATE t SET x=1"
    // whole. The value must be copied out before resize cuts it off.
    if (const std::size_t equals = option.find('=');
        option.starts_with("--") && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
      has_value = true;
    }
    // Without an inline value this takes the next word and moves the loop's index past it, so call
    // it once per option. The next word is taken even if it begins with dashes. An inline value
    // may be empty.
    const auto take_value = [&]() -> std::string {
      if (has_value) return value;
      if (i + 1 >= arguments.size()) throw EDiffUsageError(option + " needs a value");
      return arguments[++i];
    };
    const auto set_routine = [&](bool function) {
      if (!routine_option.empty()) {
        throw EDiffUsageError("name one routine: --procedure, --function, --trigger or --routine");
      }
      routine_option = option;
      options.IsFunction = function;
      // --trigger and --routine both arrive with function false; the option's spelling tells them
      // apart.
      options.IsTrigger = option == "--trigger";
      options.Routine = take_value();
    };
    if (option == "--help" || option == "-h") {
      options.Help = true;
    } else if (option == "--schema") {
      options.Schema = take_value();
    } else if (option == "--procedure") {
      set_routine(false);
    } else if (option == "--function") {
      set_routine(true);
    } else if (option == "--routine" || option == "--trigger") {
      set_routine(false);
    } else if (option == "--statement") {
      options.Statement = take_value();
      if (TrimBlanks(options.Statement).empty()) throw EDiffUsageError("--statement is empty");
    } else if (option == "--arg") {
      options.Arguments.push_back(TDiffArgument::Parse(take_value()));
    } else if (option == "--setup") {
      options.SetupFile = take_value();
    } else if (option == "--rerun-after") {
      options.RerunAfterFile = take_value();
    } else if (option == "--tables") {
      const std::string tables = take_value();
      // An empty list means all tables, so a list such as "," must be refused below or it would
      // silently select them all.
      options.Tables = tables == "all" ? std::vector<std::string>{} : SplitList(tables);
      if (tables != "all" && options.Tables.empty())
        throw EDiffUsageError("--tables names no table");
    } else if (option == "--trace-into") {
      const std::string mode = take_value();
      if (mode != "none" && mode != "all") throw EDiffUsageError("--trace-into takes none or all");
      options.TraceIntoAll = mode == "all";
    } else if (option == "--probe") {
      options.Probes.push_back(take_value());
    } else if (option == "--max-steps") {
      options.MaxSteps = ParseNumber<std::int64_t>(option, take_value());
    } else if (option == "--timeout") {
      options.TimeoutSeconds = ParseNumber<double>(option, take_value());
    } else if (option == "--parse-only") {
      options.ParseOnly = true;
    } else {
      throw EDiffUsageError("unknown option \"" + arguments[i] + "\"");
    }
  }
  // Help skips the checks below, so --help works without --schema; a bad option in the loop still
  // raises first.
  if (options.Help) return options;
  if (options.Schema.empty()) throw EDiffUsageError("--schema is required");
  if (options.ParseOnly) {
    if (!options.Arguments.empty()) throw EDiffUsageError("--parse-only takes no --arg");
  } else if (routine_option.empty() || routine_option == "--routine") {
    throw EDiffUsageError("name the routine with --procedure, --function or --trigger");
  }
  // True when just one of the two was given: a trigger without a statement, or a statement without
  // a trigger.
  if (options.IsTrigger != !options.Statement.empty()) {
    throw EDiffUsageError("--trigger and --statement go together");
  }
  if (options.IsTrigger && !options.Arguments.empty()) {
    throw EDiffUsageError("a trigger takes no --arg: its rows come from the statement");
  }
  if (options.IsTrigger && !options.Probes.empty()) {
    throw EDiffUsageError("--probe is taken with a procedure or function only");
  }
  if ((options.IsTrigger || options.ParseOnly) && !options.RerunAfterFile.empty()) {
    throw EDiffUsageError("--rerun-after is taken with a procedure or function only");
  }
  return options;
}

// Written by hand beside the parser: a new option, or a changed default such as the 60 seconds,
// has to be changed here too.
const char* DiffUsageText() {
  return "usage: routine_diff --schema S (--procedure P | --function F) [--arg V]...\n"
         "                    [--setup FILE] [--tables all|T,...] [--trace-into none|all]\n"
         "                    [--probe EXPR]... [--max-steps N] [--timeout SECONDS]\n"
         "                    [--rerun-after FILE]\n"
         "       routine_diff --schema S --trigger T --statement SQL [--setup FILE] ...\n"
         "                    (the statement natively; the trigger stepped for each row it\n"
         "                    touches, then the row change)\n"
         "       routine_diff --parse-only --schema S [--routine R]   (routines and triggers)\n"
         "Arguments, one per parameter in declared order: null, num:1.50, str:text, hex:00ff,\n"
         "sql:EXPR, or out for an OUT parameter. The setup file runs in each side's transaction.\n"
         "The debugger's side runs first: a COMMIT of the routine's is permanent only natively.\n"
         "Each --probe is evaluated between every two steps, as a watch and by Evaluate.\n"
         "With --rerun-after the debugger runs the routine once first (rolled back); the file's\n"
         "statements then run once, and both sides run, the debugger keeping what it read.\n"
         "The time limit (default 60 s) holds for each side; where the server has\n"
         "max_statement_time it also ends the side's statements there itself, a second\n"
         "later (for a routine whose interrupt the server refuses).\n"
         "The server is QUELMO_TEST_MYSQL_HOST, _PORT,\n"
         "_USER and _PASSWORD.\n"
         "Exit: 0 equal, 1 different (with --parse-only: a parse error), 2 a limit reached,\n"
         "3 usage, connection or driver error, 4 a statement the trigger run cannot follow.\n";
}

}  // namespace quelmo::test
