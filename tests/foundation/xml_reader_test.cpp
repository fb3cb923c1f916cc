/*
 * Writes raw bytes to a temporary file, loads them as XML and checks either the node tree or the
 * error raised. The fixture keeps one document across several loads in a test, which also shows
 * that a load replaces what was there before. The damage tests require an exception that names the
 * right line and leaves the document empty. Two further tests cut a saved file at each length and
 * feed in random bytes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/text_encoding.h"
#include "foundation/xml_file.h"
#include "xml_test_support.h"

namespace quelmo {
namespace {

using namespace xml_test;
using namespace std::string_literals;

// Loads `bytes` as a file; the document stays empty when the load raises.
class XmlReader : public ::testing::Test {
 protected:
  // May be called repeatedly within a test; each call overwrites the same file.
  void Load(const std::string& bytes) {
    auto path = folder_.path() / "test.xml";
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the load. Binary mode keeps CR and LF as given.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    document_.LoadFromFile(path);
  }

  TempFolder folder_;
  TkxXMLFile document_;
};

TEST_F(XmlReader, ReadsTagsSplitAndJoinedAcrossLines) {
  Load(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<ROOT><A X=\"1\"/><B\n"
      "   Y = \"2\"\n"
      "\tZ=\"3\"></B><C/>\n"
      "  text between elements is ignored <!-- a comment with > and <D> in it\n"
      "still the comment --> <?processing instruction?>\n"
      "<!DOCTYPE anything>\r"
      "<E>\n"
      "</WRONG_NAME_IS_NOT_COMPARED>\n"
      "</ROOT>");
  // The state is 2 after a version 1.0 declaration, 1 when the first line is an element, and 0
  // when the first line is empty or declares version 1.1.
  EXPECT_EQ(document_.DeclarationState(), 2);
  ASSERT_EQ(document_.GetNodeCount(), 1);
  TkxXMLNode* root = document_.GetNode(0);
  // Only A, B, C and E become nodes. The text, the comment with its <D>, the processing
  // instruction and the DOCTYPE are passed over.
  ASSERT_EQ(root->GetNodeCount(), 4);
  EXPECT_EQ(root->GetNode(0)->FindAttribute("X", true)->GetValue(), "1");
  TkxXMLNode* b = root->GetNode(1);
  EXPECT_EQ(b->Name(), "B");
  EXPECT_EQ(b->FindAttribute("Y", true)->GetValue(), "2");
  EXPECT_EQ(b->FindAttribute("Z", true)->GetValue(), "3");
  EXPECT_EQ(root->GetNode(2)->Name(), "C");
  EXPECT_EQ(root->GetNode(3)->Name(), "E");
}

TEST_F(XmlReader, SkipsHashLinesOnlyInFilesWithoutDeclaration) {
  Load(
      "<highlighter_specs>\r\n# keyword lists\r\n<keywords "
      "value=\"a,b\"/>\r\n</highlighter_specs>");
  EXPECT_EQ(document_.DeclarationState(), 1);
  // Names are looked up without regard to case here, so the capitals find the lower-case element.
  EXPECT_NE(document_.FindNode("HIGHLIGHTER_SPECS")->FindNode("keywords"), nullptr);

  // With a declaration the line is text: ignored between elements, kept inside a value.
  Load("<?xml version=\"1.0\"?>\n<A V=\"x\n# y\"/>\n# z\n");
  // A bare LF inside a value comes back as CR LF.
  EXPECT_EQ(document_.FindNode("A")->FindAttribute("V")->GetValue(), "x\r\n# y");

  // An empty first line leaves the state unknown, so "#" lines are text too.
  Load("\n<A>\n# text\n</A>\n");
  EXPECT_EQ(document_.DeclarationState(), 0);

  Load("<?xml version=\"1.1\"?>\n<A/>");
  EXPECT_EQ(document_.DeclarationState(), 0);
}

// A UTF-16 file with its byte-order mark, in either byte order, as Windows programs save it.
TEST_F(XmlReader, ReadsUtf16ByItsByteOrderMark) {
  // The value holds é and a character beyond U+FFFF, which takes a surrogate pair in UTF-16, so
  // both one-unit and two-unit characters are decoded.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<A V=\"caf\xC3\xA9 \xF0\x9F\x98\x80\">\r\n"
      "<B/>\r\n</A>\r\n";
  for (const TTextEncoding encoding : {TTextEncoding::teUnicode, TTextEncoding::teBigEndianUnicode}) {
    SCOPED_TRACE(EncodingToName(encoding));
    Load(std::string(ByteOrderMark(encoding)) + EncodeText(text, encoding));
    EXPECT_EQ(document_.DeclarationState(), 2);
    TkxXMLNode* a = document_.FindNode("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FindAttribute("V", true)->GetValue(), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_NE(a->FindNode("B"), nullptr);
  }
}

TEST_F(XmlReader, ReadsWindows1252WithoutByteOrderMarkAndUtf8Either) {
  // E9 followed by a blank is not valid UTF-8, so the bytes are read as Windows-1252, where E9 is
  // é and 80 is the euro sign.
  Load("<A V=\"caf\xE9 \x80\"/>");
  EXPECT_EQ(document_.FindNode("A")->FindAttribute("V")->GetValue(), "caf\xC3\xA9 \xE2\x82\xAC");
  Load("<A V=\"caf\xC3\xA9\"/>");
  EXPECT_EQ(document_.FindNode("A")->FindAttribute("V")->GetValue(), "caf\xC3\xA9");
}

TEST_F(XmlReader, DamagedFilesRaiseAnErrorNamingTheLine) {
  struct Case {
    const char* what;
    std::string bytes;
    int line;
    const char* message;  // the exact message where it is fixed
  };
  std::string deep;
  for (int i = 0; i <= 1000; ++i) deep += "<A>\n";
  const Case cases[] = {
      {"stray closing tag", "<A>\n</A>\n</B>\n", 3, nullptr},
      {"cut short inside elements", "<A>\n  <B>\n\n", 2, nullptr},
      {"cut short inside a tag", "<A>\n<B C=\"1\"", 2, nullptr},
      {"unterminated value", "<A>\n<B C=\"1>\n</B>\n</A>\n", 2, nullptr},
      {"unterminated comment", "<A>\n<!-- never ends\n</A>\n", 2, nullptr},
      {"unterminated declaration", "<A/>\n<?xml version=\"1.0\"\n", 2, nullptr},
      {"unterminated character data", "<A>\n<![CDATA[ x\n</A>\n", 2, nullptr},
      {"attribute without value", "<A>\n<B C>\n</B></A>", 2, nullptr},
      {"attribute value in single quotes", "<A B='1'/>", 1, nullptr},
      {"tag without a name", "<A>\n<>\n</A>", 2, nullptr},
      // Names the writer would refuse: a file read must save back.
      {"element name starting with a digit", "<A>\n<1ITEM/>\n</A>", 2,
       "Error in line 2: element name \"1ITEM\" is not a valid XML name."},
      {"element name with =", "<A=B>\n</A=B>", 1, nullptr},
      {"attribute name starting with a digit", "<A>\n<B 1C=\"x\"/>\n</A>", 2,
       "Error in line 2: attribute name \"1C\" is not a valid XML name."},
      {"attribute name with &", "<A B&C=\"x\"/>", 1, nullptr},
      {"slash not followed by >", "<A>\n<B/C>\n</A>", 2, nullptr},
      {"tag broken by another tag", "<A>\n<B <C>\n</A>", 2, nullptr},
      {"runaway nesting", deep, 1001, nullptr},
      {"no element at all", "<?xml version=\"1.0\"?>\r\n\r\n", 2, nullptr},
      {"empty file", "", 1, nullptr},
      {"UTF-16 cut inside a character",
       "\xFF\xFE" + EncodeText("<A>\r\n</A>\r\n", TTextEncoding::teUnicode) + "<", 3,
       "Error in line 3: the file is not valid UTF-16."},
      {"UTF-16 with a lone surrogate",
       "\xFE\xFF" + EncodeText("<A>\n<B/>\n", TTextEncoding::teBigEndianUnicode) + "\xD8\x3D" +
           EncodeText("\n</A>", TTextEncoding::teBigEndianUnicode),
       3, "Error in line 3: the file is not valid UTF-16."},
      {"NUL bytes", std::string("<A>\nab\0\xFF\x01\n</A>", 13), 2, nullptr},
      {"binary garbage", "\x89PNG\r\n\x1A\n\x7F\x03", 1,
       "First line is not a tagged line. Insert a tag before inserting attributes."},
      {"text before the first element", "\n\nhello\n<A/>", 3,
       "First line is not a tagged line. Insert a tag before inserting attributes."},
      {"first line is a comment line", "# keywords\n<A/>", 1,
       "First line is not a tagged line. Insert a tag before inserting attributes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fills the document first. Without this the count of 0 checked after the failed load would
    // hold even if the reader left old nodes in place.
    Load("<OLD/>");
    try {
      Load(c.bytes);
      ADD_FAILURE() << "loaded without an error";
    } catch (const EkxXMLException& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      if (c.message)
        EXPECT_STREQ(e.what(), c.message);
      else
        EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(document_.GetNodeCount(), 0);
  }
}

TEST_F(XmlReader, EveryCutOfAFileBeforeItsEndIsAnError) {
  TkxXMLFile written;
  TkxXMLNode* root = written.AddNode("ROOT");
  // The value holds a >, quotes and a line break, so some cuts fall inside text that could be
  // mistaken for markup.
  root->AddNode("A")->AddAttribute("V", "x > y \"z\"\r\nw");
  root->AddNode("B")->AppendCData("data\r\nmore");
  root->AddNode("C")->AddNode("D");
  const std::string full = written.SaveToString();
  const size_t complete = full.size() - 2;  // the last CR LF is not needed
  // Each of these lengths lacks at least the final > of the root's closing tag, so no prefix may
  // load, not even the empty one.
  for (size_t length = 0; length < complete; ++length) {
    SCOPED_TRACE(length);
    EXPECT_THROW(Load(full.substr(0, length)), EkxXMLException);
  }
  Load(full.substr(0, complete));
  EXPECT_EQ(document_.FindNode("ROOT")->GetNodeCount(), 3);
}

TEST_F(XmlReader, RandomBytesNeverCrashTheReaderAndWhatLoadsSavesBack) {
  // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
  std::mt19937 random(20261216);
  // The s suffix makes a string that includes the NUL at the end; a plain literal would be cut off
  // there.
  const std::string alphabet = "<>/=\"'!?[]-# \r\n\tAB\x80\xC3\xFF\0"s;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    int length = static_cast<int>(random() % 60);
    for (int i = 0; i < length; ++i) bytes += alphabet[random() % alphabet.size()];
    try {
      Load(bytes);
    } catch (const EkxXMLException&) {
      // A refusal is a fine outcome for random input. An exception of another type is not caught
      // here and fails the test.
      continue;
    }
    EXPECT_NO_THROW(document_.SaveToString()) << bytes;  // what was read can be written
  }
}

TEST_F(XmlReader, MissingFileRaisesAFileError) {
  EXPECT_THROW(document_.LoadFromFile(folder_.path() / "missing.xml"), EFOpenError);
  // The folder exists but is no file, and it must raise the same error as a missing path.
  EXPECT_THROW(document_.LoadFromFile(folder_.path()), EFOpenError);
}

}  // namespace
}  // namespace quelmo
