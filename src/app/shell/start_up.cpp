#include "app/shell/start_up.h"

#include <QApplication>
#include <QDir>
#include <QMetaObject>
#include <QSplashScreen>
#include <QTimer>
#include <QWidget>
#include <mutex>
#include <string_view>

#include "app/base/command_line_switches.h"
#include "app/base/dsa_dialogs.h"
#include "app/base/dsa_storage.h"
#include "app/base/edition_specific.h"
#include "app/base/global_comps.h"
#include "app/base/kx_help.h"
#include "app/base/registration_file_problems.h"
#include "app/base/resource_bundle.h"
#include "app/base/user_notices.h"
#include "app/editor/syntax_editor.h"
#include "app/shell/splash_screen.h"
#include "db/connectivity_factory.h"
#include "db/listener_errors.h"
#include "db/mysql/mysql_connectivity.h"
#include "debugger/debug_routines.h"
#include "debugger/mysql/mysql_debug_routines.h"
#include "debugger/mysql/parser/parser_registration.h"
#include "foundation/kx_singleton.h"
#include "foundation/sql_keywords.h"
#include "schema/db_registration.h"
#include "schema/db_registration_manager.h"
#include "schema/mysql/mysql_schema.h"
#include "schema/schema_factory.h"

namespace quelmo {

namespace {

// Messages of start-up, and the notices held meanwhile, wait until the splash has gone, so the
// splash can neither cover them nor take a box with it as it goes.
void ShowAfterSplash(const QStringList& problems) {
  auto show = [problems] {
    const QStringList all = problems + TakeHeldNotices();
    if (!all.isEmpty()) ShowMessageDSA(all.join(QStringLiteral("\n\n")), mtWarning);
  };
  if (TfrmSplash* splash = ThreadedSplash())
    QObject::connect(splash, &TfrmSplash::Closed, qApp, show, Qt::QueuedConnection);
  else
    QTimer::singleShot(0, qApp, show);
}

// Failures of listeners come from any thread, often from a destructor that must go on. They
// are collected and shown together once the GUI thread gets to them.
std::mutex g_listener_errors_mutex;
QStringList g_listener_errors;

void ShowListenerErrors() {
  QStringList lines;
  {
    std::lock_guard lock(g_listener_errors_mutex);
    lines.swap(g_listener_errors);
  }
  if (!lines.isEmpty()) ShowMessageDSA(lines.join(QLatin1Char('\n')), mtError);
}

void ReportListenerError(std::string_view line) {
  {
    std::lock_guard lock(g_listener_errors_mutex);
    g_listener_errors << QString::fromUtf8(line.data(), qsizetype(line.size()));
    if (g_listener_errors.size() > 1) return;  // a call to show them is on its way
  }
  QMetaObject::invokeMethod(qApp, &ShowListenerErrors, Qt::QueuedConnection);
}

}  // namespace

QStringList RegisterProgram(const TProgramFolders& folders) {
  DSADefaultStorageKey();
  RegisterMySQLSchemaType();
  InitDataFolders();
  const QString shipped =
      folders.shipped_folder.isEmpty() ? ShippedFilesFolder() : folders.shipped_folder;
  QStringList problems = CopyShippedFiles(shipped);
  // The help pages are read where they are shipped.
  TkxHelp::Instance()->SetApplicationHelpFile(QDir(shipped).filePath(QLatin1String(kHelpFolderName)));
  LoadResourceBundle(folders.bundle_folders);
  XNR_RegisterMySQLConnectivity();
  TDBRegistration::SetConnectionType(GetEditionConnectionType());
  XNR_SetListenerErrorReporter(&ReportListenerError);
  // The debugger's value rules and the routine parser its roots build their trees with.
  RegisterMySQLDebugRoutines();
  RegisterMySQLRoutineParser();
  return problems;
}

void UnregisterProgram() {
  // The registrations disconnect and their keep-alive threads end first.
  TkxSingleton::FreeAllInstances();
  XNR_SetListenerErrorReporter(nullptr);
  {
    std::lock_guard lock(g_listener_errors_mutex);
    g_listener_errors.clear();
  }
  UnregisterMySQLRoutineParser();
  TDebugRoutines::SetRoutinesClass(nullptr);
  XNR_FreeConnectivityFactory();
  TXNR_SchemaFactory::Instance().Unregister(kDatasourceKindMySQL);
  FreeSyntaxAnalyzers();
  FreeKeywordLists();
  UnloadResourceBundle();
}

int RunQuelmo(QApplication& app, const TMainWindowFactory& create_main_window,
              const TProgramFolders& folders) {
  ReadCommandLineSwitches(QApplication::arguments());
  int result = 1;
  HoldNotices();
  try {
    QStringList problems = RegisterProgram(folders);
    ShowSplash();
    TdmGlobalComps data_module;
    RegisterSyntaxAnalyzer(data_module.SyntAnalyzer(), data_module.ilGutterImages());
    SetPopupStyles(data_module.stylesPopupStyles());
    std::unique_ptr<QWidget> main_window = create_main_window();
    problems << RegistrationFileProblems();
    main_window->show();
    // Not always on top (it would cover other programs), but above the window built under it.
    if (TfrmSplash* splash = ThreadedSplash()) splash->Window()->raise();
    ShowAfterSplash(problems);
    result = app.exec();
  } catch (const std::exception& error) {
    // Gone first: a box it held would go with it.
    delete ThreadedSplash();
    const QStringList lines = QStringList(QString::fromStdString(error.what())) + TakeHeldNotices();
    ShowMessageDSA(lines.join(QStringLiteral("\n\n")), mtError);
  }
  delete ThreadedSplash();
  TakeHeldNotices();
  UnregisterProgram();
  return result;
}

}  // namespace quelmo
