// The viewer control offscreen: setters and their limits, loads from files and memory, the META
// refresh, scroll bars, scrolling and the logical position, painting of the background and the page.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "html/ViewerRules.h"
#include "html/gui/DocHost.h"
#include "html/gui/FormControls.h"
#include "html/gui/HtmlView.h"
#include "platform/core/Streams.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "tests/support/Permissions.h"
#include "tests/support/TempFolder.h"

namespace {

// The run's folder, removed at the end of the run.
std::string PageFolder()
{
    // The folder is a function-local static, so it is created on the first call and shared by all
    // tests of the run.
    static const kovra_test::TempFolder folder("kovra-viewer");
    return folder.path();
}

// Writes Text byte for byte under the run's folder and returns the full path. The unnamed stream
// closes at the end of the statement, so the file is complete when the path is returned.
std::string WriteFile(const std::string& Name, const std::string& Text)
{
    const std::string path = PageFolder() + "/" + Name;
    std::ofstream(path, std::ios::binary) << Text;
    return path;
}

// Paragraphs "p0".."pN-1", each 16 px high with the fixed metrics, with anchors a0..aN-1.
std::string LongPage(int N, const std::string& Filler = "")
{
    // Filler goes after the anchor inside each paragraph, so that lines wrap at narrow widths.
    // Callers strip the 12 characters of "<html><body>" with substr(12) when they give their own
    // body tag.
    std::string s = "<html><body>";
    for (int i = 0; i < N; ++i)
        s += "<p><a name=\"a" + std::to_string(i) + "\">p" + std::to_string(i) + "</a>" + Filler + "</p>";
    return s + "</body></html>";
}

// Like the input tests' fixture, but without an injected clock or cursor. LoadHtml here does not
// paint, so tests call Grab where they need a paint.
struct ViewerFixture : ::testing::Test {
    TForm Form{nullptr};
    THtmlView* V = nullptr;
    TFixedTextMetrics Metrics{8, 16, 4};

    void SetUp() override
    {
        Form.SetBounds(0, 0, 420, 320);
        V = new THtmlView(&Form);
        V->SetParent(&Form);
        V->SetTextMetrics(&Metrics);
        V->SetBounds(0, 0, 400, 300);
        Form.Show();
    }
    void LoadHtml(const std::string& Html)
    {
        TStringList s;
        s.SetText(Html);
        V->LoadFromStrings(s);
    }
    // Paints the panel into an image so that tests can check single pixels.
    QImage Grab() { return V->PaintPanel().Widget()->grab().toImage(); }
};

using Viewer = ViewerFixture;

} // namespace

TEST_F(Viewer, SettersKeepTheirLimits)
{
    // The image cache holds 5 by default and is kept between 0 and 20, so 25 becomes 20 and -3
    // becomes 0.
    EXPECT_EQ(V->ImageCacheCount(), 5);
    V->SetImageCacheCount(25);
    EXPECT_EQ(V->ImageCacheCount(), 20);
    V->SetImageCacheCount(-3);
    EXPECT_EQ(V->ImageCacheCount(), 0);
    // A font size below 6 is raised to 6.
    V->SetDefFontSize(4);
    EXPECT_EQ(V->DefFontSize(), 6);
    // Spaces around the root and its trailing slash are removed.
    V->SetServerRoot("  /srv/www/ ");
    EXPECT_EQ(V->ServerRoot(), "/srv/www");
    // A long preformatted font name: the document holds the same first 32 characters before and after a
    // load; the viewer keeps the whole name.
    const std::string longName = "Abcdefghijklmnopqrstuvwxyz Mono Condensed";
    V->SetDefPreFontName(longName);
    EXPECT_EQ(V->DefPreFontName(), longName);
    EXPECT_EQ(V->SectionList().PreFontName, longName.substr(0, 32));
    LoadHtml("<pre>x</pre>");
    EXPECT_EQ(V->SectionList().PreFontName, longName.substr(0, 32));
    V->SetDefPreFontName("COURIER NEW");
    EXPECT_EQ(V->SectionList().PreFontName, "COURIER NEW");
    // The background colour is left alone while a load runs.
    bool tried = false;
    // OnProcessing fires with On true when a load starts. The background change attempted then is
    // ignored, and the default clBtnFace stays.
    V->OnProcessing = [&](TObject*, bool On) {
        if (On && !tried) {
            tried = true;
            V->SetDefBackground(clRed);
        }
    };
    LoadHtml("<p>x</p>");
    EXPECT_TRUE(tried);
    EXPECT_EQ(V->DefBackground(), clBtnFace);
}

// The property values a newly created viewer has before any setter or load.
TEST_F(Viewer, DefaultsOfThePublishedProperties)
{
    EXPECT_TRUE(V->ViewImages());
    EXPECT_EQ(V->BorderStyle(), htFocused);
    EXPECT_EQ(V->HistoryMaxCount(), 0);
    EXPECT_EQ(V->DefFontName(), "Times New Roman");
    EXPECT_EQ(V->DefPreFontName(), "Courier New");
    EXPECT_EQ(V->DefFontSize(), 12);
    EXPECT_EQ(V->VisitedMaxCount(), 50);
    EXPECT_EQ(V->ScrollBars(), ssBoth);
    EXPECT_EQ(V->MarginHeight(), 5);
    EXPECT_EQ(V->MarginWidth(), 10);
    EXPECT_EQ(V->htOptions(), unsigned(htPrintTableBackground));
    EXPECT_DOUBLE_EQ(V->PrintMarginLeft, 2.0);
    EXPECT_EQ(V->VScrollBar().SmallChange, 16);
    EXPECT_EQ(V->HScrollBar().SmallChange, 15);
    EXPECT_FALSE(V->TabStop());
}

