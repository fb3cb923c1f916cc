// Files go into an editor and out again byte for byte, and a file or text that the encoding
// cannot carry is refused without losing anything.
#include <functional>
#include <optional>
#include <string>

#include "app/editor/syntax_memo_files.h"
#include "foundation/file_io.h"
#include "schema/schema_types.h"
#include "syntax_editor_fixture.h"

namespace quelmo::app_test {
namespace {

using namespace std::string_literals;

// `bytes` is the file as it lies on disk, encoding mark included. `text` is the same content as
// the editor returns it: UTF-8 whatever the file's encoding, and without the mark.
struct RoundTrip {
  const char* label;
  std::string bytes;
  std::optional<TTextEncoding> encoding;  // none: detected
  std::string text;                       // what the editor holds
  TTextEncoding format;
};

class FileRoundTripTest : public SyntaxEditorTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(FileRoundTripTest, LoadAndSaveGiveTheBytesBack) {
  const RoundTrip& c = GetParam();
  WriteFileAtomically(TempFile("in.sql"), c.bytes);
  // The editor starts with other text, so a load that did nothing would fail the text check below.
  auto editor = MakeEditor(kDatasourceKindMySQL, "old text");
  LoadSyntaxMemoFromFile(*editor, c.encoding, TempFile("in.sql"));
  // Traced for the case that names ANSI: the bytes C3 A9 are read as two characters, which are C3
  // 83 and C2 A9 in UTF-8. Saving turns them back into the two original bytes.
  EXPECT_EQ(editor->TextBytes(), c.text) << c.label;
  EXPECT_EQ(editor->TextFormat(), c.format) << c.label;
  EXPECT_FALSE(editor->isModified()) << c.label;
  // No encoding is passed, so the save has to use the format that the load left on the editor. The
  // separate output file keeps the input bytes from passing for the result.
  SaveSyntaxMemoToFile(*editor, std::nullopt, TempFile("out.sql"));
  EXPECT_EQ(ReadFileBytes(TempFile("out.sql")), c.bytes) << c.label;
}

// Literals with a NUL byte need the s suffix, because a plain literal turned into a std::string
// ends at its first NUL. The character U+0142 is C5 82 in UTF-8, 42 01 in UTF-16 LE and 01 42 in
// UTF-16 BE. In the detected ANSI case the byte E9 is followed by a quote, which is not valid
// UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Files, FileRoundTripTest,
    ::testing::Values(
        RoundTrip{"UTF-8 with a mark", "\xEF\xBB\xBFSELECT '\xC3\xA9';\r\n", std::nullopt,
                  "SELECT '\xC3\xA9';\r\n", TTextEncoding::teUTF8},
        RoundTrip{"UTF-8 without a mark", "SELECT '\xC5\x82';\n", std::nullopt,
                  "SELECT '\xC5\x82';\n", TTextEncoding::teUTF8},
        RoundTrip{"UTF-16 LE", "\xFF\xFEy\0\x42\x01\n\0"s, std::nullopt, "y\xC5\x82\n",
                  TTextEncoding::teUnicode},
        RoundTrip{"UTF-16 BE", "\xFE\xFF\0y\x01\x42\0\n"s, std::nullopt, "y\xC5\x82\n",
                  TTextEncoding::teBigEndianUnicode},
        RoundTrip{"ANSI detected", "SELECT '\xE9';\r\n", std::nullopt, "SELECT '\xC3\xA9';\r\n",
                  TTextEncoding::teANSI},
        RoundTrip{"ANSI given for UTF-8 bytes", "\xC3\xA9", TTextEncoding::teANSI,
                  "\xC3\x83\xC2\xA9", TTextEncoding::teANSI},
        RoundTrip{"a NUL byte", "SELECT 1;\0\nSELECT 2;\nEND"s, std::nullopt,
                  "SELECT 1;\0\nSELECT 2;\nEND"s, TTextEncoding::teUTF8},
        RoundTrip{"CR LF and lone CR lines", "a\r\nb\rc\r\rd\n", std::nullopt, "a\r\nb\rc\r\rd\n",
                  TTextEncoding::teUTF8}));

// The call raises ETextEncodingError naming the file and the encoding.
void ExpectRefused(const std::function<void()>& call, const std::filesystem::path& file,
                   const std::string& encoding) {
  // Other exception types are not caught here, so they fail the test on their own.
  try {
    call();
    ADD_FAILURE() << "not refused";
  } catch (const ETextEncodingError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(file.string()), std::string::npos) << message;
    EXPECT_NE(message.find(encoding), std::string::npos) << message;
  }
}

TEST_F(SyntaxEditorTest, ATextTheEncodingCannotHoldIsNotSaved) {
  // The target exists beforehand, which lets the test notice a refused save that emptied or
  // replaced it.
  WriteFileAtomically(TempFile("old.sql"), "old bytes");
  auto editor = MakeEditor(kDatasourceKindMySQL, "SELECT '\xC5\x82';");
  // Appending one byte directly marks the text as modified, so the last check can show that a
  // refused save leaves that flag set.
  editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1ul, "x");
  ExpectRefused([&] { SaveSyntaxMemoToFile(*editor, TTextEncoding::teANSI, TempFile("old.sql")); },
                TempFile("old.sql"), "ANSI");
  EXPECT_EQ(ReadFileBytes(TempFile("old.sql")), "old bytes");
  EXPECT_EQ(editor->TextBytes(), "SELECT '\xC5\x82';x");
  // The refused encoding must not stick, or a later save without an encoding would use it.
  EXPECT_EQ(editor->TextFormat(), TTextEncoding::teUTF8);
  EXPECT_TRUE(editor->isModified());
}

TEST_F(SyntaxEditorTest, AFileNotValidInTheEncodingIsNotLoaded) {
  // C3 opens a two-byte UTF-8 sequence, but "(" cannot continue one, so the file is invalid in the
  // encoding named below.
  WriteFileAtomically(TempFile("bad.sql"), "SELECT '\xC3(';");
  auto editor = MakeEditor(kDatasourceKindMySQL, "kept text");
  ExpectRefused([&] { LoadSyntaxMemoFromFile(*editor, TTextEncoding::teUTF8, TempFile("bad.sql")); },
                TempFile("bad.sql"), "UTF-8");
  EXPECT_EQ(editor->TextBytes(), "kept text");
  EXPECT_THROW(LoadSyntaxMemoFromFile(*editor, std::nullopt, TempFile("missing.sql")),
               EFOpenError);
  EXPECT_EQ(editor->TextBytes(), "kept text");
}

TEST_F(SyntaxEditorTest, ASaveInAnotherEncodingBecomesTheTextFormat) {
  auto editor = MakeEditor(kDatasourceKindMySQL, "a\xC5\x82");
  SaveSyntaxMemoToFile(*editor, TTextEncoding::teUnicode, TempFile("wide.sql"));
  // The literal is split after \xFE because a hex escape takes in the hex digits that follow it,
  // and "a" is one. The expected file is the mark FF FE, then 61 00 and 42 01.
  EXPECT_EQ(ReadFileBytes(TempFile("wide.sql")), "\xFF\xFE" "a\0\x42\x01"s);
  EXPECT_EQ(editor->TextFormat(), TTextEncoding::teUnicode);
  EXPECT_EQ(EncodingToTextFormat(TTextEncoding::teUTF7), tfAnsi);
  EXPECT_EQ(EncodingToTextFormat(TTextEncoding::teBigEndianUnicode), tfUnicodeBigEndian);
}

}  // namespace
}  // namespace quelmo::app_test
