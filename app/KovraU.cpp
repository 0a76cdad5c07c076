// The main window: its shared state, start-up loads, settings, closing, status bar and small commands.
#include "app/KovraU.h"

#include "app/KovraCommand.h"
#include "app/TreeF.h"
#include "app/qzFileLaunch.h"
#include "app/qzFormIni.h"
#include "app/tavAutoDialog.h"
#include "app/tavLanguage.h"
#include "controls/FileBoxes.h"
#include "editor/export/ybHtmlExport.h"
#include "editor/export/ybRtfExport.h"
#include "editor/gui/ybAutoComplete.h"
#include "editor/gui/ybCustomEdit.h"
#include "editor/gui/ybExportHost.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "html/gui/FrameView.h"
#include "html/gui/HtmlView.h"
#include "html/gui/HtmlViewClass.h"
#include "html/gui/PrintStatusForm.h"
#include "platform/core/FileUtils.h"
#include "platform/core/IniFiles32.h"
#include "platform/core/PasString.h"
#include "platform/gui/Application.h"
#include "platform/gui/ColorDialog.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Keyboard.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

#include <algorithm>
#include <optional>

// Set by the constructor and cleared by the destructor only while it still points to that window.
// SaveAtExit rethrows when it is null.
TKovraF* KovraF = nullptr;

namespace {

// The web address Help > Website opens.
constexpr const char* kWebsite = "https://kovra.example.org/";

// The number in a menu item's caption ("&4 Digits" gives 4); 0 when there is none.
int CaptionNumber(const TMenuItem& item)
{
    std::string s = StripHotkey(item.Caption());
    std::size_t n = 0;
    // Counts the leading digits. For example, "12 pt" stops at the space with n = 2 and gives 12,
    // while "Auto" gives n = 0 and so 0.
    while (n < s.size() && s[n] >= '0' && s[n] <= '9')
        ++n;
    return n ? StrToIntDef(s.substr(0, n), 0) : 0;
}

// Checks the item of a radio group whose number equals value; other values leave the checks alone.
template <std::size_t N>
void CheckNumbered(TMenuItem* const (&items)[N], int value)
{
    // Null entries, items the form did not bind, are skipped. Only a check is ever set: a value no
    // caption carries, such as size 11 among 8, 10 and 12, checks nothing.
    for (TMenuItem* item : items)
        if (item && CaptionNumber(*item) == value)
            item->SetChecked(true);
}

} // namespace

// ---------------------------------------------------------------- the window

std::string TKovraF::FormFile(const std::string& Name)
{
    // An empty FormsFolder means the program's own forms folder. Otherwise a trailing delimiter is
    // added when it is missing, so a folder named f gives f plus the delimiter plus Name.
    return (FormsFolder.empty() ? ProgramFolder() + "forms/" : IncludeTrailingPathDelimiter(FormsFolder)) + Name;
}

