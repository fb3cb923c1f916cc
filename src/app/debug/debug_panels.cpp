/*
 * Builds the debugger's dockable panels and keeps each one's view in step with the copies it is
 * given. Data comes in through calls such as SetVariables, ShowWatches or AddMessage and goes into
 * a table model or widget; user actions leave as signals, so the panels change no engine state
 * themselves. Panels that must map a clicked row back to its object keep a list in the same order
 * as the shown rows, and both have to be changed together. Where many updates can arrive in one
 * go, zero-interval timers reduce them to one repaint or scroll. Signal blockers keep the panels'
 * own widget changes from being taken for user actions.
 */
#include "app/debug/debug_panels.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace quelmo {
namespace {

QVBoxLayout* BareLayout(QWidget* widget) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// Rows as high as a line of text, as a list shows them.
void CompactRows(QTableView& view) {
  view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
}

// Scrolls the view to its last row once the event loop has its turn: a block of rows appended
// in one go scrolls it once, not once per row (the scroll is most of an append's cost).
QTimer* ScrollToBottomTimer(QAbstractItemView* view) {
  // The view is the timer's parent, so the timer goes with it and cannot fire on a deleted view.
  auto* timer = new QTimer(view);
  timer->setSingleShot(true);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, view, &QAbstractItemView::scrollToBottom);
  return timer;
}

// Calling start() on a running timer would stop and restart it; the check makes repeated requests
// within one turn of the event loop cheap.
void StartOnce(QTimer& timer) {
  if (!timer.isActive()) timer.start();
}

constexpr int kBreakpointImage = 25;
constexpr int kDisabledBreakpointImage = 26;

// Engine lines are 0-based, so 4 is shown as "5". A negative line gives an empty text, which the
// Messages panel later reads as "no line to go to".
QString LineText(int line) {
  return line < 0 ? QString() : QString::number(line + 1);
}

// The headers are blank and serve to give the model its column count. The bold marks must come
// after SetRows, which clears them. The model belongs to `parent` until the caller deletes it.
TDebugTextTableModel* GridModel(const TResultsGrid& grid, QObject* parent) {
  auto* model = new TDebugTextTableModel(QStringList(grid.Columns, QString()), parent);
  model->SetRows(grid.Rows);
  model->SetBoldRows(grid.Captions);
  return model;
}

}  // namespace

TDebugPanelFrame::TDebugPanelFrame(const char* class_name, const char* caption, int image,
                                   QWidget* parent)
    : TfrmQuelmoDockableFrame(parent), caption_(QString::fromLatin1(caption)), image_(image) {
  setObjectName(QString::fromLatin1(class_name));
  // AddTableView and the derived constructors add their widgets through layout(), so it has to
  // exist before they run.
  BareLayout(this);
}

// The view does not take ownership of `model`; the panel keeps it as a member or child. The last
// column stretches, so a column added at the end takes over the free width.
QTableView* TDebugPanelFrame::AddTableView(const char* name, QAbstractItemModel* model) {
  auto* view = new QTableView(this);
  view->setObjectName(QString::fromLatin1(name));
  view->setModel(model);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->hide();
  CompactRows(*view);
  view->horizontalHeader()->setStretchLastSection(true);
  view->setWordWrap(false);
  layout()->addWidget(view);
  return view;
}

