// The run's time limit holds whatever the atoms do: endless cheap loops, long words on large texts and
// scripts run from inside another script all end once the limit passes, with the time-out message.
#include <gtest/gtest.h>

#include "support/HeldSync.h"
#include "support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

#include "ScriptTestSupport.h"
#include "platform/core/CaseSearch.h"
#include "platform/core/PasString.h"
#include "script/ScriptData.h"
#include "script/ScriptDeadline.h"
#include "script/ScriptRunner.h"
#include "script/ScriptRuntime.h"
#include "script/tavPagedFile.h"
#include "strings/tavStrings.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sixty-four atoms a round: "repeat", 61 atoms of work, "false", "until".
std::string SixtyFourAtomRounds()
{
    std::string body;
    for (int i = 0; i < 28; ++i)
        body += "1 drop ";
    return "repeat " + body + "1 2 swap drop drop false until";
}

const std::string kLongSearch =
    "'a' :t.set 0 :k.set repeat :t.get :t.+ :k.1+ :k.get 22 >= until "
    "'a' :u.set 0 :k.set repeat :u.get :u.+ :k.1+ :k.get 19 >= until ";

TEST(ScriptTimeOut, EndsWithinTheLimitWhateverTheAtomsDo)
{
    const std::string cases[] = {
        // Endless string doubling, on a variable and on the stack: each round copies and joins texts of
        // up to 128 MB, which takes far longer than an atom's usual microseconds.
        "'0123456789abcdef' :s.set repeat :s.get :s.+ :s.get 134217728 left :s.set false until",
        "'0123456789abcdef' repeat dup + 134217728 left false until",
        // Searches that would take hours: 4 MB of "a" searched for 512 K of "a" and a "b".
        kLongSearch + ":u.get 'b' + :t.get 1 find",
        kLongSearch + ":u.get 'b' + :t.get findlast",
        kLongSearch + ":u.get 'b' + :t.get 'x' replaceall",
        kLongSearch + ":t.get :u.get 'b' + like",
        // Endless cheap loops.
        "repeat false until",
        "0 :i.set repeat :i.1+ :i.get 0 < until",
        SixtyFourAtomRounds(),
    };
    const std::string rounds = SixtyFourAtomRounds();
    ASSERT_EQ(scripttest::Listing(rounds).find("64: "), std::string::npos);
    ASSERT_NE(scripttest::Listing(rounds).find("63: until"), std::string::npos);
    for (const std::string& text : cases) {
        TtavScript s;
        s.SetScriptTimeOut(1);
        EXPECT_EQ(scripttest::RunToDeadline(s, text, 1s), "error: Script timed out after 1 seconds") << text;
    }
}

TEST(ScriptTimeOut, ARunStartedInsideAnotherStopsAtTheOuterLimit)
{
    // The host answers a variable by running a script of its own with the default limit of 30 seconds.
    TtavScript inner;
    inner.SetScript("repeat false until");
    TtavScript outer;
    outer.SetScriptTimeOut(1);
    outer.onGetVariable = [&inner](TObject*, const std::string&, Variant& value, bool& handled, std::string&) {
        value = inner.Execute();
        handled = true;
    };
    EXPECT_EQ(scripttest::RunToDeadline(outer, ">x.get", 1s, 2), "error: Script timed out after 1 seconds");
    // Both can run again with their full time.
    inner.SetScript("1");
    EXPECT_EQ(scripttest::Run(outer, ">x.get 2 +"), "int 3");
}

TEST(ScriptTimeOut, TheRunnerTakesATimeOut)
{
    const kovra_test::TempFolder folder;
    const std::filesystem::path file = folder / "timeout.tav";
    std::ofstream(file) << "repeat false until";
    const std::string result = scripttest::RunToDeadline(
        [&]() -> std::string {
            try {
                script::RunScriptFile(file.string(), "", 1);
                return "no time-out";
            } catch (const Exception& e) {
                return e.Message();
            }
        },
        1s);
    EXPECT_EQ(result, "Script timed out after 1 seconds");
}

