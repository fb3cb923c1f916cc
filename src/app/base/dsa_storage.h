// The remembered answers of don't-show-again dialogs, kept per user under
// "Software/<application title>/DSADialogs/<filtered identifier>" in the platform's native
// settings store (a config file on Linux) with the values "DontShow" and "ModalResult".
#pragma once

#include <QString>
#include <stdexcept>

namespace quelmo {

class EDSAException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The executable's file name up to its first dot, first letter upper case, the rest lower case
// ("quelmo" and "QUELMO.EXE" give "Quelmo").
QString ApplicationTitleFromExecutable(const QString& executable_path);
// The title of the running program, worked out on first use.
QString DSAApplicationTitle();
// "Software/" + DSAApplicationTitle() + "/DSADialogs".
QString DSADefaultStorageKey();
// The file of the per-user store.
QString DSASettingsFileName();

// Letters and digits with character codes up to 255 stay, every other character becomes a
// blank; the result is trimmed ("editor.sql.new" gives "editor sql new").
QString FilterDSAIdent(const QString& identifier);

// An empty storage means DSADefaultStorageKey(). A blank filtered identifier raises
// EDSAException. A missing or unreadable value reads as shown and as modal result 0; a value
// that cannot be written is ignored.
bool DSAIdentsGetState(const QString& storage, const QString& identifier);
void DSAIdentsSetState(const QString& storage, const QString& identifier, bool show);
int DSAIdentsGetModalResult(const QString& storage, const QString& identifier);
void DSAIdentsSetModalResult(const QString& storage, const QString& identifier, int result);

}  // namespace quelmo