TfrmDebugVariablesFrame::TfrmDebugVariablesFrame(QWidget* parent)
    : TDebugPanelFrame("TfrmDebugVariablesFrame", "Parameters and Variables", 7, parent),
      model_({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Value")}),
      proxy_(new QSortFilterProxyModel(this)) {
  setMinimumSize(200, 150);
  proxy_->setSourceModel(&model_);
  proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
  tvParameters_ = AddTableView("tvParameters", proxy_);
  // The value takes the rest of the panel, so it shows without scrolling sideways.
  // Unsorted until a header is clicked: the frame's declaration order.
  tvParameters_->horizontalHeader()->setSortIndicatorShown(true);
  // setSortingEnabled(true) sorts at once by the current indicator, so the indicator has to be set
  // to -1, no column, beforehand. The other way round the rows would start out sorted.
  tvParameters_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  tvParameters_->setSortingEnabled(true);
  // The clicked index belongs to the proxy, so its row is the shown one; ShownText reads through
  // the same proxy and finds the right name also after sorting.
  connect(tvParameters_, &QTableView::doubleClicked, this,
          [this](const QModelIndex& index) { emit VariableActivated(ShownText(index.row(), 0)); });
}

// The kind images go in after SetRows, which would clear them. The columns are fitted again
// because the new texts may need other widths.
void TfrmDebugVariablesFrame::SetVariables(const std::vector<TVariableRow>& rows) {
  std::vector<QStringList> cells;
  std::vector<int> images;
  cells.reserve(rows.size());
  images.reserve(rows.size());
  for (const TVariableRow& row : rows) {
    cells.push_back({row.Name, row.Type, row.Value});
    images.push_back(VariableKindImage(row.Kind));
  }
  model_.SetRows(std::move(cells));
  model_.SetRowImages(std::move(images));
  FitColumns();
}

// A quarter of the panel, but at least 100 pixels: a room of 600 gives 150, a room of 300 gives
// 100 instead of 75.
int TfrmDebugVariablesFrame::ValueShare(int room) {
  return std::max(room / 4, 100);
}

void TfrmDebugVariablesFrame::FitColumns() {
  // Name and type show whole ("decimal(10,2) unsigned") as far as they leave room for the values
  // (up to their share of the panel): a long type ("enum(...)") is cut, its whole text in the
  // hint, never the value.
  auto* view = static_cast<QAbstractItemView*>(tvParameters_);
  const int room = tvParameters_->viewport()->width();
  // The call goes through the QAbstractItemView pointer because QTableView declares
  // sizeHintForColumn as protected. With a room of 600 and hints of 90 for the name, 500 for the
  // type and 400 for the value, value is 150 and name is 120. Type is cut to 600 - 150 - 120 =
  // 330, and the stretched last column gets the remaining 150.
  const int value = std::min(view->sizeHintForColumn(2), ValueShare(room));
  const int name =
      std::min(std::max(view->sizeHintForColumn(0), 120), std::max(120, room * 3 / 10));
  const int type =
      std::min(std::max(view->sizeHintForColumn(1), 80), std::max(40, room - value - name));
  tvParameters_->setColumnWidth(0, name);
  tvParameters_->setColumnWidth(1, type);
}

void TfrmDebugVariablesFrame::resizeEvent(QResizeEvent* event) {
  TDebugPanelFrame::resizeEvent(event);
  FitColumns();
}

// Rows count as shown, after sorting, not as in model_.
QString TfrmDebugVariablesFrame::ShownText(int row, int column) const {
  return proxy_->index(row, column).data().toString();
}

TfrmDebugWatchesFrame::TfrmDebugWatchesFrame(QWidget* parent)
    : TDebugPanelFrame("TfrmDebugWatchesFrame", "Watches", 19, parent),
      model_({QStringLiteral("Watch")}),
      menu_(new QMenu(this)) {
  tvWatches_ = AddTableView("tvWatches", &model_);
  // The model reports a row; the signal carries the watch's Id instead, which stays valid when
  // rows move.
  connect(&model_, &TDebugTextTableModel::CheckToggled, this, [this](int row, bool checked) {
    if (row < int(rows_.size())) emit WatchEnabledToggled(rows_[row].Id, checked);
  });
  tvWatches_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position is relative to the viewport, hence viewport()->mapToGlobal. Beside the rows
  // indexAt gives row -1, and the menu then holds only the entries for the whole list.
  connect(tvWatches_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    MenuForRow(tvWatches_->indexAt(at).row())->popup(tvWatches_->viewport()->mapToGlobal(at));
  });
  connect(tvWatches_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.row() < int(rows_.size())) emit WatchEditAsked(rows_[index.row()].Id);
  });
}

