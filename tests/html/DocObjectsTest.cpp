// Tests of the window-free part of images, panels and forms: attributes, style, display sizes,
// submission of hidden and image inputs, and the current form of a document.
#include <gtest/gtest.h>

#include "html/DocBlocks.h"
#include "html/HtmlBuilder.h"

namespace {

// Walks a cell depth first in document order, taking each section's floating objects and
// descending into each block's own cell; any other item is skipped.
void Collect(const TCellBasic& Cell, std::vector<TFloatingObj*>& Out)
{
    for (const auto& item : Cell) {
        if (auto* s = dynamic_cast<const TSection*>(item.get()))
            for (const auto& o : s->Floats())
                Out.push_back(o.get());
        else if (auto* b = dynamic_cast<const TBlock*>(item.get()))
            Collect(*b->MyCell(), Out);
    }
}

// The first image of a page.
TImageObj* FirstImage(TSectionList& Doc, const std::string& Html)
{
    // The parsed objects stay owned by Doc, which the caller keeps alive, so the returned pointer
    // stays valid as long as Doc does; nullptr means the page had no image.
    THtmlParser p;
    p.ParseHTMLText(Doc, Html);
    std::vector<TFloatingObj*> all;
    Collect(Doc, all);
    for (TFloatingObj* o : all)
        if (auto* i = dynamic_cast<TImageObj*>(o))
            return i;
    return nullptr;
}

} // namespace

// Each case puts its attribute text after a fixed src, so only the attributes under test differ.
// The expected numbers show these rules: a percentage above 100 is dropped, HEIGHT=0 becomes 1, a
// negative WIDTH counts as not given, huge sizes are clamped to MaxObjectSize, and a negative
// HSPACE gives 40.
TEST(ImageObj, Attributes)
{
    struct Case {
        const char* attrs;
        TAlignmentType align;
        int specW, specH;
        bool percent;
        int hspace, vspace;
    } cases[] = {
        {"", ABottom, 0, 0, false, 0, 0},
        {"align=top", ATop, 0, 0, false, 0, 0},
        {"align=MIDDLE", AMiddle, 0, 0, false, 0, 0},
        {"align=absmiddle", AMiddle, 0, 0, false, 0, 0},
        {"align=left", ALeft, 0, 0, false, 3, 0}, // a float without HSPACE gets 3
        {"align=right hspace=0", ARight, 0, 0, false, 0, 0},
        {"align=baseline", ABottom, 0, 0, false, 0, 0},
        {"height=0", ABottom, 0, 1, false, 0, 0},
        {"width=150%", ABottom, 0, 0, false, 0, 0},
        {"width=\"50%\"", ABottom, 50, 0, true, 0, 0},
        {"width=80", ABottom, 80, 0, false, 0, 0},
        {"width=-5", ABottom, 0, 0, false, 0, 0}, // not given
        {"width=1000000000 height=1000000000", ABottom, MaxObjectSize, MaxObjectSize, false, 0, 0},
        {"hspace=-50", ABottom, 0, 0, false, 40, 0},
        {"vspace=7", ABottom, 0, 0, false, 0, 7},
    };
    // A fresh document for every case keeps ids and forms from one case out of the next.
    for (const Case& c : cases) {
        TSectionList doc;
        TImageObj* img = FirstImage(doc, std::string("<img src=a.gif ") + c.attrs + ">");
        ASSERT_NE(img, nullptr) << c.attrs;
        EXPECT_EQ(img->Align, c.align) << c.attrs;
        EXPECT_EQ(img->SpecWidth, c.specW) << c.attrs;
        EXPECT_EQ(img->SpecHeight, c.specH) << c.attrs;
        EXPECT_EQ(img->PercentWidth, c.percent) << c.attrs;
        // HSPACE sets both side spaces and VSPACE sets both top and bottom, so each expected value
        // is checked twice.
        EXPECT_EQ(img->HSpaceL, c.hspace) << c.attrs;
        EXPECT_EQ(img->HSpaceR, c.hspace) << c.attrs;
        EXPECT_EQ(img->VSpaceT, c.vspace) << c.attrs;
        EXPECT_EQ(img->VSpaceB, c.vspace) << c.attrs;
    }
}