TEST_F(Viewer, MarginsTakeEffectAtTheNextLoad)
{
    LoadHtml("<p>x</p>");
    const int h = V->DocHeight();
    V->SetMarginHeight(50);
    // Relaying out the current page keeps its old height. Only the next load uses the new margin:
    // 45 px more above and 45 below, 90 in all.
    V->Relayout();
    EXPECT_EQ(V->DocHeight(), h);
    LoadHtml("<p>x</p>");
    EXPECT_EQ(V->DocHeight(), h + 90);
}

TEST_F(Viewer, FileLoadsWithAnchorsAndReloads)
{
    const std::string page = WriteFile("page.htm", LongPage(100));
    const std::string other = WriteFile("other.htm", LongPage(100));
    // "#a40" after the file name scrolls the page down to that anchor as it loads.
    V->LoadFromFile(page + "#a40");
    EXPECT_EQ(V->CurrentFile(), page);
    const int at40 = V->VScrollPos();
    EXPECT_GT(at40, 0);
    // Reloading the same file keeps the position; a new file with a missing anchor shows the top.
    V->LoadFromFile(page);
    EXPECT_EQ(V->VScrollPos(), at40);
    V->LoadFromFile(other + "#nowhere");
    EXPECT_EQ(V->VScrollPos(), 0);
    EXPECT_EQ(V->CurrentFile(), other);
}

TEST_F(Viewer, MissingFileLeavesEverythingAsItWas)
{
    const std::string page = WriteFile("keep.htm", "<p>kept</p>");
    V->LoadFromFile(page);
    const int items = V->SectionList().Count();
    // The screen cursor is set to a cross first, so the test can check that the failed load puts
    // it back as it was.
    Screen().SetCursor(crCross);
    try {
        V->LoadFromFile(PageFolder() + "/missing.htm");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Can't locate file: " + PageFolder() + "/missing.htm");
    }
    // The name on disk is UTF-8; the message shows it in the code page.
    try {
        V->LoadFromFile(PageFolder() + "/нет.htm");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message(), "Can't locate file: " + PageFolder() + "/\xed\xe5\xf2.htm");
    }
    // The failed loads leave the file, the document, the screen cursor and the processing flag as
    // they were before.
    EXPECT_EQ(V->CurrentFile(), page);
    EXPECT_EQ(V->SectionList().Count(), items);
    EXPECT_EQ(Screen().Cursor(), crCross);
    EXPECT_FALSE(V->Processing());
    Screen().SetCursor(crDefault);
    // A link that decoded to a NUL names no file, even when the part before it does.
    EXPECT_THROW(V->LoadFromFile(page + std::string(1, '\0') + "x"), EInOutError);
}

// A file that cannot be read ends the load with the head of what was read: none.
TEST_F(Viewer, AnUnreadableFileLeavesNoOldHead)
{
    V->LoadFromFile(WriteFile("head.htm", "<title>Old</title><base href=\"/b/\" target=t><p>x</p>"));
    ASSERT_EQ(V->Title(), "Old");
    ASSERT_EQ(V->BaseTarget(), "t");
    const std::string locked = WriteFile("locked.htm", "<title>New</title>");
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    kovra_test::WithoutPermissionOverride noOverride;
    if (!noOverride.Ok())
        GTEST_SKIP() << "cannot drop the permission override";
    // The read fails, and the title, the base target and the base from the page before are all
    // cleared.
    EXPECT_ANY_THROW(V->LoadFromFile(locked));
    EXPECT_EQ(V->Title(), "");
    EXPECT_EQ(V->BaseTarget(), "");
    EXPECT_EQ(V->Base(), "");
}

TEST_F(Viewer, OneImageDocumentKeepsTheWholeName)
{
    // A name with a quote and a '>' never becomes markup, and a long path is not cut.
    const std::string dir = PageFolder() + "/" + std::string(200, 'd') + "/" + std::string(100, 'e');
    std::filesystem::create_directories(dir);
    TBitmap bmp(3, 3);
    const std::string name = dir + "/a\"b>.bmp";
    bmp.SaveToFile(name);
    ASSERT_GT(name.size(), 255u);
    V->LoadImageFromFile(name);
    EXPECT_EQ(V->CurrentFile(), name);
    int images = 0;
    std::string source;
    // Walks sections and blocks' cells recursively, counting the images and checking that no
    // section's text holds a '>'.
    std::function<void(TCellBasic&)> walk = [&](TCellBasic& cell) {
        for (const auto& item : cell) {
            if (auto* s = dynamic_cast<TSection*>(item.get())) {
                for (const auto& f : s->Floats())
                    if (auto* img = dynamic_cast<TImageObj*>(f.get())) {
                        ++images;
                        source = img->Source;
                        EXPECT_FALSE(img->LoadFailed);
                    }
                EXPECT_EQ(s->Chars.find('>'), std::string::npos) << "markup leaked into the text";
            } else if (auto* b = dynamic_cast<TBlock*>(item.get()); b && b->MyCell()) {
                walk(*b->MyCell());
            }
        }
    };
    walk(V->SectionList());
    EXPECT_EQ(images, 1);
    // The image's source is the whole path, quote and '>' included.
    EXPECT_EQ(source, name);
}

