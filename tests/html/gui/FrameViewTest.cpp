// Tests of the frame viewer on the offscreen platform: loading, link targets, history, requests, shared
// settings and the busy state, on small folders of frame-set documents.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>
#include <filesystem>

#include <string>
#include <vector>

#include "html/DocModel.h"
#include "html/gui/FrameView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"
#include "tests/html/gui/FrameFixture.h"

namespace {

using FrameViewer = FrameFixture;

// Clicks the first link of a viewer's page (a page that starts with it).
void ClickFirstLink(THtmlView* Viewer)
{
    // A press with ssLeft in the shift state, then a release with no buttons, both at the same
    // point near the page's top left corner, where a page that starts with a link has it.
    Viewer->PanelMouseDown(Viewer, mbLeft, TShiftState(ssLeft), 12, 12);
    Viewer->PanelMouseUp(Viewer, mbLeft, TShiftState(), 12, 12);
}

} // namespace

TEST_F(FrameViewer, MissingFileRaisesAndChangesNothing)
{
    Write("a.htm", "<p>a</p>");
    Load("a.htm");
    try {
        // The fragment after "#" is not part of the file looked for; the message below names the
        // file without it.
        Load("nothere.htm#x");
        FAIL() << "no error";
    } catch (const EfvLoadError& e) {
        EXPECT_EQ(std::string(e.what()), "Can't locate file: " + Dir / "nothere.htm");
    }
    // The failed load leaves the earlier document current and does not leave the viewer busy.
    EXPECT_EQ(V->CurrentFile(), Dir / "a.htm");
    EXPECT_FALSE(V->Processing());
}

