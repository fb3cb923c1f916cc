// The encoding choice of the program's file dialogs.
#pragma once

#include <QString>
#include <optional>

#include "foundation/text_encoding.h"

class QComboBox;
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

}  // namespace quelmo
