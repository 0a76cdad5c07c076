// Tests of the GIF decoder: structure, pixels, disposal, transparency, animation clock, hostile files.
#include "html/GifImage.h"

#include "GifTestWriter.h"
#include "support/ReadFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using giftest::Frame;
using namespace std::string_literals;

namespace {

// Global four-entry table used by most tests: index 0 black, 1 red, 2 green, 3 blue. Four entries
// give 2 bits per pixel, as the first test checks.
const TPalette kColors = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Tick value that FakeTicks hands to the decoder; tests move it forward by hand to decide exactly
// when CheckTime finds a frame due.
uint32_t fakeNow = 0;
uint32_t FakeTicks() { return fakeNow; }

// Scoped clock: installs FakeTicks as the decoder's tick source starting at 1000, and hands
// nullptr back to SetGifTickSource on destruction so the fake does not outlive the test.
struct FakeClock {
    FakeClock()
    {
        fakeNow = 1000;
        SetGifTickSource(&FakeTicks);
    }
    ~FakeClock() { SetGifTickSource(nullptr); }
};

// n copies of v; n goes through size_t, so callers must pass n >= 0 (the zero-size frames clear
// their pixels instead).
std::vector<uint8_t> Fill(int n, uint8_t v) { return std::vector<uint8_t>(static_cast<size_t>(n), v); }

// A frame of one palette index at the given place; every other Frame field keeps its default, so
// tests set delay, disposal or transparency afterwards.
Frame Solid(int left, int top, int w, int h, uint8_t index)
{
    Frame f;
    f.Left = left;
    f.Top = top;
    f.Width = w;
    f.Height = h;
    f.Pixels = Fill(w * h, index);
    return f;
}

// Null only when LoadFromBytes reports failure, so tests can ASSERT_TRUE on the pointer; a file
// that loads with zero frames still gives an image.
std::unique_ptr<TGIFImage> Load(const std::string& bytes)
{
    auto image = std::make_unique<TGIFImage>();
    if (!image->LoadFromBytes(bytes))
        return nullptr;
    return image;
}

// Reads the composite, the picture built up to the current frame, not one frame's own bitmap.
TPaletteEntry At(TGIFImage& g, int x, int y) { return g.Composite().Pixel(x, y); }
// True only where a composite mask exists and marks the pixel with 1; the mask is row-major with
// the image's Width, and an image without transparency has an empty mask, so this is false there.
bool Clear(TGIFImage& g, int x, int y)
{
    return !g.CompositeMask().empty() && g.CompositeMask()[static_cast<size_t>(y * g.Width + x)] == 1;
}

} // namespace

TEST(GifImage, OneFrameIsStillAndDecodesItsPixels)
{
    Frame f;
    f.Width = 3;
    f.Height = 2;
    f.Pixels = {0, 1, 2, 3, 2, 1};
    bool nonAnimated = false;
    // Writing a 3x2 screen with the global table and a single frame; nonAnimated is an out
    // parameter.
    auto g = CreateAGifFromBytes(giftest::Gif(3, 2, kColors, {f}), nonAnimated);
    ASSERT_TRUE(g);
    EXPECT_TRUE(nonAnimated);
    EXPECT_FALSE(g->IsAnimated());
    EXPECT_EQ(1, g->NumFrames());
    EXPECT_EQ(2, g->BitsPerPixel);
    const TPaletteEntry expected[6] = {kColors[0], kColors[1], kColors[2], kColors[3], kColors[2], kColors[1]};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], At(*g, i % 3, i / 3)) << i;

    // Even with animation on and ten seconds gone, a single frame never advances; frames are
    // numbered from 1.
    FakeClock clock;
    g->SetAnimate(true);
    fakeNow += 10000;
    EXPECT_FALSE(g->CheckTime());
    EXPECT_EQ(1, g->CurrentFrame());
}

TEST(GifImage, StructurePassReadsFramesWithoutPixels)
{
    Frame a = Solid(0, 0, 2, 2, 1), b = Solid(0, 0, 2, 2, 2);
    a.Delay = 7;
    TGIFImage g;
    // ScanFromBytes reads only the structure: frame count and delays, but no bitmaps, so both
    // bitmap getters give null.
    ASSERT_TRUE(g.ScanFromBytes(giftest::Gif(2, 2, kColors, {a, b})));
    EXPECT_TRUE(g.ScanOnly());
    EXPECT_EQ(2, g.NumFrames());
    // Frame(1) is a, whose delay of 7 in the file comes back as 70, ten times the written value.
    EXPECT_EQ(70, g.Frame(1).Delay);
    EXPECT_TRUE(g.Frame(1).Bitmap.Empty());
    EXPECT_EQ(nullptr, g.GetBitmap());
    EXPECT_EQ(nullptr, g.GetStaticBitmap());
}

TEST(GifImage, FramesEnlargeTheScreen)
{
    // A 50x20 frame at (10,10) on a 40x40 screen reaches x=60 but only y=30, so the width grows to
    // 60 and the height stays 40.
    auto g = Load(giftest::Gif(40, 40, kColors, {Solid(10, 10, 50, 20, 1)}));
    ASSERT_TRUE(g);
    EXPECT_EQ(60, g->Width);
    EXPECT_EQ(40, g->Height);
    // (59,29) is the frame's last pixel; (9,9) lies outside it and shows index 0.
    EXPECT_EQ(kColors[1], At(*g, 59, 29));
    EXPECT_EQ(kColors[0], At(*g, 9, 9));
}

