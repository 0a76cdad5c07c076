// Tests of the line store: hooks, the empty-document invariant, bulk updates and whole-text assignment.
#include "editor/store/ybEditList.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

#include "support/AddressSpace.h"
#include "support/ReadFile.h"
#include "support/Sanitizers.h"
#include "support/SeededRandom.h"
#include "support/TempFolder.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const TybEditList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.emplace_back(list.LineText(i));
    return lines;
}

// Records every hook call as a short text, in order.
struct HookLog {
    std::vector<std::string> calls;
    void Attach(TybEditList& list)
    {
        list.OnAdded = [this](TObject*) { calls.push_back("added"); };
        list.OnCleared = [this](TObject*) { calls.push_back("cleared"); };
        list.OnDeleted = [this](int i) { calls.push_back("deleted " + std::to_string(i)); };
        list.OnInserted = [this](int i) { calls.push_back("inserted " + std::to_string(i)); };
        list.OnTextSet = [this](TObject*) { calls.push_back("textset"); };
        list.OnPut = [this](int i) { calls.push_back("put " + std::to_string(i)); };
        list.OnRescanAll = [this](TObject*) { calls.push_back("rescanall"); };
        list.OnChanging = [this](TObject*) { calls.push_back("changing"); };
        list.OnChange = [this](TObject*) { calls.push_back("change"); };
    }
};

using Lines = std::vector<std::string>;

TEST(TybEditList, DeletingTheOnlyLineEmptiesItAndStillReports)
{
    TybEditList list;
    list.Add("only");
    list.SetLineRange(0, 7);
    HookLog log;
    log.Attach(list);
    list.Delete(0);
    EXPECT_EQ(LinesOf(list), Lines{""});
    EXPECT_EQ(list.LineRange(0), 7); // a plain replace keeps the slot
    EXPECT_EQ(log.calls, (Lines{"changing", "deleted 0", "change"}));
}

TEST(TybEditList, ClearKeepsOneLineOutsideABulkUpdate)
{
    TybEditList list;
    list.Add("a");
    list.Add("b");
    HookLog log;
    log.Attach(list);
    list.Clear();
    EXPECT_EQ(LinesOf(list), Lines{""});
    EXPECT_EQ(log.calls, (Lines{"changing", "cleared", "added", "change"}));

    list.BeginBulkUpdate();
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.EndBulkUpdate();
    EXPECT_EQ(LinesOf(list), Lines{""});
    list.EndBulkUpdate(); // unmatched: ignored
    EXPECT_EQ(list.BulkUpdateCount(), 0);
    EXPECT_EQ(list.Count(), 1);
}

TEST(TybEditList, HooksFireAfterTheChangeWithTheRightIndex)
{
    TybEditList list;
    list.Add("a");
    list.Add("c");
    HookLog log;
    log.Attach(list);
    std::vector<std::string> seen;
    list.OnInserted = [&](int i) { seen.emplace_back(list.LineText(i)); };
    list.OnPut = [&](int i) { seen.emplace_back(list.LineText(i)); };
    list.Insert(1, "b");
    list.SetStrings(2, "C");
    EXPECT_EQ(seen, (Lines{"b", "C"}));
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "C"}));
    EXPECT_EQ(list.LineRange(1), 0); // inserted lines start with a nil slot
}

// A splice edits one line where it is: in its room, or moved to a larger one when it grows past it.
TEST(TybEditList, SpliceReplacesBytesInsideALine)
{
    struct Row {
        const char* line;
        std::size_t pos, erase;
        std::string insert;
        const char* result;
    };
    const std::string big(300, 'x');
    const Row rows[] = {
        {"abcdef", 2, 0, "XY", "abXYcdef"}, {"abcdef", 2, 3, "", "abf"},
        {"abcdef", 0, 6, "q", "q"},         {"abcdef", 6, 0, "gh", "abcdefgh"},
        {"", 0, 0, "new", "new"},           {"abcdef", 1, 4, "Z", "aZf"},
        {"ab", 1, 0, big, nullptr},         {"abcdef", 3, 3, std::string(), "abc"},
    };
    for (const Row& r : rows) {
        TybEditList list;
        list.SetText(std::string(r.line) + "\r\nnext");
        HookLog log;
        log.Attach(list);
        list.Splice(0, r.pos, r.erase, r.insert);
        const std::string want = r.result != nullptr ? r.result : "a" + big + "b";
        EXPECT_EQ(LinesOf(list), (Lines{want, "next"})) << r.line << " at " << r.pos;
        EXPECT_EQ(log.calls, (Lines{"changing", "put 0", "change"}));
    }
    // Bytes of the line itself may be inserted into it.
    TybEditList list;
    list.SetText("abcdef");
    const std::string_view own = list.LineText(0);
    list.Splice(0, 0, 0, own.substr(3));
    EXPECT_EQ(LinesOf(list), (Lines{"defabcdef"}));
    EXPECT_THROW(list.Splice(0, 5, 10, "x"), EListError);
    EXPECT_THROW(list.Splice(1, 0, 0, "x"), EListError);
    EXPECT_EQ(LinesOf(list), (Lines{"defabcdef"}));
}

TEST(TybEditList, BadIndexRaisesAndFiresNoHook)
{
    TybEditList list;
    list.Add("a");
    HookLog log;
    log.Attach(list);
    const auto expectError = [](auto&& op, const char* message) {
        try {
            op();
            ADD_FAILURE() << "no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    expectError([&] { list.Delete(1); }, "List index out of bounds (1)");
    expectError([&] { list.Insert(3, "x"); }, "List index out of bounds (3)");
    expectError([&] { list.SetStrings(-1, "x"); }, "List index out of bounds (-1)");
    expectError([&] { (void)list.LineText(5); }, "List index out of bounds (5)");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(LinesOf(list), Lines{"a"});
}

TEST(TybEditList, TextAssignmentSplitsAtEveryKindOfLineBreak)
{
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {""}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("x\0y\r\nz\0", 7), {std::string("x\0y", 3), std::string("z\0", 2)}}, // NUL bytes are kept
    };
    for (const auto& c : cases) {
        TybEditList list;
        list.Add("old");
        list.SetText(c.text); // outside a bulk update: no stray empty first line
        EXPECT_EQ(LinesOf(list), c.lines) << c.text;
    }
    TybEditList list;
    list.SetText(std::string("a\0b", 3));
    EXPECT_EQ(list.Text(), std::string("a\0b\r\n", 5));
}

// The stream loader reads in chunks and the text assignment in one piece: both split alike, also for
// long lines, lone CRs far apart, and a CR LF pair cut by the loader's chunk boundary.
TEST(TybEditList, StreamLoadAndTextAssignmentSplitAlike)
{
    const std::string longLine(3000, 'x');
    std::string straddle(1 << 20, 'y');
    straddle[(1 << 20) - 1] = '\r';
    const std::string texts[] = {
        longLine + "\r" + longLine + "\r" + longLine,
        longLine + "\n" + longLine + "\r\n\r",
        straddle + "\nnext\r\nlast",
        straddle + "next",
    };
    for (const std::string& text : texts) {
        TybEditList assigned;
        assigned.SetText(text);
        TybEditList loaded;
        TStringStream stream(text);
        loaded.LoadFromStream(stream);
        EXPECT_EQ(LinesOf(loaded), LinesOf(assigned));
    }
    TybEditList loaded;
    TStringStream stream(texts[2]);
    loaded.LoadFromStream(stream);
    ASSERT_EQ(loaded.Count(), 3);
    EXPECT_EQ(loaded.Strings(0).size(), std::size_t{(1 << 20) - 1});
    EXPECT_EQ(loaded.Strings(1), "next");
}

