// Help pages by context number, shown in a help window of the program's own. The help "file"
// is a folder of HTML pages, one per context ("<context>.html"), with "index.html" as the
// default topic. A missing page is reported as a message, never as a failure.
//
// The help window lives no longer than the program's windows: it never keeps the program
// running once the main window is closed. Opened while a modal dialog is up, it is that
// dialog's child window for the while, so the dialog does not block it, and it stays open
// after the dialog closes.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string_view>

#include "foundation/kx_singleton.h"

class QTextBrowser;
class QWidget;

namespace quelmo {

// The name of the widget property that gives a widget (or window) its help context, and of
// the window property that gives a form its own help folder.
inline constexpr char kHelpContextProperty[] = "helpContext";
inline constexpr char kHelpFileProperty[] = "helpFile";

class TkxHelp : public TkxSingleton {
 public:
  enum class THelpMode { hmNotChosen, hmHTMLHelp };
  using TMessageHook = std::function<void(const QString& message)>;

  static std::string_view SingletonClassName() { return "TkxHelp"; }
  static TkxHelp* Instance() { return GetInstance<TkxHelp>(); }
  ~TkxHelp() override;

  THelpMode HelpMode() const { return mode_; }

  // The application's help folder, used when neither the call nor the active form names one.
  void SetApplicationHelpFile(const QString& folder) { application_help_file_ = folder; }
  const QString& ApplicationHelpFile() const { return application_help_file_; }

  // Shows the page of `context` in `file` (see ShowHelpFile below); answers whether a page
  // was shown.
  bool ShowHelpFile(const QString& file, int context);

  // Where a missing page is reported; by default the program's message box (ShowMessageDSA).
  // Tests catch it here.
  void SetMessageHook(TMessageHook hook) { message_hook_ = std::move(hook); }

  // The help window, once a page has been shown.
  QTextBrowser* HelpWindow() const;

 private:
  friend class TkxSingleton;
  TkxHelp();

  void Report(const QString& message);
  // The window, made or moved under `owner` (a modal dialog, or none).
  QTextBrowser& WindowUnder(QWidget* owner);

  THelpMode mode_ = THelpMode::hmNotChosen;
  QString application_help_file_;
  TMessageHook message_hook_;
  // A child of a modal dialog goes with it, unless the dialog's end hands it back first.
  QPointer<QTextBrowser> window_;
};

// ShowHelpFile with no file.
bool ShowHelp(int context);

// A context of 0 becomes the help context of the focused widget or of its first parent that
// has one, else of the active window; an empty file becomes the active window's help folder,
// else the application's. With context still 0 the folder's default topic is shown.
bool ShowHelpFile(const QString& file, int context);

// Gives the window its help context, and F1 in it shows the help of the focused widget (see
// ShowHelpFile with context 0).
void InstallHelpKey(QWidget& window, int context = 0);

}  // namespace quelmo