TEST_F(FrameViewer, LoadsAndClicksAreRefusedWhileAViewerIsBusy)
{
    Write("a.htm", "<p>a</p>");
    Write("b.htm", "<p>b</p>");
    Load("a.htm");
    THtmlView* v = V->GetViewer(0);
    // Marks one viewer busy, which the frame viewer is expected to treat as busy as a whole.
    V->ViewerProcessing(v, true);
    Load("b.htm");
    EXPECT_EQ(V->CurrentFile(), Dir / "a.htm");
    bool handled = false;
    // While busy the click still reports handled, yet nothing is loaded.
    V->FrameLinkClick(v, "b.htm", handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(V->CurrentFile(), Dir / "a.htm");
    V->ViewerProcessing(v, false);
    Load("b.htm");
    EXPECT_EQ(V->CurrentFile(), Dir / "b.htm");
}

TEST_F(FrameViewer, LinkTargets)
{
    Write("page.htm", "<p>target page</p>");
    Write("inner.htm", "<frameset rows=\"*,*\"><frame name=innernav src=nav.htm><frame name=innerother></frameset>");
    const struct {
        const char* Target;
        const char* Lands; // the frame whose page changes, "top" for the whole document, "" for none
        bool Blank;        // OnBlankWindowRequest assigned
    } table[] = {
        {"", "nav", false},        {"_self", "nav", false}, {"RiGhT", "right", false}, {"_top", "top", false},
        {"_parent", "top", false}, {"nowhere", "", false},  {"nowhere", "", true},
    };
    int row = 0;
    for (const auto& t : table) {
        SCOPED_TRACE(t.Target);
        // Every row gets its own file names, so each Load reads a fresh document instead of
        // reusing the set of a file already loaded.
        const std::string n = std::to_string(row++);
        Write("nav" + n + ".htm", std::string("<a href=\"page.htm\" target=\"") + t.Target + "\">go</a>");
        Write("main" + n + ".htm", "<frameset cols=\"*,*\"><frame name=nav src=nav" + n +
                                       ".htm><frame name=right src=other.htm></frameset>");
        Write("other.htm", "<p>other</p>");
        Load("main" + n + ".htm");
        std::string blankTarget, blankUrl;
        // Resetting the event on rows without a blank window keeps a handler that captured an
        // earlier row's locals from being called.
        if (t.Blank)
            V->OnBlankWindowRequest = [&](TObject*, const std::string& T, const std::string& U) {
                blankTarget = T;
                blankUrl = U;
            };
        else
            V->OnBlankWindowRequest = nullptr;
        // The test expects a target matched to a frame name ignoring case ("RiGhT" lands in
        // right). On this one-level set _top and _parent replace the whole document. An unknown
        // target changes nothing.
        ClickFirstLink(Frame("nav")->Viewer());
        const std::string lands = t.Lands;
        // For "top" only the current file is checked. Otherwise the frame set stays, and the page
        // text must show up in exactly the frame named in Lands, or in neither when Lands is "".
        if (lands == "top") {
            EXPECT_EQ(V->CurrentFile(), Dir / "page.htm");
        } else {
            EXPECT_EQ(V->CurrentFile(), Dir / ("main" + n + ".htm"));
            EXPECT_EQ(TextOf("nav").find("target page") != std::string::npos, lands == "nav");
            EXPECT_EQ(TextOf("right").find("target page") != std::string::npos, lands == "right");
        }
        // The blank window event gets the target and the href as written, while Visited gets the
        // full path of the page.
        if (t.Blank) {
            EXPECT_EQ(blankTarget, "nowhere");
            EXPECT_EQ(blankUrl, "page.htm");
            EXPECT_EQ(V->Visited().IndexOf(Dir / "page.htm"), 0);
        }
        EXPECT_FALSE(V->Processing());
    }
}

TEST_F(FrameViewer, ParentTargetLoadsIntoTheEnclosingFrame)
{
    Write("page.htm", "<p>target page</p>");
    Write("nav.htm", "<a href=\"page.htm\" target=\"_parent\">go</a>");
    Write("inner.htm", "<frameset rows=\"*,*\"><frame name=innernav src=nav.htm><frame src=nav.htm></frameset>");
    Write("main.htm",
          "<frameset cols=\"*,*\"><frame name=holder src=inner.htm><frame name=right src=nav.htm></frameset>");
    Load("main.htm");
    // The holder frame shows inner.htm as a nested set, so innernav sits one level down and its
    // _parent is holder.
    ASSERT_NE(Frame("holder")->FrameSet(), nullptr);
    ClickFirstLink(Frame("innernav")->Viewer());
    // The page replaces holder's nested set with a viewer, so innernav no longer exists, and the
    // top document stays main.htm.
    EXPECT_EQ(Frame("holder")->FrameSet(), nullptr);
    EXPECT_NE(TextOf("holder").find("target page"), std::string::npos);
    EXPECT_EQ(Frame("innernav"), nullptr);
    EXPECT_EQ(V->CurrentFile(), Dir / "main.htm");
}

TEST_F(FrameViewer, TargetClickEventCanStopTheClick)
{
    Write("page.htm", "<p>target page</p>");
    Write("a.htm", "<a href=\"page.htm\" target=\"x\">go</a>");
    Load("a.htm");
    std::string target, url;
    // Setting Handled stops the load. The event sees the target and the href exactly as the link
    // has them.
    V->OnHotSpotTargetClick = [&](TObject*, const std::string& T, const std::string& U, bool& Handled) {
        target = T;
        url = U;
        Handled = true;
    };
    ClickFirstLink(V->GetViewer(0));
    EXPECT_EQ(target, "x");
    EXPECT_EQ(url, "page.htm");
    EXPECT_EQ(V->CurrentFile(), Dir / "a.htm");
}

TEST_F(FrameViewer, FramelessDocumentNavigatesAsAWholeAndAnchorsOnlyScroll)
{
    std::string tall = "<a href=\"#end\">down</a>";
    for (int i = 0; i < 200; ++i)
        tall += "<p>line " + std::to_string(i) + "</p>";
    tall += "<p><a name=end>end</a></p>";
    Write("a.htm", tall);
    Write("b.htm", "<p>b</p>");
    V->SetHistoryMaxCount(5);
    Load("a.htm");
    TFrameSet* set = &V->CurFrameSet();
    THtmlView* v = V->GetViewer(0);
    // A link to "#end" in the same file only scrolls. The set and viewer stay the same objects,
    // the position moves off the top, and no error page appears.
    ClickFirstLink(v);
    EXPECT_EQ(&V->CurFrameSet(), set);
    EXPECT_EQ(V->GetViewer(0), v);
    EXPECT_GT(v->Position(), 0);
    EXPECT_EQ(TextOf(v).find("Can't load"), std::string::npos);

    bool handled = false;
    // A link to another file replaces the set. Entry 0 of History is the current document and
    // entry 1 the one left.
    V->FrameLinkClick(v, "b.htm", handled);
    EXPECT_TRUE(handled);
    EXPECT_NE(&V->CurFrameSet(), set);
    EXPECT_EQ(V->CurrentFile(), Dir / "b.htm");
    ASSERT_EQ(V->History().size(), 2u);
    EXPECT_EQ(V->History()[1].FileName, Dir / "a.htm");
    EXPECT_TRUE(V->BackButtonEnabled());
}

TEST_F(FrameViewer, HistoryOfZeroFreesOldSetsAtOnce)
{
    Write("a.htm", "<p>a</p>");
    Write("b.htm", "<p>b</p>");
    // Both the baseline and the final count are taken right after a flush, so only sets still
    // alive are counted.
    FlushReleasedControls();
    const int before = TSubFrameSet::InstanceCount(); // the current top set
    // The test sets no history maximum and expects no history kept, so each load is expected to
    // free the set it replaces and the count returns to its baseline.
    for (int i = 0; i < 6; ++i)
        Load(i % 2 ? "b.htm" : "a.htm");
    FlushReleasedControls();
    EXPECT_EQ(TSubFrameSet::InstanceCount(), before);
    EXPECT_TRUE(V->History().empty());
    EXPECT_FALSE(V->BackButtonEnabled());
}

TEST_F(FrameViewer, AMouseClickOnALinkLoadsThePageAndTheReleaseEndsThere)
{
    // Without history the page clicked from goes while its release is still being handled.
    Write("a.htm", "<p><a href=\"b.htm\">bbbbbbbb</a></p>");
    Write("b.htm", "<p><a href=\"a.htm\">aaaaaaaa</a></p>");
    Load("a.htm");
    for (const char* next : {"b.htm", "a.htm", "b.htm"}) {
        THtmlView* v = V->GetViewer(0);
        (void)v->PaintPanel().Widget()->grab(); // hit tests answer from the places a paint recorded
        // The mouse events go to the scroll area's viewport, the widget that receives real mouse
        // input, instead of calling the viewer's handlers directly.
        QWidget* panel = static_cast<QAbstractScrollArea*>(v->PaintPanel().Widget())->viewport();
        const QPoint p(30, 24);
        QTest::mouseMove(panel, p);
        QTest::mousePress(panel, Qt::LeftButton, {}, p);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, p);
        EXPECT_EQ(V->CurrentFile(), Dir / next);
        // Frees the replaced viewer before the next round takes viewer 0 again.
        FlushReleasedControls();
    }
}

