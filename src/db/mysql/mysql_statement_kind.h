// The statement kind of MySQL statement texts, from their leading keyword.
#pragma once

#include <string>
#include <string_view>

namespace quelmo::mysql {

// The text without its /* */ comments; quoted text (', ", `) is kept whole, an unclosed comment
// drops the rest.
std::string XNR_StripBlockComments(std::string_view text);

// The kind number (1 select .. 9 rollback) of a statement's text. Datasets strip block comments
// first and also know "replace", "show " and "explain"; plain statements do not.
int MySQLStatementKind(std::string_view sql, bool for_dataset);

}  // namespace quelmo::mysql