// Every class and handler is registered, and every field bound, before ReadForm. Reading the
// description looks them up by name.
TKovraF::TKovraF(TComponent* AOwner) : TForm(AOwner)
{
    KovraF = this;
    // The owned lists and the engine exist before any step can fail, so no later use finds them missing.
    ExtensionList = std::make_unique<TStringList>();
    UserMenuList = std::make_unique<TStringList>();
    ContextMenuList = std::make_unique<TStringList>();
    RegexEngine = std::make_unique<TRegex2>();

    RegisterFileControls();
    RegisterObrSplitter();
    RegisterGradientCaption();
    RegisterRoundedButton();
    RegisterColorPicker();
    RegisterybExportClasses();
    RegisterHtmlView();
    RegisterFrameView();
    RegisterSearchCommands();
    RegisterHtmlCommands();
    RegisterProfileCommands(); // before the stand-ins, whose names its classes take
    RegisterScriptCommands();
    RegisterPreviewCommands();
    RegistertavLanguage();
    standin::RegisterClasses();
    RegisterHandler("FormCreate", &TKovraF::FormCreate);
    RegisterHandler("FormShow", &TKovraF::FormShow);
    RegisterHandler("FormCloseQuery", &TKovraF::FormCloseQuery);
    RegisterHandler("FormDestroy", &TKovraF::FormDestroy);
    RegisterHandler("StatusBar1DrawPanel", &TKovraF::StatusBar1DrawPanel);
    RegisterHandler("KeyState1CapsLock", &TKovraF::KeyState1CapsLock);
    RegisterHandler("KeyState1Insert", &TKovraF::KeyState1Insert);
    RegisterHandler("KeyState1NumLock", &TKovraF::KeyState1NumLock);
    RegisterHandler("KeyState1ScrollLock", &TKovraF::KeyState1ScrollLock);
    RegisterHandler("viewerHotSpotCovered", &TKovraF::viewerHotSpotCovered);
    RegisterHandler("Exit1Click", &TKovraF::Exit1Click);
    RegisterHandler("Save1Click", &TKovraF::Save1Click);
    RegisterHandler("SaveAs1Click", &TKovraF::SaveAs1Click);
    RegisterHandler("Undo1Click", &TKovraF::Undo1Click);
    RegisterHandler("Redo1Click", &TKovraF::Redo1Click);
    RegisterHandler("Cut1Click", &TKovraF::Cut1Click);
    RegisterHandler("Copy1Click", &TKovraF::Copy1Click);
    RegisterHandler("Paste1Click", &TKovraF::Paste1Click);
    RegisterHandler("SelectAll1Click", &TKovraF::SelectAll1Click);
    RegisterHandler("GutterColor1Click", &TKovraF::GutterColor1Click);
    RegisterHandler("Show1Click", &TKovraF::Show1Click);
    RegisterHandler("LeadingZeros1Click", &TKovraF::LeadingZeros1Click);
    RegisterHandler("DigitsClick", &TKovraF::DigitsClick);
    RegisterHandler("TabIndentClick", &TKovraF::TabIndentClick);
    RegisterHandler("FontSizeClick", &TKovraF::FontSizeClick);
    RegisterHandler("ToggleFullView1Click", &TKovraF::ToggleFullView1Click);
    RegisterHandler("Contents1Click", &TKovraF::Contents1Click);
    RegisterHandler("HelpHTML1Click", &TKovraF::HelpHTML1Click);
    RegisterHandler("HelptavScript1Click", &TKovraF::HelptavScript1Click);
    RegisterHandler("About1Click", &TKovraF::About1Click);
    RegisterHandler("myHelp1Click", &TKovraF::myHelp1Click);
    RegisterHandler("bookChange", &TKovraF::bookChange);
    RegisterHandler("Website1Click", &TKovraF::Website1Click);
    RegisterHandler("Language1Click", &TKovraF::Language1Click);
    // Commands of the file, editing-tool, preview, script and list parts, bound by name until they are built.
    for (const char* name : {"Open1Click", "ro1Click", "Close1Click", "RefreshFiles1Click", "MSDOSprompt1Click"})
        RegisterHandler(name, &TKovraF::PendingCommand);
    RegisterFileCommands();

    // BindField ties each member to the component of that name in the description that ReadForm
    // reads below.
    BindField(MainMenu1, "MainMenu1");
    BindField(User1, "User1");
    BindField(ro[0], "ro1");
    BindField(ro[1], "ro2");
    BindField(ro[2], "ro3");
    BindField(ro[3], "ro4");
    BindField(Show1, "Show1");
    BindField(LeadingZeros1, "LeadingZeros1");
    BindField(Digits[0], "Digits41");
    BindField(Digits[1], "Digits51");
    BindField(Digits[2], "Digits61");
    BindField(TabItems[0], "Tab21");
    BindField(TabItems[1], "Tab41");
    BindField(TabItems[2], "Tab61");
    BindField(TabItems[3], "Tab81");
    BindField(SizeItems[0], "Size81");
    BindField(SizeItems[1], "Size101");
    BindField(SizeItems[2], "Size121");
    BindField(AutoDot1, "AutoDot1");
    BindField(AutoshowTree1, "AutoshowTree1");
    BindField(editpop, "editpop");
    BindField(hislist, "hislist");
    BindField(StatusBar1, "StatusBar1");
    BindField(toolbook, "toolbook");
    BindField(filetab, "filetab");
    BindField(codetab, "codetab");
    BindField(book, "book");
    BindField(etab, "etab");
    BindField(vtab, "vtab");
    BindField(viewer, "viewer");
    BindField(helptab, "helptab");
    BindField(helpviewer, "helpviewer");
    BindField(liscode, "liscode");
    BindField(Editor, "Editor");
    BindField(FilterComboBox1, "FilterComboBox1");
    BindField(files, "files");
    BindField(DirectoryListBox1, "DirectoryListBox1");
    BindField(tavDirectories1, "tavDirectories1");
    BindField(obrSplitter1, "obrSplitter1");
    BindField(mscap, "mscap");
    BindField(KeyState1, "KeyState1");
    BindField(ini, "ini");
    BindField(launcher, "launcher");
    BindField(OpenDialog1, "OpenDialog1");
    BindField(SaveDialog1, "SaveDialog1");
    BindField(SaveDialog2, "SaveDialog2");
    BindField(SaveDialog3, "SaveDialog3");
    BindField(highlight, "highlight");
    BindField(HighLight2, "HighLight2");
    BindField(wmMultiSyn1, "wmMultiSyn1");
    BindField(OpenDialog2, "OpenDialog2");
    BindField(AutoComplete, "AutoComplete");
    BindField(autoselect, "autoselect");
    BindField(dot, "dot");
    BindField(exporter, "exporter");
    BindField(ybRtfExport1, "ybRtfExport1");
    BindField(ColorDialog1, "ColorDialog1");
    BindField(tavScript1, "tavScript1");
    BindField(tavLanguage1, "tavLanguage1");
    ReadForm(FormFile("KovraF.form"));
    // Set once the form is read, so the editor exists when it is told to take dropped files.
    Editor->SetAcceptFiles(true);
    // The recent files and the history hold names on disk.
    for (TMenuItem* item : ro)
        item->SetFileNameCaption(true);
    hislist->SetFileNameItems(true);
}

