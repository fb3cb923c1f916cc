/*
 * Drives the SQL editor window: pages of statement text, one dataset whose rows the grid shows,
 * parameters, history and messages, all on the connection a backend supplies. Init builds the
 * actions, then the layout that looks them up by name, then the dataset, and opens the backend
 * last; a connection that is not ready at once is reported later to ConnectDone. Buttons, menus
 * and shortcuts share the same QAction objects, whose handlers run through RunAction. Closing goes
 * through TryClose, which may refuse, and ShutDown then hands the dataset and any running job to
 * the backend.
 */
#include "app/sql/edit_sql_simple.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/application_images.h"
#include "app/base/grid_helpers.h"
#include "app/base/kx_help.h"
#include "app/base/memory_shortage.h"
#include "app/base/title_width.h"
#include "app/debug/debug_error_text.h"
#include "app/debug/debug_session.h"
#include "app/debug/debug_start_trigger.h"
#include "app/editor/param_values_cache.h"
#include "app/editor/syntax_editor.h"
#include "app/editor/syntax_memo.h"
#include "app/editor/syntax_memo_find.h"
#include "app/sql/query_params_frame.h"
#include "app/sql/sql_result_model.h"
#include "db/connection.h"
#include "db/connectivity_factory.h"
#include "db/cursor.h"
#include "db/dataset.h"
#include "db/transaction.h"
#include "foundation/assertion.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_interfaces.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {

