#include "app/dialogs/cursor_view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QPointer>
#include <QTemporaryDir>

namespace quelmo {
namespace {

class CursorViewTest : public ::testing::Test {
 protected:
  QString Picture(const char* name, QSize size, const char* format) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = folder_.filePath(QLatin1String(name));
    EXPECT_TRUE(image.save(path, format));
    return path;
  }

  QTemporaryDir folder_;
};

TEST_F(CursorViewTest, LoadsAPictureFileAndTakesItsSize) {
  TCursorView view;
  EXPECT_EQ(view.size(), QSize(32, 32));
  EXPECT_EQ(view.BorderStyle(), TCursorViewBorder::None);
  EXPECT_TRUE(view.ReleaseHandle());
  const QString ico = Picture("wait.ico", {24, 20}, "ICO");
  view.SetAutoSize(true);
  view.SetFileName(ico);
  ASSERT_NE(view.CursorHandle(), nullptr);
  EXPECT_EQ(view.FileName(), ico);
  EXPECT_EQ(view.ImageSize(), QSize(24, 20));
  EXPECT_EQ(view.size(), QSize(24, 20));
  // The same name in another case is the same file.
  QMovie* shown = view.CursorHandle();
  view.SetFileName(ico.toUpper());
  EXPECT_EQ(view.CursorHandle(), shown);
  view.SetFileName({});
  EXPECT_EQ(view.CursorHandle(), nullptr);
  EXPECT_EQ(view.ImageSize(), QSize(0, 0));
}

TEST_F(CursorViewTest, AFileItCannotReadRaisesAnErrorNamingIt) {
  const QString garbage = folder_.filePath("broken.cur");
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture at all");
  file.close();
  for (const QString& name : {garbage, folder_.filePath("missing.gif")}) {
    SCOPED_TRACE(name.toStdString());
    TCursorView view;
    try {
      view.SetFileName(name);
      ADD_FAILURE() << "no error";
    } catch (const ECursorView& error) {
      EXPECT_NE(std::string(error.what()).find(name.toStdString()), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(view.CursorHandle(), nullptr);
    EXPECT_TRUE(view.FileName().isEmpty());
  }
}

TEST_F(CursorViewTest, ReleaseHandleDecidesWhoFreesAReplacedPicture) {
  const QString png = Picture("one.png", {8, 8}, "PNG");
  for (bool release : {true, false}) {
    SCOPED_TRACE(release);
    auto* given = new QMovie(png);
    QPointer<QMovie> watched(given);
    {
      TCursorView view;
      view.SetReleaseHandle(release);
      view.SetCursorHandle(given);
      EXPECT_EQ(view.ImageSize(), QSize(8, 8));
      view.SetCursorHandle(given);  // the same one: nothing changes
      EXPECT_FALSE(watched.isNull());
      view.SetCursorHandle(nullptr);
      EXPECT_EQ(watched.isNull(), release);
    }
    delete watched.data();
  }
}

TEST_F(CursorViewTest, BorderStylesAreFrameShapes) {
  struct Case {
    TCursorViewBorder border;
    QFrame::Shape shape;
    QFrame::Shadow shadow;
  };
  for (const Case& c : {Case{TCursorViewBorder::Single, QFrame::Box, QFrame::Plain},
                        Case{TCursorViewBorder::Sunken, QFrame::Panel, QFrame::Sunken},
                        Case{TCursorViewBorder::None, QFrame::NoFrame, QFrame::Shadow{}}}) {
    TCursorView view;
    view.SetBorderStyle(TCursorViewBorder::Single);
    view.SetBorderStyle(c.border);
    EXPECT_EQ(view.BorderStyle(), c.border);
    EXPECT_EQ(view.frameShape(), c.shape);
    EXPECT_EQ(view.frameShadow(), c.shadow);
  }
}

}  // namespace
}  // namespace quelmo