// A file may hold more than the size it reports (/proc files report 0): loading reads to the end; one that
// cannot be read is an error.
TEST(TybEditList, LoadingReadsPastTheReportedSize)
{
    // A stream that reports fewer bytes than it holds.
    struct Understated : TStream {
        Understated(std::string Text, int64_t Reported) : text(std::move(Text)), reported(Reported) {}
        int64_t Read(void* Buffer, int64_t Count) override
        {
            const int64_t n = std::clamp<int64_t>(static_cast<int64_t>(text.size()) - at, 0, Count);
            std::memcpy(Buffer, text.data() + at, static_cast<std::size_t>(n));
            at += n;
            return n;
        }
        int64_t Write(const void*, int64_t) override { return 0; }
        int64_t Seek(int64_t Offset, int Origin) override
        {
            at = Origin == soFromBeginning ? Offset : Origin == soFromCurrent ? at + Offset : reported + Offset;
            return at;
        }
        int64_t Size() override { return reported; }
        void SetSize(int64_t) override {}
        std::string text;
        int64_t reported;
        int64_t at = 0;
    };
    const std::string text = "one\r\ntwo\r\n" + std::string(5000, 'x') + "\nlast";
    for (int64_t reported : {0, 4, 5, 6}) {
        TybEditList loaded;
        Understated stream(text, reported);
        loaded.LoadFromStream(stream);
        EXPECT_EQ(LinesOf(loaded), (std::vector<std::string>{"one", "two", std::string(5000, 'x'), "last"}))
            << reported;
    }
    TybEditList status;
    status.LoadFromFile("/proc/self/status");
    ASSERT_GT(status.Count(), 3);
    EXPECT_EQ(status.Strings(0).substr(0, 5), "Name:");
    // A system file that cannot be read at all is an error, as for a plain list, and the text stays.
    EXPECT_THROW(status.LoadFromFile("/proc/self/mem"), EReadError);
    EXPECT_EQ(status.Strings(0).substr(0, 5), "Name:");
}

TEST(TybEditList, TextAssignmentReportsEachLineThenTheTextSet)
{
    TybEditList list;
    list.Add("x");
    HookLog log;
    log.Attach(list);
    list.SetText("a\r\nb");
    EXPECT_EQ(log.calls, (Lines{"changing", "cleared", "added", "added", "textset", "change"}));
}

TEST(TybEditList, LoadFromStreamReplacesPerLineHooksByOneRescan)
{
    TybEditList list;
    list.Add("old");
    HookLog log;
    log.Attach(list);
    TStringStream stream("one\r\ntwo\r\n");
    list.LoadFromStream(stream);
    EXPECT_EQ(LinesOf(list), (Lines{"one", "two"}));
    EXPECT_EQ(log.calls, (Lines{"changing", "cleared", "textset", "rescanall", "change"}));
    EXPECT_TRUE(list.OnAdded); // put back
    EXPECT_EQ(list.BulkUpdateCount(), 0);
}

TEST(TybEditList, SavingWritesEveryLineWithCrLfAcrossTheBlocks)
{
    // More than one block of output, lines of every kind of ending after a first CR LF, a NUL and high
    // bytes kept.
    TybEditList list;
    TStringStream in(std::string("a\r\nb\rc\n\xE0\0\xFF", 10) + std::string(3 << 20, 'x') + "\nlast");
    list.LoadFromStream(in);
    TStringStream out;
    list.SaveToStream(out);
    EXPECT_EQ(out.DataString(),
              std::string("a\r\nb\r\nc\r\n\xE0\0\xFF", 12) + std::string(3 << 20, 'x') + "\r\nlast\r\n");
    EXPECT_EQ(out.DataString(), list.Text());
}

// A long line is written from where the store keeps it: a save takes no copy of its size.
TEST(TybEditList, ALongLineIsSavedFromWhereItLies)
{
    TybEditList list;
    TStringStream in("short\r\n" + std::string(3 << 20, 'x') + "\r\nend");
    list.LoadFromStream(in);
    struct Recording : TStringStream {
        std::vector<const void*> Writes;
        int64_t Write(const void* Buffer, int64_t Count) override
        {
            Writes.push_back(Buffer);
            return TStringStream::Write(Buffer, Count);
        }
    } out;
    list.SaveToStream(out);
    EXPECT_EQ(out.DataString(), "short\r\n" + std::string(3 << 20, 'x') + "\r\nend\r\n");
    EXPECT_NE(std::find(out.Writes.begin(), out.Writes.end(), list.LineText(1).data()), out.Writes.end());
}

// The minor page faults of this thread so far.
long ThreadFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// A long line that outgrows its room takes its pages along to a larger one: the key touches a few pages,
// not the line's. The store edits on as before, and a whole rewrite reads the moved line where it is.
TEST(TybEditList, ALongLineOutgrowingItsRoomMovesByItsPages)
{
    std::string line(24 << 20, ' ');
    for (std::size_t i = 0; i < line.size(); ++i)
        line[i] = static_cast<char>('a' + i % 26);
    TybEditList list;
    TStringStream in("head\r\n" + line);
    list.LoadFromStream(in);
    ASSERT_EQ(list.LineText(1).size(), line.size());
    // Small pages, so that a copy would show as thousands of faults.
    ASSERT_EQ(::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0), 0);
    const long before = ThreadFaults();
    list.Splice(1, line.size(), 0, "!");
    const long faults = ThreadFaults() - before;
    ::prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    line += '!';
    if (!kovra_test::kAddressSanitizer) {
        EXPECT_LT(faults, 64);
    }
    EXPECT_TRUE(list.LineText(1) == line);
    list.Splice(1, 5, 3, "middle");
    line.replace(5, 3, "middle");
    list.Splice(1, line.size(), 0, "end");
    line += "end";
    EXPECT_TRUE(list.LineText(1) == line);
    EXPECT_EQ(list.LineText(0), "head");

    const auto twice = [](int, std::string_view text) { return 2 * text.size(); };
    const auto write = [](int, std::string_view text, char* out) {
        std::memcpy(out, text.data(), text.size());
        std::memcpy(out + text.size(), text.data(), text.size());
    };
    EXPECT_EQ(list.EditLines(0, 1, twice, write), 2);
    EXPECT_EQ(list.LineText(0), "headhead");
    EXPECT_TRUE(list.LineText(1) == line + line);
}

// A stream whose size promises more bytes than it can deliver.
class FailingStream : public TMemoryStream {
public:
    int64_t Size() override { return 100; }
    int64_t Read(void*, int64_t) override { return 0; }
};