namespace {

constexpr int kHelpContext = 3010;

// Name becomes the object name that Action() searches for; an empty Shortcut leaves the action
// without a key.
struct TActionSpec {
  const char* Name;
  const char* Caption;
  const char* Shortcut;
};

// Every action of the window, by name; the handlers are connected in BuildActions.
constexpr TActionSpec kActions[] = {
    {"aOpen", "Open", "Ctrl+O"},
    {"aSave", "Save", "Ctrl+S"},
    {"aSaveAs", "Save As...", "Ctrl+Alt+S"},
    {"aCommit", "Commit Transaction", "Ctrl+Alt+C"},
    {"aRollback", "Rollback Transaction", "Ctrl+Alt+R"},
    {"aRun", "Run", "F9"},
    {"aRunE", "Run", "Ctrl+E"},
    {"aPrepare", "Prepare", "Ctrl+F9"},
    {"aPrepareAtCursor", "Prepare Query At Cursor", "Ctrl+Shift+F9"},
    {"aInterrupt", "Interrupt", "Ctrl+F2"},
    {"aFirst", "First Record", "Ctrl+Home"},
    {"aPrior", "Previous", ""},
    {"aNext", "Next Record", ""},
    {"aLast", "Last Record", "Ctrl+End"},
    {"aInsert", "Insert Record", ""},
    {"aDelete", "Delete Record/Cancel Insert", ""},
    {"aRefresh", "Refresh", ""},
    {"aAddPage", "Add Page", "Ctrl+N"},
    {"aDeletePage", "Delete Page", "Ctrl+D"},
    {"aRenamePage", "Rename Page", ""},
    {"aFind", "Find...", "Ctrl+F"},
    {"aFindNext", "Find Next", "F3"},
    {"aGotoLine", "Goto Line Number", "Ctrl+G"},
};

// The size goes along with the data, so a zero byte inside the text does not cut it short.
QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The database name is read through backend_, because the parameter `backend` is empty once moved
// from. Members are initialised in the order of their declaration, so backend_ has to be declared
// before database_.
TfrmEditSQLSimple::TfrmEditSQLSimple(QWidget* owner, std::unique_ptr<TSqlEditorBackend> backend,
                                     IXNR_Schema* schema)
    : TfrmQuelmoForm(owner),
      backend_(std::move(backend)),
      database_(Utf8(backend_->Connection().GetDatabase())),
      model_(std::make_unique<TSqlResultModel>()),
      param_history_(std::make_unique<TParamValuesCache>()) {
  Init(schema);
}

TfrmEditSQLSimple::TfrmEditSQLSimple(QWidget* owner, TSqlEditorMode mode,
                                     TXNR_Connection& connection, IXNR_Schema* schema)
    : TfrmEditSQLSimple(owner,
                        MakeSqlEditorCopyBackend(connection, mode == TSqlEditorMode::RowPicking),
                        schema) {}

TfrmEditSQLSimple::TfrmEditSQLSimple(QWidget* owner, TDebugSession& session)
    : TfrmEditSQLSimple(owner, MakeSqlEditorSessionBackend(session), session.Schema()) {}

// The order matters: BuildLayout fetches actions that BuildActions must have made, AddPage needs
// the tab bar and the editor, and the backend's hooks reach into the parameters frame, the status
// panes and the actions. That is why Open comes last.
void TfrmEditSQLSimple::Init(IXNR_Schema* schema) {
  schema_ = schema;
  setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
  setProperty(kHelpContextProperty, kHelpContext);
  // Questions, messages and the choice of a file go through these function members, so the code
  // that needs an answer, such as TryClose, is not tied to the real boxes.
  Ask = [](const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageDlgDSA(text, type, buttons, 0);
  };
  Notify = [](const QString& text, TMsgDlgType type) { ShowMessageDSA(text, type); };
  ChooseFile = [this](bool save, QString& file, std::optional<TTextEncoding>& encoding) {
    return DefaultChooseFile(save, file, encoding);
  };
  find_ = std::make_unique<TSyntaxMemoFindDialog>();
  BuildActions();
  BuildLayout();
  find_->SetEditor(editor_);
  // Without a schema the editors are set up for schema type 0.
  SetupSyntaxMemo(schema ? schema->GetSchemaType() : 0, *editor_);
  SetupSyntaxMemo(schema ? schema->GetSchemaType() : 0, *history_editor_, false, false);
  // Ctrl+D is "Delete Page" here, not the editor's duplicate line.
  editor_->SendScintilla(QsciScintilla::SCI_CLEARCMDKEY,
                         static_cast<unsigned long>('D' + (QsciScintilla::SCMOD_CTRL << 16)));
  history_editor_->setReadOnly(true);
  AddPage();

  dataset_ = XNR_CreateDataset(backend_->Connection());
  dataset_->SetDescription("SQL Editor");
  dataset_->SetIndicatorFields(true);
  dataset_->SetTransaction(backend_->Transaction());
  dataset_->SetEditable(false);
  // The window listens to the dataset from here until ShutDown, which must take it off the list
  // before the dataset is given away.
  dataset_->AddListener(this);
  UpdateCaption();
  resize(900, 640);
  TSqlEditorHooks hooks;
  hooks.Connected =
      Guarded("connect", [this](std::exception_ptr error) { ConnectDone(std::move(error)); });
  hooks.PacketKnown =
      Guarded("take the server's settings", [this](std::uint64_t packet) { SetMaxPacket(packet); });
  hooks.StateChanged = Guarded("update the window", [this] { UpdateActions(); });
  // True means the connection can be used at once. False means it is still being made: connecting_
  // then stays set until the Connected hook calls ConnectDone, with an error or without.
  connected_ = backend_->Open(*this, std::move(hooks));
  connecting_ = !connected_;
  if (connecting_) status_pane_->setText(QStringLiteral("Connecting..."));
  UpdateActions();
}

// The limit is kept here and passed on to the parameters frame, so the layout must exist before
// the backend can report it.
void TfrmEditSQLSimple::SetMaxPacket(std::uint64_t packet) {
  max_packet_ = packet;
  parameters_->SetMaxAllowedPacket(packet);
}

// Does nothing more if TryClose has already shut the window down; otherwise the backend is told
// that the window is no longer live.
TfrmEditSQLSimple::~TfrmEditSQLSimple() {
  ShutDown(false);
}

// Runs once, whichever of TryClose and the destructor comes first. The grid's model lets go of the
// dataset and the window stops listening before the dataset moves to the backend, so neither is
// left attached to something the window no longer owns. Job 0 tells the backend that no statement
// is running.
void TfrmEditSQLSimple::ShutDown(bool live) {
  if (shut_down_) return;
  shut_down_ = true;
  model_->SetDataset(nullptr);
  if (dataset_) dataset_->RemoveListener(this);
  backend_->ShutDown(std::move(dataset_), running_ ? job_ : 0, live);
}

// Orders the rows by the primary key where there is one. A table t with the key columns a and b
// gives "select *", "from t" and "order by a, b" on three lines, with the names quoted as the
// schema sees fit. A relation that is not a table, or a table without a key, gets no "order by".
std::string TfrmEditSQLSimple::RowPickingSQL(IXNR_SchemaObject& relation) {
  std::string sql = "select * \r\nfrom " + relation.GetQualifiedName();
  auto* table = dynamic_cast<IXNR_Table*>(&relation);
  IXNR_PrimaryKeyConstraint* key = table ? table->GetPrimaryKey() : nullptr;
  IXNR_Schema* schema = relation.GetSchema();
  if (key == nullptr || schema == nullptr) return sql;
  std::string columns;
  for (const std::string& name : key->GetColumnNames()) {
    if (!columns.empty()) columns += ", ";
    columns += schema->QuoteIdentifier(name, "", false);
  }
  if (!columns.empty()) sql += "\r\norder by " + columns;
  return sql;
}

// Takes the row the dataset stands on; the caller must have moved it there. Names and Values run
// in parallel, one entry per field in the dataset's order.
TBrowsedRow TfrmEditSQLSimple::CurrentRow(const TXNR_Dataset& dataset) {
  TBrowsedRow row;
  for (int i = 0; i < dataset.GetFieldCount(); ++i) {
    row.Names.push_back(dataset.GetFieldName(i));
    row.Values.push_back(dataset.FieldAsVariant(i));
  }
  return row;
}

// Gives the trigger debugging dialog its way to this editor by setting a static function, so one
// call serves every such dialog opened afterwards.
void TfrmEditSQLSimple::InstallTriggerRowPicking() {
  TfrmDebugStartTrigger::BrowseWithSQLEditor =
      [](QWidget& owner, IXNR_Trigger& trigger, std::function<void(const TBrowsedRow&)> take) {
        IXNR_Relation* relation = trigger.GetRelation();
        // BrowseForRow asserts that there is a connection; checking first turns a trigger without
        // one into a message instead of a failed assertion.
        if (relation == nullptr || relation->GetSchema() == nullptr ||
            relation->GetSchema()->GetConnection() == nullptr) {
          ShowMessageDSA(QStringLiteral("The trigger's table is not connected."), mtError);
          return;
        }
        // The row is copied within the callback, while the editor still owns its dataset; after
        // closing, the dataset is gone from the window.
        BrowseForRow(&owner, *relation,
                     [take = std::move(take)](TXNR_Dataset& dataset) { take(CurrentRow(dataset)); });
      };
}

std::unique_ptr<TfrmEditSQLSimple> TfrmEditSQLSimple::CreateForRow(QWidget* owner,
                                                                   IXNR_SchemaObject& relation,
                                                                   TXNR_Connection& connection) {
  auto editor = std::make_unique<TfrmEditSQLSimple>(owner, TSqlEditorMode::RowPicking, connection,
                                                    relation.GetSchema());
  editor->SetSQLText(RowPickingSQL(relation));
  editor->editor_->setMinimumHeight(52);
  // The generated statement is not the user's edit. The mark is cleared after the text is set,
  // since a change of text sets it.
  editor->SetModified(false);
  // Only a request: showEvent or ConnectDone carries it out, whichever first finds the window both
  // shown and connected.
  editor->run_at_show_ = true;
  return editor;
}

// Blocks in exec() until the window closes. The callback is called from TryClose during that time,
// and only if the user agrees to use the row; the result tells whether that happened. The relation
// must belong to a connected schema.
bool TfrmEditSQLSimple::BrowseForRow(QWidget* owner, IXNR_SchemaObject& relation,
                                     TRowCallback callback) {
  Assert(static_cast<bool>(callback));
  IXNR_Schema* schema = relation.GetSchema();
  TXNR_Connection* connection = schema ? schema->GetConnection() : nullptr;
  Assert(connection != nullptr);
  std::unique_ptr<TfrmEditSQLSimple> editor = CreateForRow(owner, relation, *connection);
  editor->Callback = std::move(callback);
  editor->exec();
  return editor->RowAccepted();
}

// Makes an action for each entry of kActions and connects the handlers by name. Run is there twice
// because each entry has one key: F9 and Ctrl+E lead to the same RunQuery.
void TfrmEditSQLSimple::BuildActions() {
  for (const TActionSpec& spec : kActions) {
    auto* action = new QAction(QString::fromLatin1(spec.Caption), this);
    action->setObjectName(QString::fromLatin1(spec.Name));
    if (spec.Shortcut[0] != '\0')
      action->setShortcut(QKeySequence(QString::fromLatin1(spec.Shortcut)));
    // Together with addAction below, this makes the keys work wherever the focus is in the window,
    // even for actions that are on no toolbar.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    actions_.push_back(action);
  }
  // `what` is what running out of memory stops: "Not enough memory to <what>."
  auto on = [this](const char* name, const char* what, std::function<void()> handler) {
    // Action() throws for a name that is not in kActions, so a misspelt one shows as soon as a
    // window is made. `what` is kept as a bare pointer and read at each click, so it must be a
    // literal or another string that lives as long.
    connect(Action(QString::fromLatin1(name)), &QAction::triggered, this,
            [this, what, handler = std::move(handler)] {
              RunAction(QString::fromLatin1(what), handler);
            });
  };
  on("aOpen", "open the file", [this] { OpenFile(); });
  on("aSave", "save the file", [this] { SaveFile(false); });
  on("aSaveAs", "save the file", [this] { SaveFile(true); });
  on("aCommit", "commit the transaction", [this] { CommitTransaction(); });
  on("aRollback", "roll the transaction back", [this] { RollbackTransaction(); });
  on("aRun", kRunWhat, [this] { RunQuery(); });
  on("aRunE", kRunWhat, [this] { RunQuery(); });
  Action("aPrepare")->setCheckable(true);
  // The toggle follows the statement's state, never the click alone.
  on("aPrepare", "prepare the statement", [this] { TogglePrepare(false); });
  on("aPrepareAtCursor", "prepare the statement", [this] { TogglePrepare(true); });
  on("aInterrupt", "interrupt the statement", [this] { Interrupt(); });
  on("aFirst", "move to the row", [this] { FirstRecord(); });
  on("aPrior", "move to the row", [this] { PriorRecord(); });
  on("aNext", "move to the row", [this] { NextRecord(); });
  on("aLast", "move to the row", [this] { LastRecord(); });
  on("aRefresh", kRunWhat, [this] { RefreshQuery(); });
  on("aAddPage", "add a page", [this] { AddPage(); });
  on("aDeletePage", "delete the page", [this] { DeletePage(); });
  on("aFind", "find the text", [this] { Find(); });
  on("aFindNext", "find the text", [this] { FindNext(); });
  on("aGotoLine", "go to the line", [this] { GotoLine(); });
  on("aRenamePage", "rename the page", [this] { RenamePage(page_tabs_->currentIndex()); });
  // The result is read-only: rows are neither inserted nor deleted here.
  Action("aInsert")->setEnabled(false);
  Action("aDelete")->setEnabled(false);
}

// Stacks three parts: the top bar, the page area and the status bar. Only the page area is
// disabled during a statement, so whatever must stay usable then belongs outside it. The actions
// must exist already, and so must model_ and param_history_, which the grid and the parameters
// frame receive as plain pointers.
void TfrmEditSQLSimple::BuildLayout() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top_bar = new QToolBar(this);
  top_bar->addAction(Action("aOpen"));
  auto* save_button = new QToolButton(top_bar);
  save_button->setDefaultAction(Action("aSave"));
  // The button itself saves; its arrow opens the menu that also offers Save As.
  save_button->setPopupMode(QToolButton::MenuButtonPopup);
  auto* save_menu = new QMenu(save_button);
  save_menu->addAction(Action("aSave"));
  save_menu->addAction(Action("aSaveAs"));
  save_button->setMenu(save_menu);
  top_bar->addWidget(save_button);
  top_bar->addSeparator();
  top_bar->addAction(Action("aCommit"));
  top_bar->addAction(Action("aRollback"));
  top_bar->addSeparator();
  // Outside the page area, which is disabled while a statement runs.
  Action("aInterrupt")->setIcon(ApplicationImage(81));
  top_bar->addAction(Action("aInterrupt"));
  layout->addWidget(top_bar);

