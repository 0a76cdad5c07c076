// Tests of the style list: the default sheet, the cascade order, descendant rules and link styles.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "html/CascadeMemo.h"
#include "html/CssParse.h"
#include "html/HtmlSupport.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"

namespace {

// A property stack as the parser keeps it: [0] the document defaults, then the open elements.
class Stack {
public:
    // The entry at index 0 is a copy of the list's DefaultProp made by CopyDefaults; every pushed
    // element inherits from it, and no style rules are applied to it.
    explicit Stack(TStyleList& styles) : styles(styles)
    {
        auto d = std::make_unique<TProperties>();
        d->CopyDefaults(*styles.DefaultProp);
        items.push_back(std::move(d));
    }
    // Pushes an element and returns its properties.
    TProperties& Push(const char* tag, const char* cls = "", const char* id = "", const char* pseudo = "",
                      const TProperties* style = nullptr)
    {
        auto p = std::make_unique<TProperties>();
        p->InheritFrom(*items.back());
        // The ancestor list holds every entry already on the stack, outermost first, from the
        // defaults at [0] to the direct parent; the new element is not in it. ApplyStyleRules
        // matches the ancestor parts of descendant selectors against this list.
        std::vector<const TProperties*> ancestors;
        for (auto& i : items)
            ancestors.push_back(i.get());
        p->ApplyStyleRules(styles, tag, cls, id, pseudo, style, ancestors);
        // Each entry lives behind a unique_ptr, so the reference returned here stays valid when a
        // later push grows the vector.
        items.push_back(std::move(p));
        return *items.back();
    }
    TStyleList& styles;
    std::vector<std::unique_ptr<TProperties>> items;
};

class StyleListTest : public ::testing::Test {
protected:
    // Pixel results in these tests assume 96 screen pixels per inch. The last argument of
    // Initialize is the document's default font size: EachDocumentKeepsItsOwnSizeAndFonts shows 12
    // and 20 giving "medium" sizes of 1.2×12 and 1.2×20.
    void SetUp() override
    {
        HtmlModule().ScreenPPI = 96;
        styles.Initialize("Times New Roman", "Courier New", 10, 15, 0, true, 0x0000FF, 0x800080, 0xFF0000, 0, 12);
    }
    TStyleList styles;
};

// With the default size 12, h1 comes out at 24 and sup at 9. Nested UL elements change their list
// style type with depth: 3, then 1, then 7.
TEST_F(StyleListTest, DefaultSheet)
{
    Stack st(styles);
    TProperties& h1 = st.Push("h1");
    EXPECT_TRUE(h1.GetFont().Bold);
    EXPECT_DOUBLE_EQ(h1.Props[piFontSize].AsReal(), 24);
    EXPECT_EQ(h1.Props[piMarginTop].AsInt(), 19);
    // PRE is pushed on the same stack as H1, so it nests inside H1, and the P that follows nests
    // inside both.
    EXPECT_DOUBLE_EQ(st.Push("pre").Props[piFontSize].AsReal(), 10);
    TProperties& p = st.Push("p");
    EXPECT_EQ(p.Props[piMarginTop].AsInt(), 0); // P inside PRE

    // A separate stack keeps the lists apart from the H1 and PRE above, so each UL nests only in
    // the UL before it.
    Stack lists(styles);
    EXPECT_EQ(lists.Push("ul").GetListStyleType(), 3); // disc
    EXPECT_EQ(lists.Push("ul").GetListStyleType(), 1); // circle
    EXPECT_EQ(lists.Push("ul").GetListStyleType(), 7); // square
    // A P directly under the defaults gets ParaMarker as its top margin, while the P inside PRE
    // above gets 0. The temporary Stack lives until the end of the full expression, so reading the
    // returned reference here is valid.
    EXPECT_EQ(Stack(styles).Push("p").Props[piMarginTop].AsInt(), ParaMarker);
    EXPECT_DOUBLE_EQ(Stack(styles).Push("sup").Props[piFontSize].AsReal(), 9);
    EXPECT_EQ(styles.DefaultProp->Props[piLinkColor].AsInt(), 0x2000000 | 0xFF0000);
}

// The cases show that a class rule beats a tag rule in either order, tag plus class beats class,
// an id beats tag plus class, and tag plus id beats a bare id. Between rules of equal weight the
// later one wins. A descendant rule whose ancestor is absent leaves the colour at 0.
TEST_F(StyleListTest, CascadeOrder)
{
    // Each rule sets the colour; the most specific one that matches must win.
    struct Case {
        const char* sheet;
        const char* cls;
        const char* id;
        TColor want;
    } cases[] = {
        {"p{color:#000001} .note{color:#000002}", "note", "", 0x2020000},
        {".note{color:#000002} p{color:#000001}", "note", "", 0x2020000},
        {"p.note{color:#000003} .note{color:#000002} p{color:#000001}", "note", "", 0x2030000},
        {"#x{color:#000004} p.note{color:#000003}", "note", "x", 0x2040000},
        {"p#x{color:#000005} #x{color:#000004}", "", "x", 0x2050000},
        {"p{color:red} p{color:blue}", "", "", 0xFF0000}, // the later value wins
        {"div p{color:#000009}", "", "", 0},              // no DIV above
    };
    for (const auto& c : cases) {
        // Each case starts from a freshly initialised list and parses only its own sheet.
        styles.Initialize("A", "B", 0, 0, 0, true, 0, 0, 0, 0, 12);
        ParseStyleSheetText(styles, c.sheet, "");
        Stack st(styles);
        // Both sides drop the 0x2000000 bit, so hex values and named values can be compared. The
        // named "blue" is stored as 0xFF0000, with red in the low byte.
        EXPECT_EQ(st.Push("p", c.cls, c.id).Props[piColor].AsInt() & ~0x2000000, c.want & ~0x2000000) << c.sheet;
    }
    // The STYLE attribute comes last.
    ParseStyleSheetText(styles, "#y{color:#00000a}", "");
    TProperties attr;
    ParseStyleAttribute("color:#0000ff", attr);
    Stack st(styles);
    EXPECT_EQ(st.Push("p", "", "y", "", &attr).Props[piColor].AsInt(), 0x2FF0000);
}

// A rule keeps only the slots it sets, yet an element takes from it exactly what it takes from the same
// declarations given as its STYLE attribute (whose properties hold every slot).
TEST_F(StyleListTest, ARuleMergesAsTheSameDeclarationsInAStyleAttribute)
{
    struct Case {
        const char* pseudo;
        const char* declarations;
        // The first case stores 6 slots: one for the colour, four for the margin shorthand and one
        // for the font size. In the second case, border-style fills five slots (the shorthand and
        // the four sides, as SetPropertySpecialCases shows), plus visibility and z-index, for 7.
        std::size_t stored; // slots the rule keeps
    };
    const Case cases[] = {
        {"", "color: #102030; margin: 1px 2px; font-size: 14pt", 6},
        {"", "border-style: dotted; visibility: hidden; z-index: 3", 7},
        {"", "margin-top: 5px; padding-left: 2em; width: 50%; float: left; background-color: transparent", 5},
        {"", "font-family: Arial; text-decoration: underline; list-style-type: square", 3},
        {"hover", "color: red; background-color: #ffff00; text-decoration: none", 3},
        {"link", "color: green; font-weight: bold", 2},
    };
    for (const Case& c : cases) {
        TStyleList sheet;
        sheet.Initialize("Times New Roman", "Courier New", 10, 15, 0, true, 0x0000FF, 0x800080, 0xFF0000, 0, 12);
        // The rule key is "span" alone, or "span:" followed by the pseudo class, for example
        // "span:hover". Find looks the stored rule up by that key.
        const std::string key = std::string("span") + (*c.pseudo ? ":" : "") + c.pseudo;
        ParseStyleSheetText(sheet, key + " { " + c.declarations + " }", "");
        ASSERT_NE(sheet.Find(key), nullptr) << key;
        EXPECT_EQ(sheet.Find(key)->Props.Entries().size(), c.stored) << c.declarations;
        TProperties attr;
        ParseStyleAttribute(c.declarations, attr);
        // The fixture's list holds no rules, so everything byAttribute's SPAN gets comes from the
        // STYLE attribute. The two results must agree in every value and in every PropSet flag.
        Stack byRule(sheet), byAttribute(styles);
        const TProperties& a = byRule.Push("span", "", "", c.pseudo);
        const TProperties& b = byAttribute.Push("span", "", "", c.pseudo, &attr);
        for (int i = 0; i < PropCount; ++i) {
            EXPECT_EQ(a.Props[i], b.Props[i]) << c.declarations << " slot " << i;
            EXPECT_EQ(a.PropSet[i], b.PropSet[i]) << c.declarations << " slot " << i;
        }
    }
}

TEST_F(StyleListTest, DescendantRules)
{
    // "div p" must match through elements in between, "div.box p" needs the class on the ancestor,
    // and "td b" never matches here.
    ParseStyleSheetText(styles, "div p { color: #010101 } div.box p { font-style: italic } td b { color: #020202 }",
                        "");
    Stack a(styles);
    a.Push("div");
    a.Push("blockquote");
    // A BLOCKQUOTE sits between the DIV and the P, so the colour shows that a descendant rule
    // matches more than direct children. The DIV has no class, so "div.box p" does not apply.
    TProperties& deep = a.Push("p");
    EXPECT_EQ(deep.Props[piColor].AsInt(), 0x2010101);
    EXPECT_NE(deep.Props[piFontStyle].AsText(), "italic");

    Stack b(styles);
    b.Push("div", "box");
    EXPECT_EQ(b.Push("p").Props[piFontStyle].AsText(), "italic");

    Stack c(styles);
    c.Push("span");
    // A SPAN as the only ancestor does not satisfy the "div" part.
    EXPECT_NE(c.Push("p").Props[piColor].AsInt(), 0x2010101);

    // The defaults at index 0 never match an ancestor part, whatever their tag.
    TStyleList s2;
    s2.Initialize("A", "B", 0, 0, 0, true, 0, 0, 0, 0, 12);
    // The selector has the ancestor part "default". It must not match the defaults entry at [0],
    // which is never a candidate ancestor.
    ParseStyleSheetText(s2, "default p { color: #030303 }", "");
    Stack d(s2);
    EXPECT_NE(d.Push("p").Props[piColor].AsInt(), 0x2030303);

    // An element without a class or pseudo class runs no "." or ":" scan: a key whose element part is a
    // bare "." (from the selector "p .") matches nothing.
    TStyleList s3;
    s3.Initialize("A", "B", 0, 0, 0, true, 0, 0, 0, 0, 12);
    ParseStyleSheetText(s3, "p . { color: #040404 } p :x { color: #040404 }", "");
    Stack e(s3);
    e.Push("p");
    // Here the SPAN sits under a P, yet neither rule applies: the key with a bare "." and the key
    // with ":x" both need a class or pseudo-class scan, and this SPAN has neither.
    EXPECT_NE(e.Push("span").Props[piColor].AsInt(), 0x2040404);
}

TEST_F(StyleListTest, LinkPseudoClasses)
{
    bool tracking = false;
    // The callback fires when a ":hover" rule is parsed, which is what sets tracking to true.
    styles.OnHoverRule = [&] { tracking = true; };
    ParseStyleSheetText(styles, "a:hover { color: red; font-weight: bold } a:link { text-decoration: none }", "");
    EXPECT_TRUE(styles.HoverSet);
    EXPECT_TRUE(tracking);
    // An a:link rule that sets only the decoration leaves LinkSet false. ClearResets shows that an
    // a:link rule with a colour sets it.
    EXPECT_FALSE(styles.LinkSet);
    Stack st(styles);
    TProperties& link = st.Push("a", "", "", "link");
    // The a:link decoration lands in the link, hover and visited decoration slots alike.
    EXPECT_EQ(link.Props[piLinkTextDecoration].AsText(), "none");
    EXPECT_EQ(link.Props[piHoverTextDecoration].AsText(), "none");
    EXPECT_EQ(link.Props[piVisitedTextDecoration].AsText(), "none");
    TProperties& hover = st.Push("a", "", "", "hover");
    // "red" is stored as 0x0000FF, with red in the low byte. It goes only to the hover colour
    // slot: the plain colour stays 0, and the bold weight from a:hover is not applied.
    EXPECT_EQ(hover.Props[piHoverColor].AsInt(), 0x0000FF);
    EXPECT_EQ(hover.Props[piColor].AsInt(), 0);            // only the hover colour changed
    EXPECT_NE(hover.Props[piFontWeight].AsText(), "bold"); // only colours and decoration count
}

TEST_F(StyleListTest, FontSizeBaseIsTakenBeforeTheRules)
{
    ParseStyleSheetText(styles, "p { font-size: 150% } b { font-size: larger } i { font-size: 2em }", "");
    Stack st(styles);
    EXPECT_DOUBLE_EQ(st.Push("p").Props[piFontSize].AsReal(), 18);
    EXPECT_DOUBLE_EQ(Stack(styles).Push("b").Props[piFontSize].AsReal(), 15);
    EXPECT_DOUBLE_EQ(st.Push("i").Props[piFontSize].AsReal(), 36);
}

// Two documents in one program (a preview and a help viewer) keep their own default font size and
// font resolver: initialising one list changes nothing in the other.
TEST_F(StyleListTest, EachDocumentKeepsItsOwnSizeAndFonts)
{
    // A resolver that keeps every face name and reports a fixed em height, so each list's font
    // measurements can be told apart.
    struct Fixed : TFontResolver {
        explicit Fixed(int em) : em(em) {}
        std::string SelectedFace(const TFontInfo& F) override { return F.Name; }
        int EmHeight(const TFontInfo&) override { return em; }
        int em;
    } small(7), large(30);
    TStyleList other;
    // The fixture list measures through small (em 7) with default size 12; other measures through
    // large (em 30) with default size 20.
    styles.Context.Fonts = &small;
    other.Context.Fonts = &large;
    other.Initialize("A", "B", 0, 0, 0, true, 0, 0, 0, 0, 20);
    ParseStyleSheetText(styles, "p { font-size: medium }", "");
    ParseStyleSheetText(other, "p { font-size: medium }", "");
    for (TStyleList* list : {&styles, &other}) {
        Stack st(*list);
        TProperties& p = st.Push("p");
        const bool mine = list == &styles;
        EXPECT_DOUBLE_EQ(p.Props[piFontSize].AsReal(), 1.2 * (mine ? 12 : 20)); // "medium" of its own default
        TProperties child;
        child.InheritFrom(p);
        // The child's EmSize comes from the resolver of the parent's document, not from a shared
        // one.
        EXPECT_EQ(child.EmSize, mine ? 7 : 30);
        TProperties unset;
        unset.CopyDefaults(p);
        // Emptying the font size makes GetFont fall back to the default size of the document the
        // properties belong to.
        unset.Props[piFontSize] = "";
        EXPECT_EQ(unset.GetFont().Size, mine ? 12 : 20);
    }
    // The shared default context keeps a default size of 12, and a default-constructed TProperties
    // points at its resolver.
    EXPECT_DOUBLE_EQ(DefaultStyleContext().DefSize, 12);
    EXPECT_EQ(&DefaultStyleContext().Resolver(), &TProperties().Context->Resolver());
}

TEST_F(StyleListTest, ClearResets)
{
    ParseStyleSheetText(styles, "a:link{color:red} x y {color:red}", "");
    EXPECT_TRUE(styles.LinkSet);
    // Parsing rules raises Seq above 10. Clear sets it back to 10, removes every rule and resets
    // all three link flags.
    EXPECT_GT(styles.Seq, 10);
    styles.Clear();
    EXPECT_EQ(styles.Count(), 0);
    EXPECT_EQ(styles.Seq, 10);
    EXPECT_FALSE(styles.LinkSet || styles.HoverSet || styles.VisitedSet);
}

// A kept cascade result is taken only by an element alike in every input the cascade reads.
TEST_F(StyleListTest, AKeptCascadeIsTakenOnlyByAnElementAlike)
{
    // The child is a copy of the cascade result for p.note#x under div.box. It is kept in the memo
    // under the parent's inputs and the chain number.
    ParseStyleSheetText(styles, "div p { color: red } .note { font-style: italic }", "");
    Stack st(styles);
    const TProperties& parent = st.Push("div", "box");
    auto child = std::make_shared<TProperties>(st.Push("p", "note", "x"));
    // Parents pushed alike on stacks of their own, then changed as element attributes change them.
    Stack s1(styles), s2(styles), s3(styles), s4(styles);
    const TProperties& alike = s1.Push("div", "box");
    TProperties& coloured = s2.Push("div", "box");
    coloured.AssignIfUnset(piColor, TPropValue(int32_t(0x00FF00)));
    TProperties& background = s3.Push("div", "box");
    background.RunBackground = 0x123456;
    TProperties& charset = s4.Push("div", "box");
    charset.Charset = 204;

    TProperties red, blue;
    ParseStyleAttribute("color: red", red);
    ParseStyleAttribute("color: blue", blue);
    // The red STYLE attribute is parsed twice into separate properties, so the memo must compare
    // attribute values by content rather than by identity.
    TProperties redAgain; // the same values in texts of its own
    ParseStyleAttribute("color: red", redAgain);

    TCascadeMemo memo;
    // NewChain hands out chain numbers that stand for ancestor chains. The row "other ancestors"
    // queries with a fresh number that was never kept, so it finds nothing.
    const uint64_t chain = memo.NewChain();
    const uint64_t childChain = memo.NewChain();
    memo.Keep({styles, parent, chain, "p", "note", "x", ""}, child, childChain);
    auto styled = std::make_shared<TProperties>(st.Push("p", "note", "x", "", &red));
    const uint64_t styledChain = memo.NewChain();
    // The same element kept a second time with a STYLE attribute is a separate entry with its own
    // chain number.
    memo.Keep({styles, parent, chain, "p", "note", "x", "", &red}, styled, styledChain);
    struct Row {
        const char* Why;
        TCascadeMemo::TQuery Query;
        std::shared_ptr<TProperties> Taken;
    };
    const Row rows[] = {
        {"the same element", {styles, parent, chain, "p", "note", "x", ""}, child},
        {"a parent alike on the same ancestors", {styles, alike, chain, "p", "note", "x", ""}, child},
        {"another tag", {styles, parent, chain, "div", "note", "x", ""}, nullptr},
        {"another class", {styles, parent, chain, "p", "", "x", ""}, nullptr},
        {"another id", {styles, parent, chain, "p", "note", "y", ""}, nullptr},
        {"a pseudo class", {styles, parent, chain, "p", "note", "x", "link"}, nullptr},
        {"other ancestors", {styles, parent, memo.NewChain(), "p", "note", "x", ""}, nullptr},
        {"another colour handed down", {styles, coloured, chain, "p", "note", "x", ""}, nullptr},
        {"another run background", {styles, background, chain, "p", "note", "x", ""}, nullptr},
        {"another character set", {styles, charset, chain, "p", "note", "x", ""}, nullptr},
        {"an equal STYLE attribute", {styles, parent, chain, "p", "note", "x", "", &redAgain}, styled},
        {"another STYLE attribute", {styles, parent, chain, "p", "note", "x", "", &blue}, nullptr},
    };
    for (const Row& row : rows) {
        uint64_t got = 0;
        // On a hit, Take returns the kept pointer and writes the kept chain number into got. On a
        // miss the test expects nullptr, with got left at its starting 0.
        EXPECT_EQ(memo.Take(row.Query, got), row.Taken) << row.Why;
        EXPECT_EQ(got, row.Taken == child ? childChain : row.Taken == styled ? styledChain : 0) << row.Why;
    }
    // Adding a rule after the keep means the same query no longer finds the kept entry.
    ParseStyleSheetText(styles, "p { margin-top: 3px }", "");
    uint64_t got = 0;
    EXPECT_EQ(memo.Take({styles, parent, chain, "p", "note", "x", ""}, got), nullptr) << "a rule added";
}

// A changed copy kept is taken only for the same change of the very entry it was made from.
TEST_F(StyleListTest, AKeptChangeIsTakenOnlyForTheSameChangeOfTheSameEntry)
{
    Stack st(styles);
    auto entry = std::make_shared<const TProperties>(st.Push("td"));
    // twin holds the same values as entry but is a separate object. The last row shows that a kept
    // change is found through the entry's identity, not through equal values.
    auto twin = std::make_shared<const TProperties>(*entry); // the same values in another entry
    const TCascadeMemo::TChange left{piTextAlign, TPropValue("left")};
    // A slot of -1 is the change the rows call the run background. ApplyTo applies it to a copy,
    // just like the text-align change.
    const TCascadeMemo::TChange background{-1, {}};
    TCascadeMemo memo;
    const uint64_t chain = memo.NewChain();
    auto aligned = std::make_shared<TProperties>(*entry);
    left.ApplyTo(*aligned);
    // The first keep for each change returns nullptr; the two changes of the same entry are kept
    // side by side.
    EXPECT_EQ(memo.KeepChanged(entry, chain, left, aligned), nullptr);
    auto shaded = std::make_shared<TProperties>(*entry);
    background.ApplyTo(*shaded);
    EXPECT_EQ(memo.KeepChanged(entry, chain, background, shaded), nullptr);
    struct Row {
        const char* Why;
        const TProperties& Entry;
        TCascadeMemo::TChange Change;
        std::shared_ptr<TProperties> Taken;
    };
    const Row rows[] = {
        {"the same change", *entry, left, aligned},
        {"an equal value in a text of its own", *entry, {piTextAlign, TPropValue("left")}, aligned},
        {"another value", *entry, {piTextAlign, TPropValue("right")}, nullptr},
        {"another slot", *entry, {piFloat, TPropValue("left")}, nullptr},
        {"the run background", *entry, background, shaded},
        {"another entry with the same values and chain number", *twin, left, nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(memo.TakeChanged(row.Entry, chain, row.Change), row.Taken) << row.Why;
    // Three rows find a kept copy: the same change, an equal value in a separate text, and the run
    // background. ChangesTaken counts exactly those.
    EXPECT_EQ(memo.ChangesTaken, 3u);
}

TEST(SplitSelector, Parts)
{
    // The selector splits at spaces, and the trailing space adds no empty part. Each part is then
    // split into a tag, a class after ".", an id after "#" and a pseudo class after ":".
    const auto parts = SplitSelector("a:link 210p.note#x div ");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].Tag, "a");
    EXPECT_EQ(parts[0].Pseudo, "link");
    EXPECT_EQ(parts[1].Tag, "p");
    EXPECT_EQ(parts[1].Class, "note");
    EXPECT_EQ(parts[1].ID, "x");
    EXPECT_EQ(parts[2].Tag, "div");
}

} // namespace
