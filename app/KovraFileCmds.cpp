// The main window's file commands: open (dialog, history, recent files, command line, drops, file list),
// save, save as, close, reopen, the file list's insert and refresh commands and the command prompt.
//
// Every command changes the window's names (CurrentFile, LastFile), the history, the recent files and the
// caption only after its file was read or written: a failed load or save leaves the window as it was, so
// a later Save cannot write the old text over the file that failed to open.
#include "app/KovraCommand.h"
#include "app/KovraU.h"

#include "editor/export/ybHtmlExport.h"
#include "editor/export/ybRtfExport.h"
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/DiskNames.h"
#include "platform/gui/Shell.h"

#include <cstdlib>
#include <new>

namespace {

// The editor's text is saved into regular files only: a pipe may wait for a reader for ever and keeps
// nothing, a device swallows the text or fails half-way, and either would be taken for a save. A name that
// is neither a regular file nor new is refused before anything is written.
void SaveLines(const TStrings& Lines, const std::string& Name)
{
    core::WriteFileSafely(
        Name, [&Lines](TStream& Out) { Lines.SaveToStream(Out); }, core::TSpecialFiles::Refuse);
}

// The command interpreter the prompt command starts: the user's chosen terminal, else the system's.
std::string CommandInterpreter()
{
    const char* terminal = std::getenv("TERMINAL");
    return terminal && *terminal ? std::string(terminal) : std::string("/usr/bin/x-terminal-emulator");
}

} // namespace

void TKovraF::RegisterFileCommands()
{
    RegisterHandler("Open1Click", &TKovraF::Open1Click);
    RegisterHandler("Save1Click", &TKovraF::Save1Click);
    RegisterHandler("SaveAs1Click", &TKovraF::SaveAs1Click);
    RegisterHandler("Close1Click", &TKovraF::Close1Click);
    RegisterHandler("ro1Click", &TKovraF::ro1Click);
    RegisterHandler("hislistClick", &TKovraF::hislistClick);
    RegisterHandler("EditorDropFiles", &TKovraF::EditorDropFiles);
    RegisterHandler("filesDblClick", &TKovraF::filesDblClick);
    RegisterHandler("EditorDragOver", &TKovraF::EditorDragOver);
    RegisterHandler("EditorDragDrop", &TKovraF::EditorDragDrop);
    RegisterHandler("InsertName1Click", &TKovraF::InsertName1Click);
    RegisterHandler("InsertPath1Click", &TKovraF::InsertPath1Click);
    RegisterHandler("RefreshFiles1Click", &TKovraF::RefreshFiles1Click);
    RegisterHandler("MSDOSprompt1Click", &TKovraF::MSDOSprompt1Click);
    RegisterHandler("ExportasHTML1Click", &TKovraF::ExportasHTML1Click);
    RegisterHandler("ExportasRTF1Click", &TKovraF::ExportasRTF1Click);
}

// ---------------------------------------------------------------- open

void TKovraF::LoadEditorFile(const std::string& FileName)
{
    // The line store reads the whole file before it replaces the text, so a read error keeps the old one.
    // Its own errors do not know the file: the message names it.
    try {
        Editor->Lines().LoadFromFile(FileName);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources(
            Format("Cannot open file \"%s\". There is not enough memory to hold it", DisplayName(FileName)));
    } catch (const EListError& e) {
        throw EListError(Format("Cannot open file \"%s\". %s", DisplayName(FileName), e.Message()));
    }
    Editor->ClearUndoHistory();
    Editor->SetModified(false);
}

void TKovraF::ShowFileFolder(const std::string& FileName)
{
    files->ApplyFilePath(IncludeTrailingPathDelimiter(ExtractFileDir(FileName)));
}

void TKovraF::AddToHistory(const std::string& FileName)
{
    TStrings* items = hislist->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (SameNameIgnoringCase(items->Strings(i), FileName)) // names on disk: UTF-8
            return;
    items->Add(FileName);
}