  // The "Single SQL" page: disabled as a whole while a statement runs.
  page_area_ = new QWidget(this);
  page_area_->setProperty(kHelpContextProperty, 2000);
  auto* page_layout = new QVBoxLayout(page_area_);
  page_layout->setContentsMargins(0, 0, 0, 0);
  page_layout->setSpacing(0);
  auto* run_bar = new QToolBar(page_area_);
  run_bar->addAction(Action("aRun"));
  run_bar->addAction(Action("aPrepare"));
  page_layout->addWidget(run_bar);

  auto* splitter = new QSplitter(Qt::Vertical, page_area_);
  auto* editor_box = new QWidget(splitter);
  auto* editor_layout = new QVBoxLayout(editor_box);
  editor_layout->setContentsMargins(0, 0, 0, 0);
  editor_layout->setSpacing(0);
  editor_ = new TSyntaxMemo(editor_box);
  editor_->setTabWidth(4);
  // With this policy the editor's own menu does not appear; the signal connected below builds ours
  // for each click.
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor_, &QWidget::customContextMenuRequested, this,
          Guarded("show the menu", [this](const QPoint& at) {
            QMenu menu(editor_);
            menu.addAction(Action("aRun"));
            menu.addSeparator();
            menu.addAction(Action("aCommit"));
            menu.addAction(Action("aRollback"));
            menu.addSeparator();
            menu.addAction(QStringLiteral("Cu&t"), editor_, &QsciScintilla::cut);
            menu.addAction(QStringLiteral("&Copy"), editor_, &QsciScintilla::copy);
            menu.addAction(QStringLiteral("&Paste"), editor_, &QsciScintilla::paste);
            menu.addSeparator();
            menu.addAction(Action("aFind"));
            menu.addAction(Action("aFindNext"));
            menu.addAction(Action("aGotoLine"));
            menu.addSeparator();
            menu.addAction(Action("aAddPage"));
            menu.addAction(Action("aDeletePage"));
            menu.exec(editor_->mapToGlobal(at));
          }));
  editor_layout->addWidget(editor_);
  page_tabs_ = new QTabBar(editor_box);
  page_tabs_->setShape(QTabBar::RoundedSouth);
  page_tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(page_tabs_, &QWidget::customContextMenuRequested, this,
          Guarded("show the menu", [this](const QPoint& at) {
            const int index = page_tabs_->tabAt(at);
            // A click beside the tabs hits no page, and there is nothing to rename.
            if (index < 0) return;
            QMenu menu(page_tabs_);
            // Renames the tab under the mouse, which need not be the current one. The action
            // itself always takes the current page, so only its caption is borrowed here.
            menu.addAction(Action("aRenamePage")->text(), this,
                           Guarded("rename the page", [this, index] { RenamePage(index); }));
            menu.exec(page_tabs_->mapToGlobal(at));
          }));
  editor_layout->addWidget(page_tabs_);

  bottom_tabs_ = new QTabWidget(splitter);
  auto* result_page = new QWidget;
  auto* result_layout = new QVBoxLayout(result_page);
  result_layout->setContentsMargins(0, 0, 0, 0);
  auto* row_bar = new QToolBar(result_page);
  for (const char* name : {"aFirst", "aPrior", "aNext", "aLast"}) row_bar->addAction(Action(name));
  row_bar->addSeparator();
  row_bar->addAction(Action("aInsert"));
  row_bar->addAction(Action("aDelete"));
  row_bar->addSeparator();
  row_bar->addAction(Action("aRefresh"));
  result_layout->addWidget(row_bar);
  grid_ = new QTableView(result_page);
  grid_->setModel(model_.get());
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  InitGridViewOptions(grid_);
  // Must follow setModel, which gives the view a new selection model; a connection made earlier
  // would stay with the old one.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          Guarded("move to the row", [this](const QModelIndex& current, const QModelIndex&) {
            // A row of the grid is the dataset's row of the same number, so selecting one moves
            // the dataset too. The index is invalid when no row is current, for example after the
            // model is reset.
            if (current.isValid()) MoveTo(static_cast<std::size_t>(current.row()));
          }));
  // In a window that picks rows, a double click is a request to close; TryClose then asks whether
  // to use the row. In other windows it does nothing.
  connect(grid_, &QAbstractItemView::doubleClicked, this, Guarded("take the row", [this] {
            if (backend_->PicksRows()) TryClose();
          }));
  result_layout->addWidget(grid_);
  bottom_tabs_->addTab(result_page, QStringLiteral("Result"));
  parameters_ = new TfrmEditQueryParamsFrame(bottom_tabs_, param_history_.get());
  bottom_tabs_->addTab(parameters_, QStringLiteral("Parameters"));

  auto* history_page = new QWidget;
  auto* history_layout = new QVBoxLayout(history_page);
  history_layout->setContentsMargins(0, 0, 0, 0);
  no_duplicates_ = new QCheckBox(QStringLiteral("No duplicate history items"), history_page);
  connect(no_duplicates_, &QCheckBox::toggled, this,
          Guarded("list the history", [this] { RebuildShownHistory(); }));
  history_layout->addWidget(no_duplicates_);
  auto* history_split = new QSplitter(Qt::Vertical, history_page);
  // The items stand in the order of shown_history_, and the handlers below use an item's position
  // as the index into it. Code that changes one must change the other.
  history_list_ = new QTreeWidget(history_split);
  history_list_->setRootIsDecorated(false);
  history_list_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Statement")});
  history_list_->setColumnWidth(0, 32);
  connect(history_list_, &QTreeWidget::currentItemChanged, this,
          Guarded("show the statement", [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
            // With no current item the index is -1, and the preview is emptied.
            const int index = item ? history_list_->indexOfTopLevelItem(item) : -1;
            // A read-only editor takes no text, not even ours.
            history_editor_->setReadOnly(false);
            history_editor_->SetTextBytes(index >= 0 ? shown_history_[index] : std::string());
            history_editor_->setReadOnly(true);
          }));
  connect(history_list_, &QTreeWidget::itemDoubleClicked, this,
          Guarded("take the statement from the history", [this](QTreeWidgetItem* item, int) {
            const int index = history_list_->indexOfTopLevelItem(item);
            // Replaces the whole text of the current page. It counts as an edit, so the page is
            // marked modified.
            if (index >= 0) editor_->setText(Utf8(shown_history_[index]));
          }));
  history_editor_ = new TSyntaxMemo(history_split);
  history_layout->addWidget(history_split);
  bottom_tabs_->addTab(history_page, QStringLiteral("History"));
  // Connected after the three tabs are added, because adding the first one already raises
  // currentChanged. The page is compared as a widget, so the order of the tabs may change without
  // touching this.
  connect(bottom_tabs_, &QTabWidget::currentChanged, this,
          Guarded("list the parameter history", [this](int index) {
            if (bottom_tabs_->widget(index) == parameters_) parameters_->FillHistoryView();
          }));

  messages_ = new QPlainTextEdit(splitter);
  messages_->setReadOnly(true);
  messages_->setMinimumHeight(40);
  // The statement and the result share the height; the messages keep a few lines.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  splitter->setStretchFactor(2, 0);
  splitter->setSizes({200, 300, 60});
  page_layout->addWidget(splitter);
  // The stretch of 1 gives the page area all the height that the bars above and below leave.
  layout->addWidget(page_area_, 1);

  auto* status = new QStatusBar(this);
  caret_pane_ = new QLabel(status);
  caret_pane_->setMinimumWidth(62);
  modified_pane_ = new QLabel(status);
  modified_pane_->setMinimumWidth(60);
  rows_pane_ = new QLabel(status);
  status_pane_ = new QLabel(status);
  status->addWidget(caret_pane_);
  status->addWidget(modified_pane_);
  status->addWidget(rows_pane_);
  status->addWidget(status_pane_, 1);
  layout->addWidget(status);

  connect(editor_, &QsciScintilla::cursorPositionChanged, this,
          Guarded("show the caret's place", [this] { ShowCaretPos(); }));
  // Putting another page's text into the editor raises textChanged as well; the flag keeps a mere
  // switch from marking the page modified.
  connect(editor_, &QsciScintilla::textChanged, this, Guarded("mark the page modified", [this] {
            if (!switching_pages_) SetModified(true);
          }));
  // The signal carries only the new index, so shown_page_ supplies the page being left. The first
  // AddPage comes through here too, since a tab added to an empty bar becomes current.
  connect(page_tabs_, &QTabBar::currentChanged, this,
          Guarded("switch the page", [this](int index) { SwitchPage(shown_page_, index); }));
}

