/*
 * Runs a small tool window that evaluates an expression, shows the result and lets a variable be
 * given a new value. The work is done outside through the callbacks OnEvaluate, OnModify and
 * OnAddWatch, and the answers come back through ShowEvaluation and ShowModified. Between request
 * and answer waiting_ keeps the buttons off, while evaluated_ and is_variable_ tell what the last
 * result allows. UpdateButtons derives the enabled state from these flags, so it has to run after
 * a change to them.
 */
#include "app/debug/debug_evaluate_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/help_contexts.h"
#include "app/base/kx_help.h"

namespace quelmo {
namespace {

constexpr int kHistoryLength = 20;

}  // namespace

// NoInsert stops Qt from adding an entry itself on Enter, so entries come in through SetHistory,
// which Remember uses to keep them ordered and free of repeats.
THistoryComboBox::THistoryComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxCount(kHistoryLength);
}

QStringList THistoryComboBox::History() const {
  QStringList history;
  for (int i = 0; i < count(); ++i) history << itemText(i);
  return history;
}

// clear() also empties the edit field, so the text being typed is saved first and put back last.
// Entries past the first kHistoryLength are dropped.
void THistoryComboBox::SetHistory(const QStringList& history) {
  const QString text = currentText();
  clear();
  addItems(history.mid(0, kHistoryLength));
  setCurrentText(text);
}

// Puts the newest text first and keeps it once: with a, b, c in the list, remembering c gives c,
// a, b. A new text added to 20 entries pushes out the oldest. The comparison is case-sensitive.
void THistoryComboBox::Remember(const QString& text) {
  if (text.isEmpty()) return;
  QStringList history = History();
  history.removeAll(text);
  history.prepend(text);
  SetHistory(history);
  // The caller may pass a trimmed text, so the field is set to match the entry: " x " typed
  // becomes "x".
  setCurrentText(text);
}

TfrmDebugEvaluate::TfrmDebugEvaluate(QWidget* parent)
    : TfrmQuelmoForm(parent, Qt::Tool | Qt::WindowStaysOnTopHint),
      cbExpression_(new THistoryComboBox(this)),
      memResult_(new QPlainTextEdit(this)),
      cbNewValue_(new THistoryComboBox(this)),
      btnEvaluate_(new QPushButton(QStringLiteral("E&valuate"), this)),
      btnModify_(new QPushButton(QStringLiteral("&Modify"), this)),
      btnAddWatch_(new QPushButton(QStringLiteral("&Add Watch"), this)),
      btnHelp_(new QPushButton(QStringLiteral("&Help"), this)),
      btnClose_(new QPushButton(QStringLiteral("&Close"), this)) {
  setObjectName(QStringLiteral("TfrmDebugEvaluate"));
  setWindowTitle(QStringLiteral("Evaluate/Modify"));
  setProperty(kHelpContextProperty, kHelpEvaluate);
  cbExpression_->setObjectName(QStringLiteral("cbExpression"));
  cbNewValue_->setObjectName(QStringLiteral("cbNewValue"));
  memResult_->setObjectName(QStringLiteral("memResult"));
  memResult_->setReadOnly(true);
  memResult_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  RzPropertyStore().AddProperty(QStringLiteral("cbExpression"), "History");
  RzPropertyStore().AddProperty(QStringLiteral("cbNewValue"), "History");

  auto* layout = new QVBoxLayout(this);
  auto* expression_label = new QLabel(QStringLiteral("&Expression"), this);
  expression_label->setBuddy(cbExpression_);
  auto* result_label = new QLabel(QStringLiteral("&Result"), this);
  result_label->setBuddy(memResult_);
  auto* new_value_label = new QLabel(QStringLiteral("&New value:"), this);
  new_value_label->setBuddy(cbNewValue_);
  for (QWidget* widget : std::initializer_list<QWidget*>{
           expression_label, cbExpression_, result_label, memResult_, new_value_label,
           cbNewValue_})
    layout->addWidget(widget);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btnEvaluate_, btnModify_, btnAddWatch_, btnHelp_, btnClose_})
    buttons->addWidget(button);
  layout->addLayout(buttons);
  resize(460, 320);

  connect(btnEvaluate_, &QPushButton::clicked, this, [this] { Evaluate(); });
  connect(btnModify_, &QPushButton::clicked, this, [this] { Modify(); });
  connect(btnAddWatch_, &QPushButton::clicked, this, [this] { AddWatch(); });
  connect(btnHelp_, &QPushButton::clicked, this, [] { ShowHelp(kHelpEvaluate); });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
  // The combo box takes the focus for its line edit.
  cbNewValue_->installEventFilter(this);
  // Enter presses the button of the field being typed in.
  connect(cbExpression_->lineEdit(), &QLineEdit::returnPressed, this, [this] { Evaluate(); });
  connect(cbNewValue_->lineEdit(), &QLineEdit::returnPressed, this, [this] { Modify(); });
  connect(cbExpression_, &QComboBox::currentTextChanged, this, [this] {
    // What was shown belongs to another expression.
    evaluated_ = is_variable_ = false;
    UpdateButtons();
  });
  btnEvaluate_->setDefault(true);
  UpdateButtons();
}

