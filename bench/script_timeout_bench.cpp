// How far past its deadline a script run goes when the deadline falls inside a long word: each word runs
// on an input that takes it well over 300 ms, with the run's time limit set 300 ms past what the atoms
// before it take (the slowest of three runs without the word), and the counter overrun_ms is the wall time
// from the deadline to the end of the run (which ends with the time-out error). The manual time is the
// whole run's.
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

constexpr std::chrono::milliseconds kInWord(300);

struct Inputs {
    std::string words, otherWords, lines, text, base64, html;
    fs::path dir;
    std::string xml, xpf, old;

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
        std::ofstream(old) << "old";
        {
            std::ofstream out(xml, std::ios::binary);
            out << "<list>";
            for (int i = 0; i < 1500000; ++i)
                out << "<item n=\"" << i % 977 << "\">value " << i << "</item>\r\n";
            out << "</list>";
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
            {"XML load", "'" + in.xml + "'", "?x.load"},
            {"paged select", open + "'' false", "&f.select"},
            {"paged orderby", open + "'' false &f.select '-#n'", "&f.orderby"},
            {":v.save", ">text.get :v.set '" + in.old + "'", ":v.save"},
            {"set.save", ">text.get '" + in.old + "'", "set.save"},
        };
    }();
    return words;
}

void BM_Overrun(benchmark::State& state)
{
    const Inputs& in = TheInputs();
    const Word& word = Words()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(word.name);
    const auto host = [&in](TtavScript& s) {
        s.onGetVariable = [&in](TObject*, const std::string& name, Variant& value, bool& handled, std::string&) {
            value = Variant(name == "words"    ? in.words
                            : name == "other"  ? in.otherWords
                            : name == "lines"  ? in.lines
                            : name == "base64" ? in.base64
                            : name == "html"   ? in.html
                                               : in.text);
            handled = true;
        };
    };
    Clock::duration setup{};
    for (int i = 0; i < 3; ++i) {
        TtavScript s;
        host(s);
        s.SetScript(word.setup);
        const auto start = Clock::now();
        s.Execute();
        setup = std::max(setup, Clock::now() - start);
    }
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(setup) + kInWord;
    double overrun = 0;
    for (auto _ : state) {
        TtavScript s;
        host(s);
        s.Limits().timeLimit = limit;
        s.SetScript(word.setup + " " + word.word);
        const auto start = Clock::now();
        std::string error;
        try {
            s.Execute();
        } catch (const Exception& e) {
            error = e.Message();
        }
        const auto end = Clock::now();
        if (error.rfind("Script timed out", 0) != 0) {
            state.SkipWithError(("no time-out: " + error).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        overrun = std::max(overrun, std::chrono::duration<double, std::milli>(end - start - limit).count());
    }
    state.counters["overrun_ms"] = overrun;
    state.counters["setup_ms"] = std::chrono::duration<double, std::milli>(setup).count();
}

} // namespace

BENCHMARK(BM_Overrun)
    ->DenseRange(0, static_cast<int>(Words().size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