TKovraF::~TKovraF()
{
    if (KovraF == this)
        KovraF = nullptr;
}

// Returns true only when Work finished without throwing. Any exception is reported through
// HandleException and gives false. FormCreate keeps these results in loaded_, and FormDestroy
// writes back only what loaded.
bool TKovraF::Step(const std::function<void()>& Work)
{
    try {
        Work();
        return true;
    } catch (...) {
        Application->HandleException(this);
        return false;
    }
}

// The steps run in this order for a reason. The editor and script host are wired first, because
// LoadHighlighterIni uses the multi highlighter and the editor. AppDir, UserDir and IniName come
// before every read that builds on them.
void TKovraF::FormCreate(TObject*)
{
    // Each call opens the ini anew through ReadableIni, so a missing or unreadable ini yields the
    // default.
    auto setting = [this](const std::string& key, const std::string& def) {
        return ReadableIni()->ReadString("Settings", key, def);
    };
    WireEditorComponents();
    WireScriptHost();
    // The program folder (the executable's, or the one a test chose) and the user folder beside it.
    AppDir = ProgramRoot.empty() ? ProgramFolder() : IncludeTrailingPathDelimiter(ProgramRoot);
    UserDir = AppDir + "user/";
    // The ini is named here already because the reads of the next steps need it.
    IniName = ProgramRoot.empty() ? ChangeFileExt(ExeName(), ".ini")
                                  : AppDir + ExtractFileName(ChangeFileExt(ExeName(), ".ini"));
    // The translation first, while every text is still the description's.
    tavLanguage1->AppDir = AppDir;
    tavLanguage1->IniFile = IniName;
    // The language component's writes go through SaveAtExit, so their failures join the single
    // exit message.
    tavLanguage1->StartWrite = [](const std::function<void()>& Work) { SaveAtExit(Work); };
    // This result is not kept: a translation that fails blocks no later load or exit write.
    Step([this] { tavLanguage1->InitLanguage(*this); });
    toolbook->SetActivePage(filetab);
    book->SetActivePage(etab);
    loaded_.history = Step([this] {
        if (FileExists(UserDir + "history.txt"))
            hislist->Items()->LoadFromFile(UserDir + "history.txt");
    });
    loaded_.wrapCols = Step([this] { WrapTextCols = ReadableIni()->ReadInteger("Settings", "WrapTextCols", 60); });
    loaded_.extensions = Step([this] {
        if (FileExists(UserDir + "extensions.txt"))
            ExtensionList->LoadFromFile(UserDir + "extensions.txt");
    });
    loaded_.directories = Step([this] {
        if (FileExists(UserDir + "directories.txt"))
            tavDirectories1->LoadFromFile(UserDir + "directories.txt");
    });
    // HighlighterFile takes the stored name even when that file is missing. The same name is then
    // written back at exit.
    loaded_.highlighter = Step([&] {
        HighlighterFile = setting("Highlighter", "");
        if (!HighlighterFile.empty() && FileExists(HighlighterFile))
            LoadHighlighterIni(highlight, HighlighterFile, true);
    });
    // Not recorded in loaded_, since nothing from the filter file is written at exit.
    Step([this] { LoadFileFilter(); });
    loaded_.help = Step([&] {
        HelpFile = setting("lastHelp", "");
        if (!HelpFile.empty() && FileExists(HelpFile))
            LoadHelpPage(HelpFile);
    });
    // The file in the user folder is only the default for lastCode. The tab caption is set even
    // when the file does not exist, and FormDestroy later creates it.
    loaded_.code = Step([&] {
        CodeFile = UserDir + "kovra.code";
        CodeFile = setting("lastCode", CodeFile);
        if (FileExists(CodeFile))
            liscode->Items()->LoadFromFile(CodeFile);
        codetab->SetCaption(TabBaseName(CodeFile));
    });
    loaded_.complete = Step([&] {
        CompleteFile = setting("lastComplete", "");
        if (!CompleteFile.empty() && FileExists(CompleteFile))
            LoadCompletionList(CompleteFile);
    });
    loaded_.select = Step([&] {
        SelectFile = setting("lastSelect", "");
        if (!SelectFile.empty() && FileExists(SelectFile))
            LoadSelectList(SelectFile);
    });
    // An absent doDot key leaves it true.
    loaded_.doDot = Step([this] {
        DoDot = true;
        DoDot = ReadableIni()->ReadBool("Settings", "doDot", DoDot);
        AutoDot1->SetChecked(DoDot);
    });
    loaded_.dot = Step([&] {
        DotFile = setting("lastDot", "");
        if (!DotFile.empty() && FileExists(DotFile))
            LoadDotList(DotFile);
    });
    loaded_.menu = Step([&] {
        UserMenuFile = setting("lastMenu", "");
        if (!UserMenuFile.empty() && FileExists(UserMenuFile)) {
            UserMenuList->LoadFromFile(UserMenuFile);
            RebuildUserMenu();
        }
    });
    loaded_.contextMenu = Step([&] {
        ContextMenuFile = setting("lastContextMenu", "");
        if (!ContextMenuFile.empty() && FileExists(ContextMenuFile)) {
            ContextMenuList->LoadFromFile(ContextMenuFile);
            BuildUserMenu(editpop->Items(), *ContextMenuList, true);
        }
    });
    loaded_.colors = Step([this] {
        ColorsFile = UserDir + "KovraCC.txt";
        if (FileExists(ColorsFile))
            ColorDialog1->CustomColors()->LoadFromFile(ColorsFile);
    });
    // Cleared before the last file opens, so a failed open leaves the text unnamed.
    CurrentFile.clear();
    loaded_.lastFile = Step([&] {
        LastFile = setting("lastFile", "");
        if (LastFile.empty() || !FileExists(LastFile)) {
            // Without a last file the file panel starts in the program folder.
            DirectoryListBox1->SetDirectory(AppDir);
            return;
        }
        // OpenFile names the file current only once it was read: a file that exists but cannot be read
        // leaves an unnamed empty text, which a later Save cannot write over it.
        OpenFile(LastFile);
        DirectoryListBox1->SetDirectory(ExtractFileDir(LastFile));
        // With three filters, a stored 3 fails Count() > 3 and is skipped. A stored 2 selects the
        // third filter and its mask.
        int lastFilter = ReadableIni()->ReadInteger("Settings", "lastFilter", 0);
        // A negative index (-1 is stored when nothing was chosen) selects nothing.
        if (lastFilter >= 0 && FilterComboBox1->Items()->Count() > lastFilter) {
            FilterComboBox1->SetItemIndex(lastFilter);
            files->SetMask(FilterComboBox1->Mask());
        }
    });
    // Runs last, after all lists and files are in place.
    loaded_.settings = Step([this] { LoadSettings(); });
}

