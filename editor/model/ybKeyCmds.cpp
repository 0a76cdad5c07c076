// Command names and key bindings with the default table.
#include "editor/model/ybKeyCmds.h"

#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"

#include <string>

namespace {

// Pairs each command with its identifier text; the ten go-to and ten set marker commands are
// appended after the fixed list, so lookups by name or by command see them too.
std::vector<std::pair<TybEditorCommand, std::string>> MakeNames()
{
    std::vector<std::pair<TybEditorCommand, std::string>> names = {
        {ecNone, "ecNone"},
        {ecLeft, "ecLeft"},
        {ecRight, "ecRight"},
        {ecUp, "ecUp"},
        {ecDown, "ecDown"},
        {ecWordLeft, "ecWordLeft"},
        {ecWordRight, "ecWordRight"},
        {ecLineStart, "ecLineStart"},
        {ecLineEnd, "ecLineEnd"},
        {ecPageUp, "ecPageUp"},
        {ecPageDown, "ecPageDown"},
        {ecPageLeft, "ecPageLeft"},
        {ecPageRight, "ecPageRight"},
        {ecPageTop, "ecPageTop"},
        {ecPageBottom, "ecPageBottom"},
        {ecEditorTop, "ecEditorTop"},
        {ecEditorBottom, "ecEditorBottom"},
        {ecGotoXY, "ecGotoXY"},
        {ecSelLeft, "ecSelLeft"},
        {ecSelRight, "ecSelRight"},
        {ecSelUp, "ecSelUp"},
        {ecSelDown, "ecSelDown"},
        {ecSelWordLeft, "ecSelWordLeft"},
        {ecSelWordRight, "ecSelWordRight"},
        {ecSelLineStart, "ecSelLineStart"},
        {ecSelLineEnd, "ecSelLineEnd"},
        {ecSelPageUp, "ecSelPageUp"},
        {ecSelPageDown, "ecSelPageDown"},
        {ecSelPageLeft, "ecSelPageLeft"},
        {ecSelPageRight, "ecSelPageRight"},
        {ecSelPageTop, "ecSelPageTop"},
        {ecSelPageBottom, "ecSelPageBottom"},
        {ecSelEditorTop, "ecSelEditorTop"},
        {ecSelEditorBottom, "ecSelEditorBottom"},
        {ecSelGotoXY, "ecSelGotoXY"},
        {ecSelectAll, "ecSelectAll"},
        {ecDeleteLastChar, "ecDeleteLastChar"},
        {ecDeleteChar, "ecDeleteChar"},
        {ecDeleteWord, "ecDeleteWord"},
        {ecDeleteLastWord, "ecDeleteLastWord"},
        {ecDeleteBOL, "ecDeleteBOL"},
        {ecDeleteEOL, "ecDeleteEOL"},
        {ecDeleteLine, "ecDeleteLine"},
        {ecClearAll, "ecClearAll"},
        {ecLineBreak, "ecLineBreak"},
        {ecInsertLine, "ecInsertLine"},
        {ecChar, "ecChar"},
        {ecImeStr, "ecImeStr"},
        {ecUndo, "ecUndo"},
        {ecRedo, "ecRedo"},
        {ecCut, "ecCut"},
        {ecCopy, "ecCopy"},
        {ecPaste, "ecPaste"},
        {ecScrollUp, "ecScrollUp"},
        {ecScrollDown, "ecScrollDown"},
        {ecScrollLeft, "ecScrollLeft"},
        {ecScrollRight, "ecScrollRight"},
        {ecInsertMode, "ecInsertMode"},
        {ecOverwriteMode, "ecOverwriteMode"},
        {ecToggleMode, "ecToggleMode"},
        {ecBlockIndent, "ecBlockIndent"},
        {ecBlockUnindent, "ecBlockUnindent"},
        {ecTab, "ecTab"},
        {ecShiftTab, "ecShiftTab"},
        {ecMatchBracket, "ecMatchBracket"},
        {ecNormalSelect, "ecNormalSelect"},
        {ecColumnSelect, "ecColumnSelect"},
        {ecLineSelect, "ecLineSelect"},
        {ecUserFirst, "ecUserFirst"},
    };
    // Each marker command is an offset from its base value and is named with its digit, from
    // ecGotoMarker0 to ecGotoMarker9.
    for (int i = 0; i <= 9; ++i)
        names.emplace_back(static_cast<TybEditorCommand>(ecGotoMarker0 + i), "ecGotoMarker" + std::to_string(i));
    for (int i = 0; i <= 9; ++i)
        names.emplace_back(static_cast<TybEditorCommand>(ecSetMarker0 + i), "ecSetMarker" + std::to_string(i));
    return names;
}

constexpr std::uint16_t kLineStartKey = VK_HOME; // code 36

} // namespace

