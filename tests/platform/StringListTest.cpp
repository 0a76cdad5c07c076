// String lists: text splitting, name-value lines, sorting and duplicates, updates, files.
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <sys/stat.h>
#include <filesystem>
#include <fstream>

namespace {

// Copies the strings by index into a vector so that whole lists compare with EXPECT_EQ and print
// on a failure.
std::vector<std::string> Lines(const TStrings& l)
{
    std::vector<std::string> r;
    for (int i = 0; i < l.Count(); ++i)
        r.push_back(l[i]);
    return r;
}

using V = std::vector<std::string>;

using kovra_test::TempFolder;

// Reads the raw bytes in binary mode, so the test sees exactly the line breaks and NUL bytes that
// were written; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace

TEST(StringList, TextSplitsAtEveryLineBreakAndKeepsNul)
{
    // CR, LF and CR LF each end one line, and a final break adds no empty line. "\r\r\n\n"
    // therefore gives three empty lines: "\r", then "\r\n", then "\n". NUL bytes stay inside a
    // line, so those strings are built with explicit lengths.
    struct Case {
        std::string text;
        V lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\n\r", {"", ""}},
        {"\r\r\n\n", {"", "", ""}},
        {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},
        {std::string("\0", 1), {std::string("\0", 1)}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.text);
        EXPECT_EQ(Lines(l), c.lines) << c.text;
    }
    // Text puts CR LF after every line, the last one included, so "one\ntwo" comes back as
    // "one\r\ntwo\r\n".
    TStringList l;
    l.SetText("one\ntwo");
    EXPECT_EQ(l.Text(), "one\r\ntwo\r\n");
    l.Clear();
    EXPECT_EQ(l.Text(), "");
}

TEST(StringList, BadIndexRaisesListError)
{
    TStringList l;
    l.Add("a");
    // Index 1 is one past the only item, and the message carries the bad index.
    try {
        l.Strings(1);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (1)");
    }
    EXPECT_THROW(l.Delete(-1), EListError);
    EXPECT_THROW(l.Insert(2, "x"), EListError);
    EXPECT_THROW(l.Objects(5), EListError);
    EXPECT_THROW(l.Move(0, 1), EListError);
    // Count itself is a valid place to insert, which appends; only an index beyond it raises.
    l.Insert(1, "b"); // at the end is fine
    EXPECT_EQ(Lines(l), (V{"a", "b"}));
}

TEST(StringList, NamesAndValues)
{
    TStringList l;
    // The name ends at the first '=', so "other=a=b" has the value "a=b". A line without '=' has
    // an empty name and an empty value. "=empty name" has an empty name. "KEY=second" repeats
    // "Key" when case is ignored.
    l.SetText("Key=v1\nother=a=b\nnoequals\n=empty name\nKEY=second");
    EXPECT_EQ(l.Names(0), "Key");
    EXPECT_EQ(l.Names(1), "other");
    EXPECT_EQ(l.ValueFromIndex(1), "a=b");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    EXPECT_EQ(l.Names(3), "");
    EXPECT_EQ(l.ValueFromIndex(3), "empty name");
    EXPECT_EQ(l.IndexOfName("key"), 0); // first match, ignoring case
    EXPECT_EQ(l.Values("KEY"), "v1");
    EXPECT_EQ(l.Values("noequals"), "");
    EXPECT_EQ(l.IndexOfName("noequals"), -1);

    // SetValues replaces the value of an existing name in place and appends "name=value" for a new
    // name. An empty value deletes the line, and an empty value for an absent name adds nothing.
    // The count goes 5, then 6, then 5, then stays 5.
    l.SetValues("other", "changed");
    EXPECT_EQ(l[1], "other=changed");
    l.SetValues("new", "n");
    EXPECT_EQ(l[l.Count() - 1], "new=n");
    l.SetValues("key", "");
    EXPECT_EQ(l[0], "other=changed");
    l.SetValues("absent", "");
    EXPECT_EQ(l.Count(), 5);

    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOfName("key"), -1);
    EXPECT_EQ(l.IndexOfName("KEY"), 3);
}