TEST(TybEditList, FailingLoadRestoresHooksAndEndsTheUpdates)
{
    TybEditList list;
    list.Add("keep");
    int changes = 0;
    list.OnRescanAll = [](TObject*) {};
    list.OnAdded = [](TObject*) {};
    list.OnChange = [&](TObject*) { ++changes; };
    FailingStream stream;
    EXPECT_THROW(list.LoadFromStream(stream), EReadError);
    EXPECT_TRUE(list.OnAdded);
    EXPECT_EQ(list.BulkUpdateCount(), 0);
    EXPECT_EQ(list.UpdateCount(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(LinesOf(list), Lines{"keep"});
}

TEST(TybEditList, AssignAndAddStringsDoNotCopySlots)
{
    TybEditList source;
    source.Add("a");
    source.Add("b");
    source.SetLineRange(1, 5);
    TybEditList list;
    list.Add("x");
    HookLog log;
    log.Attach(list);
    list.Assign(source);
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
    EXPECT_EQ(list.LineRange(1), 0);
    EXPECT_EQ(log.calls, (Lines{"changing", "cleared", "rescanall", "change"}));

    TStringList empty;
    list.Assign(empty);
    EXPECT_EQ(LinesOf(list), Lines{""}); // the bulk update's end restores the invariant
}

// A view of a line stays valid while other lines are inserted, deleted and replaced around it.
TEST(TybEditList, ALineViewOutlivesChangesToOtherLines)
{
    TybEditList list;
    list.SetText("first\r\nkept line\r\nlast");
    const std::string_view kept = list.LineText(1);
    for (int i = 0; i < 5000; ++i)
        list.Insert(0, std::string(static_cast<std::size_t>(i % 300), 'x'));
    for (int i = 0; i < 2000; ++i)
        list.SetStrings(i, std::string(static_cast<std::size_t>(i % 700), 'y'));
    list.DeleteLines(0, 4000);
    list.Add("more");
    EXPECT_EQ(kept, "kept line");
    EXPECT_EQ(list.LineText(1001), "kept line");
}

// A file read in is followed by an edit at its start, middle or end, and by a paste of more lines than the
// room left after reading: the edit must not make the store take more memory than the lines it holds
// (moving the records' gap into fresh memory or keeping the pages it leaves behind would).
TEST(TybEditList, EditsAfterReadingAddNoMoreMemoryThanTheirLines)
{
    constexpr int kLines = 400000;
    std::string text;
    text.reserve(static_cast<std::size_t>(kLines) * 60);
    for (int i = 0; i < kLines; ++i) {
        std::string line = "    <td class=\"cell\">" + std::to_string(i) + "</td> <!-- row text of the table -->";
        line.resize(58, '.');
        text += line + "\r\n";
    }
    constexpr std::size_t kHugePage = std::size_t{2} << 20; // the granularity the blocks may be backed in
    struct Case {
        const char* name;
        int at;       // where the lines go in (-1: the end)
        int inserted; // how many
    };
    for (const Case c : {Case{"first", 0, 1}, Case{"middle", kLines / 2, 1}, Case{"end", -1, 1},
                         Case{"paste at the start", 0, 10000}, Case{"paste at the end", -1, 10000}}) {
        SCOPED_TRACE(c.name);
        TybEditList list;
        TStringStream stream(text);
        list.LoadFromStream(stream);
        ASSERT_EQ(list.Count(), kLines);
        // Every line looked at once: the records of all chunks are cut.
        std::size_t bytes = 0;
        for (int i = 0; i < kLines; ++i)
            bytes += list.LineText(i).size();
        ASSERT_EQ(bytes, static_cast<std::size_t>(kLines) * 58);
        const std::size_t before = list.ResidentBytes();
        EXPECT_LT(before, text.size() + static_cast<std::size_t>(kLines) * sizeof(TybLineRec) + 2 * kHugePage);
        const int at = c.at < 0 ? list.Count() : c.at;
        list.InsertLines(at, std::vector<std::string>(static_cast<std::size_t>(c.inserted), "an inserted line"));
        const std::size_t added = static_cast<std::size_t>(c.inserted) * (sizeof(TybLineRec) + 16);
        EXPECT_LE(list.ResidentBytes(), before + added + 2 * kHugePage);
        ASSERT_EQ(list.Count(), kLines + c.inserted);
        EXPECT_EQ(list.LineText(at), "an inserted line");
        EXPECT_EQ(list.LineText(at + c.inserted - 1), "an inserted line");
        EXPECT_TRUE(list.LineText(0).starts_with(at == 0 ? "an inserted line" : "    <td class=\"cell\">0<"));
        EXPECT_TRUE(list.LineText(list.Count() - 1)
                        .starts_with(at == kLines ? "an inserted line" : "    <td class=\"cell\">399999<"));
    }
}

// An edit in two passes: nothing changes until every line is measured; new texts that fit their rooms are
// written there, the others move; most of the whole text moving packs every line into one block.
TEST(TybEditList, EditLinesRewritesInPlaceWhatFitsAndNothingWhenMeasuringFails)
{
    TybEditList list;
    TStringStream stream("zero\r\none\r\ntwo\r\nthree\r\n");
    list.LoadFromStream(stream);
    list.SetLineRange(1, 7);
    std::vector<int> puts, written;
    list.OnPut = [&](int i) { puts.push_back(i); };
    const auto upper = [&](int i, std::string_view text, char* out) {
        written.push_back(i);
        for (const char c : text)
            *out++ = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (i == 2)
            std::memset(out, '!', 300);
    };
    const auto failing = [](int i, std::string_view text) -> std::size_t {
        if (i == 3)
            throw EListError("no room");
        return text.size();
    };
    EXPECT_THROW(list.EditLines(0, 3, failing, upper), EListError);
    EXPECT_EQ(LinesOf(list), (Lines{"zero", "one", "two", "three"}));
    EXPECT_TRUE(puts.empty());
    EXPECT_TRUE(written.empty());

    // Some lines: "one" keeps its bytes' place; "two" grows past its room.
    const char* const one = list.LineText(1).data();
    const auto measure = [](int i, std::string_view text) {
        return i == 1 ? text.size() : i == 2 ? text.size() + 300 : kybLineKept;
    };
    EXPECT_EQ(list.EditLines(1, 3, measure, upper), 2);
    EXPECT_EQ(LinesOf(list), (Lines{"zero", "ONE", "TWO" + std::string(300, '!'), "three"}));
    EXPECT_EQ(list.LineText(1).data(), one);
    EXPECT_EQ(list.LineRange(1), 7);
    EXPECT_EQ(written, (std::vector<int>{1, 2}));
    EXPECT_EQ(puts, (std::vector<int>{1, 2}));

    // Most of the text grows: every line, changed or not, goes into one new block and the old ones go.
    const auto grow = [](int i, std::string_view text) { return i == 3 ? kybLineKept : text.size() + 300; };
    const auto bang = [](int, std::string_view text, char* out) {
        std::memcpy(out, text.data(), text.size());
        std::memset(out + text.size(), '!', 300);
    };
    EXPECT_EQ(list.EditLines(0, 3, grow, bang), 3);
    const std::string b(300, '!');
    EXPECT_EQ(LinesOf(list), (Lines{"zero" + b, "ONE" + b, "TWO" + b + b, "three"}));
    EXPECT_EQ(list.LineRange(1), 7);
    list.Insert(4, "typed after");
    list.Splice(3, 5, 0, "!");
    EXPECT_EQ(list.LineText(3), "three!");
    EXPECT_EQ(list.LineText(4), "typed after");
}

// Whole rewrites that mostly grow a text read from a stream: each line is read from wherever it stands
// (in the text's own block, in a room of its own after an earlier edit, or nowhere when empty) and comes
// out as a plain model of the lines says; the store edits on as before afterwards. The writer puts its
// prefix out before it reads the old text, as a replacement does, so old text written over too early
// shows.
TEST(TybEditList, WholeRewritesReadEveryLineWhereItStands)
{
    // A line's new text: Prefix, then at most Keep bytes of the old text (in capitals when Upper).
    struct Change {
        std::string prefix;
        bool upper = true;
        std::size_t keep = std::string::npos;
    };
    using Plan = std::function<std::optional<Change>(int)>;
    constexpr int kLines = 3000;
    struct Case {
        const char* name;
        bool editedBefore; // some lines moved to rooms of their own, some emptied, before the rewrite
        Plan plan;
    };
    const Case cases[] = {
        {"every line grows a little", false, [](int) { return Change{"big table "}; }},
        {"the last line grows by far more than the rest, over its own old text", false,
         [](int i) { return Change{i == kLines - 1 ? std::string(60000, '+') : "grown: "}; }},
        {"lines edited before, empty lines, lines made empty", true,
         [](int i) {
             return i % 31 == 0 ? Change{"", false, 0} : Change{"grown "};
         }},
        {"some lines kept, some shrunk, most grown", false,
         [](int i) -> std::optional<Change> {
             if (i % 7 == 0)
                 return std::nullopt;
             return i % 5 == 0 ? Change{"", false, 30} : Change{"and a head "};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += "row " + std::to_string(i) + " of the table, with a few words to make it long\r\n";
        TybEditList list;
        TStringStream stream(text);
        list.LoadFromStream(stream);
        if (c.editedBefore) {
            for (int i = 0; i < kLines; i += 75)
                list.SetStrings(i, std::string(list.LineText(i)) + std::string(40, '#'));
            for (int i = 10; i < kLines; i += 50)
                list.SetStrings(i, std::string());
        }
        std::vector<std::string> expected = LinesOf(list);
        int changed = 0;
        for (int i = 0; i < kLines; ++i)
            if (const std::optional<Change> change = c.plan(i)) {
                std::string& line = expected[static_cast<std::size_t>(i)];
                line = change->prefix + line.substr(0, change->keep);
                for (std::size_t k = change->prefix.size(); change->upper && k < line.size(); ++k)
                    line[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[k])));
                ++changed;
            }
        const TybLineMeasure measure = [&](int i, std::string_view t) {
            const std::optional<Change> change = c.plan(i);
            return change ? change->prefix.size() + std::min(change->keep, t.size()) : kybLineKept;
        };
        const TybLineWrite write = [&](int i, std::string_view t, char* out) {
            const Change change = *c.plan(i);
            out = std::copy(change.prefix.begin(), change.prefix.end(), out);
            for (std::size_t k = 0; k < std::min(change.keep, t.size()); ++k)
                *out++ = change.upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(t[k]))) : t[k];
        };
        EXPECT_EQ(list.EditLines(0, kLines - 1, measure, write), changed);
        ASSERT_EQ(LinesOf(list), expected);
        std::size_t size = 0;
        for (const std::string& line : expected)
            size += line.size();
        EXPECT_LE(list.ResidentBytes(),
                  size + std::size_t{2} * 1024 * 1024 + static_cast<std::size_t>(kLines) * sizeof(TybLineRec));
        list.Splice(1, 0, 0, "typed ");
        list.Insert(2, "an inserted line");
        list.SetStrings(kLines, "the last line, longer than it was before the rewrite");
        expected[1] = "typed " + expected[1];
        expected.insert(expected.begin() + 2, "an inserted line");
        expected[kLines] = "the last line, longer than it was before the rewrite";
        EXPECT_EQ(LinesOf(list), expected);
    }
}