const std::vector<std::pair<TybEditorCommand, std::string>>& EditorCommandNames()
{
    // Built once, on first use, and shared by every lookup below.
    static const std::vector<std::pair<TybEditorCommand, std::string>> names = MakeNames();
    return names;
}

bool EditorCommandToIdent(TybEditorCommand Command, std::string& Name)
{
    // Linear scan in which the first match wins; Name is left untouched when the command has no
    // entry.
    for (const auto& [command, name] : EditorCommandNames())
        if (command == Command) {
            Name = name;
            return true;
        }
    return false;
}

bool IdentToEditorCommand(std::string_view Name, TybEditorCommand& Command)
{
    // Names are compared with SameText; Command is written only when a name matches.
    for (const auto& [command, name] : EditorCommandNames())
        if (SameText(name, Name)) {
            Command = command;
            return true;
        }
    return false;
}

std::string EditorCommandToCodeString(TybEditorCommand Command)
{
    std::string name;
    // A command without a name is written as its number, so the text is never empty.
    return EditorCommandToIdent(Command, name) ? name : std::to_string(Command);
}

// ---------------------------------------------------------------------------------------------------------
// Bindings

void TybKeyStroke::CheckFree(TShortCut First, TShortCut Second) const
{
    // A zero first shortcut, or a stroke outside any collection, skips the check, so several empty
    // strokes can coexist.
    if (First == 0 || collection_ == nullptr)
        return;
    for (int i = 0; i < collection_->Count(); ++i) {
        const TybKeyStroke* other = collection_->Items(i);
        // Only a stroke with the same pair of shortcuts clashes; one sharing just its first
        // shortcut is accepted. The throw comes before any key is stored, so the stroke keeps its
        // old keys.
        if (other != this && other->ShortCut() == First && other->ShortCut2() == Second)
            throw EybKeyError("Shortcut already exists");
    }
}

// The second shortcut is kept, and the pair is checked as a whole.
void TybKeyStroke::SetShortCut(TShortCut Value) { SetShortCuts(Value, ShortCut2()); }

void TybKeyStroke::SetShortCut2(TShortCut Value)
{
    // The check pairs the new second shortcut with the current first one.
    CheckFree(ShortCut(), Value);
    ShortCutToKey(Value, key2_, shift2_);
}

void TybKeyStroke::SetShortCuts(TShortCut First, TShortCut Second)
{
    CheckFree(First, Second);
    ShortCutToKey(First, key_, shift_);
    ShortCutToKey(Second, key2_, shift2_);
}

void TybKeyStroke::LoadShortCuts(TShortCut First, TShortCut Second)
{
    // Both shortcuts are stored without CheckFree, so a clashing pair is accepted here.
    ShortCutToKey(First, key_, shift_);
    ShortCutToKey(Second, key2_, shift2_);
}

void TybKeyStroke::Assign(const TybKeyStroke& Source)
{
    // Copies keys and command only; the stroke stays in its own collection.
    key_ = Source.key_;
    shift_ = Source.shift_;
    key2_ = Source.key2_;
    shift2_ = Source.shift2_;
    command_ = Source.command_;
}

std::string TybKeyStroke::GetDisplayName() const
{
    std::string s = EditorCommandToCodeString(command_) + " - " + ShortCutToText(ShortCut());
    // The second shortcut's text is added whenever the first is set, even when the second is zero.
    if (ShortCut() != 0)
        s += " " + ShortCutToText(ShortCut2());
    return s;
}

