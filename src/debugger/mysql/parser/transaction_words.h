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
// and what commits implicitly. Comments are skipped; the text is read as typed (backslash
// escapes).
std::string RefusedAdHocStatement(std::string_view sql, bool run_under_way);

}  // namespace quelmo
