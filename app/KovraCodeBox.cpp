// The main window's code box: named snippets from a code file, run with a double click or Enter, added by
// dragging a selection from the editor, renamed, updated, deleted, and kept in code files of their own.
#include "app/KovraCommand.h"
#include "app/KovraU.h"
#include "app/TreeF.h"
#include "app/core/UserListFiles.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"

namespace {

// The index of the entry named Name (case ignored), other than Except; -1 when there is none.
int IndexOfName(const TStrings& Items, const std::string& Name, int Except = -1)
{
    // This is a linear, case-insensitive scan of each entry's name. Except lets a rename skip its
    // own entry: renaming entry 2 from "Foo" to "foo" finds a match only at index 2, so the rename
    // is not taken for a duplicate.
    for (int i = 0; i < Items.Count(); ++i)
        if (i != Except && AnsiSameText(EntryName(Items[i]), Name))
            return i;
    return -1;
}

// A name holding "=" would end at its "=" when the file is read again.
bool NameRefused(const std::string& Name)
{
    // Returns false for a name without "="; otherwise it shows the message and returns true, and
    // each caller then stops without changing the list.
    if (Name.find('=') == std::string::npos)
        return false;
    ShowMessage("code name " + Name + " may not contain \"=\".");
    return true;
}

} // namespace

void TKovraF::RegisterCodeBoxCommands()
{
    // Each event name is bound to the member handler of the same name.
    RegisterHandler("liscodeDblClick", &TKovraF::liscodeDblClick);
    RegisterHandler("liscodeKeyUp", &TKovraF::liscodeKeyUp);
    RegisterHandler("liscodeDrawItem", &TKovraF::liscodeDrawItem);
    RegisterHandler("liscodeDragOver", &TKovraF::liscodeDragOver);
    RegisterHandler("liscodeDragDrop", &TKovraF::liscodeDragDrop);
    RegisterHandler("Rename1Click", &TKovraF::Rename1Click);
    RegisterHandler("Update2Click", &TKovraF::Update2Click);
    RegisterHandler("Delete2Click", &TKovraF::Delete2Click);
    RegisterHandler("NewFile1Click", &TKovraF::NewFile1Click);
    RegisterHandler("CodeBox1Click", &TKovraF::CodeBox1Click);
    RegisterHandler("SelCodeFile1Click", &TKovraF::SelCodeFile1Click);
    RegisterHandler("Tree1Click", &TKovraF::Tree1Click);
    RegisterHandler("SelTree1Click", &TKovraF::SelTree1Click);
    RegisterHandler("AutoshowTree1Click", &TKovraF::AutoshowTree1Click);
}

void TKovraF::liscodeDblClick(TObject*)
{
    // ItemIndex is -1 when nothing is selected, so the index is checked against the list before
    // the whole "name=command" entry is executed.
    const int i = liscode->ItemIndex();
    if (i >= 0 && i < liscode->Items()->Count())
        ExecuteEntry((*liscode->Items())[i]);
}

void TKovraF::liscodeKeyUp(TObject* Sender, WORD& Key, TShiftState)
{
    if (Key != VK_RETURN)
        return;
    // Setting Key to 0 consumes Enter, which then runs the double-click path.
    Key = 0;
    liscodeDblClick(Sender);
}

