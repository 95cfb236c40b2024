// Lock-key state from the X server's keyboard indicators, or from the presses seen.
#include "keyboard_state.h"

#include <QGuiApplication>

#ifdef TEV_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace wtev {

namespace {

// Indexed by lock_key, so the order is caps, num, scroll; note_key_press() relies on the same
// order with its literal indices.
bool toggled[3] = {false, false, false};

#ifdef TEV_HAVE_X11
bool x11_indicator(lock_key key, bool& on) {
    // Null when the program runs on another platform such as Wayland, which sends lock_key_on() to
    // the counted presses.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    static const char* const names[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    // True asks for an existing atom only; None then means the server knows no indicator of that
    // name.
    Atom atom = XInternAtom(display, names[static_cast<int>(key)], True);
    if (atom == None) return false;
    Bool state = False;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr)) return false;
    on = state;
    return true;
}
#endif

}  // namespace

bool lock_key_on(lock_key key) {
#ifdef TEV_HAVE_X11
    bool on = false;
    // The return value tells whether the server answered, and only then does on hold the state.
    if (x11_indicator(key, on)) return on;
#endif
    return toggled[static_cast<int>(key)];
}

void note_key_press(int qt_key) {
    switch (qt_key) {
        case Qt::Key_CapsLock:
            toggled[0] = !toggled[0];
            break;
        case Qt::Key_NumLock:
            toggled[1] = !toggled[1];
            break;
        case Qt::Key_ScrollLock:
            toggled[2] = !toggled[2];
            break;
    }
}

}  // namespace wtev
