// A text browser that reads the local files its pages and their pictures come from only as
// regular files (file_io.h): QTextBrowser's own loading opens them with a plain blocking open,
// which a FIFO in a page's place would hold for ever.
#pragma once

#include <QTextBrowser>

namespace quelmo {

class TLocalFileBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  using QTextBrowser::QTextBrowser;

  // A local file (a file URL, or a name relative to the page shown) is read whole; one that
  // cannot be read, or is not a regular file, is told once (user_notices.h) and stays empty.
  // Built-in resources go the usual way.
  QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace quelmo
