// TfrmQuelmoForm: the base of the program's windows and dialogs that remember their placement
// and chosen properties in "MiscSettings.ini", in the sections "Forms.<class>" and
// "Forms.<class>.Properties". <class> is the most-derived class name without namespace, so
// every form class declares Q_OBJECT. The stores load when the form is first shown (after its
// constructor finished, which a base constructor cannot wait for) and save when it hides
// other than by the window system (close, accept, reject, hide), or when it is destroyed
// while still shown (then only its components' properties: its own class is gone by the time
// the base destructor runs). F1 in a dialog shows the help of its focused widget, or its own
// (InstallHelpKey).
#pragma once

#include <QDialog>
#include <QHideEvent>
#include <QMainWindow>
#include <QMetaObject>
#include <type_traits>

#include "app/base/form_state.h"
#include "app/base/kx_help.h"

namespace quelmo {

// The class name of a form's meta-object without its namespace.
QString FormClassName(const QMetaObject& meta);

// What the base forms do, kept out of the template.
class TQuelmoFormPersistence {
 public:
  TRzFormState RzFormState;
  TRzPropertyStore RzPropertyStore;

  // Names the sections and points the stores at the data module's settings (unless a store
  // was given), then loads the properties; once. `window_class` is the Qt class the form
  // derives from: a form that reports it as its own class lacks Q_OBJECT.
  void Loaded(QObject& form, const QMetaObject& window_class);
  // Loaded, then the saved placement, before the first show.
  void BeforeShow(QWidget& form, const QMetaObject& window_class);
  void Hidden(QWidget& form, const QHideEvent& event);
  void BeforeDestruction(QWidget& form);

 private:
  void Save(QWidget& form);

  bool loaded_ = false;
  bool placed_ = false;
};

template <class TWindow>
class TfrmQuelmoFormBase : public TWindow {
 public:
  explicit TfrmQuelmoFormBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {})
      : TWindow(parent, flags) {
    // The main window has F1 on its Help action.
    if constexpr (std::is_base_of_v<QDialog, TWindow>) InstallHelpKey(*this);
  }
  ~TfrmQuelmoFormBase() override { persistence_.BeforeDestruction(*this); }

  TRzFormState& RzFormState() { return persistence_.RzFormState; }
  TRzPropertyStore& RzPropertyStore() { return persistence_.RzPropertyStore; }

  // Names the sections and loads the properties; showing the form does it when not done.
  void Loaded() { persistence_.Loaded(*this, TWindow::staticMetaObject); }

  void setVisible(bool visible) override {
    if (visible && !this->isVisible()) persistence_.BeforeShow(*this, TWindow::staticMetaObject);
    TWindow::setVisible(visible);
  }

 protected:
  void hideEvent(QHideEvent* event) override {
    TWindow::hideEvent(event);
    persistence_.Hidden(*this, *event);
  }

 private:
  TQuelmoFormPersistence persistence_;
};

// The dialogs' base and the main window's base.
using TfrmQuelmoForm = TfrmQuelmoFormBase<QDialog>;
using TfrmQuelmoMainForm = TfrmQuelmoFormBase<QMainWindow>;

}  // namespace quelmo
