// What the main window answers a running script: host variables, includes, one run at a time.
#include "app/core/ScriptHost.h"

#include "platform/core/FileUtils.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

TScriptHost::TScriptHost(TtavScript& Script, TScriptDocument& Document) : script_(Script), document_(Document)
{
    script_.onGetVariable = [this](TObject*, const std::string& Symbol, Variant& value, bool& handled, std::string&) {
        GetVariable(Symbol, value, handled);
    };
    script_.onSetVariable = [this](TObject*, const std::string& Symbol, const Variant& value, bool& handled,
                                   std::string&) { SetVariable(Symbol, value, handled); };
    script_.onInclude = [this](TObject*, const std::string& file, std::string& value, bool& handled, std::string&) {
        Include(file, value, handled);
    };
}

Variant TScriptHost::Run(const std::string& Text)
{
    // Assigning the text recompiles it: that must never happen under the interpreter that runs it.
    if (script_.Running())
        throw EtavScriptError(kRunningMessage);
    script_.SetScript(Text);
    return script_.Execute();
}

std::string TScriptHost::ResultText(const Variant& Result) { return Result.AsString(); }

void TScriptHost::GetVariable(const std::string& Symbol, Variant& Value, bool& Handled)
{
    std::string text;
    if (Symbol == "seltext")
        text = document_.SelText();
    else if (Symbol == "text")
        text = document_.Text();
    else if (Symbol == "line")
        text = document_.Line();
    else if (Symbol == "file")
        text = script::ScriptFileName(document_.FileName());
    else if (Symbol == "save")
        text = script::ScriptFileName(document_.Save());
    else
        return; // the engine reports the name as not defined
    Value = Variant(std::move(text));
    Handled = true;
}

void TScriptHost::SetVariable(const std::string& Symbol, const Variant& Value, bool& Handled)
{
    // The value becomes a string before the name is looked at: one without a string form ends the run.
    const std::string text = Value.AsString();
    if (Symbol == "seltext")
        document_.SetSelText(text);
    else if (Symbol == "text")
        document_.SetText(text);
    else if (Symbol == "file")
        document_.SetFileName(script::DiskFileName(text));
    else if (Symbol == "line")
        document_.SetLine(text);
    else if (Symbol == "highlighter")
        document_.ApplyHighlighter(script::DiskFileName(text));
    else if (Symbol == "open")
        document_.Open(script::DiskFileName(text));
    else if (Symbol == "save")
        document_.SaveAs(script::DiskFileName(text));
    else
        return; // the engine reports that the name can not be assigned
    Handled = true;
}

void TScriptHost::Include(const std::string& IncludeFile, std::string& Value, bool& Handled)
{
    const std::string path = document_.IncludeFolder() + script::DiskFileName(IncludeFile);
    if (!FileExists(path))
        return; // the engine's "Can not find include file: " + name stands
    Value = FileToString(path);
    Handled = true;
}
