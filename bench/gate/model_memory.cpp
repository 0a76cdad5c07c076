// The heap the HTML model holds per byte of HTML, on 4 MB pages of each shape of the parse benchmark and
// on the generated mixed page, and the heap a tiny page costs, each against its limit. CI runs it: a
// figure above its limit fails the run.
//   model_memory
#include <cstdio>
#include <string>

#include "bench/HtmlPages.h"
#include "bench/gate/CountedHeap.h"
#include "html/HtmlBuilder.h"

namespace {

using namespace bench_pages;

constexpr double MaxBytesPerByte = 8.0;
constexpr std::size_t MaxTinyPageBytes = 40 * 1024;

// The heap Page's model holds.
std::size_t ModelBytes(const std::string& Page)
{
    counted_heap::Count(true);
    const std::size_t before = counted_heap::InUse();
    std::size_t held = 0;
    {
        THtmlParser parser;
        TSectionList doc;
        parser.ParseHTMLBuffer(doc, Page.data(), Page.size());
        held = counted_heap::InUse() - before;
    }
    counted_heap::Count(false);
    return held;
}

// Prints the figure of one page; false when it is above the limit.
bool Check(const char* Name, const std::string& Page)
{
    const double perByte = static_cast<double>(ModelBytes(Page)) / static_cast<double>(Page.size());
    const bool ok = perByte <= MaxBytesPerByte;
    std::printf("%-16s %6.2f bytes per byte of HTML (limit %.1f)%s\n", Name, perByte, MaxBytesPerByte,
                ok ? "" : "  ABOVE THE LIMIT");
    return ok;
}

} // namespace

int main()
{
    constexpr std::size_t pageBytes = std::size_t{4} << 20;
    bool ok = true;
    for (int shape = 0; shape < static_cast<int>(TPageShape::Count); ++shape)
        ok &= Check(ShapeName(static_cast<TPageShape>(shape)), ShapedPage(static_cast<TPageShape>(shape), pageBytes));
    ok &= Check("mixed", MixedPage(pageBytes));
    const std::size_t tiny = ModelBytes("<html><head><title>t</title></head><body><p>x</p></body></html>");
    const bool tinyOk = tiny <= MaxTinyPageBytes;
    std::printf("%-16s %6zu bytes (limit %zu)%s\n", "tiny page", tiny, MaxTinyPageBytes,
                tinyOk ? "" : "  ABOVE THE LIMIT");
    return ok && tinyOk ? 0 : 1;
}
