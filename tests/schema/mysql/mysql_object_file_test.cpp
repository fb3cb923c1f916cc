// Object files of routines and triggers: hostile names and texts load back byte for byte, and
// a file that is not such an object is refused without touching the object.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

const std::string kHostileName = "p'q\"&<x>`\xC3\x9C";
const std::string kHostileText =
    "BEGIN\r\n  SELECT 'a&b<c>', \"q\\\"\", '\xF0\x9F\x98\x80';\n\tSET @x = '\r';\nEND";

class MySQLObjectFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("quelmo_object_file_" + std::to_string(getpid()) + "_" + name))
        .string();
  }
  void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  void TearDown() override {
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) std::filesystem::remove(Path(name));
  }
};

template <class T>
void RoundTrip(const std::string& path) {
  T saved;
  saved.MarkNew();
  saved.SetName(kHostileName);
  saved.SetSource({kHostileText});
  saved.SaveToXMLFile(path);
  T loaded;
  loaded.MarkNew();
  loaded.LoadFromXMLFile(path);
  EXPECT_EQ(loaded.GetName(), kHostileName);
  EXPECT_EQ(loaded.GetSourceText(), kHostileText);
}

TEST_F(MySQLObjectFileTest, RoutinesAndTriggersLoadBackIdentical) {
  RoundTrip<TMySQLStoredProcedure>(Path("a.xml"));
  RoundTrip<TMySQLStoredFunction>(Path("b.xml"));

  TMySQLTrigger saved;
  saved.MarkNew();
  saved.SetName(kHostileName);
  saved.SetTiming(kTriggerAfter);
  saved.SetEvent(kTriggerUpdate);
  saved.SetSource(kHostileText);
  saved.SaveToXMLFile(Path("c.xml"));
  TMySQLTrigger loaded;
  loaded.MarkNew();
  loaded.LoadFromXMLFile(Path("c.xml"));
  EXPECT_EQ(loaded.GetName(), kHostileName);
  EXPECT_EQ(loaded.GetSource(), kHostileText);
  EXPECT_EQ(loaded.GetTiming(), kTriggerAfter);
  EXPECT_EQ(loaded.GetEvent(), kTriggerUpdate);
}

TEST_F(MySQLObjectFileTest, TimingAndEventLetters) {
  EXPECT_EQ(TimingLetters(kTriggerBefore | kTriggerAfter | 4), "BAI");
  EXPECT_EQ(EventLetters(kTriggerInsert | kTriggerUpdate | kTriggerDelete), "UID");
  EXPECT_EQ(ParseTimingLetters("xIB"), kTriggerBefore | 4);
  EXPECT_EQ(ParseEventLetters("d D"), kTriggerDelete);
}

TEST_F(MySQLObjectFileTest, AForeignFileIsRefusedAndTheObjectKept) {
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string files[] = {
      header + "<STORED_FUNCTION NAME=\"f\" SCHEMA_TYPE=\"6\" SOURCE=\"x\"/>\n",
      header + "<STORED_PROCEDURE NAME=\"f\" SCHEMA_TYPE=\"5\" SOURCE=\"x\"/>\n",
      header + "<STORED_PROCEDURE NAME=\"f\" SOURCE=\"x\"/>\n",
      header + "<STORED_PROCEDURE NAME=\"f\" SCHEMA_TYPE=\"6\" SOURCE=\"x\">\n",
  };
  for (const std::string& text : files) {
    Write(Path("a.xml"), text);
    TMySQLStoredProcedure procedure;
    procedure.MarkNew();
    procedure.SetName("kept");
    procedure.SetSource({"SELECT 1"});
    try {
      procedure.LoadFromXMLFile(Path("a.xml"));
      ADD_FAILURE() << "loaded: " << text;
    } catch (const EXNR& error) {
      EXPECT_STREQ(error.what(), "File is not an MySQL procedure file.") << text;
    }
    EXPECT_EQ(procedure.GetName(), "kept");
    EXPECT_EQ(procedure.GetSourceText(), "SELECT 1");
  }
  Write(Path("c.xml"), header + "<STORED_PROCEDURE NAME=\"t\" SCHEMA_TYPE=\"6\"/>\n");
  TMySQLTrigger trigger;
  trigger.MarkNew();
  EXPECT_THROW(trigger.LoadFromXMLFile(Path("c.xml")), EXNR);
}

}  // namespace
}  // namespace quelmo
