// The main window: its shared state, start-up loads, settings, closing, status bar and small commands.
#pragma once

#include "app/StandIns.h"
#include "app/core/ScriptHost.h"
#include "app/core/SearchSteps.h"
#include "controls/ColorPicker.h"
#include "controls/FileBoxes.h"
#include "controls/GradientCaption.h"
#include "controls/KeyState.h"
#include "controls/VnFilSys.h"
#include "controls/obrSplitter.h"
#include "controls/tavDirectories.h"
#include "controls/tavRoundedButton.h"
#include "editor/regex/Regex2.h"
#include "platform/core/StringList.h"
#include "platform/gui/Application.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TColorDialog;
class TFontDialog;
class TFindDialog;
class TIniFile32;
class TReplaceDialog;
class TtavReplace;
class TtavWebSafe;
class TOpenDialog;
class TSaveDialog;
class TqzFileLaunch;
class TqzFormIni;
class TybCustomEdit;
class TybCustomExport;
class TybHtmlExport;
class TybRtfExport;
class TtavGeneralSyn;
class TwmMultiSyn;
class TybAutoComplete;
class TtavAutoDialog;
class TtavScript;
class TtavLanguage;
class THtmlView;
class TFrameView;

class TKovraF : public TForm {
public:
    explicit TKovraF(TComponent* AOwner);
    ~TKovraF() override;

    // The folder the program's files live in (with a trailing "/"); empty means the executable's folder.
    // Tests point it at a scratch folder.
    static inline std::string ProgramRoot;
    // The folder of the form descriptions; empty means ProgramFolder() + "forms/".
    static inline std::string FormsFolder;
    static std::string FormFile(const std::string& Name);

    // ---- shared state
    std::string AppDir;
    std::string UserDir;
    std::string IniName;
    std::string CurrentFile;
    std::string LastFile;
    std::string HighlighterFile;
    std::string TreeFile;
    std::string UserMenuFile;
    std::string ContextMenuFile;
    std::string SelectFile;
    std::string DotFile;
    std::string HelpFile;
    std::string CodeFile;
    std::string CompleteFile;
    std::string ColorsFile;
    bool DoDot = true;
    bool ShowTree = false;
    int WrapTextCols = 60;
    std::unique_ptr<TStringList> ExtensionList;
    std::unique_ptr<TStringList> UserMenuList;
    std::unique_ptr<TStringList> ContextMenuList;
    std::unique_ptr<TRegex2> RegexEngine;
    // Set by the tree window when it has read [Settings] Tree; only then is Tree written back.
    bool TreeFileLoaded = false;

    // ---- components
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* User1 = nullptr;
    TMenuItem* ro[4] = {};
    TMenuItem* Show1 = nullptr;
    TMenuItem* LeadingZeros1 = nullptr;
    TMenuItem* Digits[3] = {};    // 4, 5, 6
    TMenuItem* TabItems[4] = {};  // 2, 4, 6, 8
    TMenuItem* SizeItems[3] = {}; // 8, 10, 12
    TMenuItem* AutoDot1 = nullptr;
    TPopupMenu* editpop = nullptr;
    TComboBox* hislist = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TPageControl* toolbook = nullptr;
    TTabSheet* filetab = nullptr;
    TTabSheet* codetab = nullptr;
    TPageControl* book = nullptr;
    TTabSheet* etab = nullptr;
    TTabSheet* vtab = nullptr;
    THtmlView* viewer = nullptr;
    TTabSheet* helptab = nullptr;
    TFrameView* helpviewer = nullptr;
    TListBox* liscode = nullptr;
    TybCustomEdit* Editor = nullptr;
    TFilterComboBox* FilterComboBox1 = nullptr;
    TVnFileListBox* files = nullptr;
    TDirectoryListBox* DirectoryListBox1 = nullptr;
    TtavDirectories* tavDirectories1 = nullptr;
    TobrSplitter* obrSplitter1 = nullptr;
    TGradientCaption* mscap = nullptr;
    TKeyState* KeyState1 = nullptr;
    TqzFormIni* ini = nullptr;
    TqzFileLaunch* launcher = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    TSaveDialog* SaveDialog2 = nullptr;
    TSaveDialog* SaveDialog3 = nullptr;
    TtavGeneralSyn* highlight = nullptr;
    TtavGeneralSyn* HighLight2 = nullptr;
    TwmMultiSyn* wmMultiSyn1 = nullptr;
    TOpenDialog* OpenDialog2 = nullptr;
    TybAutoComplete* AutoComplete = nullptr;
    TtavAutoDialog* autoselect = nullptr;
    TtavAutoDialog* dot = nullptr;
    TybHtmlExport* exporter = nullptr;
    TybRtfExport* ybRtfExport1 = nullptr;
    TColorDialog* ColorDialog1 = nullptr;
    TtavScript* tavScript1 = nullptr;
    TtavLanguage* tavLanguage1 = nullptr;