TEST(GifImage, InterlacedRowsLandInPlace)
{
    // Each row holds its own number; heights 1-9 and 16 cover every pass boundary.
    for (int h : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16}) {
        Frame f;
        f.Width = 2;
        f.Height = h;
        f.Interlaced = true;
        for (int y = 0; y < h; ++y)
            f.Pixels.insert(f.Pixels.end(), 2, static_cast<uint8_t>(y));
        // Sixteen entries whose red channel equals the index, so a decoded row's R equals its row
        // number only if the deinterlacer put it in its place.
        TPalette grey;
        for (int i = 0; i < 16; ++i)
            grey.push_back({static_cast<uint8_t>(i), 0, 0});
        auto g = Load(giftest::Gif(2, h, grey, {f}));
        ASSERT_TRUE(g) << h;
        EXPECT_TRUE(g->Frame(1).Interlaced);
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(y, At(*g, 1, y).R) << "height " << h << " row " << y;
    }
}

TEST(GifImage, LocalTableWinsOverGlobal)
{
    Frame f = Solid(0, 0, 1, 1, 1);
    // Frame 1 has its own two-entry table in which index 1 is {10,20,30}; frame 2 has none, so the
    // same index 1 resolves through the global table to red.
    f.Local = {{9, 9, 9}, {10, 20, 30}};
    Frame second = Solid(0, 0, 1, 1, 1);
    auto g = Load(giftest::Gif(1, 1, kColors, {f, second}));
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->Frame(1).LocalColorTable);
    EXPECT_FALSE(g->Frame(2).LocalColorTable);
    EXPECT_EQ((TPaletteEntry{10, 20, 30}), g->Frame(1).Bitmap.Pixel(0, 0));
    EXPECT_EQ(kColors[1], g->Frame(2).Bitmap.Pixel(0, 0));
}

TEST(GifImage, TransparentPixelsAreMasked)
{
    Frame f;
    f.Width = 2;
    f.Height = 1;
    f.Pixels = {1, 2};
    // Index 2 is transparent, so pixel 1 is masked while pixel 0 (red) is not; TransparentColor is
    // the table entry at that index.
    f.Transparent = 2;
    auto g = Load(giftest::Gif(2, 1, kColors, {f}));
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->Transparent);
    const TgfFrame& fr = g->Frame(1);
    EXPECT_EQ(kColors[2], fr.TransparentColor);
    EXPECT_EQ((TPixelBytes{0, 1}), fr.Mask);
    EXPECT_FALSE(Clear(*g, 0, 0));
    EXPECT_TRUE(Clear(*g, 1, 0));
    // The static bitmap paints the transparent colour back; the mask marks it.
    EXPECT_EQ(kColors[2], g->GetStaticBitmap()->Pixel(1, 0));
    EXPECT_EQ(1, g->GetMask()->Row(0)[1]);
    EXPECT_EQ(g->GetMask(), g->GetMask()); // made once, kept
    // The frame's own bitmap shows black where it is transparent.
    EXPECT_EQ(kColors[1], g->GetBitmap()->Pixel(0, 0));
    EXPECT_EQ((TPaletteEntry{}), g->GetBitmap()->Pixel(1, 0));
}

TEST(GifImage, TransparentIndexOutsideTheTableIsHarmless)
{
    Frame f;
    f.Width = 2;
    f.Height = 1;
    // The pixel value 200 also lies past the four-entry table.
    f.Pixels = {200, 1};
    f.Transparent = 250; // beyond the 4-entry table: every table lookup stays inside 256 entries
    auto g = Load(giftest::Gif(2, 1, kColors, {f}));
    ASSERT_TRUE(g);
    EXPECT_EQ(kColors[0], g->Frame(1).Bitmap.Pixel(0, 0)); // out-of-table index shows black
    EXPECT_EQ((TPaletteEntry{}), g->Frame(1).TransparentColor);
}

