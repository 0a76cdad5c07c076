// Keyboard state: the Qt key → virtual-key table, the thread's key state table and the current shift state.
#pragma once

#include "platform/core/ShortCut.h"
#include "platform/gui/Messages.h"

class QKeyEvent;

namespace gui {

// The virtual-key code of a Qt key (Qt::Key value); 0 when the key has none.
WORD QtKeyToVirtualKey(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code (for short-cuts shown in menus); 0 when there is none.
int VirtualKeyToQtKey(WORD key);
// The virtual-key code of a key event (keypad keys included); VK_PACKET for a character key without one.
WORD KeyEventToVirtualKey(const QKeyEvent& event);
// The Latin letter ('A' to 'Z') printed on a key of a US keyboard, found by the window system's code of the
// key (X key codes) whatever layout is active; 0 for other keys.
char KeyPlaceLetter(unsigned nativeScanCode);
// Shift, Ctrl and Alt from Qt modifiers (a Qt::KeyboardModifiers value).
TShiftState ShiftFromModifiers(unsigned modifiers);
// Records a key going down or up in the state table (toggle keys flip on the way down).
void RecordKey(WORD key, bool down);
// Caps Lock, Num Lock and Scroll Lock as the window system shows them (the keyboard extension's indicators
// on X11); false where the window system cannot tell (offscreen, Wayland).
bool ReadLockIndicators(bool& caps, bool& num, bool& scroll);

} // namespace gui

// High bit: the key is down; low bit: the toggle key (Caps Lock, Insert, Num Lock, Scroll Lock) is on.
// Caps, Num and Scroll Lock are read from the window system where it can tell (so they are right before
// the first key press and after keys pressed in other programs); elsewhere, and always for Insert (which
// has no indicator), the toggles are tracked from the key presses the program sees, starting off.
SHORT GetKeyState(int virtualKey);
// 256 entries with the same bits (0x80 down, 0x01 toggled).
bool GetKeyboardState(BYTE* keyState);
bool SetKeyboardState(const BYTE* keyState);
// Shift, Ctrl and Alt as they are now.
TShiftState KeyboardStateToShiftState();
