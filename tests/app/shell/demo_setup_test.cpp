// quelmo-demo-setup, run as scripts/demo-server and scripts/run run it, in a user's temporary
// folders.
#include <gtest/gtest.h>

#include <QProcess>

#include "app/base/edition_specific.h"
#include "foundation/file_io.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"
#include "user_folders.h"

namespace quelmo {
namespace {

// Returns the program's exit code, or -1 if it did not start, crashed or ran longer than 30
// seconds, so such a failure cannot pass for one of the codes 0, 1 and 2 expected below.
int RunSetup(const QString& command, const QByteArray& input = {}) {
  QProcess setup;
  setup.start(QStringLiteral(QUELMO_DEMO_SETUP), {command});
  setup.write(input);
  // Closing the channel gives the program an end of input, without which it could wait for more.
  setup.closeWriteChannel();
  if (!setup.waitForFinished(30000)) return -1;
  return setup.exitStatus() == QProcess::NormalExit ? setup.exitCode() : -1;
}

class DemoSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    InitDataFolders();
    TDBRegistration::SetConnectionType(GetEditionConnectionType());
  }
  // The registrations as the program would read them now.
  std::unique_ptr<TDBRegistrationManager> Reload() {
    return std::make_unique<TDBRegistrationManager>(DataFolderPath().toStdString());
  }
  // The raw bytes show what is really on disk, including changes that a parsed registration would
  // hide.
  std::string FileBytes() { return ReadFileBytes(Reload()->FileName()); }

  // As a member it is in place before SetUp initializes the data folders.
  app_test::ScopedUserFolders user_;
};

TEST_F(DemoSetup, AddsThenUpdatesOneDemoRegistrationWithItsPasswordProtected) {
  EXPECT_EQ(RunSetup("wanted"), 0);  // nothing registered
  // Quotes, a backslash, a space and markup characters check that the password survives storage
  // unchanged.
  const std::string password = "p'w\"\\ =<&>";
  // The first round adds the registration. The second must update it, so the count stays 1 while
  // the port changes.
  for (const char* port : {"4321", "5432"}) {
    ASSERT_EQ(RunSetup("register", QByteArray::fromStdString(password + "\n" + port + "\n")), 0);
    const auto manager = Reload();
    ASSERT_EQ(manager->GetCount(), 1) << port;
    const TDBRegistration& demo = *manager->GetRegistration(0);
    EXPECT_EQ(demo.GetAlias(), "Quelmo demo");
    EXPECT_EQ(std::to_string(demo.Properties().GetPort()), port);
    EXPECT_EQ(demo.Properties().GetHostName(), "127.0.0.1");
    EXPECT_EQ(demo.Properties().GetDatabase(), "quelmo_demo");
    EXPECT_EQ(demo.Properties().GetUserName(), "quelmo_demo");
    EXPECT_EQ(demo.OpenStoredPassword().value_or(""), password);
    // Searching for the start of the password also finds a plain copy whose later characters were
    // escaped.
    EXPECT_EQ(FileBytes().find("p'w"), std::string::npos);
  }
  EXPECT_EQ(RunSetup("wanted"), 0);
}

TEST_F(DemoSetup, BadInputChangesNothing) {
  ASSERT_EQ(RunSetup("register", "first\n4321\n"), 0);
  const std::string before = FileBytes();
  // In turn: an empty password, the ports just outside 1 to 65535, a port that is no number, and
  // no input at all.
  for (const char* input : {"\n4321\n", "secret\n0\n", "secret\n65536\n", "secret\nport\n", ""})
    EXPECT_EQ(RunSetup("register", input), 2) << input;
  EXPECT_EQ(RunSetup("unknown"), 2);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(DemoSetup, TheDemoIsWantedOnlyWhileNoOtherDatabaseIsRegisteredOrTheDemoIs) {
  {
    // The scope destroys this manager before the setup program runs.
    auto manager = Reload();
    auto other = manager->CreateRegistration();
    other->SetAlias("Production");
    manager->Add(std::move(other));
  }
  // Exit code 1 means not wanted: another database is registered and the demo is not. Once the
  // demo is registered too, the answer goes back to 0.
  EXPECT_EQ(RunSetup("wanted"), 1);
  ASSERT_EQ(RunSetup("register", "secret\n4321\n"), 0);
  EXPECT_EQ(RunSetup("wanted"), 0);
  EXPECT_EQ(Reload()->GetCount(), 2);
}

TEST_F(DemoSetup, ASaveOfAWindowOpenWhileTheSetupRanKeepsTheNewPassword) {
  ASSERT_EQ(RunSetup("register", "stale\n4321\n"), 0);
  // This manager plays the open window: it has read "stale" and knows nothing of the second run of
  // the setup.
  const auto window = Reload();
  TDBRegistration& demo = *window->GetRegistration(0);
  ASSERT_EQ(RunSetup("register", "fresh\n4321\n"), 0);
  // Registering another database must not write the stale password back.
  auto other = window->CreateRegistration();
  other->SetAlias("Production");
  window->Add(std::move(other));
  EXPECT_EQ(Reload()->GetRegistration(0)->OpenStoredPassword().value_or(""), "fresh");
  // The window's own copy is refreshed explicitly, after which it has to give the new password as
  // well.
  window->RefreshFromFile(demo);
  EXPECT_EQ(demo.OpenStoredPassword().value_or(""), "fresh");
}

}  // namespace
}  // namespace quelmo
