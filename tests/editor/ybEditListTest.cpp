// Tests of the line store: hooks, the empty-document invariant, bulk updates and whole-text assignment.
#include "editor/ybEditList.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const TybEditList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.LineText(i));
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
    list.OnInserted = [&](int i) { seen.push_back(list.LineText(i)); };
    list.OnPut = [&](int i) { seen.push_back(list.LineText(i)); };
    list.Insert(1, "b");
    list.SetStrings(2, "C");
    EXPECT_EQ(seen, (Lines{"b", "C"}));
    EXPECT_EQ(LinesOf(list), (Lines{"a", "b", "C"}));
    EXPECT_EQ(list.LineRange(1), 0); // inserted lines start with a nil slot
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

} // namespace
