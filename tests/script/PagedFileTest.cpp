// Paged record files: the file layout, chains of pages, users, selections, sorting and the "&" words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "ScriptTestSupport.h"
#include "script/tavPagedFile.h"
#include "strings/tavStrings.h"
#include "support/ReadFile.h"

namespace fs = std::filesystem;

namespace {

// Fixture: each test gets its own TempFolder member, and name points at data.xpf inside it. The
// users and journal files are always located through TtavPagedFile's naming functions applied to
// that name.
class PagedFileTest : public ::testing::Test {
protected:
    kovra_test::TempFolder folder;
    // dir is initialised from folder, so folder must stay declared first; members are built in
    // declaration order.
    fs::path dir = folder.path();
    std::string name;

    void SetUp() override { name = (dir / "data.xpf").string(); }

    // Reads the whole data file as raw bytes, so tests can compare page images byte for byte.
    std::string Bytes() const
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Same raw read for the users file, which holds one '0' or '1' character per user slot.
    std::string Users() const
    {
        std::ifstream in(TtavPagedFile::UsersFileName(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The users file is gone once the last user has closed, so its absence shows every slot was
    // given back.
    bool UsersExist() const { return fs::exists(TtavPagedFile::UsersFileName(name)); }
    // Creates a file owned by alice/secret1. The object is a temporary and is destroyed at the end
    // of the statement.
    void Make(int pageSize = 64) { TtavPagedFile().New(name, pageSize, "alice", "secret1"); }
};

// New and open take one range of page sizes, named in one message.
const std::string kPageSizeRange = "The page size must be 64..1048576";

// Runs f and returns the message of the Exception it throws, or "no error", so a table of expected
// messages can be checked in one loop. Exceptions of other types pass through to the test.
std::string Error(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "no error";
}

// The cipher and hash written out from their definitions.
std::uint32_t Hash(const std::string& s)
{
    // The first byte seeds h, and each later byte xors in its product with h, wrapping modulo
    // 2^32. An empty string hashes to 0. For "ab": h = 97, then 97 ^ (98 * 97) = 97 ^ 9506 = 9539.
    if (s.empty())
        return 0;
    std::uint32_t h = static_cast<unsigned char>(s[0]);
    for (std::size_t i = 1; i < s.size(); ++i)
        h ^= static_cast<unsigned char>(s[i]) * h;
    return h;
}

// Each byte is xored with bits 8..15 of the key. The key then advances using the enciphered byte,
// key = (key + o) * c1 + c2 modulo 2^32, so every output byte depends on all the bytes before it.
std::string Cipher(const std::string& s, std::uint32_t key, std::uint32_t c1, std::uint32_t c2)
{
    std::string out;
    for (const char ch : s) {
        const auto o = static_cast<unsigned char>(static_cast<unsigned char>(ch) ^ ((key >> 8) & 0xFF));
        out += static_cast<char>(o);
        key = (key + o) * c1 + c2;
    }
    return out;
}

// Standard alphabet with '=' padding: each group of 3 bytes becomes 4 characters. So 12 bytes give
// 16 characters, and a final group of one byte gives two characters followed by "==".
std::string Base64(const std::string& s)
{
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += 3) {
        // Bytes past the end count as zero; the characters that only they would fill are written
        // as '='.
        std::uint32_t v = static_cast<unsigned char>(s[i]) << 16;
        if (i + 1 < s.size())
            v |= static_cast<unsigned char>(s[i + 1]) << 8;
        if (i + 2 < s.size())
            v |= static_cast<unsigned char>(s[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < s.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < s.size() ? abc[v & 63] : '=';
    }
    return out;
}

// Every refusal here leaves the data file byte-identical and no users file behind. The rows cover
// name or password lengths outside 5..12 and page sizes 63, 2^20+1, INT_MAX and -64 around the
// range 64..1048576. They also cover a missing path, a FIFO and a device that are not regular
// files, and a wrong or too short password.
TEST_F(PagedFileTest, NewAndOpenMessages)
{
    struct Row {
        std::function<void()> run;
        std::string message;
    };
    Make();
    const std::string missing = (dir / "none.xpf").string();
    const std::string pipe = (dir / "pipe.xpf").string();
    // The FIFO gives Open a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Row rows[] = {
        {[&] { TtavPagedFile().New(name, 64, "abcd", "secret1"); },
         "The length of both UserName and Password must be 5..12 characters."},
        {[&] { TtavPagedFile().New(name, 64, "alice", "abcdefghijklm"); },
         "The length of both UserName and Password must be 5..12 characters."},
        {[&] { TtavPagedFile().New(name, 63, "alice", "secret1"); }, kPageSizeRange},
        {[&] { TtavPagedFile().New(name, (1 << 20) + 1, "alice", "secret1"); }, kPageSizeRange},
        {[&] { TtavPagedFile().New(name, 2147483647, "alice", "secret1"); }, kPageSizeRange},
        {[&] { TtavPagedFile().New(missing, -64, "alice", "secret1"); }, kPageSizeRange},
        {[&] { TtavPagedFile().Open(missing, "alice", "secret1"); }, "can not open non existing file: " + missing},
        // Messages are 8-bit text: a name in Cyrillic ("\xD0\xB1" on disk) shows in its letter.
        {[&] { TtavPagedFile().Open((dir / "\xD0\xB1").string(), "alice", "secret1"); },
         "can not open non existing file: " + (dir / "\xE1").string()},
        {[&] { TtavPagedFile().Open(pipe, "alice", "secret1"); },
         "can not open file that is not a regular file: " + pipe},
        {[&] { TtavPagedFile().Open("/dev/zero", "alice", "secret1"); },
         "can not open file that is not a regular file: /dev/zero"},
        {[&] { TtavPagedFile().Open(name, "alice", "wrong12"); }, "can not open file: invalid username or password"},
        {[&] { TtavPagedFile().Open(name, "alice", "abc"); },
         "The length of both UserName and Password must be 5..12 characters."},
    };
    const std::string before = Bytes();
    for (const Row& r : rows)
        EXPECT_EQ(Error(r.run), r.message);
    EXPECT_FALSE(UsersExist()); // the failed open gave its slot back
    EXPECT_EQ(Bytes(), before); // refused before anything was written
    // A page size of -64 with a path that does not exist is refused without creating that path.
    EXPECT_FALSE(fs::exists(missing));
    // The largest page size makes a file that opens.
    TtavPagedFile().New(name, 1 << 20, "alice", "secret1");
    TtavPagedFile large;
    large.Open(name, "alice", "secret1");
    EXPECT_EQ(large.PageSize(), 1 << 20);

    // An object that was never opened: each operation names itself in its refusal.
    TtavPagedFile closed;
    const Row closedRows[] = {
        {[&] { closed.Select("", false); }, "can not get records because file is not open"},
        {[&] { closed.Find("1", 0); }, "can not find record because file is not open"},
        {[&] { closed.GetRecord(0); }, "can not get record because file is not open"},
        {[&] { closed.UpdateRecord(0, "x"); }, "can not set record because file is not open"},
        {[&] { closed.AppendRecord("x"); }, "can not append record because file is not open"},
        {[&] { closed.DeleteRecord(0); }, "can not delete record because file is not open"},
    };
    for (const Row& r : closedRows)
        EXPECT_EQ(Error(r.run), r.message);
}

// Page zero of a file with 100-byte pages has 12 header bytes, all zero except the page size held
// from byte 4 on. Then come 16 Base64 characters (the 12 enciphered bytes of "alicesecret1") and
// 72 spaces that fill the page.
TEST_F(PagedFileTest, PageZeroBytes)
{
    TtavPagedFile().New(name, 100, "alice", "secret1");
    std::string expected(12, '\0');
    expected[4] = 100;
    // The key is the hash of the user name; the two step constants are the hashes of the password
    // and of "quellmat".
    expected += Base64(Cipher("alicesecret1", Hash("alice"), Hash("secret1"), Hash("quellmat")));
    expected.resize(100, ' ');
    EXPECT_EQ(Bytes(), expected);
}

TEST_F(PagedFileTest, RecordsRoundTripOverPages)
{
    Make(64); // 52 data bytes a page
    std::string tail;
    // tail holds the bytes 128..255, so every high 8-bit character must survive the round trip.
    for (int c = 128; c < 256; ++c)
        tail += static_cast<char>(c);
    const std::string records[] = {
        "a=\"1\"",                                          // one page
        "line one\r\nline \"two\"  ",                       // two pages, trailing blanks
        std::string(300, 'x') + "\r\n\"q\"" + tail + "   ", // ten pages and more
    };
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    // The first opener gets user number 2 and marks the second character of the users file;
    // character 0 stays '0'.
    EXPECT_EQ(f.UserNumber(), 2);
    EXPECT_EQ(Users(), "01" + std::string(254, '0'));
    for (const auto& r : records)
        f.AppendRecord(r);
    f.Select("", false);
    ASSERT_EQ(f.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.GetRecord(i), records[i]);
    // Indices outside 0..Count-1 are refused, and the message names the index.
    EXPECT_EQ(Error([&] { f.GetRecord(-1); }), "record index out of range: -1");
    EXPECT_EQ(Error([&] { f.GetRecord(3); }), "record index out of range: 3");
    // A select with false does not lock, and its recordset refuses update and delete.
    EXPECT_EQ(Error([&] { f.UpdateRecord(0, "x"); }), "can not update; recordset is readonly");
    EXPECT_EQ(Error([&] { f.DeleteRecord(0); }), "can not delete; recordset is readonly");
    f.Close();
    // Close gives the slot back; as the last user it also removes the users file.
    EXPECT_FALSE(UsersExist());
}

TEST_F(PagedFileTest, DeleteFreesPagesAndAppendReusesFirst)
{
    Make(64);
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    f.AppendRecord("first");
    f.AppendRecord(std::string(200, 'y')); // several pages
    f.AppendRecord("last");
    f.Select("", true);
    ASSERT_EQ(f.Count(), 3);
    // File size before the delete, compared after the next append to show that no page was added.
    const std::size_t before = Bytes().size();
    f.DeleteRecord(1);
    std::string bytes = Bytes();
    std::size_t freed = 0;
    // Walks the data pages from page 1 (offset 64). Byte 0 of a page is zero only on a free page,
    // and a free page must be blanked to 12 zero header bytes and 52 spaces.
    for (std::size_t at = 64; at < bytes.size(); at += 64) {
        if (bytes[at] == 0) {
            ++freed;
            EXPECT_EQ(bytes.substr(at, 64), std::string(12, '\0') + std::string(52, ' ')) << at;
        }
    }
    // The deleted 200-byte record spanned at least five pages.
    EXPECT_GE(freed, 5u);
    f.AppendRecord("reuse");
    bytes = Bytes();
    // The short new record goes into a freed page instead of growing the file.
    EXPECT_EQ(bytes.size(), before);
    // Page 2 (offset 128) now has bytes 0 and 1 set, marking it as the first page of a chain in
    // use.
    EXPECT_EQ(bytes[128], 1); // the first freed page (page 2) holds the new record
    EXPECT_EQ(bytes[129], 1);
    f.Select("", false);
    std::vector<std::string> texts;
    for (int i = 0; i < f.Count(); ++i)
        texts.push_back(f.GetRecord(i));
    // Records come back in page order, so "reuse" on page 2 sits between "first" on page 1 and
    // "last".
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "reuse", "last"}));
}

TEST_F(PagedFileTest, UpdateGrowsAndShrinksChainKeepingLock)
{
    Make(64);
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    f.AppendRecord("short");
    f.AppendRecord("other");
    f.Select("", true);
    f.UpdateRecord(0, std::string(150, 'z')); // grows past "other"
    std::string bytes = Bytes();
    // Byte 8 of a page holds its lock; the update keeps user 2's lock on the record it changes.
    EXPECT_EQ(bytes[64 + 8], 2);  // locked by user 2
    EXPECT_NE(bytes[64 + 4], 0);  // now has a next page
    EXPECT_EQ(bytes[128 + 8], 2); // "other" is locked by the select
    const std::size_t grown = bytes.size();
    // Six pages in all: page 0, page 1 plus three new pages 3..5 for the grown record, and page 2
    // still holding "other".
    EXPECT_EQ(grown, 64u * 6);
    f.UpdateRecord(0, "tiny");
    bytes = Bytes();
    // Shrinking to "tiny" zeroes page 1's next-page field (bytes 4..7) and blanks pages 3..5 back
    // to free.
    EXPECT_EQ(bytes.substr(64 + 4, 4), std::string(4, '\0'));
    for (std::size_t at = 192; at < bytes.size(); at += 64)
        EXPECT_EQ(bytes.substr(at, 64), std::string(12, '\0') + std::string(52, ' ')) << at;
    f.Close();
    EXPECT_EQ(Bytes()[64 + 8], 0); // closing unlocked the selection
    TtavPagedFile g;
    g.Open(name, "alice", "secret1");
    g.Select("", false);
    EXPECT_EQ(g.GetRecord(0), "tiny");
}

TEST_F(PagedFileTest, SelectFindOrderBy)
{
    Make(64);
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    const char* rows[] = {
        "name=\"bob\" age=\"-5\"",  "name=\"Al\" age=\"1000000\"", "name=\"cy\" age=\"999999\"",
        "name=\"al2\" age=\"-10\"", "name=\"ann\" age=\"-5\"",
    };
    for (const char* r : rows)
        f.AppendRecord(r);
    // Keeps the three records whose age is negative: bob, al2 and ann.
    f.Select(">age.get 0 <", false);
    EXPECT_EQ(f.Count(), 3);
    f.Select("", false);
    EXPECT_EQ(f.Count(), 5);
    // Numeric order puts 999999 before 1000000, though as text it would come after. bob and ann,
    // both -5, keep their insertion order.
    f.OrderBy("#age");
    std::string names;
    for (int i = 0; i < f.Count(); ++i)
        names += GetAttribute(f.GetRecord(i), "name") + " ";
    EXPECT_EQ(names, "al2 bob ann cy Al ");
    // Descending by number; the tie between ann and bob at -5 is broken by name, ascending.
    f.OrderBy("-#age name");
    names.clear();
    for (int i = 0; i < f.Count(); ++i)
        names += GetAttribute(f.GetRecord(i), "name") + " ";
    EXPECT_EQ(names, "Al cy ann bob al2 ");
    // After the last ordering, bob is at index 3. A negative start searches from the beginning,
    // and a start past index 3 finds nothing.
    EXPECT_EQ(f.Find(">name.get 'bob' =", 0), 3);
    EXPECT_EQ(f.Find(">name.get 'bob' =", -7), 3);
    EXPECT_EQ(f.Find(">name.get 'bob' =", 4), -1);
    // An empty condition matches no record; a start equal to Count gives -1.
    EXPECT_EQ(f.Find("", 0), -1);
    EXPECT_EQ(f.Find("1", 5), -1);
}

TEST_F(PagedFileTest, SecondUserAndLocks)
{
    Make(64);
    TtavPagedFile a, b;
    a.Open(name, "alice", "secret1");
    b.Open(name, "alice", "secret1");
    EXPECT_EQ(b.UserNumber(), 3);
    // The second opener gets user 3, so slots 1 and 2 are marked.
    EXPECT_EQ(Users(), "011" + std::string(253, '0'));
    EXPECT_EQ(Error([&] { TtavPagedFile().Open(name, "alice", "badpass"); }),
              "can not open file: invalid username or password");
    // A refused open takes no slot.
    EXPECT_EQ(Users(), "011" + std::string(253, '0'));
    a.AppendRecord("r=\"1\"");
    a.Select("", true);
    // a's locked select holds the only record, so b's locked select fails while b's unlocked one
    // still reads it.
    EXPECT_EQ(Error([&] { b.Select("", true); }), "Record locked by another user. Can not read.");
    b.Select("", false);
    EXPECT_EQ(b.Count(), 1);
    a.Close();
    // Once a has closed, its locks are gone and b can lock the record.
    b.Select("", true);
    EXPECT_EQ(b.Count(), 1);
    b.Close();
    EXPECT_FALSE(UsersExist());
}

// Opens 254 users, numbers 2 through 255, on one file; the next open finds no free slot.
TEST_F(PagedFileTest, UserNumbersStopAt255)
{
    Make(64);
    std::vector<std::unique_ptr<TtavPagedFile>> open;
    for (int i = 2; i <= 255; ++i) {
        open.push_back(std::make_unique<TtavPagedFile>());
        open.back()->Open(name, "alice", "secret1");
        EXPECT_EQ(open.back()->UserNumber(), i);
    }
    EXPECT_EQ(Error([&] { TtavPagedFile().Open(name, "alice", "secret1"); }), "can not open file: too many users");
    // Destroying the objects closes them, and the last close removes the users file.
    open.clear();
    EXPECT_FALSE(UsersExist());
}

TEST_F(PagedFileTest, DamagedFiles)
{
    struct Row {
        std::function<void(std::string&)> damage;
        std::string message;
    };
    // Each row damages a file that holds one 60-byte record on pages 1 and 2. Bytes 4..7 of page 0
    // hold the page size; bytes 4..7 of a data page hold the offset of its next page.
    const Row rows[] = {
        {[](std::string& b) { b[4] = 32; }, kPageSizeRange},
        {[](std::string& b) { b[6] = 0x10; }, kPageSizeRange}, // 1 MB + 64
        {[](std::string& b) {
             // The page size becomes 256, larger than the whole file, so offset 0 itself is
             // reported.
             b[4] = 0;
             b[5] = 1;
         },
         "corrupted page chain at offset 0"}, // 256 > file size
        {[](std::string& b) { b[64 + 4] = 65; }, "corrupted page chain at offset 65"},
        {[](std::string& b) {
             // A next page at 1024 lies past the last whole page of the file.
             b[64 + 4] = 0;
             b[64 + 5] = 4;
         },
         "corrupted page chain at offset 1024"},
        {[](std::string& b) { b[128 + 4] = 64; }, "corrupted page chain at offset 64"}, // a loop
        {[](std::string& b) { b[128 + 1] = 1; }, "corrupted page chain at offset 128"}, // into a first page
        {[](std::string& b) {
             // Cutting the chain after page 1 and blanking its last stored byte leaves text that
             // fails Base64 decoding.
             b[64 + 4] = 0;
             b[127] = ' ';
         },
         "Base64: Incorrect string format"},
    };
    for (const Row& r : rows) {
        Make(64);
        {
            TtavPagedFile f;
            f.Open(name, "alice", "secret1");
            f.AppendRecord(std::string(60, 'a')); // pages 1 and 2
        }
        std::string bytes = Bytes();
        r.damage(bytes);
        // Seven trailing bytes never form a whole page, so none of the messages changes.
        bytes += "partial"; // a partial page at the end is ignored
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
        // Either Open or the locked Select may raise the message, so both run inside one guarded
        // call.
        EXPECT_EQ(Error([&] {
                      TtavPagedFile f;
                      f.Open(name, "alice", "secret1");
                      f.Select("", true);
                  }),
                  r.message);
        // Whichever step failed, the slot that Open took is given back.
        EXPECT_FALSE(UsersExist()) << r.message;
    }
}

// A file left by a writer that stopped in the middle of a record (without a journal): the chain's next page is
// still free, or it was to come at the end, where the file now ends in a partial page. That record is given
// up and its pages freed; every other record reads back whole, and the freed pages serve the next append.
TEST_F(PagedFileTest, UnfinishedChainsOfAnEarlierWriterAreDropped)
{
    // With 52 data bytes a page, 60 characters span two pages.
    const std::string two(60, 'a'); // two pages
    const std::function<void(std::string&)> damages[] = {
        [](std::string& b) { b.replace(3 * 64, 64, std::string(12, '\0') + std::string(52, ' ')); }, // page 3 free
        [](std::string& b) { b.resize(6 * 64 + 10); },                                               // page 6 partial
    };
    for (const auto& damage : damages) {
        Make(64);
        {
            TtavPagedFile f;
            f.Open(name, "alice", "secret1");
            for (const std::string& r :
                 std::vector<std::string>{"a=\"1\"", two, "b=\"2\"", two + "z"}) // pages 1, 2-3, 4, 5-6
                f.AppendRecord(r);
        }
        std::string bytes = Bytes();
        damage(bytes);
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
        TtavPagedFile f;
        f.Open(name, "alice", "secret1");
        f.Select("", false);
        std::vector<std::string> got;
        for (int i = 0; i < f.Count(); ++i)
            got.push_back(f.GetRecord(i));
        // Only the truncated file fails to end on a page boundary, which tells the two damages
        // apart.
        const bool pageThree = bytes.size() % 64 == 0;
        // The dropped record is two (pages 2-3) in the first case and two + "z" (pages 5-6) in the
        // second.
        EXPECT_EQ(got, (pageThree ? std::vector<std::string>{"a=\"1\"", "b=\"2\"", two + "z"}
                                  : std::vector<std::string>{"a=\"1\"", two, "b=\"2\""}));
        // The new record reuses the freed pair of pages instead of growing the file.
        f.AppendRecord(two + "y");
        f.Select("", false);
        ASSERT_EQ(f.Count(), 4);
        EXPECT_EQ(f.GetRecord(pageThree ? 1 : 3), two + "y");
        // offset is the byte offset of the record's first page: page 2 (128) or page 5 (320).
        EXPECT_EQ(f.Selection().records[pageThree ? 1 : 3].offset, pageThree ? 2 * 64 : 5 * 64);
    }
}

// All rows use one script object and one file on disk, so each row sees what earlier rows left:
// creation, two appends, an ordering, an update of record 0, a find and a delete.
TEST_F(PagedFileTest, ScriptWords)
{
    const std::string file = name;
    TtavScript s;
    const std::pair<std::string, std::string> rows[] = {
        {"'" + file + "' 64 'alice' 'secret1' &f.new 1", "int 1"},
        {"'" + file +
             "' 'alice' 'secret1' &f.open 'n=\"a\" v=\"3\"' &f.append 'n=\"b\" v=\"12\"' &f.append "
             "'>v.get 5 >' 1 &f.select &f.count",
         "int 1"},
        {"'" + file + "' 'alice' 'secret1' &f.open '' 1 &f.select '-#v' &f.orderby 0 &f.get", "'n=\"b\" v=\"12\"'"},
        {"'" + file + "' 'alice' 'secret1' &f.open '' 1 &f.select 0 'x=\"1\"' &f.update 0 &f.get", "'x=\"1\"'"},
        {"'" + file + "' 'alice' 'secret1' &f.open '' 0 &f.select '>n.get \"b\" =' 0 &f.find", "int 1"},
        {"'" + file + "' 'alice' 'secret1' &f.open '' 1 &f.select 0 &f.delete &f.count", "int 1"},
        {"&f.bogus", "error: invalid xpf method specifier bogus"},
        {"0 &f.get", "error: can not get record because file is not open"},
    };
    for (const auto& [text, result] : rows)
        EXPECT_EQ(scripttest::Run(s, text), result) << text;
    EXPECT_FALSE(UsersExist()); // the normal end of each run closed the file
}

} // namespace

