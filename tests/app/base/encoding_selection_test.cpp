#include "app/base/encoding_selection.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/assertion.h"
#include "support/run_as_nobody.h"

namespace quelmo {
namespace {

// An open dialog with its encoding choice, and a folder for the files it is shown.
class EncodingSelectionTest : public ::testing::Test {
 protected:
  EncodingSelectionTest() : combo(new QComboBox(&dialog)) {
    combo->setObjectName(kEncodingComboName);
    FillEncodingCombo(combo, true);
  }

  QString Write(const QString& name, const QByteArray& bytes) {
    const QString file = dir.filePath(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }

  QDialog dialog;
  QComboBox* combo;
  QTemporaryDir dir;
};

TEST_F(EncodingSelectionTest, DetectedEncodingIsSelectedInTheDialog) {
  ASSERT_EQ(combo->count(), 5);
  EXPECT_EQ(SelectedEncoding(combo), std::nullopt);  // "[autodetect]"

  const QString file = Write("script.sql", QByteArray("\xFE\xFF\0s", 4));
  SelectDetectedEncoding(&dialog, file);
  EXPECT_EQ(combo->currentText(), "Big Endian Unicode");
  EXPECT_EQ(SelectedEncoding(combo), TTextEncoding::teBigEndianUnicode);

  // A file without a mark in UTF-8, as most are on Linux.
  SelectDetectedEncoding(&dialog, Write("plain.sql",
                                        "select 'Gr\xC3\xBC\xC3\x9F"
                                        "e';"));
  EXPECT_EQ(SelectedEncoding(combo), TTextEncoding::teUTF8);

  // A missing file changes nothing; a missing dialog is a programming error.
  SelectDetectedEncoding(&dialog, dir.filePath("missing.sql"));
  EXPECT_EQ(combo->currentText(), "UTF-8");
  EXPECT_THROW(SelectDetectedEncoding(nullptr, file), EAssertionFailed);
}

// The selection handler runs inside the file dialog: a file it cannot open is left to the
// dialog, never thrown into Qt's event loop. Permissions do not bind root, so as root the
// selection runs in a child process that has become "nobody".
TEST_F(EncodingSelectionTest, AFileThatCannotBeOpenedChangesNothing) {
  const QString file = Write("script.sql", QByteArray("\xFF\xFEs\0", 4));
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions()));
  // Others may look into the folder, so the file is found and only opening it fails.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                    QFileDevice::ExeOther));
  const int result = test::RunAsUserNotRoot([&] {
    if (!QFileInfo(file).isFile()) return 3;
    try {
      SelectDetectedEncoding(&dialog, file);
    } catch (const std::exception&) {
      return 1;
    }
    return combo->currentIndex() == 0 ? 0 : 2;
  });
  if (result == test::kCannotBecomeNobody)
    GTEST_SKIP() << "cannot run the selection as a user who is not root";
  EXPECT_EQ(result, 0) << "1: an exception escaped, 2: the choice changed, 3: the file was not "
                          "found";
}

}  // namespace
}  // namespace quelmo
