// The program's message box. Every question and notice of the user interface goes through
// these functions. MessageDlgDSAEx with a storage key or identifier adds the check box
// "&Don't show this message again"; a dialog marked so is not shown again and answers the
// remembered button instead (see dsa_storage.h).
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <map>

class QMessageBox;

namespace quelmo {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};

class TMsgDlgButtons {
 public:
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
    for (TMsgDlgBtn button : buttons) bits_ |= 1u << button;
  }
  constexpr bool Contains(TMsgDlgBtn button) const { return (bits_ >> button) & 1u; }

 private:
  unsigned bits_ = 0;
};

// The platform's modal-result numbers, which are also what the store remembers.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                              mrIgnore = 5, mrYes = 6, mrNo = 7, mrClose = 8, mrHelp = 9,
                              mrAll = 12, mrNoToAll = 13, mrYesToAll = 14;

// Captions that replace the standard texts of some buttons, by the button's result: the answer
// stays the button's result ("Commit" can answer mrYes).
using TButtonCaptions = std::map<TModalResult, QString>;

// Gives a dialog the program's icon for its type. Not set until the application installs one;
// without it the dialog keeps the standard icon of the type.
using TDSADialogIconHook = std::function<void(QMessageBox& dialog, TMsgDlgType type)>;
void SetDSADialogIconHook(TDSADialogIconHook hook);

// Shows the message modally, centred on the active window, and answers the button chosen.
// With a storage key or an identifier: when the dialog is marked not to be shown, nothing is
// shown and the remembered result is answered (or `suppressed_result` when none is stored);
// otherwise the check box is offered, and the answer and the box's state are stored unless
// the user cancelled (Cancel, Esc or closing the box). `focus_result` names the button that
// starts focused (mrNone: the usual default button).
TModalResult MessageDlgDSAEx(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                             int help_context, const QString& storage, const QString& identifier,
                             TModalResult suppressed_result, TModalResult focus_result = mrNone,
                             const TButtonCaptions& captions = {});

// MessageDlgDSAEx without check box and store.
TModalResult MessageDlgDSA(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                           int help_context, TModalResult suppressed_result = mrNone,
                           const TButtonCaptions& captions = {});

// A notice with an OK button.
void ShowMessageDSA(const QString& message, TMsgDlgType type);

}  // namespace quelmo
