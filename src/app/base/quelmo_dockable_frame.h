// TfrmQuelmoDockableFrame: a frame that lives in a dock panel of the main window. DockTo makes
// the panel (a QDockWidget named Dock0, Dock1, ... so the saved dock layout finds it again)
// and places it beside a panel or into a dock area.
#pragma once

#include <QString>

#include "app/base/quelmo_frame.h"

class QDockWidget;
class QMainWindow;

namespace quelmo {

enum TDockType { dtClient = 0, dtLeft = 1, dtTop = 2, dtRight = 3, dtBottom = 4 };

class TfrmQuelmoDockableFrame : public TfrmQuelmoFrame {
  Q_OBJECT

 public:
  // Hidden until docked.
  explicit TfrmQuelmoDockableFrame(QWidget* parent = nullptr);

  virtual bool HasCloseButton() const { return true; }
  virtual int GetDockImageIndex() const { return -1; }  // in the data module's ilImages
  virtual QString GetDockCaption() const { return {}; }

  // Beside `target`, a panel of a main window: client makes a tab with it, the other types
  // split its place. Answers the new panel, owned by the main window.
  QDockWidget* DockTo(QDockWidget& target, TDockType type);
  // Into the dock area `site` of `window`: alone when the area is empty, else beside its
  // second panel group (its only one when it holds one), where client means top in the left
  // and right areas.
  QDockWidget* DockTo(QMainWindow& window, Qt::DockWidgetArea site, TDockType type);

 private:
  QDockWidget* MakePanel(QMainWindow& window);
};

// "Dock" + a counter that starts at 0 and grows by one per call.
QString NextDockPanelName();
// Starts the counter at 0 again, so a test sees the names a fresh program gives.
void ResetDockPanelNamesForTesting();

}  // namespace quelmo
