// Tests of images and panels on the offscreen platform: fetching and sizing through the document's
// cache, pending and failed pictures, the alternate box, painting, ACTIVE GIFs, print copies and the
// cache users they take, and panel windows.
#include <gtest/gtest.h>

#include <QImage>

#include "html/GifTestWriter.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/FormControls.h"
#include "html/gui/HtmlModule.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "support/Pictures.h"

namespace {

using kovra_test::PixelAt;
using kovra_test::Solid;

// Members are initialised in declaration order, so the panel and the document exist before Host
// binds to them.
struct ImagePage {
    TPanel Panel{nullptr};
    TSectionList Doc;
    TFixedTextMetrics Metrics;
    THtmlDocumentHost Host{Doc, &Panel};
    std::unique_ptr<TBitmap> Canvas = Solid(400, 300, clWhite);
    // Every name LoadPicture was asked for, in order, so tests can count fetches.
    std::vector<std::string> Loaded;
    std::vector<std::string> PendingNames;

    ImagePage()
    {
        // The module is started before the canvas or any document uses it.
        StartHtmlModule();
        Canvas->Canvas()->SetMetricsSource(&Metrics);
        // The checks run in order. Pending names and any name containing "missing" give null; the
        // pending ones also set Pending. "empty" gives an item without pixels. ".gif" gives a
        // looping GIF with 3 frames if the name contains "three", otherwise 2. Anything else is a
        // 60x40 red picture.
        Host.LoadPicture = [this](const std::string& Name, bool& Pending) -> std::unique_ptr<TBitmapItem> {
            Loaded.push_back(Name);
            Pending = std::find(PendingNames.begin(), PendingNames.end(), Name) != PendingNames.end();
            if (Pending || Name.find("missing") != std::string::npos)
                return nullptr;
            if (Name.find("empty") != std::string::npos)
                return std::make_unique<TBitmapItem>(std::make_unique<TBitmap>(), nullptr, uint8_t{0});
            if (Name.find(".gif") != std::string::npos) {
                bool still = false;
                auto gif =
                    CreateAGifFromBytes(giftest::LoopingGif(Name.find("three") != std::string::npos ? 3 : 2), still);
                return std::make_unique<TBitmapItem>(std::move(gif), nullptr, uint8_t{0});
            }
            return std::make_unique<TBitmapItem>(Solid(60, 40, clRed), nullptr, uint8_t{0});
        };
    }
    // The destructor body runs before members are destroyed, so released controls are flushed
    // while the panel and document still exist.
    ~ImagePage() { FlushReleasedControls(); }

    std::vector<TImageObj*> Load(const std::string& Html)
    {
        THtmlParser p;
        p.ParseHTMLText(Doc, Html);
        return Images(Doc);
    }
    // Images are found only among each section's floats. Blocks are searched through their cells
    // recursively. When Sections is given, it receives every section met, in document order.
    static void Collect(const TCellBasic& Cell, std::vector<TImageObj*>& Out, std::vector<TSection*>* Sections)
    {
        for (const auto& item : Cell) {
            if (auto* s = dynamic_cast<TSection*>(item.get())) {
                if (Sections)
                    Sections->push_back(s);
                for (const auto& o : s->Floats())
                    if (auto* i = dynamic_cast<TImageObj*>(o.get()))
                        Out.push_back(i);
            } else if (auto* b = dynamic_cast<const TBlock*>(item.get())) {
                Collect(*b->MyCell(), Out, Sections);
            }
        }
    }
    static std::vector<TImageObj*> Images(const TCellBasic& Cell)
    {
        std::vector<TImageObj*> r;
        Collect(Cell, r, nullptr);
        return r;
    }
    // The font run at an image.
    TFontObj* RunAt(TImageObj* Img)
    {
        std::vector<TImageObj*> imgs;
        std::vector<TSection*> sections;
        Collect(Doc, imgs, &sections);
        for (TSection* s : sections)
            for (const auto& o : s->Floats())
                if (o.get() == Img) {
                    int index = 0;
                    return s->Fonts.FontObjAt(Img->Pos, index);
                }
        return nullptr;
    }
    void Size(TImageObj* Img, int AWidth = 300) { Img->FetchAndSize(*Canvas->Canvas(), AWidth, RunAt(Img)); }
    // Gives -1 when the key is not in the cache at all, which is distinct from 0 for an entry left
    // with no users.
    int Users(const std::string& Key)
    {
        int i;
        return Host.Cache->Find(Key, i) ? Host.Cache->Item(i)->UsageCount : -1;
    }
};

} // namespace

