/*
 * Holds back a frame's set-up until virtual calls reach the derived class.
 */
#include "app/base/quelmo_frame.h"

#include "app/base/quelmo_form.h"

namespace quelmo {

TfrmQuelmoFrame::TfrmQuelmoFrame(QWidget* parent) : QFrame(parent) {}

void TfrmQuelmoFrame::Loaded() {
  if (loaded_) return;
  // Set before InitializeFrame, so an override that shows the frame does not start the set-up
  // again.
  loaded_ = true;
  property_store_.SetSection(QStringLiteral("Frames.") + FormClassName(*metaObject()) +
                             QStringLiteral(".Properties"));
  property_store_.Load(*this);
  InitializeFrame();
}

void TfrmQuelmoFrame::setVisible(bool visible) {
  if (visible) Loaded();
  QFrame::setVisible(visible);
}

}  // namespace quelmo
