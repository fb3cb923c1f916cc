// The editor's find component selects matches by their byte positions in the UTF-8 text.
#include "app/editor/syntax_memo_find.h"

#include <vector>

#include "modal_answerer.h"
#include "schema/schema_types.h"
#include "syntax_editor_fixture.h"

namespace quelmo::app_test {
namespace {

// "é" takes two bytes, so a match's byte position is one more than its character position.
constexpr std::string_view kText = "\xC3\xA9 abc Abc abcd\nABC abc";

// All positions are byte offsets into kText: "abc" at 3, "Abc" at 7, "abcd" at 11, "ABC" at 16 and
// the last "abc" at 20, with the text ending at 23.
struct FindCase {
  const char* label;
  const char* text;
  unsigned options;
  long caret;
  std::vector<long> found;  // the start of each match in turn; then none is found
};

class SyntaxMemoFindTest : public SyntaxEditorTest {
 protected:
  void SetUp() override {
    SyntaxEditorTest::SetUp();
    editor_ = MakeEditor(kDatasourceKindMySQL, kText);
    find_.SetEditor(editor_.get());
  }
  long SelectionStart() const {
    return editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  }
  long SelectionEnd() const {
    return editor_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  }
  // The second position is the end that gets the caret. Equal values leave a plain caret with
  // nothing selected.
  void Select(long begin, long end) {
    editor_->SendScintilla(QsciScintillaBase::SCI_SETSEL, (unsigned long)begin, end);
  }
  // The dialog closes with `result` after the user chose `text` and `options`.
  void AnswerDialog(const QString& text, unsigned options, int result) {
    // The lambda copies its values because it runs later, inside Execute, when the parameters of
    // this function are gone.
    find_.ShowDialog = [=](TSyntaxMemoFindDialog& component) {
      component.Text = text;
      component.Options = options;
      return result;
    };
  }
  // The message box blocks inside `search`, so the answerer has to exist before the call. The
  // count of one proves that the message really appeared.
  void ExpectNotFound(const std::function<bool()>& search, const QString& text) {
    ModalAnswerer answer(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
    EXPECT_FALSE(search());
    EXPECT_EQ(answer.times_shown(), 1);
    EXPECT_EQ(answer.seen().text, "Search string '" + text + "' not found.");
  }

  // Declared before `find_`, so it is destroyed after the component that was given a pointer to
  // it.
  std::unique_ptr<TSyntaxMemo> editor_;
  TSyntaxMemoFindDialog find_;
};

TEST_F(SyntaxMemoFindTest, FindNextWalksTheMatchesTheOptionsAdmit) {
  // Case sensitivity drops 7 and 16, and whole words drop 11, where "d" follows. The regular
  // expression drops 11 for the same reason, since \b needs a word end after "c". A caret at 8 is
  // already inside "Abc", so the search goes on to 11.
  const FindCase cases[] = {
      {"any case", "abc", 0, 0, {3, 7, 11, 16, 20}},
      {"case sensitive", "abc", kFindCaseSensitive, 0, {3, 11, 20}},
      {"whole words", "abc", kFindWholeWords, 0, {3, 7, 16, 20}},
      {"from the caret", "abc", 0, 8, {11, 16, 20}},
      {"backward", "abc", kFindCaseSensitive | kFindBackward, 23, {20, 11, 3}},
      {"regular expression", "a.c\\b", kFindCaseSensitive | kFindRegularExpression, 0, {3, 20}},
      {"text after a two-byte character", "\xC3\xA9 a", 0, 0, {0}},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.label);
    find_.Text = QString::fromUtf8(c.text);
    find_.Options = c.options;
    Select(c.caret, c.caret);
    for (long start : c.found) {
      // Each search goes on from the selection the previous one left, so a miss makes the
      // remaining steps pointless and ends the test.
      ASSERT_TRUE(find_.FindNext());
      EXPECT_EQ(SelectionStart(), start);
      // The length is compared in bytes: the three characters of the last case take four.
      EXPECT_EQ(SelectionEnd() - SelectionStart(),
                (long)editor_->selectedText().toUtf8().size());
    }
    // A failed search neither wraps around nor moves the selection off the last match.
    const long kept = SelectionStart();
    ExpectNotFound([&] { return find_.FindNext(); }, find_.Text);
    EXPECT_EQ(SelectionStart(), kept);
  }
}

TEST_F(SyntaxMemoFindTest, TheDialogsEntireScopeStartsAtTheScopesStartOnlyOnce) {
  // The caret stands on the last match, so a search from the caret could not arrive at 3.
  Select(20, 20);
  AnswerDialog("abc", kFindEntireScope, TfrmTextFindDialog::kResultOk);
  ASSERT_TRUE(find_.Execute());
  EXPECT_EQ(SelectionStart(), 3);
  // The options still contain kFindEntireScope here. If it were applied again, this search would
  // return to 3 and never get past the first match.
  ASSERT_TRUE(find_.FindNext());
  EXPECT_EQ(SelectionStart(), 7);

  // Within the selection the dialog was opened with ("Abc abcd\n").
  Select(7, 16);
  AnswerDialog("abc", kFindSelectedText | kFindEntireScope, TfrmTextFindDialog::kResultOk);
  ASSERT_TRUE(find_.Execute());
  EXPECT_EQ(SelectionStart(), 7);
  // The first match has replaced the selection by now, so the scope has to be remembered from when
  // the dialog opened. It ends at 16, which leaves out the matches at 16 and 20.
  ASSERT_TRUE(find_.FindNext());
  EXPECT_EQ(SelectionStart(), 11);
  ExpectNotFound([&] { return find_.FindNext(); }, "abc");

  // Cancel searches nothing.
  Select(0, 0);
  AnswerDialog("abc", 0, TfrmTextFindDialog::kResultCancel);
  EXPECT_FALSE(find_.Execute());
  EXPECT_EQ(SelectionEnd(), 0);
}

TEST_F(SyntaxMemoFindTest, SearchAllMarksEveryMatchAndANewSearchClearsThem) {
  auto marked = [&](long position) {
    return editor_->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                                  (unsigned long)TSyntaxMemoFindDialog::kFoundIndicator,
                                  position) != 0;
  };
  AnswerDialog("abc", kFindWholeWords, TfrmTextFindDialog::kResultSearchAll);
  ASSERT_TRUE(find_.Execute());
  // The loop visits every byte, so it also catches marks that run over a match's end and a mark on
  // "abcd" at 11, which is not a whole word.
  for (long position = 0; position < (long)kText.size(); ++position) {
    const bool inside = (position >= 3 && position < 6) || (position >= 7 && position < 10) ||
                        (position >= 16 && position < 19) || (position >= 20 && position < 23);
    EXPECT_EQ(marked(position), inside) << position;
  }
  // Even a search that finds nothing has to remove the old marks. Position 3 was marked by the
  // search before.
  AnswerDialog("zzz", 0, TfrmTextFindDialog::kResultSearchAll);
  ExpectNotFound([&] { return find_.Execute(); }, "zzz");
  EXPECT_FALSE(marked(3));
}

}  // namespace
}  // namespace quelmo::app_test