int TybKeyStroke::Index() const
{
    // Found by identity; -1 for a stroke outside any collection or not in its list.
    if (collection_ != nullptr)
        for (int i = 0; i < collection_->Count(); ++i)
            if (collection_->Items(i) == this)
                return i;
    return -1;
}

TybKeyStroke* TybKeyStrokes::Add()
{
    // The collection owns the stroke; since each stroke has its own allocation, the returned
    // pointer stays valid across later Adds until the stroke is deleted or the list cleared.
    items_.push_back(std::make_unique<TybKeyStroke>(this));
    return items_.back().get();
}

TybKeyStroke* TybKeyStrokes::Add(TybEditorCommand Command, std::uint16_t Key, TShiftState Shift, std::uint16_t Key2,
                                 TShiftState Shift2)
{
    TybKeyStroke* k = Add();
    {
        // If SetShortCuts throws on a clash, the stroke just appended is removed, so a failed Add
        // leaves the list as it was while the exception still reaches the caller.
        const auto drop = OnScopeFailure([this] { items_.pop_back(); });
        k->SetShortCuts(::ShortCut(Key, Shift), ::ShortCut(Key2, Shift2));
    }
    // The command is set only after the keys have passed the check.
    k->SetCommand(Command);
    return k;
}

TybKeyStroke* TybKeyStrokes::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return items_[static_cast<std::size_t>(Index)].get();
}

void TybKeyStrokes::Delete(int Index)
{
    // Called for its bounds check: an invalid index throws EListError before anything is erased.
    Items(Index);
    items_.erase(items_.begin() + Index);
}

void TybKeyStrokes::Assign(const TybKeyStrokes& Source)
{
    // Without this guard Clear would destroy the source's strokes before they are copied.
    if (&Source == this)
        return;
    Clear();
    // Each copy goes through Assign, not SetShortCuts, so no clash check runs and the source's
    // order is kept.
    for (const auto& k : Source.items_)
        Add()->Assign(*k);
}

int TybKeyStrokes::FindKey(std::uint16_t Key, TShiftState Shift) const
{
    for (int i = 0; i < Count(); ++i) {
        const TybKeyStroke& k = *items_[static_cast<std::size_t>(i)];
        // Only strokes without a second key are candidates; the first in list order wins.
        if (k.Key() == Key && k.Shift() == Shift && k.Key2() == 0)
            return i;
    }
    return -1;
}

int TybKeyStrokes::FindKeys(std::uint16_t Key, TShiftState Shift, std::uint16_t Key2, TShiftState Shift2) const
{
    for (int i = 0; i < Count(); ++i) {
        const TybKeyStroke& k = *items_[static_cast<std::size_t>(i)];
        if (k.Key() == Key && k.Shift() == Shift && k.Key2() == Key2 && k.Shift2() == Shift2)
            return i;
    }
    return -1;
}

int TybKeyStrokes::FindShortcuts(TShortCut First, TShortCut Second) const
{
    for (int i = 0; i < Count(); ++i) {
        const TybKeyStroke& k = *items_[static_cast<std::size_t>(i)];
        // Compares the combined shortcut values rather than key and shift separately; -1 when none
        // matches.
        if (k.ShortCut() == First && k.ShortCut2() == Second)
            return i;
    }
    return -1;
}

