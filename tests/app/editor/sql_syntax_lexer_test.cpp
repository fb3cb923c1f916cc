// The editors colour a text as the server reads it, token by token, and keep doing so as the
// text changes.
#include <QTest>
#include <string>

#include "app/editor/sql_syntax_lexer.h"
#include "schema/schema_types.h"
#include "syntax_editor_fixture.h"

namespace quelmo::app_test {
namespace {

// One byte of a text and the style it must get. The text is a std::string because one case has a
// NUL byte inside it.
struct StyleCase {
  const char* label;
  std::uint8_t kind;
  TSqlReading reading;
  std::string text;
  std::string needle;  // the byte looked at is the first of its first occurrence, plus `offset`
  int offset;
  int style;
};

// The first flag makes double quotes enclose names instead of strings; the second lets a backslash
// escape the next character in a string.
constexpr TSqlReading kServerDefault{false, true};
constexpr TSqlReading kNoBackslashEscapes{false, false};
constexpr TSqlReading kAnsiQuotes{true, true};
constexpr std::uint8_t kMySQL = kDatasourceKindMySQL;

class LexerStyleTest : public SyntaxEditorTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(LexerStyleTest, StyleOfTheByte) {
  const StyleCase& c = GetParam();
  auto editor = MakeEditor(c.kind, c.text);
  // The reading is set after the text is in the editor, and StyleAt then styles up to the end
  // before it looks at the byte, so the test needs no window and no paint.
  editor->SetReading(c.reading);
  // Scintilla counts positions in bytes, as find() does on a std::string. In "SELECT 'ł€', 7" the
  // 7 is at byte 16, although it is character 13 counted from 0, because ł takes two bytes and €
  // three.
  const std::size_t found = c.text.find(c.needle);
  ASSERT_NE(found, std::string::npos) << c.label;
  EXPECT_EQ(StyleAt(*editor, long(found) + c.offset), c.style) << c.label << ": " << c.text;
}

using namespace std::string_literals;

// In "SELECT 5--1" the needle "--1" starts at byte 8: offset 0 is the minus, offset 2 the digit,
// since MySQL wants white space after a double dash before it starts a comment. With escapes, 'a\'
// AS x, ' is one string, so AS x lies inside it; without them the string ends after the backslash,
// and AS y is a keyword after 'b'. The last case needs the s suffix, or the std::string would end
// at the NUL and the needle would not be found.
INSTANTIATE_TEST_SUITE_P(
    Texts, LexerStyleTest,
    ::testing::Values(
        StyleCase{"keyword", kMySQL, kServerDefault, "SELECT x FROM t", "FROM", 0, ssKeyword},
        StyleCase{"keyword in lower case", kMySQL, kServerDefault, "select x", "select", 3, ssKeyword},
        StyleCase{"function in mixed case", kMySQL, kServerDefault, "SELECT AbS(x)", "AbS", 1, ssFunction},
        StyleCase{"plain name", kMySQL, kServerDefault, "SELECT total", "total", 0, ssDefault},
        StyleCase{"variable", kMySQL, kServerDefault, "SET @select = 1", "@select", 2, ssDefault},
        StyleCase{"backquoted name", kMySQL, kServerDefault, "SELECT `from`", "from", 0, ssDefault},
        StyleCase{"symbol", kMySQL, kServerDefault, "SELECT a+b", "+", 0, ssSymbol},
        StyleCase{"integer", kMySQL, kServerDefault, "SELECT 42", "42", 1, ssNumber},
        StyleCase{"leading-dot number", kMySQL, kServerDefault, "SELECT .5", ".5", 0, ssNumber},
        StyleCase{"exponent", kMySQL, kServerDefault, "SELECT 1e3", "e3", 0, ssNumber},
        StyleCase{"hex literal", kMySQL, kServerDefault, "SELECT x'0A'", "0A", 0, ssNumber},
        StyleCase{"0x number", kMySQL, kServerDefault, "SELECT 0x1F", "1F", 0, ssNumber},
        StyleCase{"string", kMySQL, kServerDefault, "SELECT 'abc'", "b", 0, ssString},
        StyleCase{"slash-star comment", kMySQL, kServerDefault, "/* SELECT */ 1", "SELECT", 0, ssComment},
        StyleCase{"hash comment", kMySQL, kServerDefault, "SELECT 1 # AND 2\nFROM t", "AND", 0, ssComment},
        StyleCase{"after a hash comment", kMySQL, kServerDefault, "SELECT 1 # AND 2\nFROM t", "FROM", 0, ssKeyword},
        StyleCase{"double-dash comment", kMySQL, kServerDefault, "SELECT 1 -- AND 2", "AND", 0, ssComment},
        StyleCase{"5--1 is arithmetic", kMySQL, kServerDefault, "SELECT 5--1", "--1", 2, ssNumber},
        StyleCase{"5--1 minus", kMySQL, kServerDefault, "SELECT 5--1", "--1", 0, ssSymbol},
        StyleCase{"line starting with -- in MySQL", kMySQL, kServerDefault, "SELECT 1\n-- FROM t", "FROM", 0, ssComment},
        StyleCase{"line starting with -- in standard SQL", 0, kServerDefault, "SELECT 1\n-- FROM t", "FROM", 0, ssKeyword},
        StyleCase{"standard SQL keeps slash-star", 0, kServerDefault, "/* FROM */ 1", "FROM", 0, ssComment},
        StyleCase{"standard SQL: a word of both lists is a keyword", 0, kServerDefault, "SELECT abs(1)", "abs", 0, ssKeyword},
        StyleCase{"// is no MySQL comment", kMySQL, kServerDefault, "SELECT 1 // FROM t", "FROM", 0, ssKeyword},
        StyleCase{"escaped quote stays inside", kMySQL, kServerDefault, "SELECT 'it\\'s', 7", "7", 0, ssNumber},
        StyleCase{"escaped quote, the s", kMySQL, kServerDefault, "SELECT 'it\\'s', 7", "s'", 0, ssString},
        StyleCase{"NO_BACKSLASH_ESCAPES ends at the backslash", kMySQL, kNoBackslashEscapes, "SELECT 'it\\'s', 7", "s'", 0, ssDefault},
        StyleCase{"NO_BACKSLASH_ESCAPES, the rest", kMySQL, kNoBackslashEscapes, "SELECT 'a\\' AS x, 'b' AS y", "AS y", 0, ssKeyword},
        StyleCase{"escapes swallow the rest", kMySQL, kServerDefault, "SELECT 'a\\' AS x, 'b' AS y", "AS x", 0, ssString},
        StyleCase{"double quotes: a string", kMySQL, kServerDefault, "SELECT \"x\"", "x\"", 0, ssString},
        StyleCase{"ANSI_QUOTES: a name", kMySQL, kAnsiQuotes, "SELECT \"x\"", "x\"", 0, ssDefault},
        StyleCase{"after a non-ASCII character", kMySQL, kServerDefault, "SELECT 'ł€', 7 FROM t", "7", 0, ssNumber},
        StyleCase{"keyword after non-ASCII", kMySQL, kServerDefault, "SELECT 'ł€', 7 FROM t", "FROM", 1, ssKeyword},
        StyleCase{"after a lone CR", kMySQL, kServerDefault, "SELECT 1 # c\rFROM t", "FROM", 0, ssKeyword},
        StyleCase{"after a NUL byte", kMySQL, kServerDefault, "SELECT '\0' FROM t"s, "FROM", 0, ssKeyword}));

// The lines below a change are styled anew from a line that starts outside a token.
TEST_F(SyntaxEditorTest, AnOpenedCommentRestylesEveryLineBelowAndClosingItRestoresThem) {
  std::string text;
  for (int line = 0; line < 10000; ++line) text += "SELECT " + std::to_string(line) + ";\n";
  auto editor = MakeEditor(kMySQL, text);
  editor->show();
  StyleAll(*editor);
  // Returns the first line whose looked-at byte has another style, or -1 when all 10000 agree, so
  // a failure names the line where restyling stopped. StyleAll goes on from where the styling
  // ends; it can only reach the old lines if the edit has moved that point back.
  auto line_styles = [&](int style) {
    StyleAll(*editor);
    for (int line = 0; line < 10000; ++line) {
      const long start = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, (unsigned long)line);
      // Byte 3 lies inside SELECT both with and without the two-byte comment mark in front, so one
      // position serves all three checks.
      const long at = line == 0 ? start + 3 : start;  // past the comment mark on the first line
      if (editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, (unsigned long)at) != style)
        return line;
    }
    return -1;
  };
  ASSERT_EQ(line_styles(ssKeyword), -1);
  editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0ul);
  QTest::keyClicks(editor.get(), "/*");
  // Makes sure that both keys arrived, and that nothing was added after them, before the colours
  // are judged.
  ASSERT_EQ(editor->TextBytes().substr(0, 9), "/*SELECT ");
  EXPECT_EQ(line_styles(ssComment), -1);
  QTest::keyClick(editor.get(), Qt::Key_Backspace);
  QTest::keyClick(editor.get(), Qt::Key_Backspace);
  // The text has to be the original again, or the last check would compare the styles of some
  // other text.
  ASSERT_EQ(editor->TextBytes(), text);
  editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 3ul);  // line 0 is a keyword after 3 bytes
  EXPECT_EQ(line_styles(ssKeyword), -1);
}