TEST(ImageObj, BorderMapsTransparencyAndId)
{
    TSectionList doc;
    // The single-quoted ALT keeps its space, "#map" loses its hash and is upper-cased to "MAP",
    // and id=pic is registered under "PIC".
    TImageObj* img = FirstImage(doc, "<img src=a.gif alt='A b' border=0 usemap=\"#map\" transp ismap active id=pic>");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->Source, "a.gif");
    EXPECT_EQ(img->AltText, "A b");
    EXPECT_TRUE(img->NoBorder);
    EXPECT_TRUE(img->UseMap);
    EXPECT_EQ(img->MapName, "MAP");
    EXPECT_EQ(img->Transparent, 1);
    EXPECT_TRUE(img->IsMap);
    EXPECT_TRUE(img->Active);
    EXPECT_EQ(doc.IDNameList.Find("PIC"), img);

    TSectionList doc2;
    // A USEMAP of only "#" is kept whole, since nothing follows the hash, and a non-zero BORDER
    // leaves NoBorder false.
    TImageObj* lone = FirstImage(doc2, "<img usemap=\"#\" border=2>");
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->MapName, "#");
    EXPECT_FALSE(lone->NoBorder);
}

// Style is applied after the attributes. Spaces given when the image floats survive a later
// vertical-align, and a margin replaces only its own side, as in 5 left, 3 right.
TEST(ImageObj, ApplyStyle)
{
    struct Case {
        const char* html;
        TAlignmentType align;
        int specW;
        bool percent;
        int hl, hr, vt;
    } cases[] = {
        // A style width clears the percentage.
        {"<img width='50%' style='width:40px'>", ABottom, 40, false, 0, 0, 0},
        // Float from the style gets the default spaces, margins then replace them.
        {"<img style='float:left'>", ALeft, 0, false, 3, 3, 0},
        {"<img style='float:right; margin-left:5px; margin-top:2px'>", ARight, 0, false, 5, 3, 2},
        // HSPACE given: no default spaces.
        {"<img hspace=6 style='float:left'>", ALeft, 0, false, 6, 6, 0},
        {"<img align=left style='vertical-align:top'>", ATop, 0, false, 3, 3, 0},
        {"<img style='vertical-align:middle; float:right'>", ARight, 0, false, 3, 3, 0},
    };
    for (const Case& c : cases) {
        TSectionList doc;
        TImageObj* img = FirstImage(doc, c.html);
        ASSERT_NE(img, nullptr) << c.html;
        EXPECT_EQ(img->Align, c.align) << c.html;
        EXPECT_EQ(img->SpecWidth, c.specW) << c.html;
        EXPECT_EQ(img->PercentWidth, c.percent) << c.html;
        EXPECT_EQ(img->HSpaceL, c.hl) << c.html;
        EXPECT_EQ(img->HSpaceR, c.hr) << c.html;
        EXPECT_EQ(img->VSpaceT, c.vt) << c.html;
    }
}

// SizeFromPicture takes the picture's height and width, whether it is a placeholder, whether
// alternate text is shown, the width that percentages refer to, two alternate text sizes (zero
// here) and whether the image sits in a link.
TEST(ImageObj, DisplaySizes)
{
    struct Case {
        const char* attrs;
        int h0, w0;
        bool placeholder, altMode, inLink;
        int awidth;
        int expH, expW;
        bool known;
    } cases[] = {
        {"width=120", 40, 60, false, false, false, 0, 80, 120, true},
        {"height=20", 40, 60, false, false, false, 0, 20, 30, true},
        {"width='50%'", 40, 60, false, false, false, 300, 40, 150, false},
        {"width='50%' height=10", 40, 60, false, false, false, 300, 10, 150, false},
        {"width=7 height=9", 40, 60, false, false, false, 0, 9, 7, true},
        {"", 40, 60, false, false, false, 0, 40, 60, true},
        // Images off or failed: the given size is known; without it the placeholder's, grown for ALT.
        {"width=7 height=9", 20, 20, true, true, false, 0, 9, 7, true},
        {"", 20, 20, true, true, false, 0, 24, 24, false},
        {"", 30, 10, true, true, false, 0, 30, 24, false},
        // A picture with a zero dimension counts as a placeholder (no division by zero).
        {"width=50", 0, 60, false, true, false, 0, 24, 60, false},
        {"height=50", 40, 0, false, true, false, 0, 40, 24, false},
        // A link border adds 2 to the box.
        {"width=10 height=10", 40, 60, false, false, true, 0, 10, 10, true},
        // Derived sizes are clamped.
        {"width=30000", 30000, 1, false, false, false, 0, MaxObjectSize, 30000, true},
    };
    // Worked numbers: width=120 on a 40x60 picture gives 40*120/60 = 80 high; height=20 gives
    // 60*20/40 = 30 wide; 50% of 300 gives 150 wide, keeps the picture's 40 and leaves the size
    // unknown, because it depends on the available width.
    for (const Case& c : cases) {
        TSectionList doc;
        TImageObj* img = FirstImage(doc, std::string("<img src=a.gif ") + c.attrs + ">");
        ASSERT_NE(img, nullptr);
        // Without a given size, a placeholder is grown to at least 24 in each direction (20x20
        // becomes 24x24, 30x10 becomes 30x24). A zero dimension goes the same way, so a 0x60
        // picture ends 24 high and 60 wide.
        img->SizeFromPicture(c.h0, c.w0, c.placeholder, c.altMode, c.awidth, 0, 0, c.inLink);
        EXPECT_EQ(img->ImageHeight, c.expH) << c.attrs << " " << c.h0 << "x" << c.w0;
        EXPECT_EQ(img->ImageWidth, c.expW) << c.attrs << " " << c.h0 << "x" << c.w0;
        EXPECT_EQ(img->ImageKnown, c.known) << c.attrs;
        // The link border adds 1 on each side of the image box, so ObjWidth and ObjHeight are 2
        // more than the image, and LinkBorder records that it applies.
        EXPECT_EQ(img->ObjWidth, c.expW + (c.inLink ? 2 : 0)) << c.attrs;
        EXPECT_EQ(img->ObjHeight, c.expH + (c.inLink ? 2 : 0)) << c.attrs;
        EXPECT_EQ(img->LinkBorder, c.inLink);
    }
}