TEST_F(FrameViewer, HistoryKeepsItsMaximumAndSharesSets)
{
    Write("a.htm", "<p>a</p>");
    Write("b.htm", "<p>b</p>");
    Write("c.htm", "<p>c</p>");
    V->SetHistoryMaxCount(2);
    FlushReleasedControls();
    const int before = TSubFrameSet::InstanceCount();
    Load("a.htm");
    EXPECT_EQ(V->History().size(), 1u);
    EXPECT_FALSE(V->BackButtonEnabled());
    Load("b.htm");
    EXPECT_TRUE(V->BackButtonEnabled());
    EXPECT_FALSE(V->FwdButtonEnabled());
    // With a maximum of 2, loading a, b, c, a leaves a (current) and c; b's entry and its set are
    // dropped.
    Load("c.htm");
    Load("a.htm");
    FlushReleasedControls();
    ASSERT_EQ(V->History().size(), 2u);
    EXPECT_EQ(V->History()[0].FileName, Dir / "a.htm");
    EXPECT_EQ(V->History()[1].FileName, Dir / "c.htm");
    // The current set and the one the second entry holds.
    EXPECT_EQ(TSubFrameSet::InstanceCount(), before + 1);

    // The same file again keeps its set: the current entry gets the old position, a new one goes in front.
    std::string tall;
    for (int i = 0; i < 100; ++i)
        tall += "<p>line " + std::to_string(i) + "</p>";
    Write("c.htm", tall);
    Load("c.htm");
    V->GetViewer(0)->SetPosition(V->GetViewer(0)->Position());
    V->GetViewer(0)->ScrollToY(400);
    // The position read after scrolling is what the entry for the old visit is expected to keep.
    const int pos = V->GetViewer(0)->Position();
    TFrameSet* set = &V->CurFrameSet();
    // Loading the file already shown keeps the same set, so both history entries point to it.
    Load("c.htm");
    EXPECT_EQ(&V->CurFrameSet(), set);
    ASSERT_EQ(V->History().size(), 2u);
    EXPECT_EQ(V->History()[1].Set.get(), set);
    EXPECT_EQ(V->History()[0].Set.get(), set);
    EXPECT_EQ(V->History()[1].Pos, pos);
    V->ClearHistory();
    FlushReleasedControls();
    EXPECT_TRUE(V->History().empty());
    EXPECT_EQ(TSubFrameSet::InstanceCount(), before); // only the current set is left
}

