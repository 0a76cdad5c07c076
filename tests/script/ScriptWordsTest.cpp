// The core words by their results: value rules, maths, strings, dates, "in", files and dialogs.
#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "ScriptTestSupport.h"

namespace {

using scripttest::Check;

// Integer results outside the 32-bit range come out real: 2147483647+1, and
// 65536*65536=4294967296. Division always gives a real, so 7/2 is 3.5. A numeric string added to a
// number counts as a number ('10'+9 is 19), while two strings join. cint rounds halves to even and
// reads true as -1. On integers, and/or/xor work bit by bit: 12 is 1100 and 10 is 1010, giving 8,
// 14 and 6.
TEST(ScriptWords, ArithmeticAndConversions)
{
    Check({
        {"1 2 +", "int 3"},
        {"7 2 -", "int 5"},
        {"6 7 *", "int 42"},
        {"7 2 /", "real 3.5"},
        {"'a' 'b' +", "'ab'"},
        {"'10' 9 +", "int 19"},
        {"2147483647 1 +", "real 2147483648"},
        {"-2147483648 1 -", "real -2147483649"},
        {"65536 65536 *", "real 4294967296"},
        {"-2147483648 --", "real 2147483648"},
        {"5 --", "int -5"},
        {"2 10 ^", "real 1024"},
        {"1 0 /", "error: Floating point division by zero"},
        {"0 0 /", "error: Invalid floating point operation"},
        {"'x' 1 +", "error: Could not convert variant of type (String) into type (Double)"},
        {"true cint", "int -1"},
        {"2.5 cint", "int 2"},
        {"3.5 cint", "int 4"},
        {"1e10 cint", "error: Could not convert variant of type (Double) into type (Integer)"},
        {"12 cstr", "'12'"},
        {"'2.5' cdbl", "real 2.5"},
        {"true false and", "false"},
        {"true false or", "true"},
        {"true true xor", "false"},
        {"12 10 and", "int 8"},
        {"12 10 or", "int 14"},
        {"12 10 xor", "int 6"},
        {"true not", "false"},
        {"0 not", "int -1"},
    });
}

// A string against a number compares as numbers ('10' > 9), while two strings compare as text
// ('10' < '9'). In text, upper case sorts before lower ('B' < 'a').
TEST(ScriptWords, Comparisons)
{
    Check({
        {"1 1 =", "true"},
        {"1 2 <>", "true"},
        {"1 2 <", "true"},
        {"2 2 <=", "true"},
        {"3 2 >", "true"},
        {"2 3 >=", "false"},
        {"'10' 9 >", "true"},
        {"'10' '9' >", "false"},
        {"'a' 'ab' <", "true"},
        {"'B' 'a' <", "true"},
        {"1.5 1 >", "true"},
        {"true -1 =", "true"},
        {"'x' 1 =", "error: Could not convert variant of type (String) into type (Double)"},
    });
    // Null equals Null and sorts below any number, even -5. Arithmetic on Null gives Null rather
    // than an error.
    TtavScript s; // platform services: a cancelled colour dialog gives Null
    EXPECT_EQ(scripttest::Run(s, "dlgcolor dlgcolor ="), "true");
    EXPECT_EQ(scripttest::Run(s, "dlgcolor -5 <"), "true");
    EXPECT_EQ(scripttest::Run(s, "dlgcolor 1 +"), "null");
}

// round halves to even (2.5 to 2, 3.5 to 4, -2.5 to -2), while trunc cuts toward zero. frac and
// int keep the sign, splitting -2.75 into -2 and -0.75. A result beyond the integer range fails
// the conversion.
TEST(ScriptWords, Mathematics)
{
    Check({
        {"-3 abs", "real 3"},
        {"3 sqr", "real 9"},
        {"16 sqrt", "real 4"},
        {"-1 sqrt", "error: Invalid floating point operation"},
        {"0 ln", "error: Floating point division by zero"},
        {"-1 ln", "error: Invalid floating point operation"},
        {"1000 exp", "error: Floating point overflow"},
        {"0 exp", "real 1"},
        {"100 log10", "real 2"},
        {"8 log2", "real 3"},
        {"2.5 round", "int 2"},
        {"3.5 round", "int 4"},
        {"-2.5 round", "int -2"},
        {"-2.7 trunc", "int -2"},
        {"1e12 round", "error: Could not convert variant of type (Double) into type (Integer)"},
        {"-2.75 frac", "real -0.75"},
        {"-2.75 int", "real -2"},
        {"0 sin", "real 0"},
        {"1e300 sin", "real 0"},
        {"1e300 cos", "real 0"},
        {"2 arcsin", "error: Invalid floating point operation"},
        {"1 1 arctan2 pi 4 / =", "true"},
        {"pi 2 fix", "'3.14'"},
        {"pi 0 fix", "' 3'"},
        {"2.5 -1 fix", "error: fix: negative number of decimals -1"},
        {"1 1000 fix 20 left", "'1.000000000000000000'"},
        {"-1 random", "error: random range must not be negative: -1"},
    });
    // Random output can only be checked by range: each of fifty draws must lie from 0 to below 6,
    // and ASSERT stops at the first miss.
    for (int i = 0; i < 50; ++i) {
        const std::string r = scripttest::Run("6 random dup 0 >= swap 6 < and");
        ASSERT_EQ(r, "true");
    }
    // A range of 0 gives a real from 0 to below 1. Its text therefore starts with '0', which mid
    // from position 0 returns as the first character.
    EXPECT_EQ(scripttest::Run("0 random dup 0 >= swap 1 < and"), "true");
    EXPECT_EQ(scripttest::Run("0 random cstr 0 1 mid"), "'0'");
    EXPECT_EQ(scripttest::Run("100 1 randg cdbl 0 >"), "true");
}

// left and right give '' for a count of zero or less and the whole text when the count is too
// long. mid counts from 1, so 'abcdef' 2 3 is 'bcd'; a start before 1 moves to 1 and keeps the
// length. find ignores case and returns the 1-based position or 0, searching from its third
// argument. replace is case-sensitive and changes only the first match. replaceall does not rescan
// what it inserts, so 'aa' becomes 'aaaa'.
TEST(ScriptWords, Strings)
{
    // like asks whether the second text occurs in the first regardless of case, and an empty
    // pattern matches nothing. '#FF0000' htmltocolor gives 255 because red lands in the lowest
    // byte.
    Check({
        {"'abcdef' 3 left", "'abc'"},
        {"'abc' 0 left", "''"},
        {"'abc' -5 left", "''"},
        {"'abc' 99 left", "'abc'"},
        {"'abcdef' 2 right", "'ef'"},
        {"'abc' 99 right", "'abc'"},
        {"'abc' -1 right", "''"},
        {"'abcdef' 2 3 mid", "'bcd'"},
        {"'abcdef' -4 2 mid", "'ab'"},
        {"'abcdef' 5 99 mid", "'ef'"},
        {"'abcdef' 3 -1 mid", "''"},
        {"'CD' 'abcdcd' 1 find", "int 3"},
        {"'cd' 'abcdcd' 4 find", "int 5"},
        {"'x' 'abc' 1 find", "int 0"},
        {"'CD' 'abcdcd' findlast", "int 5"},
        {"'ab' 'abxyz' findlast", "int 1"},
        {"'b' 'abcb' 'X' replace", "'aXcb'"},
        {"'B' 'abcb' 'X' replace", "'abcb'"},
        {"'b' 'abcb' 'X' replaceall", "'aXcX'"},
        {"'a' 'aa' 'aa' replaceall", "'aaaa'"},
        {"'' 'abc' 'x' replaceall", "'abc'"},
        {"'aBc' ucase", "'ABC'"},
        {"'AbC' lcase", "'abc'"},
        {"'  a b  ' trim", "'a b'"},
        {"'  a ' trimleft", "'a '"},
        {"'  a ' trimright", "'  a'"},
        {"'a' 'b' comparestr 0 <", "true"},
        {"'A' 'a' comparetext", "int 0"},
        {"'it''s' quote", "'s'"}, // two tokens: 'it' and 's'
        {"\"it's\" quote", "'it\"s'"},
        {"crlf", "'\r\n'"},
        {"'Hello World' 'world' like", "true"},
        {"'Hello' '' like", "false"},
        {"'Hello' '' unlike", "true"},
        {"'Hello' 'xyz' unlike", "true"},
        {"'abc' encodeb64", "'YWJj'"},
        {"'YWI=' decodeb64", "'ab'"},
        {"'abc' decodeb64", "error: Base64: Incorrect string format"},
        {"'secret' 1234 56 78 encryptb64 1234 56 78 decryptb64", "'secret'"},
        {"'A' hash", "int 65"},
        {"'#FF0000' htmltocolor", "int 255"},
    });
}

// The set text is cut at blanks into items, each a value or a low..high range. Double quotes keep
// blanks inside one item, and an unclosed quote matches nothing. Numbers and dates test ranges by
// value (2.5 lies in 1..3); strings test them as text with case ('B' is outside a..c). A number
// against a list holding a non-number answers false even when the number is listed.
TEST(ScriptWords, SetTest)
{
    Check({
        {"5 '1..3 5' in", "true"},
        {"4 '1..3 5' in", "false"},
        {"2 ' 1 .. 3 ' in", "false"}, // blanks cut items: "1", "..", "3"
        {"2 '1..3' in", "true"},
        {"'b' 'a..c' in", "true"},
        {"'B' 'a..c' in", "false"},
        {"'two words' 'x \"two words\"' in", "true"},
        {"'a' '\"a' in", "false"},
        {"true '-1 0' in", "false"},
        {"3 'x 3' in", "false"},
        {"3 '' in", "false"},
        {"2.5 '1..3' in", "true"},
        {"2.5 '1..x' in", "false"},
        {"2024-03-31 '2024-01-01..2024-12-31' in", "true"},
        {"2024-03-31 '2023-01-01..2023-12-31' in", "false"},
    });
}

// Dates are day counts, so adding 0.75 moves the Easter date to 18:00 and adding 1 gives a later
// date. 1e12 is outside what datestr accepts.
TEST(ScriptWords, Dates)
{
    Check({
        {"2000 easter datestr", "'23-Apr-2000'"},
        {"2024 easter datestr", "'31-Mar-2024'"},
        {"2024 easter 0.75 + timestr", "'18:00:00'"},
        {"1e12 datestr", "error: Invalid date value: 1000000000000"},
        {"now 40000 >", "true"},
        {"2024 easter 2024 easter 1 + <", "true"},
    });
}

// Each test gets a temporary folder and a script whose program folder is that folder, so a name
// beginning with "%" lands in it.
class FileWords : public ::testing::Test {
protected:
    kovra_test::TempFolder folder;
    std::filesystem::path dir = folder.path();
    TtavScript s;
    // The trailing slash matters because "%a.txt" is joined straight onto the folder, giving
    // <dir>/a.txt in the listings.
    void SetUp() override { s.SetProgramFolder(dir.string() + "/"); }
    std::string R(const std::string& text) { return scripttest::Run(s, text); }
};

TEST_F(FileWords, FilesFoldersAndVariables)
{
    // files answers '' when nothing matches; otherwise it gives each full name followed by CRLF.
    EXPECT_EQ(R("'%' '*.none' files"), "''");
    EXPECT_EQ(R("'hello' :v.set '%a.txt' :v.save '' :w.set '%a.txt' :w.load :w.get"), "'hello'");
    EXPECT_EQ(R("'%a.txt' :nov.load"), "error: variable nov not defined");
    EXPECT_EQ(R("'a longer text' :v.set '%c.dat' :v.save 'new' :v.set '%c.dat' :v.save '' :w.set '%c.dat' :w.load "
                ":w.get"),
              "'new'"); // replaced whole, no tail of the old content
    // Only a.txt matches the mask; c.dat is left out.
    EXPECT_EQ(R("'%' '*.txt' files"), "'" + dir.string() + "/a.txt\r\n'");
    const std::string d = dir.string();
    EXPECT_EQ(R("'" + d + "/a.txt' fileexists"), "true");
    EXPECT_EQ(R("'" + d + "/a.txt' '" + d + "/b.txt' renamefile '" + d + "/b.txt' fileexists"), "true");
    EXPECT_EQ(R("'" + d + "/b.txt' deletefile '" + d + "/b.txt' fileexists"), "false");
    EXPECT_EQ(R("'" + d + "/sub' createdir '" + d + "/sub' directoryexists"), "true");
    EXPECT_EQ(R("'" + d + "/sub' removedir '" + d + "/sub' directoryexists"), "false");
    EXPECT_EQ(R("'" + d + "/nowhere/x' removedir 'ok'"), "'ok'"); // failures are silent
    // Only the prefix is checked: a failed chdir, or a save into a missing folder, must raise an
    // error whatever its text.
    EXPECT_EQ(R("'" + d + "/nowhere' chdir").substr(0, 7), "error: ");
    EXPECT_EQ(R("'' :v.set '" + d + "/nowhere/x.txt' :v.save").substr(0, 7), "error: ");
}

// "новый" and "папка" as a script spells them (the code page) and as the disk holds them (UTF-8).
const std::string kNew = "\xED\xEE\xE2\xFB\xE9";
const std::string kNewOnDisk = "\xD0\xBD\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9";
const std::string kFolder = "\xEF\xE0\xEF\xEA\xE0";
const std::string kFolderOnDisk = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";

// The whole file is read as raw bytes, so encodings compare exactly; a missing file gives ''.
std::string Content(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(FileWords, FilesNamedInCyrillicLieOnDiskUnderTheirLetters)
{
    // The program folder lies under a Cyrillic name too: "%" brings it into the script in its letters.
    const std::string diskFolder = dir.string() + "/" + kFolderOnDisk;
    // This is an ASSERT because every later step needs the folder.
    ASSERT_TRUE(std::filesystem::create_directory(diskFolder));
    s.SetProgramFolder(diskFolder + "/");
    // Paths given to the script use the code-page spelling; onDisk is where the same file must
    // appear.
    const std::string folder = dir.string() + "/" + kFolder; // as the script spells it
    const std::string file = folder + "/" + kNew + ".htm", q = "'" + file + "'";
    const std::string onDisk = diskFolder + "/" + kNewOnDisk + ".htm";

    EXPECT_EQ(R("'<p>' :v.set '%" + kNew + ".htm' :v.save 1"), "int 1");
    EXPECT_EQ(Content(onDisk), "<p>");
    EXPECT_EQ(R("'' :w.set " + q + " :w.load :w.get"), "'<p>'");
    // The listing turns disk names back into the script's spelling, and that spelling works again
    // as input.
    EXPECT_EQ(R("'%' '*.htm' files"), "'" + file + "\r\n'");
    EXPECT_EQ(R("'%' '*.htm' files trim fileexists"), "true"); // the name as listed
    EXPECT_EQ(R(q + " fileexists '" + folder + "' directoryexists and"), "true");
    const std::string file2 = "'" + folder + "/" + kNew + "2.htm'", sub = "'" + folder + "/" + kNew + "'";
    EXPECT_EQ(R(q + " " + file2 + " renamefile 1"), "int 1");
    EXPECT_EQ(Content(diskFolder + "/" + kNewOnDisk + "2.htm"), "<p>");
    EXPECT_EQ(R(file2 + " deletefile " + file2 + " fileexists"), "false");
    // chdir changes the process's working folder, so the current folder is saved here and restored
    // before any later step or test.
    const std::filesystem::path current = std::filesystem::current_path();
    EXPECT_EQ(R(sub + " createdir " + sub + " chdir 1"), "int 1");
    EXPECT_EQ(std::filesystem::current_path().string(), diskFolder + "/" + kNewOnDisk);
    std::filesystem::current_path(current);
    EXPECT_EQ(R(sub + " removedir " + sub + " directoryexists"), "false");

    // Every kind of file a script keeps, saved and read back under a Cyrillic name.
    const std::string n = "%" + kNew;
    // Each row holds a save text, a load text, the expected load result and the extension the file
    // must have on disk. In the dsobase row the file is named after the variable and saved as .txt
    // in the given folder.
    const struct {
        std::string save, load, result, disk;
    } kinds[] = {
        {"'x1' '" + n + ".txt' set.save", "'" + n + ".txt' set.load", "'x1'", ".txt"},
        {"'x1' 'a' ?x.set '" + n + ".xml' ?x.save", "'" + n + ".xml' ?y.load 'a' ?y.get", "'x1'", ".xml"},
        {"'" + folder + "' dsobase 'x1' 'f' 'k' _" + kNew + ".set _" + kNew + ".save",
         "'" + folder + "' dsobase _" + kNew + ".load 'f' 'k' _" + kNew + ".get", "'x1'", ".txt"},
        {"'" + n + ".xpf' 64 'alice' 'secret' &f.new '" + n + ".xpf' 'alice' 'secret' &f.open 'n=\"1\"' &f.append",
         "'" + n + ".xpf' 'alice' 'secret' &f.open '' 0 &f.select 0 &f.get", "'n=\"1\"'", ".xpf"},
    };
    for (const auto& k : kinds) {
        // The file is removed first so the exists check proves this row's save wrote it; the set
        // and dsobase rows share the .txt name.
        std::filesystem::remove(diskFolder + "/" + kNewOnDisk + k.disk);
        // The trailing 1 makes a clean run answer int 1, so any error shows instead.
        EXPECT_EQ(R(k.save + " 1"), "int 1") << k.save;
        EXPECT_TRUE(std::filesystem::exists(diskFolder + "/" + kNewOnDisk + k.disk)) << k.save;
        EXPECT_EQ(R(k.load), k.result) << k.load;
    }
    // Nothing went under the code page's bytes.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string(), kFolderOnDisk);
    for (const auto& entry : std::filesystem::directory_iterator(diskFolder))
        EXPECT_EQ(entry.path().filename().string().substr(0, kNewOnDisk.size()), kNewOnDisk);
}

TEST_F(FileWords, NamesAScriptCannotSpellAreRefusedNotMistaken)
{
    // "αβ.txt" comes into the script as "??.txt": no word acts on that name, so no other file (one truly
    // named "??.txt", say) is read, written or deleted in its place. Loads and saves raise an error (or
    // find no file); the words that fail silently do nothing, and the questions answer no.
    const std::string d = dir.string();
    std::ofstream(d + "/\xCE\xB1\xCE\xB2.txt") << "greek";
    EXPECT_EQ(R("'%' '*.txt' files"), "'" + d + "/??.txt\r\n'");
    EXPECT_EQ(R("'%' '??.txt' files"), "'" + d + "/??.txt\r\n'"); // in a mask "?" is any one character
    const auto refused = [](const std::string& name) {
        return "error: File name " + name + " holds \"?\", which stands for a character scripts can not spell";
    };
    const std::string g = d + "/??.txt", q = "'" + g + "' ";
    // Each of these words acts on a name, and each must raise the refusal instead of touching a
    // file literally spelled with "?".
    const std::pair<std::string, std::string> cases[] = {
        {"'x' :v.set " + q + ":v.save", g},    {"'' :v.set " + q + ":v.load", g}, {"'x' " + q + "set.save", g},
        {q + "64 'alice' 'secret' &f.new", g}, {"'" + d + "/?' chdir", d + "/?"},
    };
    for (const auto& [text, name] : cases)
        EXPECT_EQ(R(text), refused(name)) << text;
    // These words fail silently or only ask a question. They must answer as for an absent file and
    // act on nothing; set.load answers 'not found'.
    const std::pair<std::string, std::string> quiet[] = {
        {q + "fileexists", "false"},
        {q + "set.load", "'not found'"},
        {q + "?x.load", "error: File " + g + " does not exist"},
        {"'" + d + "/?' directoryexists", "false"},
        {q + "deletefile 1", "int 1"},
        {q + "'" + d + "/b.txt' renamefile 1", "int 1"},
        {"'" + d + "/b.txt' " + q + "renamefile 1", "int 1"},
        {"'" + d + "/?' createdir 1", "int 1"},
        {"'" + d + "/?' removedir 1", "int 1"},
        {"'" + d + "/?' '*' files", "''"},
    };
    for (const auto& [text, result] : quiet)
        EXPECT_EQ(R(text), result) << text;
    // The file is untouched, and a single entry in dir means no rename, create or save took
    // effect.
    EXPECT_EQ(Content(d + "/\xCE\xB1\xCE\xB2.txt"), "greek");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(FileWords, SavesAndLoadsTakeRegularFilesOnly)
{
    // A pipe nobody reads and a device: a save is refused before anything is opened, so nothing waits
    // and nothing is lost unseen.
    const std::string d = dir.string();
    // Under POSIX, opening a FIFO for writing blocks until a reader appears, so these rows would
    // hang if a save opened the file before checking its type.
    ASSERT_EQ(::mkfifo((d + "/pipe").c_str(), 0600), 0);
    // The second FIFO is named x.txt so the dsobase save of _x below aims at it.
    ASSERT_EQ(::mkfifo((d + "/x.txt").c_str(), 0600), 0);
    for (const std::string& name : {d + "/pipe", std::string("/dev/null")}) {
        const std::string q = "'" + name + "' ";
        const std::string refused = "error: Cannot create file \"" + name + "\". It is not a regular file";
        EXPECT_EQ(R("'data' :v.set " + q + ":v.save"), refused);
        EXPECT_EQ(R("'data' " + q + "set.save"), refused);
        // The XML save reports its refusal in its own words.
        EXPECT_EQ(R("'data' 'a' ?x.set " + q + "?x.save"), "error: Can not save to file " + name);
        for (const std::string& text : {"'' :v.set " + q + ":v.load", q + "set.load", q + "?x.load"})
            EXPECT_EQ(R(text), "error: Cannot open file \"" + name + "\". It is not a regular file") << text;
    }
    EXPECT_EQ(R("'" + d + "' dsobase 'data' 'f' 'k' _x.set _x.save"),
              "error: Cannot create file \"" + d + "/x.txt\". It is not a regular file");
    // Both pipes still exist as FIFOs, so no refused save replaced them with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(d + "/pipe"));
    EXPECT_TRUE(std::filesystem::is_fifo(d + "/x.txt"));
    // Files of the system report no size and are read to their end all the same.
    EXPECT_EQ(R("'/proc/self/status' set.load 5 left"), "'Name:'");
    EXPECT_EQ(R("'' :v.set '/proc/self/status' :v.load :v.get 5 left"), "'Name:'");
}

// extractfiledir drops the final slash and extractfilepath keeps it. changefileext adds an
// extension where there is none. A path here has no drive, so extractfiledrive gives ''.
TEST(ScriptWords, FileNames)
{
    Check({
        {"'/a/b.txt' '.htm' changefileext", "'/a/b.htm'"},
        {"'/a/b' '.htm' changefileext", "'/a/b.htm'"},
        {"'/a/b.txt' extractfiledir", "'/a'"},
        {"'/a/b.txt' extractfilepath", "'/a/'"},
        {"'/a/b.txt' extractfilename", "'b.txt'"},
        {"'/a/b.txt' extractfileext", "'.txt'"},
        {"'/a/b' extractfileext", "''"},
        {"'/a/b.txt' extractfiledrive", "''"},
    });
}

TEST(ScriptWords, SandboxRefusesSideEffects)
{
    // One row for each service of the base class, through a word that asks for it: each is refused by
    // its name, the disk stays as it was and no dialog is shown.
    kovra_test::TempFolder folder;
    const std::string d = folder.path();
    std::filesystem::create_directory(d + "/sub");
    std::ofstream(d + "/keep.txt") << "kept";
    // The listing records every path under the folder with its size, or a trailing "/" for a
    // folder, so any created, removed, renamed or resized entry changes the text.
    const auto listing = [&d] {
        std::string names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(d))
            names += e.path().string() + (e.is_directory() ? "/" : "=" + std::to_string(e.file_size())) + "\n";
        return names;
    };
    const std::string before = listing();
    const std::string keep = "'" + d + "/keep.txt' ";
    Check({
        {"'x' say", "error: not allowed: say"},
        {"'name?' ask", "error: not allowed: ask"},
        {"'sure?' confirm", "error: not allowed: confirm"},
        {"dlgopen", "error: not allowed: dlgopen"},
        {"dlgsave", "error: not allowed: dlgsave"},
        {"dlgcolor", "error: not allowed: dlgcolor"},
        {"seldir", "error: not allowed: seldir"},
        {"'t' copytext pastetext", "'t'"}, // a clipboard of the run's own
        {"'" + d + "' '*' files", "error: not allowed: files"},
        {"'" + d + "' chdir", "error: not allowed: chdir"},
        {"'" + d + "/new' createdir", "error: not allowed: createdir"},
        {"'" + d + "/sub' removedir", "error: not allowed: removedir"},
        {keep + "deletefile", "error: not allowed: deletefile"},
        {keep + "'" + d + "/moved.txt' renamefile", "error: not allowed: renamefile"},
        {"'" + d + "' directoryexists", "error: not allowed: directoryexists"},
        {keep + "fileexists", "error: not allowed: fileexists"},
        {"'' :v.set " + keep + ":v.load", "error: not allowed: load"},
        {"'x' :v.set " + keep + ":v.save", "error: not allowed: save"},
        {"'a' '' shellexecute", "error: not allowed: shellexecute"},
        {keep + "'' shellexecute", "error: not allowed: shellexecute"},
        {"'" + d + "/p.xpf' 64 'admin' 'secret1' &f.new", "error: not allowed: &f.new"},
    });
    // The listing matches the one taken before, so no refused word touched the disk.
    EXPECT_EQ(listing(), before);
}

} // namespace