TEST_F(Viewer, PicturesThatComeLaterAreDelivered)
{
    // Every picture waits at first; the background, an image and a broken image then arrive in turn.
    V->SetOnImageRequest([&](TObject*, const std::string&, TMemoryStream*& S) { S = &V->WaitStream(); });
    // substr(12) removes "<html><body>", so the body tag with the background comes first.
    LoadHtml("<body background=\"bg.bmp\"><p><img src=\"a.bmp\"> <img src=\"bad.bmp\"></p>" + LongPage(80).substr(12));
    std::vector<TImageObj*> images;
    std::function<void(TCellBasic&)> walk = [&](TCellBasic& cell) {
        for (const auto& item : cell)
            if (auto* sec = dynamic_cast<TSection*>(item.get())) {
                for (const auto& f : sec->Floats())
                    if (auto* img = dynamic_cast<TImageObj*>(f.get()))
                        images.push_back(img);
            } else if (auto* b = dynamic_cast<TBlock*>(item.get()); b && b->MyCell()) {
                walk(*b->MyCell());
            }
    };
    walk(V->SectionList());
    ASSERT_EQ(images.size(), 2u);
    THtmlDocumentHost& host = V->DocumentHost();
    EXPECT_TRUE(host.BackgroundPending);
    EXPECT_EQ(host.BackgroundBitmap, nullptr);
    // Three pictures wait: the background and the two images.
    EXPECT_EQ(host.PendingImages.Count(), 3);
    // The view is moved to a40, so the test can check that later relayouts keep the same paragraph
    // at the top.
    ASSERT_TRUE(V->ScrollToAnchor("a40"));
    const int position = V->Position();

    // Builds an in-memory BMP of one solid colour and the given size.
    auto bytesOf = [](int W, int H, TColor C) {
        TBitmap b(W, H);
        b.SetPixelFormat(pf24bit);
        b.Canvas()->Brush()->SetColor(C);
        b.Canvas()->FillRect(Rect(0, 0, W, H));
        auto m = std::make_unique<TMemoryStream>();
        b.SaveToStream(*m);
        return m;
    };
    EXPECT_TRUE(V->InsertImage("bg.bmp", *bytesOf(3, 5, RGB(10, 20, 30))));
    ASSERT_NE(host.BackgroundBitmap, nullptr);
    const QImage shown = Grab();
    // A point near the right edge and 7 px down has no text, so it shows the background. The mask
    // drops the alpha byte before comparing.
    EXPECT_EQ(shown.pixel(shown.width() - 5, 7) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);

    // The image is laid out at 60 x 90, and Position stays the same.
    EXPECT_TRUE(V->InsertImage("a.bmp", *bytesOf(60, 90, clRed)));
    EXPECT_EQ(images[0]->ObjWidth, 60);
    EXPECT_EQ(images[0]->ObjHeight, 90);
    EXPECT_FALSE(images[0]->LoadFailed);
    EXPECT_EQ(V->Position(), position); // laid out again, the same paragraph at the top

    TMemoryStream garbage;
    garbage.Write("not a picture", 13);
    // The bytes are not a picture, so the image is marked as failed. Nothing waits after this.
    EXPECT_TRUE(V->InsertImage("BAD.bmp", garbage)); // names compare as the cache does
    EXPECT_TRUE(images[1]->LoadFailed);
    EXPECT_EQ(host.PendingImages.Count(), 0);
    // With nothing pending, InsertImage returns false.
    EXPECT_FALSE(V->InsertImage("a.bmp", *bytesOf(2, 2, clRed))); // nothing waits any more
    (void)Grab();
}

TEST_F(Viewer, TextFileShownPreformattedAndStringsHaveNoFileName)
{
    const std::string text = WriteFile("t.txt", "a <b> c\nline 2");
    // Type 1 is a text file. The text stays literal, so "<b>" appears as characters and is not
    // read as markup.
    V->LoadTextFromFile(text);
    EXPECT_EQ(V->CurrentFile(), text);
    EXPECT_EQ(V->CurrentFileType(), 1);
    EXPECT_NE(DumpDocument(V->SectionList()).find("a <b> c"), std::string::npos);
    LoadHtml("<p>x</p>");
    EXPECT_EQ(V->CurrentFile(), "");
}

TEST_F(Viewer, SoundStopsBeforeEveryHtmlLoadAndOnClear)
{
    int stops = 0;
    // A stop request has an empty source, a loop count of 0 and Stop set. The loads from strings
    // and from a file and the Clear give three.
    V->OnSoundRequest = [&](TObject*, const std::string& Src, int Loop, bool Stop) {
        if (Src.empty() && Loop == 0 && Stop)
            ++stops;
    };
    LoadHtml("<p>x</p>");
    V->LoadFromFile(WriteFile("s.htm", "<p>y</p>"));
    V->Clear();
    EXPECT_EQ(stops, 3);
}

TEST_F(Viewer, LoadStartedWhileProcessingIsIgnored)
{
    int loads = 0;
    // The inner LoadHtml is called while the outer load runs. It is ignored, so On fires only once
    // and the document keeps "outer".
    V->OnProcessing = [&](TObject*, bool On) {
        if (On) {
            ++loads;
            LoadHtml("<p>inner</p>");
        }
    };
    LoadHtml("<p>outer</p>");
    EXPECT_EQ(loads, 1);
    EXPECT_NE(DumpDocument(V->SectionList()).find("outer"), std::string::npos);
}