void TKovraF::ShiftRecentFiles(const std::string& FileName)
{
    // Newest first; a name already further down stays there too, so it may show twice.
    if (ro[0]->Caption() == FileName)
        return;
    for (int i = 3; i > 0; --i)
        ro[i]->SetCaption(ro[i - 1]->Caption());
    ro[0]->SetCaption(FileName);
}

void TKovraF::ApplyProfileOf(const std::string& FileName)
{
    // A profile that fails (a bad colour in a highlighter file) is reported; the file stays open.
    Command(this, [&] { ApplyExtensionProfile(FileName); });
}

void TKovraF::OpenFile(std::string FileName)
{
    // A modified text is closed first, even when the name does not exist; when the save asked for did not
    // happen the text stays and nothing is opened.
    if (Editor->Modified() && !CloseFile())
        return;
    if (!FileExists(FileName))
        return;
    LoadEditorFile(FileName);
    AddToHistory(FileName);
    CurrentFile = FileName;
    LastFile = FileName;
    UpdateCaption();
    ShiftRecentFiles(FileName);
    ShowFileFolder(FileName);
    ApplyProfileOf(FileName);
}

void TKovraF::OpenCommandLineFile()
{
    const std::string name = ParamFileName(1);
    Command(this, [&] {
        if (FileExists(name))
            OpenFile(name);
        else
            LoadEditorFile(name); // tells why it cannot be opened
    });
}

void TKovraF::Open1Click(TObject*)
{
    OpenDialog1->InitialDir = LastFile.empty() ? AppDir : ExtractFilePath(LastFile);
    OpenDialog1->FileName.clear();
    if (OpenDialog1->Execute())
        Command(this, [&] { OpenFile(OpenDialog1->FileName); });
}

void TKovraF::ro1Click(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    const std::string name = item->Caption();
    // Reloads without the profile and without touching the history, the recent files or LastFile; but
    // unsaved changes are not dropped without the question.
    Command(this, [&] {
        if (!FileExists(name) || (Editor->Modified() && !AskToSave()))
            return;
        LoadEditorFile(name);
        CurrentFile = name;
        UpdateCaption();
    });
}

void TKovraF::hislistClick(TObject*)
{
    const int index = hislist->ItemIndex();
    if (index < 0)
        return;
    const std::string name = hislist->Items()->Strings(index);
    if (!FileExists(name)) {
        hislist->Items()->Delete(index);
        return;
    }
    Command(this, [&] { OpenFile(name); });
}

void TKovraF::EditorDropFiles(TObject*, int, int, const std::vector<std::string>& Files)
{
    if (Files.empty())
        return;
    const std::string name = Files.front();
    ShowFileFolder(name);
    Command(this, [&] { OpenFile(name); });
}

// ---------------------------------------------------------------- save

bool TKovraF::SaveCurrentFile()
{
    if (CurrentFile.empty())
        return SaveFileAs();
    SaveLines(Editor->Lines(), CurrentFile);
    Editor->SetModified(false);
    return true;
}

