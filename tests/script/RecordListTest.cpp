// Record lists "_name.method": rows by position or key, fields, files, names and the folder words.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "ScriptDataSupport.h"
#include "platform/core/PasString.h"
#include "script/tavDSO.h"

namespace {

using scripttest::Case;

// Three rows k0..k2 with f = v0..v2.
const std::string kThree = "'v0' 'f' 'k0' _L.set 'v1' 'f' 'k1' _L.set 'v2' 'f' 'k2' _L.set ";

TEST(RecordList, RowsAndFields)
{
    scripttest::DataScript d;
    const Case cases[] = {
        {"'v' 'f' 'k' _L.set _L.count", "int 1"},
        {"'v' 'f' 'Key' _L.set 'f' 'KEY' _L.get", "'v'"},
        {"'v' 'f' 'k' _L.set 'g' 'k' _L.get", "''"},
        {"_never.count", "int 0"},
        {"1 _L.frobnicate", "int 1"}, // an unknown method does nothing
        {"'f' 'k' _L.get", "error: DSO unknown key k"},
        // Rows that convert to an integer are positions: blanks, a sign, leading zeros and "$" hex.
        {kThree + "'f' ' 1' _L.get", "'v1'"},
        {kThree + "'f' '+1' _L.get", "'v1'"},
        {kThree + "'f' '001' _L.get", "'v1'"},
        {kThree + "'f' '$2' _L.get", "'v2'"},
        {kThree + "'f' '$A' _L.get", "error: DSO index out of range 10"},
        {kThree + "'f' '12' _L.get", "error: DSO index out of range 12"},
        {kThree + "'x' 'f' '3' _L.set", "error: DSO index out of range 3"},
        {kThree + "'f' '-1' _L.get", "error: List index out of bounds (-1)"},
        {kThree + "'w' 'f' '1' _L.set 'f' 'k1' _L.get _L.count cstr +", "'w3'"},
        {kThree + "_L.clear _L.count", "int 0"},
        {kThree + "_L.clear 'f' 'k1' _L.get", "error: DSO unknown key k1"},
        // Whole field names: "name" never finds "firstname" or text inside a value.
        {"'a' 'firstname' 'k' _L.set 'name' 'k' _L.get", "''"},
        {"'a' 'firstname' 'k' _L.set 'b' 'name' 'k' _L.set 'firstname' 'k' _L.get", "'a'"},
        {"'x name=' 'f' 'k' _L.set 'name' 'k' _L.get", "''"},
        {"'v' 'NAME' 'k' _L.set 'w' 'name' 'k' _L.set _L.count cstr 'Name' 'k' _L.get +", "'1w'"},
        // What the line format can not hold is refused.
        {"'a\"b' 'f' 'k' _L.set", "error: DSO value may not contain a double quote"},
        {"'v' 'f' 'a=b' _L.set", "error: DSO key may not contain \"=\" or a line break"},
        {"'v' 'f' 'a' crlf + 'b' + _L.set", "error: DSO key may not contain \"=\" or a line break"},
        {"'v' 'f g' 'k' _L.set", "error: DSO field name may not contain blanks, \"=\" or double quotes"},
        {"'v' 'f=' 'k' _L.set", "error: DSO field name may not contain blanks, \"=\" or double quotes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d.Run(c.text), c.result) << c.text;
}

TEST(RecordList, FilesKeepRecordsWhole)
{
    scripttest::DataScript d;
    // A new field goes after one blank; an existing one has only its value replaced.
    EXPECT_EQ(d.Run("'a' 'f' 'k' _L.set 'b' 'g' 'k' _L.set 'c' 'f' 'k' _L.set 'x' 'f' 'j' _L.set _L.save 1"), "int 1");
    EXPECT_EQ(d.folder.Read("L.txt"), "k=f=\"c\" g=\"b\"\r\nj=f=\"x\"\r\n");
    // A fresh run starts without lists and reads the same lines back.
    EXPECT_EQ(d.Run("_L.count cstr _L.load _L.count cstr + 'g' 'K' _L.get +"), "'02b'");
    // Line breaks in a value are stored as "~~" and read back as CR LF; the record stays one line.
    EXPECT_EQ(d.Run("'a' crlf + 'b' + 'f' 'k' _L.set _L.save _L.load _L.count cstr 'f' 'k' _L.get +"), "'1a\r\nb'");
    EXPECT_EQ(d.folder.Read("L.txt"), "k=f=\"a~~b\"\r\n");
    // Lone CR and LF too.
    script::TtavDSO list;
    list.SetField("a\rb\nc", "f", "k");
    EXPECT_EQ(list.Text(), "k=f=\"a~~b~~c\"\r\n");
    // A line without "=" is all key and all record: reading it never fails.
    d.folder.Write("P.txt", "plain\r\nk=f=\"1\"\r\n");
    EXPECT_EQ(d.Run("_P.load 'f' 'plain' _P.get 'f' 'k' _P.get +"), "'1'");
    EXPECT_EQ(d.Run("_P.load 'v' 'f' 'plain' _P.set _P.save 1"), "int 1");
    EXPECT_EQ(d.folder.Read("P.txt"), "plain=f=\"v\"\r\nk=f=\"1\"\r\n");
}

// Random lists with awkward keys and values read back the same from their saved lines.
TEST(RecordList, SaveLoadRoundTrip)
{
    std::mt19937 random(20);
    const std::string pieces[] = {"a", " ", "=", "\r\n", "\t", "\xE9\xFF", "x name=", "'", "~", "[b]", "k"};
    const auto text = [&](bool key) {
        std::string s = key ? "k" : "";
        for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
            const std::string& p = pieces[random() % std::size(pieces)];
            const bool tilde = !s.empty() && s.back() == '~';
            if ((key && (p == "=" || p == "\r\n" || p == "x name=")) || (tilde && (p == "~" || p == "\r\n")) ||
                (p == "~" && s.ends_with("\r\n")))
                continue; // keys hold no "=" or line breaks; "~~" is the stored line break, so a "~" beside
                          // one (or another "~") can not be told apart from it
            s += p;
        }
        return s;
    };
    for (int round = 0; round < 100; ++round) {
        script::TtavDSO list;
        std::map<std::pair<std::string, std::string>, std::string> expected; // (upper key, field) -> value
        for (int i = std::uniform_int_distribution<int>(1, 30)(random); i > 0; --i) {
            const std::string key = text(true);
            const std::string field = "f" + std::to_string(random() % 4);
            const std::string value = text(false);
            list.SetField(value, field, key);
            expected[{AnsiUpperCase(key), field}] = value;
        }
        script::TtavDSO back;
        back.SetLines(list.Text());
        ASSERT_EQ(back.Count(), list.Count());
        for (const auto& [at, value] : expected)
            ASSERT_EQ(back.GetField(at.second, at.first), value) << list.Text();
    }
}

TEST(RecordList, NamesAndFolders)
{
    scripttest::DataScript d;
    // One list whatever the letter case; its file is named as first written.
    EXPECT_EQ(d.Run("'v' 'f' 'k' _Foo.set _foo.count _FOO.save"), "int 1");
    EXPECT_TRUE(d.folder.Exists("Foo.txt"));
    EXPECT_EQ(d.Run("_missing.load"),
              "error: Cannot open file \"" + d.folder.File("missing.txt") + "\". No such file or directory");
    EXPECT_EQ(d.Run("'" + d.folder.File("none") + "' dsobase 'v' 'f' 'k' _L.set _L.save"),
              "error: Cannot create file \"" + d.folder.File("none/L.txt") + "\". No such file or directory");
}

// A folder chooser that answers with a fixed folder, or cancels.
class ChoosingServices : public script::PlatformServices {
public:
    bool SelectDirectory(std::string& folder) override
    {
        offered = folder;
        if (answer.empty())
            return false;
        folder = answer;
        return true;
    }
    std::string offered, answer;
};

TEST(RecordList, SelDirChoosesTheFolder)
{
    scripttest::DataScript d;
    ChoosingServices chooser;
    d.script.SetServices(&chooser);
    std::filesystem::create_directory(d.folder.File("chosen"));
    chooser.answer = d.folder.File("chosen");
    EXPECT_EQ(d.Run("seldir 'v' 'f' 'k' _L.set _L.save 1"), "int 1");
    EXPECT_EQ(chooser.offered, d.folder.Path());
    EXPECT_TRUE(d.folder.Exists("chosen/L.txt"));
    chooser.answer.clear(); // cancel: the folder stays
    EXPECT_EQ(d.Run("seldir 'v' 'f' 'k' _M.set _M.save 1"), "int 1");
    EXPECT_TRUE(d.folder.Exists("M.txt"));
}

} // namespace
