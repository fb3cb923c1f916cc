// The parameter value history: its files read and write the program's XML dialect, a bad file
// or a name the file cannot hold loses nothing, and names match as the server matches them.
#include "app/editor/param_values_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "support/limited_child.h"

namespace quelmo::app_test {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Appends one entry and fills it in the given order. The tag 7 is not zero on purpose: the round
// trip below expects a tag of 0 after loading, which would prove nothing if the saved tag were 0
// as well.
void AddEntry(TParamValuesCache& cache, const Lines& lines) {
  TParamValuesEntry* entry = cache.AddEntry();
  for (const auto& [name, value] : lines) entry->Add(name, value, 7);
}

// A snapshot of the history, oldest entry first, with each line written as name=value and a line
// break. Comparing two snapshots therefore catches changed values, lost entries and a changed
// order alike.
std::vector<std::string> Texts(const TParamValuesCache& cache) {
  std::vector<std::string> texts;
  for (int i = 0; i < cache.Count(); ++i) texts.push_back(cache.GetEntry(i)->Text());
  return texts;
}

// GoogleTest builds a new fixture object for each test, so each one has a folder of its own, and
// QTemporaryDir deletes it with the object.
class ParamValuesFileTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const char* name) const {
    return std::filesystem::path(dir_.path().toStdString()) / name;
  }
  QTemporaryDir dir_;
};

TEST_F(ParamValuesFileTest, SavedFileHasTheDialectsBytesAndReadsBackIntoLowerCaseNames) {
  TParamValuesCache cache;
  // The second value holds the characters that are awkward in an XML attribute. CR and LF have to
  // be written as character references, because an XML parser turns raw line breaks in an
  // attribute into spaces and the value would come back changed.
  AddEntry(cache, {{"abc", "1"}, {"Wert", "x<\"&'>y\r\nz"}});
  AddEntry(cache, {{"ärger", "two"}, {"abc", ""}});
  cache.SaveToFile(File("h.pvh"));
  // Only ASCII letters of a name are raised: "Wert" becomes WERT, but "ärger" becomes äRGER. The
  // comparison is byte for byte, so the byte order mark, the indentation and the CR LF line ends
  // are part of the format that is fixed here.
  EXPECT_EQ(ReadFileBytes(File("h.pvh")),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
            "<CACHE>\r\n"
            "    <CACHE_ENTRY>\r\n"
            "        <ABC VALUE=\"1\">\r\n"
            "        </ABC>\r\n"
            "        <WERT VALUE=\"x&lt;&quot;&amp;'&gt;y&#013;&#010;z\">\r\n"
            "        </WERT>\r\n"
            "    </CACHE_ENTRY>\r\n"
            "    <CACHE_ENTRY>\r\n"
            "        <äRGER VALUE=\"two\">\r\n"
            "        </äRGER>\r\n"
            "        <ABC VALUE=\"\">\r\n"
            "        </ABC>\r\n"
            "    </CACHE_ENTRY>\r\n"
            "</CACHE>\r\n");

  // Loading into a second cache makes sure that what is found came from the file and not from the
  // entries still in memory.
  TParamValuesCache loaded;
  loaded.LoadFromFile(File("h.pvh"));
  ASSERT_EQ(loaded.Count(), 2);
  const TParamValueLine* abc = loaded.GetEntry(0)->Find("abc");
  ASSERT_NE(abc, nullptr);
  EXPECT_EQ(abc->value, "1");
  EXPECT_EQ(abc->tag, 0);  // tags stay in memory
  EXPECT_EQ(loaded.GetEntry(0)->Find("wert")->value, "x<\"&'>y\r\nz");
  // Upper case outside ASCII is matched too; an empty value is not read back.
  ASSERT_NE(loaded.GetEntry(1)->Find("ÄRGER"), nullptr);
  EXPECT_EQ(loaded.GetEntry(1)->Find("abc"), nullptr);
}

TEST_F(ParamValuesFileTest, ForeignSpellingsOfAHistoryAreRead) {
  // The root is in lower case, the entry element has another name and the value's attribute is not
  // called VALUE. The first attribute counts, so p1 with v="a" and w="b" is read as p1=a. The
  // element without children still counts as an entry, which makes two.
  WriteFileAtomically(File("f.pvh"),
                      "<?xml version=\"1.0\"?>\n<cache>\n <anything><p1 v=\"a\" w=\"b\"/></anything>\n"
                      " <other/>\n</cache>\n");
  TParamValuesCache cache;
  cache.LoadFromFile(File("f.pvh"));
  ASSERT_EQ(cache.Count(), 2);
  EXPECT_EQ(cache.GetEntry(0)->Text(), "p1=a\n");
  EXPECT_EQ(cache.GetEntry(1)->Text(), "");
}