TEST_F(FrameViewer, RequestEventsServeDocumentsInPriorityOrder)
{
    TStringList top, page;
    top.SetText("<frameset cols=\"*,*\"><frame name=l src=\"page\"><frame name=r src=\"notes.txt\"></frameset>");
    page.SetText("<p>from strings</p>");
    std::vector<std::string> asked;
    V->OnStringsRequest = [&](TObject*, const std::string& SRC, TStrings*& Strings) {
        asked.push_back(SRC);
        // Any other name gets nullptr, which counts as not delivered; notes.txt ends up as the
        // "Can't load" page in frame r.
        Strings = SRC == "top" ? &top : SRC == "page" ? &page : nullptr;
    };
    int fileAsks = 0;
    // Never expected to run while OnStringsRequest is assigned.
    V->OnFileRequest = [&](TObject*, const std::string&, std::string&) { ++fileAsks; };
    V->LoadFile("top");
    EXPECT_EQ(fileAsks, 0); // the first assigned event wins
    EXPECT_NE(TextOf("l").find("from strings"), std::string::npos);
    // With a request event a ".txt" source is asked for like any other.
    EXPECT_EQ(asked, (std::vector<std::string>{"top", "page", "notes.txt"}));
    EXPECT_NE(TextOf("r").find("Can't load"), std::string::npos);

    // A buffer of size 0 counts as not delivered; then the name is taken as a file.
    V->OnStringsRequest = nullptr;
    V->OnFileRequest = nullptr;
    const std::string text = "<p>from a buffer</p>";
    V->OnBufferRequest = [&](TObject*, const std::string& SRC, const char*& Buffer, int& Size) {
        Buffer = text.data();
        Size = SRC == "empty" ? 0 : static_cast<int>(text.size());
    };
    // A buffer answer makes TriggerEvent return true with kind 1 in rec; a size of 0 makes it
    // return false.
    EventRec rec;
    EXPECT_TRUE(V->CurFrameSet().TriggerEvent("full", rec));
    EXPECT_EQ(rec.Kind, 1);
    EXPECT_FALSE(V->CurFrameSet().TriggerEvent("empty", rec));
}

TEST_F(FrameViewer, StyleSheetRequestsFillTheStreamForEachKind)
{
    const std::string css = "p { color: red }";
    const std::string file = Write("s.css", css);
    TStringList lines;
    lines.SetText(css);
    TMemoryStream stream;
    stream.WriteBuffer(css.data(), static_cast<int64_t>(css.size()));
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        // All four events are cleared first, so each pass has exactly one kind assigned.
        V->OnStringsRequest = nullptr;
        V->OnStreamRequest = nullptr;
        V->OnBufferRequest = nullptr;
        V->OnFileRequest = nullptr;
        switch (kind) {
        case 0: V->OnFileRequest = [&](TObject*, const std::string&, std::string& N) { N = file; }; break;
        case 1:
            V->OnBufferRequest = [&](TObject*, const std::string&, const char*& B, int& S) {
                B = css.data();
                S = static_cast<int>(css.size());
            };
            break;
        case 2: V->OnStringsRequest = [&](TObject*, const std::string&, TStrings*& S) { S = &lines; }; break;
        default: V->OnStreamRequest = [&](TObject*, const std::string&, TStream*& S) { S = &stream; }; break;
        }
        TMemoryStream* out = nullptr;
        V->HtStreamRequest(V, "s.css", out);
        ASSERT_NE(out, nullptr);
        std::string got(static_cast<std::size_t>(out->Size()), '\0');
        out->ReadBuffer(got.data(), out->Size());
        // Compared after Trim, so only the text itself must match across the four kinds.
        EXPECT_EQ(Trim(got), css);
    }
}