// Each call returns a fresh object that the caller owns and releases.
std::unique_ptr<TIniFile32> TKovraF::ReadableIni() const
{
    try {
        return std::make_unique<TIniFile32>(IniName);
    } catch (const Exception&) {
        // An ini that cannot be read gives every default; writing it at exit reports the problem.
        return std::make_unique<TIniFile32>(std::string());
    }
}

// Every read falls back to the editor's present value, so a missing key changes nothing.
void TKovraF::LoadSettings()
{
    const std::unique_ptr<TIniFile32> ini = ReadableIni();
    TIniFile32& file = *ini;
    TFont* font = Editor->Font();
    int size = file.ReadInteger("Editor", "FontSize", font->Size());
    if (size >= 1 && size <= 400) // other sizes cannot be shown; the editor keeps its own
        font->SetSize(size);
    // The check follows the size the editor ends up with. A stored 500 is refused and keeps, say,
    // 10, and then checks the item whose caption starts with 10.
    CheckNumbered(SizeItems, font->Size());
    TybGutter& gutter = Editor->Gutter();
    gutter.SetColor(static_cast<TColor>(file.ReadInteger("Editor", "GutterColor", static_cast<int>(gutter.Color()))));
    gutter.SetShowLineNumbers(file.ReadBool("Editor", "LineNumbers", gutter.ShowLineNumbers()));
    Show1->SetChecked(gutter.ShowLineNumbers());
    gutter.SetLeadingZeros(file.ReadBool("Editor", "LeadingZeros", gutter.LeadingZeros()));
    LeadingZeros1->SetChecked(gutter.LeadingZeros());
    gutter.SetDigitCount(file.ReadInteger("Editor", "DigitCount", gutter.DigitCount()));
    CheckNumbered(Digits, gutter.DigitCount());
    int tab = file.ReadInteger("Editor", "TabIndent", Editor->TabWidth());
    // A tab width below 1 is ignored and the editor keeps its own.
    if (tab >= 1)
        Editor->SetTabWidth(tab);
    CheckNumbered(TabItems, Editor->TabWidth());
    // Only "yes" maximizes the window. A stored value that is neither "yes" nor "no" gives a
    // normal window that keeps its bounds from the description.
    std::string state = file.ReadString("Form", "State", "yes");
    SetWindowState(state == "yes" ? wsMaximized : wsNormal);
    if (state == "no") {
        // Bounds beyond the screens are brought onto them so the window can still be reached.
        const int left = file.ReadInteger("Form", "Left", Left());
        const int top = file.ReadInteger("Form", "Top", Top());
        const int width = file.ReadInteger("Form", "Width", Width());
        const int height = file.ReadInteger("Form", "Height", Height());
        const TRect bounds = FitOntoScreen(left, top, width, height);
        SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    }
    // Fills the four recent-file items. An absent key gives an empty caption.
    for (int i = 0; i < 4; ++i)
        ro[i]->SetCaption(file.ReadString("Files", "ro" + IntToStr(i + 1), ""));
}

