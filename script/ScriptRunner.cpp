// Runs a script file: reads it, resolves its includes beside it or in the user folder, executes it.
#include "script/ScriptRunner.h"

#include "platform/core/FileUtils.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

namespace script {

// The include handler joins a folder and a file name with nothing between them, so this folder
// keeps PathDelim at its end.
std::string DefaultUserFolder() { return ProgramFolder() + "user" + PathDelim; }

std::unique_ptr<TtavScript> LoadScriptFile(const std::string& FileName, const std::string& UserFolder,
                                           int TimeOutSeconds)
{
    const std::string text = FileToString(FileName);
    // The folder is taken once, at load time, and captured by value, so includes are looked up
    // beside the script even if the current folder changes later.
    const std::string scriptFolder = ExtractFilePath(ExpandFileName(FileName));
    auto engine = std::make_unique<TtavScript>();
    // Zero or less leaves the engine's own time-out.
    if (TimeOutSeconds > 0)
        engine->SetScriptTimeOut(TimeOutSeconds);
    // A script in /a/ with user folder /u/ that includes "lib" is served /a/lib if it exists, else
    // /u/lib; an empty folder is skipped, and if neither file exists, handled and value are left
    // as they came.
    engine->onInclude = [scriptFolder, UserFolder](TObject*, const std::string& includeFile, std::string& value,
                                                   bool& handled, std::string&) {
        const std::string name = DiskFileName(includeFile);
        for (const std::string& folder : {scriptFolder, UserFolder}) {
            const std::string path = folder + name;
            if (!folder.empty() && FileExists(path)) {
                value = FileToString(path);
                handled = true;
                return;
            }
        }
    };
    // onInclude is set before the text is handed over, so any include met while it is taken in
    // already uses the handler.
    engine->SetScript(text);
    return engine;
}

Variant RunScriptFile(const std::string& FileName, const std::string& UserFolder, int TimeOutSeconds)
{
    // The engine is a temporary and is destroyed once Execute has returned its value.
    return LoadScriptFile(FileName, UserFolder, TimeOutSeconds)->Execute();
}

bool ResultText(const Variant& Value, std::string& Text)
{
    // False together with empty text lets the caller tell a Null result from an empty string.
    if (Value.IsNull()) {
        Text.clear();
        return false;
    }
    Text = Value.AsString();
    return true;
}

} // namespace script
