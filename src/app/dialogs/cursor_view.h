// TCustomCursorView / TCursorView: a small view that shows a cursor picture, animated or not
// (a GIF, .cur or .ico), centred, with an optional border.
#pragma once

#include <QLabel>
#include <QString>
#include <memory>
#include <stdexcept>

class QMovie;

namespace quelmo {

class ECursorView : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TCursorViewBorder { None, Single, Sunken };

class TCustomCursorView : public QLabel {
  Q_OBJECT

 public:
  explicit TCustomCursorView(QWidget* parent = nullptr);
  ~TCustomCursorView() override;

  QMovie* CursorHandle() const { return movie_; }
  // Shows `movie` (null: nothing). With ReleaseHandle the view owns it and frees the one it
  // replaces.
  void SetCursorHandle(QMovie* movie);
  bool ReleaseHandle() const { return release_handle_; }
  void SetReleaseHandle(bool release);

  // Loads the picture file; a name that differs only in case is the same file, an empty one
  // drops the picture. A file that cannot be read raises ECursorView naming it.
  const QString& FileName() const { return file_name_; }
  void SetFileName(const QString& file_name);

  TCursorViewBorder BorderStyle() const { return border_; }
  void SetBorderStyle(TCursorViewBorder border);

  // The picture's size, 0 by 0 without one; with AutoSize the view takes it.
  QSize ImageSize() const { return image_size_; }
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);

 private:
  void UpdateImageSize();

  QMovie* movie_ = nullptr;
  std::unique_ptr<QMovie> owned_;
  bool release_handle_ = true;
  QString file_name_;
  TCursorViewBorder border_ = TCursorViewBorder::None;
  QSize image_size_{0, 0};
  bool auto_size_ = false;
};

class TCursorView : public TCustomCursorView {
  Q_OBJECT

 public:
  using TCustomCursorView::TCustomCursorView;
};

}  // namespace quelmo
