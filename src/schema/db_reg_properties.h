// The connection properties of a registered database: NAME=VALUE lines kept in the order the
// user or the databases file gave them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/name_value_list.h"

namespace quelmo {

class TXNR_Connection;

inline constexpr std::string_view kRegPropHostName = "HOSTNAME";
inline constexpr std::string_view kRegPropDatabase = "DATABASE";
inline constexpr std::string_view kRegPropUserName = "USERNAME";
inline constexpr std::string_view kRegPropPassword = "PASSWORD";
// A stored password in its protected form; only the store reads or writes it.
inline constexpr std::string_view kRegPropProtectedPassword = "PASSWORD_PROTECTED";
inline constexpr std::string_view kRegPropPort = "PORT";
inline constexpr std::string_view kRegPropPromptForPassword = "PROMPT_FOR_PASSWORD";

// The port a registration without a PORT line connects to.
inline constexpr std::int64_t kDefaultMySQLPort = 3306;

// The product-neutral part: generic accessors and the text properties every product has.
// Setting an empty text removes the line.
class TBaseDBRegProperties : public TNameValueList {
 public:
  virtual ~TBaseDBRegProperties() = default;

  std::string GetString(std::string_view name) const { return GetValue(name); }
  // 0 when the line is missing or not a number.
  std::int64_t GetInteger(std::string_view name) const;
  // False when the line is missing or not a boolean text.
  bool GetBoolean(std::string_view name) const;
  // Change the line (and signal the change) only when the value differs.
  void SetString(std::string_view name, std::string_view value) { SetValue(name, value); }
  void SetBoolean(std::string_view name, bool value) { TNameValueList::SetBoolean(name, value); }
  void SetInteger(std::string_view name, std::int64_t value) {
    TNameValueList::SetInteger(name, value);
  }

  std::string GetHostName() const { return GetString(kRegPropHostName); }
  void SetHostName(std::string_view value) { SetString(kRegPropHostName, value); }
  std::string GetDatabase() const { return GetString(kRegPropDatabase); }
  void SetDatabase(std::string_view value) { SetString(kRegPropDatabase, value); }
  std::string GetUserName() const { return GetString(kRegPropUserName); }
  void SetUserName(std::string_view value) { SetString(kRegPropUserName, value); }
  std::string GetPassword() const { return GetString(kRegPropPassword); }
  void SetPassword(std::string_view value) { SetString(kRegPropPassword, value); }
  bool GetPromptForPassword() const { return GetBoolean(kRegPropPromptForPassword); }
  void SetPromptForPassword(bool value) { SetBoolean(kRegPropPromptForPassword, value); }

  // Hands the product-specific properties to a connection before it connects.
  virtual void ApplyToConnection(TXNR_Connection& connection) const;
};

class TMySQLDBRegProperties : public TBaseDBRegProperties {
 public:
  // 0 when missing or not a number.
  std::int64_t GetPort() const { return GetInteger(kRegPropPort); }
  void SetPort(std::int64_t port) { SetInteger(kRegPropPort, port); }

  // Sets the connection's "PORT": 3306 without a PORT line. A port outside 1-65535 raises
  // EDatabaseError "Invalid port": the client library would take 0 from the environment and
  // wrap larger numbers around to another port.
  void ApplyToConnection(TXNR_Connection& connection) const override;
};

// The class every registration holds.
class TDBRegProperties : public TMySQLDBRegProperties {};

}  // namespace quelmo
