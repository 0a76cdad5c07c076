// The main window's completion, selection and auto-dot lists: the editor's key handler (Tab stops, the
// selection list on Ctrl+Space, the auto-dot list on ".") and the commands that choose the lists.
#include "app/KovraU.h"
#include "app/core/UserListFiles.h"
#include "app/tavAutoDialog.h"
#include "editor/gui/ybAutoComplete.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Dialogs.h"

TPoint TKovraF::CaretScreenPoint() const
{
    TPoint p = Editor->TextPosToClient(Editor->GetCaretPosition());
    p.Y += Editor->LineHeight();
    return Editor->ClientToScreen(p);
}

void TKovraF::EditorKeyDown(TObject*, WORD& Key, TShiftState Shift)
{
    if (Key == VK_TAB) {
        // Blanks up to the next tab stop; a width of 0 has no stops, and the key does nothing.
        Key = 0;
        const int blanks = TabBlanks(Editor->GetCaretX(), Editor->TabWidth());
        if (blanks > 0 && !Editor->ReadOnly())
            Editor->ReplaceSelection(std::string(static_cast<std::size_t>(blanks), ' '));
    } else if (Key == VK_SPACE && Shift.Contains(ssCtrl)) {
        Key = 0;
        std::string chosen;
        autoselect->Execute(CaretScreenPoint(), 0, chosen);
        if (!chosen.empty() && !Editor->ReadOnly())
            Editor->ReplaceSelection(chosen);
        if (Editor->CanFocus())
            Editor->SetFocus();
    }
}

// The "." is taken as the character typed, so every keyboard layout that types one offers the list.
void TKovraF::EditorKeyPress(TObject*, char& Key)
{
    if (Key != '.' || !DoDot || Editor->ReadOnly())
        return;
    const std::optional<std::string> word = DotWord(Editor->GetCurrentLine(), Editor->GetCaretX());
    if (!word)
        return;
    std::vector<std::string> choices;
    if (!ChooserSectionLines(dot->Items(), LowerCase(*word), choices))
        return;
    dot->ShowSection(*word);
    std::string chosen;
    dot->Execute(CaretScreenPoint(), 0, chosen);
    if (Editor->CanFocus())
        Editor->SetFocus();
    if (chosen.empty())
        return; // the "." is typed as usual
    Key = '\0';
    Editor->ReplaceSelection(chosen);
}

void TKovraF::LoadCompletionList(const std::string& FileName)
{
    TStringList lines;
    lines.LoadFromFile(FileName);
    AutoComplete->SetAutoCompleteList(lines);
}

void TKovraF::LoadSelectList(const std::string& FileName)
{
    TStringList lines;
    lines.LoadFromFile(FileName);
    autoselect->SetItems(lines);
    autoselect->Rebuild();
}

void TKovraF::LoadDotList(const std::string& FileName)
{
    TStringList lines;
    lines.LoadFromFile(FileName);
    dot->SetItems(lines);
}

namespace {

// Shows the shared open dialog on the user folder; the chosen name, or empty when cancelled.
std::string ChooseUserFile(TOpenDialog& Dialog, const std::string& Folder, const char* Filter, const char* Title)
{
    Dialog.Filter = Filter;
    Dialog.Title = Title;
    Dialog.InitialDir = Folder;
    Dialog.FileName.clear();
    return Dialog.Execute() ? Dialog.FileName : std::string();
}

} // namespace

void TKovraF::SelAutocomplete1Click(TObject*)
{
    const std::string file = ChooseUserFile(*OpenDialog2, UserDir, "Auto complete files (*.complete)|*.complete",
                                            "Select autocomplete list to use");
    if (!file.empty())
        Step([&] {
            LoadCompletionList(file);
            CompleteFile = file;
        });
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TKovraF::SelAutoselect1Click(TObject*)
{
    const std::string file =
        ChooseUserFile(*OpenDialog2, UserDir, "Auto select files (*.select)|*.select", "Select autoselect list to use");
    if (!file.empty())
        Step([&] {
            LoadSelectList(file);
            SelectFile = file;
        });
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TKovraF::SelAutodot1Click(TObject*)
{
    const std::string file =
        ChooseUserFile(*OpenDialog2, UserDir, "Auto dot files (*.dots)|*.dots", "Select autodot list to use");
    if (!file.empty())
        Step([&] {
            LoadDotList(file);
            DotFile = file;
        });
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TKovraF::AutoDot1Click(TObject*)
{
    AutoDot1->SetChecked(!AutoDot1->Checked());
    DoDot = AutoDot1->Checked();
}