// a.bmp is 60x40. width=120 gives height 120/60*40 = 80. height=20 gives width 30. A width of 50%
// of 300 gives 150 but keeps height 40. A link adds a 1-pixel frame on each side (62x42), unless
// border=0.
TEST(ImageObjGui, FetchAndSizeTable)
{
    struct Case {
        const char* html;
        int awidth;
        int w, h;
    } cases[] = {
        {"<img src=a.bmp width=120>", 0, 120, 80},
        {"<img src=a.bmp height=20>", 0, 30, 20},
        {"<img src=a.bmp width='50%'>", 300, 150, 40},
        {"<img src=a.bmp width=7 height=9>", 0, 7, 9},
        {"<img src=a.bmp>", 0, 60, 40},
        {"<a href=x><img src=a.bmp></a>", 0, 62, 42},
        {"<a href=x><img src=a.bmp border=0></a>", 0, 60, 40},
    };
    for (const Case& c : cases) {
        ImagePage p;
        auto imgs = p.Load(c.html);
        ASSERT_EQ(imgs.size(), 1u);
        p.Size(imgs[0], c.awidth);
        EXPECT_EQ(imgs[0]->ObjWidth, c.w) << c.html;
        EXPECT_EQ(imgs[0]->ObjHeight, c.h) << c.html;
    }
}

TEST(ImageObjGui, ErrorPendingAndEmptyPictures)
{
    ImagePage p;
    p.PendingNames = {"late.bmp"};
    // The images cover no source, a missing source, a pending source (twice) and an empty source.
    auto imgs = p.Load("<img alt=Hi><img src=missing.bmp><img src=late.bmp><img src=late.bmp><img src=empty.bmp>");
    ASSERT_EQ(imgs.size(), 5u);
    for (TImageObj* i : imgs)
        p.Size(i);
    // The failed pictures here show stock 1001 and the pending ones show 1002. The no-source image
    // also gets mask 1005 and transparency kind 1.
    EXPECT_EQ(imgs[0]->Image, StockBitmap(1001));
    EXPECT_EQ(imgs[0]->Mask, StockBitmap(1005));
    EXPECT_EQ(imgs[0]->Transparent, 1);
    // The ALT text in 8 points (5 pixels a character on the fixed metrics) fits beside the icon.
    EXPECT_EQ(imgs[0]->ImageWidth, 2 * 5 + 2 + 24);
    EXPECT_EQ(imgs[0]->ImageHeight, 24);
    EXPECT_EQ(imgs[1]->Image, StockBitmap(1001));
    EXPECT_EQ(imgs[2]->Image, StockBitmap(1002));
    EXPECT_EQ(imgs[3]->Image, StockBitmap(1002));
    // A name already pending is not fetched again.
    EXPECT_EQ(std::count(p.Loaded.begin(), p.Loaded.end(), "late.bmp"), 1);
    // Only the first late.bmp image is registered, as the one object waiting for that name.
    EXPECT_EQ(p.Host.PendingImages.Count(), 1);
    EXPECT_EQ(p.Host.PendingImages.Objects(0), imgs[2]);
    // A picture without pixels is shown as one that failed, and takes no cache user.
    EXPECT_EQ(imgs[4]->Image, StockBitmap(1001));
    // Cache keys are the upper-cased source names.
    EXPECT_EQ(p.Users("EMPTY.BMP"), 0);
    // A pending image that goes leaves the pending list.
    p.Doc.Clear();
    EXPECT_EQ(p.Host.PendingImages.Count(), 0);
}

