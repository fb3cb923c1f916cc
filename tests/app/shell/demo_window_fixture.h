// Test support: the main window against the demo database loaded into the private server, under
// a database and account of this process's own (test processes run side by side).
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "db/connection.h"
#include "db/cursor.h"
#include "db/mysql/test_server.h"
#include "demo_schema.h"
#include "main_window_fixture.h"

namespace quelmo::app_test {

class MainWindowDemoTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    QUELMO_REQUIRE_TEST_SERVER(server);
    port_ = server.port;
    // A database and account of this process's own: test processes run side by side.
    name_ = QStringLiteral("quelmo_demo_t%1").arg(getpid());
    password_ = QStringLiteral("pw%1x").arg(getpid());
    app_test::DropDemo(name_);
    ASSERT_EQ(app_test::RunAsAdministrator(app_test::DemoScript(name_)), "");
    ASSERT_EQ(app_test::RunAsAdministrator(
                  QStringLiteral("ALTER USER '%1'@'127.0.0.1' IDENTIFIED BY '%2' ACCOUNT UNLOCK;")
                      .arg(name_, password_)),
              "");
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    if (!name_.isEmpty()) app_test::DropDemo(name_);
  }

  TDBRegistration* RegisterDemo(const std::string& alias, bool with_database = true) {
    TDBRegistration* registration =
        Register(alias, port_, name_.toStdString(), password_.toStdString());
    if (with_database) {
      // Saved as the window saves an edit: a connect takes the values the file holds.
      registration->Properties().SetDatabase(name_.toStdString());
      TDBRegistrationManager::Instance().Update(registration);
    }
    return registration;
  }

  // The statements the connection has sent so far (this one's own not counted).
  long Questions(TDBRegistration& registration) {
    std::unique_ptr<TXNR_Cursor> cursor = registration.GetConnection()->CreateCursor();
    cursor->SetSQLText("SHOW SESSION STATUS LIKE 'Questions'");
    cursor->Open();
    const long count = std::stol(cursor->FieldAsString(1));
    cursor->Close();
    return count - ++status_reads_;
  }

  unsigned port_ = 0;
  QString name_;
  QString password_;
  int status_reads_ = 0;
};

}  // namespace quelmo::app_test