// Frame 1 covers 4x1 in red, frame 2 covers pixel 1 in green; after moving to frame 3 (1 pixel blue at
// x=3) the composite shows what frame 2's disposal left.
TEST(GifImage, DisposalMethods)
{
    struct Case {
        int disposal;
        // Expected results per disposal: 0 and 1 leave frame 2's green, 2 clears to black and
        // marks the mask, 3 brings back frame 1's red.
        TPaletteEntry pixel1; // composite at x=1 once frame 3 is shown
        bool clear1;          // composited mask at x=1
    } cases[] = {
        {0, kColors[2], false}, {1, kColors[2], false}, {2, kColors[0], true},
        {3, kColors[1], false}, {5, kColors[0], true}, // values 4-7 count as 2
    };
    for (const Case& c : cases) {
        Frame first = Solid(0, 0, 4, 1, 1);
        Frame second = Solid(1, 0, 1, 1, 2);
        second.Disposal = c.disposal;
        Frame third = Solid(3, 0, 1, 1, 3);
        // Third frame's only pixel is 3, so nothing of it is clear; the index only makes a mask
        // exist for Clear to read.
        third.Transparent = 0; // makes the image transparent, so the composite has a mask
        third.Pixels = {3};
        auto g = Load(giftest::Gif(4, 1, kColors, {first, second, third}));
        ASSERT_TRUE(g) << c.disposal;
        // Values above 3 are reported as 2.
        EXPECT_EQ(c.disposal > 3 ? 2 : c.disposal, g->Frame(2).Disposal);
        // Showing frame 2 first builds the composite through it, so moving to 3 applies frame 2's
        // disposal.
        g->SetCurrentFrame(2);
        EXPECT_EQ(kColors[2], At(*g, 1, 0));
        g->SetCurrentFrame(3);
        EXPECT_EQ(c.pixel1, At(*g, 1, 0)) << "disposal " << c.disposal;
        EXPECT_EQ(c.clear1, Clear(*g, 1, 0)) << "disposal " << c.disposal;
        EXPECT_EQ(kColors[3], At(*g, 3, 0));
        EXPECT_EQ(kColors[1], At(*g, 0, 0));
    }
}

TEST(GifImage, DisposalTwoLeavesTheFirstFramesAreaTransparent)
{
    Frame first = Solid(0, 0, 3, 3, 1);
    first.Disposal = 2;
    Frame second = Solid(1, 1, 1, 1, 2);
    // The second frame's pixel is 2, not the transparent 3, so (1,1) is drawn and stays opaque
    // while the rest of the first frame's area becomes clear.
    second.Transparent = 3;
    auto g = Load(giftest::Gif(3, 3, kColors, {first, second}));
    ASSERT_TRUE(g);
    // While frame 1 is shown its opaque red covers the whole screen.
    EXPECT_FALSE(Clear(*g, 0, 0));
    g->SetCurrentFrame(2);
    EXPECT_TRUE(Clear(*g, 0, 0));
    EXPECT_TRUE(Clear(*g, 2, 2));
    EXPECT_FALSE(Clear(*g, 1, 1));
}

TEST(GifImage, LoopCountDecidesHowOftenItPlays)
{
    FakeClock clock;
    // Ticks until the animation stops (or the cap), counting frame advances.
    auto play = [](const std::string& bytes) {
        auto g = Load(bytes);
        g->SetAnimate(true);
        int advances = 0;
        for (int tick = 0; tick < 100 && g->Animate(); ++tick) {
            fakeNow += 100;
            if (g->CheckTime())
                ++advances;
        }
        return std::make_pair(advances, g->Animate() ? 0 : g->CurrentFrame());
    };
    Frame a = Solid(0, 0, 1, 1, 1), b = Solid(0, 0, 1, 1, 2), c = Solid(0, 0, 1, 1, 3);
    for (Frame* f : {&a, &b, &c})
        f->Delay = 10;
    // Without the extension: the first tick is skipped, then 1 -> 2 -> 3 and stop on the last frame.
    EXPECT_EQ(std::make_pair(2, 3), play(giftest::Gif(1, 1, kColors, {a, b, c})));
    // A loop count of 2 plays twice: after the skipped first tick, 1->2->3->1->2->3 is five
    // advances.
    EXPECT_EQ(std::make_pair(5, 3), play(giftest::Gif(1, 1, kColors, {a, b, c}, 2)));
    // Endless: every tick after the skipped first one advances, 99 in all, and it never stops.
    EXPECT_EQ(std::make_pair(99, 0), play(giftest::Gif(1, 1, kColors, {a, b, c}, 0))); // endless
}

TEST(GifImage, ClockIntervalFollowsDelayAndSpeed)
{
    FakeClock clock;
    struct Case {
        int delay, speed, interval;
    } cases[] = {{10, 100, 100}, {10, 200, 50}, {0, 100, 1}, {1, 300, 3}, {10, 0, 10000}};
    for (const Case& c : cases) {
        Frame a = Solid(0, 0, 1, 1, 1), b = Solid(0, 0, 1, 1, 2);
        a.Delay = b.Delay = c.delay;
        auto g = Load(giftest::Gif(1, 1, kColors, {a, b}, 0));
        g->SetSpeed(c.speed); // 0 is clamped to 1
        g->SetAnimate(true);
        EXPECT_EQ(c.interval, g->Interval()) << c.delay << " " << c.speed;
        // One tick short of the interval: not yet due.
        fakeNow += static_cast<uint32_t>(c.interval) - 1;
        g->CheckTime();
        EXPECT_EQ(c.interval, g->Interval()); // not yet due: nothing changed
        // Reaching the interval makes the first advance due, and that one is skipped; only after
        // another full interval does frame 2 show.
        fakeNow += 1;
        g->CheckTime(); // the skipped first advance
        fakeNow += static_cast<uint32_t>(g->Interval());
        EXPECT_TRUE(g->CheckTime());
        EXPECT_EQ(2, g->CurrentFrame());
    }
}

