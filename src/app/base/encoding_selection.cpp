/*
 * Offers a choice of text encoding in file dialogs and reads it back. Each combo box entry carries
 * its encoding as an integer, or no data when it stands for none, and SelectedEncoding reverses
 * that. AddEncodingChoice gives the box the object name by which SelectDetectedEncoding and
 * ChosenEncoding find it again. In an open dialog the box follows the selected file, and counts as
 * chosen only after the user picks an entry.
 */
#include "app/base/encoding_selection.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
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
  // A folder, a missing file or a dialog without the box leaves the selection as it is.
  if (!combo || !QFileInfo(file_name).isFile()) return;
  QString name;
  try {
    name = QString::fromStdString(EncodingToName(DetectFileEncoding(file_name.toStdString())));
  } catch (const EFOpenError&) {
    return;  // the dialog reports an unreadable file when it is opened
  }
  // Matches by displayed name, so EncodingToName and the list have to spell an encoding alike;
  // with no match the index is -1 and the box stays put.
  int index = combo->findText(name);
  if (index >= 0) combo->setCurrentIndex(index);
}

namespace {

// Set on the combo box once the user picks an entry himself.
constexpr char kPickedProperty[] = "quelmoPicked";

}  // namespace

void AddEncodingChoice(QFileDialog& dialog, std::optional<TTextEncoding> preset) {
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(QString::fromLatin1(kEncodingComboName));
  FillEncodingCombo(combo, false);
  // Without a preset the box starts on UTF-8.
  const int index = combo->findData(static_cast<int>(preset.value_or(TTextEncoding::teUTF8)));
  if (index >= 0) combo->setCurrentIndex(index);
  // Only the user's own pick: the box also follows the selected file.
  QObject::connect(combo, &QComboBox::activated, combo,
                   [combo] { combo->setProperty(kPickedProperty, true); });
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    // Rows count from 0, so rowCount() is the first free one: a grid of 4 rows gets its new row at
    // index 4.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Encoding:"), &dialog), row, 0);
    grid->addWidget(combo, row, 1);
  }
  // A save dialog keeps the preset or the user's pick, whatever file is selected.
  if (dialog.acceptMode() == QFileDialog::AcceptOpen) {
    QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog,
                     [&dialog](const QString& path) { SelectDetectedEncoding(&dialog, path); });
  }
}

std::optional<TTextEncoding> ChosenEncoding(const QFileDialog& dialog) {
  const auto* combo = dialog.findChild<QComboBox*>(kEncodingComboName);
  if (combo == nullptr) return std::nullopt;
  // Qt emits `activated` only for the user's action, so a preset or a detected encoding leaves the
  // mark unset and an open dialog answers nullopt. A save dialog answers the entry shown, picked
  // or not.
  if (dialog.acceptMode() == QFileDialog::AcceptOpen && !combo->property(kPickedProperty).toBool())
    return std::nullopt;
  return SelectedEncoding(combo);
}

}  // namespace quelmo