// Lines that grow past their room, shrink, move between rooms of every size class (up to rooms whose
// pages go back to the system), are inserted and deleted in runs and replaced as a whole, checked after
// every step against a plain vector of strings: no line may ever see another line's bytes.
TEST(TybEditList, RandomEditsKeepEveryLinesBytes)
{
    unsigned seed = 2024;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % n);
    };
    const auto text = [&](int step) {
        static const int sizes[] = {0, 1, 15, 16, 17, 60, 255, 257, 4000, 70000};
        std::string s(static_cast<std::size_t>(sizes[next(10)] + next(3)), static_cast<char>('a' + step % 26));
        if (!s.empty())
            s[0] = '\0'; // NUL bytes are line bytes like any other
        return s;
    };
    TybEditList list;
    list.Add(std::string());
    Lines model{""};
    for (int step = 0; step < 3000; ++step) {
        const int count = list.Count();
        switch (next(9)) {
        case 0: {
            const int i = next(static_cast<unsigned>(count) + 1);
            const std::string s = text(step);
            list.Insert(i, s);
            model.insert(model.begin() + i, s);
            break;
        }
        case 1:
        case 2: {
            const int i = next(static_cast<unsigned>(count));
            // Typing at the end of a line, or a line replaced by a text of any size.
            const std::string s = next(2) == 0 ? model[static_cast<std::size_t>(i)] + "x" : text(step);
            list.SetStrings(i, s);
            model[static_cast<std::size_t>(i)] = s;
            break;
        }
        case 3: {
            const int i = next(static_cast<unsigned>(count));
            list.Delete(i);
            if (count == 1)
                model[0].clear();
            else
                model.erase(model.begin() + i);
            break;
        }
        case 4: {
            const int i = next(static_cast<unsigned>(count) + 1);
            std::vector<std::string> run;
            for (int k = next(5) + 1; k > 0; --k)
                run.push_back(text(step + k));
            model.insert(model.begin() + i, run.begin(), run.end());
            list.InsertLines(i, std::move(run));
            break;
        }
        case 5: {
            const int i = next(static_cast<unsigned>(count));
            const int n = 1 + next(static_cast<unsigned>(std::min(count - i, 4)));
            list.DeleteLines(i, n);
            if (n == count)
                model = Lines{""};
            else
                model.erase(model.begin() + i, model.begin() + i + n);
            break;
        }
        case 6: {
            const std::string s = text(step);
            list.Add(s);
            model.push_back(s);
            break;
        }
        case 7:
            if (next(20) == 0) {
                // The whole text replaced by one of its own lines, read straight from the store.
                const int i = next(static_cast<unsigned>(count));
                const std::string line = model[static_cast<std::size_t>(i)];
                list.SetText(list.LineText(i));
                model = line.empty() ? Lines{""} : Lines{line};
            }
            break;
        default:
            if (next(40) == 0) {
                TStringStream stream(list.Text());
                list.LoadFromStream(stream);
            }
            break;
        }
        ASSERT_EQ(LinesOf(list), model) << "step " << step;
    }
}

// The records and their slots, checked against a plain vector after every step: runs inserted and erased
// across chunk boundaries (chunks split, emptied and joined), reading in order and after jumps, slots that
// hold 32-bit ranges and slots that hold whole pointers.
TEST(TybLineRecords, RunsAcrossChunksKeepEveryRecordAndSlot)
{
    struct Line {
        std::uint32_t id;
        TObject* slot;
        bool operator==(const Line&) const = default;
    };
    constexpr std::size_t kChunk = TybLineRecords::kChunk;
    unsigned seed = 77;
    const auto next = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    static int pointee; // a slot value that does not fit 32 bits
    TybLineRecords records;
    std::vector<Line> model;
    std::uint32_t id = 0;
    const auto rec = [](std::uint32_t Id) { return TybLineRec{nullptr, Id, Id}; };
    for (std::size_t i = 0; i < 3 * kChunk + 5; ++i) {
        records.Append(rec(id));
        model.push_back({id++, nullptr});
    }
    const auto check = [&](int step) {
        ASSERT_EQ(records.Count(), static_cast<int>(model.size())) << "step " << step;
        for (std::size_t k = 0; k < 40 && !model.empty(); ++k) {
            // Forwards, then jumps back and forth.
            const std::size_t i = k < 20 ? k * model.size() / 20 : next(model.size());
            const TybLineRec& r = records[static_cast<int>(i)];
            ASSERT_EQ((Line{r.Size, records.Object(static_cast<int>(i))}), model[i]) << "step " << step << " at " << i;
        }
    };
    for (int step = 0; step < 400; ++step) {
        const std::size_t count = model.size();
        switch (next(6)) {
        case 0:
        case 1: { // a run of any length, up to a few chunks
            const std::size_t at = next(count + 1);
            const std::size_t n = next(4) == 0 ? 1 + next(3 * kChunk) : 1 + next(8);
            std::vector<TybLineRec> run;
            std::vector<Line> lines;
            for (std::size_t k = 0; k < n; ++k) {
                run.push_back(rec(id));
                lines.push_back({id++, nullptr});
            }
            records.Insert(static_cast<int>(at), run.data(), n);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
            break;
        }
        case 2:
        case 3: {
            if (count == 0)
                break;
            const std::size_t at = next(count);
            const std::size_t n = 1 + next(std::min<std::size_t>(count - at, next(4) == 0 ? 2 * kChunk : 6));
            records.Erase(static_cast<int>(at), n);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                        model.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 4: { // slots: ranges, negative ranges, nil and pointers
            for (int k = 0; k < 50 && count > 0; ++k) {
                const std::size_t at = next(count);
                static const std::intptr_t values[] = {0, 1, 7, -5, INT32_MAX, INT32_MIN};
                TObject* value =
                    next(8) == 0 ? reinterpret_cast<TObject*>(&pointee) : reinterpret_cast<TObject*>(values[next(6)]);
                records.SetObject(static_cast<int>(at), value);
                model[at].slot = value;
            }
            break;
        }
        default:
            records.Append(rec(id));
            model.push_back({id++, nullptr});
            break;
        }
        check(step);
        if (HasFatalFailure())
            return;
    }
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(records[static_cast<int>(i)].Size, model[i].id) << i;
    records.Erase(0, model.size());
    EXPECT_EQ(records.Count(), 0);
    records.Append(rec(1));
    EXPECT_EQ(records[0].Size, 1u);
    EXPECT_EQ(records.Object(0), nullptr);
}

// ---- Files read whole into the store's own memory ----

void WriteWholeFile(const std::string& Path, const std::string& Text)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
}

