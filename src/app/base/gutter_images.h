// The editors' gutter images (12 x 14 pixels), by index: the bookmarks 0 to 9, the execution
// point, the enabled and disabled breakpoint, and the mark of a line that holds a statement.
// An editor shows image n as its marker n.
#pragma once

#include <QImage>
#include <QList>

namespace quelmo {

enum TGutterImageIndex : int {
  giFirstBookmark = 0,  // bookmark n is image n
  giExecutionPoint = 10,
  giEnabledBreakpoint = 12,
  giDisabledBreakpoint = 13,
  giStatementLine = 14,
  giImageCount = 15,  // index 11 is an empty picture
};

inline constexpr int kGutterImageWidth = 12;
inline constexpr int kGutterImageHeight = 14;

QList<QImage> MakeGutterImages();

}  // namespace quelmo