// Never answers null: an unknown name throws, so callers use the result unchecked.
QAction* TfrmEditSQLSimple::Action(const QString& name) const {
  for (QAction* action : actions_) {
    if (action->objectName() == name) return action;
  }
  throw EAssertionFailed("No action " + name.toStdString());
}

// A null error means success. The flags are set before UpdateActions and the signal, so both see
// the settled state. ConnectSettled is emitted after a failure as well.
void TfrmEditSQLSimple::ConnectDone(std::exception_ptr error) {
  connecting_ = false;
  connected_ = error == nullptr;
  if (error) {
    status_pane_->clear();
    ShowMessages(ErrorText(error), true);
  } else {
    status_pane_->setText(QStringLiteral("Connected"));
  }
  UpdateActions();
  emit ConnectSettled();
  // A window not shown yet keeps the request, and showEvent runs the statement. Clearing the flag
  // before the run makes sure it happens only once.
  if (connected_ && run_at_show_ && isVisible()) {
    run_at_show_ = false;
    RunAction(QString::fromLatin1(kRunWhat), [this] { RunQuery(); });
  }
}

void TfrmEditSQLSimple::showEvent(QShowEvent* event) {
  TfrmQuelmoForm::showEvent(event);
  UpdateCaption();
  // The table's rows appear at once; a copy still connecting runs them when connected.
  if (run_at_show_ && connected_) {
    run_at_show_ = false;
    // Queued, so the statement starts from the event loop after the show event has been handled.
    // With `this` as the context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
      RunAction(QString::fromLatin1(kRunWhat), [this] { RunQuery(); });
    });
  }
}

