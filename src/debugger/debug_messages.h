// The texts of the messages the parser and the routine analysis report.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

// The views are copied into the returned string, so the arguments need to live only for the call.
std::string MsgExpectedButFound(std::string_view expected, std::string_view found);
std::string MsgUndeclaredIdentifier(std::string_view name);
std::string MsgRedeclaredVariable(std::string_view name);
std::string MsgRedeclaredCursor(std::string_view name);
std::string MsgRedeclaredCondition(std::string_view name);
// `reason` is joined directly to "not recommended" and a period is added after it: a non-empty
// reason brings its own leading space or punctuation and no final period, and an empty one is
// fine.
std::string MsgUsageNotRecommended(std::string_view what, std::string_view reason);
std::string MsgUnexpectedEnd();
std::string MsgNotAllowedAfter(std::string_view what, std::string_view after);
std::string MsgDeclaredNeverUsed(std::string_view kind_text, std::string_view name);
std::string MsgValueNeverUsed(std::string_view name);
std::string MsgNeverInitialized(std::string_view name);
std::string MsgBuiltInFunction(std::string_view name);
std::string MsgLoopWithoutExit();

}  // namespace quelmo
