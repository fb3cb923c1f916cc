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

TEST(EncodingSelectionTest, DetectedEncodingIsSelectedInTheDialog) {
  QDialog dialog;
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(kEncodingComboName);
  FillEncodingCombo(combo, true);
  ASSERT_EQ(combo->count(), 5);
  EXPECT_EQ(SelectedEncoding(combo), std::nullopt);  // "[autodetect]"

  QTemporaryDir dir;
  const QString file = dir.filePath("script.sql");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray("\xFE\xFF\0s", 4));
  out.close();

  SelectDetectedEncoding(&dialog, file);
  EXPECT_EQ(combo->currentText(), "Big Endian Unicode");
  EXPECT_EQ(SelectedEncoding(combo), TTextEncoding::teBigEndianUnicode);

  // A missing file changes nothing; a missing dialog is a programming error.
  SelectDetectedEncoding(&dialog, dir.filePath("missing.sql"));
  EXPECT_EQ(combo->currentText(), "Big Endian Unicode");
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
TEST(EncodingSelectionTest, AFileThatCannotBeOpenedChangesNothing) {
  QDialog dialog;
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(kEncodingComboName);
  FillEncodingCombo(combo, true);
  QTemporaryDir dir;
  const QString file = dir.filePath("script.sql");
  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(QByteArray("\xFF\xFEs\0", 4));
  out.close();

  WithoutFreeDescriptors([&] { EXPECT_NO_THROW(SelectDetectedEncoding(&dialog, file)); });
  EXPECT_EQ(combo->currentIndex(), 0);
}

}  // namespace
}  // namespace quelmo
