/*
 * Checks the registration properties, a list of NAME=value lines with typed accessors on top. The
 * accessors turn lines into numbers and flags, the setters edit lines and report changes through
 * OnChange, and ApplyToConnection hands the values on to a connection.
 */
#include "schema/db_reg_properties.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/db_errors.h"
#include "db/support/test_connectivity.h"

namespace quelmo {
namespace {

// Reading is lenient: a missing line or text that does not fit gives 0 or false and raises
// nothing. "True" counts as true while "yes" does not, and line names are found in any case, as
// "port=12" shows.
TEST(DBRegPropertiesTest, TypedAccessorsReadOnlyWhatTheyCanTake) {
  struct Case {
    std::string port_line;
    std::string prompt_line;
    std::int64_t port;
    bool prompt;
  };
  const Case cases[] = {
      {"", "", 0, false},
      {"PORT=3307", "PROMPT_FOR_PASSWORD=True", 3307, true},
      {"PORT=abc", "PROMPT_FOR_PASSWORD=yes", 0, false},
      {"port=12", "prompt_for_password=false", 12, false},
  };
  for (const Case& c : cases) {
    TDBRegProperties properties;
    if (!c.port_line.empty()) properties.Add(c.port_line);
    if (!c.prompt_line.empty()) properties.Add(c.prompt_line);
    EXPECT_EQ(properties.GetPort(), c.port) << c.port_line;
    EXPECT_EQ(properties.GetPromptForPassword(), c.prompt) << c.prompt_line;
  }
}

// OnChange runs when the stored text really changes. Of the five setter calls three do that: the
// flag, the host name and its removal. The repeated values stay silent.
TEST(DBRegPropertiesTest, SettersSignalOnlyRealChangesAndEmptyTextRemovesTheLine) {
  TDBRegProperties properties;
  int changes = 0;
  properties.OnChange = [&] { ++changes; };
  properties.SetPromptForPassword(true);
  properties.SetPromptForPassword(true);
  EXPECT_EQ(properties.GetString("PROMPT_FOR_PASSWORD"), "True");
  EXPECT_EQ(changes, 1);
  properties.SetHostName("db.example");
  properties.SetHostName("db.example");
  EXPECT_EQ(changes, 2);
  // Empty text takes the whole line out, so Contains is false afterwards instead of finding an
  // empty value.
  properties.SetHostName("");
  EXPECT_FALSE(properties.Contains("HOSTNAME"));
  EXPECT_EQ(changes, 3);
}

// Unlike GetPort, applying is strict. Without a PORT line the default 3306 is used; with one, the
// value must lie between 1 and 65535, so "0", "65536" and "abc" all raise "Invalid port".
TEST(DBRegPropertiesTest, ApplyToConnectionGivesTheClientOnlyARealPort) {
  struct Case {
    std::optional<std::string> port;     // the PORT line's value; nothing for no line
    std::optional<std::string> applied;  // nothing: "Invalid port"
  };
  const Case cases[] = {
      {std::nullopt, "3306"},  {"3307", "3307"},     {"1", "1"},
      {"65535", "65535"},      {"0", std::nullopt},  {"65536", std::nullopt},
      {"99999", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    TDBRegProperties properties;
    if (c.port) properties.Add("PORT=" + *c.port);
    TTestConnection connection;
    if (c.applied) {
      properties.ApplyToConnection(connection);
      EXPECT_EQ(connection.Params().GetValue("PORT"), *c.applied);
    } else {
      try {
        properties.ApplyToConnection(connection);
        ADD_FAILURE() << "no error for port " << *c.port;
      } catch (const EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "Invalid port");
      }
      // The port is checked before it is stored, so a refused value leaves no PORT line in the
      // connection.
      EXPECT_FALSE(connection.Params().Contains("PORT"));
    }
  }
}

}  // namespace
}  // namespace quelmo