// Texts of many lines: every kind of line break, CR LF pairs cut by the scan's 64-byte blocks and by the
// 1 MB reads, chunks of records ending exactly at the text's end, NUL bytes, a last line with and without
// a break, and random bytes thick with line breaks.
std::vector<std::string> FileTexts()
{
    std::string mixed;
    for (int i = 0; i < 9000; ++i) {
        static const char* const breaks[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
        mixed += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), '\0') + breaks[i % 4];
    }
    std::string blocks;
    for (int i = 0; i < 3000; ++i) // a CR at every place of a 64-byte block, an LF after it or not
        blocks += std::string(static_cast<std::size_t>(i % 67), 'b') + (i % 3 == 0 ? "\r" : "\r\n");
    std::string straddle((1 << 20) - 1, 'y');
    straddle += "\r\nafter the read's end\r";
    std::string lone((1 << 20) - 1, 'z');
    lone += "\rnext";
    std::string chunked;
    for (int i = 0; i < 4096 * 2; ++i)
        chunked += std::to_string(i) + "\r\n"; // the last chunk full, the text ending with a break
    std::string random;
    kovra_test::SeededRandom next(52);
    for (int i = 0; i < 300000; ++i)
        random += "a\r\n\0"[next(4)];
    return {mixed,
            blocks,
            straddle,
            lone,
            chunked,
            chunked + "x",
            random,
            "only",
            "\r\n\r\n",
            "\r",
            std::string(70000, 'w') + "\n\n"};
}

// The bytes a save of List writes.
std::string Saved(const TybEditList& List)
{
    TStringStream out("");
    List.SaveToStream(out);
    return out.DataString();
}

// The characters the store counts before a line (its line break counting 2) and the line it finds for a
// character, against the lines' own lengths: for lines across the text and at the chunks' edges, at the
// first character of each and at the LF of its line break. The lengths are read from Same, a store of the
// same lines, so that a text loaded is looked at before its lines are read.
void ExpectCharsOfTheLines(const TybEditList& list, const TybEditList& same)
{
    ASSERT_EQ(list.Count(), same.Count());
    std::vector<std::size_t> before{0};
    for (int i = 0; i < same.Count(); ++i)
        before.push_back(before.back() + same.LineText(i).size() + 2);
    const int count = list.Count();
    std::vector<int> lines{count};
    for (int i = 0; i < count; i += std::max(1, count / 200))
        lines.push_back(i);
    for (int edge = 4096; edge <= count; edge += 4096)
        lines.insert(lines.end(), {edge - 1, edge, std::min(edge + 1, count)});
    lines.push_back(count - 1);
    for (const int i : lines) {
        const auto at = static_cast<std::size_t>(i);
        ASSERT_EQ(list.CharsBefore(i), before[at]) << "line " << i;
        std::size_t start = 1;
        ASSERT_EQ(list.LineAtChar(before[at], start), i) << "line " << i;
        EXPECT_EQ(start, before[at]);
        if (i < count) {
            EXPECT_EQ(list.LineAtChar(before[at + 1] - 1, start), i) << "line " << i;
            EXPECT_EQ(start, before[at]);
        }
    }
}

TEST(TybEditList, LoadedFilesSplitAndEditAsAssignedTexts)
{
    kovra_test::TempFolder folder;
    const std::string path = folder / "loaded.txt";
    using Edit = std::function<void(TybEditList&)>;
    const Edit edits[] = {
        [](TybEditList& l) { l.Splice(l.Count() - 1, 0, 0, "typed "); },
        [](TybEditList& l) { l.SetStrings(l.Count() / 2, "a line put in the middle"); },
        [](TybEditList& l) { l.Splice(0, 0, std::min<std::size_t>(l.LineText(0).size(), 2), ""); },
        [](TybEditList& l) { l.Splice(0, l.LineText(0).size(), 0, "grown in its room"); },
        [](TybEditList& l) { l.Insert(std::min(l.Count(), 4096), "inserted at a chunk's edge"); },
        [](TybEditList& l) { l.DeleteLines(std::max(0, l.Count() - 5000), std::min(l.Count(), 3)); },
        [](TybEditList& l) { l.Delete(l.Count() - 1); },
        [](TybEditList& l) {
            l.EditLines(
                0, l.Count() - 1, [](int i, std::string_view) { return i % 3 == 0 ? 2 : kybLineKept; },
                [](int, std::string_view, char* out) { std::memcpy(out, "ab", 2); });
        },
        [](TybEditList& l) {
            l.EditLines(
                0, l.Count() - 1, [](int, std::string_view t) { return t.size() + 1; },
                [](int, std::string_view t, char* out) {
                    std::memcpy(out, t.data(), t.size());
                    out[t.size()] = '+';
                });
        },
    };
    int k = 0;
    for (const std::string& text : FileTexts()) {
        SCOPED_TRACE(k++);
        WriteWholeFile(path, text);
        TybEditList loaded;
        loaded.LoadFromFile(path);
        TybEditList assigned;
        assigned.SetText(text);
        assigned.SetLfLineEnds(loaded.LfLineEnds());
        ExpectCharsOfTheLines(loaded, assigned);
        ASSERT_EQ(LinesOf(loaded), LinesOf(assigned));
        for (const Edit& edit : edits) {
            edit(loaded);
            edit(assigned);
            ASSERT_EQ(LinesOf(loaded), LinesOf(assigned));
            ExpectCharsOfTheLines(loaded, assigned);
            ExpectCharsOfTheLines(assigned, loaded);
        }
        // Saved over the very file it was read from.
        loaded.SaveToFile(path);
        EXPECT_EQ(kovra_test::ReadFile(path), Saved(assigned));
    }
}

// The state scan's reads: lines many at a time, from chunks not cut yet as from cut ones, in order and from
// anywhere, and states set for many lines across chunks, kept through edits.
TEST(TybEditList, ManyLinesReadAndTheirRangesSetAtOnceAsOneByOne)
{
    kovra_test::TempFolder folder;
    const std::string path = folder / "loaded.txt";
    kovra_test::SeededRandom rnd(7);
    std::vector<std::string_view> texts(5000);
    std::vector<TybRange> ranges(5000);
    int k = 0;
    for (const std::string& text : FileTexts()) {
        SCOPED_TRACE(k++);
        WriteWholeFile(path, text);
        TybEditList loaded;
        loaded.LoadFromFile(path);
        TybEditList assigned;
        assigned.SetText(text);
        const int count = assigned.Count();
        ASSERT_EQ(loaded.Count(), count);
        int at = 0;
        for (int round = 0; round < 40; ++round) {
            // Mostly on from where the last read ended, as the state scan reads; now and then anywhere.
            if (round == 0 || rnd(4) == 0 || at >= count)
                at = rnd(count);
            const std::size_t n =
                loaded.LineTexts(at, 1 + static_cast<std::size_t>(rnd(static_cast<int>(texts.size()))), texts.data());
            ASSERT_GE(n, 1u);
            for (std::size_t j = 0; j < n; ++j) {
                ASSERT_EQ(texts[j], assigned.LineText(at + static_cast<int>(j))) << "line " << at + static_cast<int>(j);
                ranges[j] = static_cast<TybRange>(at + static_cast<int>(j)) * 3 + round;
            }
            loaded.SetLineRanges(at, ranges.data(), n);
            for (std::size_t j = 0; j < n; ++j)
                assigned.SetLineRange(at + static_cast<int>(j), ranges[j]);
            at += static_cast<int>(n);
        }
        loaded.Splice(count / 2, 0, 0, "typed");
        assigned.Splice(count / 2, 0, 0, "typed");
        loaded.Insert(count / 3, "put in");
        assigned.Insert(count / 3, "put in");
        ASSERT_EQ(LinesOf(loaded), LinesOf(assigned));
        for (int i = 0; i < assigned.Count(); ++i)
            ASSERT_EQ(loaded.LineRange(i), assigned.LineRange(i)) << "line " << i;
    }
}

