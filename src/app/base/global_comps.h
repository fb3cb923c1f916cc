// TdmGlobalComps: what the windows share — message, application and gutter images, the settings
// file "MiscSettings.ini" in the data folder, the edit rules of the grids' editors, and the
// syntax editors' analyzer template and pop-up styles. One
// instance, made before the main window and kept until exit; `dmGlobalComps` points at it.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "app/base/dsa_dialogs.h"
#include "app/base/popup_styles.h"
#include "app/base/settings_file.h"
#include "app/base/syntax_analyzer.h"

class QLineEdit;
class QMessageBox;
class QValidator;

namespace quelmo {

inline constexpr char kMiscSettingsFileName[] = "MiscSettings.ini";

class TdmGlobalComps : public QObject {
  Q_OBJECT

 public:
  // The edit rules of the grid editors.
  enum TEditRepositoryItem {
    cxEditFieldLength,      // right-aligned, digits only
    cxEditPositiveInteger,  // right-aligned, digits only
    cxEditAnyInteger,       // an optional minus, digits
    cxEditAnyNumeric,       // an optional minus, digits with at most one point
    cxEditNullTextItem,     // plain text
  };

  // DataModuleCreate: opens "MiscSettings.ini" in the data folder (a store in memory, told once,
  // when something other than a file is there) and gives the program's message boxes their
  // icons.
  explicit TdmGlobalComps(QObject* parent = nullptr);
  // Takes the icon hook back, so message boxes shown later do not reach a freed module.
  ~TdmGlobalComps() override;

  // Gives the box the message image of the dialog type (warning 1, error 2, information 0,
  // confirmation 3); any other type keeps the box's icon.
  void SetDialogIcon(QMessageBox& dialog, TMsgDlgType type) const;

  QIcon MessageImage(int index) const;  // ilMessageImages
  QIcon Image(int index) const;         // ilImages

  // The editors' gutter images (gutter_images.h), the analyzer template copied per SQL dialect,
  // and the completion lists' styles; handed to the syntax-editor registration at start-up.
  const QList<QImage>& ilGutterImages() const { return gutter_images_; }
  const TSyntaxAnalyzer& SyntAnalyzer() const { return syntax_analyzer_; }
  const TPopupStyles& stylesPopupStyles() const { return popup_styles_; }

  // Null when the data folder was not set.
  QSettings* iniMiscSettings() const { return misc_settings_.get(); }

  // The validator of an edit rule (null for plain text), owned by the module.
  const QValidator* EditValidator(TEditRepositoryItem item) const;
  // Gives the edit the rule's validator and alignment.
  void ApplyEditRule(QLineEdit& edit, TEditRepositoryItem item) const;

 private:
  TSettingsStore misc_settings_;
  std::unique_ptr<QValidator> digits_;
  std::unique_ptr<QValidator> integer_;
  std::unique_ptr<QValidator> numeric_;
  QList<QImage> gutter_images_;
  TSyntaxAnalyzer syntax_analyzer_;
  TPopupStyles popup_styles_;
};

// The one data module while it exists, else null.
extern TdmGlobalComps* dmGlobalComps;

}  // namespace quelmo
