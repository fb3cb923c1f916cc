// The wait window: a small borderless window with a line of text ("Connecting...") shown while
// a long operation runs. There is at most one; it is modeless, takes no focus and stays above
// the window it is centred on. The switches "debug" and "nowaitdialog" keep it from showing.
#pragma once

#include <QEvent>
#include <QString>
#include <QWidget>

class QLabel;

namespace quelmo {

class TCursorView;

inline constexpr char kWaitCursorName[] = "WAIT_CURSOR";

// Posted to the wait window to change its text from anywhere: the window shows `text`.
class TWaitDialogTextEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(0x401);
  explicit TWaitDialogTextEvent(QString text) : QEvent(kType), text_(std::move(text)) {}
  const QString& Text() const { return text_; }

 private:
  QString text_;
};

class TfrmWaitAMoment : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmWaitAMoment(QWidget* parent);

  QLabel* TextLabel() const { return lblText_; }
  TCursorView* CursorView() const { return CursorView_; }
  // The window that is up, or null.
  static TfrmWaitAMoment* Current();

 protected:
  bool event(QEvent* event) override;

 private:
  TCursorView* CursorView_;
  QLabel* lblText_;
};

// Shows the window over the active window with `text` (and `caption`, when given). Nothing
// changes when one is up already, or when a switch keeps it hidden.
void ShowWaitDialog(const QString& caption, const QString& text);
// Changes the text of the window that is up, and paints it at once. Neither this nor
// ShowWaitDialog runs pending events: another handler would run in the middle of the caller.
void SetWaitDialogText(const QString& text);
// Frees the window, if one is up.
void HideWaitDialog();

// ShowWaitDialog for the lifetime of a scope, so the window goes on every way out.
class TWaitDialog {
 public:
  explicit TWaitDialog(const QString& text) { ShowWaitDialog({}, text); }
  ~TWaitDialog() { HideWaitDialog(); }
  TWaitDialog(const TWaitDialog&) = delete;
  TWaitDialog& operator=(const TWaitDialog&) = delete;
};

}  // namespace quelmo
