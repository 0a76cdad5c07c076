// The ini file class: section and key rules, integer forms, writes that rewrite the file.
#include "platform/core/IniFiles32.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"

#include "support/Permissions.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Fixture that gives each test a fresh temporary folder and a path inside it. Write and Read use
// binary mode so the CRLF and bare LF endings the tests compare are neither added nor translated.
class IniFile32Test : public ::testing::Test {
protected:
    // Only the path is set here, so a test that never calls Write starts with no file at all.
    void SetUp() override { path_ = dir_ / "k.ini"; }

    void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string Read() const
    {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    kovra_test::TempFolder dir_;
    std::string path_;
};

TEST_F(IniFile32Test, WriteToMissingFileCreatesThreeLines)
{
    TIniFile32 ini(path_);
    ini.WriteString("Settings", "lastFile", "/home/u/a.html");
    // Writing to a missing file creates it with an empty first line before the new header, and
    // every line ends in CRLF.
    EXPECT_EQ(Read(), "\r\n[Settings]\r\nlastFile=/home/u/a.html\r\n");
}

// A new key follows the section's last line that is not blank: the blank lines before the next header stay
// where they part the sections.
TEST_F(IniFile32Test, NewKeyGoesAfterTheSectionsLastLine)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"[A]\r\nx=1\r\n[B]\r\n", "[A]\r\nx=1\r\nz=3\r\n[B]\r\n"},
        {"[A]\r\n\r\n\r\n[B]\r\n", "[A]\r\nz=3\r\n\r\n\r\n[B]\r\n"},
        {"[A]\r\nx=1\r\n  \r\nplain\r\n\r\n", "[A]\r\nx=1\r\n  \r\nplain\r\nz=3\r\n\r\n"},
        {"[A]\r\nx=1\r\n", "[A]\r\nx=1\r\nz=3\r\n"},
        {"[A]\r\nz=1\r\n\r\n[B]\r\n", "[A]\r\nz=3\r\n\r\n[B]\r\n"},
    };
    // In the third case the section holds only blank lines, so z goes right after the header. In
    // the fourth, a line of spaces counts as blank, but "plain", though it has no '=', counts as
    // the section's last line. In the last case the existing z=1 is overwritten in place, not
    // appended.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Write(c.before);
        // Each step uses a new instance, so the write reaches the disk and the reads come from the
        // rewritten file.
        TIniFile32(path_).WriteString("A", "z", "3");
        EXPECT_EQ(Read(), c.after);
        EXPECT_EQ(TIniFile32(path_).ReadString("A", "z", "-"), "3");
        // Reading B checks that the inserted line was not taken into the section that follows.
        EXPECT_EQ(TIniFile32(path_).ReadString("B", "z", "-"), "-");
    }
}

TEST_F(IniFile32Test, ReadSectionsGivesTheFileAsRead)
{
    Write("x=before\r\n[A]\r\n  k  =  v  \r\n=no key\r\nplain\r\n\r\n [ B ] \r\n[a]\r\nk=again\nl=LF line\r\n");
    std::string got;
    for (const TIniFile32::TSection& section : TIniFile32(path_).ReadSections()) {
        got += "[" + section.name + "]";
        for (const TIniFile32::TEntry& e : section.entries)
            got += " " + e.key + "=" + e.value + ";";
    }
    // A line before the first header, a line with an empty key and a line with no '=' add no
    // entry. The name " B " keeps the blanks inside the brackets but loses those outside. "[a]"
    // stays a section of its own beside "[A]". A bare LF ends a line just as CRLF does.
    EXPECT_EQ(got, "[A] k=v;[ B ][a] k=again; l=LF line;");
}

TEST_F(IniFile32Test, SectionAndKeyRules)
{
    Write(
        "[settings]\r\nlastfile=low\r\n  Key  =  spaced value  \r\nempty=\r\nempty=later\r\n"
        ";c=comment\r\n[ Other ]\r\nq=1\r\n[Other]\r\nq=2\r\n");
    TIniFile32 ini(path_);
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"Settings", "lastfile", "low"},     // header compared without case
        {"Settings", "lastFile", "def"},     // keys compared with case
        {"Settings", "Key", "spaced value"}, // blanks around key and value dropped
        {"Settings", "empty", "def"},        // an empty value reads as the default; the walk stops there
        {"Settings", ";c", "comment"},       // no comment syntax
        {"Settings", "q", "def"},            // "[ Other ]" still ends the section
        {"Other", "q", "2"},                 // "[ Other ]" is not found by name
        {"Missing", "q", "def"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;

    // Rewriting an existing key replaces its whole line with the key and value as passed and no
    // blanks, so the spaced original line becomes "Key=v".
    ini.WriteString("Settings", "Key", "v");
    EXPECT_NE(Read().find("\r\nKey=v\r\n"), std::string::npos);
}

