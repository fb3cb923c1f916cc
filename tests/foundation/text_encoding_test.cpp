/*
 * Writes files with exact bytes into a temporary folder and checks which encoding is detected,
 * what text is read, and which bytes are written back. Text in memory is UTF-8 whatever the file
 * used, so the expected strings are UTF-8 bytes. Detection looks only at the start of a file,
 * while reading judges all of it, and the two can therefore disagree. The last tests cover the
 * list of encoding names and the creation of the data folder.
 */
#include "foundation/text_encoding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "foundation/assertion.h"
#include "foundation/data_folder.h"
#include "foundation/file_io.h"

namespace quelmo {
namespace {

class TextEncodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/quelmo-encoding-XXXXXX";
    folder_ = mkdtemp(pattern);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Taking a view with its length keeps zero bytes in the data, which UTF-16 text is full of. The
  // stream closes within the statement, so the file is complete when the path is returned.
  std::filesystem::path Write(const std::string& name, std::string_view bytes) {
    auto path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path;
  }
  static std::string Bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
};

// A file's name, its bytes, and the encoding they are in.
struct EncodedFile {
  const char* name;
  std::string bytes;
  TTextEncoding encoding;
};

// The UTF-16 strings need an explicit length because they contain zero bytes: 2 for the mark plus
// 8 characters of 2 bytes is 18. Literals are split before the letter e because it is a hex digit
// and would otherwise be taken into the escape before it.
TEST_F(TextEncodingTest, DetectsAndReadsEachByteOrderMark) {
  // "Grüße\r\n€" in each encoding.
  const EncodedFile cases[] = {
      {"utf8",
       "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
       "e\r\n\xE2\x82\xAC",
       TTextEncoding::teUTF8},
      {"utf16le", std::string("\xFF\xFEG\0r\0\xFC\0\xDF\0e\0\r\0\n\0\xAC\x20", 18),
       TTextEncoding::teUnicode},
      {"utf16be", std::string("\xFE\xFF\0G\0r\0\xFC\0\xDF\0e\0\r\0\n\x20\xAC", 18),
       TTextEncoding::teBigEndianUnicode},
      {"ansi",
       "Gr\xFC\xDF"
       "e\r\n\x80",
       TTextEncoding::teANSI},
  };
  for (const auto& c : cases) {
    auto path = Write(c.name, c.bytes);
    EXPECT_EQ(DetectFileEncoding(path), c.encoding) << c.name;
    TTextFileContent content = ReadTextFile(path);
    EXPECT_EQ(content.encoding, c.encoding) << c.name;
    EXPECT_EQ(content.text,
              "Gr\xC3\xBC\xC3\x9F"
              "e\r\n\xE2\x82\xAC")
        << c.name;

    // Written back in the encoding it was read in, the file is the same byte for byte.
    auto copy = folder_ / (std::string(c.name) + ".copy");
    // The last argument asks for a mark. ANSI has none, so its copy is written without one.
    WriteTextFile(copy, content.text, content.encoding, !ByteOrderMark(content.encoding).empty());
    EXPECT_EQ(Bytes(copy), c.bytes) << c.name;
  }
}

TEST_F(TextEncodingTest, ShortAndMissingFiles) {
  EXPECT_EQ(DetectFileEncoding(Write("empty", "")), TTextEncoding::teUTF8);
  // One byte is only half of a UTF-16 mark, and FF cannot occur in UTF-8, which leaves ANSI.
  EXPECT_EQ(DetectFileEncoding(Write("one", "\xFF")), TTextEncoding::teANSI);
  EXPECT_EQ(DetectFileEncoding(Write("bom-only", "\xFE\xFF")), TTextEncoding::teBigEndianUnicode);
  EXPECT_THROW(DetectFileEncoding(folder_ / "missing"), EFOpenError);
  // A folder given as a path raises the same error as a missing file and does not pass for an
  // empty one.
  EXPECT_THROW(DetectFileEncoding(folder_), EFOpenError);
  EXPECT_THROW(ReadTextFile(folder_ / "missing"), EFOpenError);
}

TEST_F(TextEncodingTest, UTF8WithoutAMarkIsToldFromANSI) {
  // With N bytes read by detection, "cut" has 2 + (N - 3) = N - 1 bytes before the euro sign, so
  // only the first of its three bytes is seen. In "late" the bad byte follows N good ones and lies
  // just outside.
  const std::string filler(kEncodingDetectionBytes, 'x');
  const EncodedFile cases[] = {
      {"utf8",
       "-- Gr\xC3\xBC\xC3\x9F"
       "e\r\nselect '\xE2\x82\xAC';",
       TTextEncoding::teUTF8},
      // Plain ASCII is UTF-8 too: a character added later is saved as UTF-8.
      {"ascii", "select 1;\r\n", TTextEncoding::teUTF8},
      {"cp1252",
       "-- Gr\xFC\xDF"
       "e",
       TTextEncoding::teANSI},
      // Valid at first, then a byte that UTF-8 cannot have.
      {"mixed", "\xC3\xBC then \xFC", TTextEncoding::teANSI},
      // A character cut by the end of what detection reads does not count against UTF-8.
      {"cut", "\xC3\xA9" + filler.substr(3) + "\xE2\x82\xAC", TTextEncoding::teUTF8},
      // Only the start of a long file is read.
      {"late", filler + "\xFC", TTextEncoding::teUTF8},
  };
  for (const auto& c : cases) {
    auto path = Write(c.name, c.bytes);
    EXPECT_EQ(DetectFileEncoding(path), c.encoding) << c.name;
  }

  // Read as detected, a file without a mark keeps every character and writes back the same.
  TTextFileContent content = ReadTextFile(folder_ / "utf8");
  EXPECT_EQ(content.encoding, TTextEncoding::teUTF8);
  EXPECT_EQ(content.text, cases[0].bytes);
  // The file had no mark, so none is requested; adding one would make the copy three bytes longer.
  WriteTextFile(folder_ / "utf8.copy", content.text, content.encoding, false);
  EXPECT_EQ(Bytes(folder_ / "utf8.copy"), cases[0].bytes);
  // The ANSI bytes FC and DF come back as the two-byte UTF-8 forms of the same letters.
  EXPECT_EQ(ReadTextFile(folder_ / "cp1252").text,
            "-- Gr\xC3\xBC\xC3\x9F"
            "e");
  // Reading sees the whole file.
  EXPECT_EQ(ReadTextFile(folder_ / "late").encoding, TTextEncoding::teANSI);
}

TEST_F(TextEncodingTest, Utf16SurrogatePairsRoundTrip) {
  const std::string text = "a\xF0\x9F\x98\x80z";  // U+1F600 between two letters
  auto path = folder_ / "emoji";
  WriteTextFile(path, text, TTextEncoding::teUnicode);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give D83D and its lower ten, 0x200,
  // give DE00, each stored low byte first. The mark is there although the call did not ask for it,
  // so writing one is the default.
  EXPECT_EQ(Bytes(path), std::string("\xFF\xFE"
                                     "a\0\x3D\xD8\x00\xDEz\0",
                                     10));
  EXPECT_EQ(ReadTextFile(path).text, text);
}

TEST_F(TextEncodingTest, AnsiKeepsUndefinedBytesAndRefusesWhatItCannotHold) {
  // The five bytes without a Windows-1252 character still survive a read and a write.
  const std::string holes = "\x81\x8D\x8F\x90\x9D";
  auto path = Write("holes", holes);
  TTextFileContent content = ReadTextFile(path);
  WriteTextFile(path, content.text, TTextEncoding::teANSI, false);
  EXPECT_EQ(Bytes(path), holes);

  // The infinity sign has no Windows-1252 byte, and encoding raises an error instead of putting in
  // a substitute.
  EXPECT_THROW(EncodeText("\xE2\x88\x9E", TTextEncoding::teANSI), ETextEncodingError);
  // Dropping the mark leaves one byte, half of a UTF-16 unit.
  EXPECT_THROW(DecodeText(std::string("\xFF\xFE"
                                      "a",
                                      3)
                              .substr(2),
                          TTextEncoding::teUnicode),
               ETextEncodingError);
  EXPECT_THROW(DecodeText(std::string("\x00\xD8", 2), TTextEncoding::teUnicode),
               ETextEncodingError);  // a lone surrogate
  // C3 opens a two-byte character that never ends, so the text to encode has to be valid UTF-8.
  EXPECT_THROW(EncodeText("\xC3", TTextEncoding::teUnicode), ETextEncodingError);

  // In UTF-7 a plus opens a base64 run, so a literal plus is written as "+-". In the other
  // direction AOk holds the bits of 00E9, the letter é.
  EXPECT_EQ(EncodeText("A+b", TTextEncoding::teUTF7), "A+-b");
  EXPECT_EQ(DecodeText("A+AOk-", TTextEncoding::teUTF7), "A\xC3\xA9");
  EXPECT_THROW(DecodeText("\xC3", TTextEncoding::teASCII), ETextEncodingError);
}

TEST_F(TextEncodingTest, ExplicitEncodingOverridesDetection) {
  auto path = Write("latin", "\xEF\xBB\xBFx");
  // Read as ANSI the mark is text, not a mark.
  EXPECT_EQ(ReadTextFile(path, TTextEncoding::teANSI).text, "\xC3\xAF\xC2\xBB\xC2\xBFx");
  // Naming the encoding still removes the mark that belongs to it.
  EXPECT_EQ(ReadTextFile(path, TTextEncoding::teUTF8).text, "x");
}

TEST(EncodingListTest, ListNamesAndIndexes) {
  TEncodingList list;
  FillEncodingList(list, true);
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"[autodetect]", "ANSI", "Unicode",
                                             "Big Endian Unicode", "UTF-8"}));
  // The autodetect entry comes first and moves the others up by one: UTF-8 is at 4 here and would
  // be at 3 without it. An encoding that is not listed gives -1.
  EXPECT_EQ(GetEncodingIndex(&list, TTextEncoding::teUTF8), 4);
  EXPECT_EQ(GetEncodingIndex(&list, TTextEncoding::teUTF7), -1);
  // Filling replaces the old entries, so the size is 4 and not 9.
  FillEncodingList(list, false);
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(GetEncodingIndex(&list, TTextEncoding::teANSI), 0);
  EXPECT_THROW(GetEncodingIndex(nullptr, TTextEncoding::teANSI), EAssertionFailed);
  EXPECT_THROW(GetEncodingIndex(&list, std::nullopt), EAssertionFailed);
  EXPECT_EQ(EncodingToName(TTextEncoding::teASCII), "ASCII");
  EXPECT_EQ(EncodingToName(TTextEncoding::teUTF7), "UTF-7");
}

TEST_F(TextEncodingTest, DataFolderIsCreatedForTheUserAlone) {
  // The data folder is a setting for the whole process, so it is put back before TearDown deletes
  // the folder used here.
  auto previous = DataFolder();
  auto folder = folder_ / "nested" / "Quelmo for MySQL";
  SetDataFolder(folder);
  EXPECT_EQ(DataFolder(), folder);
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions, where 0700 gives access to the
  // owner only.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  SetDataFolder(previous);
}

}  // namespace
}  // namespace quelmo
