// The main window's script commands: File > New and Run Script, Run Text Script and Run Selection Script,
// the user menus' scripts; and the document the scripts read and change through the host variables.
#include "app/KovraCommand.h"
#include "app/KovraU.h"

#include "app/ScriptF.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FormReader.h"
#include "script/gui/ScriptGuiServices.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

namespace {

// The main window's editor and names as a script sees them.
class TWindowDocument : public TScriptDocument {
public:
    // Keeps a reference to the window, not a copy, so every read and write reaches the live editor
    // and names. The window's scriptDocument_ member holds this object, so it must not outlive the
    // window.
    explicit TWindowDocument(TKovraF& Form) : form_(Form) {}
    std::string SelText() override { return form_.Editor->GetSelectedText(); }
    void SetSelText(const std::string& Text) override { form_.Editor->ReplaceSelection(Text); }
    std::string Text() override { return form_.Editor->GetAllText(); }
    void SetText(const std::string& Text) override { form_.Editor->SetAllText(Text); }
    std::string Line() override { return form_.Editor->GetCurrentLine(); }
    void SetLine(const std::string& Text) override { form_.Editor->SetCurrentLine(Text); }
    // The text's current name, which is empty while the text has none.
    std::string FileName() override { return form_.CurrentFile; }
    // Renames the text in place and does not save it. The caption follows at once, so the new name
    // shows before any save.
    void SetFileName(const std::string& Name) override
    {
        form_.CurrentFile = Name;
        form_.UpdateCaption();
    }
    // The result is CurrentFile as it stands once SaveCurrentFile has run.
    std::string Save() override
    {
        form_.SaveCurrentFile();
        return form_.CurrentFile;
    }
    void SaveAs(const std::string& Name) override { form_.SaveFileAs(Name); }
    void Open(const std::string& Name) override { form_.OpenFile(Name); }
    // Applies the whole extension profile for the name, so highlighters, menus, lists and tree may
    // all change, not only the highlighter.
    void ApplyHighlighter(const std::string& Name) override { form_.ApplyExtensionProfile(Name); }
    std::string IncludeFolder() override { return form_.UserDir; }

private:
    TKovraF& form_;
};

} // namespace

// Registers TtavScript only once, with its ScriptTimeOut read from the form description as an
// integer. This must run before the constructor's ReadForm, which makes the component by that
// class name.
void TKovraF::RegisterScriptCommands()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    if (!registry.Find("TtavScript"))
        registry.Register<TtavScript>("TtavScript", "TComponent")
            .Property("ScriptTimeOut", [](TtavScript& s, const TFormValue& v) { s.SetScriptTimeOut(v.AsInteger()); });
    RegisterHandler("New1Click", &TKovraF::New1Click);
    RegisterHandler("RunScript1Click", &TKovraF::RunScript1Click);
    RegisterHandler("RunScript2Click", &TKovraF::RunScript2Click);
    RegisterHandler("RunSelectionScript1Click", &TKovraF::RunSelectionScript1Click);
}

// The document is made before the host, which binds to it. FormCreate calls this after
// WireEditorComponents, and scriptHost_ stays empty until then.
void TKovraF::WireScriptHost()
{
    tavScript1->SetServices(&script::GuiServices::Default());
    scriptDocument_ = std::make_unique<TWindowDocument>(*this);
    scriptHost_ = std::make_unique<TScriptHost>(*tavScript1, *scriptDocument_);
}

// The program folder is set again on each run, from the AppDir that FormCreate derives.
Variant TKovraF::RunScript(const std::string& Text)
{
    tavScript1->SetProgramFolder(AppDir);
    return scriptHost_->Run(Text);
}

// Clears the dialog's name first, so an earlier choice is not offered again. On cancel it returns
// false and leaves FileName as it was.
bool TKovraF::ChooseScript(const std::string& Title, const std::string& Folder, std::string& FileName)
{
    OpenDialog2->FileName.clear();
    OpenDialog2->Filter = "tavScript files (*.tav)|*.tav";
    OpenDialog2->Title = Title;
    OpenDialog2->InitialDir = Folder;
    if (!OpenDialog2->Execute())
        return false;
    FileName = OpenDialog2->FileName;
    return true;
}

void TKovraF::New1Click(TObject*)
{
    Command(this, [this] {
        // A close that did not happen (the save failed or was refused) keeps the text, and nothing runs.
        if (!CloseFile())
            return;
        std::string file;
        // Templates come from the program's scripts folder, while RunScript1Click looks in the
        // user's.
        if (!ChooseScript("Select Template Script", AppDir + "scripts", file))
            return;
        RunScript(FileToString(file));
    });
}

void TKovraF::RunScript1Click(TObject*)
{
    Command(this, [this] {
        std::string file;
        if (ChooseScript("Select Script to Run", UserDir + "scripts", file))
            RunScript(FileToString(file));
    });
}

// Runs the whole editor text and shows what it returns in the script window.
void TKovraF::RunScript2Click(TObject*)
{
    Command(this,
            [this] { ProgramWindow(ScriptF).ShowResult(TScriptHost::ResultText(RunScript(Editor->GetAllText()))); });
}

void TKovraF::RunSelectionScript1Click(TObject*)
{
    Command(this, [this] {
        ProgramWindow(ScriptF).ShowResult(TScriptHost::ResultText(RunScript(Editor->GetSelectedText())));
    });
}

// Switches to the text page first, so changes the script makes are on view. It uses SetActivePage,
// not ShowPage, and then focuses the editor after the run.
void TKovraF::RunScriptText(const std::string& Text)
{
    Command(this, [&] {
        book->SetActivePage(etab);
        RunScript(Text);
        if (Editor->CanFocus())
            Editor->SetFocus();
    });
}
