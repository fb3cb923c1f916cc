// TkxRzFileButtonEdit: a file name edit with a browse button that runs an open or save dialog
// (optionally one with an encoding choice). Without the focus it shows the path shortened in
// the middle to fit; with the focus the whole path, editable.
#pragma once

#include <QFlags>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <vector>

#include "foundation/text_encoding.h"

class QAction;
class QFileDialog;

namespace quelmo {

enum TkxFileDialogType { fdtOpenFile = 0, fdtSaveFile = 1 };

enum TkxFileDialogOption {
  ofOverwritePrompt = 0x01,
  ofHideReadOnly = 0x02,
  ofPathMustExist = 0x04,
  ofFileMustExist = 0x08,
  ofEnableSizing = 0x10,
  ofDontAddToRecent = 0x20,
  ofNoReadOnlyReturn = 0x40,
};
using TkxFileDialogOptions = QFlags<TkxFileDialogOption>;

// The options a dialog type starts with.
TkxFileDialogOptions DefaultDialogOptions(TkxFileDialogType type);

struct TkxFileEncoding {
  QString Name;
  TTextEncoding Encoding;
};

class TkxRzFileButtonEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TkxRzFileButtonEdit(QWidget* parent = nullptr);
  ~TkxRzFileButtonEdit() override;

  const QString& Filename() const { return filename_; }
  void SetFilename(const QString& filename);
  TkxFileDialogType DialogType() const { return dialog_type_; }
  // Also resets the options to the type's own.
  void SetDialogType(TkxFileDialogType type);
  TkxFileDialogOptions DialogOptions;
  QString DialogTitle;
  QString DefaultExt;
  QString Filter;  // Qt's form: "SQL Files (*.sql);;All Files (*)"
  int FilterIndex = 1;
  QString InitialDir;
  bool UseTextDialog = false;
  bool UseTextFileAutoEncodingDetection = false;
  std::vector<TkxFileEncoding> Encodings;
  int EncodingIndex = 0;  // -1 after a dialog without encodings
  bool ShowPathWithEllipsis() const { return show_path_with_ellipsis_; }
  void SetShowPathWithEllipsis(bool on);
  bool AllowKeyEdit() const { return allow_key_edit_; }
  void SetAllowKeyEdit(bool on);

  std::function<void()> OnFilenameChange;
  std::function<void(QFileDialog& dialog, bool cancelled)> OnDialogExecuted;
  std::function<void(QFileDialog& dialog, const QString& path)> OnDialogSelectionChange;

  // Runs the dialog of DialogType (the browse button does too); true when a file was chosen.
  bool Execute();
  // Copies the properties into an open or save dialog; anything else fails.
  void AssignDialogProperties(QObject* dialog);
  // Selects the encoding of the selected file in the dialog's encoding list.
  void DetectEncodingOnSelection(QFileDialog& dialog, const QString& path);
  // The dialog while one runs, else null.
  QFileDialog* Dialog() const { return dialog_; }
  QAction* BrowseAction() const { return browse_; }

  // The path as shown without the focus: shortened in the middle to 95 percent of the text
  // area's width.
  QString ShortenPath(const QString& path) const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateDisplay();
  void TextEdited(const QString& text);

  QString filename_;
  TkxFileDialogType dialog_type_ = fdtOpenFile;
  bool show_path_with_ellipsis_ = true;
  bool allow_key_edit_ = false;
  bool allow_key_edit_before_focus_ = false;
  QAction* browse_;
  QFileDialog* dialog_ = nullptr;
};

}  // namespace quelmo