// Saves wait for their new file to reach the disk with the deadline checked: a disk kept busy by others
// holds the sync back, the deadline passes, and the word ends with the time-out before the rename.
TEST(ScriptTimeOut, ASaveWaitingForTheDiskStopsAtTheDeadlineAndKeepsTheOldFile)
{
    const kovra_test::TempFolder folder;
    const std::string old = folder / "old.txt";
    const std::string name = "'" + old + "' ";
    const std::string saves[] = {
        "'new' :v.set " + name + ":v.save",
        "'new' " + name + "set.save",
        "'new' 'a' ?x.set " + name + "?x.save",
        "'" + folder.path() + "' dsobase 'new' 'f' 'k' _old.set _old.save",
    };
    const auto count = [&folder] {
        return std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator());
    };
    for (const std::string& text : saves) {
        std::ofstream(old) << "old";
        {
            const kovra_test::HeldSync sync;
            script::TestClock clock;
            TtavScript s;
            s.SetScriptTimeOut(1);
            std::string result;
            std::thread run([&] { result = scripttest::Run(s, text); });
            kovra_test::HeldSync::WaitForASync();
            clock.Advance(1s);
            run.join(); // ends while the sync is still held
            EXPECT_EQ(result, "error: Script timed out after 1 seconds") << text;
            EXPECT_FALSE(kovra_test::HeldSync::Released());
            EXPECT_EQ(FileToString(old), "old") << text;
            EXPECT_EQ(count(), 1) << text;
            kovra_test::HeldSync::ReleaseAndWaitForTheClose();
            EXPECT_EQ(FileToString(old), "old") << text;
            EXPECT_EQ(count(), 1) << text;
        }
        {
            // In time, the word waits for the sync and the new file takes the old one's place.
            const kovra_test::HeldSync sync;
            TtavScript s;
            std::string result;
            std::thread run([&] { result = scripttest::Run(s, text); });
            kovra_test::HeldSync::WaitForASync();
            EXPECT_EQ(FileToString(old), "old") << text;
            kovra_test::HeldSync::Release();
            run.join();
            EXPECT_EQ(result.rfind("error", 0), std::string::npos) << text << ": " << result;
            EXPECT_NE(FileToString(old), "old") << text;
            EXPECT_NE(FileToString(old).find("new"), std::string::npos) << text;
            EXPECT_EQ(count(), 1) << text;
        }
    }
}

} // namespace

namespace {

// The searches in timed windows find what the plain searches find, across window borders.
TEST(ScriptTimeOut, WindowedSearchesFindWhatPlainSearchesFind)
{
    TtavScript host;
    const script::ScriptState& s = host.State();
    std::mt19937 rng(7);
    std::string text(3 * script::kTimedPiece + 17, 'a');
    for (char& c : text)
        c = "ab"[rng() % 2];
    const size_t piece = script::kTimedPiece;
    // Short texts sought from several starts, with matches across the windows' borders.
    const std::string subs[] = {
        "b", text.substr(piece - 2, 5), UpperCase(text.substr(piece - 2, 5)), text.substr(2 * piece - 150, 300), "x",
    };
    for (const std::string& sub : subs) {
        for (const int start : {1, 2, static_cast<int>(piece), static_cast<int>(text.size() / 2)}) {
            EXPECT_EQ(script::PosTextTimed(s, sub, text, start), PosText(sub, text, start))
                << sub.size() << " " << start;
            EXPECT_EQ(script::FindTimed(s, text, sub, static_cast<size_t>(start)),
                      std::string_view(text).find(sub, static_cast<size_t>(start)))
                << sub.size() << " " << start;
        }
        EXPECT_EQ(script::LastPosTextTimed(s, sub, text), LastPosText(sub, text)) << sub.size();
    }
    // Comparisons piece by piece: a difference in a later piece, and a proper prefix.
    std::string other = text;
    other[2 * piece + 5] = other[2 * piece + 5] == 'a' ? 'B' : 'A';
    for (const auto& [a, b] : {std::pair{text, other}, std::pair{other, text},
                               std::pair{text, text.substr(0, 2 * piece + 1)}, std::pair{text, text}}) {
        EXPECT_EQ(script::CompareTimed(s, a, b, CompareStr), CompareStr(a, b));
        EXPECT_EQ(script::CompareTimed(s, a, b, CompareText), CompareText(a, b));
    }
    // A text longer than a window (one start a window), found near where each search begins.
    const size_t at = text.size() - piece - 20;
    const std::string longer = text.substr(at, piece + 3);
    EXPECT_EQ(script::PosTextTimed(s, longer, text, static_cast<int>(at) - 30),
              PosText(longer, text, static_cast<int>(at) - 30));
    EXPECT_EQ(script::FindTimed(s, text, longer, at - 30), text.find(longer, at - 30));
    EXPECT_EQ(script::LastPosTextTimed(s, longer, text), LastPosText(longer, text));
    EXPECT_EQ(script::LastPosTextTimed(s, longer, text), static_cast<int>(at) + 1);
}

} // namespace

