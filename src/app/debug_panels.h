// The seven dockable panels of a debugging run. Here they are empty frames with their dock
// captions and images; the run fills them. None has a close button: a closed panel could not
// be brought back.
#pragma once

#include "app/quelmo_dockable_frame.h"

namespace quelmo {

// A panel with a fixed caption and image.
class TDebugPanelFrame : public TfrmQuelmoDockableFrame {
  Q_OBJECT

 public:
  TDebugPanelFrame(const char* class_name, const char* caption, int image,
                   QWidget* parent = nullptr);

  bool HasCloseButton() const override { return false; }
  int GetDockImageIndex() const override { return image_; }
  QString GetDockCaption() const override { return caption_; }

 private:
  QString caption_;
  int image_;
};

#define QUELMO_DEBUG_PANEL(ClassName, Caption, Image)             \
  class ClassName : public TDebugPanelFrame {                     \
   public:                                                        \
    explicit ClassName(QWidget* parent = nullptr)                 \
        : TDebugPanelFrame(#ClassName, Caption, Image, parent) {} \
  };

QUELMO_DEBUG_PANEL(TfrmDebugVariablesFrame, "Parameters and Variables", 7)
QUELMO_DEBUG_PANEL(TfrmDebugWatchesFrame, "Watches", 19)
QUELMO_DEBUG_PANEL(TfrmDebugLastStatementFrame, "Last Statement", 22)
QUELMO_DEBUG_PANEL(TfrmDebugResultsFrame, "Results", 23)
QUELMO_DEBUG_PANEL(TfrmDebugCallStackFrame, "Call Stack", 14)
QUELMO_DEBUG_PANEL(TfrmDebugBreakpointsFrame, "Breakpoints", 17)
QUELMO_DEBUG_PANEL(TfrmDebugMessagesFrame, "Messages", 20)

#undef QUELMO_DEBUG_PANEL

}  // namespace quelmo