TEST_F(IniFile32Test, IntegersAndBooleans)
{
    Write(
        "[N]\r\nhex=0X10\r\nbare=0x\r\ndollar=$10\r\nneg=-5\r\nword=yes\r\none=1\r\nzero=0\r\nminus=-1\r\nbig="
        "0x10\r\n");
    TIniFile32 ini(path_);
    struct Case {
        const char* key;
        int expected;
    } ints[] = {{"hex", 16}, {"bare", 7}, {"dollar", 16}, {"neg", -5}, {"word", 7}, {"none", 7}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger("N", c.key, 7), c.expected) << c.key;
    // Any nonzero integer reads as true, including -1 and the hex 0x10, and zero reads as false.
    // For "word", which is no integer, the test passes true as the default.
    EXPECT_TRUE(ini.ReadBool("N", "one", false));
    EXPECT_TRUE(ini.ReadBool("N", "minus", false));
    EXPECT_TRUE(ini.ReadBool("N", "big", false));
    EXPECT_FALSE(ini.ReadBool("N", "zero", true));
    EXPECT_TRUE(ini.ReadBool("N", "word", true));
    ini.WriteBool("N", "flag", true);
    ini.WriteInteger("N", "count", -12);
    // A fresh instance shows that WriteBool stored "1" and WriteInteger a plain signed decimal.
    TIniFile32 again(path_);
    EXPECT_EQ(again.ReadString("N", "flag", ""), "1");
    EXPECT_EQ(again.ReadInteger("N", "count", 0), -12);
}

TEST_F(IniFile32Test, ReadSectionListsNamesInFileOrder)
{
    Write("[Keywords]\r\nbegin\r\n\r\nend=x\r\nbegin\r\n[Next]\r\nz\r\n");
    TIniFile32 ini(path_);
    TStringList names;
    // The stale entry shows that ReadSection clears the list before filling it.
    names.Add("stale");
    ini.ReadSection("Keywords", &names);
    // Names come in file order with duplicates kept. A line without '=' gives the whole line as
    // its name, and the blank line gives nothing.
    EXPECT_EQ(names.Text(), "begin\r\nend\r\nbegin\r\n");
    // A missing section empties the list rather than leaving the old names.
    ini.ReadSection("Missing", &names);
    EXPECT_EQ(names.Count(), 0);
    EXPECT_THROW(ini.ReadSection("Keywords", nullptr), Exception);
}

TEST_F(IniFile32Test, WriteIntoMissingFolderRaisesAndKeepsTheLines)
{
    TIniFile32 ini(dir_ / "missing/k.ini");
    // The write raises because the folder is missing and none is made, yet the held lines already
    // carry the new value, so the same instance reads "2" back.
    EXPECT_THROW(ini.WriteString("S", "a", "2"), Exception);
    EXPECT_EQ(ini.ReadString("S", "a", ""), "2");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(IniFile32Test, FailedWriteKeepsTheOldFileAndTheLines)
{
    Write("[S]\r\na=1\r\n");
    TIniFile32 ini(path_);
    // The folder loses write permission while the file keeps it, so the expected throw shows the
    // rewrite does not go through the existing file in place.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        // The file itself stays writable: only a write that goes in place would get through.
        kovra_test::WithoutPermissionOverride guard;
        // The folder's permissions come back before skipping, so it is not left read-only.
        if (!guard.Ok()) {
            std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
            GTEST_SKIP() << "the permission override could not be dropped";
        }
        EXPECT_THROW(ini.WriteString("S", "a", "2"), Exception);
    }
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
    // The file on disk keeps its old bytes while the instance's held lines have the new value.
    EXPECT_EQ(Read(), "[S]\r\na=1\r\n");
    EXPECT_EQ(ini.ReadString("S", "a", ""), "2");
}

} // namespace

namespace {

TEST_F(IniFile32Test, LineBreaksInAWriteAreRefusedAndChangeNothing)
{
    Write("[S]\r\na=1\r\n");
    TIniFile32 ini(path_);
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"S", "a", "x\r\n[Evil]\r\nb=2"},
        {"S", "a", "x\ny"},
        {"S", "a\r", "v"},
        {"S\n", "a", "v"},
    };
    // A CR or LF in the section, key or value is refused, including a value that would otherwise
    // add a header of its own.
    for (const auto& c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), Exception) << c.value;
    EXPECT_EQ(Read(), "[S]\r\na=1\r\n");
    // Two lines, the header and a=1: no refused write left any change in memory.
    EXPECT_EQ(ini.Lines().Count(), 2);
}

} // namespace
