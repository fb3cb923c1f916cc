#include "app/encoding_selection.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quelmo
