// A script run in a temporary folder: "%" and the record-list folder point there, files are read and
// written through the platform services.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "ScriptTestSupport.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"

namespace scripttest {

class Folder {
public:
    Folder()
    {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("kovra-script-data-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(path_);
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Path() const { return path_.string(); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Write(const std::string& name, const std::string& content) const
    {
        std::ofstream(path_ / name, std::ios::binary) << content;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

// A script component whose "%" and record-list folder are the temporary folder.
class DataScript {
public:
    DataScript()
    {
        script.SetProgramFolder(folder.Path() + "/");
        script.SetServices(&services);
    }
    // Runs text after "dsobase" to the folder; the result as ValueText, or "error: " + the message.
    std::string Run(const std::string& text)
    {
        return scripttest::Run(script, "'" + folder.Path() + "' dsobase " + text);
    }

    Folder folder;
    script::PlatformServices services;
    TtavScript script;
};

} // namespace scripttest