// rows_ and the model get the same order, which the click handlers rely on when they look up rows_
// by row. The grey marks follow SetRows because it clears them.
void TfrmDebugWatchesFrame::ShowWatches(std::vector<TWatchRow> rows) {
  rows_ = std::move(rows);
  std::vector<QStringList> cells;
  std::vector<bool> checks;
  std::vector<bool> greyed;
  for (const TWatchRow& row : rows_) {
    cells.push_back({WatchText(row)});
    checks.push_back(row.Enabled);
    greyed.push_back(!row.Enabled);
  }
  model_.SetRows(std::move(cells), std::move(checks));
  model_.SetGreyedRows(std::move(greyed));
}

// One menu is refilled for every use, so the returned pointer stays the panel's and an earlier
// filling is lost. The actions capture copies of the id or row, not the row number, so they still
// mean the same watch if ShowWatches replaces rows_ while the menu is open.
QMenu* TfrmDebugWatchesFrame::MenuForRow(int row) {
  menu_->clear();
  if (row >= 0 && row < int(rows_.size())) {
    const TWatchRow watch = rows_[row];
    menu_->addAction(QStringLiteral("Delete"), this, [this, id = watch.Id] { emit WatchDeleted(id); });
    QAction* enabled = menu_->addAction(QStringLiteral("Enabled"), this, [this, watch] {
      emit WatchEnabledToggled(watch.Id, !watch.Enabled);
    });
    enabled->setCheckable(true);
    // Setting the tick here emits nothing to the window: the handler hangs on triggered, which
    // setChecked does not send. A click asks for the opposite of the state copied into `watch`.
    enabled->setChecked(watch.Enabled);
    menu_->addAction(QStringLiteral("Edit..."), this,
                     [this, id = watch.Id] { emit WatchEditAsked(id); });
  }
  menu_->addSeparator();
  // The action is lent to the menu, which does not own it, so clearing the menu leaves it in
  // existence.
  if (add_watch_ != nullptr) menu_->addAction(add_watch_);
  menu_->addAction(QStringLiteral("Delete All"), this, [this] { emit AllWatchesDeleted(); });
  menu_->addAction(QStringLiteral("Disable All"), this, [this] { emit AllWatchesEnabled(false); });
  menu_->addAction(QStringLiteral("Enable All"), this, [this] { emit AllWatchesEnabled(true); });
  return menu_;
}

TfrmDebugLastStatementFrame::TfrmDebugLastStatementFrame(QWidget* parent)
    : TDebugPanelFrame("TfrmDebugLastStatementFrame", "Last Statement", 22, parent),
      memLastStatement_(new QPlainTextEdit(this)) {
  memLastStatement_->setObjectName(QStringLiteral("memLastStatement"));
  memLastStatement_->setReadOnly(true);
  memLastStatement_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memLastStatement_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout()->addWidget(memLastStatement_);
  show_ = new QTimer(this);
  show_->setSingleShot(true);
  show_->setInterval(0);
  connect(show_, &QTimer::timeout, this, [this] { memLastStatement_->setPlainText(text_); });
}

// The text is built on each call, but the editor gets it only when the timer fires. If a hundred
// statements pass within one turn of the event loop, the editor is filled once, with the last.
void TfrmDebugLastStatementFrame::ShowStatement(const std::string& sql, const std::string& plan) {
  text_ = LastStatementText(sql, plan);
  StartOnce(*show_);
}

void TfrmDebugLastStatementFrame::Clear() {
  text_.clear();
  // Cancels a showing that is still pending, since the editor is emptied right here.
  show_->stop();
  memLastStatement_->clear();
}