TEST(GifImage, ClockSurvivesTheTickWrap)
{
    FakeClock clock;
    // Sixteen ticks before the 32-bit counter wraps, so the next step crosses zero.
    fakeNow = 0xFFFFFFF0u;
    Frame a = Solid(0, 0, 1, 1, 1), b = Solid(0, 0, 1, 1, 2);
    a.Delay = b.Delay = 10;
    auto g = Load(giftest::Gif(1, 1, kColors, {a, b}, 0));
    g->SetAnimate(true);
    fakeNow += 100; // wraps past zero
    // Consumes the skipped first advance after the wrap; from here the test expects time to be
    // measured across it, half an interval not due and a whole one due.
    g->CheckTime();
    fakeNow += 50;
    EXPECT_FALSE(g->CheckTime());
    fakeNow += 50;
    EXPECT_TRUE(g->CheckTime());
}

TEST(GifImage, NotAnimatingMeansNoAdvance)
{
    FakeClock clock;
    // SetAnimate is never called, so no amount of time advances the frame.
    auto g = Load(giftest::Gif(1, 1, kColors, {Solid(0, 0, 1, 1, 1), Solid(0, 0, 1, 1, 2)}, 0));
    for (int i = 0; i < 5; ++i) {
        fakeNow += 1000;
        EXPECT_FALSE(g->CheckTime());
    }
    EXPECT_EQ(1, g->CurrentFrame());
}

TEST(GifImage, TruncatedFileKeepsWhatWasRead)
{
    Frame a;
    a.Width = 4;
    a.Height = 4;
    a.Pixels = Fill(16, 1);
    const std::string whole = giftest::Gif(4, 4, kColors, {a, a, a});
    const size_t frameSize = giftest::FrameBytes(a).size();
    // Trailer byte and three frames taken off the end leave the header, screen, table and any
    // blocks before the first frame.
    const size_t header = whole.size() - 1 - 3 * frameSize;

    // Cut inside the third frame's descriptor: two frames stay.
    auto g = Load(whole.substr(0, header + 2 * frameSize + 12));
    ASSERT_TRUE(g);
    EXPECT_EQ(2, g->NumFrames());

    // Cut inside the first frame's raster: the frame stays, the rest of it is index 0 (black).
    g = Load(whole.substr(0, header + frameSize - 12));
    ASSERT_TRUE(g);
    EXPECT_EQ(1, g->NumFrames());
    EXPECT_EQ(kColors[1], At(*g, 0, 0));
    EXPECT_EQ(kColors[0], At(*g, 3, 3));

    // Header only: an image without frames; cut in the screen descriptor: nothing.
    g = Load(whole.substr(0, header));
    ASSERT_TRUE(g);
    EXPECT_EQ(0, g->NumFrames());
    // Nine bytes stop inside the screen descriptor, so the load fails.
    EXPECT_FALSE(Load(whole.substr(0, 9)));
}

// A file cut at any byte: nothing before the screen and its table is read, frames are only ever added as the cut
// moves on, and a frame read whole is the same as in the whole file (an interlaced frame with its own
// table and a transparent index, then one that restores the background, with a looping block).
TEST(GifImage, EveryCutKeepsTheWholeFramesBeforeIt)
{
    Frame a;
    a.Width = 3;
    a.Height = 9;
    for (int i = 0; i < 27; ++i)
        a.Pixels.push_back(static_cast<uint8_t>(i % 5));
    a.Interlaced = true;
    // Five local entries for pixel values 0 to 4, with 4 transparent and disposal 3, so this frame
    // exercises the local table, mask and interlace paths together.
    a.Local = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}, {4, 5, 6}};
    a.Transparent = 4;
    a.Disposal = 3;
    Frame b = Solid(1, 2, 2, 3, 2);
    b.Disposal = 2;
    const std::string whole = giftest::Gif(3, 9, kColors, {a, b}, 2);
    const auto full = Load(whole);
    ASSERT_TRUE(full);
    ASSERT_EQ(2, full->NumFrames());
    // Offset where frame b's bytes begin, so from here on frame 1 is whole.
    const std::size_t firstEnd = whole.size() - 1 - giftest::FrameBytes(b).size();
    int frames = 0;
    for (std::size_t n = 0; n <= whole.size(); ++n) {
        const auto g = Load(whole.substr(0, n));
        // Below 13 bytes of header and screen plus 3 bytes per global entry, every cut must fail.
        if (n < 13 + 3 * kColors.size()) {
            EXPECT_FALSE(g) << n;
            continue;
        }
        ASSERT_TRUE(g) << n;
        // The frame count never drops as the cut moves later.
        EXPECT_GE(g->NumFrames(), frames) << n;
        frames = g->NumFrames();
        if (n < firstEnd)
            continue;
        ASSERT_GE(frames, 1) << n;
        // Once frame 1 is whole it must match the full decode pixel for pixel.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 3; ++x)
                ASSERT_EQ(full->Frame(1).Bitmap.Pixel(x, y), g->Frame(1).Bitmap.Pixel(x, y)) << n;
    }
    EXPECT_EQ(2, frames);
}

