/*
 * Loads and removes copies of the demo database by running SQL through the mariadb client.
 * AdministratorClient builds the command that RunAsAdministrator starts, and DropDemo goes through
 * RunAsAdministrator as well. DemoScript only returns text, which the caller has to run; the name
 * given to it must be given to DropDemo too, or the copy stays on the server.
 */
#include "demo_schema.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>

#include "child_process.h"
#include "user_folders.h"

namespace quelmo::app_test {

std::vector<std::string> AdministratorClient(const std::vector<std::string>& options) {
  std::vector<std::string> command = {
      "mariadb", "--no-defaults",
      "--socket=" + qEnvironmentVariable("QUELMO_TEST_MYSQL_SOCKET").toStdString(),
      std::string("-u") + getpwuid(geteuid())->pw_name};
  command.insert(command.end(), options.begin(), options.end());
  return command;
}

std::string RunAsAdministrator(const QString& sql) {
  TChildProcess client(AdministratorClient({"--default-character-set=utf8mb4", "-N", "-B"}));
  const TChildProcess::TOutput output = client.RunToEnd(sql.toStdString(), 60000);
  // A timeout is reported before either stream is looked at, so partial output is never taken for
  // a result.
  if (output.TimedOut) return "client timed out";
  QStringList errors;
  for (const QString& line : QString::fromStdString(output.Err).split('\n'))
    if (line.startsWith(QStringLiteral("ERROR"))) errors << line;
  const QString text = QString::fromStdString(output.Out).trimmed();
  return (errors.isEmpty() ? text : errors.join('\n')).toStdString();
}

QString DemoScript(const QString& name) {
  QFile file(StagedShareFolder() + QStringLiteral("/demo/demo.sql"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Every occurrence is replaced, including those in definers and grants, so the copy does not
  // refer to the default account.
  return QString::fromUtf8(file.readAll()).replace(QStringLiteral("quelmo_demo"), name);
}

void DropDemo(const QString& name) {
  // The name goes into the SQL as it is, and unquoted for the database, so it must be a plain
  // identifier such as quelmo_demo_7.
  RunAsAdministrator(QStringLiteral("DROP DATABASE IF EXISTS %1;"
                                    "DROP USER IF EXISTS '%1'@'127.0.0.1';")
                         .arg(name));
}

}  // namespace quelmo::app_test
