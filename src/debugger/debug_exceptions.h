// The debugger engine's exceptions.
#pragma once

#include <stdexcept>
#include <string>

namespace quelmo {

class TDebugProcedure;

class EDebuggerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An inconsistency inside the engine, never a problem of the routine or the server.
class EDebuggerInternalError : public EDebuggerError {
 public:
  using EDebuggerError::EDebuggerError;
};

class EDebuggerObjectAlreadyOpenError : public EDebuggerError {
 public:
  EDebuggerObjectAlreadyOpenError(const std::string& message, TDebugProcedure* procedure)
      : EDebuggerError(message), Procedure(procedure) {}
  TDebugProcedure* Procedure;  // the routine that is already open; not owned
};

class EDebuggerParserError : public EDebuggerError {
 public:
  using EDebuggerError::EDebuggerError;
};

class EDebuggerRuntimeError : public EDebuggerError {
 public:
  using EDebuggerError::EDebuggerError;
};

// A server condition met while working with server results (a store that does not fit, a
// singleton select with more rows). Number and SQLSTATE are kept apart from the text, so the
// handler choice decides by them; what() is "#" + SQLSTATE + text as the server errors show.
class EDebuggerServerRuntimeError : public EDebuggerRuntimeError {
 public:
  explicit EDebuggerServerRuntimeError(const std::string& message)
      : EDebuggerRuntimeError(message), text_(message) {}
  EDebuggerServerRuntimeError(unsigned number, std::string sql_state, std::string text)
      : EDebuggerRuntimeError("#" + sql_state + text),
        number_(number),
        sql_state_(std::move(sql_state)),
        text_(std::move(text)) {}

  unsigned ErrorNumber() const { return number_; }
  const std::string& SqlState() const { return sql_state_; }
  const std::string& ErrorText() const { return text_; }

 private:
  unsigned number_ = 0;
  std::string sql_state_;
  std::string text_;
};

// An error of the routine code itself.
class EDebuggerCodeRuntimeError : public EDebuggerRuntimeError {
 public:
  using EDebuggerRuntimeError::EDebuggerRuntimeError;
};

// What the user reads of an error in a message: a server's error as "Error N (SQLSTATE): text"
// (never what() with its "#" + SQLSTATE), any other error its message.
std::string DebuggerErrorText(const std::exception& error);
// DebuggerErrorText of an error met evaluating the user's own expression: a syntax error's text
// stops before "; check the manual ... near '...'", which quotes the debugger's statement
// around the expression, not what the user wrote.
std::string EvaluationErrorText(const EDebuggerServerRuntimeError& error);

}  // namespace quelmo
