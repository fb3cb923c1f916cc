/*
 * A modal dialog that collects what is needed to debug a trigger: the operation that fires it and
 * the old and new row values. LoadTrigger fills the operation box and both grids from the trigger,
 * and OperationChanged then shows the grids that apply to the chosen operation. Values are typed
 * in, copied between the grids by CopyValues, or taken from a browsed row. Both browsing routes
 * set TargetGrid first and end in TakeRowValues, which writes to whatever grid it names. Execute
 * ties this together and hands back the operation when the dialog is accepted.
 */
#include "app/debug/debug_start_trigger.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/application_images.h"
#include "app/base/help_contexts.h"
#include "app/base/memory_shortage.h"
#include "app/base/kx_help.h"
#include "app/debug/value_rows_view.h"
#include "schema/interface_list.h"
#include "schema/order_by_clause.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_relation_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {
namespace {

constexpr int kSQLEditorImage = 65;
constexpr int kBrowseImage = 38;
constexpr int kCopyImage = 39;

// Adding the grid and buttons to the box's layout reparents them to the box, whatever parent they
// were created with. The box itself has no parent until the constructor adds it to the splitter.
QGroupBox* ValueBox(const QString& banner, TValueRowsView* grid,
                    std::initializer_list<QToolButton*> buttons) {
  auto* box = new QGroupBox(banner);
  auto* layout = new QHBoxLayout(box);
  layout->addWidget(grid);
  auto* tools = new QVBoxLayout;
  for (QToolButton* button : buttons) tools->addWidget(button);
  tools->addStretch();
  layout->addLayout(tools);
  return box;
}

QToolButton* ToolButton(int image, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(ApplicationImage(image));
  button->setToolTip(hint);
  return button;
}

}  // namespace

// Shared by all instances and read in the constructor to enable the two SQL editor buttons, so it
// has to be set before a dialog is created.
std::function<void(QWidget&, IXNR_Trigger&, std::function<void(const TBrowsedRow&)>)>
    TfrmDebugStartTrigger::BrowseWithSQLEditor;

// Members are initialised in the order the class declares them, not in the order listed here; the
// views take the grids as arguments, so the grids have to be declared first.
TfrmDebugStartTrigger::TfrmDebugStartTrigger(QWidget* owner)
    : TfrmQuelmoForm(owner),
      cbFireTiming(new QComboBox(this)),
      cbFireOperation(new QComboBox(this)),
      OldGrid(new TValueRowsModel(QStringLiteral("Column"), QStringLiteral("Value"), false, this)),
      NewGrid(new TValueRowsModel(QStringLiteral("Column"), QStringLiteral("Value"), false, this)),
      OldView(new TValueRowsView(OldGrid, this)),
      NewView(new TValueRowsView(NewGrid, this)),
      btnCopyToOld(ToolButton(kCopyImage, QStringLiteral("Copy new values"), this)),
      btnCopyToNew(ToolButton(kCopyImage, QStringLiteral("Copy old values"), this)),
      btnBrowseOld(ToolButton(kBrowseImage, QStringLiteral("Browse Table for Data"), this)),
      btnBrowseNew(ToolButton(kBrowseImage, QStringLiteral("Browse Table for Data"), this)),
      btnSQLEditorOld(
          ToolButton(kSQLEditorImage, QStringLiteral("SQL Editor to browse for values"), this)),
      btnSQLEditorNew(
          ToolButton(kSQLEditorImage, QStringLiteral("SQL Editor to browse for values"), this)) {
  setObjectName(QStringLiteral("frmDebugStartTrigger"));
  setWindowTitle(QStringLiteral("Debug Trigger Details"));
  setProperty(kHelpContextProperty, kHelpTriggerDetails);
  setMinimumSize(562, 455);
  // LoadTrigger selects by index, so Before must stay 0 and After 1. The box only displays the
  // trigger's timing and is therefore disabled.
  cbFireTiming->addItems({QStringLiteral("Before"), QStringLiteral("After")});
  cbFireTiming->setEnabled(false);
  auto* choices = new QFormLayout;
  choices->addRow(QStringLiteral("Fire timing"), cbFireTiming);
  choices->addRow(QStringLiteral("Fire operation"), cbFireOperation);
  old_box_ = ValueBox(QStringLiteral("Old Values"), OldView,
                      {btnSQLEditorOld, btnBrowseOld, btnCopyToOld});
  new_box_ = ValueBox(QStringLiteral("New Values"), NewView,
                      {btnSQLEditorNew, btnBrowseNew, btnCopyToNew});
  ShowBrowser = BrowseForRowValues;
  // The handlers below look up Notify and ShowBrowser when they run, so replacing either after
  // construction takes effect.
  Notify = [](const QString& text, TMsgDlgType type) { ShowMessageDSA(text, type); };
  btnSQLEditorOld->setEnabled(static_cast<bool>(BrowseWithSQLEditor));
  btnSQLEditorNew->setEnabled(static_cast<bool>(BrowseWithSQLEditor));
  // A shortage of memory in an action is told as an error.
  auto tell = [this](const QString& text) { Notify(text, mtError); };
  const QString browse = QStringLiteral("browse the table");
  connect(btnBrowseOld, &QToolButton::clicked, this,
          WithinMemory(browse, tell, [this] { BrowseTableForValues(OldGrid); }));
  connect(btnBrowseNew, &QToolButton::clicked, this,
          WithinMemory(browse, tell, [this] { BrowseTableForValues(NewGrid); }));
  // The callback holds this and no grid of its own: a row lands in the grid TargetGrid names when
  // it arrives, and the callback may only be called while the dialog exists.
  auto sql_editor = [this](TValueRowsModel* target) {
    if (!BrowseWithSQLEditor || trigger_ == nullptr) return;
    TargetGrid = target;
    BrowseWithSQLEditor(*this, *trigger_, [this](const TBrowsedRow& row) { TakeRowValues(row); });
    raise();
  };
  // The slots keep copies of sql_editor and tell, because both are locals that end with the
  // constructor.
  connect(btnSQLEditorOld, &QToolButton::clicked, this,
          WithinMemory(browse, tell, [sql_editor, this] { sql_editor(OldGrid); }));
  connect(btnSQLEditorNew, &QToolButton::clicked, this,
          WithinMemory(browse, tell, [sql_editor, this] { sql_editor(NewGrid); }));
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(old_box_);
  splitter->addWidget(new_box_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this,
          WithinMemory(QStringLiteral("keep the values"), tell, [this] { accept(); }));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(splitter, 1);
  refusal_ = new QLabel(this);
  refusal_->setObjectName(QStringLiteral("lblRefusal"));
  refusal_->setWordWrap(true);
  refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
  refusal_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  refusal_->hide();
  layout->addWidget(refusal_);
  layout->addWidget(buttons);
  resize(554, 430);
  connect(
      cbFireOperation, &QComboBox::currentIndexChanged, this,
      WithinMemory(QStringLiteral("change the operation"), tell, [this] { OperationChanged(); }));
  const QString copy = QStringLiteral("copy the values");
  connect(btnCopyToOld, &QToolButton::clicked, this,
          WithinMemory(copy, tell, [this] { CopyValues(*NewGrid, *OldGrid); }));
  connect(btnCopyToNew, &QToolButton::clicked, this,
          WithinMemory(copy, tell, [this] { CopyValues(*OldGrid, *NewGrid); }));
}

