// xpfwork: opens a paged record file as user "alice" / "secret1" and works on it, printing each step as it
// completes (stdout is flushed line by line), so a test that kills it knows what was done. The process tests
// run several of these at once.
//
//   xpfwork writer FILE ID SEED OPS [KILLSTEP]  a seeded stream of OPS operations on the records of writer ID:
//                                                "begin append|update KEY TEXT", "begin delete KEY", then
//                                                "done ..." once the operation returned; a lock-select of its
//                                                own records prints "selected N"
//   xpfwork one FILE append|grow|shrink|delete KILLSTEP
//                                                one change of the first record (append: a new one of 130
//                                                bytes); "done" when it returned
//   xpfwork check FILE                           "user N", "record TEXT" for each record, "pages ok" or
//                                                "pages bad: WHY", then "locked N" from a lock-select of all
//   xpfwork select FILE LOCK                     "selected N" or "error MESSAGE"
//   xpfwork hold FILE                            lock-selects all ("locked N"), keeps the file open until
//                                                its input ends, then "closed"
//   xpfwork race FILE                            "user N", keeps the file open until its input ends
// KILLSTEP n > 0 stops the process with SIGKILL right after the n-th write step of its changes. Errors print
// "error MESSAGE" and exit with 1.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"
#include "script/tavPagedFile.h"
#include "strings/tavStrings.h"

