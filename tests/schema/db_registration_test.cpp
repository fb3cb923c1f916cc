/*
 * Takes a database registration through connecting, failing to connect and disconnecting, and
 * checks which credentials reach the connection. The fixture stores a host, user and password in
 * the registration's properties; the tests then vary those properties or the arguments of Connect
 * and read the outcome back through GetConnection and GetSession. A registration holds one
 * connection at a time, so Disconnect has to come before the next successful Connect.
 */
#include "schema/db_registration.h"

#include <gtest/gtest.h>

#include "db/support/test_connectivity.h"
#include "foundation/assertion.h"
#include "foundation/xml_test_support.h"
#include "schema/password_protection.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {
namespace {

class DBRegistrationTest : public TestProductFixture {
 protected:
  void SetUp() override {
    TestProductFixture::SetUp();
    TDBRegistration::SetConnectionType(kTestConnectionType);
    registration_.Properties().SetHostName("db.example");
    registration_.Properties().SetUserName("stored-user");
    registration_.Properties().SetPassword("stored-password");
  }

  TDBRegistration registration_;
};

TEST_F(DBRegistrationTest, ConnectTakesArgumentsStoredValuesOrTheEmptyMarker) {
  struct Case {
    std::string user_argument, password_argument, user, password;
  };
  // An empty argument falls back to the stored value, while the marker asks for a truly empty one.
  // The rules apply to user and password separately: the last row gives user "" from the marker
  // but "stored-password" from the empty argument.
  const Case cases[] = {
      {"", "", "stored-user", "stored-password"},
      {"given", "secret", "given", "secret"},
      {"<<EMPTY_PASSWORD>>", "<<EMPTY_PASSWORD>>", "", ""},
      {"<<EMPTY_PASSWORD>>", "", "", "stored-password"},
  };
  for (const Case& c : cases) {
    registration_.Connect(c.user_argument, c.password_argument);
    ASSERT_TRUE(registration_.IsConnected());
    TXNR_Connection* connection = registration_.GetConnection();
    EXPECT_EQ(connection->GetUserName(), c.user) << c.user_argument;
    EXPECT_EQ(connection->GetPassword(), c.password) << c.password_argument;
    EXPECT_EQ(connection->GetServer(), "db.example");
    // The fixture sets no port, so this is the default one.
    EXPECT_EQ(connection->Params().GetValue("PORT"), "3306");
    ASSERT_NE(registration_.GetSession(), nullptr);
    EXPECT_EQ(registration_.GetSession()->GetConnection(), connection);
    // Connect throws while a connection is open, so each row must end disconnected.
    registration_.Disconnect();
  }
}

TEST_F(DBRegistrationTest, ASealedPasswordIsOpenedAtConnectOnly) {
  xml_test::TempFolder folder;
  TPasswordProtector protector(folder.path());
  // Clears the plain password so that only the sealed one can supply the value checked below.
  registration_.Properties().SetPassword("");
  registration_.Properties().SetString(kRegPropProtectedPassword, protector.Protect("sealed pw"));
  // Without the store's protector it cannot be opened, and the user is asked.
  EXPECT_TRUE(registration_.HasUnopenablePassword());
  registration_.SetPasswordProtector(&protector);
  EXPECT_FALSE(registration_.HasUnopenablePassword());
  registration_.Connect("", "");
  EXPECT_EQ(registration_.GetConnection()->GetPassword(), "sealed pw");
  // Opening the sealed password must not write its clear text back into the properties.
  EXPECT_FALSE(registration_.Properties().Contains(kRegPropPassword));
  registration_.Disconnect();
}

TEST_F(DBRegistrationTest, ConnectingTwiceFailsAndKeepsTheFirstConnection) {
  registration_.Connect("", "");
  TXNR_Connection* first = registration_.GetConnection();
  EXPECT_THROW(
      {
        try {
          registration_.Connect("", "");
        } catch (const EAssertionFailed& error) {
          // The message is checked here, then the exception is rethrown because EXPECT_THROW has
          // to see it leave the block.
          EXPECT_STREQ(error.what(), "Already connected.");
          throw;
        }
      },
      EAssertionFailed);
  EXPECT_EQ(registration_.GetConnection(), first);
}

TEST_F(DBRegistrationTest, DisconnectLeavesASessionHolderWithoutAConnection) {
  registration_.Connect("", "");
  // Taken before Disconnect, so the session can still be examined once the registration has let go
  // of it.
  const auto session = registration_.GetSession();
  registration_.Disconnect();
  EXPECT_FALSE(registration_.IsConnected());
  EXPECT_EQ(registration_.GetConnection(), nullptr);
  EXPECT_EQ(registration_.GetSession(), nullptr);
  EXPECT_EQ(session->GetConnection(), nullptr);
  EXPECT_THROW(session->GetSchemas(), EAssertionFailed);
  // Disconnecting again must do nothing; an exception here would fail the test.
  registration_.Disconnect();
}

TEST_F(DBRegistrationTest, AFailedConnectLeavesNothingBehind) {
  // Port 0 is what makes Connect fail in this test.
  registration_.Properties().SetPort(0);
  EXPECT_THROW(registration_.Connect("", ""), EDatabaseError);
  EXPECT_FALSE(registration_.IsConnected());
  EXPECT_EQ(registration_.GetConnection(), nullptr);
  EXPECT_EQ(registration_.GetSession(), nullptr);
  // Connecting again on the same object shows that the failure left no half-open state that would
  // count as already connected.
  registration_.Properties().SetPort(3307);
  registration_.Connect("", "");
  EXPECT_TRUE(registration_.IsConnected());
}

}  // namespace
}  // namespace quelmo
