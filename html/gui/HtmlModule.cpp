// Start and end of the viewer's module state on the platform: the display colour class and palette,
// the stock placeholder bitmaps 1001, 1002 and 1005, the five viewer cursors.
#include "html/gui/HtmlModule.h"

#include <memory>

#include "html/HtmlSupport.h"
#include "html/gui/ImageLoad.h"
#include "html/gui/MyFont.h"
#include "platform/core/Streams.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Graphics.h"

namespace {

// The stock pictures, one character per pixel: '.' transparent (white in the picture, white in the
// mask), '#' frame, 'w' white, 'r' red, 'y' yellow, 'g' green, 'b' blue.
constexpr const char* kFailedArt[16] = {
    "###########.....", "#wwwwwwwwww#....", "#wrrwwwwwrrw#...", "#wwrrwwwrrwww#..",
    "#wwwrrwrrwwwww#.", "#wwwwrrrwwwwwww#", "#wwwwrrrwwwwwww#", "#wwwrrwrrwwwwww#",
    "#wwrrwwwrrwwwww#", "#wrrwwwwwrrwwww#", "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#",
    "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#", "################",
};
constexpr const char* kWaitingArt[16] = {
    "################", "#wwwwwwwwwwwwww#", "#wwwwwwwwwwyyww#", "#wwwwwwwwwyyyyw#",
    "#wwwwwwwwwyyyyw#", "#wwwwwwwwwwyyww#", "#wwwwgwwwwwwwww#", "#wwwgggwwwwwwww#",
    "#wwgggggwwwgwww#", "#wgggggggwgggww#", "#gggggggggggggg#", "#gggggggggggggg#",
    "#bbbbbbbbbbbbbb#", "#bbbbbbbbbbbbbb#", "#bbbbbbbbbbbbbb#", "################",
};

TColor ArtColor(char c)
{
    switch (c) {
    case '#': return 0x404040;
    case 'r': return 0x0000FF;
    case 'y': return 0x00FFFF;
    case 'g': return 0x008000;
    case 'b': return 0x800000;
    default: return clWhite;
    }
}

std::unique_ptr<TBitmap> MakeArt(const char* const (&Art)[16], bool Mask)
{
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(Mask ? pf1bit : pf24bit);
    b->SetSize(16, 16);
    TCanvas* c = b->Canvas();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const char p = Art[y][x];
            c->SetPixel(x, y, Mask ? (p == '.' ? clWhite : clBlack) : ArtColor(p));
        }
    return b;
}

struct ModuleState {
    bool Started = false;
    std::unique_ptr<TBitmap> Failed, FailedMask, Waiting;
    std::unique_ptr<TMemoryStream> Stream;
};

ModuleState& State()
{
    static ModuleState state;
    return state;
}

} // namespace

void StartHtmlModule()
{
    ModuleState& s = State();
    if (s.Started)
        return;
    s.Started = true;
    THtmlModule& m = HtmlModule();
    const int bits = DisplayColorBits();
    m.ColorBits = bits < 5 ? 4 : bits > 8 ? 24 : 8;
    if (m.ColorBits == 8)
        MakeHalftonePalette();
    m.ScreenPPI = ScreenPixelsPerInch();

    // The stock pictures are drawn when first asked for (StockBitmap): a start that shows no page needs none.
    static constexpr const char* cursors[5] = {"1003", "1006", "UPDOWNCURSOR", "UPONLYCURSOR", "DOWNONLYCURSOR"};
    for (int i = 0; i < 5; ++i)
        RegisterCursorResource(i + 1, cursors[i]);
    s.Stream = std::make_unique<TMemoryStream>();
}

void EndHtmlModule()
{
    ModuleState& s = State();
    if (!s.Started)
        return;
    HtmlModule().ThePalette.clear();
    s.Failed.reset();
    s.FailedMask.reset();
    s.Waiting.reset();
    s.Stream.reset();
    s.Started = false;
}

TBitmap* StockBitmap(int Id)
{
    ModuleState& s = State();
    if (!s.Started)
        return nullptr;
    auto art = [](std::unique_ptr<TBitmap>& picture, const char* const(&Art)[16], bool Mask) {
        if (!picture)
            picture = MakeArt(Art, Mask);
        return picture.get();
    };
    switch (Id) {
    case 1001: return art(s.Failed, kFailedArt, false);
    case 1002: return art(s.Waiting, kWaitingArt, false);
    case 1005: return art(s.FailedMask, kFailedArt, true);
    default: return nullptr;
    }
}

TMemoryStream& SharedImageStream()
{
    ModuleState& s = State();
    if (!s.Stream)
        s.Stream = std::make_unique<TMemoryStream>();
    return *s.Stream;
}
