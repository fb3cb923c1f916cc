// Problems found away from any action of the user (a settings file that cannot be used, a page
// that cannot be read), told once each in a warning. While start-up holds them they wait, so no
// box comes up under the splash; start-up shows them with its own notices once it has gone.
#pragma once

#include <QString>
#include <QStringList>

namespace quelmo {

// Tells `text` in a warning when the event loop gets to it, unless it was told before; while
// notices are held it waits instead.
void NoticeOnce(const QString& text);

// Holds the notices until TakeHeldNotices.
void HoldNotices();
// The notices held, in order; notices are told as they come from now on.
QStringList TakeHeldNotices();

}  // namespace quelmo
