// Which statements end a transaction by their words: the routine parser's implicit commits and
// the statements the SQL editor keeps off a paused debugging run.
#pragma once

#include <string>
#include <string_view>

namespace quelmo {

class TToken;

// DDL and the administration statements the server commits before (temporary tables aside),
// told by the statement's first, second and fourth token.
bool CommitsImplicitly(const TToken& first, const TToken& second, const TToken& fourth);

// Why an ad-hoc statement may not be sent on the debugging connection; empty when it may. A
// change of the client's character set is always refused: the client library would read the
// replies in a set it does not know. With a run under way, so is what would end its
// transaction: START, BEGIN, COMMIT, ROLLBACK, RELEASE, LOCK, UNLOCK, XA, a SET of autocommit
// and what commits implicitly. The text is read as the server reads it (as typed, with
// backslash escapes): comments are skipped, but what executable comments hold is code, unless
// `server_version` (as 101119 for 10.11.19; 0 when not known) is lower than the comment's; and
// SET STATEMENT ... FOR is judged by its items and by the statement after FOR.
std::string RefusedAdHocStatement(std::string_view sql, bool run_under_way, int server_version = 0);

// The statement rolls the whole transaction back: ROLLBACK, never ROLLBACK TO a savepoint. Read
// as RefusedAdHocStatement reads it (executable comments are code, SET STATEMENT ... FOR is its
// statement).
bool RollsBackTransaction(std::string_view sql, int server_version = 0);

}  // namespace quelmo
