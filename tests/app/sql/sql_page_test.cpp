// The SQL editor's texts: the SQL taken to run, history lines, page captions, times; and its
// pages and files.
#include "app/sql/sql_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <iterator>

#include "app/editor/syntax_memo.h"
#include "dialog_answerer.h"
#include "sql_editor_fixture.h"

namespace quelmo::app_test {
namespace {

// Checks the editor's text functions on their own, then its pages, history and files in a real
// editor window. The function tests compare plain strings. The window tests replace the questions
// for a caption or a file with callbacks, or type into the real file dialogs, and then read back
// the editor's text and the bytes on disk. The file tests rest on one rule: what was opened in an
// encoding is saved in the same one, and a load or save that fails leaves text, file and name as
// they were.
TEST(SqlPageText, GrabSQLTakesTheBlockAroundTheCaretOrTheSelection) {
  const std::string text = "a\nb\n\nc\nd\ne\n\nf";
  struct Case {
    int caret_line;
    bool at_cursor;
    const char* selection;
    const char* expected;
  };
  const Case cases[] = {
      {4, true, "", "c\r\nd\r\ne\r\n"},  // the caret on d
      {0, true, "", "a\r\nb\r\n"},
      {2, true, "", "c\r\nd\r\ne\r\n"},  // a blank caret line: the block after it
      {7, true, "", "f\r\n"},
      {4, false, "", "a\nb\n\nc\nd\ne\n\nf"},
      {4, false, "  d\n ", "d"},
      {4, false, " \n ", "a\nb\n\nc\nd\ne\n\nf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caret_line);
    EXPECT_EQ(GrabSQLText(text, c.selection, c.caret_line, c.at_cursor), c.expected);
  }
  // From a blank caret line the search goes one line down. Here that line is blank too, so nothing
  // is taken, although b follows.
  EXPECT_EQ(GrabSQLText("a\n\n\nb", "", 1, true), "");
  EXPECT_EQ(GrabSQLText(" \r\n ", "", 0, true), "");
}

TEST(SqlPageText, HistoryLinesCaptionsAndTimes) {
  // CR LF and LF CR each count as one break and give one space, while two LFs in a row give two.
  EXPECT_EQ(ReplaceLineBreaks("a\r\nb\nc\rd\n\re"), "a b c d e");
  EXPECT_EQ(ReplaceLineBreaks("a\n\nb"), "a  b");
  TSQLPage page;
  page.PageNumber = 3;
  // The ampersand marks the tab's shortcut key, which is the page number with or without a
  // caption.
  EXPECT_EQ(GetSQLPageCaption(page), "Page &3");
  page.Caption = "Orders";
  EXPECT_EQ(GetSQLPageCaption(page), "&3 Orders");
  EXPECT_EQ(ElapsedText(std::chrono::milliseconds(1234)), "1.234 sec");
  EXPECT_EQ(ElapsedText(std::chrono::milliseconds(5)), "0.005 sec");
  // 62 minutes are 3,720,000 ms, which leaves 3,045 ms for the seconds. Minutes are not carried
  // over into hours.
  EXPECT_EQ(ElapsedText(std::chrono::milliseconds(3'723'045)), "62 min, 3.045 sec");
}

using SqlEditorPagesTest = SqlEditorTest;

TEST_F(SqlEditorPagesTest, PagesKeepTheirTextAndDeletingTheLastShowsThePrevious) {
  TfrmEditSQLSimple& editor = NewEditor();
  editor.Editor()->setText("SELECT 1");
  editor.AddPage();
  EXPECT_EQ(editor.PageTabs()->count(), 2);
  EXPECT_EQ(editor.PageTabs()->tabText(1), "Page &2");
  EXPECT_EQ(editor.Editor()->TextBytes(), "");
  EXPECT_EQ(editor.ModifiedText(), "");
  editor.Editor()->setText("SELECT 2");
  EXPECT_EQ(editor.ModifiedText(), "Modified");
  editor.PageTabs()->setCurrentIndex(0);
  EXPECT_EQ(editor.Editor()->TextBytes(), "SELECT 1");
  editor.PageTabs()->setCurrentIndex(1);
  EXPECT_EQ(editor.Editor()->TextBytes(), "SELECT 2");
  editor.AskPageCaption = [](QString& caption) {
    // %d stands for the page number. A caption that contains it is shown as written, with 2 filled
    // in, and gets no number in front.
    caption = "Totals %d";
    return true;
  };
  editor.RenamePage(1);
  EXPECT_EQ(editor.PageTabs()->tabText(1), "Totals 2");
  editor.DeletePage();
  EXPECT_EQ(editor.PageTabs()->count(), 1);
  EXPECT_EQ(editor.Editor()->TextBytes(), "SELECT 1");
  // One page always has to remain, so deleting is off when a single page is left.
  EXPECT_FALSE(editor.Action("aDeletePage")->isEnabled());
  // Ctrl+D is the page's, not the editor's duplicate line.
  editor.AddPage();
  editor.Editor()->setText("x");
  QTest::keyClick(editor.Editor(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(editor.Editor()->TextBytes(), "x");
}

TEST_F(SqlEditorPagesTest, TheSaveQuestionNamesEachChangedPageOnce) {
  TfrmEditSQLSimple& editor = NewEditor();
  editor.Editor()->setText("SELECT 1");
  editor.AddPage();  // left empty: nothing to ask
  editor.AddPage();
  editor.Editor()->setText("SELECT 3");
  editor.AskPageCaption = [](QString& caption) {
    caption = "Totals";
    return true;
  };
  editor.RenamePage(2);
  // Two answers for three pages: the empty one must not ask. No to both still returns true,
  // meaning that the caller may go on.
  answers_ = {mrNo, mrNo};
  EXPECT_TRUE(editor.AskToSaveModifiedPages());
  EXPECT_EQ(questions_.join('\n').toStdString(),
            "The SQL text of Page 1 was changed. Save it?\n"
            "The SQL text of 3 Totals was changed. Save it?");
}

TEST_F(SqlEditorPagesTest, HistoryListsRunsAndCanHideDuplicates) {
  TfrmEditSQLSimple& editor = NewEditor();
  for (const char* sql : {"SELECT 1", "SELECT\n2", "SELECT 1"}) Run(editor, sql);
  ASSERT_EQ(editor.HistoryList()->topLevelItemCount(), 3);
  // The list shows the statement on one line with its break as a space; the history editor below
  // still gives the original text with the break.
  EXPECT_EQ(editor.HistoryList()->topLevelItem(1)->text(1), "SELECT 2");
  editor.NoDuplicateHistory()->setChecked(true);
  EXPECT_EQ(editor.HistoryList()->topLevelItemCount(), 2);
  editor.HistoryList()->setCurrentItem(editor.HistoryList()->topLevelItem(1));
  EXPECT_EQ(editor.HistoryEditor()->TextBytes(), "SELECT\n2");
}

std::string FileBytes(const std::filesystem::path& path) {
  // Binary mode keeps line ends from being translated, which would hide a difference in bytes.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // next line opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(SqlEditorPagesTest, FilesComeBackByteForByteThroughOpenAndSave) {
  struct Case {
    const char* name;
    std::string bytes;
    TTextEncoding encoding;
  };
  // The UTF-16 texts contain zero bytes, so their length of 12 is given: 2 bytes of mark and five
  // characters of 2 bytes. Without it the string would end at the first zero.
  const Case cases[] = {
      {"utf8.sql", "SELECT '\xE2\x82\xAC';\r\n", TTextEncoding::teUTF8},
      {"utf8bom.sql", "\xEF\xBB\xBFSELECT '\xC3\xA9';\n", TTextEncoding::teUTF8},
      {"utf16le.sql", std::string("\xFF\xFES\0E\0L\0 \0\xAC\x20", 12), TTextEncoding::teUnicode},
      {"utf16be.sql", std::string("\xFE\xFF\0S\0E\0L\0 \x20\xAC", 12),
       TTextEncoding::teBigEndianUnicode},
      {"ansi.sql", "SELECT '\x80';\r\n", TTextEncoding::teANSI},
  };
  TfrmEditSQLSimple& editor = NewEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = TempFile(c.name);
    WriteBytes(path, c.bytes);
    editor.ChooseFile = [&](bool, QString& file, std::optional<TTextEncoding>& encoding) {
      file = QString::fromStdString(path.string());
      encoding = c.encoding;
      return true;
    };
    editor.OpenFile();
    EXPECT_EQ(editor.CurrentFileName().toStdString(), path.string());
    EXPECT_TRUE(editor.windowTitle().endsWith(QString::fromStdString(" [" + path.string() + "]")));
    // With the file gone, the bytes compared below can only come from the save, not from an
    // untouched original.
    std::filesystem::remove(path);
    ASSERT_TRUE(editor.SaveFile(false));
    EXPECT_EQ(FileBytes(path), c.bytes);
  }
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
}

TEST_F(SqlEditorPagesTest, ARefusedLoadOrSaveChangesNothing) {
  TfrmEditSQLSimple& editor = NewEditor();
  editor.Editor()->setText(QString::fromUtf8("SELECT '€'"));
  const auto bad = TempFile("ansi.sql");
  WriteBytes(bad, "SELECT '\x80';");
  editor.ChooseFile = [&](bool, QString& file, std::optional<TTextEncoding>& encoding) {
    file = QString::fromStdString(bad.string());
    // A lone 0x80 is not valid UTF-8, so reading the file as UTF-8 must fail with one notice and
    // leave the text in the editor alone.
    encoding = TTextEncoding::teUTF8;
    return true;
  };
  answers_ = {mrNo};
  editor.OpenFile();
  EXPECT_EQ(notices_.size(), 1);
  EXPECT_EQ(editor.Editor()->TextBytes(), "SELECT '\xE2\x82\xAC'");
  // A new page asks for its file; 中 cannot be written in ANSI: the file stays.
  editor.Editor()->setText(QString::fromUtf8("SELECT '中'"));
  const auto kept = TempFile("kept.sql");
  WriteBytes(kept, "old");
  editor.ChooseFile = [&](bool save, QString& file, std::optional<TTextEncoding>& encoding) {
    EXPECT_TRUE(save);
    EXPECT_EQ(encoding, TTextEncoding::teUTF8);  // proposed for a text above 127
    file = QString::fromStdString(kept.string());
    encoding = TTextEncoding::teANSI;
    return true;
  };
  EXPECT_FALSE(editor.SaveFile(false));
  EXPECT_EQ(FileBytes(kept), "old");
  // The callback named a file, but the page must not take that name when writing to it failed.
  EXPECT_EQ(editor.CurrentFileName(), kNoFileName);
}

// Through the editor's own file dialogs, the file's name typed and nothing else chosen: text
// without a byte-order mark opens as UTF-8 when its bytes are UTF-8 (ANSI when they are not)
// and is saved back byte for byte; a new text is proposed as UTF-8.
TEST_F(SqlEditorPagesTest, FilesWithoutAMarkOpenAndSaveByteForByteThroughTheDialogs) {
  // Typed into the dialog and taken as the Open or Save button takes it.
  auto type_name = [](const std::filesystem::path& path, const char* expected_choice) {
    // Path and choice are captured by value because the returned function runs after type_name has
    // ended.
    return [path, expected_choice](QFileDialog& dialog) {
      auto* combo = dialog.findChild<QComboBox*>("EncodingCombo");
      EXPECT_NE(combo, nullptr);
      if (combo != nullptr) {
        EXPECT_EQ(combo->currentText(), expected_choice);
      }
      dialog.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(path.string()));
      // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
      // dialog's own handling still runs.
      static_cast<QDialog&>(dialog).accept();
    };
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // as the editor holds it
  };
  const std::string filler(70 * 1024, '-');  // beyond what a selection's detection looks at
  const Case cases[] = {
      {"zoe.sql", "SELECT 'Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m';\n",
       "SELECT 'Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m';\n"},
      {"late.sql", "-- " + filler + "\r\nSELECT '\xE2\x82\xAC';",
       "-- " + filler + "\r\nSELECT '\xE2\x82\xAC';"},
      {"cp1252.sql", "SELECT 'Zo\xEB';", "SELECT 'Zo\xC3\xAB';"},
  };
  TfrmEditSQLSimple& editor = NewEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = TempFile(c.name);
    WriteBytes(path, c.bytes);
    {
      // Set up before OpenFile, which does not return until its dialog is closed. The dialog
      // offers UTF-8 even for cp1252.sql; its byte EB is not valid UTF-8 there, so the text is
      // read as ANSI and held as C3 AB.
      DialogAnswerer<QFileDialog> open(type_name(path, "UTF-8"));
      editor.OpenFile();
      EXPECT_EQ(open.times_shown(), 1);
    }
    EXPECT_EQ(editor.Editor()->TextBytes(), c.text);
    editor.Editor()->append(QStringLiteral("\n"));
    // The page already has a name, so no dialog is expected here. The encoding found on opening is
    // used again, and EB goes back as one byte.
    ASSERT_TRUE(editor.SaveFile(false));
    EXPECT_EQ(FileBytes(path), c.bytes + "\n");
  }
  // A new page's text, plain ASCII, is proposed as UTF-8 and stays UTF-8 once it has more.
  editor.AddPage();
  editor.Editor()->setText(QStringLiteral("SELECT 1;"));
  const auto saved = TempFile("new.sql");
  {
    DialogAnswerer<QFileDialog> save(type_name(saved, "UTF-8"));
    ASSERT_TRUE(editor.SaveFile(false));
  }
  editor.Editor()->append(QString::fromUtf8(" -- \xC3\xA9"));
  ASSERT_TRUE(editor.SaveFile(false));
  // The accented letter is written as C3 A9 with no byte-order mark in front, in the encoding
  // accepted at the first save.
  EXPECT_EQ(FileBytes(saved), "SELECT 1; -- \xC3\xA9");
  EXPECT_TRUE(notices_.isEmpty()) << notices_.join('\n').toStdString();
}

}  // namespace
}  // namespace quelmo::app_test
