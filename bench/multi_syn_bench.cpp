// The multi highlighter with one script scheme over two general highlighters, beside the general
// highlighter alone on the same text in the same run: a full range rescan of 10 MB of HTML (as the editor
// does at load: SetRange, SetLine, NextToEol, GetRange per line), a single line of 1 MB, and the state
// scan of 10 MB in several shapes (what Ctrl+End runs: the lines laid one after another as a loaded file
// holds them, 1,024 per call).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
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
    explicit Highlighters(const char* StartExpr = "<script[^>]*>", const char* EndExpr = "</script>")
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
        scheme->SetStartExpr(StartExpr);
        scheme->SetEndExpr(EndExpr);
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

// 10 MB of lines drawn from a pool, laid one after another with CR LF as a loaded file holds them.
struct Laid {
    std::string text;
    std::vector<std::string_view> lines;
};

enum Shape { kDense, kNoScripts, kLongScripts, kInline };

const Laid& LaidOut(int Shape)
{
    static const char* const pools[][10] = {
        // Script blocks every few lines, some of them spanning lines (the big file benchmark's text).
        {"<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> &amp; more.</p>",
         "<script type=\"text/javascript\">var x = 1; if (x < 2) { x++; } /* note */</script>",
         "<tr><td>cell</td><td>value 42</td></tr>", "  <div id=\"main\"><a href=\"page.html\">a link</a></div>",
         "<SCRIPT>", "  function f(a, b) { return a + b; } /* sum */", "  /* a comment over",
         "     two lines */ var s = \"text\";", "</SCRIPT>",
         "plain text line without any tags at all, just words and more words"},
        // A page without scripts: closing tags and "<s..." tags that begin as a marker does.
        {"<p class=\"text\">Some words of the page, <b>bold</b> and <i>italic</i> &amp; more.</p>",
         "<tr><td>cell</td><td>value 42</td></tr>", "  <div id=\"main\"><a href=\"page.html\">a link</a></div>",
         "<span class=\"note\"><strong>Note:</strong> <small>see the section</small></span>",
         "<select name=\"s\"><option>one</option><option>two</option></select>", "<ul><li>item</li></ul>",
         "<h2>A heading</h2>", "<section id=\"s2\"><p>text</p></section>", "<br/><hr/>",
         "plain text line without any tags at all, just words and more words"},
        // Long script blocks: script lines with comparisons, one block start and end in a hundred lines.
        {"  for (var i = 0; i < n; ++i) { total += values[i] * 2; } // sum",
         "  if (a<b && b <= c) { s = \"</td>\" + s; }", "  /* a comment over", "     two lines */ var s = 'text';",
         "  function g(x) { return x < 0 ? -x : x; }", "  var html = '<b>' + name + '</b>';",
         "  while (k-- > 0) shift(list);", "", "  x = y << 2;", "  return; // done"},
        // Markers inside lines among text.
        {"Text before <script>var a = 1;</script> and text after <b>it</b>.",
         "<td>cell</td><script>f(1);</script><td>next</td>", "plain words <script type=\"x\">g(2); /* c */",
         "more script h(3); </script> then <i>html</i> again", "<p>A paragraph with <a href=\"x\">a link</a>.</p>",
         "<div><script>if (a < b) c();</script></div>", "no tags here, only words",
         "<span>one</span><script>two()</script><span>three</span>", "<ul><li>a</li></ul>",
         "<SCRIPT>var q = '<';</SCRIPT><em>x</em>"},
    };
    static Laid laid[4];
    Laid& l = laid[Shape];
    if (l.text.empty()) {
        std::mt19937 rng(11);
        std::vector<std::size_t> ends;
        while (l.text.size() < 10'000'000) {
            const std::size_t pick = rng() % 100;
            std::string_view line = pools[Shape][pick % 10];
            if (Shape == kLongScripts && pick < 2) // a block's start or end in fifty lines
                line = pick == 0 ? "<script>" : "</script>";
            l.text += line;
            ends.push_back(l.text.size());
            l.text += "\r\n";
        }
        std::size_t start = 0;
        for (std::size_t end : ends) {
            l.lines.emplace_back(l.text.data() + start, end - start);
            start = end + 2;
        }
    }
    return l;
}

void ScanStates(TybLineStateScan& Scan, TybRange Start, const Laid& L)
{
    std::vector<TybRange> ends(1024);
    TybRange range = Start;
    for (std::size_t i = 0; i < L.lines.size(); i += ends.size()) {
        const std::size_t n = std::min(ends.size(), L.lines.size() - i);
        Scan.ScanLineStates(range, L.lines.data() + i, n, static_cast<int>(i), ends.data());
        range = ends[n - 1];
    }
    benchmark::DoNotOptimize(range);
}

// Arguments: the shape, and 0 for the multi highlighter (the shipped script expressions), 1 for its
// default highlighter alone on the same lines.
void BM_StateScan10MB(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const bool alone = state.range(1) != 0;
    Highlighters h("<[Ss][Cc][Rr][Ii][Pp][Tt][^>]*>", "</[Ss][Cc][Rr][Ii][Pp][Tt]>");
    const Laid& l = LaidOut(shape);
    for (auto _ : state) {
        if (alone) {
            h.html.ResetRange();
            ScanStates(h.html, h.html.GetRange(), l);
        } else {
            h.multi.ResetRange();
            ScanStates(h.multi, h.multi.GetRange(), l);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * l.text.size()));
    static const char* const shapes[] = {"scripts every few lines", "no scripts", "long scripts",
                                         "markers inside lines"};
    state.SetLabel(std::string(shapes[shape]) + (alone ? ", default highlighter alone" : ", multi highlighter"));
}
BENCHMARK(BM_StateScan10MB)
    ->ArgsProduct({{kDense, kNoScripts, kLongScripts, kInline}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
