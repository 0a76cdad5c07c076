// Fuzz target of the viewer's value readers: the input is split at its first NUL into two texts A and B,
// which go through the URL routines (as base and reference, path and root), the colour parser, the
// unit conversions, the background-position reader and an image-map area with its hit test.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "html/HtmlParse.h"
#include "html/HtmlSupport.h"
#include "html/ImageMaps.h"
#include "html/StyleProps.h"
#include "html/UrlRoutines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 16)
        return 0;
    const std::string_view all(reinterpret_cast<const char*>(Data), Size);
    const std::size_t nul = all.find('\0');
    const std::string_view a = all.substr(0, nul);
    const std::string_view b = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);

    (void)BaseOfURL(a);
    // Joining only removes characters after the concatenation, so the result is never longer.
    if (JoinURL(a, b).size() > a.size() + b.size() + 1)
        std::abort();
    (void)IsAbsoluteURL(a);
    for (TPathStyle style : {TPathStyle::Posix, TPathStyle::Windows}) {
        // Decoding and prefix removal only shorten a path; a POSIX name in the code page comes back as
        // UTF-8, at most three bytes a character.
        const std::size_t most = style == TPathStyle::Posix ? 3 * a.size() : a.size();
        if (HTMLPathToLocal(a, style).size() > most)
            std::abort();
        (void)HTMLPathToLocalWithRoot(a, b, style);
        (void)IsCompleteLocalPath(a, style);
    }

    TColor c = 0;
    (void)ParseHtmlColor(a, true, c);
    (void)ParseHtmlColor(b, false, c);
    (void)ConvertLength(a, !b.empty(), 400, AutoMarker, 8, 16);
    (void)ConvertFontSize(a, 12, 12);
    (void)UrlOfValue(a);

    TProperties p;
    p.Props[piBackgroundPosition] = a;
    p.Props[piBackgroundRepeat] = b;
    p.Props[piLineHeight] = a;
    p.Props[piFontFamily] = b;
    p.Props[piFontWeight] = a;
    p.EmSize = 16;
    p.ExSize = 8;
    TBackgroundPos pos;
    p.GetBackgroundPos(100, 100, pos);
    (void)p.GetLineHeight(20);
    (void)p.GetFont();

    TAttributeList attrs;
    attrs.Add(std::make_unique<TAttribute>(Symb::ShapeAttr, 0, std::string(b)));
    attrs.Add(std::make_unique<TAttribute>(Symb::CoordsAttr, 0, std::string(a)));
    attrs.Add(std::make_unique<TAttribute>(Symb::HRefAttr, 0, "x.html"));
    TMapItem map;
    map.AddArea(attrs);
    if (TMapItem::ReadCoords(a).size() > static_cast<std::size_t>(TMapItem::MaxCoords))
        std::abort();
    std::unique_ptr<TUrlTarget> link;
    for (int xy : {0, 5, -5, 1000, 2147483647})
        (void)map.HitTest(xy, xy, link);
    return 0;
}