// The one way to close the window by its frame, by Esc or by a double click on a row. It answers
// false, and leaves the window open, while a statement runs or when the question about modified
// pages is not settled.
bool TfrmEditSQLSimple::TryClose() {
  if (running_) {
    Notify(QStringLiteral("A statement is running. Cannot close this SQL Editor."), mtWarning);
    return false;
  }
  if (!AskToSaveModifiedPages()) return false;
  row_accepted_ = false;
  // The question makes sense only with a result in the grid and at least one row in it; an empty
  // result closes without asking.
  if (backend_->PicksRows() && model_->Dataset() != nullptr && dataset_->GetRecordCount() > 0) {
    const TModalResult answer = Ask(QStringLiteral("Use currently selected row as data?"),
                                    mtConfirmation, {mbYes, mbNo, mbCancel});
    if (answer == mrYes) {
      // Called before ShutDown, while the dataset is still the window's and stands on the selected
      // row.
      if (Callback) Callback(*dataset_);
      row_accepted_ = true;
    }
  }
  // The base class's done() is called by name and not reject(), which is overridden to come back
  // to TryClose. It also sets the result that exec() returns.
  QDialog::done(row_accepted_ ? QDialog::Accepted : QDialog::Rejected);
  // A copy's transaction and connection end now, the window live meanwhile.
  ShutDown(true);
  return true;
}