namespace {

// Large inputs for the long words, made once.
struct LongInputs {
    std::string words, otherWords, lines, base64, text, html, record, braces, blocks;
    LongInputs()
    {
        std::mt19937 rng(11);
        const auto word = [&] {
            std::string w = "w";
            for (int k = 0; k < 6; ++k)
                w += static_cast<char>("aBcDeF0123"[rng() % 10]);
            return w;
        };
        for (int i = 0; i < 200000; ++i) {
            words += word() + " ";
            otherWords += word() + " ";
            lines += word() + ",x\r\n";
            record += "f" + std::to_string(i) + "=\"v~~w\" ";
            braces += "{begin:b}x{end:b} {a}{b} ";
        }
        text.assign(8 << 20, 'a');
        for (std::size_t i = 0; i < text.size(); i += 7)
            text[i] = 'b';
        base64 = Base64Encode(text);
        for (int i = 0; i < 300000; ++i)
            html += "<P CLASS=\"X\">Text " + std::to_string(i) + "</P>";
        blocks = "{begin:b}x{end:b}{block:b}" + text;
    }
};

const LongInputs& Inputs()
{
    static const LongInputs inputs;
    return inputs;
}

// Checks made while text runs in s; the run's error, or "" when none.
std::uint64_t ChecksOf(TtavScript& s, const std::string& text, std::string& error)
{
    const std::uint64_t before = script::ChecksMade();
    error = scripttest::Run(s, text);
    return script::ChecksMade() - before;
}

TEST(ScriptTimeOut, LongWordsStopAtTheFirstCheckAfterTheDeadline)
{
    const LongInputs& in = Inputs();
    const kovra_test::TempFolder folder;
    const fs::path dir = folder.path();
    const std::string old = (dir / "old.txt").string();
    const std::string xml = (dir / "big.xml").string();
    const std::string xpf = (dir / "big.xpf").string();
    const std::string records = (dir / "r.txt").string();
    std::string recordLines;
    for (int i = 0; i < 100000; ++i)
        recordLines += "key" + std::to_string(i) + "=n=\"" + std::to_string(i % 977) + "\"\r\n";
    std::ofstream(records, std::ios::binary) << recordLines;
    std::ofstream(dir / "line.txt", std::ios::binary) << in.text; // one long line
    {
        std::string x = "<list>";
        for (int i = 0; i < 100000; ++i)
            x += "<item n=\"" + std::to_string(i % 977) + "\">v</item>\r\n";
        std::ofstream(xml, std::ios::binary) << x << "</list>";
        std::ofstream(old, std::ios::binary) << "old";
        // A paged file of 100,000 one-page records, written as pages.
        TtavPagedFile().New(xpf, 64, "alice", "secret1");
        const std::uint32_t key = StringHash("alice"), c1 = StringHash("secret1"), c2 = StringHash("quellmat");
        std::string pages;
        for (int i = 0; i < 100000; ++i) {
            std::string page(64, ' ');
            std::fill(page.begin(), page.begin() + 12, '\0');
            page[0] = page[1] = 1;
            const std::string stored = EncryptToBase64("n=\"" + std::to_string(i % 977) + "\"", key, c1, c2);
            page.replace(12, stored.size(), stored);
            pages += page;
        }
        std::ofstream(xpf, std::ios::binary | std::ios::app) << pages;
    }
    const std::string open = "'" + xpf + "' 'alice' 'secret1' &f.open ";
    constexpr std::uint64_t kChecksIn = 8; // the flag goes up at the word's eighth check, unless a row says
    struct Row {
        std::string setup, word;
        std::uint64_t stopAt = kChecksIn;
    };
    const Row rows[] = {
        {">words.get", "set.sort"},
        {">words.get >other.get", "set.union"},
        {">words.get >other.get", "set.exclude"},
        {">words.get >other.get", "set.intersect"},
        {">words.get", "set.count"},
        {">lines.get", "set.sortlines"},
        {">lines.get", "set.cntline"},
        {">lines.get 3", "set.delline"},
        {">lines.get ','", "set.split"},
        {">base64.get", "decodeb64"},
        {">text.get", "encodeb64"},
        {">text.get 1 2 3", "encryptb64"},
        {">text.get", "hash"},
        {">html.get", "html.lcase"},
        {">text.get 'A*B' 'x' false", "regreplaceall"},
        {">text.get 'A*B' 'x' true", "regreplaceall"},
        {">text.get 'ab[A0:b]' '[0:]' true", "regreplaceall"},
        {"'" + xml + "'", "?x.load"},
        {"'" + xml + "' ?x.load '" + old + "'", "?x.save"},
        {"'" + xml + "' ?x.load '//item'", "?x.select"},
        {open + "'' false", "&f.select"},
        {open + "'' false &f.select '-#n'", "&f.orderby"},
        {">text.get :v.set '" + old + "'", ":v.save"},
        {">text.get '" + old + "'", "set.save"},
        {"'x' :v.set >text.get", ":v.+"},
        {"'x' :v.set '" + xml + "'", ":v.load"},
        {"'" + xml + "'", "set.load"},
        {"'" + dir.string() + "' dsobase", "_r.load"},
        {"'" + dir.string() + "' dsobase _r.load", "_r.save"},
        {"'" + dir.string() + "' dsobase", "_line.load"},
        {"'" + xml + "' ?x.load '//item' ?x.select drop 'list'", "?x.delete"},
        {">record.get 'none'", "set.get"},
        {">record.get 'f199999'", "set.get"},
        {">record.get 'none' 'x'", "set.set"},
        {">text.get 'none' 'x'", "set.template"},
        {">blocks.get 'block:b' ''", "set.template"},
        {">braces.get", "set.templateclean"},
        {">html.get", "set.pack"},
        // A new paged file of the largest page size over the old file: the names are enciphered (one
        // check), then the last check comes before anything of the file changes.
        {"'" + old + "' 1048576 'alice' 'secret1'", "&f.new", 2},
    };
    for (const Row& r : rows) {
        TtavScript s;
        s.onGetVariable = [&in](TObject*, const std::string& name, Variant& value, bool& handled, std::string&) {
            const std::string& v = name == "words"    ? in.words
                                   : name == "other"  ? in.otherWords
                                   : name == "lines"  ? in.lines
                                   : name == "base64" ? in.base64
                                   : name == "html"   ? in.html
                                   : name == "record" ? in.record
                                   : name == "braces" ? in.braces
                                   : name == "blocks" ? in.blocks
                                                      : in.text;
            value = Variant(v);
            handled = true;
        };
        std::string error;
        const std::uint64_t before = ChecksOf(s, r.setup, error);
        ASSERT_EQ(error.rfind("error", 0), std::string::npos) << r.setup << ": " << error;
        script::RaiseFlagAtCheck(before + r.stopAt);
        const std::uint64_t checks = ChecksOf(s, r.setup + " " + r.word, error);
        script::RaiseFlagAtCheck(0);
        EXPECT_EQ(error, "error: Script timed out after 30 seconds") << r.word;
        // The word stopped at the check that found the flag up, and left its values and files as they were.
        EXPECT_EQ(checks, before + r.stopAt) << r.word;
        const Variant v = s.State().variables.GetValue("v");
        if (!v.IsNull()) {
            EXPECT_TRUE(v.StringRef() == "x" || v.StringRef() == in.text) << r.word;
        }
        scripttest::Run(s, "1"); // a new run closes the paged file
        EXPECT_EQ(FileToString(old), "old") << r.word;
        EXPECT_EQ(FileToString(records), recordLines) << r.word;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5) << r.word;
    }
}