TEST(GifImage, ZeroSizeFramesAreFramesWithTheirDelay)
{
    Frame empty = Solid(0, 0, 0, 0, 0);
    empty.Pixels.clear();
    empty.Delay = 30;
    empty.Disposal = 3;
    Frame wide = Solid(5, 9, 0, 3, 0); // zero width, placed outside the screen
    wide.Pixels.clear();
    for (bool transparent : {false, true}) {
        Frame solid = Solid(0, 0, 2, 2, 2);
        if (transparent)
            solid.Transparent = 1;
        auto g = Load(giftest::Gif(2, 2, kColors, {empty, solid, wide}));
        ASSERT_TRUE(g);
        ASSERT_EQ(3, g->NumFrames());
        // Delay 30 comes back as 300 even though the frame has no pixels.
        EXPECT_EQ(300, g->Frame(1).Delay);
        EXPECT_EQ(2, g->Width); // an empty frame does not enlarge the image
        EXPECT_EQ(2, g->Height);
        // Walks forward, wraps back to frame 1 and forward again; the empty frame's disposal and
        // the zero-width one off the screen must leave frame 2's green in place, with and without
        // a mask.
        for (int i : {2, 3, 1, 2})
            g->SetCurrentFrame(i);
        EXPECT_EQ(kColors[2], At(*g, 1, 1));
    }
    auto only = Load(giftest::Gif(2, 2, kColors, {empty}));
    ASSERT_TRUE(only);
    // A file holding only an empty frame still counts it.
    EXPECT_EQ(1, only->NumFrames());
}

// A file without any image decodes to an image with no frames, which draws nothing.
TEST(GifImage, FileWithoutImagesHasNoFrames)
{
    const std::string bytes = "\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\xF0\x00\x00\x00\x00\x00\xFF\xFF\xFF\x3B"s;
    TGIFImage g;
    ASSERT_TRUE(g.LoadFromBytes(bytes));
    EXPECT_EQ(0, g.NumFrames());
    // Loaded without frames is not Empty, unlike the refused load in HugeImagesAreRefused.
    EXPECT_FALSE(g.Empty());
    EXPECT_FALSE(g.IsAnimated());
    EXPECT_EQ(1, g.Width);
    EXPECT_EQ(nullptr, g.GetBitmap());
    EXPECT_EQ(nullptr, g.GetStaticBitmap());
    g.SetAnimate(true);
    EXPECT_FALSE(g.CheckTime());
    // Asking for a frame that does not exist leaves an empty composite.
    g.SetCurrentFrame(2);
    EXPECT_TRUE(g.Composite().Empty());
    bool nonAnimated = false;
    auto created = CreateAGifFromBytes(bytes, nonAnimated);
    ASSERT_TRUE(created);
    EXPECT_TRUE(nonAnimated);
    EXPECT_EQ(0, created->NumFrames());
    // A copy of a frameless image also has no frames.
    EXPECT_EQ(0, TGIFImage::CreateCopy(*created)->NumFrames());
}

TEST(GifImage, UnknownExtensionsAreSkippedAndThe257thImageEndsTheScan)
{
    struct Case {
        std::string extension;
    } cases[] = {
        {"\x21\x77\x01\x00\x00"s}, // unknown label, one sub-block
        {"\x21\x2A\x00"s},         // unknown label, no data
        {"\x21\xFF\x0B"
         "XMP DataXMP"
         "\x02"
         "ab"
         "\x03"
         "cde"
         "\x00"s},                                                                  // another application's block
        {"\x21\x01\x0C\x00\x00\x00\x00\x01\x00\x01\x00\x08\x08\x00\x01\x01x\x00"s}, // plain text
    };
    for (const Case& c : cases) {
        std::string bytes = giftest::Gif(1, 1, kColors, {Solid(0, 0, 1, 1, 1)});
        // Drops the trailer so an extension, a second frame and a new trailer can be appended.
        bytes.pop_back(); // the trailer
        bytes += c.extension + giftest::FrameBytes(Solid(0, 0, 1, 1, 2)) + ";";
        auto g = Load(bytes);
        ASSERT_TRUE(g);
        EXPECT_EQ(2, g->NumFrames());
        g->SetCurrentFrame(2);
        EXPECT_EQ(kColors[2], At(*g, 0, 0));
    }
    // A block byte that is no block still ends the scan.
    std::string bytes = giftest::Gif(1, 1, kColors, {Solid(0, 0, 1, 1, 1)});
    bytes.pop_back();
    // The scan stops at this byte, so the frame after it is never read.
    bytes += "\x55"s + giftest::FrameBytes(Solid(0, 0, 1, 1, 2)) + ";";
    auto g = Load(bytes);
    ASSERT_TRUE(g);
    EXPECT_EQ(1, g->NumFrames());

    // The 257th frame is past the cap, so 256 are kept.
    std::vector<Frame> many(257, Solid(0, 0, 1, 1, 1));
    g = Load(giftest::Gif(1, 1, kColors, many));
    ASSERT_TRUE(g);
    EXPECT_EQ(256, g->NumFrames());
}

