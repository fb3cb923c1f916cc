/*
 * Lets the user edit a find component's text, history and option bits. ShowFor loads the component
 * into the controls, runs the dialog and writes the controls back unless it was rejected. Loading
 * and saving both walk option_controls_, the table that ties each bit to its controls, so a new
 * option needs an entry there. OK and Search All save the same data and differ only in the result
 * they answer.
 */
#include "app/dialogs/text_find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/base/dsa_dialogs.h"
#include "app/base/memory_shortage.h"

namespace quelmo {

namespace {

// Adding the buttons to the group's layout also makes the group their parent. Radio buttons
// exclude each other per parent, so without this the six of them, created on the dialog, would
// form one set instead of three pairs.
QGroupBox* MakeGroup(QWidget* parent, const QString& title,
                     std::initializer_list<QAbstractButton*> buttons) {
  auto* group = new QGroupBox(title, parent);
  auto* layout = new QVBoxLayout(group);
  for (QAbstractButton* button : buttons) layout->addWidget(button);
  return group;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& text) {
  auto* radio = new QRadioButton(text, parent);
  radio->setObjectName(QLatin1String(name));
  return radio;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& text) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(QLatin1String(name));
  return check;
}

}  // namespace

TfrmTextFindDialog::TfrmTextFindDialog(QWidget* parent) : TfrmQuelmoForm(parent) {
  setObjectName(QStringLiteral("frmTextFindDialog"));
  setWindowTitle(QStringLiteral("Find Text"));
  resize(343, 197);
  cbText_ = new QComboBox(this);
  cbText_->setObjectName(QStringLiteral("cbText"));
  cbText_->setEditable(true);
  // Enter must not add the typed text to the list; SaveToFindDialog keeps the history instead.
  cbText_->setInsertPolicy(QComboBox::NoInsert);
  auto* label = new QLabel(QStringLiteral("&Text to find:"), this);
  label->setBuddy(cbText_);

  cbCaseSensitive_ = MakeCheck(this, "cbCaseSensitive", QStringLiteral("&Case sensitive"));
  cbWholeWords_ = MakeCheck(this, "cbWholeWords", QStringLiteral("&Whole words only"));
  cbRegularExpressions_ =
      MakeCheck(this, "cbRegularExpressions", QStringLiteral("Reg&ular expressions"));
  rbForward_ = MakeRadio(this, "rbForward", QStringLiteral("Forwar&d"));
  rbBackward_ = MakeRadio(this, "rbBackward", QStringLiteral("&Backward"));
  rbFromCursor_ = MakeRadio(this, "rbFromCursor", QStringLiteral("&From cursor"));
  rbEntireScope_ = MakeRadio(this, "rbEntireScope", QStringLiteral("&Entire scope"));
  rbGlobal_ = MakeRadio(this, "rbGlobal", QStringLiteral("&Global"));
  rbSelectedText_ = MakeRadio(this, "rbSelectedText", QStringLiteral("&Selected text"));

  auto* groups = new QGridLayout;
  groups->addWidget(MakeGroup(this, QStringLiteral("Options"),
                              {cbCaseSensitive_, cbWholeWords_, cbRegularExpressions_}),
                    0, 0);
  groups->addWidget(MakeGroup(this, QStringLiteral("Direction"), {rbForward_, rbBackward_}), 0,
                    1);
  groups->addWidget(MakeGroup(this, QStringLiteral("Origin"), {rbFromCursor_, rbEntireScope_}),
                    1, 0);
  groups->addWidget(MakeGroup(this, QStringLiteral("Scope"), {rbGlobal_, rbSelectedText_}), 1,
                    1);

  btnOk_ = new QPushButton(QStringLiteral("&OK"), this);
  btnOk_->setObjectName(QStringLiteral("btnOK"));
  btnOk_->setDefault(true);
  btnSearchAll_ = new QPushButton(QStringLiteral("Search &All"), this);
  btnSearchAll_->setObjectName(QStringLiteral("btnSearchAll"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnOk_, &QPushButton::clicked, this,
          WithinMemory(QStringLiteral("find the text"), TellShortageInBox, [this] { accept(); }));
  connect(btnSearchAll_, &QPushButton::clicked, this,
          WithinMemory(QStringLiteral("find the text"), TellShortageInBox,
                       [this] { SearchAll(); }));
  connect(cancel, &QPushButton::clicked, this, &TfrmTextFindDialog::reject);
  connect(cbText_, &QComboBox::editTextChanged, this,
          WithinMemory(QStringLiteral("take the text"), TellShortageInBox,
                       [this](const QString& text) { TextEdited(text); }));

  auto* text_row = new QHBoxLayout;
  text_row->addWidget(label);
  text_row->addWidget(cbText_, 1);
  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(btnOk_);
  button_row->addWidget(btnSearchAll_);
  button_row->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(text_row);
  layout->addLayout(groups);
  layout->addLayout(button_row);
  // A two-way choice names both of its radio buttons, the one for the set bit first; a check box
  // stands alone and has null for the other.
  option_controls_ = {{{kFindCaseSensitive, cbCaseSensitive_, nullptr},
                       {kFindWholeWords, cbWholeWords_, nullptr},
                       {kFindBackward, rbBackward_, rbForward_},
                       {kFindSelectedText, rbSelectedText_, rbGlobal_},
                       {kFindEntireScope, rbEntireScope_, rbFromCursor_},
                       {kFindRegularExpression, cbRegularExpressions_, nullptr}}};
  // Checks the button for the clear bit in each pair, matching options of 0. This has to follow
  // the grouping above, or the three would uncheck one another.
  rbForward_->setChecked(true);
  rbFromCursor_->setChecked(true);
  rbGlobal_->setChecked(true);
  // editTextChanged fires only on a change, so the empty starting text is applied by hand to
  // disable both buttons.
  TextEdited(cbText_->currentText());
  cbText_->setFocus();
}

int TfrmTextFindDialog::Execute(TFindDialogComponent& component, QWidget* parent) {
  TfrmTextFindDialog dialog(parent);
  return dialog.ShowFor(component);
}

// Translates the dialog's result: QDialog::Rejected is 0 but the component expects 2 for cancel. 8
// passes through as Search All, and anything else counts as OK.
int TfrmTextFindDialog::ShowFor(TFindDialogComponent& component) {
  LoadFromFindDialog(component);
  const int result = exec();
  if (result == QDialog::Rejected) return kResultCancel;
  SaveToFindDialog(component);
  return result == kResultSearchAll ? kResultSearchAll : kResultOk;
}

void TfrmTextFindDialog::LoadFromFindDialog(const TFindDialogComponent& component) {
  // Filling an empty combo box selects its first entry and puts that text in the edit field, so
  // setEditText has to come after addItems.
  cbText_->clear();
  cbText_->addItems(component.History);
  unsigned options = component.Options;
  QString text = component.Text;
  // Works on copies, so the component stays as it was if the dialog is cancelled. With options of
  // 1 and a selection in the editor, the bits become 1 | 8 | 16 = 25. Without a selection, 25
  // loses only the 8 and gives 17: the entire scope bit keeps its earlier state.
  if (component.TakeTextFromEditor) {
    const QString selection = component.EditorSelection();
    if (!selection.isEmpty()) {
      text = selection;
      options |= kFindSelectedText | kFindEntireScope;
    } else {
      text = component.EditorWordAtCaret();
      options &= ~kFindSelectedText;
    }
  }
  cbText_->setEditText(text);
  for (const TOptionControl& control : option_controls_) {
    const bool set = (options & control.bit) != 0;
    // Qt ignores setChecked(false) on the checked button of an exclusive set, so a clear bit is
    // shown by checking the partner. A check box has no partner and takes either state directly.
    if (set || control.clear == nullptr)
      control.set->setChecked(set);
    else
      control.clear->setChecked(true);
  }
}

void TfrmTextFindDialog::SaveToFindDialog(TFindDialogComponent& component) const {
  const QString text = cbText_->currentText();
  component.Text = text;
  // Moves the text to the front without a duplicate: saving b into a, b, c gives b, a, c. The
  // comparison is case sensitive, so "Foo" and "foo" are separate entries.
  component.History.removeAll(text);
  component.History.prepend(text);
  // Built from zero, so bits without a table entry are dropped. Backward with entire scope gives 4
  // + 16 = 20.
  unsigned options = 0;
  for (const TOptionControl& control : option_controls_)
    if (control.set->isChecked()) options |= control.bit;
  component.Options = options;
}

// Repeats the blank test because accept() is public and can be reached without the OK button,
// which is disabled then. Spaces count as text. Returning early keeps the dialog open.
void TfrmTextFindDialog::accept() {
  if (cbText_->currentText().isEmpty()) {
    ShowMessageDSA(QStringLiteral("The search string can not be blank."), mtError);
    return;
  }
  TfrmQuelmoForm::accept();
}

// Closes through done() and not accept(), so it needs a blank test of its own; this one is silent.
void TfrmTextFindDialog::SearchAll() {
  if (cbText_->currentText().isEmpty()) return;
  done(kResultSearchAll);
}

void TfrmTextFindDialog::TextEdited(const QString& text) {
  btnOk_->setEnabled(!text.isEmpty());
  btnSearchAll_->setEnabled(btnOk_->isEnabled());
}

}  // namespace quelmo
