// Test support: a second session of the administrator holding rows the debugged routine needs.
#pragma once

#include <QString>

#include "child_process.h"

namespace quelmo {

// A second session holding the rows the routine needs, on the administrator's connection.
class TLockHolder {
 public:
  // REPEATABLE READ: the scan's next-key locks keep any insert out; a range above the last id
  // locks only the gap at the end.
  explicit TLockHolder(const QString& database, const QString& lock = QStringLiteral(
                                                    "SELECT COUNT(*) FROM orders FOR UPDATE"))
      : client_(
            app_test::AdministratorClient({"-N", "-B", "--unbuffered", database.toStdString()})) {
    Say("START TRANSACTION; " + lock + ";");
  }
  // The holder's answer to a statement: it still has its session.
  QString Say(const QString& sql) {
    client_.Write((sql + "\n").toStdString());
    return QString::fromStdString(client_.ReadAvailable(10000)).trimmed();
  }

 private:
  app_test::TChildProcess client_;  // closes its input and waits when the holder goes
};

}  // namespace quelmo
