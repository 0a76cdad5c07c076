// Tests of frames and frame sets on the offscreen platform.
#include <gtest/gtest.h>

#include <string>

#include "html/gui/FrameView.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Forms.h"
#include "tests/html/gui/FrameFixture.h"

namespace {

// Reads a frame-set document from memory into the frame viewer's top set.
void ReadInto(TFrameView& View, const std::string& Html)
{
    // The top set is emptied before parsing so frames from an earlier read cannot stay in front of
    // the new ones.
    View.CurFrameSet().ClearFrameSet();
    TFrameSetSource source;
    source.Kind = TInputKind::Buffer;
    // The source points into the caller's string without copying it, so Html has to outlive the
    // ParseFrameSet call. Here it does, because it is a reference parameter held until the
    // function returns.
    source.Buffer = Html.data();
    source.BuffSize = Html.size();
    ParseFrameSet(View, &View.CurFrameSet(), source, nullptr);
}

} // namespace

TEST(Frames, ReadsRowsIntoFramesSizedFromTheirEntries)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 320, 420);
    TFrameView view(nullptr);
    view.SetParent(&form);
    // With fvNoBorder set, no border width comes out of the 400 pixels, which keeps the expected
    // row heights below exact.
    view.SetfvOptions(view.fvOptions() | fvNoBorder);
    view.SetBounds(0, 0, 300, 400);
    form.Show();
    ReadInto(view, "<frameset rows=\"100,*,2*\"><frame name=a><frame name=b><frame name=c></frameset>");
    TFrameSet& set = view.CurFrameSet();
    // The frames are sized only by this explicit resize of the top set. The layout is not checked
    // before it runs.
    set.FrameSetResize(&set);
    ASSERT_EQ(set.ChildCount(), 3);
    // Worked example: "100" takes 100 of the 400 pixels. The remaining 300 are split by weight
    // between "*" (1) and "2*" (2), giving 100 and 200. The third frame therefore starts at 100 +
    // 100 = 200.
    EXPECT_EQ(set.Child(0)->Height(), 100);
    EXPECT_EQ(set.Child(1)->Height(), 100);
    EXPECT_EQ(set.Child(2)->Height(), 200);
    EXPECT_EQ(set.Child(2)->Top(), 200);
    // Frame names are matched without regard to case, so "B" finds the frame named b.
    EXPECT_EQ(set.FindFrame("B"), set.Child(1));
}

namespace {

using FrameFiles = FrameFixture;

} // namespace

TEST_F(FrameFiles, FrameAttributesReachTheFramesAndTheirViewers)
{
    Write("a.htm", "<p>page a</p>");
    Write("sub/b.htm", "<p>page b</p>");
    Write("main.htm",
          "<frameset cols=\"*,*,*,*\">"
          "<frame name=Left src=\" a.htm#x \" marginwidth=30 marginheight=7 scrolling=NO noresize>"
          "<frame name=mid src=\"sub/b.htm\"><frame name=gone src=\"missing.htm\"><frame name=none>"
          "</frameset>");
    Load("main.htm");
    // The lookup ignores case, so "LEFT" finds the frame written as Left.
    TfvFrame* left = Frame("LEFT");
    ASSERT_NE(left, nullptr);
    // The spaces around the src value are trimmed, and the part from '#' onward is split off into
    // Destination.
    EXPECT_EQ(left->Source(), Dir / "a.htm");
    EXPECT_EQ(left->Destination(), "#x");
    EXPECT_TRUE(left->NoReSize());
    ASSERT_NE(left->Viewer(), nullptr);
    EXPECT_EQ(left->Viewer()->MarginWidth(), 30);
    EXPECT_EQ(left->Viewer()->MarginHeight(), 7);
    // scrolling=NO maps to ssNone. The "mid" frame, which has no scrolling attribute, gets ssBoth.
    EXPECT_EQ(left->Viewer()->ScrollBars(), ssNone);
    EXPECT_NE(TextOf("left").find("page a"), std::string::npos);
    EXPECT_EQ(Frame("Mid")->Source(), Dir / "sub/b.htm");
    EXPECT_NE(TextOf("mid").find("page b"), std::string::npos);
    EXPECT_EQ(Frame("mid")->Viewer()->ScrollBars(), ssBoth);
    // A frame that cannot load shows the error page; the others load.
    EXPECT_NE(TextOf("gone").find("Can't load " + Dir / "missing.htm"), std::string::npos);
    EXPECT_TRUE(Frame("none")->Empty());
    // Three viewers exist: left, mid and gone, whose error page still needs a viewer. The frame
    // named none has no src, so it stays empty and gets none.
    EXPECT_EQ(V->ViewerCount(), 3);
}

