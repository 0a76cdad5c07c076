// The host services a script reaches beyond its own data: dialogs, the clipboard, files and the shell.
#pragma once

#include <string>
#include <string_view>

namespace script {

// File names in a script are 8-bit text like its other strings; names on disk are UTF-8. A name crosses
// once each way, and only here: ScriptFileName where the disk or the program hands it to a script (a
// folder listing, a dialog's choice, the program folder, the current file), DiskFileName where a script
// word hands it to the disk. A character the code page lacks comes in as "?", and no name handed to
// the disk may hold one: such a file cannot be spelled in a script, and acting on it fails rather than
// reach another file.
std::string ScriptFileName(std::string_view diskName);
// Raises EtavScriptError for a name holding "?".
std::string DiskFileName(std::string_view scriptName);

// Every word that touches the user, the clipboard, the file system or other programs goes through
// this interface, so that tests and the fuzzer can run scripts with no side effects. File names in and
// out are the script's own text; the implementations turn them into the disk's names and back. The visual
// implementation lives in script/gui; the default one (PlatformServices) works on files and keeps
// a private clipboard, and its dialogs answer as if cancelled. What an implementation does not provide
// refuses with EtavScriptError "not allowed: <word>", but for the clipboard, a private one.
class ScriptServices {
public:
    virtual ~ScriptServices() = default;

    // Dialogs. Each returns false when the user cancels.
    virtual void ShowMessage(const std::string& text);
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
    virtual bool Confirm(const std::string& question);
    virtual bool OpenDialog(std::string& fileName);
    virtual bool SaveDialog(std::string& fileName);
    virtual bool ColorDialog(int& color);
    // Folder chooser starting at folder; may create the chosen folder after asking.
    virtual bool SelectDirectory(std::string& folder);

    // Clipboard text.
    virtual void SetClipboardText(const std::string& text);
    virtual std::string ClipboardText();

    // Files and folders. ChDir raises EInOutError on failure; the others named "silent" report nothing.
    // A name DiskFileName refuses names no file: loads, saves and ChDir raise its error, the silent
    // words do nothing, the questions answer no and a listing of such a folder is empty.
    virtual std::string ListFiles(const std::string& folder, const std::string& mask); // names + CR LF
    virtual void ChDir(const std::string& folder);
    virtual void CreateDir(const std::string& folder);                               // silent
    virtual void RemoveDir(const std::string& folder);                               // silent
    virtual void DeleteFile(const std::string& fileName);                            // silent
    virtual void RenameFile(const std::string& oldName, const std::string& newName); // silent
    virtual bool DirectoryExists(const std::string& folder);
    virtual bool FileExists(const std::string& fileName);
    virtual std::string LoadFile(const std::string& fileName); // raises the stream's open error
    virtual void SaveFile(const std::string& fileName, const std::string& content);
    // Opens the file through the desktop shell with the verb "open"; silent. The file may be a web
    // address, where "?" has a meaning of its own; a document or program name holding one opens nothing.
    virtual void ShellExecute(const std::string& fileName, const std::string& parameters);
    // Paged record files are opened, locked and written by the paged-file words themselves (several
    // programs share one file), so the services only decide whether the run may create or open fileName
    // with its ".users" and ".journal" companions; word names the request ("&name.new"). Raises to refuse.
    virtual void UsePagedFile(const std::string& fileName, const std::string& word);

private:
    std::string clipboard_;
};

// Files through the platform, dialogs that answer "cancelled", a clipboard of its own and a shell
// that opens nothing. The base of the visual services.
class PlatformServices : public ScriptServices {
public:
    void ShowMessage(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool Confirm(const std::string& question) override;
    bool OpenDialog(std::string& fileName) override;
    bool SaveDialog(std::string& fileName) override;
    bool ColorDialog(int& color) override;
    bool SelectDirectory(std::string& folder) override;
    std::string ListFiles(const std::string& folder, const std::string& mask) override;
    void ChDir(const std::string& folder) override;
    void CreateDir(const std::string& folder) override;
    void RemoveDir(const std::string& folder) override;
    void DeleteFile(const std::string& fileName) override;
    void RenameFile(const std::string& oldName, const std::string& newName) override;
    bool DirectoryExists(const std::string& folder) override;
    bool FileExists(const std::string& fileName) override;
    std::string LoadFile(const std::string& fileName) override;
    void SaveFile(const std::string& fileName, const std::string& content) override;
    void ShellExecute(const std::string& fileName, const std::string& parameters) override;
    void UsePagedFile(const std::string& fileName, const std::string& word) override;

    // The shared default instance.
    static PlatformServices& Default();
};

// Refuses every file, folder, dialog and shell request with EtavScriptError "not allowed: <word>";
// the clipboard is private. For untrusted scripts (the fuzzer).
class SandboxServices : public ScriptServices {};

} // namespace script