TEST(GifImage, CorruptCodeStreamsGiveNoPicture)
{
    const std::string good = giftest::Gif(2, 1, kColors, {Solid(0, 0, 2, 1, 1)});
    // Offset where the frame's raster data begins, found by taking the trailer and the encoded
    // raster off the end; each case splices its own raster in there.
    const size_t minCodeAt = good.size() - 1 - giftest::Lzw({1, 1}, 8).size();
    struct Case {
        const char* name;
        std::string raster; // replaces the frame's raster data
    } cases[] = {
        {"min code size 0", std::string("\x00\x01\x00\x00", 4)},
        {"min code size 12", std::string("\x0C\x02\x00\x10\x00", 5)},
        // code width 3: clear(4), literal 1, code 7 (> next free code 6)
        {"code past the table", std::string("\x02\x02\xCC\x01\x00", 5)},
        {"first code not a literal", std::string("\x02\x01\x34\x00", 4)}, // clear(4), then 6
    };
    for (const Case& c : cases) {
        std::string bytes = good.substr(0, minCodeAt) + c.raster + ";";
        EXPECT_FALSE(Load(bytes)) << c.name;
        bool nonAnimated;
        EXPECT_FALSE(CreateAGifFromBytes(bytes, nonAnimated)) << c.name;
    }
    // The untouched file loads, so each refusal above comes from its raster alone.
    EXPECT_TRUE(Load(good));
}

TEST(GifImage, FullTableWithoutClearStopsAddingEntries)
{
    // 5000 codes of width 12 without a clear: the table fills at 4096 and then stays as it is.
    std::string raster("\x08", 1);
    std::string bytes;
    uint32_t acc = 0;
    int n = 0, width = 9, next = 258;
    // Packs each code low bit first at the current width, writing every full byte.
    auto put = [&](int code) {
        acc |= static_cast<uint32_t>(code) << n;
        n += width;
        while (n >= 8) {
            bytes += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            n -= 8;
        }
    };
    // Clear, then the first literal, which defines no table entry.
    put(256);
    put(1);
    for (int i = 0; i < 5000; ++i) {
        put(1);
        // Follows the decoder's table: each later code adds an entry until 4096, and the width
        // grows once the next free code no longer fits, up to 12 bits.
        if (next < 4096 && ++next > (1 << width) - 1 && width < 12)
            ++width;
    }
    // Flushes the last partial byte.
    if (n)
        bytes += static_cast<char>(acc);
    // Splits the code bytes into sub-blocks of at most 255 bytes, each led by its length, ended by
    // a zero-length block.
    for (size_t i = 0; i < bytes.size(); i += 255) {
        raster += static_cast<char>(std::min<size_t>(255, bytes.size() - i));
        raster += bytes.substr(i, 255);
    }
    raster += '\0';
    std::string gif = giftest::Gif(100, 60, kColors, {Solid(0, 0, 100, 60, 0)});
    const size_t at = gif.size() - 1 - giftest::Lzw(Fill(6000, 0), 8).size();
    gif = gif.substr(0, at) + raster + ";";
    auto g = Load(gif);
    ASSERT_TRUE(g);
    // 5001 pixels fill rows 0 to 49 (5000) and one more; (99,49) is pixel 4999, while row 59 is
    // past the decoded run and keeps index 0.
    EXPECT_EQ(kColors[1], At(*g, 99, 49)); // 5001 pixels of index 1
    EXPECT_EQ(kColors[0], At(*g, 99, 59));
}

// A two-colour raster written with the smallest code size: its codes start 2 bits wide, and the first
// entry of the table (4) does not fit in them, so from the second code on they are 3 bits wide.
TEST(GifImage, MinimumCodeSizeOneWidensAfterTheFirstCode)
{
    // (code, width): clear, 0, 1, 4 = "01", 6 = "010" (the entry being defined), 1, end.
    const std::pair<int, int> codes[] = {{2, 2}, {0, 2}, {1, 3}, {4, 3}, {6, 3}, {1, 3}, {3, 3}};
    uint32_t acc = 0;
    int n = 0;
    std::string bytes;
    // Packs the codes low bit first; 2+2+3+3+3+3+3 = 19 bits fit three bytes, one sub-block.
    for (const auto& [code, width] : codes) {
        acc |= static_cast<uint32_t>(code) << n;
        n += width;
    }
    // Emits whole bytes until every bit is written, padding the last with zeros.
    for (; n > 0; n -= 8, acc >>= 8)
        bytes += static_cast<char>(acc & 0xFF);
    // Minimum code size 1, one sub-block led by its length, then the terminator.
    const std::string raster = "\x01"s + static_cast<char>(bytes.size()) + bytes + '\0';
    std::string gif = giftest::Gif(8, 1, kColors, {Solid(0, 0, 8, 1, 2)});
    gif = gif.substr(0, gif.size() - 1 - giftest::Lzw(Fill(8, 2), 8).size()) + raster + ";";
    auto g = Load(gif);
    ASSERT_TRUE(g);
    // The codes decode to 0, 1, "01", "010", 1, eight pixels alternating 0 and 1.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(kColors[static_cast<size_t>(x % 2)], At(*g, x, 0)) << x;
}

