// Keyboard state: the Qt key → virtual-key table, the key state table kept from key events.
#include "platform/gui/Keyboard.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>
#include <cstring>

namespace {

// Pairs one Qt key code with its virtual key. Both lookups scan the table in order and take the
// first match, so VK_TAB maps back to Key_Tab, not Key_Backtab.
struct KeyPair {
    int qt;
    WORD vk;
};

// Shifted and unshifted symbols share a virtual key. Reverse lookup takes the earlier entry, so
// VK_OEM_1 gives Key_Semicolon.
constexpr std::array kKeys{
    KeyPair{Qt::Key_Backspace, VK_BACK},
    KeyPair{Qt::Key_Tab, VK_TAB},
    KeyPair{Qt::Key_Backtab, VK_TAB},
    KeyPair{Qt::Key_Clear, VK_CLEAR},
    KeyPair{Qt::Key_Return, VK_RETURN},
    KeyPair{Qt::Key_Enter, VK_RETURN},
    KeyPair{Qt::Key_Shift, VK_SHIFT},
    KeyPair{Qt::Key_Control, VK_CONTROL},
    KeyPair{Qt::Key_Alt, VK_MENU},
    KeyPair{Qt::Key_Pause, VK_PAUSE},
    KeyPair{Qt::Key_CapsLock, VK_CAPITAL},
    KeyPair{Qt::Key_Escape, VK_ESCAPE},
    KeyPair{Qt::Key_Space, VK_SPACE},
    KeyPair{Qt::Key_PageUp, VK_PRIOR},
    KeyPair{Qt::Key_PageDown, VK_NEXT},
    KeyPair{Qt::Key_End, VK_END},
    KeyPair{Qt::Key_Home, VK_HOME},
    KeyPair{Qt::Key_Left, VK_LEFT},
    KeyPair{Qt::Key_Up, VK_UP},
    KeyPair{Qt::Key_Right, VK_RIGHT},
    KeyPair{Qt::Key_Down, VK_DOWN},
    KeyPair{Qt::Key_Select, VK_SELECT},
    KeyPair{Qt::Key_Print, VK_SNAPSHOT},
    KeyPair{Qt::Key_Insert, VK_INSERT},
    KeyPair{Qt::Key_Delete, VK_DELETE},
    KeyPair{Qt::Key_Help, VK_HELP},
    KeyPair{Qt::Key_Meta, VK_LWIN},
    KeyPair{Qt::Key_Menu, VK_APPS},
    KeyPair{Qt::Key_NumLock, VK_NUMLOCK},
    KeyPair{Qt::Key_ScrollLock, VK_SCROLL},
    KeyPair{Qt::Key_Semicolon, VK_OEM_1},
    KeyPair{Qt::Key_Colon, VK_OEM_1},
    KeyPair{Qt::Key_Equal, VK_OEM_PLUS},
    KeyPair{Qt::Key_Plus, VK_OEM_PLUS},
    KeyPair{Qt::Key_Comma, VK_OEM_COMMA},
    KeyPair{Qt::Key_Less, VK_OEM_COMMA},
    KeyPair{Qt::Key_Minus, VK_OEM_MINUS},
    KeyPair{Qt::Key_Underscore, VK_OEM_MINUS},
    KeyPair{Qt::Key_Period, VK_OEM_PERIOD},
    KeyPair{Qt::Key_Greater, VK_OEM_PERIOD},
    KeyPair{Qt::Key_Slash, VK_OEM_2},
    KeyPair{Qt::Key_Question, VK_OEM_2},
    KeyPair{Qt::Key_QuoteLeft, VK_OEM_3},
    KeyPair{Qt::Key_AsciiTilde, VK_OEM_3},
    KeyPair{Qt::Key_BracketLeft, VK_OEM_4},
    KeyPair{Qt::Key_BraceLeft, VK_OEM_4},
    KeyPair{Qt::Key_Backslash, VK_OEM_5},
    KeyPair{Qt::Key_Bar, VK_OEM_5},
    KeyPair{Qt::Key_BracketRight, VK_OEM_6},
    KeyPair{Qt::Key_BraceRight, VK_OEM_6},
    KeyPair{Qt::Key_Apostrophe, VK_OEM_7},
    KeyPair{Qt::Key_QuoteDbl, VK_OEM_7},
    // Shifted digits on a US layout give the digit's key.
    KeyPair{Qt::Key_Exclam, '1'},
    KeyPair{Qt::Key_At, '2'},
    KeyPair{Qt::Key_NumberSign, '3'},
    KeyPair{Qt::Key_Dollar, '4'},
    KeyPair{Qt::Key_Percent, '5'},
    KeyPair{Qt::Key_AsciiCircum, '6'},
    KeyPair{Qt::Key_Ampersand, '7'},
    KeyPair{Qt::Key_Asterisk, '8'},
    KeyPair{Qt::Key_ParenLeft, '9'},
    KeyPair{Qt::Key_ParenRight, '0'},
};

// The key state table: bit 0x80 down, bit 0x01 toggled.
std::array<BYTE, 256>& KeyTable()
{
    // Starts all zero: every key up and untoggled.
    static std::array<BYTE, 256> table{};
    return table;
}

// Only these keys flip bit 0x01 when they go down.
bool IsToggleKey(WORD key) { return key == VK_CAPITAL || key == VK_INSERT || key == VK_NUMLOCK || key == VK_SCROLL; }

} // namespace