// More distinct slot values than the records have codes for: each slot keeps its value, whether set by a
// cursor, many at a time or one by one, through splits and joins of its chunk; a cursor that finds no code
// left says so and sets nothing more, and a cleared store codes afresh.
TEST(TybLineRecords, SlotsKeepTheirValuesWhenTheCodesRunOut)
{
    constexpr int kChunk = static_cast<int>(TybLineRecords::kChunk);
    TybLineRecords records;
    std::vector<std::int32_t> model;
    const auto append = [&](int N) {
        for (int i = 0; i < N; ++i) {
            records.Append(TybLineRec{nullptr, 0, 0});
            model.push_back(0);
        }
    };
    const auto check = [&](const char* What) {
        ASSERT_EQ(records.Count(), static_cast<int>(model.size())) << What;
        for (std::size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(reinterpret_cast<std::intptr_t>(records.Object(static_cast<int>(i))), model[i])
                << What << " at " << i;
    };
    // Values that repeat in short cycles, as line states do: First, First + 1, ... First + Kinds - 1, again.
    const auto values = [](std::int32_t First, int Kinds, int N) {
        std::vector<std::int32_t> v;
        for (int i = 0; i < N; ++i)
            v.push_back(First + i % Kinds);
        return v;
    };
    append(3 * kChunk);
    ASSERT_TRUE(records.ReadyRanges(0, 2 * kChunk - 1));
    TybLineRecords::Cursor cursor(records);
    const std::vector<std::int32_t> first = values(-100, 200, kChunk);
    cursor.SetRanges(0, first.data(), first.size());
    EXPECT_FALSE(cursor.Missed());
    std::copy(first.begin(), first.end(), model.begin());
    const std::vector<std::int32_t> second = values(1 << 20, 100, kChunk); // codes left for 56 of them
    cursor.SetRanges(kChunk, second.data(), second.size());
    EXPECT_TRUE(cursor.Missed());
    EXPECT_FALSE(records.ReadyRanges(0, kChunk - 1));
    records.SetRanges(kChunk, second.data(), second.size());
    std::copy(second.begin(), second.end(), model.begin() + kChunk);
    check("set");
    for (const int at : {10, kChunk + 5, 2 * kChunk + 7, 2 * kChunk + 8}) {
        records.SetObject(at, reinterpret_cast<TObject*>(std::intptr_t{70000} + at));
        model[static_cast<std::size_t>(at)] = 70000 + at;
    }
    check("set one by one");
    const std::vector<TybLineRec> run(kChunk / 2 + 3, TybLineRec{nullptr, 0, 0});
    for (const int at : {kChunk / 2, kChunk + kChunk / 3}) {
        records.Insert(at, run.data(), run.size());
        model.insert(model.begin() + at, run.size(), 0);
        check("inserted");
    }
    records.Erase(kChunk / 4, 2 * kChunk);
    model.erase(model.begin() + kChunk / 4, model.begin() + kChunk / 4 + 2 * kChunk);
    check("erased");

    records.Clear();
    model.clear();
    append(kChunk);
    ASSERT_TRUE(records.ReadyRanges(0, kChunk - 1));
    TybLineRecords::Cursor fresh(records);
    const std::vector<std::int32_t> third = values(5, 255, kChunk);
    fresh.SetRanges(0, third.data(), third.size());
    EXPECT_FALSE(fresh.Missed());
    model = third;
    check("cleared");
}

// A chunk that takes the place of one that went starts with every slot nil, however its first slot is
// set, while a chunk given fresh memory starts so without clearing it; backing the columns changes none.
TEST(TybLineRecords, ANewChunkReadsNilSlotsWhereAnOldOneLeftCodes)
{
    constexpr int kChunk = static_cast<int>(TybLineRecords::kChunk);
    using Start = std::function<void(TybLineRecords&, int, std::int32_t)>;
    const Start starts[] = {
        [](TybLineRecords& r, int At, std::int32_t V) {
            r.SetObject(At, reinterpret_cast<TObject*>(std::intptr_t{V}));
        },
        [](TybLineRecords& r, int At, std::int32_t V) { r.SetRanges(At, &V, 1); },
        [](TybLineRecords& r, int At, std::int32_t V) {
            ASSERT_TRUE(r.ReadyRanges(At, At));
            TybLineRecords::Cursor(r).SetRanges(At, &V, 1);
        },
    };
    int k = 0;
    for (const Start& start : starts) {
        SCOPED_TRACE(k++);
        TybLineRecords records;
        for (int i = 0; i < 3 * kChunk; ++i)
            records.Append(TybLineRec{nullptr, 0, 0});
        const std::vector<std::int32_t> sevens(2 * kChunk, 7);
        records.SetRanges(kChunk, sevens.data(), sevens.size());
        records.Erase(kChunk, 2 * kChunk); // two chunks full of codes go
        for (int i = 0; i < 3 * kChunk; ++i)
            records.Append(TybLineRec{nullptr, 0, 0}); // two of them take their places, one is fresh
        records.BackSlots();
        for (const int at : {kChunk + 3, 2 * kChunk + 5, 3 * kChunk + 9})
            start(records, at, 9);
        std::size_t wrong = 0;
        for (int i = 0; i < records.Count(); ++i) {
            const bool set = i == kChunk + 3 || i == 2 * kChunk + 5 || i == 3 * kChunk + 9;
            wrong += records.Object(i) != reinterpret_cast<TObject*>(std::intptr_t{set ? 9 : 0});
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// Code columns of more than a large page, backed on a helper where there are several processors: slots set
// while it runs keep their values, and the records may be cleared, swapped or dropped meanwhile.
TEST(TybLineRecords, SlotsSetWhileTheirPagesAreBackedKeepTheirValues)
{
    constexpr std::size_t kRecords = core::TPageBlock::kLargePage + 10 * TybLineRecords::kChunk;
    std::vector<std::int32_t> values(kRecords);
    for (std::size_t i = 0; i < kRecords; ++i)
        values[i] = static_cast<std::int32_t>(i % 5);
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        auto records = std::make_unique<TybLineRecords>();
        for (std::size_t i = 0; i < kRecords; ++i)
            records->Append(TybLineRec{nullptr, 0, 0});
        records->BackSlots();
        records->SetRanges(0, values.data(), kRecords);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < kRecords; ++i)
            wrong += records->Object(static_cast<int>(i)) != reinterpret_cast<TObject*>(std::intptr_t{values[i]});
        EXPECT_EQ(wrong, 0u);
        records->BackSlots(); // again while the first may still run
        if (how == 0) {
            records->Clear();
            EXPECT_EQ(records->Count(), 0);
        } else if (how == 1) {
            TybLineRecords other;
            other.Swap(*records);
            EXPECT_EQ(other.Count(), static_cast<int>(kRecords));
            EXPECT_EQ(other.Object(7), reinterpret_cast<TObject*>(std::intptr_t{2}));
        }
        records.reset();
    }
}

// A line longer than the store takes is found in any chunk of records; the old text stays.
TEST(TybEditList, LoadingRefusesALineTooLongAnywhere)
{
    kovra_test::TempFolder folder;
    const std::string path = folder / "long.txt";
    // Three chunks of records of lines up to the limit, or with line Long one byte over it.
    const auto text = [](int Long) {
        std::string t;
        for (int i = 0; i < 3 * 4096; ++i)
            t += (i == Long     ? "123456789"
                  : i % 10 == 0 ? "12345678"
                                : "1234") +
                 std::string(i % 2 == 0 ? "\r\n" : "\n");
        return t;
    };
    const std::size_t previous = ybSetMaxLineSizeForTests(8);
    for (const int at : {-1, 0, 6000, 3 * 4096 - 1}) {
        TybEditList list;
        list.SetText("old");
        WriteWholeFile(path, text(at));
        if (at < 0) {
            list.LoadFromFile(path); // lines of exactly the limit are taken
            EXPECT_EQ(list.Count(), 3 * 4096);
            continue;
        }
        EXPECT_THROW(list.LoadFromFile(path), EListError) << at;
        EXPECT_EQ(LinesOf(list), Lines{"old"});
    }
    ybSetMaxLineSizeForTests(previous);
}

// Where the process keeps a file open or mapped: lines of /proc/self/maps and links of /proc/self/fd that
// name Path.
int HoldsOf(const std::string& Path)
{
    int n = 0;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        n += line.find(Path) != std::string::npos ? 1 : 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        n += std::filesystem::read_symlink(entry.path(), ec).string() == Path ? 1 : 0;
    }
    return n;
}

// Runs Body in a child process and returns its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& Body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(Body());
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Once the file is read, the text depends on nothing outside the process: another program opens the file
// for writing at once (an open that would wait fails at once instead), changes it in every way, and the
// lines stay as they were read; a save writes exactly them. On the system's memory file system too.
TEST(TybEditList, AnotherProgramChangesTheFileFreelyAfterItIsRead)
{
    kovra_test::TempFolder disk;
    std::vector<std::string> folders{disk.path()};
    std::string shm = "/dev/shm/kovra-XXXXXX";
    const bool memory = ::mkdtemp(shm.data()) != nullptr;
    if (memory)
        folders.push_back(shm);
    struct Change {
        const char* name;
        int flags;
        std::string write;
    };
    const Change changes[] = {
        {"appended", O_APPEND, "more lines\r\n"},
        {"emptied", O_TRUNC, ""},
        {"rewritten shorter", O_TRUNC, "another program's text\r\n"},
        {"overwritten in place", 0, std::string(100000, '#')},
    };
    const std::string text = FileTexts()[0];
    for (const std::string& folder : folders) {
        const std::string path = folder + "/shared.txt";
        for (const Change& change : changes) {
            SCOPED_TRACE(folder + ": " + change.name);
            WriteWholeFile(path, text);
            TybEditList list;
            list.LoadFromFile(path);
            EXPECT_EQ(HoldsOf(path), 0);
            const std::vector<std::string> read = LinesOf(list);
            const int code = InChild([&] {
                const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | change.flags);
                if (fd < 0)
                    return errno == EWOULDBLOCK ? 2 : 3;
                const auto n = static_cast<ssize_t>(change.write.size());
                return ::write(fd, change.write.data(), change.write.size()) == n && ::close(fd) == 0 ? 0 : 4;
            });
            ASSERT_EQ(code, 0) << "2: the writer would have had to wait";
            EXPECT_NE(kovra_test::ReadFile(path), text);
            EXPECT_EQ(LinesOf(list), read);
            list.Splice(0, 0, 0, "typed ");
            list.SaveToFile(path);
            TybEditList expected;
            expected.SetText(text);
            expected.SetLfLineEnds(list.LfLineEnds());
            expected.Splice(0, 0, 0, "typed ");
            EXPECT_EQ(kovra_test::ReadFile(path), Saved(expected));
        }
        // The file may also go while the text is open; a save makes it again.
        WriteWholeFile(path, text);
        TybEditList list;
        list.LoadFromFile(path);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        list.SaveToFile(path);
        TybEditList expected;
        expected.SetText(text);
        expected.SetLfLineEnds(list.LfLineEnds());
        EXPECT_EQ(kovra_test::ReadFile(path), Saved(expected));
    }
    if (memory)
        std::filesystem::remove_all(shm);
}