// A negative row passes -1 to both grids, hides the label and leaves the focus alone; grid is then
// never dereferenced. Otherwise only the named grid gets the row, and its value cell is made
// current for correction.
void TfrmDebugStartTrigger::ShowRefusal(TValueRowsModel* grid, int row, const QString& error) {
  for (TValueRowsModel* each : {OldGrid, NewGrid})
    each->MarkRefused(each == grid ? row : -1, error);
  refusal_->setText(error);
  refusal_->setVisible(row >= 0);
  if (row < 0) return;
  TValueRowsView* view = grid == OldGrid ? OldView : NewView;
  view->setCurrentIndex(grid->index(row, TValueRowsModel::kValueColumn));
  view->setFocus();
}

QString TfrmDebugStartTrigger::RefusalText() const {
  // isHidden looks at the label's own flag. isVisible would also be false while the dialog is not
  // on screen, and the text would be lost.
  return refusal_->isHidden() ? QString() : refusal_->text();
}

// On cancel the caller's operation is left untouched. The trigger must not be null, since
// LoadTrigger dereferences it at once.
bool TfrmDebugStartTrigger::Execute(IXNR_Trigger* trigger, int& operation) {
  LoadTrigger(trigger);
  if (exec() != QDialog::Accepted) return false;
  operation = Operation();
  return true;
}

void TfrmDebugStartTrigger::LoadTrigger(IXNR_Trigger* trigger) {
  trigger_ = trigger;
  const TXNR_TriggerTiming timing = trigger->GetTiming();
  cbFireTiming->setCurrentIndex((timing & kTriggerBefore) != 0 ? 0 : 1);
  const TXNR_TriggerEvent event = trigger->GetEvent();
  {
    // Clearing and refilling would emit currentIndexChanged and run OperationChanged on a
    // half-filled list, so signals stay blocked until the block ends.
    const QSignalBlocker quiet(cbFireOperation);
    cbFireOperation->clear();
    if ((event & kTriggerInsert) != 0)
      cbFireOperation->addItem(QStringLiteral("Insert"), kTriggerOperationInsert);
    if ((event & kTriggerUpdate) != 0)
      cbFireOperation->addItem(QStringLiteral("Update"), kTriggerOperationUpdate);
    if ((event & kTriggerDelete) != 0)
      cbFireOperation->addItem(QStringLiteral("Delete"), kTriggerOperationDelete);
    // A trigger on insert and update leaves two items to choose from, with Insert preselected; one
    // on delete alone leaves a single item and a disabled box.
    cbFireOperation->setEnabled(cbFireOperation->count() > 1);
    cbFireOperation->setCurrentIndex(0);
  }
  OldGrid->ClearRows();
  NewGrid->ClearRows();
  if (IXNR_Relation* relation = trigger->GetRelation()) {
    TXNR_InterfaceList* columns = relation->GetColumns();
    for (int i = 0; columns != nullptr && i < columns->Count(); ++i) {
      auto* column = Supports<IXNR_Column>(columns->GetItem(i));
      if (column == nullptr) continue;
      OldGrid->AddRow(column->GetName(), column->GetDatatypeText(), column->GetDatatype());
      // Computed columns get an old row only. With columns id, total (computed) and qty, qty is
      // row 2 in the old grid but row 1 in the new one.
      if (!column->IsComputed())
        NewGrid->AddRow(column->GetName(), column->GetDatatypeText(), column->GetDatatype());
    }
  }
  // Needed even though the index was just set, because the blocked signals did not trigger it.
  OperationChanged();
}

