// TfrmDebugEvaluate: the Evaluate/Modify tool window. It binds no routine: each press asks the
// window (OnEvaluate, OnModify, OnAddWatch), which evaluates in the current frame of the paused
// run off the GUI thread and answers with ShowEvaluation or ShowModified. Both histories are
// kept with the form's properties. The new value is selected whenever its field takes the focus,
// so what is typed replaces it.
#pragma once

#include <QComboBox>
#include <QStringList>
#include <functional>

#include "app/base/quelmo_form.h"

class QPlainTextEdit;
class QPushButton;

namespace quelmo {

// A combo box whose entries are a history, newest first, kept as a property.
class THistoryComboBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(QStringList History READ History WRITE SetHistory)

 public:
  explicit THistoryComboBox(QWidget* parent = nullptr);
  QStringList History() const;
  void SetHistory(const QStringList& history);
  // Moves the text to the top (an entry once).
  void Remember(const QString& text);
};

class TfrmDebugEvaluate : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  explicit TfrmDebugEvaluate(QWidget* parent = nullptr);

  std::function<void(const QString& expression)> OnEvaluate;
  std::function<void(const QString& name, const QString& new_value)> OnModify;
  std::function<void(const QString& expression)> OnAddWatch;

  // The expression set and evaluated (a Variables panel double-click).
  void EvaluateExpression(const QString& expression);
  void Evaluate();
  void Modify();
  void AddWatch();
  // The answer of Evaluate: Modify is offered for a variable only.
  void ShowEvaluation(const QString& text, bool failed, bool is_variable);
  // The answer of Modify: on success the expression is evaluated again.
  void ShowModified(const QString& text, bool failed);
  // Whether a paused run can answer now (and whether watches are offered).
  void SetAvailable(bool available);

  THistoryComboBox* ExpressionBox() const { return cbExpression_; }
  THistoryComboBox* NewValueBox() const { return cbNewValue_; }
  QString ResultText() const;
  QPushButton* EvaluateButton() const { return btnEvaluate_; }
  QPushButton* ModifyButton() const { return btnModify_; }
  QPushButton* AddWatchButton() const { return btnAddWatch_; }
  QPushButton* HelpButton() const { return btnHelp_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateButtons();

  THistoryComboBox* cbExpression_;
  QPlainTextEdit* memResult_;
  THistoryComboBox* cbNewValue_;
  QPushButton* btnEvaluate_;
  QPushButton* btnModify_;
  QPushButton* btnAddWatch_;
  QPushButton* btnHelp_;
  QPushButton* btnClose_;
  bool available_ = false;
  bool is_variable_ = false;   // the last evaluation named a variable
  bool evaluated_ = false;     // the last evaluation succeeded
  bool waiting_ = false;       // an answer is on its way
};

}  // namespace quelmo