TEST_F(FrameFiles, FramesOfANestedFrameSetOfOneDocumentLoad)
{
    Write("p.htm", "<p>page p</p>");
    Write("main.htm",
          "<frameset cols=\"200,*\"><frame name=toc src=p.htm>"
          "<frameset rows=\"70,*\"><frame name=banner src=p.htm><frame name=main src=p.htm></frameset>"
          "</frameset>");
    Load("main.htm");
    // The nested rows set adds two viewers to the toc frame, and "70" and "200" become the
    // banner's height and the toc's width.
    EXPECT_EQ(V->ViewerCount(), 3);
    EXPECT_NE(TextOf("banner").find("page p"), std::string::npos);
    EXPECT_NE(TextOf("main").find("page p"), std::string::npos);
    EXPECT_EQ(Frame("banner")->Height(), 70);
    EXPECT_EQ(Frame("toc")->Width(), 200);
}

TEST_F(FrameFiles, HugeOrNegativeFrameMarginsAreCapped)
{
    Write("a.htm", "<p>page a</p>");
    Write("main.htm",
          "<frameset cols=\"*,*\"><frame name=wide src=a.htm marginwidth=99999999999999999999 "
          "marginheight=-7><frame name=tall src=a.htm marginheight=123456></frameset>");
    Load("main.htm");
    struct Case {
        const char* Name;
        int Width, Height;
    };
    // The width of 99999999999999999999 does not fit in an int and is capped at MaxFramePixels.
    // The negative height becomes 0, and 123456 is capped. The tall frame has no marginwidth, so
    // it takes the host viewer's own margin width.
    for (const Case& c : {Case{"wide", MaxFramePixels, 0}, Case{"tall", V->MarginWidth(), MaxFramePixels}}) {
        THtmlView* v = Frame(c.Name)->Viewer();
        ASSERT_NE(v, nullptr) << c.Name;
        EXPECT_EQ(v->MarginWidth(), c.Width) << c.Name;
        EXPECT_EQ(v->MarginHeight(), c.Height) << c.Name;
        // A capped margin still leaves the page loaded in the frame.
        EXPECT_NE(TextOf(c.Name).find("page a"), std::string::npos) << c.Name;
    }
}

TEST_F(FrameFiles, SourcesResolveAgainstTheBaseOrTheWorkingFolder)
{
    Write("other/a.htm", "<p>based</p>");
    Write("main.htm", "<base href=\"file://" + Dir / "other/index.htm" +
                          "\"><frameset cols=\"*\"><frame name=f src=a.htm></frameset>");
    Load("main.htm");
    // An absolute file URL base makes a.htm resolve next to the base's index.htm, that is inside
    // other/.
    EXPECT_EQ(Frame("f")->Source(), Dir / "other/a.htm");
    EXPECT_NE(TextOf("f").find("based"), std::string::npos);

    // A relative base is read against the frame set's own folder, not the working folder.
    Write("rel.htm", "<base href=\"other/\"><frameset cols=\"*\"><frame name=f src=a.htm></frameset>");
    Load("rel.htm");
    EXPECT_EQ(Frame("f")->Source(), Dir / "other/a.htm");

    Write("dos.htm", "<base href=\"DosPath\"><frameset cols=\"*\"><frame name=f src=a.htm></frameset>");
    Load("dos.htm");
    // A base that is neither a URL nor a folder path leaves the source to be expanded against the
    // process's working folder.
    EXPECT_EQ(Frame("f")->Source(), ExpandFileName("a.htm"));
}

