/*
 * Builds fixed English sentences around names taken from the routine, most of them set in double
 * quotes by one helper. The functions keep no state, so they can be called in any order.
 */
#include "debugger/debug_messages.h"

namespace quelmo {

namespace {

// The view is copied into a std::string first, since a string literal and a string_view cannot be
// joined with +.
std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

// The expected part stays unquoted, so it can be a description as well as a token: "THEN" and "DO"
// give THEN expected but "DO" found.
std::string MsgExpectedButFound(std::string_view expected, std::string_view found) {
  return std::string(expected) + " expected but " + Quoted(found) + " found.";
}

std::string MsgUndeclaredIdentifier(std::string_view name) {
  return "Undeclared identifier: " + Quoted(name);
}

std::string MsgRedeclaredVariable(std::string_view name) {
  return "Identifier redeclared: " + Quoted(name) +
         ", name is already in use as a parameter or variable name.";
}

std::string MsgRedeclaredCursor(std::string_view name) {
  return "Identifier redeclared: " + Quoted(name) + ", name is already in use as a cursor name.";
}

std::string MsgRedeclaredCondition(std::string_view name) {
  return "Identifier redeclared: " + Quoted(name) + ", name is already in use as a condition name.";
}

std::string MsgUsageNotRecommended(std::string_view what, std::string_view reason) {
  return "Usage of " + Quoted(what) + " not recommended" + std::string(reason) + ".";
}

std::string MsgUnexpectedEnd() {
  return "Unexpected end of file (routine code).";
}

std::string MsgNotAllowedAfter(std::string_view what, std::string_view after) {
  return Quoted(what) + " not allowed after " + Quoted(after) + ".";
}

// The kind opens the sentence as passed, so the caller capitalises it: "Cursor" and "c" give
// Cursor "c" is declared but never used.
std::string MsgDeclaredNeverUsed(std::string_view kind_text, std::string_view name) {
  return std::string(kind_text) + " " + Quoted(name) + " is declared but never used.";
}

std::string MsgValueNeverUsed(std::string_view name) {
  return "Value assigned to " + Quoted(name) + " never used.";
}

std::string MsgNeverInitialized(std::string_view name) {
  return "Variable " + Quoted(name) + " used but never initialized.";
}

std::string MsgBuiltInFunction(std::string_view name) {
  return Quoted(name) + " is a built in function, it's value will be determined during debugging.";
}

std::string MsgLoopWithoutExit() {
  return "Looping statement has no proper exit condition, this can result in an infinite loop.";
}

}  // namespace quelmo
