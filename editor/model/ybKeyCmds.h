// Editor commands with their names, and key bindings: one key or a sequence of two keys to a command.
#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/ShortCut.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Numbers below 1001 are built in; 1001 and above are user commands.
using TybEditorCommand = std::uint16_t;

enum : TybEditorCommand {
    ecNone = 0,
    ecLeft = 1,
    ecRight = 2,
    ecUp = 3,
    ecDown = 4,
    ecWordLeft = 5,
    ecWordRight = 6,
    ecLineStart = 7,
    ecLineEnd = 8,
    ecPageUp = 9,
    ecPageDown = 10,
    ecPageLeft = 11,
    ecPageRight = 12,
    ecPageTop = 13,
    ecPageBottom = 14,
    ecEditorTop = 15,
    ecEditorBottom = 16,
    ecGotoXY = 17,
    ecSelection = 100, // added to a movement command gives its selecting twin
    ecSelLeft = 101,
    ecSelRight = 102,
    ecSelUp = 103,
    ecSelDown = 104,
    ecSelWordLeft = 105,
    ecSelWordRight = 106,
    ecSelLineStart = 107,
    ecSelLineEnd = 108,
    ecSelPageUp = 109,
    ecSelPageDown = 110,
    ecSelPageLeft = 111,
    ecSelPageRight = 112,
    ecSelPageTop = 113,
    ecSelPageBottom = 114,
    ecSelEditorTop = 115,
    ecSelEditorBottom = 116,
    ecSelGotoXY = 117,
    ecSelectAll = 199,
    ecDeleteLastChar = 401,
    ecDeleteChar = 402,
    ecDeleteWord = 403,
    ecDeleteLastWord = 404,
    ecDeleteBOL = 405,
    ecDeleteEOL = 406,
    ecDeleteLine = 407,
    ecClearAll = 408,
    ecLineBreak = 409,
    ecInsertLine = 410,
    ecChar = 411,
    ecImeStr = 500,
    ecUndo = 601,
    ecRedo = 602,
    ecCut = 603,
    ecCopy = 604,
    ecPaste = 605,
    ecScrollUp = 606,
    ecScrollDown = 607,
    ecScrollLeft = 608,
    ecScrollRight = 609,
    ecInsertMode = 610,
    ecOverwriteMode = 611,
    ecToggleMode = 612,
    ecBlockIndent = 613,
    ecBlockUnindent = 614,
    ecNormalSelect = 615,
    ecColumnSelect = 616,
    ecLineSelect = 617,
    ecTab = 618,
    ecShiftTab = 619,
    ecMatchBracket = 620,
    ecGotoMarker0 = 701,
    ecGotoMarker1 = 702,
    ecGotoMarker2 = 703,
    ecGotoMarker3 = 704,
    ecGotoMarker4 = 705,
    ecGotoMarker5 = 706,
    ecGotoMarker6 = 707,
    ecGotoMarker7 = 708,
    ecGotoMarker8 = 709,
    ecGotoMarker9 = 710,
    ecSetMarker0 = 751,
    ecSetMarker1 = 752,
    ecSetMarker2 = 753,
    ecSetMarker3 = 754,
    ecSetMarker4 = 755,
    ecSetMarker5 = 756,
    ecSetMarker6 = 757,
    ecSetMarker7 = 758,
    ecSetMarker8 = 759,
    ecSetMarker9 = 760,
    ecUserFirst = 1001
};

// The name of a command ("ecUp"); false for a number without a name.
bool EditorCommandToIdent(TybEditorCommand Command, std::string& Name);
// The command of a name, letter case ignored; false for an unknown name.
bool IdentToEditorCommand(std::string_view Name, TybEditorCommand& Command);
// The name, or the number in decimal when it has none.
std::string EditorCommandToCodeString(TybEditorCommand Command);
// The 89 names in table order.
const std::vector<std::pair<TybEditorCommand, std::string>>& EditorCommandNames();

// "Shortcut already exists".
class EybKeyError : public Exception {
public:
    using Exception::Exception;
};

class TybKeyStrokes;

// A key (with its shift state), optionally followed by a second one, bound to a command. The shift
// state keeps ssShift, ssAlt and ssCtrl.
class TybKeyStroke : public TObject {
public:
    explicit TybKeyStroke(TybKeyStrokes* Collection) : collection_(Collection) {}

    std::uint16_t Key() const noexcept { return key_; }
    TShiftState Shift() const noexcept { return shift_; }
    std::uint16_t Key2() const noexcept { return key2_; }
    TShiftState Shift2() const noexcept { return shift2_; }
    TybEditorCommand Command() const noexcept { return command_; }
    void SetCommand(TybEditorCommand Value) noexcept { command_ = Value; }
    TShortCut ShortCut() const noexcept { return ::ShortCut(key_, shift_); }
    TShortCut ShortCut2() const noexcept { return ::ShortCut(key2_, shift2_); }
    // Raise EybKeyError "Shortcut already exists" when another binding has the resulting pair (0 never
    // does); the binding then keeps its keys.
    void SetShortCut(TShortCut Value);
    void SetShortCut2(TShortCut Value);
    // Both keys at once, checked as the complete pair (reading stored bindings sets them this way, so an
    // interim pair never collides).
    void SetShortCuts(TShortCut First, TShortCut Second);
    // Sets both keys without the check, for readers of stored bindings that call CheckShortCuts once the
    // binding is complete.
    void LoadShortCuts(TShortCut First, TShortCut Second);
    void CheckShortCuts() const { CheckFree(ShortCut(), ShortCut2()); }
    // Copies the keys and the command.
    void Assign(const TybKeyStroke& Source);
    // "ecUp - Up", "ecX - Ctrl+K Ctrl+B".
    std::string GetDisplayName() const;
    int Index() const;

private:
    void CheckFree(TShortCut First, TShortCut Second) const;

    TybKeyStrokes* collection_;
    std::uint16_t key_ = 0;
    TShiftState shift_;
    std::uint16_t key2_ = 0;
    TShiftState shift2_;
    TybEditorCommand command_ = ecNone;
};

// The editor's key bindings, in order; owns its bindings.
class TybKeyStrokes : public TObject {
public:
    explicit TybKeyStrokes(TObject* Owner = nullptr) : owner_(Owner) {}
    TybKeyStrokes(const TybKeyStrokes&) = delete;
    TybKeyStrokes& operator=(const TybKeyStrokes&) = delete;

    TybKeyStroke* Add();
    // Adds a binding of one key; the default table is built with it.
    TybKeyStroke* Add(TybEditorCommand Command, std::uint16_t Key, TShiftState Shift, std::uint16_t Key2 = 0,
                      TShiftState Shift2 = TShiftState());
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    // Raises EListError for a bad index.
    TybKeyStroke* Items(int Index) const;
    void Delete(int Index);
    void Clear() { items_.clear(); }
    // Clears and appends a copy of every binding of Source.
    void Assign(const TybKeyStrokes& Source);
    TObject* GetOwner() const noexcept { return owner_; }
    // The first binding of Key and Shift without a second key; -1 when none.
    int FindKey(std::uint16_t Key, TShiftState Shift) const;
    int FindKeys(std::uint16_t Key, TShiftState Shift, std::uint16_t Key2, TShiftState Shift2) const;
    int FindShortcuts(TShortCut First, TShortCut Second) const;
    // Clears and adds the 79 default bindings in their order.
    void ResetDefaults();

private:
    TObject* owner_;
    std::vector<std::unique_ptr<TybKeyStroke>> items_;
};
