// TfrmQuelmoFrame: the base of the program's frames (routine view, welcome page, parameter
// frames, dock panels). Its property store has no settings file: frames keep nothing between
// runs. InitializeFrame runs once the derived constructor has finished, at the first show or
// at Loaded, whichever comes first.
#pragma once

#include <QFrame>

#include "app/base/form_state.h"

namespace quelmo {

class TfrmQuelmoFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TfrmQuelmoFrame(QWidget* parent = nullptr);

  TRzPropertyStore& RzPropertyStore() { return property_store_; }

  // Names the section "Frames.<class>.Properties" and runs InitializeFrame; once.
  void Loaded();

  void setVisible(bool visible) override;

 protected:
  virtual void InitializeFrame() {}

 private:
  TRzPropertyStore property_store_;
  bool loaded_ = false;
};

}  // namespace quelmo
