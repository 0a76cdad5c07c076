// Fuzz target of the CSS reader: arbitrary bytes as a STYLE element, a linked local sheet, a linked
// remote sheet or a STYLE attribute, then the cascade and the value conversions on the result.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "html/CssParse.h"
#include "html/HtmlSupport.h"
#include "html/ImageMaps.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"
#include "html/UrlRoutines.h"

namespace {

void UseProperties(const TProperties& p)
{
    TBoxVariants v;
    p.GetBoxVariants(v);
    TBoxValues m{};
    int autos = 0;
    ConvertBoxValues(v, 640, 480, 8, 16, m, autos);
    ConvertPaddings(v, 8, 16, m);
    ConvertImageBox(v, 100, 8, 16, m);
    bool top = false, bottom = false;
    CollapseMarginValues(v, 100, 8, 16, top, bottom, m);
    TBackgroundPos pos;
    p.GetBackgroundPos(100, 100, pos);
    std::string url;
    p.GetBackgroundImage(url);
    (void)p.GetFont();
    (void)p.GetLinkFont();
    (void)p.GetLineHeight(20);
    (void)p.GetListStyleImage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0 || Size > 1 << 16)
        return 0;
    const int mode = Data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
    TStyleList styles;
    styles.Initialize("Arial", "Courier New", 10, 15, 0, true, 0xFF, 0x800080, 0xFF0000, 0, 12);
    TProperties attr;
    switch (mode) {
    case 0: {
        std::size_t pos = 0;
        const TStyleGetChar get = [&]() -> char { return pos < text.size() ? text[pos++] : char(26); };
        const TStyleGetChar peek = [&]() -> char { return pos < text.size() ? text[pos] : char(26); };
        char ch = '>';
        ParseStyleSheet(styles, ch, get, "", &peek);
        break;
    }
    case 1: ParseStyleSheetText(styles, text, "/d/"); break;
    case 2: ParseStyleSheetText(styles, text, "http://h/a/"); break;
    default:
        ParseStyleAttribute(text, attr);
        UseProperties(attr);
        break;
    }
    // The cascade on a three-deep stack for a few elements.
    std::vector<std::unique_ptr<TProperties>> stack;
    stack.push_back(std::make_unique<TProperties>());
    stack.back()->CopyDefaults(*styles.DefaultProp);
    const char* tuples[][4] = {{"div", "box", "", ""}, {"p", "note", "x", ""}, {"a", "", "", "hover"}};
    for (const auto& t : tuples) {
        auto p = std::make_unique<TProperties>();
        p->InheritFrom(*stack.back());
        std::vector<const TProperties*> ancestors;
        for (auto& s : stack)
            ancestors.push_back(s.get());
        p->ApplyStyleRules(styles, t[0], t[1], t[2], t[3], mode == 3 ? &attr : nullptr, ancestors);
        UseProperties(*p);
        stack.push_back(std::move(p));
    }
    // The rules read from the input (the default sheet's keys hold no digits or '.').
    int used = 0;
    for (const auto& [key, rule] : styles.Rules()) {
        if (used >= 16 || key.find_first_of("0123456789.#:") == std::string::npos)
            continue;
        ++used;
        TProperties p;
        p.CopyProperties(rule.Style);
        UseProperties(p);
    }
    TColor c = 0;
    ParseHtmlColor(text, mode & 1, c);
    (void)ConvertLength(text, mode & 1, 100, AutoMarker, 8, 16);
    (void)ConvertFontSize(text, 12, 12);
    (void)TMapItem::ReadCoords(text);
    // The URL routines on the same text, as a base and as a reference.
    (void)BaseOfURL(text);
    (void)JoinURL(text, "../x/./y.html");
    (void)JoinURL("http://h/a/b/", text);
    (void)HTMLPathToLocalWithRoot(text, "/root", TPathStyle::Posix);
    (void)HTMLPathToLocalWithRoot(text, "C:\\root", TPathStyle::Windows);
    return 0;
}
