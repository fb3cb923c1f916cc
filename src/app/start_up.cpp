#include "app/start_up.h"

#include <QApplication>
#include <QMetaObject>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>

#include "app/command_line_switches.h"
#include "app/dsa_dialogs.h"
#include "app/dsa_storage.h"
#include "app/edition_specific.h"
#include "app/global_comps.h"
#include "app/resource_bundle.h"
#include "app/splash_screen.h"
#include "db/connectivity_factory.h"
#include "db/mysql/mysql_connectivity.h"
#include "db/mysql/mysql_keep_alive_thread.h"
#include "foundation/kx_singleton.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"

namespace quelmo {

namespace {

// Messages of start-up wait until the splash has gone, so the splash cannot cover them.
void ShowAfterSplash(const QStringList& problems) {
  if (problems.isEmpty()) return;
  auto show = [problems] { ShowMessageDSA(problems.join(QStringLiteral("\n\n")), mtWarning); };
  if (TfrmSplash* splash = ThreadedSplash())
    QObject::connect(splash, &TfrmSplash::Closed, qApp, show, Qt::QueuedConnection);
  else
    QTimer::singleShot(0, qApp, show);
}

// What went wrong with "databases.xml" when the main window read it.
QStringList RegistrationFileProblems() {
  QStringList messages;
  for (const TRegistrationStoreProblem& problem : TDBRegistrationManager::Instance().TakeProblems())
    messages << (problem.line > 0 ? QStringLiteral("%1 (line %2)")
                                        .arg(QString::fromStdString(problem.message))
                                        .arg(problem.line)
                                  : QString::fromStdString(problem.message));
  return messages;
}

}  // namespace

QStringList RegisterProgram(const TProgramFolders& folders) {
  DSADefaultStorageKey();
  // The MySQL schema classes register with the schema factory here once the MySQL schema model
  // provides its registration.
  InitDataFolders();
  QStringList problems = CopyShippedFiles(
      folders.shipped_folder.isEmpty() ? ShippedFilesFolder() : folders.shipped_folder);
  LoadResourceBundle(folders.bundle_folders);
  XNR_RegisterMySQLConnectivity();
  TDBRegistration::SetConnectionType(GetEditionConnectionType());
  // Posted, never waited for: Disconnect joins the keep-alive thread on the GUI thread, so a
  // blocking call would wait on itself.
  mysql::TMySQLKeepAliveThread::SetGuiThreadPoster([](std::function<void()> call) {
    QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
  });
  return problems;
}

void UnregisterProgram() {
  TkxSingleton::FreeAllInstances();
  mysql::TMySQLKeepAliveThread::SetGuiThreadPoster(nullptr);
  XNR_FreeConnectivityFactory();
  UnloadResourceBundle();
}

int RunQuelmo(QApplication& app, const TMainWindowFactory& create_main_window,
              const TProgramFolders& folders) {
  ReadCommandLineSwitches(QApplication::arguments());
  int result = 1;
  try {
    QStringList problems = RegisterProgram(folders);
    ShowSplash();
    TdmGlobalComps data_module;
    std::unique_ptr<QWidget> main_window = create_main_window();
    problems << RegistrationFileProblems();
    main_window->show();
    // Not always on top (it would cover other programs), but above the window built under it.
    if (TfrmSplash* splash = ThreadedSplash()) splash->Window()->raise();
    ShowAfterSplash(problems);
    result = app.exec();
  } catch (const std::exception& error) {
    ShowMessageDSA(QString::fromStdString(error.what()), mtError);
  }
  delete ThreadedSplash();
  UnregisterProgram();
  return result;
}

}  // namespace quelmo
