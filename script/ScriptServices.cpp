// The platform services (files through the platform layer, no dialogs) and the sandbox that refuses all.
#include "script/ScriptServices.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/Interrupt.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "script/ScriptError.h"
#include "strings/tavStrings.h"

namespace script {

std::string ScriptFileName(std::string_view diskName) { return DisplayName(diskName); }

namespace {
// "?" stands for a character the code page lacks: no name holding it reaches a file.
bool Spellable(std::string_view scriptName) { return scriptName.find('?') == std::string_view::npos; }
} // namespace

std::string DiskFileName(std::string_view scriptName)
{
    if (!Spellable(scriptName))
        throw EtavScriptError("File name " + std::string(scriptName) +
                              " holds \"?\", which stands for a character scripts can not spell");
    return DiskName(scriptName);
}

// --- PlatformServices ---

void PlatformServices::ShowMessage(const std::string&) {}
bool PlatformServices::InputQuery(const std::string&, const std::string&, std::string&) { return false; }
bool PlatformServices::Confirm(const std::string&) { return false; }
bool PlatformServices::OpenDialog(std::string&) { return false; }
bool PlatformServices::SaveDialog(std::string&) { return false; }
bool PlatformServices::ColorDialog(int&) { return false; }
bool PlatformServices::SelectDirectory(std::string&) { return false; }

std::string PlatformServices::ListFiles(const std::string& folder, const std::string& mask)
{
    TStringList list;
    if (Spellable(folder))
        ::ListFiles(DiskFileName(folder), DiskName(mask), list); // "?" in a mask stands for any one character
    std::string out;
    for (int i = 0; i < list.Count(); ++i)
        out += ScriptFileName(list[i]) + "\r\n";
    return out;
}

void PlatformServices::ChDir(const std::string& folder) { ::ChDir(DiskFileName(folder)); }

// A name a script cannot spell is no file to these words: the silent ones fail silently, as they do for
// any name the file system refuses, and the questions answer no.
void PlatformServices::CreateDir(const std::string& folder)
{
    if (Spellable(folder))
        ::CreateDir(DiskFileName(folder));
}
void PlatformServices::RemoveDir(const std::string& folder)
{
    if (Spellable(folder))
        ::RemoveDir(DiskFileName(folder));
}
void PlatformServices::DeleteFile(const std::string& fileName)
{
    if (Spellable(fileName))
        ::DeleteFile(DiskFileName(fileName));
}
void PlatformServices::RenameFile(const std::string& oldName, const std::string& newName)
{
    if (Spellable(oldName) && Spellable(newName))
        ::RenameFile(DiskFileName(oldName), DiskFileName(newName));
}
bool PlatformServices::DirectoryExists(const std::string& folder)
{
    return Spellable(folder) && ::DirectoryExists(DiskFileName(folder));
}
bool PlatformServices::FileExists(const std::string& fileName)
{
    return Spellable(fileName) && ::FileExists(DiskFileName(fileName));
}
std::string PlatformServices::LoadFile(const std::string& fileName) { return FileToString(DiskFileName(fileName)); }

// The old file stays whole until the new content is complete. Only regular files are written.
void PlatformServices::SaveFile(const std::string& fileName, const std::string& content)
{
    // Written in pieces with the interrupt check between them: a save stopped so leaves the old file. The
    // system may hold a write back while the disk is busy, for longer the more it dirties: the pieces are
    // small enough that no one write keeps the check waiting long.
    static constexpr std::size_t kPiece = 256 * 1024;
    core::WriteFileSafely(
        DiskFileName(fileName),
        [&content](TStream& out) {
            for (std::size_t done = 0; done < content.size(); done += kPiece) {
                core::CheckInterrupt();
                out.WriteBuffer(content.data() + done,
                                static_cast<std::int64_t>(std::min(kPiece, content.size() - done)));
            }
            core::CheckInterrupt(); // before the file is made to replace the old one
        },
        core::TSpecialFiles::Refuse); // a pipe or a device may wait for ever and keep nothing
}

void PlatformServices::ShellExecute(const std::string&, const std::string&) {}
void PlatformServices::UsePagedFile(const std::string&, const std::string&) {}

PlatformServices& PlatformServices::Default()
{
    static PlatformServices services;
    return services;
}

// --- ScriptServices: what an implementation does not provide ---

namespace {
[[noreturn]] void Refuse(const char* what) { throw EtavScriptError(std::string("not allowed: ") + what); }
} // namespace

void ScriptServices::ShowMessage(const std::string&) { Refuse("say"); }
bool ScriptServices::InputQuery(const std::string&, const std::string&, std::string&) { Refuse("ask"); }
bool ScriptServices::Confirm(const std::string&) { Refuse("confirm"); }
bool ScriptServices::OpenDialog(std::string&) { Refuse("dlgopen"); }
bool ScriptServices::SaveDialog(std::string&) { Refuse("dlgsave"); }
bool ScriptServices::ColorDialog(int&) { Refuse("dlgcolor"); }
bool ScriptServices::SelectDirectory(std::string&) { Refuse("seldir"); }
void ScriptServices::SetClipboardText(const std::string& text) { clipboard_ = text; }
std::string ScriptServices::ClipboardText() { return clipboard_; }
std::string ScriptServices::ListFiles(const std::string&, const std::string&) { Refuse("files"); }
void ScriptServices::ChDir(const std::string&) { Refuse("chdir"); }
void ScriptServices::CreateDir(const std::string&) { Refuse("createdir"); }
void ScriptServices::RemoveDir(const std::string&) { Refuse("removedir"); }
void ScriptServices::DeleteFile(const std::string&) { Refuse("deletefile"); }
void ScriptServices::RenameFile(const std::string&, const std::string&) { Refuse("renamefile"); }
bool ScriptServices::DirectoryExists(const std::string&) { Refuse("directoryexists"); }
bool ScriptServices::FileExists(const std::string&) { Refuse("fileexists"); }
std::string ScriptServices::LoadFile(const std::string&) { Refuse("load"); }
void ScriptServices::SaveFile(const std::string&, const std::string&) { Refuse("save"); }
void ScriptServices::ShellExecute(const std::string&, const std::string&) { Refuse("shellexecute"); }
void ScriptServices::UsePagedFile(const std::string&, const std::string& word) { Refuse(word.c_str()); }

} // namespace script