// Edits inside and around tokens that span lines: after each one the styles equal those of the
// same text styled afresh.
TEST_F(SyntaxEditorTest, EditsKeepTheStylesOfATextStyledAfresh) {
  // The comment, the single-quoted and the double-quoted string each run over a line end, and LF,
  // CR LF and a lone CR all occur. A restyle that begins at the wrong line would start in the
  // middle of a token.
  const std::string text =
      "SELECT 1;\n/* one\ntwo\nthree */ SELECT 'a\nb\r\nc', \"d\nSELECT\" FROM t;\r# x\nSELECT 2;\n";
  // At the first occurrence of `find`, `remove` bytes are deleted and then `insert` is put in at
  // the same place.
  struct Edit {
    const char* label;
    std::string find;  // the edit is at its first occurrence
    int remove;
    std::string insert;
  };
  const Edit edits[] = {
      {"inside a comment line", "two", 0, "x"},
      {"closing the comment early", "two", 0, "*/ "},
      {"removing the closing mark", "*/", 2, ""},
      {"a quote inside the string", "b\r\n", 0, "'"},
      {"a line break inside the string", "b\r\n", 1, "\n\n"},
      {"opening a comment below", "FROM", 0, "/*"},
      {"a CR becoming CR LF", "\r# x", 1, "\r\n"},
      {"removing the first line", "SELECT 1;\n", 10, ""},
  };
  auto editor = MakeEditor(kMySQL, text);
  std::string current = text;
  for (const Edit& edit : edits) {
    // The text is styled to its end before the edit, so that afterwards only what the edit made
    // stale is styled again. Without this step, styles left over from before could not show.
    StyleAll(*editor);
    const std::size_t at = current.find(edit.find);
    ASSERT_NE(at, std::string::npos) << edit.label;
    editor->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, (unsigned long)at, long(edit.remove));
    editor->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, (unsigned long)at, edit.insert.c_str());
    // The test's own copy follows each edit, and the next assertion compares it with the editor,
    // so a difference in styles cannot come from a difference in text.
    current.replace(at, std::size_t(edit.remove), edit.insert);
    ASSERT_EQ(editor->TextBytes(), current) << edit.label;
    // The fresh editor has no styles from earlier edits, which makes it the reference, compared
    // byte by byte.
    auto fresh = MakeEditor(kMySQL, current);
    EXPECT_EQ(Styles(*editor), Styles(*fresh)) << edit.label;
  }
}

