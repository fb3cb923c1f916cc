/*
 * Shows an animated cursor in a label and can fit the label to it. SetFileName builds a movie from
 * a file's bytes and passes it to SetCursorHandle, where every change of movie takes place. The
 * movie shown is movie_, and owned_ holds the same pointer only while the view is to delete it.
 */
#include "app/dialogs/cursor_view.h"

#include <QBuffer>
#include <QMovie>
#include <memory>
#include <string>

#include "foundation/file_io.h"

namespace quelmo {

TCustomCursorView::TCustomCursorView(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  resize(32, 32);
}

TCustomCursorView::~TCustomCursorView() {
  // The label lets go of the movie before it goes.
  QLabel::clear();
}

void TCustomCursorView::SetCursorHandle(QMovie* movie) {
  if (movie == movie_) return;
  file_name_.clear();
  // The old movie lives until this method returns, by when the label has let go of it.
  std::unique_ptr<QMovie> replaced = std::move(owned_);
  movie_ = movie;
  if (movie != nullptr && release_handle_) owned_.reset(movie);
  if (movie != nullptr) {
    setMovie(movie);
    movie->start();
  } else {
    QLabel::clear();
  }
  UpdateImageSize();
}

void TCustomCursorView::SetReleaseHandle(bool release) {
  release_handle_ = release;
  // Ownership is given up without deleting, so the movie stays on show.
  if (!release)
    (void)owned_.release();
  else if (movie_ != nullptr && owned_ == nullptr)
    owned_.reset(movie_);
}

void TCustomCursorView::SetFileName(const QString& file_name) {
  // An empty name always goes on, since a movie set by handle has an empty name too and must still
  // be cleared.
  if (file_name.compare(file_name_, Qt::CaseInsensitive) == 0 && !file_name.isEmpty()) return;
  if (file_name.isEmpty()) {
    SetCursorHandle(nullptr);
    return;
  }
  std::string bytes;
  try {
    bytes = ReadFileBytes(file_name.toStdString());
  } catch (const EFOpenError& error) {
    throw ECursorView(error.what());
  }
  // A movie the view does not own dies with it; it reads the bytes read here, not the file.
  auto movie = std::make_unique<QMovie>(this);
  auto* buffer = new QBuffer(movie.get());
  buffer->setData(bytes.data(), qsizetype(bytes.size()));
  movie->setDevice(buffer);
  if (!movie->isValid())
    throw ECursorView(
        QStringLiteral("%1: \"%2\"").arg(movie->lastErrorString(), file_name).toStdString());
  // Reached only with a valid movie, so a failed load leaves the old one showing. The name is set
  // afterwards because this call clears it.
  SetCursorHandle(movie.release());
  file_name_ = file_name;
}

void TCustomCursorView::SetBorderStyle(TCursorViewBorder border) {
  border_ = border;
  switch (border) {
    case TCursorViewBorder::None:
      setFrameStyle(QFrame::NoFrame);
      break;
    case TCursorViewBorder::Single:
      setFrameStyle(QFrame::Box | QFrame::Plain);
      break;
    case TCursorViewBorder::Sunken:
      setFrameStyle(QFrame::Panel | QFrame::Sunken);
      break;
  }
}

void TCustomCursorView::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  UpdateImageSize();
}

void TCustomCursorView::UpdateImageSize() {
  image_size_ = QSize(0, 0);
  if (movie_ != nullptr && movie_->isValid()) {
    // The first frame must be loaded before currentImage has a size.
    movie_->jumpToFrame(0);
    image_size_ = movie_->currentImage().size();
  }
  // A 32x32 image in a frame 1 wide makes the label 34x34.
  if (auto_size_ && !image_size_.isEmpty())
    resize(image_size_ + QSize(2 * frameWidth(), 2 * frameWidth()));
}

}  // namespace quelmo
