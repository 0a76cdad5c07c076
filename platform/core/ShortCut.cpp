// Short-cut texts: the key-name table and the modifier prefixes of menu and key-binding texts.
#include "platform/core/ShortCut.h"

#include "platform/core/Cp1251.h"
#include "platform/core/PasString.h"

#include <array>
#include <cstddef>

namespace {

// A key can appear in several entries, one for each name it accepts.
struct KeyName {
    std::uint16_t key;
    const char* name;
};

// Named keys besides letters, digits and function keys. The first name of a key is the one written.
constexpr std::array kKeyNames{
    KeyName{VK_BACK, "BkSp"},       KeyName{VK_BACK, "Backspace"}, KeyName{VK_TAB, "Tab"},
    KeyName{VK_RETURN, "Enter"},    KeyName{VK_RETURN, "Return"},  KeyName{VK_ESCAPE, "Esc"},
    KeyName{VK_ESCAPE, "Escape"},   KeyName{VK_SPACE, "Space"},    KeyName{VK_PRIOR, "PgUp"},
    KeyName{VK_NEXT, "PgDn"},       KeyName{VK_END, "End"},        KeyName{VK_HOME, "Home"},
    KeyName{VK_LEFT, "Left"},       KeyName{VK_UP, "Up"},          KeyName{VK_RIGHT, "Right"},
    KeyName{VK_DOWN, "Down"},       KeyName{VK_INSERT, "Ins"},     KeyName{VK_INSERT, "Insert"},
    KeyName{VK_DELETE, "Del"},      KeyName{VK_DELETE, "Delete"},  KeyName{VK_NUMPAD0, "Num 0"},
    KeyName{VK_NUMPAD1, "Num 1"},   KeyName{VK_NUMPAD2, "Num 2"},  KeyName{VK_NUMPAD3, "Num 3"},
    KeyName{VK_NUMPAD4, "Num 4"},   KeyName{VK_NUMPAD5, "Num 5"},  KeyName{VK_NUMPAD6, "Num 6"},
    KeyName{VK_NUMPAD7, "Num 7"},   KeyName{VK_NUMPAD8, "Num 8"},  KeyName{VK_NUMPAD9, "Num 9"},
    KeyName{VK_MULTIPLY, "Num *"},  KeyName{VK_ADD, "Num +"},      KeyName{VK_SUBTRACT, "Num -"},
    KeyName{VK_DECIMAL, "Num Del"}, KeyName{VK_DIVIDE, "Num /"},   KeyName{VK_OEM_1, ";"},
    KeyName{VK_OEM_PLUS, "="},      KeyName{VK_OEM_COMMA, ","},    KeyName{VK_OEM_MINUS, "-"},
    KeyName{VK_OEM_PERIOD, "."},    KeyName{VK_OEM_2, "/"},        KeyName{VK_OEM_3, "`"},
    KeyName{VK_OEM_4, "["},         KeyName{VK_OEM_5, "\\"},       KeyName{VK_OEM_6, "]"},
    KeyName{VK_OEM_7, "'"},
};

struct Modifier {
    TShortCut bit;
    std::string_view prefix;
};

// Written in this order: "Ctrl+Shift+C", "Ctrl+Alt+G", "Shift+Alt+BkSp".
constexpr std::array kModifiers{
    Modifier{scCtrl, "Ctrl+"},
    Modifier{scShift, "Shift+"},
    Modifier{scAlt, "Alt+"},
};

// Letter case is ignored, so "ctrl+N" starts with "Ctrl+".
bool StartsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && AnsiSameText(text.substr(0, prefix.size()), prefix);
}

std::string KeyToText(std::uint16_t key)
{
    // Digits and capital letters have virtual-key codes equal to their characters.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    // F1 to F24 are the codes 0x70 to 0x87; e.g. 0x7B gives "F12".
    if (key >= VK_F1 && key <= VK_F1 + 23)
        return "F" + std::to_string(key - VK_F1 + 1);
    // The first matching entry wins, so VK_BACK is written "BkSp", not "Backspace".
    for (const KeyName& k : kKeyNames)
        if (k.key == key)
            return k.name;
    return {};
}

// 0 for an unknown name.
std::uint16_t TextToKey(std::string_view name)
{
    if (name.size() == 1) {
        // One character is made upper case, so "n" gives 'N'. A lone "F" is taken here as the
        // letter key.
        unsigned char c = cp1251::Upper(static_cast<unsigned char>(name[0]));
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
            return c;
    }
    // "F" or "f" and one or two digits: "F12" gives VK_F1 + 11 = 0x7B; "F0", "F25" and "Fx" give
    // 0.
    if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9')
                return 0;
            n = n * 10 + (name[i] - '0');
        }
        return n >= 1 && n <= 24 ? static_cast<std::uint16_t>(VK_F1 + n - 1) : 0;
    }
    // Every name of a key is accepted, so "Backspace" and "BkSp" both give VK_BACK.
    for (const KeyName& k : kKeyNames)
        if (AnsiSameText(name, k.name))
            return k.key;
    return 0;
}

} // namespace

TShortCut ShortCut(std::uint16_t key, TShiftState shift)
{
    // A key above 0xFF would overlap the modifier bits, so it gives 0.
    if ((key & 0xFF00) != 0)
        return 0;
    TShortCut result = key;
    if (shift.Contains(ssShift))
        result |= scShift;
    if (shift.Contains(ssCtrl))
        result |= scCtrl;
    if (shift.Contains(ssAlt))
        result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, std::uint16_t& key, TShiftState& shift)
{
    // The key is only the low byte; bits 0x0100 to 0x1F00 are dropped.
    key = shortCut & 0x00FF;
    shift = {};
    if (shortCut & scShift)
        shift |= ssShift;
    if (shortCut & scCtrl)
        shift |= ssCtrl;
    if (shortCut & scAlt)
        shift |= ssAlt;
}

std::string ShortCutToText(TShortCut shortCut)
{
    // A key without a name gives "" with no modifiers, so 0 gives "".
    std::string name = KeyToText(shortCut & 0x00FF);
    if (name.empty())
        return {};
    std::string text;
    // Prefixes are always written in table order: Ctrl, Shift, Alt.
    for (const Modifier& m : kModifiers)
        if (shortCut & m.bit)
            text += m.prefix;
    return text + name;
}

TShortCut TextToShortCut(std::string_view text)
{
    TShortCut mods = 0;
    // A lone "+" or "-" after the last modifier is a key name, so strip prefixes only while a key remains.
    for (bool found = true; found;) {
        found = false;
        for (const Modifier& m : kModifiers) {
            if (text.size() > m.prefix.size() && StartsWithText(text, m.prefix)) {
                mods |= m.bit;
                text.remove_prefix(m.prefix.size());
                found = true;
            }
        }
    }
    std::uint16_t key = TextToKey(text);
    // An unknown key gives 0 even when modifiers were found.
    return key == 0 ? 0 : static_cast<TShortCut>(key | mods);
}