TEST_F(FrameViewer, SharedSettingsReachExistingAndLaterViewers)
{
    Write("p.htm", "<p>p</p>");
    Write("two.htm", "<frameset cols=\"*,*\"><frame src=p.htm><frame src=p.htm></frameset>");
    Load("two.htm");
    V->SetDefFontSize(17);
    // The test expects the fv options to become the matching ht options on each viewer, with
    // htPrintTableBackground set as well.
    V->SetfvOptions(V->fvOptions() | fvOverLinksActive | fvNoLinkUnderline);
    for (int i = 0; i < V->ViewerCount(); ++i) {
        EXPECT_EQ(V->GetViewer(i)->DefFontSize(), 17);
        EXPECT_EQ(V->GetViewer(i)->htOptions(), htOverLinksActive | htNoLinkUnderline | htPrintTableBackground);
    }
    Write("three.htm", "<frameset cols=\"*,*,*\"><frame src=p.htm><frame src=p.htm><frame src=p.htm></frameset>");
    // Viewers made after the change get the font size too.
    Load("three.htm");
    ASSERT_EQ(V->ViewerCount(), 3);
    for (int i = 0; i < V->ViewerCount(); ++i)
        EXPECT_EQ(V->GetViewer(i)->DefFontSize(), 17);

    // While a viewer is busy the image setting is refused and stays on. Once it is idle the change
    // goes through to the viewers.
    V->ViewerProcessing(V->GetViewer(0), true);
    V->SetViewImages(false);
    EXPECT_TRUE(V->ViewImages());
    V->ViewerProcessing(V->GetViewer(0), false);
    V->SetViewImages(false);
    EXPECT_FALSE(V->GetViewer(2)->ViewImages());

    EXPECT_EQ(V->CurFrameSet().OuterBorder, 2);
    // The border option takes effect on the current set at once, without a reload.
    V->SetfvOptions(V->fvOptions() | fvNoBorder);
    EXPECT_EQ(V->CurFrameSet().OuterBorder, 0);
}

TEST_F(FrameViewer, BusyStateIsReportedOnceEachWay)
{
    Write("p.htm", "<p>p</p>");
    Write("two.htm", "<frameset cols=\"*,*\"><frame src=p.htm><frame src=p.htm></frameset>");
    Load("two.htm");
    std::vector<bool> seen;
    V->OnProcessing = [&](TObject*, bool On) { seen.push_back(On); };
    V->ViewerProcessing(V->GetViewer(0), true);
    V->ViewerProcessing(V->GetViewer(1), true);
    V->ViewerProcessing(V->GetViewer(0), false);
    V->ViewerProcessing(V->GetViewer(1), false);
    // The event fires on the first viewer becoming busy and again only when the last busy one is
    // idle, not once per viewer.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(FrameViewer, ActiveViewerIsTheOnlyOrTheLastFocused)
{
    Write("p.htm", "<p>p</p>");
    Load("p.htm");
    EXPECT_EQ(V->ActiveViewer(), V->GetViewer(0));
    Write("two.htm", "<frameset cols=\"*,*\"><frame src=p.htm><frame src=p.htm></frameset>");
    Load("two.htm");
    // With two frames no viewer is active until one takes focus through OnEnter.
    EXPECT_EQ(V->ActiveViewer(), nullptr);
    V->GetViewer(1)->OnEnter(V->GetViewer(1));
    EXPECT_EQ(V->ActiveViewer(), V->GetViewer(1));
}

TEST_F(FrameViewer, ProcessingEndsOnEveryWayOut)
{
    Write("p.htm", "<p>p</p>");
    std::vector<bool> seen;
    V->OnProcessing = [&](TObject*, bool On) { seen.push_back(On); };
    // The exception thrown by the host propagates out of LoadFile, yet processing must be reported
    // as ended.
    V->OnFileRequest = [&](TObject*, const std::string&, std::string&) { throw EfvLoadError("host failed"); };
    EXPECT_THROW(V->LoadFile("x"), EfvLoadError);
    EXPECT_FALSE(V->Processing());
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back());

    // A frame whose new page cannot be read raises from the click, and the viewer stays usable.
    V->OnFileRequest = nullptr;
    Write("nav.htm", "<a href=\"locked.htm\">go</a>");
    Write("two.htm", "<frameset cols=\"*,*\"><frame name=nav src=nav.htm><frame src=p.htm></frameset>");
    Load("two.htm");
    // A folder with the page's name makes the read fail, although a file by that name seems to
    // exist.
    std::filesystem::create_directory(Dir / "locked.htm"); // exists, but cannot be read as a file
    seen.clear();
    bool handled = false;
    // The click raises, processing is reported on and off once, and the frame keeps its old
    // source.
    EXPECT_THROW(V->FrameLinkClick(Frame("nav")->Viewer(), "locked.htm", handled), Exception);
    EXPECT_FALSE(V->Processing());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(Frame("nav")->Source(), Dir / "nav.htm");
    Load("p.htm");
    EXPECT_EQ(V->CurrentFile(), Dir / "p.htm");
}

