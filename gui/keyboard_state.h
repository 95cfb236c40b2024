// The state of the lock keys, for the status bar's mode indicators.
#pragma once

namespace wtev {

enum class lock_key { caps, num, scroll };

// Asks the window system where it can tell (X11); elsewhere follows the lock-key
// presses seen by the program since it started, taking each as off at first.
bool lock_key_on(lock_key key);
// Counts a press of a lock key for the fallback; Qt key code.
void note_key_press(int qt_key);

}  // namespace wtev
