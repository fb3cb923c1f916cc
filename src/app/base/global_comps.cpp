/*
 * Holds one set of validators, images, styles and settings for all windows and puts the program's
 * own icons on message boxes. The constructor publishes the object through a global pointer and
 * installs an icon hook that captures it; the destructor undoes both, so the module must outlive
 * its users. Edits borrow their validators from here.
 */
#include "app/base/global_comps.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "app/base/application_images.h"
#include "app/base/edition_specific.h"
#include "app/base/gutter_images.h"
#include "foundation/assertion.h"

namespace quelmo {

TdmGlobalComps* dmGlobalComps = nullptr;

namespace {

// The validator matches the whole text, so the patterns need no anchors. In the numeric one both
// digit runs may be empty: "-12.5" and ".5" match, "1.2.3" does not.
std::unique_ptr<QValidator> PatternValidator(const char* pattern) {
  return std::make_unique<QRegularExpressionValidator>(
      QRegularExpression(QString::fromLatin1(pattern)));
}

}  // namespace

TdmGlobalComps::TdmGlobalComps(QObject* parent)
    : QObject(parent),
      digits_(PatternValidator("[0-9]+")),
      integer_(PatternValidator("-?[0-9]+")),
      numeric_(PatternValidator("-?[0-9]*[.]?[0-9]*")),
      gutter_images_(MakeGutterImages()),
      syntax_analyzer_(MakeBaseSyntaxAnalyzer()),
      popup_styles_(MakePopupStyles()) {
  // Checked before the pointer is set, so a second module cannot replace the first one unnoticed.
  Assert(dmGlobalComps == nullptr, "The data module exists already");
  setObjectName(QStringLiteral("dmGlobalComps"));
  dmGlobalComps = this;
  // Without a data folder a relative name would write wherever the program runs: no store then,
  // and the forms report it.
  if (!DataFolderPath().isEmpty())
    misc_settings_ = OpenIniSettings(DataFolderFile(QString::fromLatin1(kMiscSettingsFileName)));
  SetDSADialogIconHook(
      [this](QMessageBox& dialog, TMsgDlgType type) { SetDialogIcon(dialog, type); });
}

TdmGlobalComps::~TdmGlobalComps() {
  SetDSADialogIconHook(nullptr);
  dmGlobalComps = nullptr;
}

void TdmGlobalComps::SetDialogIcon(QMessageBox& dialog, TMsgDlgType type) const {
  // Each case below sets an index or returns; a dialog type added without a case would ask for
  // image -1.
  int index = -1;
  switch (type) {
    case mtWarning:
      index = 1;
      break;
    case mtError:
      index = 2;
      break;
    case mtInformation:
      index = 0;
      break;
    case mtConfirmation:
      index = 3;
      break;
    case mtCustom:
      return;
  }
  dialog.setIconPixmap(MessageImage(index).pixmap(32, 32));
}

QIcon TdmGlobalComps::MessageImage(int index) const {
  // The qualifier is needed: the member hides the free function of the same name, and a plain call
  // would recurse without end.
  return quelmo::MessageImage(index);
}

QIcon TdmGlobalComps::Image(int index) const {
  return ApplicationImage(index);
}

const QValidator* TdmGlobalComps::EditValidator(TEditRepositoryItem item) const {
  switch (item) {
    case cxEditFieldLength:
    case cxEditPositiveInteger:
      return digits_.get();
    case cxEditAnyInteger:
      return integer_.get();
    case cxEditAnyNumeric:
      return numeric_.get();
    case cxEditNullTextItem:
      return nullptr;
  }
  return nullptr;
}

void TdmGlobalComps::ApplyEditRule(QLineEdit& edit, TEditRepositoryItem item) const {
  // The edit does not take ownership, so one validator serves many edits; null removes the
  // validator of an earlier rule.
  edit.setValidator(EditValidator(item));
  const bool right = item == cxEditFieldLength || item == cxEditPositiveInteger;
  edit.setAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace quelmo