TEST_F(SyntaxEditorTest, ASqlModeReadsTheTextAnew) {
  // With escapes the last quote opens a string that never ends.
  const std::string text = "SELECT 'a\\' AS x, 'c' AS y";
  auto editor = MakeEditor(kMySQL, text);
  const long second_as = long(text.rfind("AS"));
  // With escapes the first string runs up to the quote before c, and the quote after c opens
  // another that covers the second AS. Without them 'a\' and 'c' are both complete strings and
  // that AS stands outside.
  EXPECT_EQ(StyleAt(*editor, second_as), ssString);
  // StyleAt has already styled the text to its end, so it would find nothing left to do. The new
  // style can only appear if changing the mode discards the old ones.
  editor->SetSqlMode("STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES");
  EXPECT_EQ(StyleAt(*editor, second_as), ssKeyword);
  // In MySQL the mode ANSI includes ANSI_QUOTES. It does not include NO_BACKSLASH_ESCAPES, so the
  // escapes switched off by the mode before are back.
  editor->SetSqlMode("ANSI");
  EXPECT_EQ(editor->SyntaxLexer()->Reading(), (TSqlReading{true, true}));
}

TEST_F(SyntaxEditorTest, AMissingKeywordFileGivesPlainWords) {
  std::filesystem::remove(TempFile("kw_mysql.txt"));
  // Lists that are already loaded would hide the missing file, so they are dropped before the
  // editor asks for them.
  FreeKeywordLists();
  auto editor = MakeEditor(kMySQL, "SELECT abs(1)");
  EXPECT_EQ(StyleAt(*editor, 0), ssDefault);
  EXPECT_EQ(StyleAt(*editor, 7), ssDefault);
  // Byte 11 is the 1 inside the brackets. Numbers are recognised without a word list, so they keep
  // their style while SELECT and abs fall back to plain text.
  EXPECT_EQ(StyleAt(*editor, 11), ssNumber);
}

}  // namespace
}  // namespace quelmo::app_test
