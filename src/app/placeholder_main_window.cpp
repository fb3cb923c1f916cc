/*
 * Builds a main window with a centred note and two menus, and returns it to start-up as a plain
 * QWidget. It defines the same CreateMainWindow as the full window's source, so a program links
 * one of the two.
 */
#include "app/placeholder_main_window.h"

#include <QLabel>
#include <QMenuBar>

#include "app/about_box.h"
#include "app/program_version.h"

namespace quelmo {

TfrmMainPlaceholder::TfrmMainPlaceholder(QWidget* parent) : TfrmQuelmoMainForm(parent) {
  // Object name, caption and minimum size match those of TfrmMain.
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(MainWindowCaption());
  setMinimumSize(800, 640);
  auto* note = new QLabel(
      QStringLiteral("The debugger's main window (registered databases, routines and debug "
                     "panels) is not part of this build yet."),
      this);
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  setCentralWidget(note);
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("About..."), this, [this] { ShowAbout(this); });
}

std::unique_ptr<QWidget> CreateMainWindow() {
  return std::make_unique<TfrmMainPlaceholder>();
}

}  // namespace quelmo