TfrmDebugResultsFrame::TfrmDebugResultsFrame(QWidget* parent)
    : TDebugPanelFrame("TfrmDebugResultsFrame", "Results", 23, parent),
      pages_(new QStackedWidget(this)),
      empty_(new QLabel(QStringLiteral("<no results to display>"), this)),
      gridResultGrid_(new QTableView(this)),
      scroll_(ScrollToBottomTimer(gridResultGrid_)),
      tabProcedures_(new QTabBar(this)) {
  empty_->setTextFormat(Qt::PlainText);
  empty_->setAlignment(Qt::AlignCenter);
  gridResultGrid_->setObjectName(QStringLiteral("gridResultGrid"));
  gridResultGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridResultGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Each set names its columns in its caption row.
  gridResultGrid_->horizontalHeader()->hide();
  CompactRows(*gridResultGrid_);
  tabProcedures_->setObjectName(QStringLiteral("tabProcedures"));
  tabProcedures_->setShape(QTabBar::RoundedSouth);
  pages_->addWidget(empty_);
  pages_->addWidget(gridResultGrid_);
  layout()->addWidget(pages_);
  layout()->addWidget(tabProcedures_);
  // Reacts to the user's choice of a tab. The index is -1 when the last tab goes, and a tab
  // already shown needs no new grid.
  connect(tabProcedures_, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0 && index != shown_) Show(index);
  });
}

// Finds a routine's results by its pointer, compared but never followed, or adds an entry and a
// tab. Entry i and tab i belong together, so both are added at the end. The reference points into
// results_ and is invalid once another entry is added.
TProcedureResults& TfrmDebugResultsFrame::Find(const void* routine, const QString& routine_name) {
  for (TProcedureResults& results : results_)
    if (results.Routine == routine) return results;
  TProcedureResults& added = results_.emplace_back();
  added.Routine = routine;
  added.RoutineName = routine_name;
  // The first tab added becomes current and would emit currentChanged, which would call Show
  // before the caller has put any results into the new entry.
  const QSignalBlocker quiet(tabProcedures_);
  tabProcedures_->addTab(routine_name);
  return added;
}

void TfrmDebugResultsFrame::AddResultSet(const void* routine, const QString& routine_name,
                                         TResultSetRows set) {
  TProcedureResults& results = Find(routine, routine_name);
  results.Sets.push_back(std::move(set));
  // results_ is contiguous, so the distance from its start is the index, which is also the tab's.
  const int index = int(&results - results_.data());
  // The shown table grows by the set's rows, before the OUT row; a wider set rebuilds it. (A
  // loop's thousands of sets each cost their own rows only.)
  if (index == shown_ && model_ != nullptr &&
      int(results.Sets.back().ColumnNames.size()) < model_->columnCount()) {
    // The OUT row has to stay last: it is taken off, the set's rows are appended, and it is put
    // back. A set of n columns needs n + 1 with the label, so a table of 4 columns takes a set of
    // 3 this way, while a set of 4 goes to Show.
    const QStringList outputs = OutputsGridRow(results);
    if (!outputs.isEmpty()) model_->RemoveRow(model_->rowCount() - 1);
    TResultsGrid added;
    // The set is already in Sets, so their count is its number, the same as ResultsGrid would give
    // it on a rebuild.
    AppendResultSet(added, results.Sets.back(), int(results.Sets.size()));
    for (std::size_t i = 0; i < added.Rows.size(); ++i)
      model_->AppendRow(std::move(added.Rows[i]), added.Captions[i]);
    if (!outputs.isEmpty()) model_->AppendRow(outputs, true);
    StartOnce(*scroll_);
    return;
  }
  // Also brings the routine's tab to the front when another one was shown.
  Show(index);
}

void TfrmDebugResultsFrame::RoutineFinished(const void* routine, const QString& routine_name,
                                            TResultRow outputs) {
  SetOutputs(routine, routine_name, std::move(outputs), true);
}

void TfrmDebugResultsFrame::RoutineSuspended(const void* routine, const QString& routine_name,
                                             TResultRow outputs) {
  SetOutputs(routine, routine_name, std::move(outputs), false);
}

