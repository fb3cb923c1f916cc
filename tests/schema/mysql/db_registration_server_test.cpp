// Registered databases against the private server: connecting with stored credentials, the
// client's failures, a killed session and what a disconnect leaves on the server.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "db/db_errors.h"
#include "db/mysql/mysql_test_support.h"
#include "db/transaction.h"
#include "foundation/xml_test_support.h"
#include "schema/db_registration_manager.h"
#include "schema/schema_container_interfaces.h"

namespace quelmo {
namespace {

using test::MySQLConnectivityTest;

// A loopback port nothing listens on.
unsigned ClosedPort() {
  // The address is zeroed, so bind asks for port 0 and the kernel picks a free one. getsockname
  // reads back which one it was, and closing the socket leaves that port without a listener.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// connection_ from the base class stays outside the registration under test, so it can kill that
// registration's session or look at the table afterwards.
class DBRegistrationServerTest : public MySQLConnectivityTest {
 protected:
  void SetUp() override {
    MySQLConnectivityTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before connection_ is used.
    if (IsSkipped() || HasFatalFailure()) return;
    TDBRegistration::SetConnectionType(ctMySQL);
    Exec(*connection_, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB");
  }
  void TearDown() override {
    // The registration goes first, so it no longer exists when the base class tears down.
    registration_.reset();
    MySQLConnectivityTest::TearDown();
  }

  // Each call replaces the previous registration, so a reference from an earlier call dangles
  // afterwards.
  TDBRegistration& Registration() {
    registration_ = std::make_unique<TDBRegistration>();
    Describe(*registration_);
    return *registration_;
  }
  void Describe(TDBRegistration& registration) const {
    TDBRegProperties& properties = registration.Properties();
    properties.SetHostName(server_.host);
    properties.SetPort(server_.port);
    properties.SetDatabase(database_);
    properties.SetUserName(server_.user);
    properties.SetPassword(server_.password);
  }
  // This runs a query on the registration's own connection, so it throws once that session is
  // dead; the kill test relies on that.
  std::string ConnectionId(TDBRegistration& registration) {
    return Scalar(*registration.GetConnection(), "SELECT CONNECTION_ID()");
  }

  std::unique_ptr<TDBRegistration> registration_;
};

TEST_F(DBRegistrationServerTest, AReloadedRegistrationConnectsWithItsStoredPassword) {
  xml_test::TempFolder folder;
  {
    // The first manager is destroyed at the end of this block. The second one can therefore take
    // the password only from what was stored in the folder.
    TDBRegistrationManager manager(folder.path());
    auto registration = manager.CreateRegistration();
    Describe(*registration);
    manager.Add(std::move(registration));
  }
  TDBRegistrationManager manager(folder.path());
  TDBRegistration& registration = *manager.GetRegistration(0);
  // Empty arguments make Connect use the stored user name and password.
  registration.Connect("", "");
  ASSERT_TRUE(registration.IsConnected());
  EXPECT_EQ(Scalar(*registration.GetConnection(), "SELECT DATABASE()"), database_);
  registration.Disconnect();
  EXPECT_FALSE(registration.IsConnected());
}

TEST_F(DBRegistrationServerTest, FailedConnectsReportTheClientErrorAndNoPassword) {
  // An unset port keeps the real server's port, an empty password means the stored one, and an
  // empty message means the text is not compared.
  struct Case {
    const char* name;
    std::optional<unsigned> port;
    std::string password;
    int error_number;
    std::string message;
  };
  const std::string wrong = "wrong-Pa55word";
  const Case cases[] = {
      {"wrong password", std::nullopt, wrong, 1045, ""},
      {"closed port", ClosedPort(), "", 2002, ""},
      {"port out of range", 99999, "", 0, "Invalid port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDBRegistration& registration = Registration();
    if (c.port) registration.Properties().SetPort(*c.port);
    try {
      registration.Connect("", c.password);
      // ADD_FAILURE does not leave the test, so the state checks below and the remaining cases
      // still run.
      ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.ErrorNumber(), c.error_number) << error.what();
      const std::string message = error.what();
      if (!c.message.empty()) {
        EXPECT_EQ(message, c.message);
      }
      EXPECT_EQ(message.find(wrong), std::string::npos);
      EXPECT_EQ(message.find(server_.password), std::string::npos);
    }
    EXPECT_FALSE(registration.IsConnected());
    EXPECT_EQ(registration.GetConnection(), nullptr);
    EXPECT_EQ(registration.GetSession(), nullptr);
  }
}

TEST_F(DBRegistrationServerTest, AfterAKillDisconnectIsCleanAndConnectMakesANewSession) {
  TDBRegistration& registration = Registration();
  registration.Connect("", "");
  // The session is taken before the kill, so that it can be asked about its connection after
  // Disconnect and compared with the next session.
  const auto session = registration.GetSession();
  const std::string killed = ConnectionId(registration);
  Exec(*connection_, "KILL " + killed);
  // The client notices the kill only when it next uses the connection, so this query is what
  // brings the error up.
  EXPECT_THROW(ConnectionId(registration), EDatabaseError);
  registration.Disconnect();
  EXPECT_EQ(session->GetConnection(), nullptr);
  registration.Connect("", "");
  EXPECT_NE(ConnectionId(registration), killed);
  EXPECT_NE(registration.GetSession(), session);
}

TEST_F(DBRegistrationServerTest, AnUncommittedInsertIsGoneAfterDisconnect) {
  TDBRegistration& registration = Registration();
  registration.Connect("", "");
  auto transaction = registration.GetConnection()->CreateTransaction();
  transaction->Start();
  Exec(*registration.GetConnection(), "INSERT INTO t VALUES (1)", transaction.get());
  // The transaction is still open and its object still alive here. It is destroyed only after the
  // disconnect, and neither step may commit the row.
  registration.Disconnect();
  transaction.reset();
  EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), "0");
}

TEST_F(DBRegistrationServerTest, AnUncommittedInsertIsGoneWhenTheProgramIsKilled) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    try {
      // The child opens its own connection: the one inherited in connection_ shares its socket
      // with the parent.
      TDBRegistration registration;
      Describe(registration);
      registration.Connect("", "");
      auto transaction = registration.GetConnection()->CreateTransaction();
      transaction->Start();
      Exec(*registration.GetConnection(), "INSERT INTO t VALUES (1)", transaction.get());
      const std::string id = ConnectionId(registration) + "\n";
      // The child leaves through _exit on every path, so it never returns into the test runner or
      // destroys objects copied from the parent.
      if (::write(ready[1], id.data(), id.size()) < 0) ::_exit(2);
    } catch (...) {
      ::_exit(1);
    }
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  std::string id(32, '\0');
  // The parent has closed its write end, so a child that dies early gives end of file and a size
  // of 0 instead of blocking this read forever.
  const ssize_t size = ::read(ready[0], id.data(), id.size());
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The shortest valid message is one digit and a newline, 2 bytes. The check waits until the
  // child is killed and reaped, so a failure leaves no process behind.
  ASSERT_GT(size, 1);
  // The newline is cut off: "1234\n" arrives as 5 bytes and is resized to 4.
  id.resize(static_cast<std::size_t>(size) - 1);
  // The server ends the session (and rolls its transaction back) once it sees the socket close.
  const std::string gone = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id;
  // The wait is bounded: 200 rounds of 50 ms, about 10 seconds, and it ends early once the session
  // has left the process list.
  for (int i = 0; i < 200 && Scalar(*connection_, gone) != "0"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(Scalar(*connection_, gone), "0");
  EXPECT_EQ(Scalar(*connection_, "SELECT COUNT(*) FROM t"), "0");
}

}  // namespace
}  // namespace quelmo
