// Test support: a second session of the administrator holding rows the debugged routine needs.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <QProcess>
#include <QString>

namespace quelmo {

// A second session holding the rows the routine needs, on the administrator's connection.
class TLockHolder {
 public:
  // REPEATABLE READ: the scan's next-key locks keep any insert out; a range above the last id
  // locks only the gap at the end.
  explicit TLockHolder(const QString& database, const QString& lock = QStringLiteral(
                                                    "SELECT COUNT(*) FROM orders FOR UPDATE")) {
    client_.start(
        QStringLiteral("mariadb"),
        {QStringLiteral("--no-defaults"),
         QStringLiteral("--socket=") + qEnvironmentVariable("QUELMO_TEST_MYSQL_SOCKET"),
         QStringLiteral("-u") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name),
         QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("--unbuffered"), database});
    client_.waitForStarted();
    Say("START TRANSACTION; " + lock + ";");
  }
  ~TLockHolder() {
    client_.closeWriteChannel();
    client_.waitForFinished(10000);
  }
  // The holder's answer to a statement: it still has its session.
  QString Say(const QString& sql) {
    client_.write((sql + "\n").toUtf8());
    client_.waitForReadyRead(10000);
    return QString::fromUtf8(client_.readAllStandardOutput()).trimmed();
  }

 private:
  QProcess client_;
};

}  // namespace quelmo
