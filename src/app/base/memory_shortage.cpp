/*
 * Words a memory shortage for the user, shows it in a box, and recognises one in a caught
 * exception.
 */
#include "app/base/memory_shortage.h"

#include "app/base/dsa_dialogs.h"

namespace quelmo {

std::function<void(const QString& what)> OnActionStart;

QString NotEnoughMemoryText(const QString& what) {
  return QStringLiteral("Not enough memory to %1.").arg(what);
}

void TellShortageInBox(const QString& text) {
  ShowMessageDSA(text, mtError);
}

bool IsMemoryShortage(const std::exception_ptr& error) {
  if (!error) return false;
  // An exception_ptr shows its type only when rethrown; the catches keep it inside.
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace quelmo
