// Stands in for the main window (the registered databases, routine tabs and debug panels)
// until that is built: the program's caption, a note saying so, File > Exit and
// Help > About.... Start-up creates it through CreateMainWindow.
#pragma once

#include <memory>

#include "app/quelmo_form.h"

namespace quelmo {

class TfrmMainPlaceholder : public TfrmQuelmoMainForm {
  Q_OBJECT

 public:
  explicit TfrmMainPlaceholder(QWidget* parent = nullptr);
};

// The main window start-up shows.
std::unique_ptr<QWidget> CreateMainWindow();

}  // namespace quelmo
