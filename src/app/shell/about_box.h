// TfrmAbout: the splash picture with the program's version at its lower right, borderless,
// centred on the window that opens it; a click anywhere closes it. Without the picture it shows
// the program's name and version on a plain panel of the same size.
#pragma once

#include <QDialog>

class QLabel;

namespace quelmo {

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  QLabel* VersionLabel() const { return version_; }
  bool HasPicture() const { return has_picture_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QLabel* version_ = nullptr;
  bool has_picture_ = false;
};

// Opens the box modally over `parent`; it frees itself when closed.
void ShowAbout(QWidget* parent);

}  // namespace quelmo