// Builds the ini object directly instead of through ReadableIni, so a file that cannot be opened
// throws into SaveAtExit and gets reported.
void TKovraF::SaveSettings()
{
    TIniFile32 file(IniName);
    TybGutter& gutter = Editor->Gutter();
    file.WriteInteger("Editor", "GutterColor", static_cast<int>(gutter.Color()));
    file.WriteBool("Editor", "LineNumbers", gutter.ShowLineNumbers());
    file.WriteBool("Editor", "LeadingZeros", gutter.LeadingZeros());
    file.WriteInteger("Editor", "DigitCount", gutter.DigitCount());
    file.WriteInteger("Editor", "FontSize", Editor->Font()->Size());
    file.WriteInteger("Editor", "TabIndent", Editor->TabWidth());
    bool maximized = WindowState() == wsMaximized;
    file.WriteString("Form", "State", maximized ? "yes" : "no");
    // A maximized session writes no bounds, so the stored normal bounds survive it.
    if (!maximized) {
        file.WriteInteger("Form", "Left", Left());
        file.WriteInteger("Form", "Top", Top());
        file.WriteInteger("Form", "Width", Width());
        file.WriteInteger("Form", "Height", Height());
    }
    for (int i = 0; i < 4; ++i)
        file.WriteString("Files", "ro" + IntToStr(i + 1), ro[i]->Caption());
}

