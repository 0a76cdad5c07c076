// The main window's user menus, snippet insertion, the two paste commands and the Options > Edit commands
// that edit the user's list files in the list-file editor.
#include "app/KovraCommand.h"
#include "app/KovraU.h"
#include "app/TemplatesF.h"
#include "app/core/UserListFiles.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Application.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Dialogs.h"
#include "strings/tavStrings.h"

namespace {

// One program argument in the form the program starter splits parameters: in double quotes, a quote
// written three times, so a name with blanks, quotes or shell characters stays one argument.
std::string QuotedArgument(const std::string& Text)
{
    std::string quoted = "\"";
    for (char c : Text)
        quoted += c == '"' ? std::string("\"\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

void TKovraF::RegisterListCommands()
{
    RegisterHandler("SelAutocomplete1Click", &TKovraF::SelAutocomplete1Click);
    RegisterHandler("SelAutoselect1Click", &TKovraF::SelAutoselect1Click);
    RegisterHandler("SelAutodot1Click", &TKovraF::SelAutodot1Click);
    RegisterHandler("AutoDot1Click", &TKovraF::AutoDot1Click);
    RegisterHandler("PasteCompact1Click", &TKovraF::PasteCompact1Click);
    RegisterHandler("PasteExpand1Click", &TKovraF::PasteExpand1Click);
    RegisterHandler("SelUserMenu1Click", &TKovraF::SelUserMenu1Click);
    RegisterHandler("SelUserContextMenu1Click", &TKovraF::SelUserContextMenu1Click);
    RegisterHandler("EdAutocomplete1Click", &TKovraF::EdAutocomplete1Click);
    RegisterHandler("EdAutoselect1Click", &TKovraF::EdAutoselect1Click);
    RegisterHandler("EdAutoDot1Click", &TKovraF::EdAutoDot1Click);
    RegisterHandler("EdExtensions1Click", &TKovraF::EdExtensions1Click);
    RegisterHandler("EdHighlighter1Click", &TKovraF::EdHighlighter1Click);
    RegisterHandler("EdTree1Click", &TKovraF::EdTree1Click);
    RegisterHandler("EdUserMenu1Click", &TKovraF::EdUserMenu1Click);
    RegisterHandler("EdFileFilter1Click", &TKovraF::EdFileFilter1Click);
    RegisterCodeBoxCommands();
}

// ---------------------------------------------------------------- menus from menu files

void TKovraF::BuildUserMenu(TMenuItem* MenuItem, const TStrings& Lines, bool Context)
{
    // An empty file leaves the menu as it is.
    if (Lines.Count() == 0)
        return;
    MenuItem->Clear();
    std::vector<TMenuItem*> made;
    for (const TUserMenuEntry& e : ParseMenuLines(Lines)) {
        auto* item = new TMenuItem(this);
        item->SetCaption(e.Caption);
        if (!e.Submenu) {
            item->SetShortCut(e.ShortCut);
            item->SetTag(e.Tag);
            item->OnClick = [this, Context](TObject* Sender) {
                if (Context)
                    ContextMenuItemClick(Sender);
                else
                    UserMenuItemClick(Sender);
            };
        }
        (e.Parent < 0 ? MenuItem : made[static_cast<std::size_t>(e.Parent)])->Add(item);
        made.push_back(item);
    }
}

void TKovraF::RebuildUserMenu() { BuildUserMenu(User1, *UserMenuList, false); }

namespace {

// The line an item's tag names, read now; nothing when the list no longer holds it.
bool EntryOfTag(const TObject* Sender, const TStrings& List, std::string& Entry)
{
    const auto* item = dynamic_cast<const TMenuItem*>(Sender);
    if (item == nullptr || item->Tag() < 1 || item->Tag() > List.Count())
        return false;
    Entry = List[item->Tag() - 1];
    return true;
}

} // namespace

void TKovraF::UserMenuItemClick(TObject* Sender)
{
    std::string entry;
    if (EntryOfTag(Sender, *UserMenuList, entry))
        ExecuteEntry(entry);
}

void TKovraF::ContextMenuItemClick(TObject* Sender)
{
    std::string entry;
    if (EntryOfTag(Sender, *ContextMenuList, entry))
        ExecuteEntry(entry);
}

// ---------------------------------------------------------------- entries and snippets

void TKovraF::ExecuteEntry(const std::string& Entry)
{
    const std::string command = EntryCommand(Entry);
    if (command.compare(0, 5, "%run%") == 0)
        RunToolOnFile(command.substr(5));
    else if (command.compare(0, 5, "%tav%") == 0)
        RunScriptFile(command.substr(5));
    else
        InsertSnippet(command);
}

void TKovraF::RunToolOnFile(const std::string& Program)
{
    // Only a saved file is handed on: a cancelled or failed save starts nothing.
    if (!SaveCurrentFile() || CurrentFile.empty())
        return;
    RunProgram(DiskName(Program), QuotedArgument(CurrentFile)); // menu files are 8-bit text
}

void TKovraF::RunScriptFile(const std::string& FileName)
{
    const std::string file = UserDir + DiskName(FileName); // menu files are 8-bit text
    RunScriptText(FileExists(file) ? FileToString(file) : std::string());
}

void TKovraF::InsertSnippet(const std::string& Text)
{
    const TSnippet snippet = ExpandSnippet(Text, Editor->GetSelectedText());
    Editor->ReplaceSelection(snippet.Text);
    if (snippet.Caret >= 0) {
        // Counted back from the caret behind the text put in: a caret beyond the end of its line (after
        // blanks typed there) has the text go in after the blanks that pad the line, which an offset taken
        // before the change does not count.
        const int at = Editor->GetSelStart() - static_cast<int>(snippet.Text.size()) + snippet.Caret;
        Editor->SetSelStart(at);
        Editor->SetSelEnd(at);
    }
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TKovraF::PasteCompact1Click(TObject*) { Editor->ReplaceSelection(CompactLineBreaks(Clipboard().AsText())); }

void TKovraF::PasteExpand1Click(TObject*) { Editor->ReplaceSelection(ExpandLineBreaks(Clipboard().AsText())); }

// ---------------------------------------------------------------- Options > Select > User Menu

void TKovraF::LoadUserMenuFile(const std::string& FileName, bool Context)
{
    TStringList lines;
    lines.LoadFromFile(FileName);
    // A file without lines leaves the menu, its list and its name as they were.
    if (lines.Count() == 0)
        return;
    if (Context) {
        ContextMenuFile = FileName;
        ContextMenuList->Assign(lines);
        BuildUserMenu(editpop->Items(), *ContextMenuList, true);
    } else {
        UserMenuFile = FileName;
        UserMenuList->Assign(lines);
        RebuildUserMenu();
    }
}

void TKovraF::SelUserMenu1Click(TObject*)
{
    OpenDialog2->Filter = "Menu files (*.menu)|*.menu";
    OpenDialog2->Title = "Select user menu to use";
    OpenDialog2->InitialDir = UserDir;
    OpenDialog2->FileName.clear();
    if (OpenDialog2->Execute())
        Step([this] { LoadUserMenuFile(OpenDialog2->FileName, false); });
}

void TKovraF::SelUserContextMenu1Click(TObject*)
{
    OpenDialog2->Filter = "Menu files (*.menu)|*.menu";
    OpenDialog2->Title = "Select user context menu to use";
    OpenDialog2->InitialDir = UserDir;
    OpenDialog2->FileName.clear();
    if (OpenDialog2->Execute())
        Step([this] { LoadUserMenuFile(OpenDialog2->FileName, true); });
}

// ---------------------------------------------------------------- Options > Edit

std::string TKovraF::EditListFile(const std::string& Filter, const std::string& Title, const std::string& Fixed,
                                  const std::string& CaptionFormat, const std::string& NewTemplate, bool TrimEnd)
{
    std::string file = Fixed;
    if (file.empty()) {
        OpenDialog2->Filter = Filter;
        OpenDialog2->Title = Title;
        OpenDialog2->InitialDir = UserDir;
        OpenDialog2->FileName.clear();
        if (!OpenDialog2->Execute())
            return {};
        file = OpenDialog2->FileName;
    }
    TTemplatesF& window = ProgramWindow(TemplatesF);
    TybCustomEdit* editor = window.editor;
    editor->ClearAll();
    if (FileExists(file))
        editor->Lines().LoadFromFile(file);
    else if (!NewTemplate.empty())
        editor->Lines().LoadFromFile(NewTemplate);
    editor->ClearUndoHistory();
    editor->SetModified(false);
    editor->SetCaretPosition(TPoint{1, 1});
    window.SetCaption(StringReplace(CaptionFormat, "%s", ShownBaseName(file), rfReplaceAll));
    // A save that fails is shown and the window opens again with the text as it was edited.
    while (window.ShowModal() == mrOk) {
        try {
            if (TrimEnd)
                window.TrimTrailingEmptyLines();
            editor->Lines().SaveToFile(file);
            return file;
        } catch (...) {
            Application->HandleException(this);
        }
    }
    return {};
}

void TKovraF::EdAutocomplete1Click(TObject*)
{
    EditListFile("Auto complete files (*.complete)|*.complete", "Select autocomplete list to edit", "",
                 "Editing %s autocomplete list", "", false);
}

void TKovraF::EdAutoselect1Click(TObject*)
{
    EditListFile("Auto select files (*.select)|*.select", "Select autoselect list to edit", "",
                 "Editing %s autoselect list", "", false);
}

void TKovraF::EdAutoDot1Click(TObject*)
{
    EditListFile("Auto Dot files (*.dots)|*.dots", "Select autodot list to edit", "", "Editing %s autodot list", "",
                 false);
}

void TKovraF::EdTree1Click(TObject*)
{
    EditListFile("Object tree files (*.tree)|*.tree", "Select object tree to edit", "", "Editing %s tree", "", false);
}

void TKovraF::EdHighlighter1Click(TObject*)
{
    EditListFile("Highligher files (*.ini)|*.ini", "Select Highlighter to edit", "", "Editing %s highlighter",
                 AppDir + "highlighters/template.ini", false);
}

void TKovraF::EdUserMenu1Click(TObject*)
{
    EditListFile("Menu files (*.menu)|*.menu", "Select user menu to edit", "", "Editing %s menu", "", true);
}

void TKovraF::EdExtensions1Click(TObject*)
{
    if (!EditListFile("", "", UserDir + "extensions.txt", "Editing highlighter associations", "", false).empty())
        ExtensionList->Assign(ProgramWindow(TemplatesF).editor->Lines());
}

void TKovraF::EdFileFilter1Click(TObject*)
{
    if (!EditListFile("", "", UserDir + "KovraFF.txt", "Editing File filter", "", false).empty())
        Step([this] { LoadFileFilter(); });
}
