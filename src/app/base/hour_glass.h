// The hourglass (busy) cursor over the whole application.
#pragma once

namespace quelmo {

// The cursor becomes the busy cursor. Calls do not stack: one HourGlassOff undoes any number.
void HourGlassOn();

// The normal cursor returns, however many HourGlassOn calls (or other override cursors) came
// before.
void HourGlassOff();

// HourGlassOn for the lifetime of a scope, so the cursor returns on every way out.
class THourGlass {
 public:
  THourGlass() { HourGlassOn(); }
  ~THourGlass() { HourGlassOff(); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
};

}  // namespace quelmo