namespace {

TEST_F(PagedFileTest, StaleSlotsAndLocksAreReclaimed)
{
    Make(64);
    {
        TtavPagedFile f;
        f.Open(name, "alice", "secret1");
        f.AppendRecord("a");
        f.AppendRecord("b");
    }
    // A users file and a lock byte left by a process that is gone.
    std::ofstream(TtavPagedFile::UsersFileName(name), std::ios::binary) << "0111" + std::string(252, '1');
    std::string bytes = Bytes();
    // Page 2 ("b") carries a lock from user 7, whose slot is stale.
    bytes[128 + 8] = 7;
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    // Reclaiming the stale slots gives the new user number 2 and a users file with only its own
    // slot marked.
    EXPECT_EQ(f.UserNumber(), 2);
    EXPECT_EQ(Users(), "01" + std::string(254, '0'));
    f.Select("", true);
    EXPECT_EQ(f.Count(), 2);
    // The locked select takes over the stale lock and writes its own number 2 into it.
    EXPECT_EQ(Bytes()[128 + 8], 2);
}

TEST_F(PagedFileTest, FailedLockedSelectReleasesItsLocks)
{
    Make(64);
    TtavPagedFile a, b;
    a.Open(name, "alice", "secret1");
    b.Open(name, "alice", "secret1");
    a.AppendRecord("first");
    a.AppendRecord("second");
    a.Select("", true);
    a.DeleteRecord(0); // a keeps "second" locked; "first" is gone
    a.AppendRecord("third");
    // b reads both records, "second" and "third", without locking them.
    b.Select("", false);
    ASSERT_EQ(b.Count(), 2);
    // b locks "third" (page 1, free again and reused) before it meets a's lock on "second".
    EXPECT_EQ(Error([&] { b.Select("", true); }), "Record locked by another user. Can not read.");
    // The failed select leaves b with an empty selection.
    EXPECT_EQ(b.Count(), 0);
    // b's lock on page 1 was released again; a's lock on page 2 is untouched.
    EXPECT_EQ(Bytes()[64 + 8], 0);
    EXPECT_EQ(Bytes()[128 + 8], a.UserNumber());
}

} // namespace

