#include "demo_schema.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include "user_folders.h"

namespace quelmo::app_test {

std::string RunAsAdministrator(const QString& sql) {
  QProcess client;
  client.start(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"),
                QStringLiteral("--socket=") + qEnvironmentVariable("QUELMO_TEST_MYSQL_SOCKET"),
                QStringLiteral("-u") + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name),
                QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-N"),
                QStringLiteral("-B")});
  client.write(sql.toUtf8());
  client.closeWriteChannel();
  if (!client.waitForFinished(60000)) return "client timed out";
  QStringList errors;
  for (const QString& line : QString::fromUtf8(client.readAllStandardError()).split('\n'))
    if (line.startsWith(QStringLiteral("ERROR"))) errors << line;
  const QString output = QString::fromUtf8(client.readAllStandardOutput()).trimmed();
  return (errors.isEmpty() ? output : errors.join('\n')).toStdString();
}

QString DemoScript(const QString& name) {
  QFile file(StagedShareFolder() + QStringLiteral("/demo/demo.sql"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).replace(QStringLiteral("quelmo_demo"), name);
}

void DropDemo(const QString& name) {
  RunAsAdministrator(QStringLiteral("DROP DATABASE IF EXISTS %1;"
                                    "DROP USER IF EXISTS '%1'@'127.0.0.1';")
                         .arg(name));
}

}  // namespace quelmo::app_test
