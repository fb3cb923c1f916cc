/*
 * Checks how a cursor view loads a picture, follows its size, reports unreadable files, frees
 * replaced pictures and maps its border styles to frame shapes. The fixture writes small images
 * into a temporary folder, and the tests give them to the view either as a file name or as a ready
 * QMovie. Files that cannot be read are tried in a child process, so that a hang ends the child
 * and not the whole test run.
 */
#include "app/dialogs/cursor_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QPointer>
#include <QTemporaryDir>

#include "support/limited_child.h"

namespace quelmo {
namespace {

class CursorViewTest : public ::testing::Test {
 protected:
  QString Picture(const char* name, QSize size, const char* format) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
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
  // Set before the file is loaded, so the widget goes from its 32 by 32 start to the picture's 24
  // by 20.
  view.SetAutoSize(true);
  view.SetFileName(ico);
  ASSERT_NE(view.CursorHandle(), nullptr);
  EXPECT_EQ(view.FileName(), ico);
  EXPECT_EQ(view.ImageSize(), QSize(24, 20));
  EXPECT_EQ(view.size(), QSize(24, 20));
  // The same name in another case is the same file.
  QMovie* shown = view.CursorHandle();
  view.SetFileName(ico.toUpper());
  // An unchanged pointer shows that nothing was loaded again; on a case-sensitive file system the
  // upper-case path would not even exist.
  EXPECT_EQ(view.CursorHandle(), shown);
  view.SetFileName({});
  EXPECT_EQ(view.CursorHandle(), nullptr);
  EXPECT_EQ(view.ImageSize(), QSize(0, 0));
}

// In a child: a FIFO opened as a picture would wait for a writer.
TEST_F(CursorViewTest, AFileItCannotReadRaisesAnErrorNamingIt) {
  const QString garbage = folder_.filePath("broken.cur");
  QFile file(garbage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a picture at all");
  file.close();
  const QString fifo = folder_.filePath("fifo.gif");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // Three ways to fail: wrong content, no file at all, and a file whose opening could block.
  for (const QString& name : {garbage, folder_.filePath("missing.gif"), fifo}) {
    SCOPED_TRACE(name.toStdString());
    // The lambda's return value comes back as the result, so each number tells which check failed.
    EXPECT_EQ(test::RunLimited({.seconds = 60},
                               [&] {
                                 TCursorView view;
                                 try {
                                   view.SetFileName(name);
                                   return 1;
                                 } catch (const ECursorView& error) {
                                   if (!QString(error.what()).contains(name)) return 2;
                                 }
                                 // A failed load must leave neither a picture nor the rejected
                                 // name behind.
                                 return view.CursorHandle() == nullptr && view.FileName().isEmpty()
                                            ? 0
                                            : 3;
                               }),
              0)
        << "1: no error, 2: the file not named, 3: a picture kept, 126: hung";
  }
}

TEST_F(CursorViewTest, ReleaseHandleDecidesWhoFreesAReplacedPicture) {
  const QString png = Picture("one.png", {8, 8}, "PNG");
  for (bool release : {true, false}) {
    SCOPED_TRACE(release);
    auto* given = new QMovie(png);
    // QPointer turns null when the movie is deleted, which makes the freeing visible without
    // touching freed memory.
    QPointer<QMovie> watched(given);
    {
      TCursorView view;
      view.SetReleaseHandle(release);
      view.SetCursorHandle(given);
      EXPECT_EQ(view.ImageSize(), QSize(8, 8));
      // Were this treated as a replacement, a releasing view would delete the very movie it goes
      // on showing.
      view.SetCursorHandle(given);  // the same one: nothing changes
      EXPECT_FALSE(watched.isNull());
      view.SetCursorHandle(nullptr);
      // With release on, the movie is gone once replaced; with release off, it survives and still
      // belongs to the test.
      EXPECT_EQ(watched.isNull(), release);
    }
    // Frees the survivor of the second round; in the first the pointer is null and the delete does
    // nothing.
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
    // Starting from Single makes the None case a real change back, since a new view already has no
    // border.
    view.SetBorderStyle(TCursorViewBorder::Single);
    view.SetBorderStyle(c.border);
    EXPECT_EQ(view.BorderStyle(), c.border);
    EXPECT_EQ(view.frameShape(), c.shape);
    EXPECT_EQ(view.frameShadow(), c.shadow);
  }
}

}  // namespace
}  // namespace quelmo