// A file larger than the memory the process may take fails to open with std::bad_alloc before anything
// changes: the old text stays and stays editable, and a file that fits opens after it.
TEST(TybEditList, AFileBeyondTheMemoryLimitFailsCleanly)
{
    kovra_test::TempFolder folder;
    const std::string big = folder / "big.txt", small = folder / "small.txt";
    WriteWholeFile(small, "small\r\nfile");
    {
        std::ofstream out(big, std::ios::binary);
    }
    std::error_code failed;
    std::filesystem::resize_file(big, std::uintmax_t{1} << 30, failed); // sparse: 1 GB of NUL bytes, one line
    if (failed)
        GTEST_SKIP() << "the file system holds no sparse file this large";
    const int code = InChild([&] {
        TybEditList list;
        list.SetText("old\r\ntext");
        kovra_test::AddressSpaceLimit limit(rlim_t{256} << 20);
        if (!limit.Set())
            return 77; // a sanitizer's reserved address space
        try {
            list.LoadFromFile(big);
            return 6;
        } catch (const std::bad_alloc&) {}
        if (LinesOf(list) != Lines{"old", "text"})
            return 7;
        list.Splice(1, 4, 0, " kept");
        list.LoadFromFile(small);
        limit.Lift();
        return LinesOf(list) == Lines{"small", "file"} ? 0 : 8;
    });
    if (code == 77)
        GTEST_SKIP() << "the process already reserves too much address space";
    EXPECT_EQ(code, 0);
}

} // namespace

// ---- The editor's answers to the hooks: line-start states, repaint requests, whole-text operations ----

#include "ToyHighlighter.h"
#include "editor/model/ybEditModel.h"

namespace {

struct Band {
    int first, last;
    friend bool operator==(const Band&, const Band&) = default;
};

// A model that records the text bands it is asked to repaint and counts change brackets.
class RecordingModel : public TybEditModel {
public:
    void InvalidateTextLines(int First, int Last) override { text.push_back({First, Last}); }
    void LinesChangedView() override { ++changed; }
    std::vector<Band> text;
    int changed = 0;
};

// Every line-start state as the model gives it (computing the ones not known yet).
std::vector<TybRange> RangesOf(TybEditModel& m)
{
    std::vector<TybRange> r;
    for (int i = 0; i < m.LineCount(); ++i)
        r.push_back(m.LineStartRange(i));
    return r;
}

// Every line-start state recomputed from scratch by a fresh highlighter.
std::vector<TybRange> ExpectedRanges(const TybEditList& list, TybRange neutral)
{
    ToyHighlighter h(neutral);
    std::vector<TybRange> r;
    h.ResetRange();
    for (int i = 0; i < list.Count(); ++i) {
        r.push_back(h.GetRange());
        h.SetLine(std::string(list.LineText(i)), i);
        h.NextToEol();
    }
    return r;
}

constexpr TybRange N = 1, C = ToyHighlighter::kComment;

TEST(TybEditModelLines, TypingTheCloseMarkRescansOnlyUntilAStoredStateMatches)
{
    RecordingModel m;
    m.SetAllText("/*\r\na\r\nb\r\nc\r\nd\r\ne\r\n/*\r\nf\r\ng\r\n*/\r\nh");
    ToyHighlighter h;
    m.SetHighLighter(&h);
    EXPECT_EQ(RangesOf(m), (std::vector<TybRange>{N, C, C, C, C, C, C, C, C, C, N}));

    h.scanned.clear();
    m.text.clear();
    m.Lines().SetStrings(4, "d */");
    EXPECT_EQ(h.scanned, (std::vector<int>{4, 5, 6})); // stops at line 7, whose stored state matches
    EXPECT_EQ(m.text, (std::vector<Band>{{5, 7}}));
    EXPECT_EQ(RangesOf(m), ExpectedRanges(m.Lines(), N));

    h.scanned.clear();
    m.text.clear();
    m.Lines().SetStrings(8, "gg"); // changes no state: one line scanned, one line repainted
    EXPECT_EQ(h.scanned, (std::vector<int>{8}));
    EXPECT_EQ(m.text, (std::vector<Band>{{9, 9}}));
}

TEST(TybEditModelLines, LoadingScansNothingAndReadingScansEachLineOnce)
{
    RecordingModel m;
    ToyHighlighter h;
    m.SetHighLighter(&h);
    h.scanned.clear();
    m.text.clear();
    m.changed = 0;
    TStringStream stream("a /*\r\nb\r\nc */\r\nd\r\ne");
    m.Lines().LoadFromStream(stream);
    EXPECT_TRUE(h.scanned.empty());
    EXPECT_TRUE(m.text.empty()); // no per-line repaint from OnAdded
    EXPECT_EQ(RangesOf(m), (std::vector<TybRange>{N, C, C, N, N}));
    EXPECT_EQ(h.scanned, (std::vector<int>{0, 1, 2, 3})); // the last line's end state is never needed
    EXPECT_EQ(m.changed, 1);
}

TEST(TybEditModelLines, DirectInsertBringsTheFollowingLinesUpToDate)
{
    // With a neutral state of 0 the fresh nil slot of the inserted line equals the state before it; the
    // rescan must still go through the inserted line.
    for (TybRange neutral : {TybRange{0}, TybRange{1}}) {
        TybEditModel m;
        m.SetAllText("a\r\nb\r\nc");
        ToyHighlighter h(neutral);
        m.SetHighLighter(&h);
        m.Lines().Insert(1, "/*");
        EXPECT_EQ(RangesOf(m), ExpectedRanges(m.Lines(), neutral)) << neutral;
        m.Lines().Insert(0, "x */"); // closes nothing: first line inserted at the top
        EXPECT_EQ(RangesOf(m), ExpectedRanges(m.Lines(), neutral)) << neutral;
        m.Lines().Delete(2); // the opening line goes
        EXPECT_EQ(RangesOf(m), ExpectedRanges(m.Lines(), neutral)) << neutral;
        m.Lines().Add("/*");
        m.Lines().Add("z");
        EXPECT_EQ(RangesOf(m), ExpectedRanges(m.Lines(), neutral)) << neutral;
    }
}

TEST(TybEditModelLines, RandomEditsKeepEveryStateRight)
{
    TybEditModel m;
    ToyHighlighter h(0);
    m.SetHighLighter(&h);
    const char* pieces[] = {"/*", "*/", "x", "", "a/*b", "c*/d"};
    unsigned seed = 12345;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 400; ++step) {
        const int count = m.LineCount();
        const std::string s = pieces[next(6)];
        switch (next(4)) {
        case 0: m.Lines().Insert(static_cast<int>(next(static_cast<unsigned>(count) + 1)), s); break;
        case 1: m.Lines().SetStrings(static_cast<int>(next(static_cast<unsigned>(count))), s); break;
        case 2: m.Lines().Delete(static_cast<int>(next(static_cast<unsigned>(count)))); break;
        default: m.Lines().Add(s); break;
        }
        ASSERT_EQ(RangesOf(m), ExpectedRanges(m.Lines(), 0)) << "step " << step;
    }
}