int TfrmDebugStartTrigger::Operation() const {
  // An empty box has no current data, which gives 0.
  return cbFireOperation->currentData().toInt();
}

// An insert has no old row and a delete no new one; copying needs both, so it is enabled for an
// update only. A hidden grid keeps its rows.
void TfrmDebugStartTrigger::OperationChanged() {
  const int operation = Operation();
  old_box_->setVisible(operation != kTriggerOperationInsert);
  new_box_->setVisible(operation != kTriggerOperationDelete);
  btnCopyToOld->setEnabled(operation == kTriggerOperationUpdate);
  btnCopyToNew->setEnabled(operation == kTriggerOperationUpdate);
}

void TfrmDebugStartTrigger::CopyValues(const TValueRowsModel& source, TValueRowsModel& target) {
  for (int row = 0; row < source.rowCount(); ++row) {
    const TValueRow value = source.Row(row);
    // Matched by name because the row numbers of the grids can differ. A computed column is not
    // found in the new grid and is skipped; in the other direction its old row keeps its value.
    const int at = target.FindRow(value.Name);
    if (at < 0) continue;
    if (value.Taken) {
      target.TakeValue(at, *value.Taken);
    } else {
      target.SetRow(at, value.Value, value.IsNull);
    }
  }
}

// Dereferences the trigger and its relation untested; BrowseTableForValues checks both before it
// calls this.
std::string TfrmDebugStartTrigger::BrowseSQL() const {
  IXNR_Relation* relation = trigger_->GetRelation();
  return "select * from " + relation->GetQuotedName() + " " +
         GetOrderByClause(relation, false);
}

void TfrmDebugStartTrigger::BrowseTableForValues(TValueRowsModel* target) {
  IXNR_Schema* schema = trigger_ != nullptr ? trigger_->GetSchema() : nullptr;
  TXNR_Connection* connection = schema != nullptr ? schema->GetConnection() : nullptr;
  // A null trigger leaves connection null too, so the first test ends the condition before
  // trigger_ is dereferenced.
  if (connection == nullptr || trigger_->GetRelation() == nullptr) {
    Notify(QStringLiteral("The trigger's table is not connected."), mtError);
    return;
  }
  // The table by name, so the browser can page by its key.
  TfrmDebugBrowseForRowValues browser(this, *connection, BrowseSQL(),
                                      {schema->GetName(), trigger_->GetRelation()->GetName()});
  if (!ShowBrowser(browser)) return;
  // Set only after a row was chosen, so cancelling the browser leaves the earlier target in place.
  TargetGrid = target;
  TakeRowValues(browser.SelectedRow());
}

// Works in two passes: every grid row is matched to a field before any value is written, so a
// missing column leaves the grid as it was. Columns of the browsed row that the grid lacks are
// ignored.
bool TfrmDebugStartTrigger::TakeRowValues(const TBrowsedRow& row) {
  if (TargetGrid == nullptr) return false;
  // Ignores case and takes the first match, or gives -1.
  auto field = [&](const std::string& name) -> int {
    for (std::size_t i = 0; i < row.Names.size(); ++i)
      if (QString::fromStdString(row.Names[i])
              .compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
        return static_cast<int>(i);
    return -1;
  };
  std::vector<int> fields;
  for (int at = 0; at < TargetGrid->rowCount(); ++at) {
    const std::string name = TargetGrid->Row(at).Name;
    fields.push_back(field(name));
    if (fields.back() < 0) {
      Notify(QStringLiteral("The row has no column \"%1\"; the table may have changed since it "
                            "was loaded. No value was taken.")
                 .arg(QString::fromStdString(name)),
             mtError);
      return false;
    }
  }
  // fields runs parallel to the grid rows: for a grid of id, qty and a row named QTY, ID it is 1,
  // 0, so id takes Values[1]. This relies on Values having an entry for each name.
  for (int at = 0; at < TargetGrid->rowCount(); ++at) TargetGrid->TakeValue(at, row.Values[fields[at]]);
  return true;
}

std::vector<TValueRow> TfrmDebugStartTrigger::RowsOf(const TValueRowsModel& grid) {
  std::vector<TValueRow> rows;
  for (int row = 0; row < grid.rowCount(); ++row) rows.push_back(grid.Row(row));
  return rows;
}

}  // namespace quelmo