namespace {

// Another process holding the writer lock (an open-file-description lock far past the pages) makes
// writers wait a bounded time and then fail instead of hanging.
TEST_F(PagedFileTest, WriterWaitIsBounded)
{
    Make(64);
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    const int other = ::open(name.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(1) << 40;
    fl.l_len = 1;
    // F_OFD_SETLK locks belong to the open file description, not the process, so this lock
    // conflicts with the paged file's even within one test process.
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &fl), 0);
    EXPECT_EQ(Error([&] { f.AppendRecord("x"); }), "file busy: " + name);
    ::close(other); // releases the lock
    // Once the lock is released, the same append succeeds.
    f.AppendRecord("x");
    f.Select("", false);
    EXPECT_EQ(f.Count(), 1);
}

} // namespace

namespace {

// A type distinct from Exception, so the test can tell a planned stop from a real failure.
struct Stop {};
// Counts down once per write step. Set-up sets it to -1, which never reaches 0 by decrementing, so
// those writes run unhindered.
int stepsLeft = 0;
// Shared with the hook lambda, which captures nothing: the file being watched, and the data and
// journal contents seen at the latest step.
std::string watchedData, dataAtStop, journalAtStop;

using kovra_test::ReadFile;

// The undo journal: a writer stopped after any write step leaves what the next writer needs to put the file
// back as it was before that operation (or, after the journal is gone, the finished operation); an
// incomplete journal is dropped. A write that fails is rolled back at once.
TEST_F(PagedFileTest, JournalMakesEachChangeAllOrNothing)
{
    struct Row {
        const char* what;
        std::function<void(TtavPagedFile&)> change;
        std::vector<std::string> done;
    };
    const std::string b(150, 'b');
    // Each done list is what reading back gives after the change completed, starting from b and
    // "three" with page 1 free.
    const Row rows[] = {
        {"append",
         [](TtavPagedFile& f) { f.AppendRecord(std::string(130, 'n')); },
         {std::string(130, 'n'), b, "three"}},
        {"grow", [](TtavPagedFile& f) { f.UpdateRecord(0, std::string(200, 'g')); }, {std::string(200, 'g'), "three"}},
        {"shrink", [](TtavPagedFile& f) { f.UpdateRecord(0, "s"); }, {"s", "three"}},
        {"delete", [](TtavPagedFile& f) { f.DeleteRecord(0); }, {"three"}},
    };
    watchedData = name;
    // Runs at each write step. It snapshots the data file and the journal (or "none"), then throws
    // Stop at the counted step.
    TtavPagedFile::WriteStepHook = [] {
        dataAtStop = ReadFile(watchedData);
        journalAtStop = fs::exists(TtavPagedFile::JournalFileName(watchedData))
                            ? ReadFile(TtavPagedFile::JournalFileName(watchedData))
                            : std::string("none");
        if (--stepsLeft == 0)
            throw Stop{};
    };
    for (const Row& r : rows) {
        // stopAt grows until the change completes before reaching it, so every write step of each
        // change is interrupted once.
        for (int stopAt = 1;; ++stopAt) {
            Make(64);
            stepsLeft = -1;
            TtavPagedFile f;
            f.Open(name, "alice", "secret1");
            f.AppendRecord("one");
            f.AppendRecord(b);
            f.AppendRecord("three");
            f.Select("", true);
            // Deleting "one" frees page 1, so the changes can reuse a freed page as well as grow
            // the file.
            f.DeleteRecord(0); // page 1 is free again
            f.Select("", true);
            const std::string before = Bytes();
            stepsLeft = stopAt;
            bool stopped = false;
            try {
                r.change(f);
            } catch (const Stop&) {
                stopped = true;
            } catch (const Exception& e) {
                ADD_FAILURE() << r.what << " " << stopAt << ": " << e.Message();
            }
            if (!stopped)
                break; // every step was tried
            // A stop seen with no journal on disk counts as a completed operation; otherwise the
            // operation was still open.
            const bool finished = journalAtStop == "none";
            if (!finished) {
                EXPECT_EQ(Bytes(), before) << r.what << " " << stopAt; // the failed change was undone at once
            }
            // Closing f gives its slot back before the killed writer's state is written over the
            // files.
            f.Close();
            // What a writer killed at that step leaves: its pages so far and its journal as it stood.
            std::ofstream(name, std::ios::binary | std::ios::trunc) << dataAtStop;
            if (!finished)
                std::ofstream(TtavPagedFile::JournalFileName(name), std::ios::binary) << journalAtStop;
            TtavPagedFile g;
            // This open meets the restored journal and must leave either the state before the
            // change or the finished one.
            g.Open(name, "alice", "secret1");
            g.Select("", false);
            std::vector<std::string> texts;
            for (int i = 0; i < g.Count(); ++i)
                texts.push_back(g.GetRecord(i));
            if (finished) {
                EXPECT_EQ(texts, r.done) << r.what << " " << stopAt;
            } else {
                EXPECT_EQ(Bytes(), before) << r.what << " " << stopAt;
                EXPECT_EQ(texts, (std::vector<std::string>{b, "three"})) << r.what << " " << stopAt;
            }
            EXPECT_FALSE(fs::exists(TtavPagedFile::JournalFileName(name)));
        }
    }
    // Cleared so that later tests write without the hook.
    TtavPagedFile::WriteStepHook = nullptr;
}

// A journal whose end mark or checksum is missing or wrong is dropped without touching a page.
TEST_F(PagedFileTest, IncompleteOrDamagedJournalIsDropped)
{
    Make(64);
    TtavPagedFile f;
    f.Open(name, "alice", "secret1");
    f.AppendRecord("keep");
    f.Close();
    const std::string before = Bytes();
    const std::string journal = TtavPagedFile::JournalFileName(name);
    // A header of the 8-byte mark and two 8-byte fields. The rows below leave the end mark off,
    // add a wrong checksum and the end mark, or replace everything with unrelated bytes.
    std::string header = "KXPFJRN1" + std::string(8, '\0') + std::string(8, '\0');
    header[8] = 10; // an old length of 10 would cut the file
    const std::string rows[] = {
        "",
        header,
        header + std::string(8, '\x11') + "KXPFJRN1", // wrong checksum
        "garbage that is long enough to hold a header and an end mark....",
    };
    // For every journal, the open drops it, the one record still reads back and the data file
    // stays byte-identical.
    for (const std::string& bytes : rows) {
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
        TtavPagedFile g;
        g.Open(name, "alice", "secret1");
        g.Select("", false);
        ASSERT_EQ(g.Count(), 1);
        EXPECT_EQ(g.GetRecord(0), "keep");
        EXPECT_FALSE(fs::exists(journal));
        g.Close();
        EXPECT_EQ(Bytes(), before);
    }
}

} // namespace

