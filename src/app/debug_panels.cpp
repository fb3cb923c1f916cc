/*
 * Gives a debugging panel its caption, its image and an object name taken from its class name.
 */
#include "app/debug_panels.h"

namespace quelmo {

TDebugPanelFrame::TDebugPanelFrame(const char* class_name, const char* caption, int image,
                                   QWidget* parent)
    : TfrmQuelmoDockableFrame(parent), caption_(QString::fromLatin1(caption)), image_(image) {
  setObjectName(QString::fromLatin1(class_name));
}

}  // namespace quelmo
