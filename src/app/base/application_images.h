// The application's images by the index numbers the windows use (actions, tabs, tree nodes,
// dock panels). The pictures come from the style's standard icons, a few drawn here.
#pragma once

#include <QIcon>

namespace quelmo {

// The image of `index`; a null icon for an index that names none.
QIcon ApplicationImage(int index);

// The message images: 0 information, 1 warning, 2 error, 3 confirmation; null otherwise.
QIcon MessageImage(int index);

}  // namespace quelmo
