// The multi highlighter with one script scheme over two general highlighters, beside the general
// highlighter alone on the same text in the same run: a full range rescan of 10 MB of HTML (as the editor
// does at load: SetRange, SetLine, NextToEol, GetRange per line) and a single line of 1 MB.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"

namespace {

// About 10 MB of HTML with script blocks, some of them spanning lines.
const std::vector<std::string>& HtmlLines()
{
    static const std::vector<std::string> lines = [] {
        static const char* const pool[] = {
            "<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> ones &amp; more.</p>",
            "<script type=\"text/javascript\">var x = 1; if (x < 2) { x++; } /* note */</script>",
            "<td>L:L cell</td><td>value 42</td>",
            "  <div id=\"main\"><a href=\"page.html\">a link</a></div>",
            "<script>",
            "  function f(a, b) { return a + b; } /* sum */",
            "  /* a comment over",
            "     two lines */ var s = 'text';",
            "</script>",
            "plain text line without any tags at all, just words and more words",
        };
        std::mt19937 rng(7);
        std::vector<std::string> out;
        std::size_t bytes = 0;
        while (bytes < 10'000'000) {
            out.emplace_back(pool[rng() % std::size(pool)]);
            bytes += out.back().size() + 2;
        }
        return out;
    }();
    return lines;
}

std::size_t Bytes(const std::vector<std::string>& Lines)
{
    std::size_t n = 0;
    for (const std::string& l : Lines)
        n += l.size() + 2;
    return n;
}

// The HTML lines joined by blanks into one line of 1 MB.
const std::string& OneLine()
{
    static const std::string line = [] {
        std::string s;
        for (const std::string& l : HtmlLines()) {
            if (s.size() + l.size() + 1 > 1'000'000)
                break;
            s += l;
            s += ' ';
        }
        return s;
    }();
    return line;
}

struct Highlighters {
    TtavGeneralSyn html;
    TtavGeneralSyn script;
    TwmMultiSyn multi;
    Highlighters()
    {
        html.SetComments(CommentBit(csEntityStyle) | CommentBit(csAnsiStyle));
        html.SetTagSwitch(true);
        TStringList tags;
        for (const char* t : {"a", "b", "i", "p", "td", "div", "script", "class", "href", "id", "type"})
            tags.Add(t);
        html.SetKeyWords(tags);
        script.SetComments(CommentBit(csCStyle));
        script.SetStringDelim(sdSingleQuote);
        TStringList keys;
        for (const char* k : {"var", "if", "function", "return"})
            keys.Add(k);
        script.SetKeyWords(keys);
        multi.SetDefaultHighlighter(&html);
        TgmScheme* scheme = multi.Schemes().Add();
        scheme->SetStartExpr("<script[^>]*>");
        scheme->SetEndExpr("</script>");
        scheme->SetHighlighter(&script);
    }
};

void Rescan(TybCustomHighLighter& h, const std::vector<std::string>& lines)
{
    h.ResetRange();
    TybRange range = h.GetRange();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        h.SetRange(range);
        h.SetLine(lines[i], static_cast<int>(i));
        h.NextToEol();
        range = h.GetRange();
    }
    benchmark::DoNotOptimize(range);
}

void BM_Rescan10MB_MultiSyn(benchmark::State& state)
{
    Highlighters h;
    for (auto _ : state)
        Rescan(h.multi, HtmlLines());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(HtmlLines())));
}
BENCHMARK(BM_Rescan10MB_MultiSyn)->Unit(benchmark::kMillisecond);

// Peer: the general highlighter alone (the default highlighter of the multi one) on the same lines.
void BM_Rescan10MB_GeneralAlone(benchmark::State& state)
{
    Highlighters h;
    for (auto _ : state)
        Rescan(h.html, HtmlLines());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(HtmlLines())));
}
BENCHMARK(BM_Rescan10MB_GeneralAlone)->Unit(benchmark::kMillisecond);

void BM_OneLine1MB_MultiSyn(benchmark::State& state)
{
    Highlighters h;
    const std::vector<std::string> lines{OneLine()};
    for (auto _ : state)
        Rescan(h.multi, lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * OneLine().size()));
    state.SetLabel("markers=" + std::to_string(h.multi.Markers().size()));
}
BENCHMARK(BM_OneLine1MB_MultiSyn)->Unit(benchmark::kMillisecond);

void BM_OneLine1MB_GeneralAlone(benchmark::State& state)
{
    Highlighters h;
    const std::vector<std::string> lines{OneLine()};
    for (auto _ : state)
        Rescan(h.html, lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * OneLine().size()));
}
BENCHMARK(BM_OneLine1MB_GeneralAlone)->Unit(benchmark::kMillisecond);

} // namespace
