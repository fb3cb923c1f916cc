// What went wrong with the registered databases file since the last look: damage found and
// the damaged file kept aside, or a password key that could not be used.
#pragma once

#include <QStringList>

namespace quelmo {

// Takes the store's problems, one message each, with the line where one is known.
QStringList RegistrationFileProblems();

// Shows the problems as one warning, if there are any. Called after every save, so a file
// found damaged is never written over without a word.
void ShowRegistrationFileProblems();

}  // namespace quelmo
