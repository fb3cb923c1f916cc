// How the debugger's windows tell an error: "Error N (SQLSTATE): text" for server errors, and
// whether an error means the server connection is gone.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace quelmo {

// "Error 1644 (45000): text"; the bare text without a number.
QString NumberedError(const QString& number, const std::string& sql_state, const std::string& text);

// Server errors (also a lost server) with their number and SQLSTATE, else the message.
QString ErrorText(const std::exception& error);
QString ErrorText(const std::exception_ptr& error);

// The server's (or the client library's) number of the error; 0 for any other error.
int ServerErrorNumber(const std::exception_ptr& error);

// An error that says the server connection is gone: the server rolled the transaction
// back. The client layer's list of such numbers decides.
bool IsLostConnection(const std::exception_ptr& error);

// The server refused a KILL ("You are not owner of thread"): the session runs a routine as
// another account, and its statement runs on however long it runs.
bool IsKillRefused(const std::exception_ptr& error);
// What the user reads when the server refused to interrupt the running statement.
QString RefusedInterruptText(const QString& reason);

}  // namespace quelmo