namespace {

int killStep = 0;

void Say(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ArmKill(int step)
{
    killStep = step;
    if (step <= 0)
        return;
    TtavPagedFile::WriteStepHook = [] {
        if (--killStep == 0)
            std::raise(SIGKILL);
    };
}

void Open(TtavPagedFile& f, const std::string& name) { f.Open(name, "alice", "secret1"); }

// A value of Length characters: letters, digits, blanks and code-page letters from 192 up, never a quote.
std::string Value(std::mt19937& random, int length)
{
    static const std::string chars = [] {
        std::string c = "abcdefghijklmnopqrstuvwxyz0123456789 ";
        for (int b = 192; b < 256; b += 7)
            c += static_cast<char>(b);
        return c;
    }();
    std::string v;
    for (int i = 0; i < length; ++i)
        v += chars[random() % chars.size()];
    return v;
}

// Record texts of 1 to 5 pages of 64 bytes.
std::string Record(std::mt19937& random, const std::string& id, const std::string& key)
{
    const int length = static_cast<int>(random() % 170);
    return "w=\"" + id + "\" k=\"" + key + "\" v=\"" + Value(random, length) + "\"";
}

int Writer(const std::string& name, const std::string& id, unsigned seed, int ops)
{
    std::mt19937 random(seed);
    TtavPagedFile f;
    Open(f, name);
    Say("user " + std::to_string(f.UserNumber()));
    const std::string filter = ">w.get '" + id + "' =";
    f.Select(filter, true);
    Say("selected " + std::to_string(f.Count()));
    for (int n = 0; n < ops; ++n) {
        const unsigned pick = random() % 8;
        if (pick < 3 || f.Count() == 0) {
            const std::string key = id + "-" + std::to_string(seed) + "-" + std::to_string(n);
            const std::string text = Record(random, id, key);
            Say("begin append " + key + " " + text);
            f.AppendRecord(text);
            Say("done append " + key);
        } else if (pick == 3) {
            f.Select(filter, true);
            Say("selected " + std::to_string(f.Count()));
        } else if (pick < 7) {
            const int at = static_cast<int>(random() % static_cast<unsigned>(f.Count()));
            const std::string key = GetAttribute(f.GetRecord(at), "k");
            const std::string text = Record(random, id, key);
            Say("begin update " + key + " " + text);
            f.UpdateRecord(at, text);
            Say("done update " + key);
        } else {
            const int at = static_cast<int>(random() % static_cast<unsigned>(f.Count()));
            const std::string key = GetAttribute(f.GetRecord(at), "k");
            Say("begin delete " + key);
            f.DeleteRecord(at);
            Say("done delete " + key);
        }
    }
    f.Close();
    return 0;
}

int One(const std::string& name, const std::string& op)
{
    TtavPagedFile f;
    Open(f, name);
    f.Select("", true);
    ArmKill(killStep);
    if (op == "append")
        f.AppendRecord(std::string(130, 'n'));
    else if (op == "grow")
        f.UpdateRecord(0, std::string(200, 'g'));
    else if (op == "shrink")
        f.UpdateRecord(0, "s");
    else if (op == "delete")
        f.DeleteRecord(0);
    else
        throw EtavPageError("unknown change " + op);
    Say("done");
    return 0;
}

// Every used page in exactly one chain that starts at a first page; free pages blank.
std::string CheckPages(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string b = ss.str();
    if (b.size() < 12)
        return "no page 0";
    const auto u32 = [&](std::size_t at) {
        return std::uint32_t(static_cast<unsigned char>(b[at])) |
               std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8 |
               std::uint32_t(static_cast<unsigned char>(b[at + 2])) << 16 |
               std::uint32_t(static_cast<unsigned char>(b[at + 3])) << 24;
    };
    const std::size_t p = u32(4);
    if (p < 64 || b.size() % p != 0)
        return "size " + std::to_string(b.size()) + " is no whole number of pages";
    const std::size_t pages = b.size() / p;
    std::vector<int> seen(pages, 0);
    const std::string blank = std::string(12, '\0') + std::string(p - 12, ' ');
    for (std::size_t i = 1; i < pages; ++i) {
        const std::size_t at = i * p;
        if (b[at] == 0) {
            if (b.compare(at, p, blank) != 0)
                return "free page " + std::to_string(at) + " not blank";
            continue;
        }
        if (b[at + 1] == 0)
            continue;
        for (std::size_t page = i, steps = 0;; ++steps) {
            if (steps >= pages)
                return "loop from " + std::to_string(at);
            if (b[page * p] != 1 || (page != i && b[page * p + 1] != 0))
                return "bad header at " + std::to_string(page * p);
            ++seen[page];
            const std::size_t next = u32(page * p + 4);
            if (next == 0)
                break;
            if (next % p != 0 || next / p >= pages || next < p)
                return "bad next at " + std::to_string(page * p);
            page = next / p;
        }
    }
    for (std::size_t i = 1; i < pages; ++i) {
        if (b[i * p] != 0 && seen[i] != 1)
            return "used page " + std::to_string(i * p) + " in " + std::to_string(seen[i]) + " chains";
    }
    return {};
}

int Check(const std::string& name)
{
    TtavPagedFile f;
    Open(f, name);
    Say("user " + std::to_string(f.UserNumber()));
    f.Select("", false);
    for (int i = 0; i < f.Count(); ++i)
        Say("record " + f.GetRecord(i));
    const std::string why = CheckPages(name);
    Say(why.empty() ? "pages ok" : "pages bad: " + why);
    f.Select("", true);
    Say("locked " + std::to_string(f.Count()));
    f.Close();
    return 0;
}

int Run(const std::vector<std::string>& a)
{
    const std::string& mode = a[0];
    if (mode == "writer" && (a.size() == 5 || a.size() == 6)) {
        if (a.size() == 6)
            ArmKill(StrToInt(a[5]));
        return Writer(a[1], a[2], static_cast<unsigned>(StrToInt(a[3])), StrToInt(a[4]));
    }
    if (mode == "one" && a.size() == 4) {
        killStep = StrToInt(a[3]);
        return One(a[1], a[2]);
    }
    if (mode == "check" && a.size() == 2)
        return Check(a[1]);
    if (mode == "select" && a.size() == 3) {
        TtavPagedFile f;
        Open(f, a[1]);
        f.Select("", a[2] == "1");
        Say("selected " + std::to_string(f.Count()));
        return 0;
    }
    if (mode == "hold" && a.size() == 2) {
        TtavPagedFile f;
        Open(f, a[1]);
        f.Select("", true);
        Say("locked " + std::to_string(f.Count()));
        char c = 0;
        while (::read(0, &c, 1) > 0) {}
        f.Close();
        Say("closed");
        return 0;
    }
    if (mode == "race" && a.size() == 2) {
        TtavPagedFile f;
        Open(f, a[1]);
        Say("user " + std::to_string(f.UserNumber()));
        char c = 0;
        while (::read(0, &c, 1) > 0) {}
        return 0;
    }
    Say("error usage: see the head of xpfwork.cpp");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        Say("error usage: see the head of xpfwork.cpp");
        return 2;
    }
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Exception& e) {
        Say("error " + e.Message());
    }
    return 1;
}