    // ---- operations other commands use
    void LoadSettings();
    void SaveSettings();
    void UpdateCaption();
    // Opens a file into the editor and makes it the current and last file. The name is taken by value:
    // the close of a modified text empties CurrentFile and LastFile, which callers may pass.
    void OpenFile(std::string FileName);
    // Opens the file named first on the command line (taken from the folder the program started in);
    // a name that cannot be opened is reported.
    void OpenCommandLineFile();
    // Saves the text under CurrentFile, or asks for a name when there is none; false when nothing was saved.
    bool SaveCurrentFile();
    // Asks for a name (and whether to overwrite an existing file), then saves; false when nothing was saved.
    bool SaveFileAs();
    // ---- file commands (app/KovraFileCmds.cpp); the save and load routines raise the file's error
    // Saves the text under Name, then makes Name the current and last file.
    void SaveFileAs(const std::string& Name);
    // Asks "Save current file?" and clears the editor; false (the text stays) when the save did not happen.
    bool CloseFile();
    void RunProgram(const std::string& Program, const std::string& Parameters);
    void Open1Click(TObject* Sender);
    void Close1Click(TObject* Sender);
    void ro1Click(TObject* Sender);
    void hislistClick(TObject* Sender);
    void EditorDropFiles(TObject* Sender, int X, int Y, const std::vector<std::string>& Files);
    void filesDblClick(TObject* Sender);
    // Files dragged from the file list onto the editor open.
    void EditorDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void EditorDragDrop(TObject* Sender, TObject* Source, int X, int Y);
    void InsertName1Click(TObject* Sender);
    void InsertPath1Click(TObject* Sender);
    void RefreshFiles1Click(TObject* Sender);
    void MSDOSprompt1Click(TObject* Sender);
    // Exports the whole text, coloured by the general highlighter, to the file chosen in Dialog.
    void ExportText(TSaveDialog* Dialog, TybCustomExport* Exporter);
    void ExportasHTML1Click(TObject* Sender);
    void ExportasRTF1Click(TObject* Sender);
    // ---- extension profiles and highlighter files (app/KovraProfiles.cpp)
    // Applies the profile of FileName's extension: highlighters, menus, tree and lists. An item that fails
    // is reported and the others still apply.
    void ApplyExtensionProfile(const std::string& FileName);
    // Reads a highlighter file whole and, only when all of it is valid, gives it to Highlighter (and with
    // Multi its region expressions to the multi highlighter); raises EHighlighterFileError and changes
    // nothing otherwise. A missing file does nothing.
    void LoadHighlighterIni(TtavGeneralSyn* Highlighter, const std::string& FileName, bool Multi);
    void SelHighlighter1Click(TObject* Sender);
    void SelHighlighter21Click(TObject* Sender);
    // ---- completion, selection and auto-dot lists (app/KovraCompletion.cpp)
    // The editor's key handler, before the editor's own: Tab to the next tab stop, Ctrl+Space the
    // selection list.
    void EditorKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    // A typed "." after a word the auto-dot list knows offers its choices; a choice replaces the ".".
    void EditorKeyPress(TObject* Sender, char& Key);
    void SelAutocomplete1Click(TObject* Sender);
    void SelAutoselect1Click(TObject* Sender);
    void SelAutodot1Click(TObject* Sender);
    void AutoDot1Click(TObject* Sender);
    // The caret's place on the screen, below its line (where the choosers pop up).
    TPoint CaretScreenPoint() const;
    // ---- user menus, snippets and the list-file editor (app/KovraUserMenus.cpp)
    // Rebuilds the items under MenuItem from the lines of a menu file; nothing when Lines is empty.
    void BuildUserMenu(TMenuItem* MenuItem, const TStrings& Lines, bool Context);
    void RebuildUserMenu();
    void UserMenuItemClick(TObject* Sender);
    void ContextMenuItemClick(TObject* Sender);
    // Runs an entry (name "=" command): "%run%" a program on the saved file, "%tav%" a script file, else a
    // snippet.
    void ExecuteEntry(const std::string& Entry);
    void InsertSnippet(const std::string& Text);
    void RunToolOnFile(const std::string& Program);
    void RunScriptFile(const std::string& FileName);
    // Runs a script's text on the Editor tab, its result discarded; errors are shown.
    void RunScriptText(const std::string& Text);
    void PasteCompact1Click(TObject* Sender);
    void PasteExpand1Click(TObject* Sender);
    void SelUserMenu1Click(TObject* Sender);
    void SelUserContextMenu1Click(TObject* Sender);
    void EdAutocomplete1Click(TObject* Sender);
    void EdAutoselect1Click(TObject* Sender);
    void EdAutoDot1Click(TObject* Sender);
    void EdExtensions1Click(TObject* Sender);
    void EdHighlighter1Click(TObject* Sender);
    void EdTree1Click(TObject* Sender);
    void EdUserMenu1Click(TObject* Sender);
    void EdFileFilter1Click(TObject* Sender);
    // ---- scripts (app/KovraScriptCmds.cpp)
    void New1Click(TObject* Sender);
    void RunScript1Click(TObject* Sender);
    void RunScript2Click(TObject* Sender);
    void RunSelectionScript1Click(TObject* Sender);
    // Compiles and runs Text in the window's interpreter; refused while a run is going on.
    Variant RunScript(const std::string& Text);
    // ---- previews (app/KovraPreviewCmds.cpp)
    void HTMLpreview1Click(TObject* Sender);
    void HTMLSelection1Click(TObject* Sender);
    void Preview1Click(TObject* Sender);
    void PrintPreviewWrap1Click(TObject* Sender);
    // ---- the code box (app/KovraCodeBox.cpp)
    void liscodeDblClick(TObject* Sender);
    void liscodeKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
    void liscodeDrawItem(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State);
    void liscodeDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept);
    void liscodeDragDrop(TObject* Sender, TObject* Source, int X, int Y);
    // Adds the editor's selection as a new entry under a name the user gives.
    void AddCodeEntry();
    void Rename1Click(TObject* Sender);
    void Update2Click(TObject* Sender);
    void Delete2Click(TObject* Sender);
    void NewFile1Click(TObject* Sender);
    void SelCodeFile1Click(TObject* Sender);
    void CodeBox1Click(TObject* Sender);
    // ---- the object tree (the window is app/TreeF.cpp)
    void Tree1Click(TObject* Sender);
    void SelTree1Click(TObject* Sender);
    void AutoshowTree1Click(TObject* Sender);
    TMenuItem* AutoshowTree1 = nullptr;
    // The document text the caption bar shows after the title.
    std::string CaptionText() const { return mscap->CaptionText()->Caption(); }

    // ---- handlers
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormDestroy(TObject* Sender);
    void StatusBar1DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect);
    void KeyState1CapsLock(TObject* Sender);
    void KeyState1Insert(TObject* Sender);
    void KeyState1NumLock(TObject* Sender);
    void KeyState1ScrollLock(TObject* Sender);
    // The viewer reports the link under the mouse ("" when there is none).
    void viewerHotSpotCovered(TObject* Sender, const std::string& SRC);
    void Exit1Click(TObject* Sender);
    void Save1Click(TObject* Sender);
    void SaveAs1Click(TObject* Sender);
    void Undo1Click(TObject* Sender);
    void Redo1Click(TObject* Sender);
    void Cut1Click(TObject* Sender);
    void Copy1Click(TObject* Sender);
    void Paste1Click(TObject* Sender);
    void SelectAll1Click(TObject* Sender);
    void GutterColor1Click(TObject* Sender);
    void Show1Click(TObject* Sender);
    void LeadingZeros1Click(TObject* Sender);
    void DigitsClick(TObject* Sender);
    void TabIndentClick(TObject* Sender);
    void FontSizeClick(TObject* Sender);
    void ToggleFullView1Click(TObject* Sender);
    void Contents1Click(TObject* Sender);
    void HelpHTML1Click(TObject* Sender);
    void HelptavScript1Click(TObject* Sender);
    void About1Click(TObject* Sender);
    void myHelp1Click(TObject* Sender);
    // A page of the book chosen by its tab: the page's viewer or the editor takes the focus.
    void bookChange(TObject* Sender);
    // Shows a page of the book and hands it the focus.
    void ShowPage(TTabSheet* Page);
    void Website1Click(TObject* Sender);
    void Language1Click(TObject* Sender);
    // Commands whose work is not built yet.
    void PendingCommand(TObject* Sender);

    // ---- search commands (app/KovraSearchCmds.cpp)
    TFindDialog* FindDialog1 = nullptr;
    TReplaceDialog* ReplaceDialog1 = nullptr;
    TFindDialog* SmartFind = nullptr;
    TReplaceDialog* SmartReplace = nullptr;
    TFindDialog* regfind = nullptr;
    TtavReplace* tavReplace = nullptr;
    // Regular-expression find: the next find-next starts a new search; the search under way.
    bool RegexFirst = true;
    TRegexWalk RegexWalk;
    // Replaces the editor's whole text (as GetAllText gives it) with one undoable change of the lines that
    // differ, which marks it modified (no change when none differs); the caret keeps its line where the new
    // text has it.
    void ReplaceWholeText(std::string Text);
    void Find1Click(TObject* Sender);
    void Replace1Click(TObject* Sender);
    void TurboFind(TObject* Sender);
    void TurboReplace(TObject* Sender);
    void SmartFind1Click(TObject* Sender);
    void SmartReplace1Click(TObject* Sender);
    void SmartFindFind(TObject* Sender);
    void SmartReplaceReplace(TObject* Sender);
    void regExprFind1Click(TObject* Sender);
    void regfindFind(TObject* Sender);
    void regExprReplace1Click(TObject* Sender);
    void GotoLine1Click(TObject* Sender);
    void GotoPosition1Click(TObject* Sender);
    void ShowPosition1Click(TObject* Sender);
    void JumptoNext1Click(TObject* Sender);
    void JumptoPrevious1Click(TObject* Sender);
    // Replaces the text from From to To (positions) with one undoable change, whatever the selection mode.
    void ReplaceRange(TPoint From, TPoint To, const std::string& Text);

    // ---- HTML and Pascal editing commands (app/KovraHtmlCmds.cpp)
    TFontDialog* FontDialog1 = nullptr;
    void NewDocument1Click(TObject* Sender);
    void Anchor1Click(TObject* Sender);
    void Link1Click(TObject* Sender);
    void Color1Click(TObject* Sender);
    void FontFace1Click(TObject* Sender);
    void Table1Click(TObject* Sender);
    void DoctypeClick(TObject* Sender);
    void Lowercase1Click(TObject* Sender);
    void Uppercase1Click(TObject* Sender);
    void preSelection1Click(TObject* Sender);
    void MakefromLines1Click(TObject* Sender);
    void MatchTag1Click(TObject* Sender);
    void SelectToMatch1Click(TObject* Sender);
    void InsertLink1Click(TObject* Sender);
    void InsertImage1Click(TObject* Sender);
    void WrapText1Click(TObject* Sender);
    void WrapTextColumns1Click(TObject* Sender);
    void NewComponent1Click(TObject* Sender);
    void AutoComplete1Click(TObject* Sender);
    // The "WebSafe Color" tool button: the chosen colour's text replaces the selection.
    TtavWebSafe* tavWebSafe1 = nullptr;
    void WebSafeColorClick(TObject* Sender);

    // Runs one write of the program's end. A failure is noted, and the main window, destroyed last, tells
    // of all of them in one message; without a main window the error is raised.
    static void SaveAtExit(const std::function<void()>& Work);