// One file that must be refused; `fault` is a piece of text that the error message has to contain.
struct BadFile {
  const char* label;
  const char* bytes;  // nullptr: no file at all
  const char* fault;
};

class BadHistoryFileTest : public ParamValuesFileTest,
                           public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadHistoryFileTest, LeavesTheHistoryAndTheFileAsTheyWere) {
  const BadFile& c = GetParam();
  const auto file = File("bad.pvh");
  if (c.bytes != nullptr) WriteFileAtomically(file, c.bytes);
  TParamValuesCache cache;
  // Two entries are put in first, so that a load which clears the history before it fails, or
  // appends to it, shows in the snapshot.
  AddEntry(cache, {{"a", "1"}});
  AddEntry(cache, {{"b", "2"}});
  const auto before = Texts(cache);
  try {
    cache.LoadFromFile(file);
    // FAIL() returns from the test, so the comparisons below run only after the expected error. An
    // exception of another type is not caught here and fails the test as well.
    FAIL() << c.label << ": loaded";
  } catch (const EParamValuesFileError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(file.string()), std::string::npos) << c.label << ": " << message;
    EXPECT_NE(message.find(c.fault), std::string::npos) << c.label << ": " << message;
  }
  // Loading is all or nothing. In the case "line without value" a good line A comes before the bad
  // B, so a reader that filled the cache as it went would leave a partial entry behind.
  EXPECT_EQ(Texts(cache), before) << c.label;
  if (c.bytes != nullptr) {
    EXPECT_EQ(ReadFileBytes(file), c.bytes) << c.label;
  }
}

// The second case is well-formed XML whose root is HISTORY instead of CACHE. The "damaged" one
// never closes A and CACHE_ENTRY, so the parser itself has to object.
INSTANTIATE_TEST_SUITE_P(
    Files, BadHistoryFileTest,
    ::testing::Values(
        BadFile{"missing", nullptr, "Cannot open file"},
        BadFile{"no cache element", "<?xml version=\"1.0\"?>\r\n<HISTORY>\r\n</HISTORY>\r\n",
                "Invalid history file."},
        BadFile{"line without value",
                "<CACHE>\r\n<CACHE_ENTRY>\r\n<A VALUE=\"1\"/>\r\n<B/>\r\n</CACHE_ENTRY>\r\n"
                "</CACHE>\r\n",
                "Invalid history file."},
        BadFile{"damaged", "<CACHE>\r\n<CACHE_ENTRY>\r\n<A VALUE=\"1\">\r\n</CACHE>\r\n", ""},
        BadFile{"not XML", "\x01\x02 binary", ""}),
    [](const auto& info) {
      // GoogleTest does not accept spaces in the name of a case, so "not XML" becomes not_XML.
      // Labels must stay distinct after this replacement.
      std::string name = info.param.label;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

// A FIFO chosen as a history file would hold the window until a writer comes, /dev/zero would
// be read until memory runs out: both are refused at once, naming the file.
TEST_F(ParamValuesFileTest, AFifoOrADeviceIsNoHistoryFile) {
  const auto fifo = File("history.pvh");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The headroom is 64 << 20 bytes, which is 64 MiB, where memory limits work, and 0 elsewhere.
  // The limit of 60 seconds is set in both cases.
  const test::TChildLimits limits{.memory_headroom = test::kMemoryLimitsWork ? 64u << 20 : 0,
                                  .seconds = 60};
  for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero")}) {
    // The load reports its outcome as a number, which the expectation below turns into a message.
    // Only the right exception type with the file's path in its text gives 0; running out of
    // memory would surface as 3 if it arrives as an exception.
    const int outcome = test::RunLimited(limits, [&] {
      TParamValuesCache cache;
      try {
        cache.LoadFromFile(file);
        return 1;
      } catch (const EParamValuesFileError& e) {
        return std::string(e.what()).find(file.string()) != std::string::npos ? 0 : 2;
      } catch (...) {
        return 3;
      }
    });
    EXPECT_EQ(outcome, 0) << file
                          << " (1: loaded, 2: the file not named, 3: another error, 126: hung "
                             "or died)";
  }
}

// A space, a dollar sign and a leading digit are not allowed in an XML element name. The good name
// "ok" stands before the bad one, so a writer that sent its output straight to the target would
// have destroyed the old bytes before it met the fault.
TEST_F(ParamValuesFileTest, NamesTheFileCannotHoldAreRefusedAndTheFileStays) {
  const auto file = File("keep.pvh");
  const std::string old_bytes = "old history bytes\r\n";
  for (const char* name : {"a b", "p$1", "1st"}) {
    WriteFileAtomically(file, old_bytes);
    TParamValuesCache cache;
    AddEntry(cache, {{"ok", "1"}, {name, "2"}});
    try {
      cache.SaveToFile(file);
      FAIL() << name << ": saved";
    } catch (const EParamValuesFileError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + name + "\""), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(ReadFileBytes(file), old_bytes) << name;
    EXPECT_EQ(std::filesystem::directory_iterator(dir_.path().toStdString())->path(), file)
        << name << ": a temporary file was left";
  }
}

// Case is matched letter by letter, without expanding: "STRAßE" finds "straße" but "STRASSE" does
// not. The whole name has to match, so neither "ab" nor "abcd" finds "Abc". A null value in the
// table means that nothing may be found.
TEST(ParamValuesCacheTest, FindMatchesNamesWithoutRegardToCase) {
  TParamValuesEntry entry;
  entry.Add("Abc", "1");
  entry.Add("straße", "2");
  entry.Add("Ωmega", "3");
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"abc", "1"}, {"ABC", "1"}, {"STRASSE", nullptr}, {"STRAßE", "2"},
      {"ωMEGA", "3"}, {"ab", nullptr}, {"abcd", nullptr}};
  for (const auto& [name, value] : cases) {
    const TParamValueLine* line = entry.Find(name);
    if (value == nullptr) {
      EXPECT_EQ(line, nullptr) << name;
    } else {
      ASSERT_NE(line, nullptr) << name;
      EXPECT_EQ(line->value, value) << name;
    }
  }
}