// The event is always ignored so that Qt does not close the window on its own; if TryClose agrees,
// it ends the dialog itself. The trailing parentheses call the guarded function right away.
void TfrmEditSQLSimple::closeEvent(QCloseEvent* event) {
  event->ignore();
  Guarded("close the window", [this] { TryClose(); })();
}

// QDialog calls this for Esc, so that key gets the same questions as the close button.
void TfrmEditSQLSimple::reject() {
  Guarded("close the window", [this] { TryClose(); })();
}

void TfrmEditSQLSimple::Find() {
  find_->SetEditor(editor_);
  find_->Execute();
}

void TfrmEditSQLSimple::FindNext() {
  find_->SetEditor(editor_);
  find_->FindNext();
}

// The editor counts lines from 0 and the user from 1: a caret on line index 4 is offered as 5, and
// an entry of 12 moves to index 11. AskLineNumber, if set, takes the dialog's place.
void TfrmEditSQLSimple::GotoLine() {
  const int lines = editor_->lines();
  int line_from, index;
  editor_->getCursorPosition(&line_from, &index);
  int line = line_from + 1;
  bool ok = false;
  if (AskLineNumber) {
    ok = AskLineNumber(line, lines);
  } else {
    // Owned by the window, which may go while the dialog is up (then so does the dialog).
    QPointer<QInputDialog> dialog = new QInputDialog(this);
    dialog->setWindowTitle(QStringLiteral("Goto Line Number"));
    dialog->setLabelText(QStringLiteral("Enter new line number:"));
    dialog->setIntRange(1, lines);
    dialog->setIntValue(line);
    // The prompt alone makes the window narrower than its title. The dialog's layout sets the
    // window's limits from its parts, so the prompt is widened.
    if (auto* prompt = dialog->findChild<QLabel*>())
      prompt->setMinimumWidth(TitleFitWidth(*dialog));
    ok = dialog->exec() == QDialog::Accepted;
    // The pointer is null if the window was destroyed while the dialog was up. No member may be
    // touched after that, so the method leaves at once.
    if (!dialog) return;
    line = dialog->intValue();
    delete dialog;
  }
  if (!ok) return;
  // The dialog keeps to its range, but AskLineNumber need not: with 40 lines, 99 becomes 40 and 0
  // becomes 1.
  line = std::clamp(line, 1, lines);
  editor_->setCursorPosition(line - 1, 0);
  editor_->ensureLineVisible(line - 1);
  editor_->setFocus();
}

// Handles events while it waits, since the end of a connect or a statement can only take effect if
// they are processed. User input is handled as well, so the window's state may change meanwhile.
// The state is checked before the deadline: an idle window answers true even with a timeout of 0,
// and a timeout of -1 never expires.
bool TfrmEditSQLSimple::WaitIdle(int timeout_ms) {
  QDeadlineTimer deadline(timeout_ms);
  while (running_ || connecting_) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

}  // namespace quelmo