TEST_F(FrameFiles, ExtraFramesGetStarEntriesAndMissingOnesAreEmpty)
{
    Write("p.htm", "<p>p</p>");
    Write("more.htm", "<frameset rows=\"100,*\"><frame src=p.htm><frame src=p.htm><frame src=p.htm></frameset>");
    Load("more.htm");
    TFrameSet& set = V->CurFrameSet();
    ASSERT_EQ(set.ChildCount(), 3);
    // Only two row entries are given, so the third frame gets a star entry. A star is stored as -1
    // beside the fixed 100.
    EXPECT_EQ(set.Dim, (std::vector<int16_t>{100, -1, -1}));
    EXPECT_EQ(V->ViewerCount(), 3);

    Write("fewer.htm", "<frameset rows=\"*,*,*\"><frame src=p.htm></frameset>");
    Load("fewer.htm");
    ASSERT_EQ(V->CurFrameSet().ChildCount(), 3);
    // Three star rows but a single frame: the set still has three children, but only the first one
    // has a viewer, and the other two are empty frames.
    EXPECT_EQ(V->ViewerCount(), 1);
    EXPECT_TRUE(static_cast<TfvFrame*>(V->CurFrameSet().Child(2))->Empty());
}

TEST(FrameErrorPage, EscapesTheNameAndNeverCutsInsideAnEscape)
{
    // Each of <, >, & and " in the name is turned into its entity, so the name appears as text and
    // not as markup.
    EXPECT_EQ(FrameErrorPage("a<b>&\"c"), "<p><img src=\"qw%&.bmp\" alt=\"Error\"> Can't load a&lt;b&gt;&amp;&quot;c");
    const std::string page = FrameErrorPage(std::string(300, '&'));
    // Each '&' grows to the five characters of "&amp;". The page is cut to MaxFrameErrorPage, but
    // the cut falls on a whole escape, so it ends with a full "&amp;" and is less than five
    // characters short of the cap.
    EXPECT_LE(page.size(), MaxFrameErrorPage);
    EXPECT_GT(page.size(), MaxFrameErrorPage - 5);
    EXPECT_EQ(page.substr(page.size() - 5), "&amp;");
    // A name with nothing to escape fills the page exactly to the cap.
    EXPECT_EQ(FrameErrorPage(std::string(300, 'x')).size(), MaxFrameErrorPage);
}

TEST_F(FrameFiles, MarkupInASourceShowsAsTextOnTheErrorPage)
{
    Write("main.htm", "<frameset cols=\"*\"><frame name=f src='x<b>y&amp;.htm'></frameset>");
    Load("main.htm");
    const std::string text = TextOf("f");
    // The &amp; in the attribute is decoded to '&', and the <b> is shown as literal text, not read
    // as a bold tag.
    EXPECT_NE(text.find("Can't load " + Dir / "x<b>y&.htm"), std::string::npos) << text;
}

TEST_F(FrameFiles, SelfIncludingSetStopsAfterFourLevels)
{
    Write("leaf.htm", "<p>leaf</p>");
    Write("self.htm", "<frameset cols=\"*,*\"><frame name=deep src=self.htm><frame src=leaf.htm></frameset>");
    int hostDowns = 0;
    // This counts the mouse-down events that reach the host viewer's own handler.
    V->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++hostDowns; };
    Load("self.htm");
    int depth = 0;
    TSubFrameSet* set = &V->CurFrameSet();
    TfvFrame* innermost = nullptr;
    // Each pass steps into the first child, the one that loads self.htm again, and counts a level
    // only when that frame holds a further set.
    while (set) {
        innermost = static_cast<TfvFrame*>(set->Child(0));
        set = innermost->FrameSet();
        depth += set ? 1 : 0;
    }
    EXPECT_EQ(depth, MaxFrameNesting); // four nested sets below the top one
    ASSERT_NE(innermost, nullptr);
    // At the deepest level the self-including frame is left empty instead of loading the set
    // again.
    EXPECT_TRUE(innermost->Empty());
    // An empty frame hands its mouse events to the host.
    innermost->OnMouseDown(innermost, mbLeft, TShiftState(ssLeft), 3, 3);
    EXPECT_EQ(hostDowns, 1);
}

