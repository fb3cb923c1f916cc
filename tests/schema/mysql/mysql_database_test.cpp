// The MySQL database without a server: its version texts and the engine lists of servers this
// test cannot run (old ones) or of no server at all.

#include "schema/mysql/mysql_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/assertion.h"

namespace quelmo {
namespace {

using V = TMySQLServerVersion;
using E = TMySQLEngineSupport;

// The default engine's name gets a star, so one list comparison checks names, order and the
// default mark together: "MyISAM*" is MyISAM marked as default.
std::vector<std::string> Names(const std::vector<TMySQLStorageEngine>& engines) {
  std::vector<std::string> names;
  for (const auto& engine : engines) names.push_back(engine.Name + (engine.IsDefault ? "*" : ""));
  return names;
}

TEST(MySQLDatabaseTest, OnlyLevelTextsSetTheLevel) {
  TMySQLDatabase database;
  // A known level has to be in place first, since the loop checks that each rejected text leaves
  // it as it was.
  database.SetServerVersion("5.1");
  EXPECT_EQ(database.GetServerVersionLevel(), V::V51);
  for (const char* text : {"5.1.41", "UNKNOWN", "", "6.0"}) {
    SCOPED_TRACE(text);
    try {
      database.SetServerVersion(text);
      ADD_FAILURE() << "accepted";
    } catch (const EAssertionFailed& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Unknown version string: ") + text);
    }
    EXPECT_EQ(database.GetServerVersionLevel(), V::V51);
    // The text is stored even though the call throws. After a rejected "5.1.41" the version reads
    // "5.1.41" while the level is still V51, so the two may disagree.
    EXPECT_EQ(database.GetServerVersion(), text);
  }
}

TEST(MySQLDatabaseTest, VersionNumbersAsTheClientLibraryGivesThem) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"10.11.19-MariaDB-0+deb12u1", 101119},
      {"5.0.51a", 50051},
      {"8.0.36", 80036},
      {"5.5.5-10.11.19-MariaDB", 50505},
      {"10.11", 0},
      {"", 0},
      {"x.1.2", 0},
  };
  // The number is major * 10000 + minor * 100 + patch: 10.11.19 gives 100000 + 1100 + 19 = 101119.
  // Reading starts at the front and stops after three parts, so "5.5.5-10.11.19-MariaDB" gives
  // 50505. Fewer than three parts, or a start that is no number, gives 0.
  for (const auto& [text, number] : cases) EXPECT_EQ(ServerVersionNumber(text), number) << text;
}

TEST(MySQLDatabaseTest, EnginesWithoutAServerFollowTheLevel) {
  TMySQLDatabase database;
  database.SetUseType(1);  // not connected
  EXPECT_EQ(Names(database.GetStorageEngines()),
            (std::vector<std::string>{"BDB", "InnoDB", "MyISAM", "Merge", "Memory", "ISAM",
                                      "Blackhole", "Archive", "CSV", "SolidDB", "PBXT"}));
  // No name above carries a star, so no engine is marked as default; the answer is then the first
  // entry of the list.
  EXPECT_EQ(database.GetDefaultStorageEngine()->Name, "BDB");
  TMySQLStorageEngineList old;
  old.AddKnownEngines(V::V5);
  // The level decides the list: V5 knows six engines, against the eleven listed above.
  EXPECT_EQ(old.Take().size(), 6u);
  const TMySQLStorageEngine& innodb = database.GetStorageEngines()[1];
  // The comment is copied from the engine itself, so this comparison checks all but its wording.
  EXPECT_EQ(innodb, (TMySQLStorageEngine{"InnoDB", innodb.Comment, E::Yes, E::Yes, E::Yes, false}));
}

TEST(MySQLDatabaseTest, AFourZeroServerListsItsBuiltInsAndWhatItHas) {
  TMySQLStorageEngineList list("MyISAM");
  // Only "YES" adds an engine, so "NO" and "DISABLED" drop out, and have_openssl is passed over
  // because it names no engine. The built-ins come first, without any variable for them.
  list.AddOldServerEngines({{"have_innodb", "YES"},
                            {"have_bdb", "NO"},
                            {"have_csv", "DISABLED"},
                            {"have_openssl", "YES"}});
  const auto engines = list.Take();
  EXPECT_EQ(Names(engines), (std::vector<std::string>{"MyISAM*", "Merge", "Heap", "InnoDB"}));
  EXPECT_EQ(DefaultStorageEngine(engines)->Name, "MyISAM");
}

TEST(MySQLDatabaseTest, AFiveZeroServerWithoutSupportColumnsKnowsTheCommonEngines) {
  TMySQLStorageEngineList list;
  // "DEFAULT" means available and default at once, and "yes" counts in lower case too. The empty
  // columns are filled from what is known of the engine by name; Falcon is not known, so its XA
  // stays Unknown.
  list.AddShownEngines({{"MyISAM", "YES", "", "", "", "", false},
                        {"InnoDB", "DEFAULT", "", "", "", "", false},
                        {"BerkeleyDB", "NO", "", "", "", "", false},
                        {"Federated", "DISABLED", "", "", "", "", false},
                        {"Falcon", "yes", "", "", "", "", false}});
  const auto engines = list.Take();
  EXPECT_EQ(Names(engines), (std::vector<std::string>{"MyISAM", "InnoDB*", "Falcon"}));
  EXPECT_EQ(engines[0].Transactions, E::No);
  EXPECT_EQ(engines[1].Savepoints, E::Yes);
  EXPECT_EQ(engines[2].XA, E::Unknown);
  EXPECT_EQ(DefaultStorageEngine(engines)->Name, "InnoDB");
  // An empty list has no default, so callers must be ready for a null pointer.
  EXPECT_EQ(DefaultStorageEngine({}), nullptr);
}

}  // namespace
}  // namespace quelmo
