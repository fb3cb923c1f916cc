#include "app/base/quelmo_dockable_frame.h"

#include <QDockWidget>
#include <QMainWindow>
#include <algorithm>
#include <vector>

#include "app/base/application_images.h"
#include "foundation/assertion.h"

namespace quelmo {

namespace {

int g_dock_panel_counter = 0;

bool IsBefore(TDockType type) {
  return type == dtLeft || type == dtTop;
}

Qt::Orientation OrientationOf(TDockType type) {
  return type == dtLeft || type == dtRight ? Qt::Horizontal : Qt::Vertical;
}

// The panels docked in the area, one per tab group, in the order they were made.
std::vector<QDockWidget*> PanelGroups(QMainWindow& window, Qt::DockWidgetArea area) {
  std::vector<QDockWidget*> groups;
  for (QDockWidget* panel : window.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
    if (panel->isHidden() || panel->isFloating() || window.dockWidgetArea(panel) != area) continue;
    const QList<QDockWidget*> tabs = window.tabifiedDockWidgets(panel);
    const bool grouped = std::any_of(groups.begin(), groups.end(),
                                     [&](QDockWidget* group) { return tabs.contains(group); });
    if (!grouped) groups.push_back(panel);
  }
  return groups;
}

// Puts `panel` (already in the neighbour's area) beside the neighbour.
void PlaceBeside(QMainWindow& window, QDockWidget& neighbour, QDockWidget& panel, TDockType type) {
  if (type == dtClient) {
    window.tabifyDockWidget(&neighbour, &panel);
    return;
  }
  const Qt::Orientation orientation = OrientationOf(type);
  if (!window.tabifiedDockWidgets(&neighbour).isEmpty()) {
    // Qt splits a single panel, not a tab group: the panel goes after the area's others.
    window.addDockWidget(window.dockWidgetArea(&neighbour), &panel, orientation);
    return;
  }
  window.splitDockWidget(&neighbour, &panel, orientation);
  // A split puts the new panel after its neighbour; splitting again the other way round
  // swaps them.
  if (IsBefore(type)) window.splitDockWidget(&panel, &neighbour, orientation);
}

}  // namespace

TfrmQuelmoDockableFrame::TfrmQuelmoDockableFrame(QWidget* parent) : TfrmQuelmoFrame(parent) {
  hide();
}

QDockWidget* TfrmQuelmoDockableFrame::MakePanel(QMainWindow& window) {
  auto* panel = new QDockWidget(GetDockCaption(), &window);
  if (!HasCloseButton()) panel->setFeatures(panel->features() & ~QDockWidget::DockWidgetClosable);
  if (GetDockImageIndex() >= 0) panel->setWindowIcon(ApplicationImage(GetDockImageIndex()));
  panel->setObjectName(NextDockPanelName());
  return panel;
}

QDockWidget* TfrmQuelmoDockableFrame::DockTo(QDockWidget& target, TDockType type) {
  auto* window = qobject_cast<QMainWindow*>(target.parentWidget());
  Assert(window != nullptr, "A dock panel belongs to a main window");
  QDockWidget* panel = MakePanel(*window);
  window->addDockWidget(window->dockWidgetArea(&target), panel);
  PlaceBeside(*window, target, *panel, type);
  panel->setWidget(this);
  show();
  return panel;
}

QDockWidget* TfrmQuelmoDockableFrame::DockTo(QMainWindow& window, Qt::DockWidgetArea site,
                                             TDockType type) {
  const std::vector<QDockWidget*> groups = PanelGroups(window, site);
  QDockWidget* panel = MakePanel(window);
  window.addDockWidget(site, panel);
  if (!groups.empty()) {
    // The second group, or the only one: there may be fewer than two.
    QDockWidget* neighbour = groups[std::min<std::size_t>(1, groups.size() - 1)];
    if (type == dtClient && site != Qt::TopDockWidgetArea && site != Qt::BottomDockWidgetArea)
      type = dtTop;
    PlaceBeside(window, *neighbour, *panel, type);
  }
  panel->setWidget(this);
  show();
  return panel;
}

QString NextDockPanelName() {
  return QStringLiteral("Dock%1").arg(g_dock_panel_counter++);
}

void ResetDockPanelNamesForTesting() {
  g_dock_panel_counter = 0;
}

}  // namespace quelmo