// A routine without outputs gets no tab from this, and values it showed earlier stay. Otherwise
// the new values replace the old, and `finished` decides whether the label says "(paused)". The
// rebuild through Show also widens the table if the OUT row needs it.
void TfrmDebugResultsFrame::SetOutputs(const void* routine, const QString& routine_name,
                                       TResultRow outputs, bool finished) {
  if (outputs.empty()) return;
  TProcedureResults& results = Find(routine, routine_name);
  results.Outputs = std::move(outputs);
  results.Finished = finished;
  Show(int(&results - results_.data()));
}

// Rebuilds the grid of one routine from its stored results; an index outside results_ throws from
// at(). shown_ and model_ describe the same tab afterwards, which AddResultSet relies on when it
// appends to model_ directly.
void TfrmDebugResultsFrame::Show(int index) {
  const TProcedureResults& results = results_.at(index);
  shown_ = index;
  {
    // Moving the tab from code would otherwise emit currentChanged and come back to the handler
    // for user clicks.
    const QSignalBlocker quiet(tabProcedures_);
    tabProcedures_->setCurrentIndex(index);
  }
  const TResultsGrid grid = ResultsGrid(results);
  if (grid.Rows.empty()) {
    pages_->setCurrentWidget(empty_);
    return;
  }
  TDebugTextTableModel* model = GridModel(grid, this);
  // The view gets the new model before the old one is deleted, so it does not hold a dead pointer
  // in between.
  gridResultGrid_->setModel(model);
  delete model_;
  model_ = model;
  pages_->setCurrentWidget(gridResultGrid_);
  gridResultGrid_->resizeColumnsToContents();
  // The last row is the one with the OUT values when there are any, else the end of the newest
  // set.
  gridResultGrid_->selectRow(model->rowCount() - 1);
}

void TfrmDebugResultsFrame::Clear() {
  results_.clear();
  shown_ = -1;
  gridResultGrid_->setModel(nullptr);
  delete model_;
  model_ = nullptr;
  // results_ is already empty while the tabs go one by one. Unblocked, removing the current tab
  // would report the next one, and Show would throw from results_.at().
  const QSignalBlocker quiet(tabProcedures_);
  while (tabProcedures_->count() > 0) tabProcedures_->removeTab(0);
  pages_->setCurrentWidget(empty_);
}

TfrmDebugCallStackFrame::TfrmDebugCallStackFrame(QWidget* parent)
    : TDebugPanelFrame("TfrmDebugCallStackFrame", "Call Stack", 14, parent),
      lbCallStack_(new QListWidget(this)) {
  lbCallStack_->setObjectName(QStringLiteral("lbCallStack"));
  layout()->addWidget(lbCallStack_);
  connect(lbCallStack_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const int row = lbCallStack_->row(item);
    if (row >= 0 && row < int(rows_.size()))
      emit FrameActivated(rows_[row].Routine, rows_[row].Line);
  });
  // Fires for selection by mouse and keyboard alike; row is -1 when the list has no current item.
  connect(lbCallStack_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0 && row < int(rows_.size())) emit FrameSelected(row);
  });
}

// The blocker keeps clear() and setCurrentRow(0) from emitting FrameSelected, so a refresh does
// not look like the user picking a frame. It silences the list widget's own signals; the items are
// still updated and painted.
void TfrmDebugCallStackFrame::ShowCallStack(std::vector<TCallStackRow> rows) {
  rows_ = std::move(rows);
  // The top frame, whose variables the window shows after a refresh.
  const QSignalBlocker quiet(lbCallStack_);
  lbCallStack_->clear();
  for (const TCallStackRow& row : rows_) lbCallStack_->addItem(row.Caption);
  if (!rows_.empty()) lbCallStack_->setCurrentRow(0);
}