TEST(ImageObj, AlternateBoxFitsTheText)
{
    TSectionList doc;
    TImageObj* img = FirstImage(doc, "<img alt='some words'>");
    ASSERT_NE(img, nullptr);
    // With 80x30 as the alternate text sizes, the box becomes 104 wide and 30 high, overriding the
    // 16x16 placeholder.
    img->SizeFromPicture(16, 16, true, true, 0, 80, 30, false);
    EXPECT_EQ(img->ImageWidth, 104);
    EXPECT_EQ(img->ImageHeight, 30);
    EXPECT_FALSE(img->ImageKnown); // computed again, e.g. once images are shown
    // A later call recomputes from scratch, so the real 40x60 picture replaces the box sized for
    // the alternate text.
    img->SizeFromPicture(40, 60, false, false, 0, 0, 0, false);
    EXPECT_EQ(img->ImageWidth, 60);
    EXPECT_EQ(img->ImageHeight, 40);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Holds what the most recent submission delivered, with Count telling how many submissions
// arrived.
struct Submitted {
    int Count = 0;
    std::string Action, Method;
    std::vector<std::string> Pairs;
};

// The handler captures Out by reference, so Out must outlive every submission made through Doc.
void Catch(TSectionList& Doc, Submitted& Out)
{
    Doc.OnFormSubmit = [&Out](TObject*, const std::string& Action, const std::string&, const std::string&,
                              const std::string& Method, std::unique_ptr<TStringList> Results) {
        ++Out.Count;
        Out.Action = Action;
        Out.Method = Method;
        // Cleared on each call so Pairs holds only the latest submission's name=value strings, in
        // the order the form built them.
        Out.Pairs.clear();
        for (int i = 0; i < Results->Count(); ++i)
            Out.Pairs.push_back(Results->Strings(i));
    };
}

} // namespace

// The stray control before any form gets a default form with Method "Get"; "postal" is expected to
// read as "post"; the control after the empty form opens a fourth, default form.
TEST(HtmlForm, AttributesAndDefaultForm)
{
    TSectionList doc;
    THtmlParser p;
    p.ParseHTMLText(doc,
                    "<input type=hidden name=a value=1>"
                    "<form method=postal action=/go><input type=hidden name=b></form>"
                    "<form></form><input type=hidden name=c>");
    ASSERT_EQ(doc.FormList.Count(), 4);
    EXPECT_EQ(doc.FormList[0]->Method, "Get"); // the default form of stray controls
    EXPECT_EQ(doc.FormList[1]->Method, "post");
    EXPECT_EQ(doc.FormList[1]->Action, "/go");
    EXPECT_EQ(doc.FormList[2]->ControlList.Count(), 0);
    EXPECT_EQ(doc.FormList[3]->ControlList.Count(), 1);
    EXPECT_EQ(doc.FormList[3]->NonHiddenCount, 0);
    // FormControls counts the controls of the whole document across all forms: a, b and c.
    EXPECT_EQ(doc.FormControls.size(), 3u);
}

