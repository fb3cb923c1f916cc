// Object files of routines and triggers: hostile names and texts load back byte for byte, and
// a file that is not such an object is refused without touching the object.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/xml_file.h"
#include "schema/mysql/mysql_routine.h"
#include "schema/mysql/mysql_trigger.h"
#include "schema/schema_exceptions.h"

namespace quelmo {
namespace {

// The name carries both quote characters, an ampersand, angle brackets, a backtick and a two-byte
// UTF-8 letter, so it survives the file only if the writer escapes it as an attribute value and
// the reader undoes exactly that.
const std::string kHostileName = "p'q\"&<x>`\xC3\x9C";
// The text mixes CRLF, a tab, a bare LF and a lone CR. An XML reader turns raw line breaks and
// tabs in an attribute value into spaces, so the comparison holds only when they are written as
// character references.
const std::string kHostileText =
    "BEGIN\r\n  SELECT 'a&b<c>', \"q\\\"\", '\xF0\x9F\x98\x80';\n\tSET @x = '\r';\nEND";

class MySQLObjectFileTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time apart. Tests inside one process
  // share the names, which is why TearDown removes them after each test.
  std::string Path(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("quelmo_object_file_" + std::to_string(getpid()) + "_" + name))
        .string();
  }
  // The unnamed stream is closed at the end of the statement, so the text is on disk before a load
  // opens the file.
  void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
  void TearDown() override {
    // Removing a file that does not exist just returns false, so a test need not write all three.
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) std::filesystem::remove(Path(name));
  }
};

template <class T>
void RoundTrip(const std::string& path) {
  T saved;
  saved.MarkNew();
  saved.SetName(kHostileName);
  // The whole text goes in as one list entry with its line breaks inside. GetSourceText must
  // therefore give it back without adding or changing a break.
  saved.SetSource({kHostileText});
  saved.SaveToXMLFile(path);
  // A second, empty object takes the load, so a value that was never written cannot pass by being
  // left over from the save.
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

// Each file keeps its own order of attributes: a routine's SCHEMA_TYPE follows its name, a
// trigger's comes first.
TEST_F(MySQLObjectFileTest, EachFileWritesItsAttributesInItsOrder) {
  TMySQLStoredProcedure procedure;
  procedure.MarkNew();
  procedure.SetName("p");
  procedure.SetSource({"SELECT 1"});
  procedure.SaveToXMLFile(Path("a.xml"));
  TMySQLTrigger trigger;
  trigger.MarkNew();
  trigger.SetName("t");
  trigger.SetEvent(kTriggerInsert);
  trigger.SetSource("SET @a = 1");
  trigger.SaveToXMLFile(Path("c.xml"));
  const struct {
    std::string file;
    const char* element;
    std::vector<std::string> attributes;
  } cases[] = {
      {Path("a.xml"), "STORED_PROCEDURE", {"NAME", "SCHEMA_TYPE", "SOURCE"}},
      {Path("c.xml"), "TRIGGER", {"SCHEMA_TYPE", "NAME", "TIMING", "OPERATION", "SOURCE"}},
  };
  // The attribute names are gathered by index and compared as a whole list, so a wrong order, a
  // missing attribute and an additional one each fail.
  for (const auto& c : cases) {
    TkxXMLFile file;
    file.LoadFromFile(c.file);
    TkxXMLNode* node = file.FindNode(c.element);
    // This has to be an ASSERT, since the node is dereferenced right below.
    ASSERT_NE(node, nullptr) << c.element;
    std::vector<std::string> names;
    for (int i = 0; i < node->GetAttributeCount(); ++i)
      names.push_back(node->GetAttribute(i)->Name());
    EXPECT_EQ(names, c.attributes) << c.element;
    EXPECT_EQ(node->FindAttribute("SCHEMA_TYPE")->GetValue(), "6") << c.element;
  }
}

// A trigger's file sets its text as an edit does: a loaded trigger is then modified.
TEST_F(MySQLObjectFileTest, ATriggerLoadedFromItsFileIsModified) {
  TMySQLTrigger saved;
  saved.MarkNew();
  saved.SetName("t");
  saved.SetSource("SET @a = 2");
  saved.SaveToXMLFile(Path("c.xml"));
  TMySQLTrigger trigger;
  trigger.BeginLoad();
  trigger.SetName("t");
  // This text differs from the file's ("SET @a = 1" here, "SET @a = 2" there), so the check below
  // shows that the load replaced it.
  trigger.SetSource("SET @a = 1");
  trigger.EndLoad();
  trigger.LoadFromXMLFile(Path("c.xml"));
  EXPECT_EQ(trigger.GetSource(), "SET @a = 2");
  EXPECT_TRUE(trigger.IsModified());
}

TEST_F(MySQLObjectFileTest, TimingAndEventLetters) {
  // Letters come out in a fixed order, whatever the order of the flags: insert, update and delete
  // give "UID", and timing bit 4 gives the "I" after "BA".
  EXPECT_EQ(TimingLetters(kTriggerBefore | kTriggerAfter | 4), "BAI");
  EXPECT_EQ(EventLetters(kTriggerInsert | kTriggerUpdate | kTriggerDelete), "UID");
  // Parsing accepts letters in any order and skips what it does not know: the "x" adds no bit, and
  // "d D" gives the delete flag alone.
  EXPECT_EQ(ParseTimingLetters("xIB"), kTriggerBefore | 4);
  EXPECT_EQ(ParseEventLetters("d D"), kTriggerDelete);
}

TEST_F(MySQLObjectFileTest, AForeignFileIsRefusedAndTheObjectKept) {
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  // Each text breaks one condition: another element name, SCHEMA_TYPE 5 instead of 6, no
  // SCHEMA_TYPE, and an element that is never closed. All four must end in the same message.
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
      // Recorded as a failure instead of thrown, so the remaining texts are still tried.
      ADD_FAILURE() << "loaded: " << text;
    } catch (const EXNR& error) {
      EXPECT_STREQ(error.what(), "File is not an MySQL procedure file.") << text;
    }
    // The files carry the name "f" and the source "x". Finding "kept" and "SELECT 1" means the
    // refusal came before anything was assigned.
    EXPECT_EQ(procedure.GetName(), "kept");
    EXPECT_EQ(procedure.GetSourceText(), "SELECT 1");
  }
  // SCHEMA_TYPE is 6 here, as in a trigger's own file, so only the element name can give the file
  // away.
  Write(Path("c.xml"), header + "<STORED_PROCEDURE NAME=\"t\" SCHEMA_TYPE=\"6\"/>\n");
  TMySQLTrigger trigger;
  trigger.MarkNew();
  EXPECT_THROW(trigger.LoadFromXMLFile(Path("c.xml")), EXNR);
}

}  // namespace
}  // namespace quelmo
