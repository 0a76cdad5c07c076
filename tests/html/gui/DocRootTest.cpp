// The document root with counting host callbacks: where pictures come from and in which order, files
// that are not regular files, files found ignoring case, PNG files and their masks, pending pictures;
// one animation timer across layouts and Clear; pictures animating through paints of other places and
// scrolls, and showing the page's colour through them; positions registered once; controls hidden or
// parked after a scroll; the position look-up.
#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <sys/stat.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <filesystem>

#include "html/DocBlocks.h"
#include "html/GifTestWriter.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocPaint.h"
#include "html/gui/DocRoot.h"
#include "html/gui/FormControls.h"
#include "html/gui/GifAnimator.h"
#include "html/gui/HtmlModule.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ExtCtrls.h"
#include "tests/html/BlockTree.h"

namespace {

// Writes a file for a page to load.
void WriteFile(const std::string& Name, const std::string& Bytes)
{
    std::FILE* f = std::fopen(Name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << Name;
    std::fwrite(Bytes.data(), 1, Bytes.size(), f);
    std::fclose(f);
}

struct Root {
    TPanel Panel{nullptr};
    TFixedTextMetrics Metrics;
    TBitmap Bmp;
    std::unique_ptr<TCanvasLayout> Measure;
    std::unique_ptr<TSectionList> Doc;
    std::unique_ptr<THtmlDocumentHost> Host;
    int FileReads = 0;

    Root()
    {
        StartHtmlModule();
        Panel.SetBounds(0, 0, 400, 300);
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(400, 300);
        Bmp.Canvas()->SetMetricsSource(&Metrics);
        Measure = std::make_unique<TCanvasLayout>(*Bmp.Canvas());
        Doc = std::make_unique<TSectionList>(Measure.get());
        Host = std::make_unique<THtmlDocumentHost>(*Doc, &Panel);
        Host->TextCanvas().SetMetricsSource(&Metrics);
        auto fileLoader = Host->LoadPicture;
        Host->LoadPicture = [this, fileLoader](const std::string& Name, bool& Pending) {
            ++FileReads;
            return fileLoader(Name, Pending);
        };
    }
    ~Root()
    {
        Host.reset();
        Doc.reset();
        FlushReleasedControls();
    }
    void Load(const std::string& Html)
    {
        THtmlParser p;
        p.ParseHTMLText(*Doc, Html);
    }
    int Layout()
    {
        int mw = 0, curs = 0;
        return LayoutDocument(*Bmp.Canvas(), *Doc, 0, 400, 300, mw, curs);
    }
    void Paint()
    {
        TDocPainter painter(*Bmp.Canvas(), *Doc);
        PaintDocument(painter, TRect{0, 0, 400, 300}, 400, 0, 0);
        painter.ApplyPlacements();
    }
    TBitmapItem* Fetch(const std::string& Name, bool& Pending)
    {
        bool fromCache = false;
        std::string key;
        return Host->FetchImage(Name, Pending, fromCache, key);
    }
};

} // namespace

TEST(DocRoot, OneFetchForNamesDifferingInCaseAndBlanks)
{
    Root r;
    int asked = 0;
    TMemoryStream stream;
    const std::string gif = giftest::LoopingGif(1);
    stream.Write(gif.data(), static_cast<int64_t>(gif.size()));
    r.Doc->OnImageRequest = [&](TObject*, const std::string&, TMemoryStream*& S) {
        ++asked;
        S = &stream;
    };
    bool pending = false;
    TBitmapItem* a = r.Fetch(" a.gif ", pending);
    TBitmapItem* b = r.Fetch("A.GIF", pending);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.FileReads, 0);
    EXPECT_TRUE(a->Bitmap); // a still GIF is kept as a bitmap
}

TEST(DocRoot, TheFirstSourceThatIsSetIsTheOnlyOneAsked)
{
    Root r;
    int bitmaps = 0, streams = 0;
    r.Doc->OnBitmapRequest = [&](TObject*, const std::string&, TBitmap*& B, TColor&) {
        ++bitmaps;
        B = nullptr;
    };
    r.Doc->OnImageRequest = [&](TObject*, const std::string&, TMemoryStream*&) { ++streams; };
    bool pending = false;
    EXPECT_EQ(r.Fetch("x.gif", pending), nullptr);
    EXPECT_EQ(bitmaps, 1);
    EXPECT_EQ(streams, 0);
    EXPECT_EQ(r.FileReads, 0); // never files, even when the callback gives nothing

    // A bitmap with a transparent colour gets a mask; the host keeps its own bitmap.
    TBitmap mine(4, 4);
    r.Doc->OnBitmapRequest = [&](TObject*, const std::string&, TBitmap*& B, TColor& C) {
        B = &mine;
        C = clBlack;
    };
    TBitmapItem* item = r.Fetch("y.gif", pending);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->Bitmap.get(), &mine);
    EXPECT_TRUE(item->Mask);
    EXPECT_EQ(item->Transparency, 2);
    // A callback that fails gives no picture.
    r.Doc->OnBitmapRequest = [&](TObject*, const std::string&, TBitmap*&, TColor&) { throw Exception("host"); };
    EXPECT_EQ(r.Fetch("z.gif", pending), nullptr);
}

