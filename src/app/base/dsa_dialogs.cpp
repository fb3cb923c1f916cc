#include "app/base/dsa_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "app/base/dsa_storage.h"
#include "app/base/kx_help.h"

namespace quelmo {

namespace {

TDSADialogIconHook& IconHook() {
  static TDSADialogIconHook hook;
  return hook;
}

struct ButtonKind {
  TMsgDlgBtn button;
  QMessageBox::StandardButton standard;  // NoButton: a button of our own
  TModalResult result;
};

constexpr ButtonKind kButtonKinds[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::NoButton, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrHelp},
    {mbClose, QMessageBox::Close, mrClose},
};

// A message box that knows whether the user dismissed it (Esc or closing the window) rather
// than choosing a button: a dismissal must not be remembered as an answer.
class TDSAMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool Dismissed() const { return dismissed_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Cancel)) dismissed_ = true;
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    // Qt eats the close event of a dialog finished by a button, so this is the user closing it.
    dismissed_ = true;
    QMessageBox::closeEvent(event);
  }

 private:
  bool dismissed_ = false;
};

QString CaptionOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QStringLiteral("Warning");
    case mtError:
      return QStringLiteral("Error");
    case mtInformation:
      return QStringLiteral("Information");
    case mtConfirmation:
      return QStringLiteral("Confirm");
    case mtCustom:
      break;
  }
  return DSAApplicationTitle();
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return QMessageBox::Warning;
    case mtError:
      return QMessageBox::Critical;
    case mtInformation:
      return QMessageBox::Information;
    case mtConfirmation:
      return QMessageBox::Question;
    case mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

// Adds the buttons; answers the modal result of each.
std::map<QAbstractButton*, TModalResult> AddButtons(QMessageBox& box, TMsgDlgButtons buttons,
                                                    const TButtonCaptions& captions) {
  std::map<QAbstractButton*, TModalResult> results;
  for (const ButtonKind& kind : kButtonKinds) {
    if (!buttons.Contains(kind.button)) continue;
    QAbstractButton* button = kind.standard != QMessageBox::NoButton
                                  ? box.addButton(kind.standard)
                                  : box.addButton(QStringLiteral("&All"), QMessageBox::YesRole);
    if (const auto caption = captions.find(kind.result); caption != captions.end())
      button->setText(caption->second);
    results[button] = kind.result;
  }
  return results;
}

QPushButton* ButtonWithResult(const std::map<QAbstractButton*, TModalResult>& results,
                              TModalResult result) {
  for (const auto& [button, button_result] : results)
    if (button_result == result) return qobject_cast<QPushButton*>(button);
  return nullptr;
}

// Esc answers Cancel, else No, else OK; Enter the given button, else OK, else Yes.
void ChooseDefaultAndEscape(QMessageBox& box,
                            const std::map<QAbstractButton*, TModalResult>& results,
                            TModalResult focus_result) {
  for (TModalResult result : {mrCancel, mrNo, mrOk}) {
    if (QPushButton* button = ButtonWithResult(results, result)) {
      box.setEscapeButton(button);
      break;
    }
  }
  for (TModalResult result : {focus_result, mrOk, mrYes}) {
    if (QPushButton* button = result != mrNone ? ButtonWithResult(results, result) : nullptr) {
      box.setDefaultButton(button);
      break;
    }
  }
}

// The active window, unless it is a splash: that goes by its own timer and would take the box
// with it while the box is up.
QWidget* BoxParent() {
  QWidget* active = QApplication::activeWindow();
  return active && active->windowType() == Qt::SplashScreen ? nullptr : active;
}

}  // namespace

void SetDSADialogIconHook(TDSADialogIconHook hook) {
  IconHook() = std::move(hook);
}

TModalResult MessageDlgDSAEx(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                             int help_context, const QString& storage, const QString& identifier,
                             TModalResult suppressed_result, TModalResult focus_result,
                             const TButtonCaptions& captions) {
  const bool remembered = !storage.isEmpty() || !identifier.isEmpty();
  if (remembered && !DSAIdentsGetState(storage, identifier)) {
    TModalResult stored = DSAIdentsGetModalResult(storage, identifier);
    return stored != mrNone ? stored : suppressed_result;
  }

  TDSAMessageBox box(BoxParent());
  box.setWindowTitle(CaptionOf(type));
  // Messages carry names and server texts: never let them be taken as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(message);
  box.setIcon(IconOf(type));
  box.setProperty(kHelpContextProperty, help_context);
  if (IconHook()) IconHook()(box, type);
  const auto results = AddButtons(box, buttons, captions);
  ChooseDefaultAndEscape(box, results, focus_result);
  QCheckBox* check_box = nullptr;
  if (remembered) {
    check_box = new QCheckBox(QStringLiteral("&Don't show this message again"), &box);
    check_box->setObjectName(QStringLiteral("__DSA_CheckBox"));
    box.setCheckBox(check_box);
  }

  box.exec();
  auto clicked = results.find(box.clickedButton());
  const TModalResult result = clicked != results.end() ? clicked->second : mrCancel;
  // A cancelled question is not answered: remembering it would suppress it for good.
  if (check_box && !box.Dismissed() && result != mrCancel) {
    DSAIdentsSetState(storage, identifier, !check_box->isChecked());
    DSAIdentsSetModalResult(storage, identifier, result);
  }
  return result;
}

TModalResult MessageDlgDSA(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                           int help_context, TModalResult suppressed_result,
                           const TButtonCaptions& captions) {
  return MessageDlgDSAEx(message, type, buttons, help_context, QString(), QString(),
                         suppressed_result, mrNone, captions);
}

void ShowMessageDSA(const QString& message, TMsgDlgType type) {
  MessageDlgDSA(message, type, {mbOK}, 0);
}

}  // namespace quelmo
