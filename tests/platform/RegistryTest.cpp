// The registry in its ini-form file: values written and read back, files edited by hand, and a file that
// cannot be read, which is never written over.
#include "platform/core/Registry.h"

#include "support/Permissions.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Each test points the registry at its own file; TearDown sets the name back to empty
    // afterwards.
    void SetUp() override { SetRegistryFileName(file_); }
    void TearDown() override { SetRegistryFileName(""); }

    void Write(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }
    std::string Read() const
    {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    kovra_test::TempFolder folder_;
    // Members initialize in declaration order, so folder_ must stay above file_, which is built
    // from it.
    std::string file_ = folder_ / "registry.ini";
};

TEST_F(RegistryTest, ValuesComeBackAsWritten)
{
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\Kovra", true));
    r.WriteInteger("Size", -12);
    r.WriteString("Text", "a\\b\r\nc \"q\" ");
    // The key becomes a section under HKEY_CURRENT_USER and the integer a dword: line. The string
    // is quoted, with backslash, CR and LF escaped but its inner quotes left bare, and a blank
    // line closes the section.
    EXPECT_EQ(Read(),
              "[HKEY_CURRENT_USER\\Software\\Kovra]\r\nSize=dword:-12\r\nText=\"a\\\\b\\r\\nc \"q\" \"\r\n\r\n");
    TRegistry again;
    // Key paths and value names match regardless of case.
    ASSERT_TRUE(again.OpenKeyReadOnly("\\SOFTWARE\\kovra"));
    EXPECT_EQ(again.ReadInteger("size"), -12);
    EXPECT_EQ(again.ReadString("TEXT"), "a\\b\r\nc \"q\" ");
    EXPECT_TRUE(again.KeyExists("\\Software"));
    EXPECT_FALSE(again.KeyExists("\\Software\\Other"));
    // Reading a value as the other type raises rather than converting.
    EXPECT_THROW(again.ReadString("Size"), ERegistryException);
    EXPECT_THROW(again.ReadInteger("Text"), ERegistryException);
    EXPECT_THROW(again.WriteInteger("Size", 1), ERegistryException); // opened read-only
}

TEST_F(RegistryTest, AHandEditedFileReadsAsTheIniReaderReadsIt)
{
    // Blanks around headers, names and values, LF line ends, a repeated section, names in another case.
    Write(
        "Top=1\n  [HKEY_CURRENT_USER\\Software\\Kovra]  \n Size = dword:5 \n=nameless\n"
        "[hkey_current_user\\software\\kovra]\r\nText=\"x\"\r\n");
    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\Software\\Kovra"));
    // Blanks around the name and the value are dropped.
    EXPECT_EQ(r.ReadInteger("SIZE"), 5);
    // Text is found although it sits under the second header, written in lower case.
    EXPECT_EQ(r.ReadString("text"), "x");
    // The nameless line gives no value called "", and Top, above every header, belongs to no key.
    EXPECT_FALSE(r.ValueExists(""));
    EXPECT_FALSE(r.ValueExists("Top"));
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    Write("[HKEY_CURRENT_USER\\Software\\Kovra]\r\nSize=dword:5\r\n");
    TRegistry open;
    ASSERT_TRUE(open.OpenKey("\\Software\\Kovra", false));
    // The file is made write-only, so reading it fails while a write could still reach it.
    std::filesystem::permissions(file_, std::filesystem::perms::owner_write);
    {
        kovra_test::WithoutPermissionOverride guard;
        if (!guard.Ok()) {
            std::filesystem::permissions(file_, std::filesystem::perms::owner_all);
            GTEST_SKIP() << "the permission override could not be dropped";
        }
        // The open key finds nothing, and a write raises instead of saving a file rebuilt from the
        // empty read.
        EXPECT_FALSE(open.ValueExists("Size")); // nothing is found in it
        EXPECT_THROW(open.WriteInteger("Other", 1), ERegistryException);
        TRegistry r;
        EXPECT_FALSE(r.OpenKey("\\Software\\Kovra", false));
        // Neither open mode succeeds, so no key is created over the unreadable file.
        EXPECT_FALSE(r.OpenKey("\\Software\\Kovra", true)); // no key is made over it
    }
    std::filesystem::permissions(file_, std::filesystem::perms::owner_all);
    // The bytes are exactly those written before the permissions were taken away.
    EXPECT_EQ(Read(), "[HKEY_CURRENT_USER\\Software\\Kovra]\r\nSize=dword:5\r\n");
}

} // namespace