TEST(GifImage, HugeImagesAreRefused)
{
    EXPECT_FALSE(Load(giftest::Gif(20000, 20000, kColors, {Solid(0, 0, 1, 1, 1)})));
    // A frame placed far out enlarges the screen past the limit.
    EXPECT_FALSE(Load(giftest::Gif(1, 1, kColors, {Solid(65535, 65535, 1, 1, 1)})));
    TGIFImage g;
    // One 8x8 frame is 64 pixels, inside 100; the test expects the two together to be refused.
    g.MaxTotalPixels = 100;
    EXPECT_FALSE(g.LoadFromBytes(giftest::Gif(8, 8, kColors, {Solid(0, 0, 8, 8, 1), Solid(0, 0, 8, 8, 1)})));
    // A refused load leaves the image Empty.
    EXPECT_TRUE(g.Empty());
}

TEST(GifImage, LoopAndCommentExtensionsAreRead)
{
    std::string bytes = giftest::Gif(1, 1, kColors, {Solid(0, 0, 1, 1, 1)}, 7);
    const size_t frameAt = bytes.size() - 1 - giftest::FrameBytes(Solid(0, 0, 1, 1, 1)).size();
    // Inserted ahead of the frame, so the comment's two sub-blocks attach to frame 1; the length
    // of 10 is given because the text holds a zero byte.
    bytes.insert(frameAt,
                 "\x21\xFE\x03"
                 "abc"
                 "\x02"
                 "de"
                 "\x00",
                 10);
    auto g = Load(bytes);
    ASSERT_TRUE(g);
    EXPECT_EQ(7, g->LoopLimit);
    EXPECT_EQ("abcde", g->Frame(1).Comment);
    // A looping sub-block shorter than 3 bytes is ignored, not over-read.
    std::string shortLoop = "GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\xFF\x0BNETSCAPE2.0\x01\x01\x00"s +
                            giftest::FrameBytes(Solid(0, 0, 1, 1, 1)) + ";";
    g = Load(shortLoop);
    ASSERT_TRUE(g);
    // The same LoopLimit as a file without a looping block.
    EXPECT_EQ(1, g->LoopLimit);
}

