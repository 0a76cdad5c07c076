// A script run in a temporary folder: "%" and the record-list folder point there, files are read and
// written through the platform services.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include <unistd.h>

#include "ScriptTestSupport.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"
#include "support/TempFolder.h"

namespace scripttest {

// A temporary folder with its files read and written whole.
class Folder {
public:
    std::string Path() const { return folder_.path(); }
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
    kovra_test::TempFolder folder_;
    std::filesystem::path path_ = folder_.path();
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

// Runs each case's text on d, one after another.
inline void Check(DataScript& d, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(d.Run(c.text), c.result) << c.text;
}

} // namespace scripttest