TEST(DocRoot, StreamsThatWaitOrAreEmpty)
{
    Root r;
    TMemoryStream wait, empty;
    r.Doc->WaitStream = &wait;
    r.Doc->OnImageRequest = [&](TObject*, const std::string& Url, TMemoryStream*& S) {
        S = Url == "later.gif" ? &wait : &empty;
    };
    bool pending = false;
    EXPECT_EQ(r.Fetch("later.gif", pending), nullptr);
    EXPECT_TRUE(pending);
    EXPECT_EQ(r.Host->Cache->Count(), 0);
    EXPECT_EQ(r.Fetch("nothing.gif", pending), nullptr);
    EXPECT_FALSE(pending);
}

TEST(DocRoot, OnlyRegularFilesAreRead)
{
    Root r;
    const kovra_test::TempFolder folder;
    const std::string dir = folder.path();
    const std::string fifo = dir + "/pipe.gif", good = dir + "/good.gif";
    ::mkfifo(fifo.c_str(), 0600);
    WriteFile(good, giftest::LoopingGif(2));
    bool pending = false;
    for (const std::string& name : {std::string("/dev/zero"), fifo, dir, std::string("/proc/self/status")})
        EXPECT_EQ(r.Fetch(name, pending), nullptr) << name;
    TBitmapItem* item = r.Fetch(good, pending);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Gif); // an animated GIF stays one
    // An image in a page naming a FIFO shows the error picture.
    r.Load("<img src=\"" + fifo + "\">");
    r.Layout();
    bool failed = false;
    for (const auto& item2 : *r.Doc)
        if (auto* b = dynamic_cast<TBlock*>(item2.get()))
            for (const auto& s : *b->MyCell())
                if (auto* sec = dynamic_cast<TSection*>(s.get()))
                    for (const auto& o : sec->Floats())
                        if (auto* img = dynamic_cast<TImageObj*>(o.get()))
                            failed = img->LoadFailed;
    EXPECT_TRUE(failed);
}