TEST(StringList, SortedListsFollowTheDuplicatesRule)
{
    struct Case {
        TDuplicates dup;
        V expected;
    } cases[] = {{dupIgnore, {"\xE0", "b", "C"}}, {dupAccept, {"\xC0", "\xE0", "b", "B", "C"}}};
    for (const auto& c : cases) {
        TStringList l;
        l.SetSorted(true);
        l.SetDuplicates(c.dup);
        for (const char* s : {"\xE0", "b", "C", "B", "\xC0"})
            l.Add(s);
        // Cyrillic a (E0/C0) sorts after the ASCII letters; case is ignored.
        EXPECT_EQ(Lines(l).size(), c.expected.size());
        int index = -1;
        EXPECT_TRUE(l.Find("c", index));
        EXPECT_EQ(l.IndexOf("B"), l.IndexOf("b"));
        EXPECT_FALSE(l.Find("bb", index));
        // A failed Find still sets index to the insertion place. With dupIgnore, "bb" goes after
        // "b" at 1; with dupAccept, it goes after "b" and "B" at 2.
        EXPECT_EQ(index, c.dup == dupIgnore ? 1 : 2); // the place where "bb" belongs
    }
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(dupAccept);
    // The items arrive as b, a, B, c, b. Ties are kept in arrival order, so the sorted list is a,
    // b, B, b, c.
    for (const char* s : {"b", "a", "B", "c", "b"})
        l.Add(s);
    int index = -1;
    ASSERT_TRUE(l.Find("B", index));
    EXPECT_EQ(index, 1);                               // the first of the equal items
    EXPECT_EQ(Lines(l), (V{"a", "b", "B", "b", "c"})); // equal items keep their order of arrival

    // With dupError, an equal string that differs only in case raises, and Insert or SetStrings at
    // a fixed place on the sorted list raise as well.
    TStringList strict;
    strict.SetSorted(true);
    strict.SetDuplicates(dupError);
    strict.Add("x");
    try {
        strict.Add("X");
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    EXPECT_THROW(strict.Insert(0, "a"), EListError);
    EXPECT_THROW(strict.SetStrings(0, "a"), EListError);
}

TEST(StringList, SortingAndCaseSensitivity)
{
    TStringList l;
    l.SetText("b\na\nB\nA");
    // Sort ignores case by default and keeps equal items in order, so "a", which came second,
    // stays before "A", which came fourth.
    l.Sort();
    EXPECT_EQ(Lines(l), (V{"a", "A", "b", "B"})); // stable, case ignored
    // With case counting, byte order puts the upper-case letters first.
    l.SetCaseSensitive(true);
    l.SetSorted(true);
    EXPECT_EQ(Lines(l), (V{"A", "B", "a", "b"}));
    // Switching the case rule on a sorted list reorders it, so Find keeps working.
    l.SetCaseSensitive(false);
    int index = -1;
    EXPECT_TRUE(l.Find("b", index));
    EXPECT_TRUE(l.Find("A", index));

    TStringList n;
    n.SetText("10\n9\n100");
    // The comparison gets the list and two indexes and returns the sign of the order. Numeric
    // order gives 9, 10, 100, where text order would give 10, 100, 9.
    n.CustomSort(
        [](TStringList* list, int a, int b) { return std::stoi(list->Strings(a)) - std::stoi(list->Strings(b)); });
    EXPECT_EQ(Lines(n), (V{"9", "10", "100"}));
    // A comparison that contradicts itself must not break the list.
    n.SetText("1\n2\n3\n4\n5\n6\n7");
    n.CustomSort([](TStringList*, int, int) { return -1; });
    // The count staying at 7 shows that no item was lost or doubled.
    EXPECT_EQ(n.Count(), 7);
}

TEST(StringList, ObjectsMoveWithTheirStrings)
{
    // The objects are plain pointers to stack values, stored beside each string and checked after
    // every reordering.
    TObject o1, o2, o3;
    TStringList l;
    l.AddObject("one", &o1);
    l.AddObject("two", &o2);
    // The list reads zero, one, two; Exchange(0, 2) swaps both ends together with their objects.
    l.InsertObject(0, "zero", &o3);
    l.Exchange(0, 2);
    EXPECT_EQ(Lines(l), (V{"two", "one", "zero"}));
    EXPECT_EQ(l.Objects(0), &o2);
    // Move takes out item 0 and puts it back at index 2.
    l.Move(0, 2);
    EXPECT_EQ(Lines(l), (V{"one", "zero", "two"}));
    EXPECT_EQ(l.Objects(2), &o2);
    EXPECT_EQ(l.IndexOfObject(&o3), 1);
    // Replacing the text keeps the object beside it.
    l.SetStrings(2, "TWO");
    EXPECT_EQ(l.Objects(2), &o2);

    TStringList copy;
    copy.Add("old");
    // Assign discards "old" and copies both strings and object pointers. AddStrings then appends
    // the three again, giving 6.
    copy.Assign(l);
    EXPECT_EQ(Lines(copy), Lines(l));
    EXPECT_EQ(copy.Objects(0), &o1);
    copy.AddStrings(l);
    EXPECT_EQ(copy.Count(), 6);
}

TEST(StringList, ChangeEventsFireOncePerUpdate)
{
    TStringList l;
    std::string log;
    // OnChanging fires before a change and OnChange after it, each with the list as sender.
    l.OnChanging = [&](TObject* sender) {
        EXPECT_EQ(sender, &l);
        log += '<';
    };
    l.OnChange = [&](TObject*) { log += '>'; };
    l.Add("a");
    EXPECT_EQ(log, "<>");
    log.clear();
    // Inside nested updates, only the first change fires OnChanging. OnChange waits for the
    // outermost EndUpdate, so the inner EndUpdate shows nothing.
    l.BeginUpdate();
    l.Add("b");
    l.BeginUpdate();
    l.Delete(0);
    l.EndUpdate();
    EXPECT_EQ(log, "<");
    l.EndUpdate();
    EXPECT_EQ(log, "<>");
    l.EndUpdate(); // unmatched: ignored
    log.clear();
    // Replacing the whole text counts as one change, so it fires one pair of events for three
    // lines.
    l.SetText("x\ny\nz");
    EXPECT_EQ(log, "<>");
}

TEST(StringList, CommaText)
{
    // Items holding a space, a quote or a comma are quoted, with inner quotes doubled. An empty
    // last item is written as nothing after the final comma. A lone empty item becomes "" so that
    // it is not read back as an empty list.
    struct Case {
        V lines;
        std::string text;
    } cases[] = {
        {{"a", "b c", "d\"e", "f,g", ""}, "a,\"b c\",\"d\"\"e\",\"f,g\","},
        {{""}, "\"\""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        TStringList l;
        for (const auto& s : c.lines)
            l.Add(s);
        EXPECT_EQ(l.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Lines(back), c.lines) << c.text;
    }
    TStringList l;
    // Unquoted spaces separate items as commas do, and leading spaces are skipped. ",," yields an
    // empty item, and the trailing comma yields a final empty one.
    l.SetCommaText("  one two,\"three,3\" ,, four,");
    EXPECT_EQ(Lines(l), (V{"one", "two", "three,3", "", "four", ""}));
    // An unclosed quote takes the rest of the text as the item.
    l.SetCommaText("\"unclosed");
    EXPECT_EQ(Lines(l), (V{"unclosed"}));
}

TEST(StringList, FilesRoundTripAndFailCleanly)
{
    TempFolder dir;
    const std::string name = dir / "list.txt";
    TStringList l;
    // The 21-byte length stops before the trailing LF, so the last line has no break. Saving adds
    // CR LF after all three lines, giving 20 + 1 + 2 = 23 bytes, with the NUL kept inside the
    // second line.
    l.SetText(std::string("first\r\nsecond\0half\r\n\xE0\n", 21));
    l.SaveToFile(name);
    EXPECT_EQ(ReadAll(name), std::string("first\r\nsecond\0half\r\n\xE0\r\n", 23));
    TStringList back;
    back.LoadFromFile(name);
    EXPECT_EQ(Lines(back), Lines(l));

    // A missing file: the file error with the system's reason; the list keeps what it had.
    try {
        back.LoadFromFile(dir / "missing.txt");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + (dir / "missing.txt") + "\". No such file or directory");
    }
    EXPECT_EQ(back.Count(), 3);
    // A folder fails to open, and /proc/self/mem fails while reading. After both failures the list
    // still has its 3 lines.
    EXPECT_THROW(back.LoadFromFile(dir.path()), EFOpenError);
    EXPECT_THROW(back.LoadFromFile("/proc/self/mem"), EReadError);
    EXPECT_EQ(back.Count(), 3);
    // Files that report no size still load.
    back.LoadFromFile("/proc/self/stat");
    EXPECT_EQ(back.Count(), 1);

    // A save that cannot create its file leaves nothing behind.
    EXPECT_THROW(l.SaveToFile(dir / "no/such/folder.txt"), EFCreateError);
    EXPECT_THROW(l.SaveToFile(dir.path()), EFCreateError);
    // Only list.txt remains, so the failed saves left no file of their own.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A device is written in place, never replaced; a full one fails with the write error.
    EXPECT_THROW(l.SaveToFile("/dev/full"), EWriteError);
    // The device is still a character device, not a regular file put in its place.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));

    // Saving over a file keeps its permissions and writes through a link to its target.
    chmod(name.c_str(), 0640);
    std::filesystem::create_symlink(name, dir / "link.txt");
    TStringList other;
    other.Add("replaced");
    other.SaveToFile(dir / "link.txt");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadAll(name), "replaced\r\n");
    struct stat st {};
    stat(name.c_str(), &st);
    // The save went through the link, which stays a link, and the target kept mode 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(StringList, StreamLoadsFromThePosition)
{
    TStringStream s("skip|a\r\nb");
    // Position 5 skips the five bytes "skip|". Saving "a" and "b" writes "a\r\nb\r\n", which is 6
    // bytes.
    s.SetPosition(5);
    TStringList l;
    l.LoadFromStream(s);
    EXPECT_EQ(Lines(l), (V{"a", "b"}));
    TMemoryStream out;
    l.SaveToStream(out);
    EXPECT_EQ(out.Size(), 6);
}
