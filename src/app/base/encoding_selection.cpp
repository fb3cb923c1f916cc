#include "app/base/encoding_selection.h"

#include <QComboBox>
#include <QFileInfo>
#include <QWidget>

#include "foundation/assertion.h"
#include "foundation/file_io.h"

namespace quelmo {

void FillEncodingCombo(QComboBox* combo, bool with_autodetect) {
  TEncodingList list;
  FillEncodingList(list, with_autodetect);
  combo->clear();
  for (const auto& item : list) {
    QVariant data = item.encoding ? QVariant(static_cast<int>(*item.encoding)) : QVariant();
    combo->addItem(QString::fromStdString(item.name), data);
  }
}

std::optional<TTextEncoding> SelectedEncoding(const QComboBox* combo) {
  QVariant data = combo->currentData();
  if (!data.isValid()) return std::nullopt;
  return static_cast<TTextEncoding>(data.toInt());
}

void SelectDetectedEncoding(QWidget* dialog, const QString& file_name) {
  Assert(dialog != nullptr);
  auto* combo = dialog->findChild<QComboBox*>(kEncodingComboName);
  if (!combo || !QFileInfo(file_name).isFile()) return;
  QString name;
  try {
    name = QString::fromStdString(EncodingToName(DetectFileEncoding(file_name.toStdString())));
  } catch (const EFOpenError&) {
    return;  // the dialog reports an unreadable file when it is opened
  }
  int index = combo->findText(name);
  if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace quelmo
