// Paged record files shared by real processes (the xpfwork helper): concurrent writers, racing openers,
// record locks between processes, and writers killed at every write step and at random moments. After each
// round a fresh process must find exactly the records the writers reported, in whole chains.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "script/tavPagedFile.h"
#include "strings/tavStrings.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A running xpfwork: its output pipe (and input pipe when asked for).
struct Child {
    pid_t pid = -1;
    int out = -1;
    int in = -1;
};

Child Start(const std::vector<std::string>& args, bool withInput = false)
{
    std::vector<std::string> all{KOVRA_XPFWORK};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], in[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || (withInput && pipe2(in, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (withInput)
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    Child c;
    const int rc = posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (withInput)
        ::close(in[0]);
    if (rc != 0)
        throw std::runtime_error("spawn");
    c.out = out[0];
    c.in = in[1];
    return c;
}

// Reads one line (without its line break); nullopt at the end of the output.
std::optional<std::string> ReadLine(const Child& c)
{
    std::string line;
    char ch = 0;
    for (;;) {
        const ssize_t n = ::read(c.out, &ch, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        if (ch == '\n')
            return line;
        line += ch;
    }
}

std::vector<std::string> Finish(Child& c, int* status = nullptr)
{
    std::vector<std::string> lines;
    while (auto line = ReadLine(c))
        lines.push_back(*line);
    ::close(c.out);
    if (c.in >= 0)
        ::close(c.in);
    int st = 0;
    waitpid(c.pid, &st, 0);
    if (status)
        *status = st;
    return lines;
}

std::vector<std::string> RunWork(const std::vector<std::string>& args)
{
    Child c = Start(args);
    return Finish(c);
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// What a fresh process finds: the records by key, and whether the pages and locks are sound.
struct Found {
    std::map<std::string, std::string> records;
    std::string user, pages, locked;
    std::string output;
};

Found CheckFile(const std::string& name)
{
    Found f;
    const std::vector<std::string> lines = RunWork({"check", name});
    f.output = Join(lines);
    for (const std::string& l : lines) {
        if (StartsWith(l, "record ")) {
            const std::string text = l.substr(7);
            f.records[GetAttribute(text, "k")] = text;
        } else if (StartsWith(l, "user ")) {
            f.user = l;
        } else if (StartsWith(l, "pages ")) {
            f.pages = l;
        } else if (StartsWith(l, "locked ")) {
            f.locked = l;
        }
    }
    return f;
}

// The records a writer's report says it left: done operations applied to Model; the operation it began
// and did not finish, if any, is returned.
struct Pending {
    std::string op, key, text;
};

std::optional<Pending> Apply(const std::vector<std::string>& lines, std::map<std::string, std::string>& model)
{
    std::optional<Pending> pending;
    for (const std::string& l : lines) {
        if (StartsWith(l, "begin ")) {
            Pending p;
            const std::size_t a = l.find(' ', 6);
            p.op = l.substr(6, a - 6);
            const std::size_t b = l.find(' ', a + 1);
            p.key = l.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            if (b != std::string::npos)
                p.text = l.substr(b + 1);
            pending = p;
        } else if (StartsWith(l, "done ") && pending) {
            if (pending->op == "delete")
                model.erase(pending->key);
            else
                model[pending->key] = pending->text;
            pending.reset();
        }
    }
    return pending;
}

class PagedProcessTest : public ::testing::Test {
protected:
    kovra_test::TempFolder folder;
    fs::path dir = folder.path();
    std::string name;

    void SetUp() override
    {
        name = (dir / "data.xpf").string();
        TtavPagedFile().New(name, 64, "alice", "secret1");
    }

    bool Leftovers() const
    {
        return fs::exists(TtavPagedFile::UsersFileName(name)) || fs::exists(TtavPagedFile::JournalFileName(name));
    }
};

TEST_F(PagedProcessTest, FourWritersFiftyRounds)
{
    std::map<std::string, std::string> model;
    for (int round = 0; round < 50; ++round) {
        std::vector<Child> writers;
        for (int id = 1; id <= 4; ++id)
            writers.push_back(Start({"writer", name, std::to_string(id), std::to_string(round * 10 + id), "12"}));
        for (Child& w : writers) {
            int status = 0;
            const std::vector<std::string> lines = Finish(w, &status);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Join(lines);
            EXPECT_FALSE(Apply(lines, model)) << Join(lines);
        }
        const Found found = CheckFile(name);
        ASSERT_EQ(found.pages, "pages ok") << "round " << round;
        ASSERT_EQ(found.records, model) << "round " << round << "\n" << found.output;
        ASSERT_EQ(found.locked, "locked " + std::to_string(model.size()));
        ASSERT_FALSE(Leftovers()) << "round " << round;
    }
}

TEST_F(PagedProcessTest, RacingFirstOpenersGetDistinctNumbers)
{
    for (int round = 0; round < 5; ++round) {
        std::vector<Child> openers;
        for (int i = 0; i < 4; ++i)
            openers.push_back(Start({"race", name}, true));
        // All four hold the file open at once: each has reported its number before any lets go.
        std::set<std::string> users;
        for (Child& c : openers)
            users.insert(ReadLine(c).value_or("nothing"));
        for (Child& c : openers) {
            ::close(c.in);
            c.in = -1;
            EXPECT_TRUE(Finish(c).empty());
        }
        EXPECT_EQ(users, (std::set<std::string>{"user 2", "user 3", "user 4", "user 5"}));
        EXPECT_FALSE(Leftovers());
    }
}

TEST_F(PagedProcessTest, RecordLocksBetweenProcesses)
{
    {
        TtavPagedFile f;
        f.Open(name, "alice", "secret1");
        f.AppendRecord("a=\"1\"");
        f.AppendRecord("a=\"2\"");
    }
    Child holder = Start({"hold", name}, true);
    EXPECT_EQ(ReadLine(holder), "locked 2");
    EXPECT_EQ(RunWork({"select", name, "1"}),
              (std::vector<std::string>{"error Record locked by another user. Can not read."}));
    EXPECT_EQ(RunWork({"select", name, "0"}), (std::vector<std::string>{"selected 2"}));
    ::close(holder.in);
    holder.in = -1;
    EXPECT_EQ(Finish(holder), (std::vector<std::string>{"closed"}));
    EXPECT_EQ(RunWork({"select", name, "1"}), (std::vector<std::string>{"selected 2"}));
    EXPECT_FALSE(Leftovers());
}

// A writer killed right after its n-th write step, for every n of each kind of change: the change is there
// whole or not at all, the pages are sound, and the dead user's slot and locks are free.
TEST_F(PagedProcessTest, KilledAfterEveryWriteStep)
{
    const std::string b(150, 'b');
    const std::map<std::string, std::vector<std::string>> done = {
        {"append", {std::string(130, 'n'), b, "three"}},
        {"grow", {std::string(200, 'g'), "three"}},
        {"shrink", {"s", "three"}},
        {"delete", {"three"}},
    };
    for (const auto& [op, after] : done) {
        for (int step = 1;; ++step) {
            TtavPagedFile().New(name, 64, "alice", "secret1");
            {
                TtavPagedFile f;
                f.Open(name, "alice", "secret1");
                f.AppendRecord("one");
                f.AppendRecord(b);
                f.AppendRecord("three");
                f.Select("", true);
                f.DeleteRecord(0); // page 1 is free again, so an append takes it first
            }
            int status = 0;
            Child c = Start({"one", name, op, std::to_string(step)});
            const std::vector<std::string> lines = Finish(c, &status);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            ASSERT_TRUE(killed || lines == std::vector<std::string>{"done"}) << op << " " << step << Join(lines);
            TtavPagedFile g;
            g.Open(name, "alice", "secret1");
            EXPECT_EQ(g.UserNumber(), 2); // the dead user's slot is free again
            g.Select("", true);           // and so are its record locks
            std::vector<std::string> texts;
            for (int i = 0; i < g.Count(); ++i)
                texts.push_back(g.GetRecord(i));
            g.Close();
            const Found found = CheckFile(name);
            EXPECT_EQ(found.pages, "pages ok") << op << " " << step;
            if (!killed) {
                EXPECT_EQ(texts, after) << op;
                break;
            }
            // Page order: an append's first page is page 1, before the others.
            std::vector<std::string> sortedAfter = after, sortedTexts = texts;
            std::sort(sortedAfter.begin(), sortedAfter.end());
            std::sort(sortedTexts.begin(), sortedTexts.end());
            EXPECT_TRUE(texts == (std::vector<std::string>{b, "three"}) || sortedTexts == sortedAfter)
                << op << " " << step << ": " << Join(texts);
            EXPECT_FALSE(Leftovers()) << op << " " << step;
            ASSERT_LT(step, 100);
        }
    }
}

// A stream of changes killed at a moment picked by the seed, 50 rounds on one file: every change reported
// done is there with its last content, the one in flight is whole or absent, the pages are sound.
TEST_F(PagedProcessTest, KilledAtRandomMoments)
{
    std::map<std::string, std::string> model;
    std::mt19937 random(2024);
    for (int round = 0; round < 50; ++round) {
        // Even rounds stop right after a write step, odd ones as soon as the helper has reported a line of its
        // stream (a change begun or done), wherever it has got to by then: both picked by the seed.
        const bool byStep = round % 2 == 0;
        std::vector<std::string> args{"writer", name, "7", std::to_string(1000 + round), "400"};
        const unsigned pick = random();
        if (byStep)
            args.push_back(std::to_string(1 + pick % 500));
        Child c = Start(args);
        const std::optional<std::string> first = ReadLine(c);
        ASSERT_TRUE(first && StartsWith(*first, "user ")) << (first ? *first : "");
        std::vector<std::string> lines;
        if (!byStep) {
            const std::size_t killAfter = 1 + pick % 120;
            while (lines.size() < killAfter)
                if (const std::optional<std::string> line = ReadLine(c))
                    lines.push_back(*line);
                else
                    break;
            ::kill(c.pid, SIGKILL);
        }
        int status = 0;
        for (const std::string& line : Finish(c, &status))
            lines.push_back(line);
        const std::optional<Pending> pending = Apply(lines, model);
        const Found found = CheckFile(name);
        ASSERT_EQ(found.pages, "pages ok") << "round " << round;
        ASSERT_EQ(found.user, "user 2");
        ASSERT_FALSE(Leftovers());
        std::map<std::string, std::string> withPending = model;
        if (pending) {
            if (pending->op == "delete")
                withPending.erase(pending->key);
            else
                withPending[pending->key] = pending->text;
        }
        if (byStep) {
            ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round; // killed inside the stream
        }
        ASSERT_TRUE(found.records == model || found.records == withPending) << "round " << round << "\n"
                                                                            << Join(lines) << "found:\n"
                                                                            << found.output;
        ASSERT_EQ(found.locked, "locked " + std::to_string(found.records.size()));
        model = found.records;
    }
}

} // namespace
