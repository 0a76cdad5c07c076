// Fuzz target of the HTML tokenizer: arbitrary bytes read symbol by symbol to the end, with an include
// handler, anchors and image maps; checks source positions, run lengths and progress.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "html/HtmlParse.h"
#include "html/HtmlSupport.h"
#include "html/ImageMaps.h"
#include "platform/core/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 18)
        return 0;
    THtmlTokenizer t;
    TIDNameList ids;
    t.IDNameList = &ids;
    t.OnInclude = [](TObject*, const std::string& Command, std::unique_ptr<TStringList>, std::string& Buffer) {
        Buffer = Command.empty() ? "" : "<B>inc&amp;</B><!-- c -->";
    };
    t.SetInputBuffer(reinterpret_cast<const char*>(Data), Size);
    TMapItem map;
    std::size_t symbols = 0;
    try {
        t.InPre = Size > 0 && Data[0] == 'P';
        t.NextChar();
        for (t.NextHtmlSymbol(); t.Sy != Symb::Eof; t.NextHtmlSymbol()) {
            // Every symbol consumes input; include text adds at most its own length per directive.
            if (++symbols > 64 * (Size + 16))
                std::abort();
            const auto& pos = t.LCToken.Positions();
            if (pos.size() != t.LCToken.Text().size())
                std::abort();
            for (int32_t p : pos)
                if (p < 0 || static_cast<std::size_t>(p) >= Size)
                    std::abort();
            if (t.Sy == Symb::Text && t.LCToken.Count() > THtmlTokenizer::MaxTextRun + 9)
                std::abort();
            if (t.Sy == Symb::Area)
                map.AddArea(t.Attributes);
            (void)t.Attributes.ClassValue();
            (void)t.Attributes.IDValue();
            (void)t.Attributes.StyleProperties();
            if (t.Sy == Symb::Script)
                t.InScript = !t.InScript;
        }
    } catch (const EParseError&) {}
    std::unique_ptr<TUrlTarget> link;
    map.HitTest(5, 5, link);
    return 0;
}
