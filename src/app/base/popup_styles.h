// The styles of the editors' completion lists, kept by the data module: "Bold", "Italic",
// "Bold And Italic" and "Gray", in the editors' font.
#pragma once

#include <QColor>
#include <QString>
#include <vector>

namespace quelmo {

struct TPopupStyle {
  QString name;
  bool bold = false;
  bool italic = false;
  QColor color;  // invalid: the list's text colour
};
using TPopupStyles = std::vector<TPopupStyle>;

TPopupStyles MakePopupStyles();

}  // namespace quelmo