TEST(ViewerRules, MetaRefreshContent)
{
    struct Case {
        const char* Content;
        bool Refresh;
        int Delay;
        const char* Url;
    } cases[] = {
        {"0; url=Next.htm", true, 1, "Next.htm"}, {"5", true, 5, ""},
        {"7;URL=a.htm", true, 7, "a.htm"},        {"abc", false, 0, ""},
        {"99999999999; url=x", false, 0, ""},     {"-3", false, 0, ""},
    };
    for (const Case& c : cases) {
        int delay = 0;
        std::string url;
        EXPECT_EQ(ParseMetaRefresh(c.Content, delay, url), c.Refresh) << c.Content;
        if (c.Refresh) {
            EXPECT_EQ(delay, c.Delay) << c.Content;
            EXPECT_EQ(url, c.Url) << c.Content;
        }
    }
}

TEST_F(Viewer, MetaRefreshFiresAfterTheLoad)
{
    std::vector<std::pair<int, std::string>> got;
    V->OnMetaRefresh = [&](TObject*, int Delay, const std::string& Url) { got.emplace_back(Delay, Url); };
    LoadHtml("<html><head><meta http-equiv=\"Refresh\" content=\"0; url=Next.htm\"></head><body>x</body></html>");
    ASSERT_EQ(got.size(), 1u);
    // The 0-second refresh arrives after the load with delay 1. The invalid content on the second
    // page fires nothing.
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[0].second, "Next.htm");
    LoadHtml("<html><head><meta http-equiv=\"refresh\" content=\"abc\"></head><body>x</body></html>");
    EXPECT_EQ(got.size(), 1u);
}

TEST(ViewerRules, ScrollBarMatrix)
{
    // w, h, s, dw, dh, allowV, allowH, showV, noBorder -> V, H, VVisible, VEnabled, panel w x h
    struct Case {
        int W, H, S, DW, DH;
        bool AllowV, AllowH, ShowV, NoBorder;
        bool V, HBar, VVisible, VEnabled;
        int PW, PH;
    } cases[] = {
        {400, 300, 16, 300, 298, true, true, false, false, true, false, true, true, 382, 298}, // dh = h - 2
        {400, 300, 16, 300, 297, true, true, false, false, false, false, false, true, 398, 298},
        {400, 300, 16, 300, 100, true, true, true, false, true, false, true, false, 382, 298},   // kept, disabled
        {400, 300, 16, 7000, 100, true, true, false, false, false, true, false, true, 398, 282}, // H only
        {400, 300, 16, 7000, 290, true, true, false, false, true, true, true, true, 382, 282},   // H, then V for it
        {400, 300, 16, 390, 290, true, true, false, false, true, true, true, true, 382, 282},    // V takes the width
        {400, 300, 16, 7000, 9000, false, false, false, false, false, false, false, true, 398, 298}, // ssNone
        {400, 300, 16, 300, 9000, true, true, false, true, true, false, true, true, 384, 300},       // no border
        {400, 300, 16, 500, 100, false, true, false, false, false, true, false, true, 398, 282},     // ssHorizontal
    };
    for (const Case& c : cases) {
        const TViewerBars b = ComputeViewerBars(c.W, c.H, c.S, c.DW, c.DH, c.AllowV, c.AllowH, c.ShowV, c.NoBorder);
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " doc " << c.DW << "x" << c.DH);
        EXPECT_EQ(b.V, c.V);
        EXPECT_EQ(b.H, c.HBar);
        EXPECT_EQ(b.VVisible, c.VVisible);
        EXPECT_EQ(b.VEnabled, c.VEnabled);
        EXPECT_EQ(b.Panel.Width(), c.PW);
        EXPECT_EQ(b.Panel.Height(), c.PH);
    }
    // The horizontal range ends at 6000.
    EXPECT_EQ(ComputeViewerBars(400, 300, 16, 7000, 100, true, true, false, false).HMax, 6000);
    // A control narrower than its border and bar lays out at width 0.
    EXPECT_EQ(ViewerLayoutWidth(1, 16, true, false), 0);
    EXPECT_EQ(ViewerLayoutWidth(400, 16, true, false), 381);
    EXPECT_EQ(ViewerLayoutWidth(400, 16, false, true), 399);
}

TEST_F(Viewer, ScrollingClampsToTheDocument)
{
    LoadHtml(LongPage(400));
    const int range = V->DocHeight() - V->PaintPanel().Height();
    ASSERT_GT(range, 0);
    // Requests above the top or past the end are clamped to 0 and to range.
    V->ScrollToY(-50);
    EXPECT_EQ(V->VScrollPos(), 0);
    V->ScrollToY(range + 1000);
    EXPECT_EQ(V->VScrollPos(), range);
    // SetVScrollPos also moves the document's ScrollY, so the two always agree.
    V->SetVScrollPos(123);
    EXPECT_EQ(V->VScrollPos(), 123);
    EXPECT_EQ(V->SectionList().ScrollY, 123);
    LoadHtml("<p>short</p>");
    V->ScrollToY(500);
    EXPECT_EQ(V->VScrollPos(), 0);
}

TEST_F(Viewer, TallDocumentScrollsToItsEnd)
{
    // 8000 paragraphs at 16 px each.
    LoadHtml(LongPage(8000)); // some 128,000 px
    ASSERT_GT(V->DocHeight(), 100000);
    V->VScrollBar().Scroll(SB_BOTTOM, 0);
    EXPECT_EQ(V->VScrollPos(), V->DocHeight() - V->PaintPanel().Height());
    EXPECT_EQ(V->VScrollBar().Position(), V->VScrollPos());
    V->VScrollBar().Scroll(SB_LINEUP, 0);
    EXPECT_EQ(V->VScrollPos(), V->DocHeight() - V->PaintPanel().Height() - 16);
    V->VScrollBar().Scroll(SB_PAGEUP, 0);
    // From end - 16, a page up moves back a page less one step, H - 16, which gives DocHeight -
    // 2H.
    EXPECT_EQ(V->VScrollPos(), V->DocHeight() - 2 * V->PaintPanel().Height());
}

