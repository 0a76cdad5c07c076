// How far past its deadline a script run goes when the deadline falls inside a long word: each word runs
// twice without a deadline (word_ms: its own time the second time; setup_ms: the atoms before it, up to
// a mark the host stamps), then three times with the run's time limit set a fifth, two fifths and three
// fifths of the way into the word, so that the deadline falls in each of its phases (reading, building,
// writing). The counter overrun_ms is the most wall time from a deadline to the end of its run (which
// ends with the time-out error, or without one when the word never looks at the deadline); a run whose
// deadline fell before the mark is run again with a later one (tried_again), and ended_early counts runs
// whose word was quicker that time and ended before the deadline. The manual time is the whole run's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "script/tavPagedFile.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Inputs {
    std::string words, otherWords, lines, text, base64, html, record, braces;
    fs::path dir;
    std::string xml, xpf, old, records;

    Inputs()
    {
        std::mt19937 rng(5);
        const auto word = [&rng] {
            std::string w = "w";
            for (int k = 0; k < 6; ++k)
                w += "aBcDeFgHiJ"[rng() % 10];
            return w;
        };
        for (int i = 0; i < 3000000; ++i) {
            words += word() + " ";
            otherWords += word() + " ";
            lines += word() + ",x\r\n";
            record += "f" + std::to_string(i) + "=\"v\" ";
            braces += "{begin:b}x{end:b} {a}{b} ";
        }
        text.assign(std::size_t{128} << 20, 'a');
        for (std::size_t i = 0; i < text.size(); i += 7)
            text[i] = 'b';
        base64 = Base64Encode(text);
        for (int i = 0; i < 3000000; ++i)
            html += "<P CLASS=\"X\">Text " + std::to_string(i) + "</P>";
        dir = fs::path(kovra_bench::RunFile("timeout"));
        fs::remove_all(dir);
        fs::create_directories(dir);
        xml = (dir / "big.xml").string();
        xpf = (dir / "big.xpf").string();
        old = (dir / "old.txt").string();
        records = (dir / "r.txt").string();
        std::ofstream(old) << "old";
        {
            std::ofstream out(xml, std::ios::binary);
            out << "<list>";
            for (int i = 0; i < 1500000; ++i)
                out << "<item n=\"" << i % 977 << "\">value " << i << "</item>\r\n";
            out << "</list>";
        }
        {
            std::ofstream out(records, std::ios::binary);
            for (int i = 0; i < 2000000; ++i)
                out << "key" << i << "=n=\"" << i % 977 << "\" name=\"value " << i << "\"\r\n";
        }
        TtavPagedFile().New(xpf, 64, "alice", "secret1");
        const std::uint32_t key = StringHash("alice"), c1 = StringHash("secret1"), c2 = StringHash("quellmat");
        std::ofstream out(xpf, std::ios::binary | std::ios::app);
        for (int i = 0; i < 2000000; ++i) {
            std::string page(64, ' ');
            std::fill(page.begin(), page.begin() + 12, '\0');
            page[0] = page[1] = 1;
            const std::string stored = EncryptToBase64("n=\"" + std::to_string(i % 977) + "\"", key, c1, c2);
            page.replace(12, stored.size(), stored);
            out << page;
        }
    }
    ~Inputs() { fs::remove_all(dir); }
};

const Inputs& TheInputs()
{
    static const Inputs inputs;
    return inputs;
}

struct Word {
    const char* name;
    std::string setup, word;
};

const std::vector<Word>& Words()
{
    static const std::vector<Word> words = [] {
        const Inputs& in = TheInputs();
        const std::string open = "'" + in.xpf + "' 'alice' 'secret1' &f.open ";
        const std::string xml = "'" + in.xml + "' ";
        const std::string old = "'" + in.old + "' ";
        const std::string records = "'" + in.dir.string() + "' dsobase ";
        return std::vector<Word>{
            {"set.sort", ">words.get", "set.sort"},
            {"set.union", ">words.get >other.get", "set.union"},
            {"set.exclude", ">words.get >other.get", "set.exclude"},
            {"set.sortlines", ">lines.get", "set.sortlines"},
            {"set.split", ">lines.get ','", "set.split"},
            {"set.cntline", ">lines.get", "set.cntline"},
            {"decodeb64", ">base64.get", "decodeb64"},
            {"encryptb64", ">text.get 1 2 3", "encryptb64"},
            {"html.lcase", ">html.get", "html.lcase"},
            {"regreplaceall", ">text.get 'A*B' 'x' false", "regreplaceall"},
            {"XML load", xml, "?x.load"},
            {"XML save", xml + "?x.load " + old, "?x.save"},
            {"XML // select", xml + "?x.load '//item'", "?x.select"},
            {"paged select", open + "'' false", "&f.select"},
            {"paged orderby", open + "'' false &f.select '-#n'", "&f.orderby"},
            {":v.save", ">text.get :v.set " + old, ":v.save"},
            {"set.save", ">text.get " + old, "set.save"},
            {":v.load", "'' :v.set " + xml, ":v.load"},
            {"set.load", xml, "set.load"},
            {"record-list load", records, "_r.load"},
            {"record-list save", records + "_r.load", "_r.save"},
            {"set.get", ">record.get 'none'", "set.get"},
            {"set.set", ">record.get 'none' 'x'", "set.set"},
            {"set.template", ">text.get 'none' 'x'", "set.template"},
            {"set.templateclean", ">braces.get", "set.templateclean"},
            {"set.pack", ">html.get", "set.pack"},
            {"hash", ">text.get", "hash"},
        };
    }();
    return words;
}

