// Running script files as tavrun does: results, includes beside the script and in the user folder, errors.
#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>

#include "platform/core/Exceptions.h"
#include "script/ScriptRunner.h"

namespace {

namespace fs = std::filesystem;

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(root_ / "scripts");
        fs::create_directories(root_ / "user");
    }

    std::string Write(const std::string& relative, const std::string& text)
    {
        const fs::path p = root_ / relative;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    std::string User() const { return (root_ / "user").string() + "/"; }

    kovra_test::TempFolder folder_;
    fs::path root_ = folder_.path();
};

TEST_F(ScriptRunnerTest, RunsAFileAndGivesItsResultText)
{
    struct Case {
        const char* script;
        bool printed;
        const char* text;
    };
    const Case cases[] = {
        {"1 2 +", true, "3"},    {"'a' 'b' +", true, "ab"},
        {"1 1 =", true, "True"}, {"", false, ""}, // empty stack: Null, nothing printed
        {"''", true, ""},                         // an empty string is printed as an empty line
    };
    for (const Case& c : cases) {
        const std::string file = Write("scripts/run.tav", c.script);
        std::string text = "x";
        EXPECT_EQ(script::ResultText(script::RunScriptFile(file, User()), text), c.printed) << c.script;
        EXPECT_EQ(text, c.text) << c.script;
    }
}

TEST_F(ScriptRunnerTest, IncludesComeFromTheScriptFolderThenTheUserFolder)
{
    Write("scripts/near.tav", "10 ");
    Write("user/lib.tav", "5 ");
    Write("user/near.tav", "1000 "); // shadowed by the script's own folder
    const std::string file = Write("scripts/main.tav", "$$near; $$lib; +");
    EXPECT_EQ(script::RunScriptFile(file, User()).AsInteger(), 15);
    // An include the script names in Cyrillic ("б", in the code page) is the file of that name on disk.
    Write("user/\xD0\xB1.tav", "7 ");
    EXPECT_EQ(script::RunScriptFile(Write("scripts/cyr.tav", "$$\xE1; 1 +"), User()).AsInteger(), 8);
}

TEST_F(ScriptRunnerTest, ErrorsCarryTheEngineMessage)
{
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"drop", "stack underflow"},
        {"foo", "undefined word \"foo\" near "},
        {"$$missing;", "Can not find include file: missing.tav"},
    };
    for (const auto& c : cases) {
        const std::string file = Write("scripts/bad.tav", c.script);
        try {
            script::RunScriptFile(file, User());
            ADD_FAILURE() << c.script;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.script;
        }
    }
    EXPECT_THROW(script::RunScriptFile((root_ / "none.tav").string(), User()), EFOpenError);
}

} // namespace