TEST_F(FrameFiles, WideFanOutStopsAtTheFrameCap)
{
    std::string fan = "<frameset cols=\"";
    // This builds "*,*,...,*" with twenty entries, and each of the twenty frames loads fan.htm
    // again, so the tree would grow without end if nothing stopped it.
    for (int i = 0; i < 20; ++i)
        fan += i ? ",*" : "*";
    fan += "\">";
    for (int i = 0; i < 20; ++i)
        fan += "<frame src=fan.htm>";
    fan += "</frameset>";
    Write("fan.htm", fan);
    Load("fan.htm");
    const std::size_t frames = V->CurFrameSet().Frames().size();
    EXPECT_GE(frames, static_cast<std::size_t>(MaxFramesPerTree));
    // The frame count must reach MaxFramesPerTree, and the test allows it to go past that by up to
    // twice MaxFrameEntries.
    EXPECT_LE(frames, static_cast<std::size_t>(MaxFramesPerTree + 2 * MaxFrameEntries));
}

TEST_F(FrameFiles, TextAndPictureFramesWithoutRequestEvents)
{
    Write("t.txt", "a <b> c");
    // A 1 x 1 picture.
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0,    0, 0, 0xFF, 0xFF,
                                 0xFF, 0x2C, 0,    0,    0,    0,    1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, 0x3B};
    Write("p.gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif));
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=t src=t.txt><frame name=p src=p.gif></frameset>");
    Load("main.htm");
    // A plain-text source and a picture source each get their own file type in the frame's viewer.
    // The text frame shows <b> literally.
    EXPECT_EQ(Frame("t")->Viewer()->CurrentFileType(), 1);
    EXPECT_NE(TextOf("t").find("a <b> c"), std::string::npos);
    EXPECT_EQ(Frame("p")->Viewer()->CurrentFileType(), 2);
}

TEST(RefreshDelay, ComputedIn64BitsAndClamped)
{
    const struct {
        int64_t Seconds;
        uint32_t Ms;
    } table[] = {{-5, 1000},
                 {0, 1000},
                 {1, 1000},
                 {7, 7000},
                 {2147483, 2147483000u},
                 {2147484, MaxTimerMs},
                 {int64_t(1) << 40, MaxTimerMs}};
    for (const auto& row : table)
        EXPECT_EQ(RefreshDelayMs(row.Seconds), row.Ms) << row.Seconds;
}

namespace {

std::string TallPage(const std::string& Word)
{
    std::string s;
    // The 150 paragraphs make the page tall enough that the scroll positions below can differ.
    for (int i = 0; i < 150; ++i)
        s += "<p>" + Word + " " + std::to_string(i) + "</p>";
    return s;
}

} // namespace

TEST_F(FrameFiles, ReloadAfterAnUnloadRestoresEveryPosition)
{
    Write("a.htm", TallPage("a"));
    Write("b.htm", TallPage("b"));
    Write("inner.htm", "<frameset rows=\"*,*\"><frame name=ib src=b.htm><frame src=a.htm></frameset>");
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=a src=a.htm><frame name=in src=inner.htm></frameset>");
    Load("main.htm");
    Frame("a")->Viewer()->ScrollToY(600);
    Frame("ib")->Viewer()->ScrollToY(300);
    const int pa = Frame("a")->Viewer()->Position(), pb = Frame("ib")->Viewer()->Position();
    // The two positions must differ, or a swap between the frames on reload would go unnoticed.
    ASSERT_NE(pa, pb);
    V->Reload();
    EXPECT_EQ(Frame("a")->Viewer()->Position(), pa);
    EXPECT_EQ(Frame("ib")->Viewer()->Position(), pb);
    // The last paragraph is present, so the reloaded frame has its full content and not just its
    // position.
    EXPECT_NE(TextOf("ib").find("b 149"), std::string::npos);
}