TEST(TybEditModelLines, ChangesInsideOneUpdateEndInOneChangeReport)
{
    RecordingModel m;
    m.SetAllText("a\r\nb");
    m.changed = 0;
    m.Lines().BeginUpdate();
    m.Lines().SetStrings(0, "x");
    m.Lines().Insert(1, "y");
    m.Lines().Delete(2);
    EXPECT_EQ(m.changed, 0);
    EXPECT_TRUE(m.LinesChanging());
    m.Lines().EndUpdate();
    EXPECT_EQ(m.changed, 1);
    EXPECT_FALSE(m.LinesChanging());
}

TEST(TybEditModelLines, WholeTextOperations)
{
    TybEditModel m;
    m.SetAllText("a\r\nb");
    m.Lines().Add("c");
    m.ReplaceSelection("z"); // leaves an undo record
    ASSERT_TRUE(m.CanUndo());
    m.SetModified(false);
    m.SetAllText("");
    EXPECT_EQ(m.LineCount(), 1);
    EXPECT_EQ(m.GetAllText(), "\r\n");
    EXPECT_FALSE(m.CanUndo());
    EXPECT_TRUE(m.Modified()); // a content change through SetAllText must not skip the save question

    m.SetModified(false);
    m.SetAllText("a\r\n\r\n");
    EXPECT_EQ(m.LineCount(), 2);
    m.SetModified(false);
    m.SetCurrentLine("new");
    EXPECT_EQ(m.GetCurrentLine(), "new");
    EXPECT_TRUE(m.Modified());
    EXPECT_FALSE(m.CanUndo());

    // The store's own load keeps the text unmodified for the caller to decide.
    m.SetModified(false);
    TStringStream stream("x");
    m.Lines().LoadFromStream(stream);
    EXPECT_FALSE(m.Modified());

    // Lines can be assigned at any time; nothing is dropped.
    TStringList source;
    source.Add("1");
    source.Add("2");
    m.SetLines(source);
    EXPECT_EQ(m.GetAllText(), "1\r\n2\r\n");
    m.ClearAll();
    EXPECT_EQ(m.GetAllText(), "\r\n");
}

} // namespace

TEST(TybEditList, SavingKeepsTheLineEndsOfTheLoadedText)
{
    // The first line end decides: a bare LF is kept, anything else (and no line end at all) saves CR LF.
    // The store always holds a line, so an empty file saves as one empty line; a plain list saves nothing.
    struct Row {
        std::string loaded, saved, storeSaved;
    };
    const std::string longLine((1 << 20) + 300, 'x'); // the first line end past the first 1 MB read
    const Row rows[] = {
        {"a\nb\n", "a\nb\n", "a\nb\n"},
        {"a\nb", "a\nb\n", "a\nb\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\nb\r\nc\rd", "a\nb\nc\nd\n", "a\nb\nc\nd\n"},
        {"a\r\nb\nc\n", "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"a\rb\nc", "a\r\nb\r\nc\r\n", "a\r\nb\r\nc\r\n"},
        {"\n\n", "\n\n", "\n\n"},
        {"abc", "abc\r\n", "abc\r\n"},
        {"", "", "\r\n"},
        {longLine + "\nb", longLine + "\nb\n", longLine + "\nb\n"},
        {longLine + "\r\nb", longLine + "\r\nb\r\n", longLine + "\r\nb\r\n"},
        // The first line end across the load's blocks of 64 bytes, or at the end of one.
        {std::string(63, 'x') + "\r\nb", std::string(63, 'x') + "\r\nb\r\n", std::string(63, 'x') + "\r\nb\r\n"},
        {std::string(63, 'x') + "\nb\r", std::string(63, 'x') + "\nb\n", std::string(63, 'x') + "\nb\n"},
        {std::string(127, 'x') + "\rb\n", std::string(127, 'x') + "\r\nb\r\n", std::string(127, 'x') + "\r\nb\r\n"},
    };
    kovra_test::TempFolder folder;
    const std::string in = folder / "in.txt", out = folder / "out.txt";
    int k = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(k++);
        WriteWholeFile(in, row.loaded);
        const auto check = [&](TStrings& list, const std::string& saved) {
            TStringStream stream(row.loaded);
            list.LoadFromStream(stream);
            TStringStream written;
            list.SaveToStream(written);
            EXPECT_EQ(written.DataString(), saved);
            list.LoadFromFile(in);
            list.SaveToFile(out);
            EXPECT_EQ(kovra_test::ReadFile(out), saved);
        };
        TStringList plain;
        check(plain, row.saved);
        TybEditList store;
        check(store, row.storeSaved);
    }
}

TEST(TybEditList, EditsKeepTheLoadedLineEndsAndANewTextForgetsThem)
{
    using Change = std::function<void(TybEditList&)>;
    struct Row {
        Change change;
        bool lf;
    };
    const Row rows[] = {
        {[](TybEditList& l) { l.Splice(0, 0, 0, "typed "); }, true},
        {[](TybEditList& l) { l.Insert(1, "inserted"); }, true},
        {[](TybEditList& l) { l.SetStrings(0, "put"); }, true},
        {[](TybEditList& l) { l.DeleteLines(0, l.Count()); }, true},
        {[](TybEditList& l) { l.Delete(0); }, true},
        {[](TybEditList& l) { l.SetText("new\nlines\n"); }, false},
        {[](TybEditList& l) { l.Clear(); }, false},
        {[](TybEditList& l) {
             TStringList other;
             other.Add("assigned");
             l.Assign(other);
         },
         false},
    };
    int k = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(k++);
        TybEditList list;
        TStringStream in("one\ntwo\n");
        list.LoadFromStream(in);
        row.change(list);
        TStringStream out;
        list.SaveToStream(out);
        std::string expected;
        for (int i = 0; i < list.Count(); ++i)
            expected += std::string(list.LineText(i)) + (row.lf ? "\n" : "\r\n");
        EXPECT_EQ(out.DataString(), expected);
        EXPECT_EQ(list.LfLineEnds(), row.lf);
    }

    // A load that fails keeps the text and its line ends.
    TybEditList list;
    TStringStream in("one\ntwo\n");
    list.LoadFromStream(in);
    FailingStream failing;
    EXPECT_THROW(list.LoadFromStream(failing), EReadError);
    EXPECT_TRUE(list.LfLineEnds());
}