TEST(ImageObjGui, ImagesOffKeepGivenSizesAndResizeWhenShown)
{
    ImagePage p;
    p.Doc.ShowImages = false;
    auto imgs = p.Load("<img src=a.bmp width=7 height=9><img src=a.bmp>");
    p.Size(imgs[0]);
    p.Size(imgs[1]);
    // With images off, given sizes are kept and count as known. An image without sizes gets a
    // placeholder of at least 24x24, and nothing is fetched.
    EXPECT_TRUE(imgs[0]->ImageKnown);
    EXPECT_EQ(imgs[0]->ImageWidth, 7);
    EXPECT_FALSE(imgs[1]->ImageKnown);
    EXPECT_GE(imgs[1]->ImageWidth, 24);
    EXPECT_GE(imgs[1]->ImageHeight, 24);
    EXPECT_TRUE(p.Loaded.empty());
    p.Doc.ShowImages = true;
    // Sizing again after images are turned on fetches the picture and takes its natural 60x40.
    p.Size(imgs[1]);
    EXPECT_EQ(imgs[1]->ImageWidth, 60);
    EXPECT_EQ(imgs[1]->ImageHeight, 40);
}

TEST(ImageObjGui, CacheUsersBalanceAcrossDocumentsAndPrintCopies)
{
    ImagePage p;
    p.PendingNames = {"late.bmp"};
    auto imgs = p.Load(
        "<img src=a.bmp><img src=a.bmp><img src=late.bmp><img src=missing.bmp><img src=never.bmp>"
        "<img src=anim.gif><img src=anim.gif>");
    for (std::size_t i = 0; i + 3 < imgs.size() || i < imgs.size(); ++i)
        if (imgs[i]->Source != "never.bmp")
            p.Size(imgs[i]);
    EXPECT_EQ(p.Users("A.BMP"), 2);
    EXPECT_EQ(p.Users("ANIM.GIF"), 2);
    {
        // A print copy on the same cache.
        TSectionList copy;
        // Each cloned image takes one more cache user on the shared host, so the count goes from 2
        // to 4.
        copy.Host = &p.Host;
        for (const auto& item : p.Doc)
            copy.AddItem(item->CreateClone(&copy));
        EXPECT_EQ(p.Users("A.BMP"), 4);
        EXPECT_EQ(p.Users("ANIM.GIF"), 4);
        auto copies = ImagePage::Images(copy);
        ASSERT_EQ(copies.size(), imgs.size());
        // The copy shares the cached bitmap but has no link frame or form control.
        EXPECT_EQ(copies[0]->Image, imgs[0]->Image);
        EXPECT_NE(copies[5]->Gif, imgs[5]->Gif); // an animation of its own
        EXPECT_FALSE(copies[0]->LinkBorder);
        EXPECT_EQ(copies[0]->FormControl, nullptr);
        // Clearing the copy while Host still points at the page's host brings the counts back to
        // 2.
        copy.Clear();
        copy.Host = nullptr;
    }
    EXPECT_EQ(p.Users("A.BMP"), 2);
    // Clearing the document leaves the entries in place with no users, giving 0 rather than -1.
    p.Doc.Clear();
    EXPECT_EQ(p.Users("A.BMP"), 0);
    EXPECT_EQ(p.Users("ANIM.GIF"), 0);
    EXPECT_EQ(p.Users("NEVER.BMP"), -1);
}

TEST(ImageObjGui, CopiesOfAGifShareTheFrames)
{
    ImagePage p;
    auto imgs = p.Load("<img src=three.gif><img src=three.gif>");
    p.Size(imgs[0]);
    p.Size(imgs[1]);
    ASSERT_TRUE(imgs[0]->Gif && imgs[1]->Gif);
    EXPECT_NE(imgs[0]->Gif, imgs[1]->Gif);
    // Both animations point at the same stored frame. Setting one to frame 3 leaves the other on
    // frame 1.
    EXPECT_EQ(&imgs[0]->Gif->Frame(2), &imgs[1]->Gif->Frame(2));
    // Each keeps its own animation state.
    imgs[0]->Gif->SetCurrentFrame(3);
    EXPECT_EQ(imgs[1]->Gif->CurrentFrame(), 1);
}