void TKovraF::liscodeDrawItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState State)
{
    TCanvas* c = liscode->Canvas();
    // The canvas is fetched first, but nothing is drawn for an index outside the list.
    if (Index < 0 || Index >= liscode->Items()->Count())
        return;
    const std::string entry = (*liscode->Items())[Index];
    // Unselected rows alternate: an odd index such as 3 is white (0xFFFFFF), and an even index
    // such as 4 is grey (0xF0F0F0). A selected row keeps the brush it already has.
    if ((State & odSelected) == 0)
        c->Brush()->SetColor(Index % 2 ? static_cast<TColor>(0xFFFFFF) : static_cast<TColor>(0xF0F0F0));
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(Rect);
    // The entry's kind at the left: a script (a blue box with "S") or a text (a page with lines).
    const bool script = entry.find("%tav%") != std::string::npos;
    // The icon is a 12×12 box inset 2 pixels from the left and 3 pixels from the top of the row.
    const TRect icon{Rect.Left + 2, Rect.Top + 3, Rect.Left + 14, Rect.Top + 15};
    c->Pen()->SetColor(static_cast<TColor>(0x808080));
    if (script) {
        c->Brush()->SetColor(static_cast<TColor>(0xC06000));
        c->Rectangle(icon.Left, icon.Top, icon.Right, icon.Bottom);
        c->Pen()->SetColor(clWhite);
        // The white strokes trace an "S" from its top right to its bottom left inside the blue
        // box.
        c->MoveTo(icon.Left + 8, icon.Top + 3);
        c->LineTo(icon.Left + 4, icon.Top + 3);
        c->LineTo(icon.Left + 4, icon.Top + 6);
        c->LineTo(icon.Left + 8, icon.Top + 6);
        c->LineTo(icon.Left + 8, icon.Top + 9);
        c->LineTo(icon.Left + 3, icon.Top + 9);
    } else {
        c->Brush()->SetColor(clWhite);
        c->Rectangle(icon.Left + 1, icon.Top, icon.Right - 1, icon.Bottom);
        // Lines are drawn every 3 pixels while y stays below icon.Top + 10, which gives exactly
        // three lines: at Top + 3, Top + 6 and Top + 9.
        for (int y = icon.Top + 3; y < icon.Bottom - 2; y += 3) {
            c->MoveTo(icon.Left + 3, y);
            c->LineTo(icon.Right - 3, y);
        }
    }
    // The text starts 16 pixels in, just past the icon's right edge at Left + 14.
    TRect text = Rect;
    text.Left += 16;
    // The icon drawing changed the brush, so the row's background colour is set again before the
    // text is drawn.
    if ((State & odSelected) == 0)
        c->Brush()->SetColor(Index % 2 ? static_cast<TColor>(0xFFFFFF) : static_cast<TColor>(0xF0F0F0));
    else
        c->Brush()->SetColor(clHighlight);
    // Only the part before the "=" is shown; the command stays hidden.
    c->TextRect(text, text.Left + 2, text.Top, EntryName(entry));
}

void TKovraF::liscodeDragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept)
{
    // Only a drag that starts in the editor is accepted, which is what liscodeDragDrop checks
    // again before it adds an entry.
    Accept = Source == Editor;
}

void TKovraF::liscodeDragDrop(TObject*, TObject* Source, int, int)
{
    if (Source != Editor)
        return;
    AddCodeEntry();
}

// The entry is refused when there is no selection, when the query is cancelled, when the name is
// empty or holds "=", or when the name already exists ignoring case. Otherwise it is appended at
// the end of the list.
void TKovraF::AddCodeEntry()
{
    const std::string selection = Editor->GetSelectedText();
    if (selection.empty()) {
        ShowMessage("You did not select any text.");
        return;
    }
    std::string name;
    if (!InputQuery("New Kovra code", "Enter code name", name) || name.empty() || NameRefused(name))
        return;
    if (IndexOfName(*liscode->Items(), name) >= 0) {
        ShowMessage(name + " allready exists.");
        return;
    }
    liscode->Items()->Add(name + "=" + CompactLineBreaks(selection));
}

void TKovraF::Rename1Click(TObject*)
{
    const int i = liscode->ItemIndex();
    if (i < 0 || i >= liscode->Items()->Count())
        return;
    const std::string entry = (*liscode->Items())[i];
    // The query starts filled with the current name, so confirming it unchanged re-adds the same
    // entry.
    std::string name = EntryName(entry);
    // An empty name changes nothing.
    if (!InputQuery("Kovra Code", "Change code name:", name) || name.empty() || NameRefused(name))
        return;
    // Passing i as Except allows a change of case alone, such as "foo" to "Foo".
    if (IndexOfName(*liscode->Items(), name, i) >= 0) {
        ShowMessage("code name " + name + " allready exists.");
        return;
    }
    // Delete followed by Add moves the entry to the end of the list, so its new index is looked up
    // by name afterwards.
    liscode->Items()->Delete(i);
    liscode->Items()->Add(name + "=" + EntryCommand(entry));
    liscode->SetItemIndex(IndexOfName(*liscode->Items(), name));
}

void TKovraF::Update2Click(TObject*)
{
    const int i = liscode->ItemIndex();
    // The selection is read first; without both a valid entry and selected text, nothing changes.
    const std::string selection = Editor->GetSelectedText();
    if (i < 0 || i >= liscode->Items()->Count() || selection.empty())
        return;
    const std::string name = EntryName((*liscode->Items())[i]);
    // The entry keeps its name, takes the selection as its command, and is moved to the end of the
    // list.
    liscode->Items()->Delete(i);
    liscode->Items()->Add(name + "=" + CompactLineBreaks(selection));
    liscode->SetItemIndex(IndexOfName(*liscode->Items(), name));
}

