/*
 * Pins down the XML file format by building small trees with TkxXMLFile and TkxXMLNode, writing
 * them, and comparing either the raw bytes or the tree that is read back. Data runs from AddNode,
 * AddAttribute and AppendCData into SaveToString or SaveToFile, then through LoadFromFile, or
 * Lines and Parse, into a second document. Bad names and NUL bytes are accepted while the tree is
 * built and refused at the save, which has to leave the file on disk alone. The last tests take
 * the escape functions, the look-ups and the integer and GUID conversions on their own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/xml_escape.h"
#include "foundation/xml_file.h"
#include "xml_test_support.h"

namespace quelmo {
namespace {

using namespace xml_test;

// The expected text fixes several rules at once: a UTF-8 byte order mark, CRLF line ends, four
// blanks per level, and element names in capitals while attribute names keep their case
// ("database" becomes DATABASE, "Description" stays). An element without content still gets a
// separate closing tag on its own line.
TEST(XmlWriter, WritesTheExactBytesOfTheFileFormat) {
  TkxXMLFile document;
  TkxXMLNode* root = document.AddNode("Registered_Databases");
  TkxXMLNode* database = root->AddNode("database");
  database->AddAttribute("ALIAS", "local");
  database->AddAttribute("Description", "a \"test\" & more");
  database->AddIntegerAttribute("CONNECTIONTYPE", 7);
  database->AddNode("PARAMS")->AddAttribute("PORT", "3306");
  TkxXMLNode* note = root->AddNode("NOTE");
  // The text mixes CRLF with a bare LF, and both come out as CRLF. The "]]>" inside would end the
  // section early, so it is split: "]]" closes the first section and ">" opens the second.
  // Character data is not indented, because added blanks would become part of the text.
  note->AppendCData("first\r\n  second\nthird ]]> end");
  root->AddNode("EMPTY");

  EXPECT_EQ(document.SaveToString(),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<REGISTERED_DATABASES>\r\n"
            "    <DATABASE ALIAS=\"local\" Description=\"a &quot;test&quot; &amp; more\" "
            "CONNECTIONTYPE=\"7\">\r\n"
            "        <PARAMS PORT=\"3306\">\r\n"
            "        </PARAMS>\r\n"
            "    </DATABASE>\r\n"
            "    <NOTE>\r\n"
            "<![CDATA[first\r\n"
            "  second\r\n"
            "third ]]]]><![CDATA[> end]]>\r\n"
            "    </NOTE>\r\n"
            "    <EMPTY>\r\n"
            "    </EMPTY>\r\n"
            "</REGISTERED_DATABASES>\r\n");

  TempFolder folder;
  auto path = folder.path() / "databases.xml";
  // The file must hold the same bytes as the string, so the checks above also count for saved
  // files.
  document.SaveToFile(path);
  EXPECT_EQ(ReadFileBytes(path), document.SaveToString());
}

// Sends values that clash with XML syntax through a file and back. Texts that already look like
// entities are the subtle ones: "&lt;" has to be written as "&amp;lt;", or it would come back as
// "<". Line ends must survive as they are, CR, LF and CRLF alike, as must tabs and outer blanks.
TEST(XmlWriter, HostileAttributeValuesReadBackUnchanged) {
  const std::vector<std::string> values = {
      "& < > \" '",
      "&lt; stays text, &amp;quot; too, &#010; and &apos;",
      "line one\r\nline two\nline three\rend",
      "\r\n",
      "\ttab\tinside\t",
      "  blanks at both ends  ",
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
      "]]> <![CDATA[ --> <!-- <?xml version=\"1.0\"?>",
      "# not a comment",
      "",
      "SELECT 'a\\'b' FROM t WHERE x <> \"y\";\r\n-- end",
  };
  TkxXMLFile document;
  TkxXMLNode* root = document.AddNode("VALUES");
  // One V element per value, so the child at index i belongs to values[i] in the comparison below.
  for (const std::string& value : values) root->AddNode("V")->AddAttribute("TEXT", value);

  TempFolder folder;
  auto path = folder.path() / "values.xml";
  document.SaveToFile(path);
  TkxXMLFile read;
  read.LoadFromFile(path);

  TkxXMLNode* read_root = read.FindNode("values");
  ASSERT_NE(read_root, nullptr);
  // The count has to match before the loop, since GetNode raises an exception for an index out of
  // range.
  ASSERT_EQ(read_root->GetNodeCount(), static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    // With true as second argument a missing attribute raises an exception instead of giving null,
    // so GetValue is not called on a null pointer.
    EXPECT_EQ(read_root->GetNode(static_cast<int>(i))->FindAttribute("text", true)->GetValue(),
              values[i]);
  }
}

TEST(XmlWriter, RoundTripsNamesAttributesAndCharacterData) {
  TkxXMLFile document;
  TkxXMLNode* root = document.AddNode("Root");
  root->AddAttribute("Key", "first");
  // Two names that differ in case are kept as two attributes. A look-up without regard to case
  // then finds the first, so the second is reached by its index below.
  root->AddAttribute("KEY", "second");
  root->AddNode("Item")->AppendCData("keep ]]> this\r\n    indented\r\n\r\nlast");
  // A colon, a hyphen, an underscore, a dot and digits after the first letter are all allowed in
  // an element name.
  root->AddNode("x:ns-name_1.2");

  TkxXMLFile read;
  // The three bytes cut off are the byte order mark EF BB BF. Parse works here on lines set by
  // hand, so the mark would otherwise stand in front of the XML declaration.
  read.Lines() = SplitLines(document.SaveToString().substr(3));
  read.Parse();

  TkxXMLNode* read_root = read.FindNode("root");
  ASSERT_NE(read_root, nullptr);
  EXPECT_EQ(read_root->Name(), "ROOT");
  ASSERT_EQ(read_root->GetAttributeCount(), 2);
  EXPECT_EQ(read_root->FindAttribute("key")->GetValue(), "first");
  EXPECT_EQ(read_root->GetAttribute(1)->Name(), "KEY");
  EXPECT_EQ(read_root->GetAttribute(1)->GetValue(), "second");
  TkxXMLNode* item = read_root->FindNode("ITEM");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->HasCData());
  // Lines of character data come back trimmed, without the empty ones.
  EXPECT_EQ(item->CData(), "keep ]]> this\r\nindented\r\nlast");
  EXPECT_NE(read_root->FindNode("X:NS-NAME_1.2"), nullptr);
}

// Building each case must succeed, as the build call stands outside EXPECT_THROW; the exception
// has to come from the save. The NUL cases pass the length 3 to std::string, because without it
// the text would end at the NUL and be a plain "x".
TEST(XmlWriter, RefusesWhatItCouldNotReadBack) {
  struct Case {
    const char* what;
    void (*build)(TkxXMLNode& root);
  };
  const Case cases[] = {
      {"empty element name", [](TkxXMLNode& root) { root.AddNode(""); }},
      {"element name with a blank", [](TkxXMLNode& root) { root.AddNode("A B"); }},
      {"element name starting with a digit", [](TkxXMLNode& root) { root.AddNode("1A"); }},
      {"element name with >", [](TkxXMLNode& root) { root.AddNode("A>"); }},
      {"empty attribute name", [](TkxXMLNode& root) { root.AddAttribute("", "v"); }},
      {"attribute name with =", [](TkxXMLNode& root) { root.AddAttribute("A=B", "v"); }},
      {"attribute name with a quote", [](TkxXMLNode& root) { root.AddAttribute("A\"", "v"); }},
      {"NUL in a value", [](TkxXMLNode& root) { root.AddAttribute("A", std::string("x\0y", 3)); }},
      {"NUL in character data", [](TkxXMLNode& root) { root.AppendCData(std::string("x\0y", 3)); }},
  };
  TempFolder folder;
  auto path = folder.path() / "refused.xml";
  // Known content in the target shows that a refused save neither empties nor replaces an existing
  // file.
  WriteFileAtomically(path, "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document per case keeps the bad node of one case from causing the exception of the
    // next.
    TkxXMLFile document;
    c.build(*document.AddNode("ROOT"));
    EXPECT_THROW(document.SaveToFile(path), EkxXMLException);
    EXPECT_EQ(ReadFileBytes(path), "old");
  }
}

TEST(XmlWriter, FailingSaveLeavesTheOldFileIntact) {
  TkxXMLFile document;
  TkxXMLNode* root = document.AddNode("ROOT");
  // 2000 elements give more than 60 KB of output, so the failures are met by a write of some size
  // and not by a handful of bytes.
  for (int i = 0; i < 2000; ++i) root->AddNode("ITEM")->AddIntegerAttribute("N", i);
  for (SaveFailure failure : AllSaveFailures()) {
    SCOPED_TRACE(SaveFailureName(failure));
    ExpectSaveFailsAndKeepsOldFile(
        failure, [&](const std::filesystem::path& path) { document.SaveToFile(path); });
  }
}

TEST(XmlWriter, SaveKeepsOrSetsThePermissions) {
  namespace fs = std::filesystem;
  TempFolder folder;
  auto path = folder.path() / "secret.xml";
  TkxXMLFile document;
  document.AddNode("ROOT");
  // The first save creates the file with the permissions passed in.
  document.SaveToFile(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // This save passes no permissions and must keep those of the existing file. Falling back to the
  // defaults for new files could open it to other users.
  document.SaveToFile(path);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(XmlEscape, EncodesInTheFileFormAndDecodesBack) {
  // The ampersand of "&lt;" is itself encoded, giving "&amp;lt;". Line feed and carriage return
  // become decimal references padded to three digits, "&#010;" and "&#013;".
  EXPECT_EQ(XMLEncode("&lt;\"\n\r<>"), "&amp;lt;&quot;&#010;&#013;&lt;&gt;");
  EXPECT_EQ(XMLDecode("&amp;lt;&quot;&#010;&#013;&lt;&gt;"), "&lt;\"\n\r<>");
  // Forms the encoder does not write stay as text: "&apos;", the unpadded "&#9;", unknown names, a
  // lone ampersand and "&amp" without its semicolon.
  EXPECT_EQ(XMLDecode("&apos;&#9;&unknown; & &amp"), "&apos;&#9;&unknown; & &amp");
}

TEST(XmlNode, FindsNodesAndAttributesWithoutRegardToCase) {
  TkxXMLFile document;
  TkxXMLNode* root = document.AddNode("Root");
  TkxXMLNode* first = root->AddNode("Item");
  root->AddNode("Other");
  TkxXMLNode* second = root->AddNode("ITEM");
  EXPECT_EQ(root->FindNode("item"), first);
  // The second argument is the child to continue after, so repeated calls walk through children of
  // the same name until null is returned.
  EXPECT_EQ(root->FindNode("item", first), second);
  EXPECT_EQ(root->FindNode("item", second), nullptr);
  EXPECT_EQ(root->FindNode("missing"), nullptr);
  // After a node of another parent, even one at a place this node has, nothing is found.
  EXPECT_EQ(root->FindNode("item", first->AddNode("Item")), nullptr);

  first->AddAttribute("Name", "a");
  first->AddAttribute("NAME", "b");
  EXPECT_EQ(first->FindAttribute("name")->GetValue(), "a");
  EXPECT_EQ(first->FindAttribute("size"), nullptr);
  // Attributes added after a look-up are found too; a cleared element finds none of its old.
  first->AddAttribute("Size", "3");
  EXPECT_EQ(first->FindAttribute("SIZE")->GetValue(), "3");
  first->ClearAttributes();
  EXPECT_EQ(first->FindAttribute("name"), nullptr);
  first->AddAttribute("name", "c");
  EXPECT_EQ(first->FindAttribute("Name")->GetValue(), "c");
  try {
    first->FindAttribute("size", true);
    FAIL() << "no exception";
  } catch (const EkxXMLAttributeNotFoundException& e) {
    // The message quotes the name as the caller wrote it and the node name as it was added,
    // "Item", not the capitals used in the file.
    EXPECT_STREQ(e.what(), "Attribute \"size\" not found in node \"Item\".");
  }
  // The root has three children at 0 to 2, so 3 is the first index out of range.
  EXPECT_THROW(root->GetNode(3), EkxXMLException);

  EXPECT_EQ(root->GetLevel(), 0);
  EXPECT_EQ(first->GetLevel(), 1);
  // A child takes its level from its parent when it is added: after SetLevel(5) the new node is at
  // 6.
  first->SetLevel(5);
  EXPECT_EQ(first->AddNode("Deep")->GetLevel(), 6);
}

TEST(XmlNode, ReadsIntegersAndWritesGuids) {
  // The whole text must be a decimal number with an optional sign. Blanks, trailing letters,
  // fractions, empty text and numbers beyond 64 bits all give 0, so a caller cannot tell bad text
  // from a stored 0.
  const std::pair<const char*, std::int64_t> integers[] = {
      {"42", 42},
      {"-7", -7},
      {"+3", 3},
      {"", 0},
      {"12a", 0},
      {" 1", 0},
      {"1.5", 0},
      {"abc", 0},
      {"2147483648", 2147483648},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},  // beyond 64 bits
  };
  for (const auto& [text, value] : integers)
    EXPECT_EQ(TkxXMLAttribute("N", text).GetAsInteger(), value) << text;
  // What the writer stores reads back.
  TkxXMLNode node("N");
  // The values lie outside 32 bits or at the ends of the 64-bit range, where a narrower type on
  // either side would lose digits.
  for (const std::int64_t value : {std::int64_t{5000000000}, INT64_MIN, INT64_MAX})
    EXPECT_EQ(node.AddIntegerAttribute("V", value)->GetAsInteger(), value) << value;

  const TGUID guid = TGUID::FromString("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}");
  // The GUID is parsed from small letters and written in capitals within braces.
  EXPECT_EQ(node.AddGUIDAttribute("GID", guid)->GetValue(),
            "{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}");
}

}  // namespace
}  // namespace quelmo
