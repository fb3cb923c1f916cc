// The program from the application object on: what it registers, in the order the parts
// depend on each other; the splash; the data module; the main window; the event loop; and the
// shutdown in reverse, while the application object still exists.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace quelmo {

using TMainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Where start-up finds its files; the defaults are the program's own folders.
struct TProgramFolders {
  QStringList bundle_folders;  // searched for the resource bundle; empty: the program's folders
  QString shipped_folder;      // the read-only files to copy; empty: ShippedFilesFolder()
};

// Registers what the windows rely on: the don't-show-again store's key, the MySQL schema
// model, the data folders and the shipped files in them, the resource bundle, the MySQL
// connectivity (and its id for the registered databases), the keep-alive thread's way to the
// GUI thread and the message for failing listeners. Raises EDataFolderError (start-up cannot
// go on); answers the problems that are worth a message but let it go on.
QStringList RegisterProgram(const TProgramFolders& folders);
// Takes back what RegisterProgram set up, once the windows are gone: the singletons (which
// disconnect the registrations), the keep-alive poster, the listener message, the factories,
// the syntax editors' analyzers (which start-up registers once the data module exists), the
// keyword lists, the bundle.
void UnregisterProgram();

// Reads the command-line switches, registers, shows the splash, makes the data module and the
// main window, runs the event loop, and shuts down. A failure to start is shown as a message.
// Answers the exit code.
int RunQuelmo(QApplication& app, const TMainWindowFactory& create_main_window,
              const TProgramFolders& folders = {});

}  // namespace quelmo