namespace gui {

// Letters, digits and F1–F24 map by range, so Key_F3 gives VK_F1 + 2. A keypad digit gives
// VK_NUMPAD0 + n. Keypad operators are checked before the table, so keypad '*' gives VK_MULTIPLY
// rather than '8'. Unknown keys give 0.
WORD QtKeyToVirtualKey(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<WORD>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<WORD>(keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<WORD>(VK_F1 + (qtKey - Qt::Key_F1));
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    return 0;
}

// Numpad digits map back to Key_0–Key_9 and lose the keypad; F keys go up to VK_F1 + 23. Unknown
// keys give 0.
int VirtualKeyToQtKey(WORD key)
{
    if (key >= 'A' && key <= 'Z')
        return Qt::Key_A + (key - 'A');
    if (key >= '0' && key <= '9')
        return Qt::Key_0 + (key - '0');
    if (key >= VK_F1 && key <= VK_F1 + 23)
        return Qt::Key_F1 + (key - VK_F1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return Qt::Key_0 + (key - VK_NUMPAD0);
    for (const KeyPair& k : kKeys)
        if (k.vk == key)
            return k.qt;
    return 0;
}

WORD KeyEventToVirtualKey(const QKeyEvent& event)
{
    // The keypad modifier picks the numpad codes for digits and operators.
    const WORD key = QtKeyToVirtualKey(event.key(), (event.modifiers() & Qt::KeypadModifier) != 0);
    // A character key of another layout (a Cyrillic letter, say) still goes down and up as a key, so
    // whatever the key before it did with its own key-down does not carry over to this one's characters.
    if (key == 0 && !event.text().isEmpty())
        return VK_PACKET;
    return key;
}

// Maps a native scan code to the letter at that place in a QWERTY row, whatever the layout. With
// these rows, 25 gives 'W' and 40 gives 'D'; codes outside the rows give 0.
char KeyPlaceLetter(unsigned nativeScanCode)
{
    // The three letter rows, each from its first key code.
    static constexpr struct {
        unsigned first;
        const char* letters;
    } kRows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    for (const auto& row : kRows) {
        const unsigned n = static_cast<unsigned>(std::strlen(row.letters));
        if (nativeScanCode >= row.first && nativeScanCode < row.first + n)
            return row.letters[nativeScanCode - row.first];
    }
    return 0;
}

// Only Shift, Control and Alt are carried over; other modifiers are dropped.
TShiftState ShiftFromModifiers(unsigned modifiers)
{
    TShiftState shift;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

// Keys 0 and above 255 are ignored. A toggle key flips only on an up-to-down change, so a second
// down without an up does not flip it again. Caps Lock: press 0 → 0x81, release → 0x01, press →
// 0x80.
void RecordKey(WORD key, bool down)
{
    if (key == 0 || key > 255)
        return;
    BYTE& state = KeyTable()[key];
    if (down) {
        if (!(state & 0x80) && IsToggleKey(key))
            state ^= 0x01;
        state |= 0x80;
    } else {
        state &= static_cast<BYTE>(~0x80);
    }
}

} // namespace gui

namespace {

// Copies the window system's lock indicators into the table's toggle bits.
void SyncLockKeys()
{
    bool caps = false, num = false, scroll = false;
    // When the indicators cannot be read, the toggle bits stay as RecordKey left them.
    if (!gui::ReadLockIndicators(caps, num, scroll))
        return;
    auto& table = KeyTable();
    // Keeps the key's down bit and replaces only its toggle bit.
    auto put = [&table](int vk, bool on) {
        table[static_cast<std::size_t>(vk)] =
            static_cast<BYTE>((table[static_cast<std::size_t>(vk)] & 0x80) | (on ? 1 : 0));
    };
    put(VK_CAPITAL, caps);
    put(VK_NUMLOCK, num);
    put(VK_SCROLL, scroll);
}

} // namespace

// Keys outside 0–255 give 0. Otherwise bit 0x8000 means down and bit 1 toggled, so a held, toggled
// Caps Lock gives 0x8001, negative as a SHORT. The lock keys are synced first.
SHORT GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    if (virtualKey == VK_CAPITAL || virtualKey == VK_NUMLOCK || virtualKey == VK_SCROLL)
        SyncLockKeys();
    BYTE state = KeyTable()[static_cast<std::size_t>(virtualKey)];
    // The modifiers are read from the platform, so they are right even when the key went down elsewhere.
    if (virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU) {
        TShiftState shift = KeyboardStateToShiftState();
        bool down = (virtualKey == VK_SHIFT && shift.Contains(ssShift)) ||
                    (virtualKey == VK_CONTROL && shift.Contains(ssCtrl)) ||
                    (virtualKey == VK_MENU && shift.Contains(ssAlt));
        // The modifier's down bit comes from the platform; its toggle bit is kept from the table.
        state = static_cast<BYTE>((state & 0x01) | (down ? 0x80 : 0));
    }
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

// Copies all 256 entries, so keyState must hold 256 bytes. The lock bits are synced first, and the
// modifier down bits are replaced as in GetKeyState.
bool GetKeyboardState(BYTE* keyState)
{
    if (!keyState)
        return false;
    SyncLockKeys();
    std::memcpy(keyState, KeyTable().data(), 256);
    for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU})
        keyState[vk] = static_cast<BYTE>((GetKeyState(vk) & 0x8000 ? 0x80 : 0) | (keyState[vk] & 0x01));
    return true;
}

bool SetKeyboardState(const BYTE* keyState)
{
    if (!keyState)
        return false;
    // Overwrites the whole table. Later reads still replace the lock bits, when the indicators can
    // be read, and the modifiers' down bits from the platform.
    std::memcpy(KeyTable().data(), keyState, 256);
    return true;
}

TShiftState KeyboardStateToShiftState()
{
    // Without an application instance, no modifier counts as down.
    if (!QGuiApplication::instance())
        return {};
    return gui::ShiftFromModifiers(static_cast<unsigned>(QGuiApplication::keyboardModifiers()));
}