TEST_F(FrameViewer, VisitedLinksAreMarkedIgnoringCase)
{
    Write("b.htm", "<p>b</p>");
    Write("a.htm", "<a href=\"B.HTM\">b</a> <a href=\"#here\">here</a> <a href=\"c.htm\">c</a>");
    Load("a.htm");
    // The paths are added with a case different from the links. "#here" in a.htm is expected to
    // match A.HTM#HERE, and c.htm was never added.
    V->AddVisited(Dir / "b.htm");
    V->AddVisited(Dir / "A.HTM#HERE");
    V->CheckVisitedLinks();
    std::vector<bool> marks;
    for (TFontObj* run : V->GetViewer(0)->GetLinkList())
        marks.push_back(run->Visited);
    EXPECT_EQ(marks, (std::vector<bool>{true, true, false}));
}

TEST_F(FrameViewer, SetFocusGoesToTheActiveViewerElseToItself)
{
    Write("p.htm", "<p>p</p>");
    // Qt reports focus only inside the active window, so the form is made active first.
    QApplication::setActiveWindow(Form.Widget());
    V->SetFocus();
    EXPECT_TRUE(V->Focused()); // no document: the frame viewer itself
    Load("p.htm");
    V->SetFocus();
    EXPECT_TRUE(V->GetViewer(0)->Focused());
}

// A page loaded while the frame viewer is hidden (the Help tab before it is first shown) fills its
// frames once shown.
TEST_F(FrameViewer, ViewersFillTheirFramesWhenShownAfterALoadWhileHidden)
{
    Write("index.htm",
          "<frameset cols=\"180,*\"><frame name=\"contents\" src=\"c.htm\">"
          "<frameset rows=\"64,*\"><frame name=\"banner\" src=\"b.htm\">"
          "<frame name=\"main\" src=\"m.htm\"></frameset></frameset>");
    Write("c.htm", "contents");
    Write("b.htm", "banner");
    Write("m.htm", "main");
    Form.Hide();
    Load("index.htm");
    Form.Show();
    // Lets the events from showing the form reach the frames before their viewers are measured.
    QApplication::processEvents();
    for (const char* name : {"contents", "banner", "main"}) {
        SCOPED_TRACE(name);
        TfvFrame* f = Frame(name);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->Viewer(), nullptr);
        // Inside the bevel: as far from the right and bottom as from the left and top.
        THtmlView* v = f->Viewer();
        EXPECT_EQ(v->Left() + v->Width() + v->Left(), f->ClientWidth());
        EXPECT_EQ(v->Top() + v->Height() + v->Top(), f->ClientHeight());
        EXPECT_GT(f->Viewer()->Height(), 0);
    }
}
