/*
 * Builds the fixed list of completion styles; only Gray sets a colour of its own.
 */
#include "app/base/popup_styles.h"

namespace quelmo {

TPopupStyles MakePopupStyles() {
  return {
      {QStringLiteral("Bold"), true, false, {}},
      {QStringLiteral("Italic"), false, true, {}},
      {QStringLiteral("Bold And Italic"), true, true, {}},
      {QStringLiteral("Gray"), false, false, QColor(Qt::gray)},
  };
}

}  // namespace quelmo