TfrmDebugBreakpointsFrame::TfrmDebugBreakpointsFrame(QWidget* parent)
    : TDebugPanelFrame("TfrmDebugBreakpointsFrame", "Breakpoints", 17, parent),
      model_({QStringLiteral("Line"), QStringLiteral("Routine"), QStringLiteral("Statement"),
              QStringLiteral("Condition"), QStringLiteral("Passes")}) {
  model_.SetRightAligned(0);
  tvBreakpoints_ = AddTableView("tvBreakpoints", &model_);
  // Four widths for five columns: the last one, Passes, stretches over what is left.
  const int widths[] = {70, 100, 150, 100};
  for (int column = 0; column < 4; ++column) tvBreakpoints_->setColumnWidth(column, widths[column]);
  connect(&model_, &TDebugTextTableModel::CheckToggled, this, [this](int row, bool checked) {
    if (row < int(rows_.size())) emit EnabledToggled(rows_[row].Breakpoint, checked);
  });
  connect(tvBreakpoints_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const TBreakpointRow& row = rows_.at(index.row());
    emit BreakpointActivated(row.Breakpoint, row.Line);
  });
  menu_ = new QMenu(this);
  tvBreakpoints_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvBreakpoints_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    MenuForRow(tvBreakpoints_->indexAt(at).row())
        ->popup(tvBreakpoints_->viewport()->mapToGlobal(at));
  });
}

// As in the Watches menu, the actions hold a copy of the row, so a refresh does not redirect them.
// The copied Breakpoint is a pointer, handed on for the window to identify the breakpoint and not
// followed here.
QMenu* TfrmDebugBreakpointsFrame::MenuForRow(int row) {
  menu_->clear();
  if (row >= 0 && row < int(rows_.size())) {
    const TBreakpointRow shown = rows_[row];
    menu_->addAction(QStringLiteral("Delete"), this,
                     [this, shown] { emit DeleteAsked(shown.Breakpoint); });
    // The second argument is the wanted state: a row with Disabled true asks for enabled = true,
    // and the other way round.
    QAction* enabled = menu_->addAction(QStringLiteral("Enabled"), this, [this, shown] {
      emit EnabledToggled(shown.Breakpoint, shown.Disabled);
    });
    enabled->setCheckable(true);
    enabled->setChecked(!shown.Disabled);
    menu_->addAction(QStringLiteral("Properties"), this,
                     [this, shown] { emit PropertiesAsked(shown.Breakpoint); });
  }
  menu_->addSeparator();
  menu_->addAction(QStringLiteral("Delete All"), this, [this] { emit AllDeleted(); });
  menu_->addAction(QStringLiteral("Disable All"), this, [this] { emit AllEnabled(false); });
  menu_->addAction(QStringLiteral("Enable All"), this, [this] { emit AllEnabled(true); });
  return menu_;
}

// rows_ and the model are filled in the same order, for the handlers that look up rows_ by row.
// The box means enabled, the inverse of Disabled. Grey marks and images have to follow SetRows.
void TfrmDebugBreakpointsFrame::RefreshBreakpoints(std::vector<TBreakpointRow> rows) {
  rows_ = std::move(rows);
  std::vector<QStringList> cells;
  std::vector<bool> checks;
  std::vector<bool> greyed;
  std::vector<int> images;
  for (const TBreakpointRow& row : rows_) {
    cells.push_back({LineText(row.Line), row.Routine, row.Statement, row.Condition,
                     PassesText(row)});
    checks.push_back(!row.Disabled);
    greyed.push_back(row.Disabled);
    images.push_back(row.Disabled ? kDisabledBreakpointImage : kBreakpointImage);
  }
  model_.SetRows(std::move(cells), std::move(checks));
  model_.SetGreyedRows(std::move(greyed));
  model_.SetRowImages(std::move(images));
}

// 3 and 4 are the positions of Condition and Passes in the header list of model_. Hidden columns
// keep their cells, so nothing has to be filled again when they return.
void TfrmDebugBreakpointsFrame::SetColumnsShown(bool conditions, bool passes) {
  tvBreakpoints_->setColumnHidden(3, !conditions);
  tvBreakpoints_->setColumnHidden(4, !passes);
}