bool TKovraF::SaveFileAs()
{
    SaveDialog1->FileName.clear();
    SaveDialog1->Title = "Save Editor Contents";
    SaveDialog1->InitialDir = CurrentFile.empty() ? AppDir : ExtractFilePath(CurrentFile);
    if (!SaveDialog1->Execute())
        return false;
    const std::string name = SaveDialog1->FileName;
    if (FileExists(name) &&
        MessageDlg("This file allready exists. Do you want to overwrite it?", mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    SaveFileAs(name);
    return true;
}

void TKovraF::SaveFileAs(const std::string& Name)
{
    // The names change only once the text is in the file.
    SaveLines(Editor->Lines(), Name);
    Editor->SetModified(false);
    CurrentFile = Name;
    LastFile = Name;
    ShowFileFolder(Name);
    files->Update();
    UpdateCaption();
    ApplyProfileOf(Name);
}

void TKovraF::Save1Click(TObject*)
{
    Command(this, [this] { SaveCurrentFile(); });
}

void TKovraF::SaveAs1Click(TObject*)
{
    Command(this, [this] { SaveFileAs(); });
}

// ---------------------------------------------------------------- close

bool TKovraF::AskToSave()
{
    // No goes on without saving; Escape answers neither and keeps the text.
    const int answer = MessageDlg("Save current file?", mtConfirmation, mbYes | mbNo);
    return answer == mrNo || (answer == mrYes && SaveCurrentFile());
}

bool TKovraF::CloseFile()
{
    // Asked whether or not the text was modified.
    if (!AskToSave())
        return false;
    Editor->ClearAll();
    // An undo after the close must not replay the closed file's edits into the empty text.
    Editor->ClearUndoHistory();
    Editor->SetModified(false);
    Editor->Update();
    CurrentFile.clear();
    LastFile.clear();
    UpdateCaption();
    book->SetActivePage(etab);
    if (Editor->CanFocus())
        Editor->SetFocus();
    return true;
}

void TKovraF::Close1Click(TObject*)
{
    Command(this, [this] { CloseFile(); });
}

// ---------------------------------------------------------------- file list

std::string TKovraF::SelectedFileName(bool WithFolder) const
{
    const int index = files->ItemIndex();
    if (index < 0)
        return std::string();
    // The entry's exact name on disk (never a name rebuilt from its 8-bit text), joined to the list's folder.
    return WithFolder ? files->FileName() : files->EntryName(index);
}

void TKovraF::filesDblClick(TObject*)
{
    const std::string name = SelectedFileName(true);
    if (name.empty())
        return;
    book->SetActivePage(etab);
    Command(this, [&] { OpenFile(name); });
}

void TKovraF::InsertName1Click(TObject*)
{
    const std::string name = SelectedFileName(false);
    if (!name.empty())
        Editor->ReplaceSelection(DisplayName(name));
}

void TKovraF::InsertPath1Click(TObject*)
{
    const std::string name = SelectedFileName(true);
    if (!name.empty())
        Editor->ReplaceSelection(DisplayName(name));
}

void TKovraF::EditorDragOver(TObject*, TObject* Source, int, int, TDragState, bool& Accept)
{
    Accept = Source == files;
}

void TKovraF::EditorDragDrop(TObject*, TObject* Source, int, int)
{
    if (Source != files || files->ItemIndex() < 0)
        return;
    const std::string name = files->FileName();
    Command(this, [&] { OpenFile(name); });
}

void TKovraF::RefreshFiles1Click(TObject*) { files->Update(); }

// ---------------------------------------------------------------- export

void TKovraF::ExportText(TSaveDialog* Dialog, TybCustomExport* Exporter)
{
    if (!Dialog->Execute())
        return;
    const std::string name = Dialog->FileName;
    Command(this, [&] {
        // The general highlighter's colours, whatever highlighter the editor shows.
        Exporter->ExportRange(1, Editor->LineCount(), Editor, highlight);
        Exporter->SaveToFile(name);
    });
}

void TKovraF::ExportasHTML1Click(TObject*) { ExportText(SaveDialog2, exporter); }

void TKovraF::ExportasRTF1Click(TObject*) { ExportText(SaveDialog3, ybRtfExport1); }

// ---------------------------------------------------------------- programs

void TKovraF::MSDOSprompt1Click(TObject*)
{
    const std::string folder = FileExists(CurrentFile) ? ExtractFileDir(CurrentFile) : std::string();
    ShellExecute(Handle(), "open", CommandInterpreter(), "", folder, SW_SHOWNORMAL);
}

void TKovraF::RunProgram(const std::string& Program, const std::string& Parameters)
{
    ShellExecute(Handle(), "open", Program, Parameters, "", SW_SHOWNORMAL);
}
