/*
 * Builds a connection and its session from the stored properties and takes both down again.
 * Connect fills a new connection with server, credentials and product properties, publishes it for
 * AbortConnect, and stores it in connection_ only once it is connected and has a session.
 * Disconnect empties the members first, then releases the session before the connection it uses.
 * abort_mutex_ guards abortable_ alone, the one pointer AbortConnect needs from another thread.
 */
#include "schema/db_registration.h"

#include <atomic>
#include <optional>

#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "foundation/assertion.h"
#include "schema/database_session.h"
#include "schema/first_failure.h"
#include "schema/password_protection.h"

namespace quelmo {

namespace {

// -1 until start-up hands the edition's id down.
std::atomic<int> g_connection_type{-1};

// The marker is tested first because it is itself non-empty text and would otherwise be sent to
// the server literally.
std::string Credential(std::string_view argument, const std::string& stored) {
  if (argument == kEmptyCredential) return {};
  if (!argument.empty()) return std::string(argument);
  return stored;
}

}  // namespace

TDBRegistration::TDBRegistration() : properties_(std::make_unique<TDBRegProperties>()) {}

TDBRegistration::~TDBRegistration() {
  try {
    Disconnect();
  } catch (...) {
    // Nothing to report to on the way out; the connection is freed all the same.
  }
}

TXNR_ConnectionType TDBRegistration::GetConnectionType() {
  const int type = g_connection_type.load();
  Assert(type >= 0, "No connectivity is set for registered databases.");
  return static_cast<TXNR_ConnectionType>(type);
}

void TDBRegistration::SetConnectionType(TXNR_ConnectionType type) {
  g_connection_type.store(type);
}

bool TDBRegistration::HasConnectionType() {
  return g_connection_type.load() >= 0;
}

bool TDBRegistration::HasUnopenablePassword() const {
  if (!properties_->Contains(kRegPropProtectedPassword) || properties_->Contains(kRegPropPassword))
    return false;
  try {
    std::optional<std::string> password = OpenStoredPassword();
    if (!password) return true;
    WipeSecret(*password);
    return false;
  } catch (const EPasswordProtectionError&) {
    // The store tells the user what is wrong with the key.
    return true;
  }
}

std::optional<std::string> TDBRegistration::OpenStoredPassword() const {
  if (properties_->Contains(kRegPropPassword)) return properties_->GetPassword();
  if (!protector_ || !properties_->Contains(kRegPropProtectedPassword)) return std::nullopt;
  return protector_->Unprotect(properties_->GetString(kRegPropProtectedPassword));
}

void TDBRegistration::Connect(std::string_view user_name, std::string_view password) {
  Assert(!IsConnected(), "Already connected.");
  // A connection left over from a lost server goes first.
  Disconnect();
  std::unique_ptr<TXNR_Connection> connection = XNR_CreateConnection(GetConnectionType());
  Assert(connection != nullptr);
  connection->SetServer(properties_->GetHostName());
  connection->SetDatabase(properties_->GetDatabase());
  connection->SetUserName(Credential(user_name, properties_->GetUserName()));
  if (password == kEmptyCredential) {
    connection->SetPassword({});
  } else if (!password.empty()) {
    connection->SetPassword(password);
  } else {
    // Opened for this connect only.
    std::optional<std::string> stored = OpenStoredPassword();
    if (stored) {
      connection->SetPassword(*stored);
      WipeSecret(*stored);
    } else {
      connection->SetPassword({});
    }
  }
  properties_->ApplyToConnection(*connection);
  {
    // Published before the blocking Connect below, so another thread can already cut the link
    // while this one waits.
    std::lock_guard lock(abort_mutex_);
    abortable_ = connection.get();
  }
  try {
    connection->Connect();
    session_ = TXNR_DatabaseSession::Create(connection.get());
  } catch (...) {
    // The local connection is freed as the exception leaves, so the pointer must be cleared under
    // the lock before that; AbortConnect would otherwise reach a freed connection.
    std::lock_guard lock(abort_mutex_);
    abortable_ = nullptr;
    throw;
  }
  connection_ = std::move(connection);
}

void TDBRegistration::AbortConnect() {
  std::lock_guard lock(abort_mutex_);
  if (abortable_ != nullptr) abortable_->AbortConnection();
}

void TDBRegistration::Disconnect() {
  // Both members are emptied before anything can throw, so after a failure IsConnected gives false
  // and a second Disconnect finds nothing to do.
  std::shared_ptr<IXNR_DatabaseSession> session = std::move(session_);
  std::unique_ptr<TXNR_Connection> connection = std::move(connection_);
  {
    std::lock_guard lock(abort_mutex_);
    abortable_ = nullptr;
  }
  // A failure while releasing schemas or disconnecting is held back until session and connection
  // are both let go, then passed on at the end.
  TFirstFailure failures;
  if (session) {
    failures.Attempt([&session] { session->ReleaseSchemas(); });
    session->SetConnection(nullptr);
    session.reset();
  }
  if (connection) {
    failures.Attempt([&connection] {
      if (connection->GetConnected()) connection->Disconnect();
    });
    connection.reset();
  }
  failures.Rethrow();
}

bool TDBRegistration::IsConnected() const {
  return connection_ && connection_->GetConnected();
}

}  // namespace quelmo