TEST_F(Viewer, PositionSurvivesAWidthChange)
{
    LoadHtml(LongPage(300, " and a few more words to wrap"));
    V->ScrollToY(16 * 120 + 7);
    const int pos = V->Position();
    // The high word of Position names an item, so it is not 0 this far down.
    ASSERT_NE(pos >> 16, 0);
    int y = 0, index = -1;
    TSectionBase* top = V->SectionList().SectionAtY(V->VScrollPos(), y, index);
    ASSERT_NE(top, nullptr);
    const int offset = V->VScrollPos() - y;
    // At 250 px the same paragraph stays at the top of the view with the same offset into it,
    // though its document y changed.
    V->SetBounds(0, 0, 250, 300); // every paragraph wraps now
    int y2 = 0, index2 = -1;
    EXPECT_EQ(V->SectionList().SectionAtY(V->VScrollPos(), y2, index2), top);
    EXPECT_NE(y2, y);
    EXPECT_EQ(V->VScrollPos() - y2, offset);
    // A high word beyond the registered items changes nothing; high word 0 is plain pixels.
    const int before = V->VScrollPos();
    // A high word naming no item leaves the view where it was. A high word of 0 sets pixels
    // directly.
    V->SetPosition(0x7FFF0000);
    EXPECT_EQ(V->VScrollPos(), before);
    V->SetPosition(40);
    EXPECT_EQ(V->VScrollPos(), 40);
    V->SetPosition(pos);
    EXPECT_EQ(V->Position(), pos);
}

TEST_F(Viewer, ResizeKeepsADeepOffsetInOneLongItem)
{
    // One preformatted block far taller than 65535 px: the view stays where it was.
    std::string pre = "<pre>";
    for (int i = 0; i < 9000; ++i)
        pre += "line " + std::to_string(i) + "\n";
    LoadHtml("<p>head</p>" + pre + "</pre>");
    ASSERT_GT(V->DocHeight(), 90000);
    // 80000 is more than the 16 bits a position's low word can hold as an offset, yet the resize
    // keeps the exact pixel.
    V->ScrollToY(80000);
    V->SetBounds(0, 0, 300, 300);
    EXPECT_EQ(V->VScrollPos(), 80000);
}

TEST_F(Viewer, TinyControlsStayUsable)
{
    // Width and height of 0 and 1: the load, the scroll, the relayout and the paint must all
    // finish, and the panel's width must not go below 0.
    for (int size : {0, 1}) {
        V->SetBounds(0, 0, size, size);
        LoadHtml(LongPage(20));
        V->ScrollToY(50);
        V->Relayout();
        (void)Grab();
        EXPECT_GE(V->PaintPanel().Width(), 0);
    }
}

TEST_F(Viewer, ParseFailureFromAStreamLeavesALaidOutDocument)
{
    class TFailingStream : public TMemoryStream {
    public:
        // Every read throws, so the parse fails as soon as it starts reading.
        int64_t Read(void*, int64_t) override { throw EReadError("disk gone"); }
    };
    LoadHtml(LongPage(50));
    TFailingStream s;
    s.WriteBuffer("<p>x</p>", 8);
    s.SetPosition(0);
    // The error reaches the caller. The processing and no-paint flags are reset, and the view is
    // back at the top.
    EXPECT_THROW(V->LoadFromStream(s), EReadError);
    EXPECT_FALSE(V->Processing());
    EXPECT_FALSE(V->NoPaint());
    EXPECT_LT(V->DocHeight(), 100); // the old page's height is gone with it
    EXPECT_EQ(V->VScrollPos(), 0);
    (void)Grab(); // a paint and a hit test on what is shown
    int St = 0, En = 0;
    std::string w;
    // A hit test on what is left must also run; its result is not checked.
    V->GetWordAt(5, 5, St, En, w);
}

TEST_F(Viewer, BackgroundTilesFollowTheScrollOffset)
{
    // A 4 x 5 picture of distinct pixels, tiled: every pixel matches the reference tiling.
    TBitmap tile(4, 5);
    tile.SetPixelFormat(pf24bit);
    // Each pixel gets its own colour: red is x * 60 and green is y * 50, so a pixel names its
    // place in the tile.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            tile.Canvas()->SetPixel(x, y, RGB(x * 60, y * 50, 200));
    const std::string bg = PageFolder() + "/tile.bmp";
    tile.SaveToFile(bg);
    LoadHtml("<body background=\"" + bg + "\">" + LongPage(80).substr(12));
    ASSERT_NE(V->DocumentHost().BackgroundBitmap, nullptr);
    // The tiles start at the document's origin and not the panel's, so panel row y shows tile row
    // (y + offset) % 5. With offset 37, row 0 shows tile row 2, green 100. Only every third row of
    // the 30 rightmost columns is checked, where no text lies.
    for (int offset : {0, 37, 5 - 1}) {
        V->ScrollToY(offset);
        const QImage img = Grab();
        int bad = 0;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = img.width() - 30; x < img.width(); ++x) { // right of the text
                const QRgb want = qRgb(((x % 4)) * 60, ((y + offset) % 5) * 50, 200);
                if (img.pixel(x, y) != want)
                    ++bad;
            }
        EXPECT_EQ(bad, 0) << "offset " << offset;
    }
}