TEST_F(FrameFiles, NavigationReplacesAViewerInPlaceOrBuildsANestedSet)
{
    Write("a.htm", TallPage("a"));
    Write("b.htm", "<p>page b</p>");
    Write("inner.htm", "<frameset rows=\"*,*\"><frame name=x src=b.htm><frame src=b.htm></frameset>");
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=l src=a.htm><frame name=r src=b.htm></frameset>");
    V->SetHistoryMaxCount(10);
    Load("main.htm");
    TfvFrame* l = Frame("l");
    THtmlView* v = l->Viewer();
    v->ScrollToY(500);
    const int oldPos = v->Position();
    // A page loaded over a page reuses the frame's existing viewer. The new history entry sits at
    // index 0 with the higher Seq, and the entry left behind keeps the old scroll position.
    l->LoadSource(Dir / "b.htm", "", true, false);
    EXPECT_EQ(l->Viewer(), v); // in place
    EXPECT_NE(TextOf(v).find("page b"), std::string::npos);
    ASSERT_EQ(l->History().size(), 2u);
    EXPECT_EQ(l->History()[1].Pos, oldPos);
    EXPECT_GT(l->History()[0].Seq, l->History()[1].Seq);
    EXPECT_TRUE(V->BackButtonEnabled());

    l->LoadSource(Dir / "inner.htm", "", true, false);
    // Released controls are destroyed only by this flush, so it must run before checking that the
    // viewer is gone.
    FlushReleasedControls();
    EXPECT_EQ(l->Viewer(), nullptr);
    ASSERT_NE(l->FrameSet(), nullptr);
    EXPECT_EQ(l->FrameSet()->ChildCount(), 2);
    // Loading a frame set replaces the viewer with a nested set. Its two viewers and r make three,
    // and the newest history entry owns that set.
    EXPECT_EQ(V->ViewerCount(), 3);
    ASSERT_EQ(l->History().size(), 3u);
    EXPECT_EQ(l->History()[0].Set.get(), l->FrameSet());
    EXPECT_GT(l->History()[0].Seq, l->History()[1].Seq);
    EXPECT_NE(Frame("x"), nullptr);
    // The nested set's frames are laid out in the frame.
    EXPECT_GT(l->FrameSet()->Child(0)->Height(), 0);

    // Back to a page: the nested set leaves the tree but the history keeps it.
    l->LoadSource(Dir / "b.htm", "", true, false);
    ASSERT_NE(l->Viewer(), nullptr);
    // Once the nested set leaves the tree, its frame x can no longer be found, and only two
    // viewers remain. The history entry still holds the set.
    EXPECT_EQ(Frame("x"), nullptr);
    EXPECT_EQ(V->ViewerCount(), 2);
    EXPECT_NE(l->History()[1].Set, nullptr);
}

TEST_F(FrameFiles, AFailedNavigationKeepsTheFramesSource)
{
    Write("a.htm", "<p>page a</p>");
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=l src=a.htm><frame name=r src=a.htm></frameset>");
    Load("main.htm");
    TfvFrame* l = Frame("l");
    ASSERT_NE(l, nullptr);
    // A failed load throws EfvLoadError and leaves the frame's source and its shown page as they
    // were.
    EXPECT_THROW(l->LoadSource(Dir / "missing.htm", "", true, false), EfvLoadError);
    EXPECT_EQ(l->Source(), Dir / "a.htm");
    EXPECT_NE(TextOf("l").find("page a"), std::string::npos);
}

TEST_F(FrameFiles, FrameHistoriesAreBoundedAndFreeTheSetsTheyDrop)
{
    Write("b.htm", "<p>b</p>");
    Write("s1.htm", "<frameset rows=\"*,*\"><frame src=b.htm><frame src=b.htm></frameset>");
    Write("s2.htm", "<frameset cols=\"*,*\"><frame src=b.htm><frame src=b.htm></frameset>");
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=l src=b.htm><frame src=b.htm></frameset>");
    // Both a zero limit and a limit of 2 are tried. Twelve alternating set loads would pile up
    // nested sets if dropped entries kept theirs.
    for (int max : {0, 2}) {
        SCOPED_TRACE(max);
        V->SetHistoryMaxCount(max);
        Load("main.htm");
        FlushReleasedControls();
        const int before = TSubFrameSet::InstanceCount();
        for (int i = 0; i < 12; ++i)
            Frame("l")->LoadSource(Dir / (i % 2 ? "s2.htm" : "s1.htm"), "", true, false);
        FlushReleasedControls();
        EXPECT_LE(Frame("l")->History().size(), static_cast<std::size_t>(max));
        // The nested set shown and at most one more that the kept entry holds.
        EXPECT_LE(TSubFrameSet::InstanceCount(), before + 1 + (max > 0 ? 1 : 0));
    }
}