void TKovraF::FormShow(TObject*)
{
    // Runs after FormCreate has opened the last file, so a file named on the command line replaces
    // it.
    if (ParamCount() >= 1)
        OpenCommandLineFile();
    // The handlers are called once by hand so the lock panels show the present key states before
    // any key is pressed.
    KeyState1CapsLock(this);
    KeyState1Insert(this);
    KeyState1NumLock(this);
    KeyState1ScrollLock(this);
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TKovraF::FormCloseQuery(TObject*, bool& CanClose)
{
    const int answer = MessageDlg("Save Current File", mtConfirmation, mbYes | mbNo);
    // No leaves CanClose as it came in and closes without saving.
    if (answer == mrNo)
        return;
    // Escape answers neither: the window stays open with its text.
    if (answer != mrYes) {
        CanClose = false;
        return;
    }
    // The window stays open when the save did not happen (cancelled or failed): the text is not lost.
    try {
        CanClose = SaveCurrentFile();
    } catch (...) {
        Application->HandleException(this);
        CanClose = false;
    }
}

// Opens the ini for each key, so one failed write does not stop the others.
void TKovraF::WriteSetting(const std::string& Key, const std::string& Value)
{
    TIniFile32(IniName).WriteString("Settings", Key, Value);
}

// Only std::exception is caught; other exceptions pass through. The same message is kept once
// however many writes give it. Once KovraF is null there is no window to gather messages, so the
// exception is rethrown.
void TKovraF::SaveAtExit(const std::function<void()>& Work)
{
    try {
        Work();
    } catch (const std::exception& e) {
        if (!KovraF)
            throw;
        if (std::find(exitFailures_.begin(), exitFailures_.end(), e.what()) == exitFailures_.end())
            exitFailures_.push_back(e.what());
    }
}

void TKovraF::FormDestroy(TObject*)
{
    // Released first; none of the writes below reads them.
    UserMenuList.reset();
    ContextMenuList.reset();
    ExtensionList.reset();
    RegexEngine.reset();
    // Each write stands on its own: one that fails is noted and the others still happen. What was never
    // loaded is not written, so a failed start cannot wipe the stored settings.
    if (loaded_.colors)
        SaveAtExit([this] { ColorDialog1->CustomColors()->SaveToFile(ColorsFile); });
    if (loaded_.settings)
        SaveAtExit([this] { SaveSettings(); });
    if (loaded_.code && !CodeFile.empty())
        SaveAtExit([this] { liscode->Items()->SaveToFile(CodeFile); });
    if (loaded_.directories)
        SaveAtExit([this] { tavDirectories1->SaveToFile(UserDir + "directories.txt"); });
    if (loaded_.history)
        SaveAtExit([this] { hislist->Items()->SaveToFile(UserDir + "history.txt"); });
    // Each entry pairs a loaded flag with a key and its value. The value strings are built here,
    // before any write runs. lastFilter depends on the lastFile flag because both come from the
    // same start-up step.
    const std::pair<bool, std::pair<const char*, std::string>> settings[] = {
        {loaded_.highlighter, {"Highlighter", HighlighterFile}},
        {TreeFileLoaded, {"Tree", TreeFile}},
        {loaded_.menu, {"lastMenu", UserMenuFile}},
        {loaded_.contextMenu, {"lastContextMenu", ContextMenuFile}},
        {loaded_.select, {"lastSelect", SelectFile}},
        {loaded_.dot, {"lastDot", DotFile}},
        {loaded_.help, {"lastHelp", HelpFile}},
        {loaded_.code, {"lastCode", CodeFile}},
        {loaded_.doDot, {"doDot", DoDot ? "1" : "0"}},
        {loaded_.complete, {"lastComplete", CompleteFile}},
        {loaded_.lastFile, {"lastFile", LastFile}},
        {loaded_.lastFile, {"lastFilter", IntToStr(FilterComboBox1->ItemIndex())}},
        {loaded_.wrapCols, {"WrapTextCols", IntToStr(WrapTextCols)}},
    };
    for (const auto& entry : settings)
        if (entry.first)
            SaveAtExit([&setting = entry.second, this] { WriteSetting(setting.first, setting.second); });
    // The main window goes last: one message tells of everything the program could not store.
    if (!exitFailures_.empty()) {
        // Lists every distinct failure under one explanation, each after a blank line.
        std::string text =
            "Kovra 16 could not store its settings and lists; the files below keep their "
            "old contents. Check that the program folder " +
            AppDir + " can be written.";
        for (const std::string& failure : exitFailures_)
            text += "\r\n\r\n" + failure;
        exitFailures_.clear();
        MessageBox(text, Application->Title(), MB_OK | MB_ICONERROR);
    }
}

void TKovraF::LoadFileFilter()
{
    if (FileExists(UserDir + "KovraFF.txt")) {
        // Line breaks and equals signs both become separators. A file with the lines Text=*.txt
        // and All=*.* gives Text|*.txt|All|*.*, and a final line break adds a trailing separator.
        std::string filter = StringReplace(FileToString(UserDir + "KovraFF.txt"), "\r\n", "|", rfReplaceAll);
        FilterComboBox1->SetFilter(StringReplace(filter, "=", "|", rfReplaceAll));
    }
}

// An empty CurrentFile leaves the caption text empty. Otherwise it reads " - " followed by the
// file's name without its folder.
void TKovraF::UpdateCaption()
{
    // The name is kept as the system's bytes; the caption shows it in the program's code page.
    std::string name = DisplayName(ExtractFileName(CurrentFile));
    mscap->CaptionText()->SetCaption(name.empty() ? std::string() : " - " + name);
}

// ---------------------------------------------------------------- status bar

void TKovraF::StatusBar1DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)
{
    // Only panels 1 to 3 are drawn here; panel 1 shows the highlighter name that
    // LoadHighlighterIni sets. Panel 2 is red with CAPS while Caps Lock is on, and panel 3 shows
    // OVR in red or INS on silver.
    TCanvas* c = StatusBar->Canvas();
    int index = Panel->Index();
    std::string text = Panel->Text();
    auto centred = [&](const std::string& s) {
        if (s.empty())
            return; // nothing to draw, and no font to measure (the highlighter's panel before one is chosen)
        c->Brush()->SetStyle(bsClear);
        // Centres the text in the panel. A panel from 100 to 180 holding text 40 wide gives x =
        // 100 + (80 − 40) / 2 = 120.
        int x = Rect.Left + (Rect.Right - Rect.Left - c->TextWidth(s)) / 2;
        int y = Rect.Top + (Rect.Bottom - Rect.Top - c->TextHeight(s)) / 2;
        c->TextOut(x, y, s);
    };
    auto fill = [&](TColor color) {
        c->Brush()->SetStyle(bsSolid);
        c->Brush()->SetColor(color);
        c->FillRect(Rect);
    };
    constexpr TColor red = static_cast<TColor>(0x0000FF);
    constexpr TColor silver = static_cast<TColor>(0xC0C0C0);
    if (index == 1) {
        c->Font()->SetColor(static_cast<TColor>(0x008000));
        c->Font()->SetStyle(fsBold);
        centred(text);
    } else if (index == 2) {
        if (text == "CAPS") {
            fill(red);
            c->Font()->SetColor(clWhite);
            c->Font()->SetStyle(fsBold);
            centred("CAPS");
        } else
            fill(silver);
    } else if (index == 3) {
        if (text == "OVR") {
            fill(red);
            c->Font()->SetColor(clWhite);
            c->Font()->SetStyle(fsBold);
            centred("OVR");
        } else {
            fill(silver);
            c->Font()->SetColor(clBlack);
            c->Font()->SetStyle(0);
            centred("INS");
        }
    }
}