TfrmDebugMessagesFrame::TfrmDebugMessagesFrame(QWidget* parent)
    : TDebugPanelFrame("TfrmDebugMessagesFrame", "Messages", 20, parent),
      model_({QStringLiteral("Line"), QStringLiteral("Type"), QStringLiteral("Message")}) {
  model_.SetRightAligned(0);
  tvMessages_ = AddTableView("tvMessages", &model_);
  scroll_ = ScrollToBottomTimer(tvMessages_);
  tvMessages_->setColumnWidth(0, 40);
  // The kinds the debugger sends fit; a wider one widens the column when it comes.
  tvMessages_->setColumnWidth(1, TypeWidth(QStringLiteral("Exception")));
  tvMessages_->setColumnWidth(2, 320);
  auto* clear = new QAction(QStringLiteral("Clear Messages"), this);
  connect(clear, &QAction::triggered, this, [this] { Clear(); });
  tvMessages_->setContextMenuPolicy(Qt::ActionsContextMenu);
  tvMessages_->addAction(clear);
  connect(tvMessages_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const QString line = model_.Cell(index.row(), 0);
    // Messages without a statement and the notice about dropped messages have an empty line cell
    // and lead nowhere. Otherwise the shown line is turned back to 0-based: "5" gives 4.
    if (!line.isEmpty() && index.row() < int(routines_.size()))
      emit MessageActivated(routines_[index.row()], line.toInt() - 1);
  });
}

int TfrmDebugMessagesFrame::TypeWidth(const QString& kind) const {
  // With the cell's margins on both sides.
  const QFontMetrics metrics = tvMessages_->fontMetrics();
  return metrics.horizontalAdvance(kind) + 2 * metrics.averageCharWidth() + 8;
}

void TfrmDebugMessagesFrame::AddMessage(const TDebugMessageRow& message) {
  // Each kind is measured once. The column only ever widens, and only when a kind comes for the
  // first time, so a width the user sets is not undone by every message.
  if (kind_widths_.count(message.Kind) == 0) {
    const int width = TypeWidth(message.Kind);
    kind_widths_.emplace(message.Kind, width);
    if (width > tvMessages_->columnWidth(1)) tvMessages_->setColumnWidth(1, width);
  }
  model_.AppendRow({LineText(message.Line), message.Kind, message.Text});
  routines_.push_back(message.Routine);
  // The limit is kKeptMessages rows, plus one for the notice once it exists. If the limit were 3,
  // the fourth message turns row 0 into the notice and leaves the 3 newest below it; the fifth
  // makes 5 rows, more than 4, and row 1 goes. model_ and routines_ lose the same row, since a
  // double-click looks up routines_ by the row number.
  if (int(routines_.size()) > kKeptMessages + (dropped_ > 0 ? 1 : 0)) {
    // The oldest message goes; the first time, its row becomes the notice.
    if (dropped_ > 0) {
      model_.RemoveRow(1);
      routines_.erase(routines_.begin() + 1);
    } else {
      model_.SetCell(0, 0, {});
      model_.SetCell(0, 1, QStringLiteral("Messages"));
      // The notice belongs to no routine, so the pointer of the message it replaces is dropped.
      routines_.front() = nullptr;
    }
    ++dropped_;
    model_.SetCell(0, 2,
                   QStringLiteral("%1 older %2 dropped; the newest %3 are kept.")
                       .arg(dropped_)
                       .arg(dropped_ == 1 ? QStringLiteral("message") : QStringLiteral("messages"))
                       .arg(kKeptMessages));
  }
  StartOnce(*scroll_);
}

// dropped_ above 0 means that row 0 is the notice, so it has to return to 0 together with the
// rows; otherwise the next overflow would remove row 1 and write the notice over a real message.
// The measured kinds are kept, as the column keeps its width.
void TfrmDebugMessagesFrame::Clear() {
  model_.Clear();
  routines_.clear();
  dropped_ = 0;
}

}  // namespace quelmo