private:
    // Runs one start-up step; an error is shown and the step counts as not done.
    bool Step(const std::function<void()>& Work);
    void WriteSetting(const std::string& Key, const std::string& Value);
    // The program ini for reading; one that cannot be read reads as empty.
    std::unique_ptr<TIniFile32> ReadableIni() const;
    void ShowHelp(const std::string& FileName);
    void SetLockPanel(int Index, bool On, const char* OnText, const char* OffText);
    // Hooks for the parts of start-up whose components are not built yet.
    // Shows a help page (which may be a frame set) on the Help tab.
    void LoadHelpPage(const std::string& FileName);
    void LoadCompletionList(const std::string& FileName);
    void LoadSelectList(const std::string& FileName);
    void LoadDotList(const std::string& FileName);
    // Reads a file into a user list without losing the old lines when reading fails.
    void LoadUserMenuFile(const std::string& FileName, bool Context);
    // Sets the filter of the file panel's filter box from KovraFF.txt.
    void LoadFileFilter();
    // The Options > Edit commands: asks for a file (unless Fixed names one), edits it in the list-file editor
    // and saves it on OK; the saved name, or empty when nothing was saved.
    std::string EditListFile(const std::string& Filter, const std::string& Title, const std::string& Fixed,
                             const std::string& CaptionFormat, const std::string& NewTemplate, bool TrimEnd);
    void RegisterListCommands();
    void RegisterCodeBoxCommands();
    void RegisterSearchCommands();
    void RegisterHtmlCommands();
    void FocusEditor();
    void ReplaceWholeTextIfChanged(const std::string& Old, std::string New);
    // Selects the tag matching the selected one; false when there is none.
    bool MatchTag();
    // Handlers of the user-list commands (app/KovraProfiles.cpp and beside it).
    void RegisterProfileCommands();
    // Wires the highlighters and the completion components to the editor, first thing at creation.
    void WireEditorComponents();
    void RegisterScriptCommands();
    void RegisterPreviewCommands();
    void WireScriptHost();
    // Asks for a script file in Folder; false when the dialog was cancelled.
    bool ChooseScript(const std::string& Title, const std::string& Folder, std::string& FileName);
    std::unique_ptr<TScriptDocument> scriptDocument_;
    std::unique_ptr<TScriptHost> scriptHost_;
    // Helpers of the file commands (app/KovraFileCmds.cpp).
    void RegisterFileCommands();
    void LoadEditorFile(const std::string& FileName);
    void ShowFileFolder(const std::string& FileName);
    void AddToHistory(const std::string& FileName);
    void ShiftRecentFiles(const std::string& FileName);
    void ApplyProfileOf(const std::string& FileName);
    bool AskToSave();
    std::string SelectedFileName(bool WithFolder) const;

    static inline std::vector<std::string> exitFailures_;
    // What start-up read successfully; only that is written back at the end.
    struct Loaded {
        bool history = false, wrapCols = false, extensions = false, directories = false, highlighter = false;
        bool help = false, code = false, complete = false, select = false, dot = false, menu = false;
        bool contextMenu = false, colors = false, lastFile = false, settings = false, doDot = false;
    } loaded_;
};

extern TKovraF* KovraF;

// Creates the windows the program starts with (the main window first, then the object tree, which may show at
// once); DestroyAutoForms frees every window of the program in reverse order of making.
void CreateAutoForms();
// A program window that is made the first time it is needed (a dialog, the script output, the list-file
// editor): owned by the application like those made at start, and kept until the end.
template <class TWindow>
TWindow& ProgramWindow(TWindow*& Window)
{
    if (!Window)
        Application->CreateForm(Window);
    return *Window;
}
void DestroyAutoForms();
