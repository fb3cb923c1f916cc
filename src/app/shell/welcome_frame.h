// TfrmWelcomeFrame: the first page of the main window until a database is connected. It shows
// "Welcome/index.htm" of the data folder with the registered databases as links; a link asks
// the main window (through a signal, which the window receives queued) to register a database,
// show the help, or connect a registration. Links work with the mouse and with Tab and Enter.
#pragma once

#include <QString>

#include "app/base/quelmo_frame.h"

class QTextBrowser;
class QUrl;

namespace quelmo {

// The row of connect links, one per registration in the manager's order; empty with none.
// Aliases are escaped, identities percent-encoded: neither can add markup or links.
QString BuildWelcomeDatabasesRow();

class TfrmWelcomeFrame : public TfrmQuelmoFrame {
  Q_OBJECT

 public:
  explicit TfrmWelcomeFrame(QWidget* parent = nullptr);

  QTextBrowser* Browser() const { return browserWelcome_; }

  // Reads and shows the page; a missing or unreadable page leaves it blank. Emits PageLoaded
  // in every case.
  void LoadWelcomePage();

 signals:
  void PageLoaded();
  void RegisterDatabaseRequested();
  void HelpRequested();
  void ConnectRequested(const QString& identity);

 private:
  void LinkActivated(const QUrl& link);

  QTextBrowser* browserWelcome_;
};

}  // namespace quelmo