TEST(ImageObjGui, HoverOfActiveGifs)
{
    ImagePage p;
    auto imgs = p.Load("<img src=two.gif active><img src=three.gif active><img src=two2.gif>");
    for (TImageObj* i : imgs)
        p.Size(i);
    ASSERT_TRUE(imgs[0]->Gif && imgs[1]->Gif);
    // An ACTIVE two-frame GIF does not animate. Hover shows frame 2, and leaving goes back to
    // frame 1.
    EXPECT_FALSE(imgs[0]->Gif->Animate());
    imgs[0]->SetHover(true);
    EXPECT_EQ(imgs[0]->Gif->CurrentFrame(), 2);
    imgs[0]->SetHover(false);
    EXPECT_EQ(imgs[0]->Gif->CurrentFrame(), 1);

    auto animated = [&](TGIFImage* g) {
        return std::find(p.Host.AnimatedGifs.begin(), p.Host.AnimatedGifs.end(), g) != p.Host.AnimatedGifs.end();
    };
    EXPECT_FALSE(animated(imgs[1]->Gif));
    // An ACTIVE GIF with more frames starts animating on hover and joins the host's AnimatedGifs
    // list. Leaving stops it and removes it.
    imgs[1]->SetHover(true);
    EXPECT_TRUE(imgs[1]->Gif->Animate());
    EXPECT_TRUE(animated(imgs[1]->Gif));
    imgs[1]->SetHover(false);
    EXPECT_FALSE(imgs[1]->Gif->Animate());
    EXPECT_FALSE(animated(imgs[1]->Gif));
    // Not ACTIVE: animates from the start, hover changes nothing.
    EXPECT_TRUE(animated(imgs[2]->Gif));
    imgs[2]->SetHover(true);
    // A GIF that is not ACTIVE is in the list from the start, and SetHover leaves Hover false.
    EXPECT_FALSE(imgs[2]->Hover);
}

TEST(ImageObjGui, PaintAlternateBoxAndLinkBorder)
{
    ImagePage p;
    auto imgs = p.Load(
        "<img alt='Alt words here' width=100 height=50>"
        "<a href=x><img src=a.bmp width=20 height=10></a><img src=a.bmp align=middle>");
    for (TImageObj* i : imgs)
        p.Size(i);
    TCanvas& c = *p.Canvas->Canvas();
    // X is 10 and the baseline is 100. A bottom-aligned 100x50 box spans y 50 to 99.
    imgs[0]->Paint(c, 10, 20, 100, nullptr);
    // Bottom aligned: the box ends at the baseline.
    const int top = 100 - 50;
    EXPECT_EQ(imgs[0]->DrawY, top);
    // The left edge of the sunken frame, halfway down the box.
    EXPECT_NE(PixelAt(*p.Canvas, 10, top + 25), 0xFFFFFFu);            // the sunken frame
    EXPECT_NE(PixelAt(*p.Canvas, 10 + 4 + 3, top + 4 + 3), 0xFFFFFFu); // the icon at +4,+4
    bool text = false;
    // Searches for non-white pixels right of the 24-pixel icon and inside the frame.
    for (int y = top + 4; y < top + 49 && !text; ++y)
        for (int x = 10 + 24; x < 10 + 98 && !text; ++x)
            text = PixelAt(*p.Canvas, x, y) != 0xFFFFFFu;
    EXPECT_TRUE(text);

    TFontObj* run = p.RunAt(imgs[1]);
    ASSERT_TRUE(run && imgs[1]->LinkBorder);
    imgs[1]->Paint(c, 200, 20, 100, run);
    const int t = 100 - imgs[1]->ObjHeight;
    // The 1-pixel link frame, in the run's font colour, sits at x 200. The picture is drawn one
    // pixel in on each axis.
    EXPECT_EQ(imgs[1]->DrawX, 201);
    EXPECT_EQ(imgs[1]->DrawY, t + 1);
    const QRgb link = PixelAt(*p.Canvas, 200, t + 5);
    // Converts the run's TColor into a QRgb so it can be compared with the frame pixel.
    const TColor linkColor = ColorToRGB(run->TheFont().Color);
    EXPECT_EQ(link,
              static_cast<QRgb>(qRgb(GetRValue(linkColor), GetGValue(linkColor), GetBValue(linkColor)) & 0xFFFFFF));
    EXPECT_EQ(PixelAt(*p.Canvas, 205, t + 5), 0xFF0000u); // the picture inside the frame
    // Middle alignment without a font run paints with zero text metrics.
    imgs[2]->Paint(c, 300, 20, 200, nullptr);
    // Middle alignment with zero text metrics centres the 40-pixel picture on the baseline: 200 -
    // 20 = 180.
    EXPECT_EQ(imgs[2]->DrawY, 200 - 40 / 2);
}