struct DuplicateCase {
  const char* label;
  std::vector<Lines> entries;
  bool removed;
  std::vector<std::string> texts;  // after
};

class RemoveDuplicatesTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(RemoveDuplicatesTest, DropsOlderEntriesEqualToTheNewest) {
  const DuplicateCase& c = GetParam();
  TParamValuesCache cache;
  for (const Lines& lines : c.entries) AddEntry(cache, lines);
  // The address is kept because the newest entry itself has to survive. An equal older entry left
  // in its place would have the same text and pass the comparison of texts.
  const TParamValuesEntry* newest = cache.GetEntry(cache.Count() - 1);
  EXPECT_EQ(cache.RemoveDuplicates(), c.removed) << c.label;
  EXPECT_EQ(Texts(cache), c.texts) << c.label;
  if (cache.Count() > 0) {
    EXPECT_EQ(cache.GetEntry(cache.Count() - 1), newest) << c.label;
  }
}

// In "older equal ones go" the newest is the fourth entry, a=1; the first and third equal it and
// go, which leaves b=2 and a=1. "1 " equals "1" because values are compared trimmed, while the
// same two lines in another order make a different entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveDuplicatesTest,
    ::testing::Values(
        DuplicateCase{"one entry", {{{"a", "1"}}}, false, {"a=1\n"}},
        DuplicateCase{"none equal", {{{"a", "1"}}, {{"a", "2"}}}, false, {"a=1\n", "a=2\n"}},
        DuplicateCase{"older equal ones go",
                      {{{"a", "1"}}, {{"b", "2"}}, {{"a", "1"}}, {{"a", "1"}}},
                      true,
                      {"b=2\n", "a=1\n"}},
        DuplicateCase{"equal once trimmed",
                      {{{"a", "1 "}}, {{"a", "1"}}},
                      true,
                      {"a=1\n"}},
        DuplicateCase{"order of lines counts",
                      {{{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}},
                      false,
                      {"a=1\nb=2\n", "b=2\na=1\n"}}),
    [](const auto& info) {
      std::string name = info.param.label;
      for (char& ch : name) if (ch == ' ') ch = '_';
      return name;
    });

}  // namespace
}  // namespace quelmo::app_test
