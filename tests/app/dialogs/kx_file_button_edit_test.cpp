// The file name edit: its defaults, the path shortened in the middle without the focus and whole
// and editable with it, and the dialog it runs with its encoding choice.
#include "app/dialogs/kx_file_button_edit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "dialog_answerer.h"
#include "foundation/file_io.h"

namespace quelmo {
namespace {

using app_test::DialogAnswerer;

TEST(FileButtonEditTest, StartsWithTheOpenDialogsDefaultsAndTheSixEncodings) {
  TkxRzFileButtonEdit edit;
  EXPECT_EQ(edit.DialogType(), fdtOpenFile);
  EXPECT_EQ(edit.DialogOptions, DefaultDialogOptions(fdtOpenFile));
  EXPECT_TRUE(edit.DialogOptions.testFlag(ofFileMustExist));
  EXPECT_EQ(edit.FilterIndex, 1);
  EXPECT_FALSE(edit.AllowKeyEdit());
  EXPECT_TRUE(edit.ShowPathWithEllipsis());
  EXPECT_EQ(edit.EncodingIndex, 0);
  QStringList names;
  for (const TkxFileEncoding& encoding : edit.Encodings) names << encoding.Name;
  EXPECT_EQ(names.join(','), "ANSI,ASCII,Unicode,Big Endian Unicode,UTF-8,UTF-7");
  // A new type brings its own options.
  edit.DialogOptions = TkxFileDialogOptions(ofEnableSizing);
  edit.SetDialogType(fdtSaveFile);
  EXPECT_EQ(edit.DialogOptions, DefaultDialogOptions(fdtSaveFile));
  EXPECT_TRUE(edit.DialogOptions.testFlag(ofNoReadOnlyReturn));
  EXPECT_FALSE(edit.DialogOptions.testFlag(ofFileMustExist));
  // Key editing and the ellipsis exclude each other.
  edit.SetAllowKeyEdit(true);
  EXPECT_FALSE(edit.ShowPathWithEllipsis());
  EXPECT_FALSE(edit.isReadOnly());
  edit.SetShowPathWithEllipsis(true);
  EXPECT_FALSE(edit.AllowKeyEdit());
  EXPECT_TRUE(edit.isReadOnly());
  // A plain QObject is none of the dialog classes the method knows, so it has to throw.
  QObject not_a_dialog;
  try {
    edit.AssignDialogProperties(&not_a_dialog);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unknown dialog class in AssignDialogProperties");
  }
}

TEST(FileButtonEditTest, ALongPathIsShortenedInTheMiddleUntilTheEditHasTheFocus) {
  QWidget window;
  auto* edit = new TkxRzFileButtonEdit(&window);
  // Gives the focus somewhere to go, since the edit shortens its text only while it lacks the
  // focus.
  auto* other = new QLineEdit(&window);
  edit->setGeometry(0, 0, 220, 24);
  other->setGeometry(0, 30, 100, 24);
  int changes = 0;
  edit->OnFilenameChange = [&] { ++changes; };
  // The path has 23 + 8 * 17 + 19 = 178 characters, far more than fit into 220 pixels.
  const QString path =
      "/home/someone/projects/" + QString("long_folder_name/").repeated(8) + "the_script_file.sql";
  edit->SetFilename(path);
  EXPECT_EQ(changes, 1);
  edit->SetFilename(path);
  EXPECT_EQ(changes, 1) << "the same name is no change";
  EXPECT_EQ(edit->toolTip(), path);
  window.show();
  window.activateWindow();
  // Focus moves take effect only in the active window, so the checks below have to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus();

  const QString shown = edit->text();
  // U+2026 is the single ellipsis character, not three dots; both ends of the path must survive
  // around it.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("/home")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(".sql")) << shown.toStdString();
  // The shortened text must fit the edit's width, or its end would be cut off after all.
  EXPECT_LT(edit->fontMetrics().horizontalAdvance(shown), edit->width());
  EXPECT_TRUE(edit->isReadOnly());

  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->text(), path);
  // With the focus the text can be edited although key editing is off.
  EXPECT_FALSE(edit->isReadOnly());
  // Puts the cursor after the last character without selecting, so Backspace removes just that one
  // and the name ends in ".sq".
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->Filename(), path.chopped(1));
  EXPECT_EQ(edit->toolTip(), path.chopped(1)) << "the hint follows the name";

  // Losing the focus shortens the edited name again; the ellipsis setting itself stayed on
  // throughout.
  other->setFocus();
  EXPECT_TRUE(edit->text().contains(QChar(0x2026)));
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_TRUE(edit->ShowPathWithEllipsis());
}

TEST(FileButtonEditTest, TheTextDialogDetectsTheSelectedFilesEncodingAndHandsBackTheChoice) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("marked.sql");
  // The file starts with the UTF-8 byte order mark EF BB BF, which the detection can recognise. A
  // hex escape takes in every hex digit that follows, so the text after it must not begin with
  // one; S is none.
  WriteFileAtomically(file.toStdString(), "\xEF\xBB\xBFSELECT 1;");
  TkxRzFileButtonEdit edit;
  edit.UseTextDialog = true;
  edit.UseTextFileAutoEncodingDetection = true;
  edit.InitialDir = folder.path();
  edit.Filter = "SQL Files (*.sql);;All Files (*)";
  std::vector<bool> executed;
  edit.OnDialogExecuted = [&](QFileDialog&, bool cancelled) { executed.push_back(cancelled); };
  QString seen_selection;
  edit.OnDialogSelectionChange = [&](QFileDialog&, const QString& path) { seen_selection = path; };
  {
    // Must exist before Execute, which blocks until the dialog closes; the answerer's timer fires
    // inside that event loop.
    DialogAnswerer<QFileDialog> choose([&](QFileDialog& dialog) {
      auto* combo = dialog.findChild<QComboBox*>("EncodingCombo");
      ASSERT_NE(combo, nullptr);
      EXPECT_EQ(combo->currentText(), "ANSI");
      EXPECT_EQ(dialog.selectedNameFilter(), "SQL Files (*.sql)");
      dialog.selectFile(file);
      // Sent by hand so that the selection handler runs whether or not selectFile signals the
      // change itself.
      emit dialog.currentChanged(file);
      EXPECT_EQ(combo->currentText(), "UTF-8");
      // QFileDialog's own accept is protected, while QDialog's is public; the call is virtual, so
      // the file dialog's version still runs.
      static_cast<QDialog&>(dialog).accept();  // as the Open button does
    });
    EXPECT_TRUE(edit.Execute());
    EXPECT_EQ(choose.times_shown(), 1);
  }
  EXPECT_EQ(edit.Filename(), file);
  // The index counts from 0 in the list ANSI, ASCII, Unicode, Big Endian Unicode, UTF-8, so 4 is
  // UTF-8.
  EXPECT_EQ(edit.EncodingIndex, 4);
  EXPECT_EQ(seen_selection, file);
  EXPECT_EQ(edit.Dialog(), nullptr);
  {
    DialogAnswerer<QFileDialog> cancel([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(edit.Execute());
  }
  // Cancelling keeps the name chosen in the first round.
  EXPECT_EQ(edit.Filename(), file);
  // The handler is called for both outcomes, in order: false for the accepted dialog, true for the
  // cancelled one.
  EXPECT_EQ(executed, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace quelmo