// The alternate text of a picture that failed stays inside its box: a word wider than the box is cut at
// its right side, and lines that do not fit below are left out; with a link frame as well.
TEST(ImageObjGui, AlternateTextStaysInsideTheBox)
{
    ImagePage p;
    const std::string word = "Supercalifragilisticexpialidociously";
    auto imgs = p.Load("<img src=missing.bmp width=60 height=30 alt='" + word + " and more words to wrap'>" +
                       "<a href=x><img src=missing.bmp width=60 height=30 alt='" + word + "'></a>");
    ASSERT_EQ(imgs.size(), 2u);
    for (TImageObj* i : imgs)
        p.Size(i);
    // The given width of 60 is kept even though the picture failed to load.
    ASSERT_EQ(imgs[0]->ImageWidth, 60);
    for (std::size_t n = 0; n < imgs.size(); ++n) {
        auto b = Solid(400, 120, clWhite);
        TCanvas& c = *b->Canvas();
        c.SetMetricsSource(&p.Metrics);
        // Only the linked image is painted with its font run, so only it gets the frame.
        imgs[n]->Paint(c, 10, 20, 100, n == 1 ? p.RunAt(imgs[n]) : nullptr);
        const int top = 100 - imgs[n]->ObjHeight, right = 10 + imgs[n]->ObjWidth;
        int text = 0, outside = 0;
        for (int y = 0; y < b->Height(); ++y)
            for (int x = 0; x < b->Width(); ++x) {
                if (PixelAt(*b, x, y) == 0xFFFFFFu)
                    continue;
                // Any non-white pixel outside the box counts against the test. Text is only looked
                // for right of the icon and 4 pixels in from the frame.
                if (x < 10 || x >= right || y < top || y >= 100)
                    ++outside;
                else if (x >= 10 + 24 && x < right - 4 && y >= top + 4) // right of the icon, within the frame
                    ++text;
            }
        EXPECT_GT(text, 0) << n;    // the text is there
        EXPECT_EQ(outside, 0) << n; // and nothing of it outside the box
    }
}