namespace {

// A sandbox that lets runs use paged files (and nothing else), to show that their filter scripts get the
// run's services.
class PagedOnlyServices : public script::SandboxServices {
public:
    // Allows paged-file use and keeps every other refusal of SandboxServices.
    void UsePagedFile(const std::string&, const std::string&) override {}
};

TEST_F(PagedFileTest, SandboxedRunsTouchNoFiles)
{
    Make();
    {
        TtavPagedFile f;
        f.Open(name, "alice", "secret1");
        f.AppendRecord("n=\"a\"");
    }
    const std::string before = Bytes();
    const std::string made = (dir / "made.txt").string();
    // A filter script that would save text to made.txt; its refusal shows the filter ran under the
    // caller's services.
    const std::string filter = "'x' '" + made + "' set.save true";
    // The base sandbox refuses the paged-file words themselves, the uppercase &F.new included.
    script::SandboxServices sandbox;
    PagedOnlyServices pagedOnly;
    const struct {
        script::ScriptServices* services;
        std::string text, result;
    } rows[] = {
        {&sandbox, "'" + name + "' 2147483647 'admin' 'secret1' &f.new", "error: not allowed: &f.new"},
        {&sandbox, "'" + name + "' 64 'alice' 'secret1' &F.new", "error: not allowed: &F.new"},
        {&sandbox, "'" + name + "' 'alice' 'secret1' &f.open \"" + filter + "\" 0 &f.select &f.count",
         "error: not allowed: &f.open"},
        // A filter script runs with its caller's services.
        {&pagedOnly, "'" + name + "' 'alice' 'secret1' &f.open \"" + filter + "\" 0 &f.select &f.count",
         "error: not allowed: save"},
        {&pagedOnly, "'" + name + "' 'alice' 'secret1' &f.open '' 0 &f.select \"" + filter + "\" 0 &f.find",
         "error: not allowed: save"},
        {&pagedOnly, "'" + name + "' 'alice' 'secret1' &f.open '' 0 &f.select &f.count", "int 1"},
    };
    // A new script for each row with that row's services. After each run the data file is
    // unchanged and made.txt is absent.
    for (const auto& r : rows) {
        TtavScript s;
        s.SetServices(r.services);
        EXPECT_EQ(scripttest::Run(s, r.text), r.result) << r.text;
        EXPECT_EQ(Bytes(), before) << r.text;
        EXPECT_FALSE(fs::exists(made)) << r.text;
    }
    // Nothing else is left in the folder: no users file, no journal and no made.txt.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // data.xpf alone
}

} // namespace
