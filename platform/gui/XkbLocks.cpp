// The lock-key indicators of the X window system's keyboard extension, read through the display Qt opened.
// Kept in a file of its own: the X headers define macros (KeyPress, None, Status) that clash with Qt's names.
#include "platform/gui/Keyboard.h"

#include <QGuiApplication>

#if defined(KOVRA_HAVE_X11) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

namespace gui {

bool ReadLockIndicators(bool& caps, bool& num, bool& scroll)
{
#if defined(KOVRA_HAVE_X11) && QT_CONFIG(xcb)
    auto* app = qGuiApp;
    if (!app)
        return false;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    bool* targets[3] = {&caps, &num, &scroll};
    const char* names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 3; ++i) {
        Atom atom = XInternAtom(display, names[i], True);
        int on = 0;
        *targets[i] = atom != 0 && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    }
    // A keyboard without lights (a virtual display) still has the locked modifiers.
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
        caps = caps || (state.locked_mods & LockMask);
        const unsigned numMask = XkbKeysymToModifiers(display, XK_Num_Lock);
        num = num || (numMask && (state.locked_mods & numMask));
    }
    return true;
#else
    (void)caps;
    (void)num;
    (void)scroll;
    return false;
#endif
}

} // namespace gui
