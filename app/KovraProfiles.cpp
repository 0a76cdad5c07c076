// The main window's extension profiles and highlighter files: the two general highlighters behind the multi
// highlighter the editor shows, the files that configure them, and the profile applied per file kind.
#include "app/KovraCommand.h"
#include "app/KovraU.h"
#include "app/TreeF.h"
#include "app/core/HighlighterFiles.h"
#include "app/tavAutoDialog.h"
#include "editor/gui/ybAutoComplete.h"
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/core/FileUtils.h"
#include "platform/core/IniFiles32.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FormReader.h"

void RegisterMultiSynClass()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    if (registry.Find("TwmMultiSyn") == nullptr)
        registry.Register<TwmMultiSyn>("TwmMultiSyn", "TComponent");
}

void TKovraF::RegisterProfileCommands()
{
    RegisterMultiSynClass();
    RegisterybAutoComplete();
    RegistertavAutoDialog();
    RegisterListCommands();
    RegisterHandler("SelHighlighter1Click", &TKovraF::SelHighlighter1Click);
    RegisterHandler("SelHighlighter21Click", &TKovraF::SelHighlighter21Click);
}

void TKovraF::WireEditorComponents()
{
    // The editor always shows the multi highlighter.
    WireMultiHighlighter(*wmMultiSyn1, *highlight, *HighLight2);
    Editor->SetHighLighter(wmMultiSyn1);
    // The window's key handlers first, then the completion component, which keeps and calls them after its
    // own: a handler assigned after it would silently end the completion.
    Editor->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { EditorKeyDown(Sender, Key, Shift); };
    Editor->OnKeyPress = [this](TObject* Sender, char& Key) { EditorKeyPress(Sender, Key); };
    AutoComplete->AddEditor(Editor);
    dot->Simple = true;
}

void TKovraF::LoadHighlighterIni(TtavGeneralSyn* Highlighter, const std::string& FileName, bool Multi)
{
    if (!FileExists(FileName))
        return;
    LoadHighlighterFile(FileName, *Highlighter, Multi ? wmMultiSyn1 : nullptr);
    // Assigned again even when it is the editor's already: the text is scanned and painted anew.
    if (Editor->HighLighter() == wmMultiSyn1) {
        Editor->RescanAllRanges();
        Editor->InvalidateAll();
    } else {
        Editor->SetHighLighter(wmMultiSyn1);
    }
    StatusBar1->Panels()->Items(1)->SetText(ShownBaseName(FileName));
}

void TKovraF::ApplyExtensionProfile(const std::string& FileName)
{
    for (const TProfileItem& item : ProfileItems(*ExtensionList, FileName)) {
        if (item.Tag == ptNone)
            continue;
        const std::string file = UserDir + DiskName(item.File); // extensions.txt is 8-bit text
        if (!FileExists(file))
            continue;
        // An item that fails is reported; the profile goes on with the others.
        try {
            switch (item.Tag) {
            case ptHilite: LoadHighlighterIni(highlight, file, false); break;
            case ptHilite2: LoadHighlighterIni(HighLight2, file, true); break;
            case ptMenu: {
                TStringList lines;
                lines.LoadFromFile(file);
                // A menu file without lines leaves the menu and its list as they are.
                if (lines.Count() == 0)
                    break;
                UserMenuFile = file;
                UserMenuList->Assign(lines);
                RebuildUserMenu();
                break;
            }
            case ptCMenu: {
                TStringList lines;
                lines.LoadFromFile(file);
                if (lines.Count() == 0)
                    break;
                ContextMenuFile = file;
                ContextMenuList->Assign(lines);
                BuildUserMenu(editpop->Items(), *ContextMenuList, true);
                break;
            }
            case ptTree:
                // While the main window is made the tree window does not exist yet; it reads its own file.
                if (TreeF) {
                    TreeF->LoadTree(file);
                    TreeFile = file;
                    TreeF->SetCaption(ShownBaseName(file));
                }
                break;
            case ptComplete:
                LoadCompletionList(file);
                CompleteFile = file;
                break;
            case ptSelect:
                LoadSelectList(file);
                SelectFile = file;
                break;
            case ptDots:
                LoadDotList(file);
                DotFile = file;
                break;
            case ptNone: break;
            }
        } catch (...) {
            Application->HandleException(this);
        }
    }
}

// ---------------------------------------------------------------- Options > Select > Highlighter

void TKovraF::SelHighlighter1Click(TObject*)
{
    OpenDialog2->Filter = "Highlighter files (*.ini)|*.ini";
    OpenDialog2->Title = "Select Highlighter to use";
    OpenDialog2->InitialDir = UserDir;
    OpenDialog2->FileName.clear();
    if (OpenDialog2->Execute()) {
        try {
            LoadHighlighterIni(highlight, OpenDialog2->FileName, false);
            HighlighterFile = OpenDialog2->FileName;
        } catch (...) {
            Application->HandleException(this);
        }
    }
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TKovraF::SelHighlighter21Click(TObject*)
{
    OpenDialog2->Filter = "Highlighter files (*.ini)|*.ini";
    OpenDialog2->Title = "Select Second Highlighter to use";
    OpenDialog2->InitialDir = UserDir;
    OpenDialog2->FileName.clear();
    if (OpenDialog2->Execute()) {
        try {
            LoadHighlighterIni(HighLight2, OpenDialog2->FileName, true);
        } catch (...) {
            Application->HandleException(this);
        }
    }
    Editor->Invalidate();
    if (Editor->CanFocus())
        Editor->SetFocus();
}
