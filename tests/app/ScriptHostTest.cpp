// The script host: host variables read and set by name (exact case), includes from the include folder,
// the result text of a run and the refusal of a run inside a run.
#include "app/core/ScriptHost.h"

#include "platform/core/FileUtils.h"
#include "script/ScriptServices.h"
#include "script/tavScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A document that records what a script does to it.
class FakeDocument : public TScriptDocument {
public:
    std::string selText = "sel", text = "a\r\nb\r\n", line = "b", fileName = "/x/page.htm", folder;
    std::vector<std::string> calls;
    std::function<void()> onSetText;

    std::string SelText() override { return selText; }
    void SetSelText(const std::string& t) override { calls.push_back("seltext=" + t); }
    std::string Text() override { return text; }
    void SetText(const std::string& t) override
    {
        calls.push_back("text=" + t);
        text = t;
        if (onSetText)
            onSetText();
    }
    std::string Line() override { return line; }
    void SetLine(const std::string& t) override { calls.push_back("line=" + t); }
    std::string FileName() override { return fileName; }
    void SetFileName(const std::string& t) override { calls.push_back("file=" + t); }
    std::string Save() override
    {
        calls.push_back("save");
        return fileName;
    }
    void SaveAs(const std::string& t) override { calls.push_back("saveas=" + t); }
    void Open(const std::string& t) override
    {
        calls.push_back("open=" + t);
        text = "opened\r\n";
    }
    void ApplyHighlighter(const std::string& t) override { calls.push_back("highlighter=" + t); }
    std::string IncludeFolder() override { return folder; }
};

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override { script.SetServices(&sandbox); }
    // The result text of a run, "" when it left nothing, or "error: " + the message.
    std::string Run(const std::string& text)
    {
        try {
            const Variant result = host.Run(text);
            return result.IsNull() ? std::string() : TScriptHost::ResultText(result);
        } catch (const Exception& e) {
            return "error: " + e.Message();
        }
    }
    script::SandboxServices sandbox;
    TtavScript script;
    FakeDocument doc;
    TScriptHost host{script, doc};
};

TEST_F(ScriptHostTest, ReadsEachVariableByItsExactName)
{
    const struct {
        const char* script;
        const char* result;
        const char* call; // what the read did to the document, "" for nothing
    } cases[] = {
        {">seltext.get", "sel", ""},
        {">text.get", "a\r\nb\r\n", ""},
        {">line.get", "b", ""},
        {">file.get", "/x/page.htm", ""},
        {">save.get", "/x/page.htm", "save"},
        // Other names and other spellings are the engine's undefined variables.
        {">Text.get", "error: Variable Text not defined", ""},
        {">open.get", "error: Variable open not defined", ""},
        {">highlighter.get", "error: Variable highlighter not defined", ""},
        {">nothing.get", "error: Variable nothing not defined", ""},
    };
    for (const auto& c : cases) {
        doc.calls.clear();
        EXPECT_EQ(Run(c.script), c.result) << c.script;
        EXPECT_EQ(doc.calls.empty() ? "" : doc.calls[0], c.call) << c.script;
    }
}

TEST_F(ScriptHostTest, SetsEachVariableByItsExactNameAsAString)
{
    const struct {
        const char* script;
        const char* call; // "" when nothing may happen
        const char* result;
    } cases[] = {
        {"'x' >seltext.set", "seltext=x", ""},
        {"'x' >text.set", "text=x", ""},
        {"12 >line.set", "line=12", ""},
        {"'/y/new.txt' >file.set", "file=/y/new.txt", ""},
        {"'.html' >highlighter.set", "highlighter=.html", ""},
        {"'/y/b.htm' >open.set", "open=/y/b.htm", ""},
        {"'/y/c.htm' >save.set", "saveas=/y/c.htm", ""},
        {"true >text.set", "text=True", ""},
        {"'x' >Text.set", "", "error: can not assign variable Text"},
        {"'x' >SELTEXT.set", "", "error: can not assign variable SELTEXT"},
        {"'x' >other.set", "", "error: can not assign variable other"},
    };
    for (const auto& c : cases) {
        doc.calls.clear();
        EXPECT_EQ(Run(c.script), c.result) << c.script;
        EXPECT_EQ(doc.calls.empty() ? "" : doc.calls[0], c.call) << c.script;
    }
}

