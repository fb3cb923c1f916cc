// A registered database: the user's stored description of one database to connect to, and,
// while connected, its connection and session.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection_type.h"
#include "schema/db_reg_properties.h"
#include "schema/stated_object.h"

namespace quelmo {

class IXNR_DatabaseSession;
class TPasswordProtector;
class TXNR_Connection;

// The user name or password argument of Connect that stands for an empty text.
inline constexpr std::string_view kEmptyCredential = "<<EMPTY_PASSWORD>>";

class TDBRegistration : public TStatedObject {
 public:
  TDBRegistration();
  // Disconnects first.
  ~TDBRegistration() override;
  TDBRegistration(const TDBRegistration&) = delete;
  TDBRegistration& operator=(const TDBRegistration&) = delete;

  // The connectivity id of every registration: the edition's, handed down by start-up (unset,
  // it fails an assertion).
  static TXNR_ConnectionType GetConnectionType();
  static void SetConnectionType(TXNR_ConnectionType type);
  static bool HasConnectionType();

  const std::string& GetAlias() const { return alias_; }
  void SetAlias(std::string alias) { alias_ = std::move(alias); }
  const std::string& GetDescription() const { return description_; }
  void SetDescription(std::string description) { description_ = std::move(description); }
  TDBRegProperties& Properties() { return *properties_; }
  const TDBRegProperties& Properties() const { return *properties_; }

  // A stored password that could not be opened (another key, another account, a key that
  // cannot be used): kept for the file as it was, and the user must give the password.
  bool HasUnopenablePassword() const;
  // Opens a stored password only when it is needed: the store that owns the registration sets
  // its protector, which outlives it.
  void SetPasswordProtector(TPasswordProtector* protector) { protector_ = protector; }
  // The clear password line when there is one (typed in this session or written by hand), else
  // the protected one opened now; nothing when none is stored or it cannot be opened. The
  // caller wipes it (WipeSecret) when done. Raises EPasswordProtectionError for a key that
  // cannot be used.
  std::optional<std::string> OpenStoredPassword() const;

  // Present only while connected.
  TXNR_Connection* GetConnection() const { return connection_.get(); }
  std::shared_ptr<IXNR_DatabaseSession> GetSession() const { return session_; }

  // A connection of the registration's product to the registered server and database. The
  // user name (or password) argument: "<<EMPTY_PASSWORD>>" means an empty one, any other
  // non-empty text is used as given, an empty one takes the stored value. On failure the
  // partly built connection is freed and the error passed on; it names no password.
  void Connect(std::string_view user_name, std::string_view password);
  // Frees the session and the connection whenever they exist, also after the server went away.
  // The session forgets the connection first, so a holder of the session sees no connection
  // rather than a freed one.
  void Disconnect();
  bool IsConnected() const;
  // From any thread: cuts the link of a Connect under way (it fails as soon as its connection
  // has a socket) or of the connection, so whatever waits on the server ends as on a lost
  // connection. Nothing happens before Connect made its connection or after Disconnect.
  void AbortConnect();

 private:
  std::string alias_;
  std::string description_;
  std::unique_ptr<TDBRegProperties> properties_;
  std::unique_ptr<TXNR_Connection> connection_;
  std::shared_ptr<IXNR_DatabaseSession> session_;
  TPasswordProtector* protector_ = nullptr;
  // The connection AbortConnect cuts, from Connect's start until Disconnect frees it.
  std::mutex abort_mutex_;
  TXNR_Connection* abortable_ = nullptr;
};

}  // namespace quelmo