TEST(HtmlForm, HiddenAndImageInputsSubmit)
{
    TSectionList doc;
    THtmlParser p;
    // The hidden value's entity is decoded and then submitted unescaped, so the pair reads
    // "h=a&b=c".
    p.ParseHTMLText(doc,
                    "<form action=x><input type=hidden name=h value='a&amp;b=c'>"
                    "<input type=image name=map src=m.gif><input type=image src=n.gif></form>");
    Submitted got;
    Catch(doc, got);
    ThtmlForm& form = *doc.FormList[0];
    ASSERT_EQ(form.ControlList.Count(), 3);
    EXPECT_EQ(form.NonHiddenCount, 2);
    auto* named = dynamic_cast<TImageFormControlObj*>(form.ControlList[1]);
    auto* unnamed = dynamic_cast<TImageFormControlObj*>(form.ControlList[2]);
    // Each image input owns an image object that points back to it; both are counted as
    // non-hidden.
    ASSERT_TRUE(named && unnamed && named->Image && named->Image->FormControl == named);

    // XTmp and YTmp hold the click point; Click submits it as name.x and name.y after the hidden
    // pair.
    named->XTmp = 12;
    named->YTmp = 7;
    named->Click();
    EXPECT_EQ(got.Count, 1);
    EXPECT_EQ(got.Pairs, (std::vector<std::string>{"h=a&b=c", "map.x=12", "map.y=7"}));
    // The point is forgotten after one submission.
    form.Submit("go=Find");
    EXPECT_EQ(got.Pairs, (std::vector<std::string>{"h=a&b=c", "go=Find"}));

    unnamed->XTmp = 3;
    unnamed->YTmp = 4;
    unnamed->Click();
    // Without a NAME the point is sent as bare x and y.
    EXPECT_EQ(got.Pairs, (std::vector<std::string>{"h=a&b=c", "x=3", "y=4"}));
}

TEST(HtmlForm, NoSubmitEventBuildsNothing)
{
    TSectionList doc;
    THtmlParser p;
    p.ParseHTMLText(doc, "<form><input type=image name=m></form>");
    auto* img = dynamic_cast<TImageFormControlObj*>(doc.FormList[0]->ControlList[0]);
    ASSERT_NE(img, nullptr);
    img->XTmp = 1;
    img->Click();
    // With no OnFormSubmit handler, nothing is submitted and the point moved into XPos is left in
    // place.
    EXPECT_EQ(img->XPos, 1); // not submitted, so not consumed
}

TEST(HtmlForm, ImageInputClickThatClearsTheDocumentStops)
{
    TSectionList doc;
    THtmlParser p;
    p.ParseHTMLText(doc, "<form><input type=image name=m></form>");
    Submitted got;
    Catch(doc, got);
    // The click handler clears and refills the document while Click is running, destroying the
    // form and the control being clicked; the test expects no submission afterwards.
    doc.OnObjectClick = [&](TObject*, TObject*, const std::string&) {
        THtmlParser q;
        doc.Clear();
        q.ParseHTMLText(doc, "<p>other page");
    };
    auto* img = dynamic_cast<TImageFormControlObj*>(doc.FormList[0]->ControlList[0]);
    img->Click();
    EXPECT_EQ(got.Count, 0);
}

TEST(HtmlForm, CurrentFormBelongsToTheDocumentAndEndsWithIt)
{
    TSectionList doc;
    THtmlParser p;
    p.ParseHTMLText(doc, "<form action=one><input type=hidden name=a>");
    // A form left unclosed at the end of the page stays current until the document is cleared.
    EXPECT_NE(doc.CurrentForm, nullptr); // still open at the end of the page
    doc.Clear();
    EXPECT_EQ(doc.CurrentForm, nullptr);
    EXPECT_EQ(doc.FormList.Count(), 0);
    // After Clear, a stray control opens a new default form with an empty Action instead of
    // reusing the old one.
    p.ParseHTMLText(doc, "<input type=hidden name=b>");
    ASSERT_EQ(doc.FormList.Count(), 1);
    EXPECT_EQ(doc.FormList[0]->Action, "");
    EXPECT_EQ(doc.FormList[0]->ControlList.Count(), 1);

    // A second document's stray control never joins the first one's form.
    TSectionList other;
    // The same parser fills a second document; its stray control gets that document's own form.
    p.ParseHTMLText(other, "<input type=hidden name=c>");
    EXPECT_EQ(doc.FormList[0]->ControlList.Count(), 1);
    EXPECT_EQ(other.FormList.Count(), 1);
}
