#include "app/encoding_selection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include "foundation/assertion.h"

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

// Runs `action` with no file descriptor left, so any file it opens fails to open.
template <class Action>
void WithoutFreeDescriptors(const Action& action) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  const int next = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(next, 0);
  ::close(next);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{old};
  action();
}

// The selection handler runs inside the file dialog: a file it cannot open is left to the
// dialog, never thrown into Qt's event loop.
TEST_F(EncodingSelectionTest, AFileThatCannotBeOpenedChangesNothing) {
  const QString file = Write("script.sql", QByteArray("\xFF\xFEs\0", 4));

  WithoutFreeDescriptors([&] { EXPECT_NO_THROW(SelectDetectedEncoding(&dialog, file)); });
  EXPECT_EQ(combo->currentIndex(), 0);
}

}  // namespace
}  // namespace quelmo