void TybKeyStrokes::ResetDefaults()
{
    // The list is emptied first; each Add below then runs the clash check, which passes because no
    // key and shift pair in this table repeats.
    Clear();
    const TShiftState none, shift(ssShift), ctrl(ssCtrl), alt(ssAlt), shiftCtrl = ssShift | ssCtrl,
                                                                      shiftAlt = ssShift | ssAlt;
    Add(ecUp, VK_UP, none);
    Add(ecSelUp, VK_UP, shift);
    Add(ecScrollUp, VK_UP, ctrl);
    Add(ecDown, VK_DOWN, none);
    Add(ecSelDown, VK_DOWN, shift);
    Add(ecScrollDown, VK_DOWN, ctrl);
    // Four shift states each: none, Shift, Ctrl, Shift+Ctrl.
    const auto four = [&](std::uint16_t key, TybEditorCommand a, TybEditorCommand b, TybEditorCommand c,
                          TybEditorCommand d) {
        Add(a, key, none);
        Add(b, key, shift);
        Add(c, key, ctrl);
        Add(d, key, shiftCtrl);
    };
    // Plain arrows move by character, Shift selects, Ctrl moves by word, and Shift+Ctrl selects by
    // word.
    four(VK_LEFT, ecLeft, ecSelLeft, ecWordLeft, ecSelWordLeft);
    four(VK_RIGHT, ecRight, ecSelRight, ecWordRight, ecSelWordRight);
    // On the page keys, Ctrl jumps to the bottom or top of the page instead of moving by a page.
    four(VK_NEXT, ecPageDown, ecSelPageDown, ecPageBottom, ecSelPageBottom);
    four(VK_PRIOR, ecPageUp, ecSelPageUp, ecPageTop, ecSelPageTop);
    // With Home and End, Ctrl goes to the editor's first or last position.
    four(kLineStartKey, ecLineStart, ecSelLineStart, ecEditorTop, ecSelEditorTop);
    four(VK_END, ecLineEnd, ecSelLineEnd, ecEditorBottom, ecSelEditorBottom);
    // The Insert and Delete combinations are alternates for copy, paste and cut, next to Ctrl+C,
    // Ctrl+V and Ctrl+X below.
    Add(ecToggleMode, VK_INSERT, none);
    Add(ecCopy, VK_INSERT, ctrl);
    Add(ecPaste, VK_INSERT, shift);
    Add(ecDeleteChar, VK_DELETE, none);
    Add(ecCut, VK_DELETE, shift);
    Add(ecDeleteLastChar, VK_BACK, none);
    Add(ecDeleteLastWord, VK_BACK, ctrl);
    // Alt+Backspace undoes and Shift+Alt+Backspace redoes, alongside Ctrl+Z and Shift+Ctrl+Z.
    Add(ecUndo, VK_BACK, alt);
    Add(ecRedo, VK_BACK, shiftAlt);
    Add(ecLineBreak, VK_RETURN, none);
    // Letter keys are given as upper-case character codes, which match the Windows virtual-key
    // codes for letters.
    Add(ecSelectAll, 'A', ctrl);
    Add(ecCopy, 'C', ctrl);
    Add(ecBlockIndent, 'I', shiftCtrl);
    // Ctrl+M is a second line break key next to Return.
    Add(ecLineBreak, 'M', ctrl);
    Add(ecInsertLine, 'N', ctrl);
    Add(ecDeleteWord, 'T', ctrl);
    Add(ecBlockUnindent, 'U', shiftCtrl);
    Add(ecPaste, 'V', ctrl);
    Add(ecCut, 'X', ctrl);
    Add(ecDeleteLine, 'Y', ctrl);
    Add(ecDeleteEOL, 'Y', shiftCtrl);
    Add(ecUndo, 'Z', ctrl);
    Add(ecRedo, 'Z', shiftCtrl);
    // With a digit key, Ctrl goes to that marker and Shift+Ctrl sets it.
    for (int i = 0; i <= 9; ++i)
        Add(static_cast<TybEditorCommand>(ecGotoMarker0 + i), static_cast<std::uint16_t>('0' + i), ctrl);
    for (int i = 0; i <= 9; ++i)
        Add(static_cast<TybEditorCommand>(ecSetMarker0 + i), static_cast<std::uint16_t>('0' + i), shiftCtrl);
    // Shift+Ctrl with N, C or L picks the normal, column or line selection mode.
    Add(ecNormalSelect, 'N', shiftCtrl);
    Add(ecColumnSelect, 'C', shiftCtrl);
    Add(ecLineSelect, 'L', shiftCtrl);
    Add(ecTab, VK_TAB, none);
    Add(ecShiftTab, VK_TAB, shift);
    Add(ecMatchBracket, 'B', shiftCtrl);
}