TEST(PanelObj, HostCallbacksVisibilityAndPrint)
{
    // Declared before the page: its panels raise the destroy event when the page goes.
    std::vector<std::string> created;
    int destroyed = 0;
    ImagePage p;
    // Records name, type and source for each panel. The host sets the width to 77 and hides the
    // panel named hidden.
    p.Doc.OnPanelCreate = [&](TObject*, const std::string& Name, const std::string& Type, const std::string& Src,
                              ThvPanel* Panel) {
        created.push_back(Name + "|" + Type + "|" + Src);
        Panel->SetWidth(77); // the host may size it
        if (Name == "hidden")
            Panel->FVisible = false;
    };
    p.Doc.OnPanelDestroy = [&](TObject*, ThvPanel*) { ++destroyed; };
    p.Load(
        "<panel name=one type=t src=s alt='Panel text' height=60><panel name=one><panel name='9x'>"
        "<panel name=hidden>");
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(created[0], "one|t|s");
    // All four panels exist. A repeated name or a name that is not an identifier leaves the panel
    // unnamed.
    ASSERT_EQ(p.Doc.Panels.size(), 4u);
    TPanelObj* first = p.Doc.Panels[0];
    EXPECT_EQ(first->ObjWidth, 77);
    EXPECT_EQ(first->ObjHeight, 60);
    EXPECT_EQ(first->Panel->Name(), "one");
    EXPECT_EQ(p.Doc.Panels[1]->Panel->Name(), ""); // a duplicate name is ignored
    EXPECT_EQ(p.Doc.Panels[2]->Panel->Name(), ""); // not an identifier
    EXPECT_EQ(first->Panel->Left(), -400);

    auto b = Solid(300, 200, clWhite);
    // Printed at (10,10) with height 60, so (10,30) lies on the left box edge.
    first->PaintForPrint(*b->Canvas(), 10, 10);
    EXPECT_EQ(PixelAt(*b, 10, 30), 0u); // the box edge
    p.Doc.Panels[3]->PaintForPrint(*b->Canvas(), 150, 10);
    EXPECT_EQ(PixelAt(*b, 150, 20), 0xFFFFFFu); // hidden by the host: not printed

    {
        TSectionList copy;
        copy.Host = &p.Host;
        for (const auto& item : p.Doc)
            copy.AddItem(item->CreateClone(&copy));
        copy.Clear(); // copies raise no destroy event
        copy.Host = nullptr;
    }
    EXPECT_EQ(destroyed, 0);
    // Clearing the document raises one destroy event for each of the four panels, including the
    // hidden and unnamed ones.
    p.Doc.Clear();
    EXPECT_EQ(destroyed, 4);
    // A new page may use the names again.
    p.Load("<panel name=one>");
    // After the clear, the name "one" is free again.
    EXPECT_EQ(p.Doc.Panels[0]->Panel->Name(), "one");
}

TEST(CanvasLayout, MeasuresThroughTheCanvasAndSizesObjects)
{
    ImagePage p;
    TCanvasLayout layout(*p.Canvas->Canvas());
    TFontInfo font;
    font.Size = 12;
    // The fixed metrics give size 12 an advance of 8, a height of 16 and a descent of 4.
    EXPECT_EQ(layout.Advances(font)['a'], 8);
    EXPECT_EQ(&layout.Advances(font), &layout.Advances(font)); // one table per font
    const TFontMetrics m = layout.Measure(font);
    EXPECT_EQ(m.Height, 16);
    EXPECT_EQ(m.Descent, 4);
    auto imgs = p.Load("<img src=a.bmp width=120><panel height=33>");
    layout.SizeObject(*imgs[0], 300, nullptr);
    EXPECT_EQ(imgs[0]->ObjWidth, 120);
    // Width 120 scales a.bmp's 60x40 to a height of 80.
    EXPECT_EQ(imgs[0]->ObjHeight, 80);
    ASSERT_EQ(p.Doc.Panels.size(), 1u);
    p.Doc.Panels[0]->Panel->SetWidth(44);
    layout.SizeObject(*p.Doc.Panels[0], 300, nullptr);
    EXPECT_EQ(p.Doc.Panels[0]->ObjWidth, 44);
    // The width comes from the panel window and the height from the HEIGHT attribute.
    EXPECT_EQ(p.Doc.Panels[0]->ObjHeight, 33);
}

TEST(ImageObjGui, PrintingDrawsTheFirstFrameAndStaticBitmaps)
{
    ImagePage p;
    auto imgs = p.Load("<img src=two.gif width=10 height=10><img src=a.bmp><img>");
    for (TImageObj* i : imgs)
        p.Size(i);
    p.Host.Printing = true;
    TCanvas& c = *p.Canvas->Canvas();
    // While printing, the GIF paints its first frame stretched to 10x10. With a baseline of 50 the
    // picture spans y 40 to 49, so (25,45) lies inside it.
    imgs[0]->Paint(c, 20, 0, 50, nullptr);
    EXPECT_EQ(PixelAt(*p.Canvas, 25, 45), 0xFF0000u); // frame 1 is red, stretched to 10 x 10
    p.Host.Printing = false;
    ASSERT_NE(imgs[0]->GetStaticBitmap(), nullptr);
    TBitmap* still = imgs[1]->GetStaticBitmap();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still, imgs[1]->GetStaticBitmap()); // made once
    EXPECT_EQ(still->Width(), 60);
    EXPECT_EQ(imgs[2]->GetStaticBitmap(), nullptr); // the error picture has none
}