void TKovraF::SetLockPanel(int Index, bool On, const char* OnText, const char* OffText)
{
    // Panels 2 to 5 take their text from here, and the draw handler tests panels 2 and 3 for the
    // same words.
    StatusBar1->Panels()->Items(Index)->SetText(On ? OnText : OffText);
}

void TKovraF::KeyState1CapsLock(TObject*) { SetLockPanel(2, KeyState1->GetCapsLock(), "CAPS", ""); }
void TKovraF::KeyState1Insert(TObject*) { SetLockPanel(3, KeyState1->GetInsert(), "OVR", "INS"); }
void TKovraF::KeyState1NumLock(TObject*) { SetLockPanel(4, KeyState1->GetNumLock(), "NUM", ""); }
void TKovraF::KeyState1ScrollLock(TObject*) { SetLockPanel(5, KeyState1->GetScrollLock(), "SCROLL", ""); }

// Panel 6 shows the link source that the viewer reports for the spot under the mouse.
void TKovraF::viewerHotSpotCovered(TObject*, const std::string& SRC) { StatusBar1->Panels()->Items(6)->SetText(SRC); }

// ---------------------------------------------------------------- commands

void TKovraF::Exit1Click(TObject*) { Close(); }

// The Edit menu runs the editor's own commands, the same that its keys run.
void TKovraF::Undo1Click(TObject*)
{
    // Guarded so an empty undo list sends no command.
    if (Editor->CanUndo())
        Editor->ExecuteEditorCommand(ecUndo, '\0', nullptr);
}

void TKovraF::Redo1Click(TObject*)
{
    if (Editor->CanRedo())
        Editor->ExecuteEditorCommand(ecRedo, '\0', nullptr);
}

void TKovraF::Cut1Click(TObject*) { Editor->ExecuteEditorCommand(ecCut, '\0', nullptr); }
void TKovraF::Copy1Click(TObject*) { Editor->ExecuteEditorCommand(ecCopy, '\0', nullptr); }
void TKovraF::Paste1Click(TObject*) { Editor->ExecuteEditorCommand(ecPaste, '\0', nullptr); }
void TKovraF::SelectAll1Click(TObject*) { Editor->ExecuteEditorCommand(ecSelectAll, '\0', nullptr); }

void TKovraF::GutterColor1Click(TObject*)
{
    ColorDialog1->Color = Editor->Gutter().Color();
    if (ColorDialog1->Execute())
        Editor->Gutter().SetColor(ColorDialog1->Color);
}

void TKovraF::Show1Click(TObject*)
{
    // Toggles the check, then applies it, so the menu and the gutter keep the same state.
    Show1->SetChecked(!Show1->Checked());
    Editor->Gutter().SetShowLineNumbers(Show1->Checked());
}

void TKovraF::LeadingZeros1Click(TObject*)
{
    LeadingZeros1->SetChecked(!LeadingZeros1->Checked());
    Editor->Gutter().SetLeadingZeros(LeadingZeros1->Checked());
}

