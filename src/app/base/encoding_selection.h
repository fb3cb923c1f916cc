// The encoding choice of the program's file dialogs.
#pragma once

#include <QString>
#include <optional>

#include "foundation/text_encoding.h"

class QComboBox;
class QFileDialog;
class QWidget;

namespace quelmo {

// The combo box of a file dialog that holds the encoding choice.
inline constexpr char kEncodingComboName[] = "EncodingCombo";

// Fills the combo box from FillEncodingList; each entry carries its encoding as item data
// (none for "[autodetect]").
void FillEncodingCombo(QComboBox* combo, bool with_autodetect);

// The encoding of the combo box's current entry; none for "[autodetect]" or no entry.
std::optional<TTextEncoding> SelectedEncoding(const QComboBox* combo);

// When `file_name` exists, selects the name of its detected encoding in the dialog's combo box
// named "EncodingCombo", when that box holds the name. A missing dialog fails an assertion; a
// file that cannot be read changes nothing.
void SelectDetectedEncoding(QWidget* dialog, const QString& file_name);

// Adds the encoding choice (without "[autodetect]") below the file name of a file dialog that
// does not use the platform's own, preset to `preset` or else to UTF-8, the encoding of text on
// this system. In an open dialog the choice follows the selected file (SelectDetectedEncoding).
void AddEncodingChoice(QFileDialog& dialog, std::optional<TTextEncoding> preset);
// After the dialog: in a save dialog the encoding chosen; in an open dialog the one the user
// picked, or none when they picked none, so the file's own bytes decide (a byte-order mark, else
// UTF-8 when the whole file is valid UTF-8, else ANSI).
std::optional<TTextEncoding> ChosenEncoding(const QFileDialog& dialog);

}  // namespace quelmo
