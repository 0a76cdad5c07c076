// File, folder, file-name and shell words; every file-system access goes through the host services.
#include "platform/core/FileUtils.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptServices.h"
#include "script/ScriptWords.h"

namespace script {

// Each word pops its arguments in reverse, so the argument pushed last is popped first.
void FileWord(ScriptState& s, Op op)
{
    ScriptServices& fs = *s.services;
    switch (op) {
    // The mask is on top and the folder below it. Only the folder passes through ExpandFolder, and
    // the listing is measured against the string limit before it is pushed.
    case Op::Files: {
        const std::string mask = s.Pop().AsString();
        const std::string folder = s.ExpandFolder(s.Pop().AsString());
        std::string names = fs.ListFiles(folder, mask);
        s.CheckLength(names.size());
        s.Push(Variant(std::move(names)));
        break;
    }
    // These path words hand the path to the services as given, without ExpandFolder, unlike Files
    // and ShellExecute.
    case Op::ChDir: fs.ChDir(s.Pop().AsString()); break;
    case Op::CreateDir: fs.CreateDir(s.Pop().AsString()); break;
    case Op::RemoveDir: fs.RemoveDir(s.Pop().AsString()); break;
    case Op::DeleteFile: fs.DeleteFile(s.Pop().AsString()); break;
    case Op::RenameFile: {
        // The old name is pushed first and the new name last.
        const std::string newName = s.Pop().AsString();
        const std::string oldName = s.Pop().AsString();
        fs.RenameFile(oldName, newName);
        break;
    }
    case Op::DirectoryExists: s.Push(Variant(fs.DirectoryExists(s.Pop().AsString()))); break;
    case Op::FileExists: s.Push(Variant(fs.FileExists(s.Pop().AsString()))); break;
    // The new name can be longer than the old, so it is measured against the run's string limit.
    case Op::ChangeFileExt: {
        const std::string ext = s.Pop().AsString();
        const std::string name = s.Pop().AsString();
        std::string r = ChangeFileExt(name, ext);
        s.CheckLength(r.size());
        s.Push(Variant(std::move(r)));
        break;
    }
    // The Extract words only take the name text apart; they do not touch the file system.
    case Op::ExtractFileDir: s.Push(Variant(ExtractFileDir(s.Pop().AsString()))); break;
    case Op::ExtractFileDrive: s.Push(Variant(ExtractFileDrive(s.Pop().AsString()))); break;
    case Op::ExtractFileExt: s.Push(Variant(ExtractFileExt(s.Pop().AsString()))); break;
    case Op::ExtractFileName: s.Push(Variant(ExtractFileName(s.Pop().AsString()))); break;
    case Op::ExtractFilePath: s.Push(Variant(ExtractFilePath(s.Pop().AsString()))); break;
    case Op::ShellExecute: {
        const std::string parameters = s.Pop().AsString();
        // The parameters are on top and the file below them. Only the file name is expanded.
        const std::string file = s.ExpandFolder(s.Pop().AsString());
        fs.ShellExecute(file, parameters);
        break;
    }
    default: break;
    }
}

} // namespace script
