// TMySQLLiteralWriter: turns values into SQL literals for one connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelmo::mysql {

class TMySQLClient;

// Every value written into SQL text goes through here, never through quote doubling alone:
// strings are escaped by the client library for the connection's current sql_mode (so the
// result is also right under NO_BACKSLASH_ESCAPES), binary values become X'..' hex literals,
// numbers are written without the process locale.
class TMySQLLiteralWriter {
 public:
  explicit TMySQLLiteralWriter(TMySQLClient& client) : client_(client) {}

  std::string Text(std::string_view text) const;
  static std::string Bytes(std::string_view bytes);
  static std::string Null() { return "NULL"; }
  static std::string Integer(int64_t value);
  static std::string Unsigned(uint64_t value);
  // Written with an exponent, so the server reads a DOUBLE and not an exact DECIMAL.
  static std::string Double(double value);
  // Exact decimal text such as "-12.5"; anything else raises.
  static std::string Decimal(std::string_view text);
  // A typed literal such as DATE'2024-01-02' (keyword DATE, TIME or TIMESTAMP, text in ISO
  // form): the server reads it as a value of that type, as it reads a bound one, and not as a
  // string that arithmetic would cut at its first dash.
  std::string Temporal(std::string_view keyword, std::string_view iso_text) const {
    return std::string(keyword) + Text(iso_text);
  }

 private:
  TMySQLClient& client_;
};

}  // namespace quelmo::mysql