TEST(GifImage, OddAndCutExtensionsAreNotOverRead)
{
    const std::string frame = giftest::FrameBytes([] {
        Frame f = Solid(0, 0, 1, 1, 1);
        // Written without its own control block, so each case supplies one or none.
        f.Control = false;
        return f;
    }());
    // Thirteen bytes of header and screen plus twelve of the four-entry table, without the
    // trailer.
    const std::string header = giftest::Gif(1, 1, kColors, {}).substr(0, 13 + 12); // no trailer
    struct Case {
        const char* name;
        std::string bytes;
        int frames, delay, disposal;
        bool transparent;
    } cases[] = {
        {"control block of 2 bytes", header + "\x21\xF9\x02\x05\x00\x00"s + frame + ";", 1, 0, 0, false},
        {"control block of 6 bytes", header + "\x21\xF9\x06\x09\x0A\x00\x01\xAA\xBB\x00"s + frame + ";", 1, 100, 2,
         true},
        {"control cut short", header + frame + "\x21\xF9\x04\x01"s, 1, 0, 0, false},
        {"comment cut short",
         header + frame +
             "\x21\xFE\x10"
             "abc"s,
         1, 0, 0, false},
        {"application cut short", header + frame + "\x21\xFF\x0BNETSC"s, 1, 0, 0, false},
        {"looping block cut short", header + frame + "\x21\xFF\x0BNETSCAPE2.0\x03\x01"s, 1, 0, 0, false},
        {"plain text cut short", header + frame + "\x21\x01\x0C\x00\x00"s, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto g = Load(c.bytes);
        ASSERT_TRUE(g) << c.name;
        EXPECT_EQ(c.frames, g->NumFrames()) << c.name;
        EXPECT_EQ(c.delay, g->Frame(1).Delay) << c.name;
        EXPECT_EQ(c.disposal, g->Frame(1).Disposal) << c.name;
        EXPECT_EQ(c.transparent, g->Frame(1).IsTransparent) << c.name;
        EXPECT_EQ(1, g->LoopLimit) << c.name;
    }
}

TEST(GifImage, CopyIsIndependent)
{
    Frame a = Solid(0, 0, 2, 1, 1), b = Solid(0, 0, 1, 1, 2);
    a.Transparent = 3;
    auto source = Load(giftest::Gif(2, 1, kColors, {a, b}, 0));
    ASSERT_TRUE(source);
    // The source is moved to frame 2; the copy starts at frame 1 all the same.
    source->SetCurrentFrame(2);
    auto copy = TGIFImage::CreateCopy(*source);
    EXPECT_TRUE(copy->MadeByCopy);
    EXPECT_FALSE(source->MadeByCopy);
    EXPECT_EQ(1, copy->CurrentFrame());
    EXPECT_EQ(kColors[1], At(*copy, 0, 0));
    EXPECT_EQ(kColors[2], At(*source, 0, 0));
    // Destroying the source must not touch the copy's frames or composite.
    source.reset(); // the copy keeps its own frames
    copy->SetCurrentFrame(2);
    EXPECT_EQ(kColors[2], At(*copy, 0, 0));
    EXPECT_EQ(2, copy->NumFrames());
}

TEST(GifImage, StillImagesAreDitheredForEightBitDisplays)
{
    TGifDisplay display;
    display.ColorBits = 8;
    // An 8-bit display whose palette holds no pure red; {250,0,0} is its nearest entry.
    display.ThePalette = {{0, 0, 0}, {255, 255, 255}, {250, 0, 0}};
    bool nonAnimated;
    auto still = CreateAGifFromBytes(giftest::Gif(1, 1, kColors, {Solid(0, 0, 1, 1, 1)}), nonAnimated, display);
    ASSERT_TRUE(still);
    // A still of 2 bits per pixel is dithered into an 8-bit bitmap.
    EXPECT_TRUE(still->Dither);
    EXPECT_EQ(8, still->Frame(1).Bitmap.BitCount);
    EXPECT_EQ((TPaletteEntry{250, 0, 0}), At(*still, 0, 0));
    auto animated = CreateAGifFromBytes(giftest::Gif(1, 1, kColors, {Solid(0, 0, 1, 1, 1), Solid(0, 0, 1, 1, 2)}),
                                        nonAnimated, display);
    ASSERT_TRUE(animated);
    EXPECT_FALSE(nonAnimated);
    EXPECT_FALSE(animated->Dither);
    EXPECT_EQ((TPaletteEntry{250, 0, 0}), At(*animated, 0, 0)); // mapped to the palette, not dithered
    // A two-colour still (1 bit per pixel) is left as it is.
    auto twoColours =
        CreateAGifFromBytes(giftest::Gif(1, 1, {kColors[0], kColors[1]}, {Solid(0, 0, 1, 1, 1)}), nonAnimated, display);
    ASSERT_TRUE(twoColours);
    EXPECT_EQ(1, twoColours->BitsPerPixel);
    EXPECT_FALSE(twoColours->Dither);
}

TEST(GifImage, NotAGifGivesNothing)
{
    for (const std::string& text :
         {""s, "GIF"s, "PNG89a\x01\x00\x01\x00\x00\x00\x00;"s, "GIF89a\x01\x00\x01\x00\x00\x00"s}) {
        bool nonAnimated = false;
        EXPECT_FALSE(CreateAGifFromBytes(text, nonAnimated)) << text;
        // nonAnimated comes back true even when nothing is decoded.
        EXPECT_TRUE(nonAnimated);
    }
}

namespace {

using kovra_test::ReadFile;

// The frames in the text form of the reference dumps (made from the same files by another decoder).
std::string Dump(const TGIFImage& g, int screenWidth, int screenHeight)
{
    // The screen size is passed in because frames can enlarge the image's Width and Height.
    std::string out = "screen " + std::to_string(screenWidth) + " " + std::to_string(screenHeight) + " frames " +
                      std::to_string(g.NumFrames()) + "\n";
    char cell[16];
    for (int i = 1; i <= g.NumFrames(); ++i) {
        const TgfFrame& f = g.Frame(i);
        // Delay is divided by 10 to print it in the file's units.
        out += "frame " + std::to_string(f.Left) + " " + std::to_string(f.Top) + " " + std::to_string(f.Width) + " " +
               std::to_string(f.Height) + " interlace " + std::to_string(f.Interlaced) + " disposal " +
               std::to_string(f.Disposal) + " delay " + std::to_string(f.Delay / 10) + " local " +
               std::to_string(f.LocalColorTable) + "\n";
        for (int y = 0; y < f.Height; ++y) {
            for (int x = 0; x < f.Width; ++x) {
                // Masked pixels print as six dashes, the rest as six hex digits; cell holds those
                // and the terminator.
                if (f.IsTransparent && f.Mask[static_cast<size_t>(y * f.Width + x)]) {
                    out += "------";
                    continue;
                }
                const TPaletteEntry c = f.Bitmap.Pixel(x, y);
                std::snprintf(cell, sizeof cell, "%02x%02x%02x", c.R, c.G, c.B);
                out += cell;
            }
            out += "\n";
        }
    }
    return out;
}

} // namespace

// Every frame of a small corpus of files written by an image tool matches the reference decoder's dump.
TEST(GifImage, CorpusMatchesTheReferenceDecoder)
{
    const std::string dir = std::string(KOVRA_TEST_DATA) + "/html/gif/";
    for (const char* name :
         {"animated", "bigplasma", "gradient", "interlaced", "locals", "manycolors", "transparent", "twocolor"}) {
        const std::string bytes = ReadFile(dir + name + ".gif");
        const std::string expected = ReadFile(dir + name + ".txt");
        // A file that reads as empty fails here instead of comparing an empty dump.
        ASSERT_FALSE(bytes.empty()) << name;
        TGIFImage g;
        ASSERT_TRUE(g.LoadFromBytes(bytes)) << name;
        // Screen size read straight from the file as little-endian 16-bit values at offsets 6 and
        // 8, not from the image, which frames may have enlarged.
        const int screenWidth = (bytes[6] & 0xFF) | (bytes[7] & 0xFF) << 8;
        const int screenHeight = (bytes[8] & 0xFF) | (bytes[9] & 0xFF) << 8;
        EXPECT_EQ(expected, Dump(g, screenWidth, screenHeight)) << name;
    }
}
