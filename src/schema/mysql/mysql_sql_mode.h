#pragma once

// An sql_mode as text: the comma-separated mode names the server shows and takes back.

#include <string>
#include <string_view>
#include <vector>

namespace quelmo {

// The mode names in order, each without blanks around it; empty names are dropped.
std::vector<std::string_view> SqlModeNames(std::string_view sql_mode);
// The names as one sql_mode text.
std::string JoinSqlModeNames(const std::vector<std::string_view>& names);

// Whether the sql_mode names the mode (any case), also through ANSI (which implies ANSI_QUOTES).
bool SqlModeHas(std::string_view sql_mode, std::string_view mode);
// Whether the sql_mode turns a store's warnings into errors.
bool IsStrictSqlMode(std::string_view sql_mode);

// The sql_mode without its strict modes.
std::string WithoutStrictSqlModes(std::string_view sql_mode);
// An sql_mode as the server shows it, written so that it can be set again: the server shows
// ALLOW_INVALID_DATES as INVALID_DATES, a name it does not take back.
std::string SettableSqlMode(std::string_view shown);

}  // namespace quelmo