TEST_F(Viewer, MaskedBackgroundShowsTheBackgroundColourThroughIt)
{
    // A 3 x 2 picture whose red pixels are transparent (the host names red as its transparent colour).
    TBitmap tile(3, 2);
    tile.SetPixelFormat(pf24bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.Canvas()->SetPixel(x, y, (x + y) % 2 ? clRed : RGB(0, 0, 160));
    V->SetOnBitmapRequest([&](TObject*, const std::string&, TBitmap*& Bitmap, TColor& Color) {
        Bitmap = &tile;
        Color = clRed;
    });
    V->SetDefBackground(RGB(0, 200, 0));
    // The page is loaded again for each offset, and the mask must exist each time.
    for (int offset : {0, 37, 1}) {
        LoadHtml("<body background=\"t.bmp\">" + LongPage(80).substr(12));
        ASSERT_NE(V->DocumentHost().BackgroundMask, nullptr);
        V->ScrollToY(offset);
        const QImage img = Grab();
        int bad = 0;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = img.width() - 30; x < img.width(); ++x) {
                // Where a pixel is transparent, the default green shows through; elsewhere the
                // blue of the tile shows. Example: at offset 1, panel (0, 0) reads tile (0, 1),
                // which is red, so green shows.
                const QRgb want = (x % 3 + (y + offset) % 2) % 2 ? qRgb(0, 200, 0) : qRgb(0, 0, 160);
                bad += (img.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        EXPECT_EQ(bad, 0) << "offset " << offset;
    }
}

// A block's picture that repeats along one axis only, on the window: beside its tiles the block shows
// its own colour, or the page under it when it has none.
TEST_F(Viewer, BlockBackgroundBesideItsTilesOnTheWindow)
{
    TBitmap tile(4, 4);
    tile.SetPixelFormat(pf24bit);
    tile.Canvas()->Brush()->SetColor(RGB(0, 0, 160));
    tile.Canvas()->FillRect(TRect{0, 0, 4, 4});
    V->SetOnBitmapRequest([&](TObject*, const std::string&, TBitmap*& Bitmap, TColor&) { Bitmap = &tile; });
    V->SetDefBackground(RGB(0, 200, 0));
    struct Case {
        const char* colour;
        QRgb beside;
    } cases[] = {{"background-color:#ffff00;", qRgb(255, 255, 0)}, {"", qRgb(0, 200, 0)}};
    for (const Case& c : cases) {
        // The body margin is 0, so the 40 px block starts at y 0. Row 2 lies inside the strip of
        // tiles, and row 30 lies beside it within the block.
        LoadHtml(std::string("<body style=\"margin:0\"><div style=\"margin:0; height:40px; ") + c.colour +
                 "background-image:url(strip.bmp); background-repeat:repeat-x\">&nbsp;</div>");
        const QImage img = Grab();
        EXPECT_EQ(img.pixel(300, 2) & 0xFFFFFF, qRgb(0, 0, 160) & 0xFFFFFFu) << c.colour;
        EXPECT_EQ(img.pixel(300, 30) & 0xFFFFFF, c.beside & 0xFFFFFFu) << c.colour;
    }
}

TEST_F(Viewer, ZeroSizeBackgroundCountsAsNone)
{
    LoadHtml("<p>x</p>");
    TBitmap empty;
    // An empty bitmap is set as the background. The pointer is cleared right after the paint,
    // because it points to a local.
    V->DocumentHost().BackgroundBitmap = &empty;
    const QImage img = Grab(); // fills with the colour instead of looping
    V->DocumentHost().BackgroundBitmap = nullptr;
    EXPECT_FALSE(img.isNull());
}

TEST_F(Viewer, NothingIsPaintedWhileLayingOut)
{
    int paintsDuringLayout = 0;
    V->OnProcessing = [&](TObject*, bool On) {
        if (!On)
            return;
        // Asking for a repaint during the layout must not increase PaintCount.
        const int64_t before = V->PaintCount;
        V->PaintPanel().Repaint();
        paintsDuringLayout += static_cast<int>(V->PaintCount - before);
    };
    LoadHtml("<p>x</p>");
    EXPECT_EQ(paintsDuringLayout, 0);
}

TEST_F(Viewer, ControlEnterScrollsTheControlIntoView)
{
    LoadHtml(LongPage(200) + "<form><input name=q></form>" + LongPage(200));
    ASSERT_FALSE(V->GetFormControlList().empty());
    TFormControlObj* c = V->GetFormControlList().front();
    V->ScrollToY(0);
    V->ControlEnterEvent(V, c);
    // The view scrolls so the control sits half a client height below the top.
    EXPECT_EQ(V->VScrollPos(), c->DrawY - V->ClientHeight() / 2);
}

TEST_F(Viewer, BorderShowsOnlyWithTheFocusWhenFocused)
{
    // The default style, htFocused, draws no border while the viewer lacks focus.
    V->UpdateBorder();
    EXPECT_EQ(V->BorderPanel().BorderStyle(), bsNone);
    V->SetBorderStyle(htSingle);
    EXPECT_EQ(V->BorderPanel().BorderStyle(), bsSingle);
    V->SetBorderStyle(htNone);
    EXPECT_EQ(V->BorderPanel().BorderStyle(), bsNone);
    LoadHtml("<p>x</p>");
    // With no border, the paint panel starts at x 0.
    EXPECT_EQ(V->PaintPanel().Left(), 0);
}

TEST_F(Viewer, DragEventsReachTheHostThroughTheViewer)
{
    std::vector<TObject*> senders;
    V->SetOnDragOver([&](TObject* S, TObject*, int, int, TDragState, bool& Accept) {
        senders.push_back(S);
        Accept = false;
    });
    V->SetOnDragDrop([&](TObject* S, TObject*, int, int) { senders.push_back(S); });
    ASSERT_TRUE(V->PaintPanel().OnDragOver && V->PaintPanel().OnDragDrop);
    bool accept = true;
    // The panel's handlers pass the events on with the viewer, not the panel, as the sender. The
    // Accept value the host sets reaches the caller.
    V->PaintPanel().OnDragOver(&V->PaintPanel(), nullptr, 3, 4, dsDragMove, accept);
    V->PaintPanel().OnDragDrop(&V->PaintPanel(), nullptr, 3, 4);
    EXPECT_FALSE(accept);
    EXPECT_EQ(senders, (std::vector<TObject*>{V, V}));
    // Clearing the viewer's handlers also removes them from the panel.
    V->SetOnDragOver(nullptr);
    V->SetOnDragDrop(nullptr);
    EXPECT_FALSE(V->PaintPanel().OnDragOver || V->PaintPanel().OnDragDrop);
}

TEST_F(Viewer, FocusedBorderFollowsTheFocus)
{
    LoadHtml("<p>x</p>");
    auto* other = new TPanel(&Form);
    other->SetParent(&Form);
    other->SetTabStop(true);
    V->SetTabStop(true);
    V->SetFocus();
    // Focus changes in Qt arrive through events, so the event loop runs before each check.
    QApplication::processEvents();
    ASSERT_TRUE(V->Focused());
    EXPECT_EQ(V->BorderPanel().BorderStyle(), bsSingle);
    other->SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(V->BorderPanel().BorderStyle(), bsNone);
}

TEST_F(Viewer, ImageAndBarSettersLayOutAgainKeepingTheView)
{
    LoadHtml("<p><img src=\"none.gif\" width=300 height=200></p>" + LongPage(200));
    ASSERT_TRUE(V->ScrollToAnchor("a120"));
    const int position = V->Position();
    // Turning images off and back on lays the page out again, each time with the same paragraph at
    // the top.
    V->SetViewImages(false);
    EXPECT_FALSE(V->SectionList().ShowImages);
    EXPECT_EQ(V->Position(), position);
    V->SetViewImages(true);
    EXPECT_EQ(V->Position(), position);
    V->SetScrollBars(ssNone);
    EXPECT_FALSE(V->VScrollBar().Visible());
    // Without bars, the panel is only the 2 px border narrower than the control. With bars it also
    // loses the bar's width.
    EXPECT_EQ(V->PaintPanel().Width(), V->Width() - 2); // the bar's room goes to the page
    V->SetScrollBars(ssBoth);
    EXPECT_TRUE(V->VScrollBar().Visible());
    EXPECT_EQ(V->PaintPanel().Width(), V->Width() - 2 - V->ScrollWidth());
}

TEST_F(Viewer, AScrollStepDrawsOnlyTheStripAndStillPlacesEveryControl)
{
    // The same page with and without a text field in every fifth paragraph: a line step by the bar draws
    // a strip either way, and every field in sight stands where a full repaint puts it.
    struct Case {
        bool Controls;
        // Filled by the loop, which takes the cases by reference.
        int64_t Lines = 0;
    };
    Case cases[] = {{false}, {true}};
    for (Case& c : cases) {
        std::string page = "<html><body>";
        for (int i = 0; i < 300; ++i)
            page += "<p>p" + std::to_string(i) +
                    (c.Controls && i % 5 == 0 ? " <input name=f" + std::to_string(i) + ">" : "") + "</p>";
        LoadHtml(page + "</body></html>");
        (void)Grab();
        const int steps = 40;
        // LinesDrawn counts the lines painted, so the difference measures what the 40 steps drew.
        const int64_t before = V->LinesDrawn;
        for (int i = 0; i < steps; ++i) {
            V->VScrollBar().Scroll(SB_LINEDOWN, 0);
            QApplication::processEvents();
        }
        c.Lines = V->LinesDrawn - before;
        // 40 steps of 16 px each end at 640.
        ASSERT_EQ(V->VScrollPos(), steps * 16);
        if (!c.Controls)
            continue;
        struct Place {
            bool Visible;
            int Top;
        };
        // Records for each field whether its host control lies at least partly inside the panel,
        // and its top.
        auto places = [&] {
            std::vector<Place> r;
            for (TFormControlObj* f : V->GetFormControlList()) {
                TWinControl* w = static_cast<TWindowedFormControlObj*>(f)->HostControl();
                r.push_back(
                    {w->Visible() && w->Top() + w->Height() > 0 && w->Top() < V->PaintPanel().Height(), w->Top()});
            }
            return r;
        };
        const std::vector<Place> stepped = places();
        // A full repaint places every field again, so the stepped places must match the ones taken
        // after it.
        V->PaintPanel().Repaint();
        QApplication::processEvents();
        const std::vector<Place> full = places();
        ASSERT_EQ(stepped.size(), full.size());
        int inSight = 0;
        for (std::size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(stepped[i].Visible, full[i].Visible) << "field " << i;
            if (full[i].Visible) {
                ++inSight;
                EXPECT_EQ(stepped[i].Top, full[i].Top) << "field " << i;
            }
        }
        // At least two fields must be in sight, so that the comparison has something to check.
        EXPECT_GE(inSight, 2);
    }
    // A step uncovers 16 px: a strip of a line or two, not the whole panel of some 15 lines.
    for (const Case& c : cases)
        EXPECT_LE(c.Lines, 40 * 3) << (c.Controls ? "with" : "without") << " fields";
}

TEST_F(Viewer, PositionWritesByTheirHighWord)
{
    LoadHtml(LongPage(300));
    const auto& items = V->SectionList().PositionList;
    const int n = static_cast<int>(items.size());
    ASSERT_GT(n, 2);
    // The largest scroll position, used to cap the expected position of the last item.
    const int range = V->DocHeight() - V->PaintPanel().Height();
    const int start = 1234;
    struct Case {
        int Written;
        int Want; // -1: the view stays
    } cases[] = {
        {((n + 1) << 16) | 5, -1},                           // one beyond the items
        {int(0xFFFF0000u), -1},                              // far beyond
        {n << 16, std::min(items[n - 1]->AnchorY(), range)}, // the last item
        {(1 << 16) | 5, items[0]->AnchorY() + 5},
        {40, 40}, // high word 0: pixels
    };
    for (const Case& c : cases) {
        V->ScrollToY(start);
        V->SetPosition(c.Written);
        EXPECT_EQ(V->VScrollPos(), c.Want < 0 ? start : c.Want) << std::hex << c.Written;
    }
}

TEST_F(Viewer, PositionDeepInALongTextFileComesBackNearWhereItWas)
{
    // A text file has an item per line: past line 65,535 the high word cannot name the line's item, and
    // the position must not wrap round to an item near the top.
    TStringList lines;
    for (int i = 0; i < 70000; ++i)
        lines.Add("line " + std::to_string(i));
    // A text file loaded as strings, with one position item for each line.
    V->LoadStringsOfType(lines, 1);
    const auto& items = V->SectionList().PositionList;
    ASSERT_GE(items.size(), 70000u);
    // items[0xFFFE] is the last item a high word can name, with the high word 0xFFFF.
    const int lastNamed = items[0xFFFE]->AnchorY();
    for (int line : {1000, 65534, 66000, 69000}) {
        const int y = items[static_cast<std::size_t>(line)]->AnchorY() + 3;
        V->ScrollToY(y);
        const int pos = V->Position();
        V->ScrollToY(0);
        V->SetPosition(pos);
        // Up to that item the position comes back exactly. Further down it is held at that item's
        // y plus the largest low word, 0xFFFF, and does not wrap round to an item near the top.
        EXPECT_EQ(V->VScrollPos(), std::min(y, lastNamed + 0xFFFF)) << "line " << line;
    }
}

TEST_F(Viewer, TheBarsOwnActionsScrollTheDocument)
{
    LoadHtml(LongPage(8000)); // taller than 100,000 px
    // The actions are triggered on the QScrollBar itself, as its arrows and trough would trigger
    // them.
    auto* bar = static_cast<QScrollBar*>(V->VScrollBar().Widget());
    const int ph = V->PaintPanel().Height(), end = V->DocHeight() - ph;
    struct Case {
        QAbstractSlider::SliderAction Action;
        int From, Want;
    } cases[] = {
        {QAbstractSlider::SliderToMaximum, 0, end},
        {QAbstractSlider::SliderToMinimum, end, 0},
        {QAbstractSlider::SliderSingleStepAdd, 100, 116},
        {QAbstractSlider::SliderSingleStepSub, 100, 84},
        {QAbstractSlider::SliderPageStepAdd, 100, 100 + ph - 16},
        {QAbstractSlider::SliderPageStepSub, 100, 0},
        {QAbstractSlider::SliderSingleStepAdd, end, end},
    };
    for (const Case& c : cases) {
        V->ScrollToY(c.From);
        bar->triggerAction(c.Action);
        EXPECT_EQ(V->VScrollPos(), c.Want) << c.Action << " from " << c.From;
        // After each action the viewer's position, the document's ScrollY and the bar's value must
        // all agree.
        EXPECT_EQ(V->SectionList().ScrollY, c.Want);
        EXPECT_EQ(bar->value(), c.Want);
    }
}

// A font-family list falls through the faces the platform lacks: the viewer asks the platform, so a page's
// "monospace" after faces this system does not have still gives the fixed face.
TEST_F(Viewer, AFontFamilyListFallsThroughFacesThePlatformLacks)
{
    LoadHtml(
        "<html><head><style>pre.a { font-family: No Such Face Anywhere, monospace }</style></head>"
        "<body><pre class=\"a\">x</pre></body></html>");
    std::vector<std::string> names;
    // Collects the font name of every font entry in each section, going down into blocks' cells.
    std::function<void(TCellBasic&)> collect = [&](TCellBasic& cell) {
        for (const auto& item : cell)
            if (auto* s = dynamic_cast<TSection*>(item.get())) {
                for (int f = 0; f < s->Fonts.Count(); ++f)
                    names.push_back(s->Fonts.Items(f)->TheFont().Name);
            } else if (auto* b = dynamic_cast<TBlock*>(item.get())) {
                collect(*b->MyCell());
            }
    };
    collect(V->SectionList());
    // The face the platform lacks is skipped, and "monospace" gives Courier New as the only font
    // used.
    EXPECT_EQ(names, std::vector<std::string>{"Courier New"});
}
