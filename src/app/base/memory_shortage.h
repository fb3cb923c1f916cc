// How a window's action ends when memory runs out: "Not enough memory to <what>." told where the
// window tells its errors, the action stopped there, the window as usable as before it began.
// No std::bad_alloc leaves a Qt slot or a queued call (Qt cannot carry an exception through its
// event loop: the program would end).
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quelmo {

// "Not enough memory to <what>."
QString NotEnoughMemoryText(const QString& what);

// Whether the error is a shortage of memory: std::bad_alloc, or std::length_error (a size no
// allocation can have).
bool IsMemoryShortage(const std::exception_ptr& error);

// Tells a shortage in an error box: for a part with no place of its own to tell errors.
void TellShortageInBox(const QString& text);

// Runs as each action starts, with its `what`; tests make an action run out of memory here.
// GUI thread only.
extern std::function<void(const QString& what)> OnActionStart;

// Runs `action`; a shortage of memory ends it and `tell` gets NotEnoughMemoryText(what). True
// when the action ran to its end. Other errors pass on.
template <typename Action, typename Tell>
bool RunWithinMemory(const QString& what, Action&& action, Tell&& tell) {
  try {
    if (OnActionStart) OnActionStart(what);
    action();
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // What failed has been let go by now, so the few bytes of the message are there.
  tell(NotEnoughMemoryText(what));
  return false;
}

// `action` as a slot for connect(), a queued call or a hook: run within memory, a shortage told
// through `tell`. It takes the signal's arguments, all of them or none.
template <typename Action, typename Tell>
auto WithinMemory(QString what, Tell tell, Action action) {
  return [what = std::move(what), tell = std::move(tell),
          action = std::move(action)](auto&&... args) -> void {
    RunWithinMemory(
        what,
        [&] {
          if constexpr (std::is_invocable_v<const Action&, decltype(args)...>)
            action(std::forward<decltype(args)>(args)...);
          else
            action();
        },
        tell);
  };
}

}  // namespace quelmo
