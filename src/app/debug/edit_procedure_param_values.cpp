/*
 * A modal dialog for entering a routine's parameter values, with a history of earlier entries that
 * can be loaded from and saved to disk. The rows and the history list belong to the embedded
 * frame; this class adds the file tools, the refusal label and the buttons. OK and Save both post
 * the open cell editor and then copy the rows into the history. File errors and memory shortages
 * are reported through Notify, and the dialog stays open.
 */
#include "app/debug/edit_procedure_param_values.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <iterator>

#include "app/base/application_images.h"
#include "app/base/edition_specific.h"
#include "app/base/help_contexts.h"
#include "app/base/memory_shortage.h"
#include "app/base/kx_help.h"
#include "app/debug/edit_procedure_param_values_frame.h"
#include "app/debug/value_rows_view.h"
#include "app/editor/param_values_cache.h"
#include "schema/schema_container_interfaces.h"
#include "schema/schema_routine_interfaces.h"

namespace quelmo {
namespace {

constexpr int kLoadImage = 8;
constexpr int kSaveImage = 41;
// The extension must match the one AskFile appends.
const QString kHistoryFilter = QStringLiteral("Parameter Values History (*.pvh)");

// The singular name its schema gives the object type ("Procedure"), or the fallback.
QString TypeName(IXNR_SchemaObject& routine, TXNR_ObjectType type, const char* fallback) {
  // A routine without a schema, or a schema with an empty name for the type, falls through to the
  // fallback.
  if (IXNR_Schema* schema = routine.GetSchema()) {
    const std::string name = schema->GetObjectTypeName(type, false);
    if (!name.empty()) return QString::fromStdString(name);
  }
  return QString::fromLatin1(fallback);
}

QToolButton* ToolButton(int image, const QString& hint, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(ApplicationImage(image));
  button->setToolTip(hint);
  return button;
}

}  // namespace

// Differs from CreateForFunction only in the object type and the fallback word, which together
// make up the window title.
std::unique_ptr<TfrmEditProcedureParamValues> TfrmEditProcedureParamValues::CreateForProcedure(
    QWidget* owner, TParamValuesCache* history, IXNR_StoredProcedure* procedure,
    IXNR_BaseInterface* second) {
  return std::unique_ptr<TfrmEditProcedureParamValues>(new TfrmEditProcedureParamValues(
      owner, history, procedure, TXNR_ObjectType::Procedure, "Procedure", second));
}

std::unique_ptr<TfrmEditProcedureParamValues> TfrmEditProcedureParamValues::CreateForFunction(
    QWidget* owner, TParamValuesCache* history, IXNR_StoredFunction* function,
    IXNR_BaseInterface* second) {
  return std::unique_ptr<TfrmEditProcedureParamValues>(new TfrmEditProcedureParamValues(
      owner, history, function, TXNR_ObjectType::Function, "Function", second));
}

// The frame takes history_, and history_ may point to owned_history_. Members are initialised in
// the order of their declaration, so the class has to declare these three as owned_history_,
// history_, frame_. A null `history` gives the dialog a private one that is gone when it closes.
TfrmEditProcedureParamValues::TfrmEditProcedureParamValues(
    QWidget* owner, TParamValuesCache* history, IXNR_SchemaObject* routine, TXNR_ObjectType type,
    const char* fallback_type_name, IXNR_BaseInterface* second)
    : TfrmQuelmoForm(owner),
      btnLoad(ToolButton(kLoadImage, QStringLiteral("Load Param Values from Disk"), this)),
      btnSave(ToolButton(kSaveImage, QStringLiteral("Save Parameter Values to Disk"), this)),
      owned_history_(history == nullptr ? std::make_unique<TParamValuesCache>() : nullptr),
      history_(history != nullptr ? history : owned_history_.get()),
      second_(second),
      frame_(new TfrmEditProcedureParamValuesFrame(this, routine, history_)),
      refusal_(new QLabel(this)) {
  setObjectName(QStringLiteral("frmEditProcedureParamValues"));
  setWindowTitle(
      QStringLiteral("Edit %1 Parameters").arg(TypeName(*routine, type, fallback_type_name)));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setMinimumHeight(353);
  setProperty(kHelpContextProperty, kHelpParameterValues);
  // Notify and ChooseFile are defaults that can be replaced after construction; the handlers below
  // look them up at the time of the click.
  Notify = [](const QString& text, TMsgDlgType type) { ShowMessageDSA(text, type); };
  ChooseFile = [this](bool save) { return AskFile(save); };
  refusal_->setObjectName(QStringLiteral("lblRefusal"));
  refusal_->setWordWrap(true);
  refusal_->setStyleSheet(QStringLiteral("color: #b00000"));
  refusal_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Hidden until ShowRefusal gets a row of 0 or more.
  refusal_->hide();
  auto* tools = new QHBoxLayout;
  tools->addWidget(btnLoad);
  tools->addWidget(btnSave);
  tools->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnLoad, &QToolButton::clicked, this,
          WithinMemory(QStringLiteral("load the values"), TellShortage(), [this] {
            // An empty name means the file dialog was cancelled, and the history stays as it is.
            const QString file = ChooseFile(false);
            if (!file.isEmpty()) LoadValuesFromDisk(file.toStdString());
          }));
  connect(btnSave, &QToolButton::clicked, this,
          WithinMemory(QStringLiteral("save the values"), TellShortage(), [this] {
            // Comes first so that a cell still being edited is in the rows before they are copied.
            frame_->PostEditor();
            StoreValuesInHistory();
            // The history has just changed, so the list is filled again before the file dialog
            // opens over it.
            frame_->FillHistoryView();
            // Cancelling the file dialog keeps the new entry.
            const QString file = ChooseFile(true);
            if (!file.isEmpty()) SaveValuesToDisk(file.toStdString());
          }));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tools);
  layout->addWidget(frame_, 1);
  layout->addWidget(refusal_);
  layout->addWidget(buttons);
  resize(560, 400);
  // Typing goes into the first value cell at once (current since the rows were made); Tab
  // walks the values, then the history, the buttons and the file tools.
  QWidget* order[] = {frame_->Grid(), frame_->lvHistory, frame_->btnDeleteHistory,
                      buttons->button(QDialogButtonBox::Ok),
                      buttons->button(QDialogButtonBox::Cancel), btnLoad, btnSave};
  // Links each widget to the one before it, hence the start at 1: seven widgets make six links.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  frame_->Grid()->setFocus();
}

