// The heap the HTML model holds per byte of HTML, on 4 MB pages of each shape of the parse benchmark and
// on the generated mixed page, on 1 MB table-dense pages parsed and then laid out, and the heap a tiny
// page costs, each against its limit. CI runs it: a figure above its limit fails the run.
//   model_memory
#include <cstdio>
#include <string>

#include "bench/HtmlPages.h"
#include "bench/gate/CountedHeap.h"
#include "html/HtmlBuilder.h"

namespace {

using namespace bench_pages;

constexpr double MaxBytesPerByte = 7.0;
// Table-dense pages, parsed and laid out: a cell is two records (the cell with its item list, 24 bytes,
// and its text section, which keeps a short text, its one run and source index in itself, 56; its place
// is kept with its lines once laid out) and its share of its row (some 12) however little HTML it takes,
// so the pages of the shortest cells hold the most. The limits stand a little above what the model holds
// now.
struct TTableLimits {
    double Parsed, LaidOut;
};
constexpr TTableLimits TableLimits[] = {{14.7, 26.8}, {7.4, 13.7}, {13.4, 26.7}}; // by TDenseTable
constexpr std::size_t MaxTinyPageBytes = 40 * 1024;

struct THeld {
    std::size_t Parsed = 0, LaidOut = 0;
};

// The heap Page's model holds once parsed and, with Layout, once laid out at 600 pixels as well.
THeld ModelBytes(const std::string& Page, bool Layout = false)
{
    TBenchCanvas canvas;
    counted_heap::Count(true);
    const std::size_t before = counted_heap::InUse();
    THeld held;
    {
        THtmlParser parser;
        TSectionList doc(Layout ? &canvas : nullptr);
        parser.ParseHTMLBuffer(doc, Page.data(), Page.size());
        held.Parsed = counted_heap::InUse() - before;
        if (Layout) {
            int maxWidth = 0, curs = 0;
            doc.Layout(canvas, 0, 600, 800, maxWidth, curs);
            held.LaidOut = counted_heap::InUse() - before;
        }
    }
    counted_heap::Count(false);
    return held;
}

// Prints one figure; false when it is above Limit.
bool Report(const char* Name, const char* What, std::size_t Held, std::size_t PageBytes, double Limit)
{
    const double perByte = static_cast<double>(Held) / static_cast<double>(PageBytes);
    const bool ok = perByte <= Limit;
    std::printf("%-16s %6.2f bytes per byte of HTML %s (limit %.1f)%s\n", Name, perByte, What, Limit,
                ok ? "" : "  ABOVE THE LIMIT");
    return ok;
}

bool Check(const char* Name, const std::string& Page)
{
    return Report(Name, "parsed", ModelBytes(Page).Parsed, Page.size(), MaxBytesPerByte);
}

bool CheckLaidOut(const char* Name, const std::string& Page, const TTableLimits& Limits)
{
    const THeld held = ModelBytes(Page, true);
    const bool parsed = Report(Name, "parsed", held.Parsed, Page.size(), Limits.Parsed);
    return Report(Name, "laid out", held.LaidOut, Page.size(), Limits.LaidOut) && parsed;
}

} // namespace

int main()
{
    constexpr std::size_t pageBytes = std::size_t{4} << 20;
    bool ok = true;
    for (int shape = 0; shape < static_cast<int>(TPageShape::Count); ++shape)
        ok &= Check(ShapeName(static_cast<TPageShape>(shape)), ShapedPage(static_cast<TPageShape>(shape), pageBytes));
    ok &= Check("mixed", MixedPage(pageBytes));
    for (int shape = 0; shape < static_cast<int>(TDenseTable::Count); ++shape)
        ok &= CheckLaidOut(DenseTableName(static_cast<TDenseTable>(shape)),
                           DenseTablePage(static_cast<TDenseTable>(shape), std::size_t{1} << 20), TableLimits[shape]);
    const std::size_t tiny = ModelBytes("<html><head><title>t</title></head><body><p>x</p></body></html>").Parsed;
    const bool tinyOk = tiny <= MaxTinyPageBytes;
    std::printf("%-16s %6zu bytes (limit %zu)%s\n", "tiny page", tiny, MaxTinyPageBytes,
                tinyOk ? "" : "  ABOVE THE LIMIT");
    return ok && tinyOk ? 0 : 1;
}