void TKovraF::DigitsClick(TObject* Sender)
{
    // Sender is taken to be one of the numbered menu items. A caption without a leading number
    // sets 0.
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(true);
    Editor->Gutter().SetDigitCount(CaptionNumber(*item));
}

void TKovraF::TabIndentClick(TObject* Sender)
{
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(true);
    Editor->SetTabWidth(CaptionNumber(*item));
}

void TKovraF::FontSizeClick(TObject* Sender)
{
    auto* item = static_cast<TMenuItem*>(Sender);
    item->SetChecked(true);
    Editor->Font()->SetSize(CaptionNumber(*item));
}

void TKovraF::ToggleFullView1Click(TObject*) { obrSplitter1->SetMaximized(!obrSplitter1->Maximized()); }

void TKovraF::ShowHelp(const std::string& FileName)
{
    // The application's help file is set even when the file is missing, and then only the message
    // appears.
    Application->SetHelpFile(FileName);
    if (FileExists(FileName))
        launcher->Launch(FileName);
    else
        MessageBox("Help is not available: " + FileName, Application->Title(), MB_OK | MB_ICONINFORMATION);
}

void TKovraF::Contents1Click(TObject*) { ShowHelp(AppDir + "help/Kovra.hlp"); }

void TKovraF::HelptavScript1Click(TObject*) { ShowHelp(UserDir + "TtavScript.hlp"); }

// From the help page this goes back to the text. From the text or the Viewer page it goes to help.
void TKovraF::HelpHTML1Click(TObject*) { ShowPage(book->ActivePage() == helptab ? etab : helptab); }

// Calls bookChange itself, so focus follows the page when the change comes from code.
void TKovraF::ShowPage(TTabSheet* Page)
{
    book->SetActivePage(Page);
    bookChange(book);
}

void TKovraF::bookChange(TObject*)
{
    // The page shown takes the keys: Page Down scrolls a help page, letters reach the text, without a click
    // in the page first.
    const TTabSheet* page = book->ActivePage();
    if (page == helptab) {
        if (helpviewer->CanFocus())
            helpviewer->SetFocus();
    } else if (page == vtab) {
        if (viewer->CanFocus())
            viewer->SetFocus();
    } else if (Editor->CanFocus()) {
        Editor->SetFocus();
    }
}

void TKovraF::About1Click(TObject*)
{
    MessageBox("Kovra 16\r\n\r\nA text editor for programmers and web authors.\r\n" + std::string(kWebsite),
               Application->Title(), MB_OK);
}

void TKovraF::LoadHelpPage(const std::string& FileName)
{
    // Guarded for a viewer that is not bound, since FormCreate's help step may call this.
    if (helpviewer)
        helpviewer->LoadFromFile(FileName);
}

void TKovraF::myHelp1Click(TObject*)
{
    if (!OpenDialog1->Execute())
        return;
    // The extension is lower-cased, so .HTM is accepted too. Any other file is ignored without a
    // message.
    std::string ext = LowerCase(ExtractFileExt(OpenDialog1->FileName));
    if (ext != ".htm" && ext != ".html")
        return;
    LoadHelpPage(OpenDialog1->FileName);
    // Stored so FormDestroy writes it as lastHelp.
    HelpFile = OpenDialog1->FileName;
    ShowPage(helptab);
}

void TKovraF::Website1Click(TObject*) { launcher->Launch(kWebsite); }

void TKovraF::Language1Click(TObject*)
{
    try {
        tavLanguage1->ChooseLanguage(*this);
    } catch (...) {
        Application->HandleException(this);
    }
}

// Does nothing. Any handler name bound to it runs no action when chosen.
void TKovraF::PendingCommand(TObject*) {}

// ---------------------------------------------------------------- the program's windows

void CreateAutoForms()
{
    // The main window is made first, so the tree window does not yet exist while the main window's
    // FormCreate runs.
    Application->CreateForm(KovraF);
    Application->CreateForm(TreeF);
    HtmlFormsFolder = TKovraF::FormsFolder; // the viewer's windows read theirs from the same folder
}

void DestroyAutoForms()
{
    // The last made goes first, so the main window writes its settings last.
    while (Application->ComponentCount() > 0) {
        // Takes the last component each time, so the order is the reverse of creation. Forms go
        // through Free and all other components through delete.
        TComponent* c = Application->Components(Application->ComponentCount() - 1);
        if (auto* form = dynamic_cast<TForm*>(c))
            form->Free();
        else
            delete c;
    }
}