TfrmEditProcedureParamValues::~TfrmEditProcedureParamValues() = default;

// Answers an empty name on Cancel, which leaves the remembered folder alone.
QString TfrmEditProcedureParamValues::AskFile(bool save) {
  const QString file =
      save ? QFileDialog::getSaveFileName(this, {}, GetLastUsedFolder(), kHistoryFilter)
           : QFileDialog::getOpenFileName(this, {}, GetLastUsedFolder(), kHistoryFilter);
  if (file.isEmpty()) return file;
  SetLastUsedFolder(file);
  // "values" becomes "values.pvh", while "VALUES.PVH" is kept because case is ignored. A file
  // being opened keeps its name as chosen.
  if (save && !file.endsWith(QLatin1String(".pvh"), Qt::CaseInsensitive))
    return file + QStringLiteral(".pvh");
  return file;
}

TParamValuesDatasource& TfrmEditProcedureParamValues::Rows() const {
  return frame_->Datasource();
}

int TfrmEditProcedureParamValues::GetParamCount() const {
  return frame_->GetParamCount();
}

TParamValue TfrmEditProcedureParamValues::GetParamValue(int index) const {
  return frame_->GetParamValue(index);
}

// Adds the current rows as one new history entry. NULL is tested before default, so it wins if
// both flags are set.
void TfrmEditProcedureParamValues::StoreValuesInHistory() {
  TParamValuesEntry* entry = history_->AddEntry();
  for (int row = 0; row < GetParamCount(); ++row) {
    const TParamValue value = GetParamValue(row);
    const std::string text = value.IsNull      ? std::string(kHistoryNull)
                             : value.IsDefault ? std::string(kHistoryDefault)
                                               : value.Value;
    // A parameter with empty text is left out, so the entry does not tell an empty string from a
    // value never given.
    if (!text.empty()) entry->Add(value.Name, text);
  }
  // Pressing OK again after a refusal, or Save and then OK, would otherwise list the same values
  // twice. `entry` must not be used after this call, which may remove entries.
  history_->RemoveDuplicates();
}

void TfrmEditProcedureParamValues::LoadValuesFromDisk(const std::filesystem::path& file_name) {
  ReportFileFault([&] { history_->LoadFromFile(file_name); });
  // Runs after a failed load too, because ReportFileFault has already handled the error; the list
  // then shows whatever the history holds.
  frame_->FillHistoryView();
}

void TfrmEditProcedureParamValues::SaveValuesToDisk(const std::filesystem::path& file_name) {
  ReportFileFault([&] { history_->SaveToFile(file_name); });
}

// Catches only the history's own file error and shows its text. Other exceptions pass to the
// caller.
void TfrmEditProcedureParamValues::ReportFileFault(const std::function<void()>& file_work) {
  try {
    file_work();
  } catch (const EParamValuesFileError& error) {
    Notify(QString::fromStdString(error.what()), mtError);
  }
}

// A negative row serves as the reset: it is passed on to MarkRefused as well, the label is hidden
// and the current cell stays where it was.
void TfrmEditProcedureParamValues::ShowRefusal(int row, const QString& error) {
  frame_->Datasource().MarkRefused(row, error);
  refusal_->setText(error);
  refusal_->setVisible(row >= 0);
  // Moves to the value cell so the user can correct it straight away. A negative row has no cell
  // to go to.
  if (row >= 0)
    frame_->Grid()->setCurrentIndex(
        frame_->Datasource().index(row, TValueRowsModel::kValueColumn));
}

QString TfrmEditProcedureParamValues::RefusalText() const {
  // isHidden asks whether the label itself was hidden. isVisible would also be false while the
  // dialog is closed and would lose the text then.
  return refusal_->isHidden() ? QString() : refusal_->text();
}

// The closure reads Notify when it is called, so a Notify replaced later is still used. It holds
// `this` and must not outlive the dialog.
std::function<void(const QString&)> TfrmEditProcedureParamValues::TellShortage() {
  return [this](const QString& text) { Notify(text, mtError); };
}

// Values enter the history on OK, before anyone has tried them, so refused ones are kept too. If
// memory runs out the dialog stays open with everything typed.
void TfrmEditProcedureParamValues::accept() {
  const bool kept = RunWithinMemory(
      QStringLiteral("keep the values"),
      [this] {
        frame_->PostEditor();
        StoreValuesInHistory();
      },
      TellShortage());
  // The class name is needed: a plain accept() would call this method again without end.
  if (kept) TfrmQuelmoForm::accept();
}

}  // namespace quelmo