// The wall time of a run's atoms before its word: the host stamps the time it is asked for "mark".
thread_local Clock::time_point t_mark;

void Host(TtavScript& s)
{
    const Inputs& in = TheInputs();
    s.onGetVariable = [&in](TObject*, const std::string& name, Variant& value, bool& handled, std::string&) {
        if (name == "mark") {
            t_mark = Clock::now();
            value = Variant(0);
            handled = true;
            return;
        }
        value = Variant(name == "words"    ? in.words
                        : name == "other"  ? in.otherWords
                        : name == "lines"  ? in.lines
                        : name == "base64" ? in.base64
                        : name == "html"   ? in.html
                        : name == "record" ? in.record
                        : name == "braces" ? in.braces
                                           : in.text);
        handled = true;
    };
}

struct Run {
    Clock::duration setup, word; // from the start to the mark, from the mark to the end
    std::string error;
};

// One run of the word after its setup, with a time limit when limit is not zero.
Run TimeRun(const Word& word, std::chrono::milliseconds limit)
{
    TtavScript s;
    Host(s);
    if (limit.count() > 0)
        s.Limits().timeLimit = limit;
    s.SetScript(word.setup + " >mark.get drop " + word.word);
    Run run;
    t_mark = {};
    const auto start = Clock::now();
    try {
        s.Execute();
    } catch (const Exception& e) {
        run.error = e.Message();
    }
    const auto end = Clock::now();
    const auto mark = t_mark == Clock::time_point{} ? end : t_mark;
    run.setup = mark - start;
    run.word = end - mark;
    return run;
}

void BM_Overrun(benchmark::State& state)
{
    using ms = std::chrono::duration<double, std::milli>;
    const auto whole = [](Clock::duration d) { return std::chrono::ceil<std::chrono::milliseconds>(d); };
    const Word& word = Words()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(word.name);
    // The second run without a deadline gives the word's time: the first one pays for cold caches.
    Run first = TimeRun(word, {});
    if (first.error.empty())
        first = TimeRun(word, {});
    if (!first.error.empty()) {
        state.SkipWithError(("failed: " + first.error).c_str());
        return;
    }
    Clock::duration setup = first.setup;
    double overrun = 0;
    int fifth = 0, early = 0, again = 0;
    for (auto _ : state) {
        fifth = fifth % 3 + 1;
        // A deadline that falls before the word (its setup took longer this time) is tried again later.
        for (int tries = 0;; ++tries) {
            const auto limit = whole(setup + first.word * fifth / 5);
            const Run run = TimeRun(word, limit);
            state.SetIterationTime(std::chrono::duration<double>(run.setup + run.word).count());
            if (run.error.empty()) {
                if (run.setup + run.word > limit) // went past the deadline without stopping
                    overrun = std::max(overrun, ms(run.setup + run.word - limit).count());
                else
                    ++early; // the word was quicker this time and ended before the deadline
                break;
            }
            if (run.error.rfind("Script timed out", 0) != 0) {
                state.SkipWithError(("failed: " + run.error).c_str());
                return;
            }
            if (run.setup < limit || tries == 4) {
                overrun = std::max(overrun, ms(run.setup + run.word - limit).count());
                break;
            }
            ++again;
            setup = std::max(setup, run.setup) * 5 / 4;
        }
    }
    state.counters["overrun_ms"] = overrun;
    state.counters["setup_ms"] = ms(first.setup).count();
    state.counters["word_ms"] = ms(first.word).count();
    state.counters["ended_early"] = early;
    state.counters["tried_again"] = again;
}

} // namespace

BENCHMARK(BM_Overrun)
    ->DenseRange(0, static_cast<int>(Words().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