// The nodes of a tree, each child checked to name its parent; how many nodes of selection lie outside it.
std::size_t WalkTree(const script::TtavXMLNode& root, const std::vector<script::TtavXMLNode*>& selection,
                     std::size_t& strays)
{
    std::unordered_set<const script::TtavXMLNode*> seen{&root};
    std::vector<const script::TtavXMLNode*> stack{&root};
    while (!stack.empty()) {
        const script::TtavXMLNode* n = stack.back();
        stack.pop_back();
        for (const auto& c : n->children) {
            EXPECT_EQ(c->parent, n);
            seen.insert(c.get());
            stack.push_back(c.get());
        }
    }
    strays = 0;
    for (const script::TtavXMLNode* n : selection)
        strays += seen.count(n) == 0 ? 1 : 0;
    return seen.size();
}

// Stopped at any of its checks, a load of one long line leaves the list as it was or empty, and a delete of a large
// subtree leaves the tree whole or without the subtree, with no node of the selection outside the tree.
TEST(ScriptTimeOut, ALoadOrDeleteStoppedAtAnyCheckLeavesItsValueWhole)
{
    const kovra_test::TempFolder folder;
    const std::string key(std::size_t{3} << 20, 'k'); // one line without "=": all key
    std::ofstream(folder / "line.txt", std::ios::binary) << key << "\r\nsecond=x\r\n";
    {
        std::string x = "<doc><list>";
        for (int i = 0; i < 20000; ++i)
            x += "<item n=\"" + std::to_string(i) + "\"><v>" + std::to_string(i) + "</v></item>";
        std::ofstream(folder / "t.xml", std::ios::binary) << x << "</list><keep><v>k</v></keep></doc>";
    }
    const std::string load = "'" + folder.path() + "' dsobase 'v' 'f' 'k' _line.set";
    const std::string select = "'" + (folder / "t.xml") + "' ?x.load '//v' ?x.select drop ?x.selectfirst drop";
    constexpr std::size_t kWhole = 1 + 1 + 1 + 20000 * 2 + 2; // root, doc, list, items and values, keep
    for (const bool deleting : {false, true}) {
        const std::string setup = deleting ? select : load;
        const std::string word = deleting ? "'doc/list' ?x.delete" : "_line.load";
        TtavScript s;
        std::string error;
        const std::uint64_t before = ChecksOf(s, setup, error);
        ASSERT_EQ(error.rfind("error", 0), std::string::npos) << setup << ": " << error;
        const std::uint64_t checks = ChecksOf(s, setup + " " + word, error) - before;
        ASSERT_EQ(error.rfind("error", 0), std::string::npos) << word << ": " << error;
        // A check at least every quarter megabyte of the line as it is read, split and indexed, and every
        // few thousand of the 40,001 nodes as they are collected, dropped from the selection and freed.
        ASSERT_GE(checks, deleting ? 20u : 36u) << word;
        // Not stopped, the word does all its work: the selection keeps the one value outside the list.
        EXPECT_EQ(
            scripttest::Run(s, setup + " " + word +
                                   (deleting ? " 'list' 'doc' ?x.count ?x.selectfirst drop ?x.selectget swap cstr +"
                                             : " _line.count")),
            deleting ? "'k0'" : "int 2");
        std::size_t strays = 0;
        for (std::uint64_t at = 1; at <= checks; at += checks / 13 + 1) {
            script::RaiseFlagAtCheck(before + at);
            ChecksOf(s, setup + " " + word, error);
            script::RaiseFlagAtCheck(0);
            EXPECT_EQ(error, "error: Script timed out after 30 seconds") << word << " " << at;
            script::DataObjects& stopped = *s.State().data;
            if (deleting) {
                const std::size_t nodes = WalkTree(stopped.xmlTrees.Tree("x"), stopped.selection, strays);
                EXPECT_TRUE(nodes == kWhole || nodes == kWhole - 40001) << at << ": " << nodes;
                EXPECT_EQ(strays, 0u) << at;
                EXPECT_EQ(stopped.selection.size(), nodes == kWhole ? 20001u : 1u) << at;
                EXPECT_LT(stopped.selectionIndex, static_cast<int>(stopped.selection.size())) << at;
            } else {
                // Stopped while reading the file, the list is as it was; later, it is left empty.
                const script::TtavDSO& list = stopped.dsoLists.List("line");
                EXPECT_TRUE(list.Count() == 0 || (list.Count() == 1 && list[0] == "k=f=\"v\"")) << at;
            }
        }
    }
}

} // namespace
