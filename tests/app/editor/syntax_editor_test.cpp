// Setting editors up: the registration, the gutter marks and bookmarks, the keys and mouse of a
// full editor, the changed lines, and text with NUL bytes.
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <string>

#include "app/editor/gutter_objects.h"
#include "app/editor/syntax_editor_events.h"
#include "foundation/assertion.h"
#include "schema/schema_types.h"
#include "syntax_editor_fixture.h"

namespace quelmo::app_test {
namespace {

using namespace std::string_literals;
using Base = QsciScintillaBase;
constexpr std::uint8_t kMySQL = kDatasourceKindMySQL;

// Turns the outcome of a call into a text that can be compared. Only assertion failures are
// caught; any other exception leaves the function and fails the test.
std::string AssertionText(const std::function<void()>& call) {
  try {
    call();
  } catch (const EAssertionFailed& error) {
    return error.what();
  }
  return "no assertion";
}

TEST_F(SyntaxEditorTest, SettingUpBeforeTheRegistrationFailsAnAssertion) {
  // Undoes what the fixture registered. The first message below is about the popup styles, so this
  // call drops them along with the analyzers.
  FreeSyntaxAnalyzers();
  TSyntaxMemo editor;
  auto set_up = [&] { SetupSyntaxMemo(kMySQL, editor); };
  // The three requirements are supplied one at a time, in the order in which they are checked:
  // popup styles, then the analyzer, then the images. Each message shows that the requirement
  // before it was met.
  EXPECT_EQ(AssertionText(set_up), "Popup styles variable needs to be assigned.");
  SetPopupStyles(MakePopupStyles());
  EXPECT_EQ(AssertionText(set_up), "Syntax parser variable needs to be assigned.");
  // The empty second argument registers an analyzer without images, which leaves the images as the
  // one thing lacking.
  RegisterSyntaxAnalyzer(MakeBaseSyntaxAnalyzer(), {});
  EXPECT_EQ(AssertionText(set_up), "Bookmark images variable needs to be assigned.");
  // Registering a second time without freeing first is an assertion too, which is why the next
  // line frees everything before the complete registration.
  EXPECT_NE(AssertionText([] { RegisterSyntaxAnalyzer(MakeBaseSyntaxAnalyzer(), MakeGutterImages()); }),
            "no assertion");
  FreeSyntaxAnalyzers();
  RegisterSyntaxAnalyzer(MakeBaseSyntaxAnalyzer(), MakeGutterImages());
  SetPopupStyles(MakePopupStyles());
  EXPECT_EQ(AssertionText(set_up), "no assertion");
}

TEST_F(SyntaxEditorTest, DialectsSwitchTheDoubleDashComment) {
  // The counter is an int because a std::uint8_t would be printed as a character in the failure
  // message.
  for (int kind = 0; kind < kDatasourceKindCount; ++kind) {
    const bool expected = !(kind == 0 || kind == 1 || kind == 2 || kind == 5);
    ASSERT_NE(SyntaxAnalyzer(std::uint8_t(kind)), nullptr);
    EXPECT_EQ(SyntaxAnalyzer(std::uint8_t(kind))->double_dash_comments, expected) << kind;
  }
  EXPECT_EQ(SyntaxAnalyzer(11), nullptr);
}

TEST_F(SyntaxEditorTest, GutterObjectsByLineAndImage) {
  auto editor = MakeEditor(kMySQL, "SELECT 1;\nSELECT 2;\nSELECT 3;\n");
  TGutterObject* breakpoint = AddGutterObject(*editor, 1, giEnabledBreakpoint, "Breakpoint", 0);
  ASSERT_NE(breakpoint, nullptr);
  // The same line, image and band give back the existing object instead of a second one, so the
  // size below is 3 after four calls.
  EXPECT_EQ(AddGutterObject(*editor, 1, giEnabledBreakpoint, "again", 0), breakpoint);
  TGutterObject* point = AddGutterObject(*editor, 1, giExecutionPoint, "Execution point", 0);
  TGutterObject* other_band = AddGutterObject(*editor, 1, giStatementLine, "", 3);
  EXPECT_EQ(editor->GutterObjects().size(), 3u);
  struct Find {
    int line, image;
    const TGutterObject* expected;
  };
  for (const Find& find : {Find{1, -1, other_band}, Find{1, giEnabledBreakpoint, breakpoint},
                           Find{1, giExecutionPoint, point}, Find{0, -1, nullptr},
                           Find{1, giDisabledBreakpoint, nullptr}})
    EXPECT_EQ(FindGutterObject(*editor, find.line, find.image), find.expected)
        << find.line << " " << find.image;
  EXPECT_EQ(editor->GutterHint(1), "Execution point");

  // Band 0 only: the statement mark in band 3 keeps its image.
  EXPECT_EQ(SetGutterObjectImage(*editor, 1, giDisabledBreakpoint, "Disabled", 0), point);
  // The call returned `point`, yet the breakpoint has changed as well: every object of the line in
  // that band gets the image, not just the one returned.
  EXPECT_EQ(breakpoint->Image(), giDisabledBreakpoint);
  EXPECT_EQ(other_band->Image(), giStatementLine);
  // A band of -1 takes in all bands, so after this call the three objects all have the image
  // giEnabledBreakpoint. The removals further down depend on that.
  EXPECT_EQ(SetGutterObjectImage(*editor, 1, giEnabledBreakpoint, "Any", -1), other_band);
  EXPECT_EQ(other_band->Image(), giEnabledBreakpoint);
  EXPECT_EQ(SetGutterObjectImage(*editor, 2, giEnabledBreakpoint, "None", -1), nullptr);
  // SCI_MARKERGET returns a mask with one bit for each marker on the line. The marker of an image
  // is its number plus kFirstImageMarker, so the objects and what Scintilla draws are checked
  // against each other.
  EXPECT_NE(editor->SendScintilla(Base::SCI_MARKERGET, 1ul) &
                (1 << (TSyntaxMemo::kFirstImageMarker + giEnabledBreakpoint)),
            0);

  // A line typed above moves the marks with their line.
  editor->SendScintilla(Base::SCI_INSERTTEXT, 0ul, "-- new\n");
  EXPECT_EQ(FindGutterObject(*editor, 1, -1), nullptr);
  EXPECT_EQ(FindGutterObject(*editor, 2, -1), other_band);

  // Nothing goes here, because the objects that had this image were given another one above.
  RemoveGutterObjects(*editor, 2, giDisabledBreakpoint);
  EXPECT_EQ(editor->GutterObjects().size(), 3u);
  AddGutterObject(*editor, 2, giExecutionPoint, "Execution point", 0);
  // Removes the three older objects at once and spares the execution point just added. The
  // pointers taken at the start must not be used from here on.
  RemoveGutterObjects(*editor, 2, giEnabledBreakpoint);
  ASSERT_EQ(editor->GutterObjects().size(), 1u);
  EXPECT_EQ(editor->GutterObjects().front()->Image(), giExecutionPoint);
  RemoveGutterObjects(*editor, 2, -1);
  EXPECT_TRUE(editor->GutterObjects().empty());
  // The markers in Scintilla have to go together with the objects, or the gutter would still show
  // marks that can no longer be found.
  EXPECT_EQ(editor->SendScintilla(Base::SCI_MARKERGET, 2ul), 0);
}

TEST_F(SyntaxEditorTest, BookmarksByKeyboardWithTheirHints) {
  auto editor = MakeEditor(kMySQL, "SELECT 1;\nSELECT 2;\nSELECT 3;\n");
  editor->show();
  const TGutterMarkLook look = SyntaxEditorEvents()->GetBookmarkHint(0);
  // Bookmark 0 is called 10 in its hint, while the others carry their own number, as 7 does below.
  EXPECT_EQ(look.hint, "Bookmark 10");
  EXPECT_EQ(look.image, 0);
  EXPECT_EQ(look.band, 0);
  EXPECT_EQ(SyntaxEditorEvents()->GetBookmarkHint(7).hint, "Bookmark 7");

  editor->SendScintilla(Base::SCI_GOTOLINE, 2ul);
  QTest::keyClick(editor.get(), Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
  // With Shift held, the 3 key of a US keyboard arrives as the number sign, and the editor has to
  // take it for 3 all the same.
  QTest::keyClick(editor.get(), Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(editor->BookmarkLine(0), 2);
  EXPECT_EQ(editor->BookmarkLine(3), 2);
  EXPECT_EQ(editor->GutterHint(2), "Bookmark 10");
  editor->SendScintilla(Base::SCI_GOTOLINE, 0ul);
  QTest::keyClick(editor.get(), Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(editor->CaretLine(), 2);
  // The jump has put the caret on the line that holds bookmark 3, so the same key combination that
  // set it now removes it, and its line becomes -1.
  QTest::keyClick(editor.get(), Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(editor->BookmarkLine(3), -1);
  // None of the key combinations may leave a character in the text.
  EXPECT_EQ(editor->TextBytes(), "SELECT 1;\nSELECT 2;\nSELECT 3;\n");
}

// From column 0 Home goes to the first non-blank, from anywhere else to column 0: in "    abc def"
// 0 gives 4, while 4 and 6 give 0. A line of blanks only stays at 0, and a tab counts as one
// column.
TEST_F(SyntaxEditorTest, HomeGoesToTheFirstNonBlankOnlyFromColumnZero) {
  struct Case {
    const char* text;
    int from;
    int expected;
  };
  for (const Case& c : {Case{"    abc def", 0, 4}, Case{"    abc def", 4, 0},
                        Case{"    abc def", 6, 0}, Case{"    ", 0, 0}, Case{"\tx", 0, 1}}) {
    // The line under test stands between two others, so a search for a non-blank that ran past the
    // line's end would show as a wrong caret line.
    auto editor = MakeEditor(kMySQL, "SELECT 1;\n"s + c.text + "\nEND");
    editor->SendScintilla(Base::SCI_GOTOPOS, (unsigned long)editor->PositionOf(1, c.from));
    QTest::keyClick(editor.get(), Qt::Key_Home);
    EXPECT_EQ(editor->CaretLine(), 1) << c.text;
    EXPECT_EQ(editor->CaretColumn(), c.expected) << c.text << " from " << c.from;
  }
}

TEST_F(SyntaxEditorTest, ADoubleClickTakesInNamesAndVariablesWhole) {
  const std::string text = "SELECT @a.b, `t`.`c`, x+y FROM t";
  auto editor = MakeEditor(kMySQL, text);
  editor->show();
  // The click points are worked out from Scintilla's layout, so the window has to be on screen
  // before they are asked for.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  struct Case {
    std::string click;  // clicked on its second byte
    std::string selected;
  };
  for (const Case& c : {Case{"a.b", "@a.b"}, Case{"t`.", "`t`.`c`"}, Case{"+y", "x"}}) {
    // The position is the first byte of the match; for "+y" it is one byte earlier, on the x,
    // which shows that the plus ends the word. The small pixel offsets added below move the point
    // from the character's corner into it.
    const long at = long(text.find(c.click)) + (c.click == "+y" ? -1 : 0);
    const QPoint point(int(editor->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0ul, at)) + 2,
                       int(editor->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0ul, at)) + 4);
    // A user's double-click starts with a click; QTest's sends only the second half.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(editor->selectedText().toStdString(), c.selected) << c.click;
  }
  EXPECT_TRUE(TSyntaxEditorEventHandlers::IsWordChar('`'));
  EXPECT_FALSE(TSyntaxEditorEventHandlers::IsWordChar('+'));
}

TEST_F(SyntaxEditorTest, AFullEditorMarksTheLinesChangedSinceLoadOrSave) {
  auto editor = MakeEditor(kMySQL, "SELECT 1;\nSELECT 2;\nSELECT 3;\n");
  auto plain = MakeEditor(kMySQL, "SELECT 1;\n", true);
  EXPECT_TRUE(editor->TracksChangedLines());
  EXPECT_FALSE(plain->TracksChangedLines());
  // One digit for each line, 1 for changed. The text ends with a line break, so its three
  // statements make four lines and "0000".
  auto changed = [&] {
    std::string lines;
    for (int line = 0; line < editor->LineCount(); ++line)
      lines += editor->IsLineChanged(line) ? '1' : '0';
    return lines;
  };
  EXPECT_EQ(changed(), "0000");
  // Column 9 is the end of "SELECT 2;". Return pressed there after the typing opens a new line,
  // and both the old and the new one count as changed, which gives "01100".
  editor->SendScintilla(Base::SCI_GOTOPOS, (unsigned long)editor->PositionOf(1, 9));
  QTest::keyClicks(editor.get(), " -- x");
  EXPECT_EQ(changed(), "0100");
  QTest::keyClick(editor.get(), Qt::Key_Return);
  EXPECT_EQ(changed(), "01100");
  editor->ClearChangedLineMarks();
  EXPECT_EQ(changed(), "00000");
  editor->SendScintilla(Base::SCI_DELETERANGE, 0ul, 3l);
  EXPECT_EQ(changed(), "10000");
  // Replacing the whole text counts as a load, so the marks start again at none, even though the
  // text is different.
  editor->SetTextBytes("a\nb");
  EXPECT_EQ(changed(), "00");
}

TEST_F(SyntaxEditorTest, TextWithNulBytesGoesInAndOutWhole) {
  // The s suffix keeps the bytes after the NUL; as a plain literal the text would end after 9
  // bytes. The size check below makes sure the test's own input is whole: 9 + 1 + 5 + 1 + 9 = 25.
  const std::string text = "SELECT 1;\0 -- x\nSELECT 2;"s;
  ASSERT_EQ(text.size(), 25u);
  auto editor = MakeEditor(kMySQL, text);
  EXPECT_EQ(editor->TextBytes(), text);
  EXPECT_EQ(editor->LineCount(), 2);
  // Setting the text is not an edit, so the editor must not report unsaved changes afterwards.
  EXPECT_FALSE(editor->isModified());
}

// A picture for developers: scripts/screenshot-editor runs this under xvfb-run with
// QUELMO_EDITOR_SCREENSHOT naming the file.
TEST_F(SyntaxEditorTest, AFullEditorShowsEveryStyle) {
  const std::string text =
      "/* Every style of the editor */\n"
      "CREATE PROCEDURE demo(IN p_id INT)\n"
      "BEGIN\n"
      "  DECLARE v_total DECIMAL(10,2) DEFAULT 0.5;  # a hash comment\n"
      "  SELECT COUNT(*), ABS(v_total) + 1e3, x'0A', `order`.`id`, @user_var\n"
      "    INTO v_total FROM `order` WHERE name = 'it\\'s' -- end of line\n"
      "    AND (amount > 5--1);\n"
      "  SET v_total = CONCAT('ł', \"double\");\n"
      "END\n";
  auto editor = MakeEditor(kMySQL, text);
  editor->resize(760, 260);
  editor->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
  editor->SetBookmark(1, 2);
  editor->SetBookmark(2, 7);
  AddGutterObject(*editor, 4, giEnabledBreakpoint, "Breakpoint", 0);
  AddGutterObject(*editor, 3, giExecutionPoint, "Execution point", 0);
  // Column 60 of this line lies in its trailing comment, right after "of", so the typed letter
  // marks the line as changed without touching the other tokens on show.
  editor->SendScintilla(Base::SCI_GOTOPOS, (unsigned long)editor->PositionOf(5, 60));
  QTest::keyClicks(editor.get(), "t");
  editor->SendScintilla(Base::SCI_SETSEL, (unsigned long)editor->PositionOf(7, 2),
                        editor->PositionOf(7, 5));
  EXPECT_TRUE(editor->IsLineChanged(5));
  EXPECT_EQ(StyleAt(*editor, editor->PositionOf(4, 9)), ssFunction);
  // The picture is taken only when the variable is set; the checks above run either way. The short
  // wait lets pending paints finish before the window is grabbed.
  if (const char* file = std::getenv("QUELMO_EDITOR_SCREENSHOT")) {
    QTest::qWait(200);
    EXPECT_TRUE(editor->grab().save(QString::fromLocal8Bit(file)));
  }
}

}  // namespace
}  // namespace quelmo::app_test
