// TfrmTextFindDialog: the "Find Text" dialog. It edits what an editor's find component holds
// (the search text, its history and the option bits) and is shown whenever such a component
// wants its dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "app/base/quelmo_form.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace quelmo {

// The option bits a find component keeps.
enum TFindOption : unsigned {
  kFindCaseSensitive = 1u << 0,
  kFindWholeWords = 1u << 1,
  kFindBackward = 1u << 2,
  kFindSelectedText = 1u << 3,
  kFindEntireScope = 1u << 4,
  kFindRegularExpression = 1u << 5,
};

// What the dialog reads and writes; the editor's side answers what it has selected.
class TFindDialogComponent {
 public:
  virtual ~TFindDialogComponent() = default;

  QString Text;
  QStringList History;
  unsigned Options = 0;
  // The dialog starts with the editor's selection, or else the word at its caret.
  bool TakeTextFromEditor = true;

  // Empty when the editor has no selection.
  virtual QString EditorSelection() const = 0;
  virtual QString EditorWordAtCaret() const = 0;
};

class TfrmTextFindDialog : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  // The results a find component acts on.
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;
  static constexpr int kResultSearchAll = 8;

  explicit TfrmTextFindDialog(QWidget* parent = nullptr);

  // Shows the dialog for the component and answers kResultOk, kResultSearchAll or
  // kResultCancel; unless cancelled, the component takes what the dialog holds.
  static int Execute(TFindDialogComponent& component, QWidget* parent = nullptr);
  int ShowFor(TFindDialogComponent& component);

  void LoadFromFindDialog(const TFindDialogComponent& component);
  void SaveToFindDialog(TFindDialogComponent& component) const;

  QComboBox* TextCombo() const { return cbText_; }
  QPushButton* OkButton() const { return btnOk_; }
  QPushButton* SearchAllButton() const { return btnSearchAll_; }

  void accept() override;

 private:
  // A bit and the control that shows it set; a two-way choice also has the one showing it clear.
  struct TOptionControl {
    unsigned bit;
    QAbstractButton* set;
    QAbstractButton* clear;
  };

  void TextEdited(const QString& text);
  void SearchAll();

  QComboBox* cbText_;
  QCheckBox* cbCaseSensitive_;
  QCheckBox* cbWholeWords_;
  QCheckBox* cbRegularExpressions_;
  QRadioButton* rbForward_;
  QRadioButton* rbBackward_;
  QRadioButton* rbFromCursor_;
  QRadioButton* rbEntireScope_;
  QRadioButton* rbGlobal_;
  QRadioButton* rbSelectedText_;
  QPushButton* btnOk_;
  QPushButton* btnSearchAll_;
  std::array<TOptionControl, 6> option_controls_{};
};

}  // namespace quelmo
