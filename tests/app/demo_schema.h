// Test support: the demo database of scripts/demo-server loaded into the private test server,
// through the mariadb client as the server's administrator (the OS user, over the socket).
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace quelmo::app_test {

// The mariadb client's command line for the administrator, with `options` after it.
std::vector<std::string> AdministratorClient(const std::vector<std::string>& options);

// Runs SQL as the administrator; answers its output, or "ERROR <number>: <message>" lines when
// it failed.
std::string RunAsAdministrator(const QString& sql);

// share/demo/demo.sql with its database and account named `name` instead of "quelmo_demo", so
// test processes running side by side each have their own.
QString DemoScript(const QString& name = QStringLiteral("quelmo_demo"));

// Drops the database and the account of that name.
void DropDemo(const QString& name);

}  // namespace quelmo::app_test