bool TfrmDebugEvaluate::eventFilter(QObject* watched, QEvent* event) {
  // After the focus event: a click that gave the focus places the caret first.
  if (event->type() == QEvent::FocusIn && watched == cbNewValue_)
    QTimer::singleShot(0, cbNewValue_->lineEdit(), &QLineEdit::selectAll);
  return TfrmQuelmoForm::eventFilter(watched, event);
}

void TfrmDebugEvaluate::EvaluateExpression(const QString& expression) {
  cbExpression_->setCurrentText(expression);
  Evaluate();
}

// Does nothing for a blank expression, while evaluation is unavailable, or without a handler.
void TfrmDebugEvaluate::Evaluate() {
  const QString expression = cbExpression_->currentText().trimmed();
  if (expression.isEmpty() || !available_ || !OnEvaluate) return;
  cbExpression_->Remember(expression);
  // The flags are set before the callback runs, so that an answer given from inside it is not
  // overwritten afterwards.
  waiting_ = true;
  evaluated_ = is_variable_ = false;
  UpdateButtons();
  OnEvaluate(expression);
}

void TfrmDebugEvaluate::Modify() {
  const QString name = cbExpression_->currentText().trimmed();
  const QString value = cbNewValue_->currentText().trimmed();
  // is_variable_ is cleared when the expression text changes, so a value is sent only for a name
  // whose evaluation reported a variable.
  if (value.isEmpty() || !is_variable_ || !available_ || !OnModify) return;
  // Rebuilding this list leaves is_variable_ alone, since the handler that clears it listens to
  // the expression box.
  cbNewValue_->Remember(value);
  waiting_ = true;
  UpdateButtons();
  OnModify(name, value);
}

void TfrmDebugEvaluate::AddWatch() {
  const QString expression = cbExpression_->currentText().trimmed();
  if (!expression.isEmpty() && OnAddWatch) OnAddWatch(expression);
}

// Ends the wait begun by Evaluate. A variable's value is copied into the new value field as a
// starting point for editing; a failure or a plain expression such as 1 + 1 empties that field.
void TfrmDebugEvaluate::ShowEvaluation(const QString& text, bool failed, bool is_variable) {
  waiting_ = false;
  evaluated_ = !failed;
  is_variable_ = !failed && is_variable;
  memResult_->setPlainText(text);
  if (is_variable_)
    cbNewValue_->setCurrentText(text);
  else
    cbNewValue_->setCurrentText({});
  UpdateButtons();
}

void TfrmDebugEvaluate::ShowModified(const QString& text, bool failed) {
  waiting_ = false;
  if (failed) {
    // The variable is as it was: the error says why the value was refused.
    memResult_->setPlainText(text);
    cbNewValue_->lineEdit()->selectAll();
    cbNewValue_->setFocus();
    UpdateButtons();
    return;
  }
  // The variable is evaluated again instead of echoing the typed value, so the result shows what
  // it now holds. This starts a second wait, which ShowEvaluation ends.
  Evaluate();
}

// Availability and waiting are kept apart: turning this on does not end a wait for an answer.
void TfrmDebugEvaluate::SetAvailable(bool available) {
  available_ = available;
  UpdateButtons();
}

QString TfrmDebugEvaluate::ResultText() const {
  return memResult_->toPlainText();
}

// After 1 + 1 succeeds, evaluated_ is true and is_variable_ false: Add Watch is on if it has a
// handler, Modify and the new value field stay off.
void TfrmDebugEvaluate::UpdateButtons() {
  const bool ready = available_ && !waiting_;
  btnEvaluate_->setEnabled(ready);
  btnAddWatch_->setEnabled(ready && bool(OnAddWatch) && evaluated_);
  btnModify_->setEnabled(ready && is_variable_);
  cbNewValue_->setEnabled(ready && is_variable_);
}

}  // namespace quelmo