void TKovraF::Delete2Click(TObject*)
{
    const int i = liscode->ItemIndex();
    // The entry is removed at once, with no question asked.
    if (i >= 0 && i < liscode->Items()->Count())
        liscode->Items()->Delete(i);
}

void TKovraF::NewFile1Click(TObject*)
{
    // The dialog serves Save As too: its settings are put back afterwards.
    const std::string filter = SaveDialog1->Filter, title = SaveDialog1->Title, folder = SaveDialog1->InitialDir;
    SaveDialog1->Filter = "Code files (*.code)|*.code";
    SaveDialog1->Title = "Create New Code File";
    SaveDialog1->InitialDir = UserDir;
    // The file name is cleared so the dialog does not offer the previous file name.
    SaveDialog1->FileName.clear();
    const bool chosen = SaveDialog1->Execute();
    // The extension is forced to ".code", so "snips.txt" becomes "snips.code". The name is taken
    // before the dialog's settings are restored.
    const std::string name = ChangeFileExt(SaveDialog1->FileName, ".code");
    SaveDialog1->Filter = filter;
    SaveDialog1->Title = title;
    SaveDialog1->InitialDir = folder;
    if (!chosen)
        return;
    // The existence check uses the forced ".code" name, so an existing code file is never emptied
    // by this command.
    if (FileExists(name)) {
        ShowMessage("The codefile " + DisplayName(name) + " allready exists.");
        return;
    }
    // An empty CodeFile means there is no file yet to save the current entries into.
    if (!CodeFile.empty())
        liscode->Items()->SaveToFile(CodeFile);
    CodeFile = name;
    liscode->Items()->Clear();
    // TabBaseName doubles each "&" so the caption shows it as it is.
    codetab->SetCaption(TabBaseName(CodeFile));
}

void TKovraF::SelCodeFile1Click(TObject*)
{
    OpenDialog2->Filter = "Code files (*.code)|*.code";
    OpenDialog2->Title = "Select Code File to use";
    OpenDialog2->InitialDir = UserDir;
    OpenDialog2->FileName.clear();
    if (!OpenDialog2->Execute())
        return;
    const std::string name = OpenDialog2->FileName;
    // The entries are kept in their file before the other file's are read.
    if (!CodeFile.empty())
        liscode->Items()->SaveToFile(CodeFile);
    // A name that does not exist yields an empty list, and that name still becomes the CodeFile.
    TStringList entries;
    if (FileExists(name))
        entries.LoadFromFile(name);
    liscode->Items()->Assign(entries);
    CodeFile = name;
    codetab->SetCaption(TabBaseName(CodeFile));
}

void TKovraF::CodeBox1Click(TObject*)
{
    toolbook->SetActivePage(codetab);
    // The page is switched before the focus is set; CanFocus guards against a list that cannot
    // take focus yet.
    if (liscode->CanFocus())
        liscode->SetFocus();
}

// ---------------------------------------------------------------- the object tree's commands

void TKovraF::Tree1Click(TObject*)
{
    // TreeF may be null, and then the command does nothing.
    if (TreeF) {
        TreeF->Show();
        TreeF->BringToFront();
    }
}

void TKovraF::SelTree1Click(TObject*)
{
    OpenDialog2->Filter = "Object Tree files (*.tree)|*.tree";
    OpenDialog2->Title = "Select Object Tree to use";
    OpenDialog2->InitialDir = UserDir;
    OpenDialog2->FileName.clear();
    // The dialog is still shown when TreeF is null, but the choice is then dropped and TreeFile
    // stays as it was.
    if (!OpenDialog2->Execute() || !TreeF)
        return;
    const std::string name = OpenDialog2->FileName;
    TreeFile = name;
    TreeF->SetCaption(ShownBaseName(name));
    TreeF->LoadTree(name);
}

void TKovraF::AutoshowTree1Click(TObject*)
{
    // The menu check toggles, and ShowTree mirrors its new state.
    AutoshowTree1->SetChecked(!AutoshowTree1->Checked());
    ShowTree = AutoshowTree1->Checked();
}