TEST_F(FrameFiles, RefreshLoadsIntoTheFrameOnlyWithTheOption)
{
    Write("next.htm", "<p>next page</p>");
    Write("r.htm", "<meta http-equiv=refresh content=\"3; url=next.htm\"><p>first</p>");
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=f src=r.htm><frame src=next.htm></frameset>");
    Load("main.htm");
    // Without fvMetaRefresh, the refresh meta starts no timer.
    EXPECT_TRUE(Timers.empty());
    V->SetfvOptions(V->fvOptions() | fvMetaRefresh);
    Write("main2.htm", "<frameset cols=\"*,*\"><frame name=f src=r.htm><frame src=next.htm></frameset>");
    Load("main2.htm");
    ASSERT_EQ(Timers.size(), 1u);
    // The "3" in the content becomes a 3000 ms timer. The frame keeps its first page until the
    // timer fires.
    EXPECT_EQ(Timers[0]->Interval, 3000u);
    EXPECT_NE(TextOf("f").find("first"), std::string::npos);
    Timers[0]->Fire();
    EXPECT_NE(TextOf("f").find("next page"), std::string::npos);
    // The refresh replaces only the frame's page. The top-level document stays main2.htm.
    EXPECT_EQ(V->CurrentFile(), Dir / "main2.htm");
}

TEST_F(FrameFiles, RefreshOfANestedSetReloadsItsFrame)
{
    V->SetfvOptions(V->fvOptions() | fvMetaRefresh);
    Write("p.htm", "<p>p</p>");
    Write("q.htm", "<p>q</p>");
    Write("inner.htm",
          "<meta http-equiv=refresh content=\"2147483647; url=q.htm\">"
          "<frameset rows=\"*\"><frame src=p.htm></frameset>");
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=holder src=inner.htm><frame src=p.htm></frameset>");
    Load("main.htm");
    ASSERT_EQ(Timers.size(), 1u);
    // 2147483647 seconds is far beyond what a timer can wait, so the delay is clamped.
    EXPECT_EQ(Timers[0]->Interval, MaxTimerMs); // a huge delay waits the longest a timer can
    Timers[0]->Fire();
    TfvFrame* holder = Frame("holder");
    ASSERT_NE(holder->Viewer(), nullptr);
    // The refresh of the nested set loads q.htm into the holder frame, which then shows a viewer
    // instead of the set.
    EXPECT_NE(TextOf(holder->Viewer()).find("q"), std::string::npos);
}

TEST_F(FrameFiles, TwoFramesOfOneNameKeepTheFirstEntry)
{
    Write("p.htm", "<p>p</p>");
    Write("inner.htm", "<frameset rows=\"*\"><frame name=twin src=p.htm></frameset>");
    Write("main.htm", "<frameset cols=\"*,*\"><frame name=twin src=p.htm><frame name=holder src=inner.htm></frameset>");
    Load("main.htm");
    TfvFrame* first = static_cast<TfvFrame*>(V->CurFrameSet().Child(0));
    // Both frames are recorded under the upper-cased name, so a duplicate name is kept and not
    // overwritten.
    EXPECT_EQ(V->CurFrameSet().FrameNames().count("TWIN"), 2u);
    Frame("holder")->LoadSource(Dir / "p.htm", "", true, false);
    FlushReleasedControls();
    // Removing the nested twin by navigating the holder leaves the lookup pointing at the first
    // twin, not at nothing.
    EXPECT_EQ(Frame("twin"), first);
}

TEST_F(FrameFiles, ContentTypeMetaSetsTheCharacterSet)
{
    V->SetfvOptions(V->fvOptions() | fvMetaRefresh);
    Write("p.htm", "<p>p</p>");
    Write("main.htm",
          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
          "<frameset cols=\"*\"><frame name=f src=p.htm></frameset>");
    Load("main.htm");
    // The charset named in the top document's Content-Type meta sets the set's CharSet, and the
    // frame's viewer carries the same value.
    EXPECT_EQ(V->CurFrameSet().CharSet, 204);
    EXPECT_EQ(Frame("f")->Viewer()->CharSet(), 204);
}
