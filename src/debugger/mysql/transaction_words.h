// What a statement does to the transaction and to the connection, read as the server will run
// it: the routine parser's implicit commits, the engine's dynamic SQL read at run time, and the
// statements the SQL editor keeps off the debugging connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo {

class TToken;

// Ordered by weight: a compound statement has the weightiest effect of the statements in it.
enum class TStatementEffect : std::uint8_t {
  None,
  // ROLLBACK TO, RELEASE SAVEPOINT, XA: savepoints and XA transactions of the session.
  OtherTransactionControl,
  // DDL and the other statements the server commits before.
  CommitsImplicitly,
  StartsTransaction,  // START TRANSACTION, BEGIN [WORK]
  Commits,
  RollsBack,  // the whole transaction, never to a savepoint
  SetsAutocommit,
  // Runs a text the reader cannot see: EXECUTE IMMEDIATE or PREPARE of anything but a literal,
  // EXECUTE of a prepared statement.
  Unseen,
  // SET NAMES, SET CHARACTER SET, character_set_client and the like: the client library would
  // read the replies in a set it does not know.
  ChangesCharacterSet,
};

struct TStatementReading {
  TStatementEffect Effect = TStatementEffect::None;
  // The statement that has the effect, named as typed ("commit", "SET NAMES", "CREATE").
  std::string Word;
  // What runs that statement when it is not the statement read: "EXECUTE IMMEDIATE" or
  // "PREPARE" for a literal text, or the first word of the compound statement around it.
  std::string Within;
  bool InCompound = false;
  // COMMIT or ROLLBACK AND CHAIN; START TRANSACTION READ ONLY.
  bool Chain = false;
  bool ReadOnly = false;
  // SET autocommit: its value as written, and whether other settings stand in the same SET.
  std::string AutocommitValue;
  bool OtherSettings = false;
  // A SET of session variables of neither kind above.
  bool SetsVariables = false;
};

// The text is read as the server reads it (as typed, with backslash escapes): comments are
// skipped, but what executable comments hold is code, unless `server_version` (as 101119 for
// 10.11.19; 0 when not known) is lower than the comment's; SET STATEMENT ... FOR is judged by
// its items and by the statement after FOR; the literal text of EXECUTE IMMEDIATE and PREPARE
// is read as the statement it is, and each statement of a compound statement (BEGIN NOT ATOMIC,
// IF, CASE, LOOP, WHILE, REPEAT, FOR, a handler's) is read.
TStatementReading ReadStatement(std::string_view sql, int server_version = 0);

// DDL and the administration statements the server commits before (temporary tables aside),
// told by the statement's first, second and fourth token.
bool CommitsImplicitly(const TToken& first, const TToken& second, const TToken& fourth);

// A session setting that changes the character set the client and the server speak in
// (character_set_client, _connection, _results, collation_connection); the bare name, any case.
bool ChangesClientCharacterSet(std::string_view setting);

// Why an ad-hoc statement may not be sent on the debugging connection; empty when it may. A
// change of the client's character set is always refused. With a run under way, so is
// whatever ReadStatement finds has another effect, and what it cannot see.
std::string RefusedAdHocStatement(std::string_view sql, bool run_under_way, int server_version = 0);

// The statement rolls the whole transaction back: ROLLBACK, never ROLLBACK TO a savepoint.
bool RollsBackTransaction(std::string_view sql, int server_version = 0);

}  // namespace quelmo