TEST_F(ScriptHostTest, SystemValuesObjectsAndParametersAreNotServed)
{
    // The window answers its variables and includes only: the other host families meet the engine's own
    // answers for nobody listening, and the parameters are empty.
    const struct {
        const char* script;
        const char* result;
    } cases[] = {
        {"'which?' )sys.get", "error: System sys not defined"},
        {"5 )sys.set", "5"}, // left on the stack
        {"^doc.get.title", "error: Object variable doc not defined"},
        {"7 ^doc.set.title", "7"},
        {"'[' %name + ']' +", "[]"},
    };
    for (const auto& c : cases) {
        doc.calls.clear();
        EXPECT_EQ(Run(c.script), c.result) << c.script;
        EXPECT_TRUE(doc.calls.empty()) << c.script;
    }
}

TEST_F(ScriptHostTest, ActionsTakeEffectInTheOrderTheScriptRunsThem)
{
    // Opening a file and then reading the text reads the opened file.
    EXPECT_EQ(Run("'/y/b.htm' >open.set >text.get"), "opened\r\n");
    // A failing step leaves what went before done.
    doc.calls.clear();
    EXPECT_EQ(Run("'new' >text.set 'x' >Text.set"), "error: can not assign variable Text");
    EXPECT_EQ(doc.calls, std::vector<std::string>{"text=new"});
}

TEST_F(ScriptHostTest, EmptyStackHasNoResultText)
{
    // A run that leaves nothing (an empty selection, or a script that only changes the text) gives Null,
    // which has no string form; an empty string is a result like any other.
    const auto text = [this](const std::string& script) {
        try {
            return TScriptHost::ResultText(host.Run(script));
        } catch (const Exception& e) {
            return "error: " + e.Message();
        }
    };
    const std::string noString = "error: Could not convert variant of type (Null) into type (String)";
    EXPECT_EQ(text(""), noString);
    EXPECT_EQ(text("'x' >text.set"), noString);
    EXPECT_EQ(text("''"), "");
    EXPECT_EQ(text("1 2 +"), "3");
    EXPECT_EQ(text("'a' 'b' +"), "ab");
}

TEST_F(ScriptHostTest, IncludesComeFromTheIncludeFolderOnly)
{
    const kovra_test::TempFolder folder("kovra-include");
    const std::string root = folder.path() + "/";
    CreateDir(root + "user");
    CreateDir(root + "user/lib");
    CreateDir(root + "scripts");
    std::ofstream(root + "user/two.tav") << "2 ";
    std::ofstream(root + "user/lib/three.tav") << "3 ";
    std::ofstream(root + "scripts/four.tav") << "4 ";
    doc.folder = root + "user/";
    const struct {
        const char* script;
        const char* result;
    } cases[] = {
        {"$$two; 1 +", "3"},
        {"$$lib/three; 1 +", "4"},
        {"$$four; 1 +", "error: Can not find include file: four.tav"},
        {"$$../scripts/four; 1 +", "5"}, // a name is taken as it stands
        {"$$missing;", "error: Can not find include file: missing.tav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script;
}

TEST_F(ScriptHostTest, RunInsideARunIsRefusedAndTheOuterRunGoesOn)
{
    // A run asked for while one is going on (as a user-menu script fired from a dialog's loop would be).
    std::string inner;
    doc.onSetText = [&] {
        try {
            host.Run("'inner' >seltext.set");
        } catch (const Exception& e) {
            inner = e.Message();
        }
    };
    EXPECT_EQ(Run("'x' >text.set 5"), "5");
    EXPECT_EQ(inner, TScriptHost::kRunningMessage);
    EXPECT_EQ(doc.calls, std::vector<std::string>{"text=x"});
    // The next run is allowed again.
    doc.onSetText = nullptr;
    EXPECT_EQ(Run("7"), "7");
}

TEST_F(ScriptHostTest, LargeTextGoesThroughWhole)
{
    doc.text.assign(10 << 20, 'q');
    doc.text += "\r\n";
    EXPECT_EQ(Run(">text.get >text.set"), "");
    ASSERT_EQ(doc.calls.size(), 1u);
    EXPECT_EQ(doc.calls[0].size(), std::string("text=").size() + (10 << 20) + 2);
}

} // namespace