// Style sheets lower-case their url() names: a picture file whose path has capitals is still found,
// the first of the names that differ only in case, in byte order.
TEST(DocRoot, PictureFilesAreFoundIgnoringCase)
{
    Root r;
    const kovra_test::TempFolder folder;
    const std::string dir = folder.path() + "/Pics";
    std::filesystem::create_directory(dir);
    const std::string gif = giftest::LoopingGif(1);
    for (const char* name : {"/Top.gif", "/top.GIF", "/Back.gif", "/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE.gif"}) { // "Фото"
        std::FILE* f = std::fopen((dir + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(gif.data(), 1, name[1] == 't' ? 10 : gif.size(), f); // top.GIF is cut short
        std::fclose(f);
    }
    bool pending = false;
    for (const std::string& name :
         {LowerCase(dir) + "/top.gif", dir + "/./TOP.gif", dir + "/\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.GIF"})
        EXPECT_NE(r.Fetch(name, pending), nullptr) << name;
    for (const std::string& name : {dir + "/top.gi", dir + "/Top.gif/x", dir + "/nothere/top.gif"})
        EXPECT_EQ(r.Fetch(name, pending), nullptr) << name;
    // Through a style sheet.
    r.Load("<div style=\"background-image:url(" + dir + "/Back.gif)\">x</div>");
    r.Layout();
    const TBlock* div =
        kovra_test::FirstItemOf<TBlock>(*r.Doc, [](const TBlock& B) { return B.Background() != nullptr; });
    ASSERT_NE(div, nullptr);
    ASSERT_NE(div->Background()->Picture, nullptr);
    EXPECT_TRUE(div->Background()->Picture->HasPicture());
}

TEST(DocRoot, PngFilesShowWithTheirTransparency)
{
    Root r;
    struct Case {
        const char* file;
        int width, transparency;
        int clearX, clearY; // a transparent pixel, or -1
        int x, y;           // an opaque pixel and its colour
        QRgb colour;
    } cases[] = {{"palette.png", 7, 0, -1, -1, 0, 0, 0x00FF00},
                 {"colour-bits.png", 4, 0, -1, -1, 3, 1, 0x0000CC}, // one bit a pixel, two colours
                 {"trns.png", 5, 3, 4, 0, 0, 0, 0xFF0000},
                 {"alpha.png", 6, 3, 5, 0, 0, 0, 0x0000FF}};
    for (const Case& c : cases) {
        bool pending = false;
        TBitmapItem* item = r.Fetch(std::string(KOVRA_TEST_DATA) + "/html/" + c.file, pending);
        ASSERT_NE(item, nullptr) << c.file;
        ASSERT_TRUE(item->Bitmap) << c.file;
        EXPECT_EQ(item->Bitmap->Width(), c.width) << c.file;
        EXPECT_EQ(item->Transparency, c.transparency) << c.file;
        EXPECT_EQ(item->Bitmap->Image().pixel(c.x, c.y) & 0xFFFFFF, c.colour) << c.file;
        EXPECT_EQ(item->Mask != nullptr, c.clearX >= 0) << c.file;
        if (item->Mask) {
            EXPECT_EQ(item->Mask->Canvas()->Pixel(c.clearX, c.clearY) & 0xFFFFFF, 0xFFFFFF) << c.file;
            EXPECT_EQ(item->Mask->Canvas()->Pixel(0, 0) & 0xFFFFFF, 0) << c.file;
        }
    }
}

TEST(DocRoot, OneTimerAcrossLayoutsAndClear)
{
    Root r;
    const kovra_test::TempFolder folder;
    const std::string dir = folder.path();
    const std::string name = dir + "/anim.gif";
    WriteFile(name, giftest::LoopingGif(3));
    r.Load("<p>text <img src=\"" + name + "\"></p>");
    r.Layout();
    ASSERT_NE(r.Host->Animator, nullptr);
    TGifAnimator* first = r.Host->Animator.get();
    EXPECT_TRUE(first->Running());
    const std::size_t positions = r.Doc->PositionList.size();
    EXPECT_GT(positions, 0u);
    r.Layout();
    EXPECT_EQ(r.Host->Animator.get(), first);         // no second timer
    EXPECT_EQ(r.Doc->PositionList.size(), positions); // registered once
    r.Paint();
    // Clear drops the timer; the next page makes a new one (run under the sanitizers).
    r.Doc->Clear();
    EXPECT_EQ(r.Host->Animator, nullptr);
    EXPECT_TRUE(r.Doc->PositionList.empty());
    r.Load("<p><img src=\"" + name + "\"></p>");
    r.Layout();
    ASSERT_NE(r.Host->Animator, nullptr);
    EXPECT_TRUE(r.Host->Animator->Running());
    r.Paint();

    // Without animated pictures the timer does not run.
    Root still;
    still.Load("<p>no pictures</p>");
    still.Layout();
    EXPECT_FALSE(still.Host->Animator && still.Host->Animator->Running());
}

// Each of several animated pictures goes on while a paint of another one's place alone leaves it out;
// what the window scrolled away stops, and what it moved is repainted at its new place.
TEST(DocRoot, PicturesAnimateThroughPaintsOfEachOthersPlaces)
{
    Root r;
    const kovra_test::TempFolder folder;
    const std::string name = folder.path() + "/anim.gif";
    WriteFile(name, giftest::LoopingGif(3));
    const std::string img = "<img src=\"" + name + "\" width=20 height=20>";
    r.Load("<p>" + img + "</p><p>" + img + "</p><p style=\"margin-top: 400px\">end</p>");
    r.Layout();
    ASSERT_EQ(r.Host->AnimatedGifs.size(), 2u);
    TGIFImage& first = *r.Host->AnimatedGifs[0];
    TGIFImage& second = *r.Host->AnimatedGifs[1];
    const TRect panel{0, 0, 400, 300};
    auto paint = [&](const TRect& Clip) {
        TDocPainter painter(*r.Bmp.Canvas(), *r.Doc);
        PaintDocument(painter, Clip, 400, 0, 0, &panel);
        painter.ApplyPlacements();
    };
    paint(panel);
    ASSERT_TRUE(first.DrawnOnScreen && second.DrawnOnScreen);
    const int secondTop = second.LastDraw.Y;
    ASSERT_GT(secondTop, first.LastDraw.Y + first.LastDraw.H);
    // The first picture's frame changes: its place alone is painted again.
    paint(TRect{0, first.LastDraw.Y, 400, first.LastDraw.Y + first.LastDraw.H});
    EXPECT_TRUE(first.DrawnOnScreen);
    EXPECT_TRUE(second.DrawnOnScreen);
    // The window scrolls its contents up by the first picture's bottom and paints the strip it uncovers.
    const int by = first.LastDraw.Y + first.LastDraw.H;
    r.Doc->SetScrollY(by);
    paint(TRect{0, 300 - by, 400, 300});
    EXPECT_FALSE(first.DrawnOnScreen); // out of the window
    EXPECT_TRUE(second.DrawnOnScreen);
    EXPECT_EQ(second.LastDraw.Y, secondTop - by);
    // A paint of its new place finds it there.
    paint(TRect{0, second.LastDraw.Y, 400, second.LastDraw.Y + 1});
    EXPECT_TRUE(second.DrawnOnScreen);
    EXPECT_EQ(second.LastDraw.Y, secondTop - by);
}

// A transparent animated picture whose frames build on each other shows the page's own colour through
// it, as one in a coloured cell shows the cell's.
TEST(DocRoot, TransparentAnimationsShowThePageColour)
{
    const kovra_test::TempFolder folder;
    const std::string name = folder.path() + "/clear.gif";
    {
        const TPalette colors = {{0, 0, 0}, {255, 255, 255}};
        std::vector<giftest::Frame> frames(2);
        for (giftest::Frame& f : frames) {
            f.Width = f.Height = 4;
            f.Pixels.assign(16, 1);
            f.Pixels[0] = 0; // one black pixel, the rest clear
            f.Transparent = 1;
            f.Disposal = 1;
            f.Delay = 10;
        }
        WriteFile(name, giftest::Gif(4, 4, colors, frames, 0));
    }
    struct Case {
        const char* page;
        TColor want;
    } cases[] = {
        {"<body bgcolor=#00ff00><p>text %s</p>", 0x00FF00},
        {"<body bgcolor=#00ff00><table><tr><td bgcolor=#0000ff>%s</td></tr></table>", 0xFF0000},
    };
    for (const Case& c : cases) {
        Root r;
        std::string html = c.page;
        html.replace(html.find("%s"), 2, "<img src=\"" + name + "\" width=8 height=8>");
        r.Load(html);
        r.Layout();
        r.Paint();
        ASSERT_EQ(r.Host->AnimatedGifs.size(), 1u) << c.page;
        const auto& at = r.Host->AnimatedGifs[0]->LastDraw;
        EXPECT_EQ(r.Bmp.Canvas()->Pixel(at.X + 5, at.Y + 5) & 0xFFFFFF, c.want) << c.page;
        EXPECT_EQ(r.Bmp.Canvas()->Pixel(at.X, at.Y) & 0xFFFFFF, 0) << c.page;
    }
}

TEST(DocRoot, ControlsAfterAScroll)
{
    for (bool focused : {false, true}) {
        Root r;
        r.Panel.Show();
        std::string html = "<form><input name=a>";
        for (int i = 0; i < 60; ++i)
            html += "<br>line";
        html += "<input name=b></form>";
        r.Load(html);
        r.Layout();
        r.Paint();
        ASSERT_EQ(r.Doc->FormControls.size(), 2u);
        auto* top = dynamic_cast<TWindowedFormControlObj*>(r.Doc->FormControls[0]);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->Showing);
        EXPECT_GE(top->TheControl->Left(), 0);
        if (focused) {
            QApplication::setActiveWindow(r.Panel.Widget());
            top->TheControl->SetFocus();
            ASSERT_TRUE(top->TheControl->Focused());
        }
        r.Doc->SetScrollY(2000); // the first control is out of view
        EXPECT_FALSE(top->Showing);
        r.Paint();
        EXPECT_FALSE(top->Showing);
        if (focused) {
            EXPECT_EQ(top->TheControl->Left(), -4000);
        } else {
            EXPECT_FALSE(top->TheControl->Visible());
        }
        EXPECT_FALSE(r.Doc->ScrollChanged);
    }
}

// A print copy shares the viewer's host and picture cache but none of the document's lists: clearing and
// freeing it leaves the document on show with its anchors, style sheet, positions and running timer.
// A printed control draws in its own font; the text after it is in the page's font again.
TEST(DocRoot, PrintedTextAfterAControlTakesItsOwnFont)
{
    for (const char* control :
         {"<input value=ab>", "<input type=submit>", "<select><option>ab</select>", "<textarea>ab</textarea>"}) {
        Root with, without;
        with.Load(std::string("<p>x") + control + "WWWW</p>");
        without.Load("<p>xWWWW</p>");
        for (Root* r : {&with, &without}) {
            r->Layout();
            r->Doc->Printing = true;
            r->Paint();
        }
        // The last piece drawn is WWWW.
        TFont& font = *with.Bmp.Canvas()->Font();
        EXPECT_EQ(font.Name(), without.Bmp.Canvas()->Font()->Name()) << control;
        EXPECT_EQ(font.Size(), without.Bmp.Canvas()->Font()->Size()) << control;
    }
}

TEST(DocRoot, ClearingAPrintCopyLeavesTheDocumentOnShow)
{
    Root r;
    const kovra_test::TempFolder folder;
    const std::string name = folder.path() + "/anim.gif";
    WriteFile(name, giftest::LoopingGif(3));
    r.Load("<style>p.x { color: red }</style><a name=here>anchor</a><p class=x>text <img src=\"" + name +
           "\"></p><table><tr><td>cell</td></tr></table>");
    r.Layout();
    r.Paint();
    ASSERT_NE(r.Host->Animator, nullptr);
    TGifAnimator* timer = r.Host->Animator.get();
    const int rules = r.Doc->Styles.Count();
    const std::size_t positions = r.Doc->PositionList.size();
    ASSERT_NE(r.Doc->IDNameList.Find("here"), nullptr);
    {
        auto copy = TSectionList::CreateClone(*r.Doc);
        copy->Printing = true;
        int mw = 0, curs = 0;
        LayoutDocument(*r.Bmp.Canvas(), *copy, 0, 300, 300, mw, curs);
        TDocPainter painter(*r.Bmp.Canvas(), *copy);
        PaintDocument(painter, TRect{0, 0, 300, 300}, 300, 0, 0);
        copy->Clear();
        EXPECT_EQ(copy->Count(), 0);
    }
    EXPECT_NE(r.Doc->IDNameList.Find("here"), nullptr);
    EXPECT_EQ(r.Doc->Styles.Count(), rules);
    EXPECT_EQ(r.Doc->PositionList.size(), positions);
    EXPECT_EQ(r.Host->Animator.get(), timer);
    EXPECT_TRUE(timer->Running());
    r.Paint(); // the document on show still paints (run under the sanitizers)
}

// A radio button's panel takes the colour of the cell it stands in (a row's or table's colour reaches
// the cell), else the page's.
TEST(DocRoot, RadioPanelsTakeTheirCellsColour)
{
    struct Case {
        const char* name;
        const char* html;
        TColor want;
    } cases[] = {
        {"coloured cell", "<table><tr><td bgcolor=#00ff00><input type=radio></td></tr></table>", 0x00FF00},
        {"coloured row", "<table><tr bgcolor=#0000ff><td><input type=radio></td></tr></table>", 0xFF0000},
        {"plain cell on a coloured page", "<body bgcolor=#ff0000><table><tr><td><input type=radio></table>", 0x0000FF},
        {"outside any table", "<body bgcolor=#ffff00><input type=radio>", 0x00FFFF},
    };
    for (const Case& c : cases) {
        Root r;
        r.Panel.Show();
        r.Load(c.html);
        r.Layout();
        r.Paint();
        ASSERT_EQ(r.Doc->FormControls.size(), 1u) << c.name;
        auto* radio = dynamic_cast<TRadioButtonFormControlObj*>(r.Doc->FormControls[0]);
        ASSERT_NE(radio, nullptr) << c.name;
        EXPECT_EQ(ColorToRGB(radio->TheControl->Color()) & 0xFFFFFF, c.want) << c.name;
        EXPECT_TRUE(radio->RadioButton->Visible()) << c.name;
    }
}

TEST(DocRoot, SectionAtYFindsTheLastItemAbove)
{
    Root r;
    r.Load("<p>one</p><p>two</p><p>three</p>");
    r.Layout();
    ASSERT_GE(r.Doc->PositionList.size(), 3u);
    int y = 0, index = -1;
    EXPECT_EQ(r.Doc->SectionAtY(-1, y, index), nullptr);
    TSectionBase* last = r.Doc->PositionList.back();
    EXPECT_EQ(r.Doc->SectionAtY(100000, y, index), last);
    EXPECT_EQ(y, last->AnchorY());
    TSectionBase* second = r.Doc->PositionList[1];
    EXPECT_EQ(r.Doc->SectionAtY(second->AnchorY(), y, index), second);
    EXPECT_EQ(index, 1);
}
