// ScanNamedParameters: finds the :name parameters of an SQL text and puts ? in their place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelmo::mysql {

struct TMySQLParsedSQL {
  std::string sql;  // the text with a ? for every parameter
  // Distinct parameter names in order of first appearance, compared without regard to case;
  // a bare ? of the source is a parameter with an empty name of its own.
  std::vector<std::string> names;
  // For every ? of sql, in order: its byte offset and the index of its name.
  std::vector<size_t> placeholder_offsets;
  std::vector<size_t> placeholder_params;
};

// String literals, quoted identifiers, comments ("-- ", "#", "/* */"), ":=" and the colon of a
// label ("l1:LOOP") are left alone.
// backslash_escapes says whether a backslash escapes the next character inside quotes (false
// under NO_BACKSLASH_ESCAPES).
TMySQLParsedSQL ScanNamedParameters(std::string_view sql, bool backslash_escapes = true);

// The parsed text with each placeholder replaced by the literal of its parameter.
std::string SubstituteLiterals(const TMySQLParsedSQL& parsed,
                               const std::vector<std::string>& literals_by_param);

}  // namespace quelmo::mysql
