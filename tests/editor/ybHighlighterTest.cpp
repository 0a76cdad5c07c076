// The highlighter contract: attributes, the sorted attribute list, the change chain, registry storage,
// colour import, and the scanning contract every highlighter keeps.
#include "BraceHighlighter.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/highlight/ybHighlighter.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Registry.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A highlighter that lists attributes in the order given, to test the list itself.
class ListOnly : public TybCustomHighLighter {
public:
    using TybCustomHighLighter::TybCustomHighLighter;
};

// Counts destructions, to see that a replaced attribute is freed.
class CountedAttr : public TybHighLightAttributes {
public:
    // Keeps a reference to the caller's counter, so the counter must outlive every CountedAttr;
    // the duplicate-name test keeps its highlighter in an inner block for this reason.
    CountedAttr(std::string name, int& gone) : TybHighLightAttributes(std::move(name)), gone_(gone) {}
    ~CountedAttr() override { ++gone_; }

private:
    int& gone_;
};

// Each Recorder appends its own name to a shared log, so the log's order shows the order in which
// the chain called the handlers; log must be set before the handler is hooked.
struct Recorder : TObject {
    std::vector<std::string>* log;
    std::string name;
    void Handler(TObject*) { log->push_back(name); }
};

} // namespace

// The setters compare against the current value: writing the defaults (clWindow, clWindowText,
// style 0) fires nothing, while three real changes fire three times, and each call passes the
// attribute itself as the sender.
TEST(HighlightAttributes, SettersFireOnlyOnChange)
{
    TybHighLightAttributes a("Key");
    EXPECT_EQ(a.Background(), clWindow);
    EXPECT_EQ(a.Foreground(), clWindowText);
    EXPECT_EQ(a.Style(), 0u);
    int fired = 0;
    a.OnChange = [&](TObject* s) {
        EXPECT_EQ(s, &a);
        ++fired;
    };
    a.SetBackground(clWindow);
    a.SetForeground(clWindowText);
    a.SetStyle(0);
    EXPECT_EQ(fired, 0);
    a.SetBackground(0x123456);
    a.SetForeground(0x654321);
    a.SetStyle(fsBold);
    EXPECT_EQ(fired, 3);
}

// Assign copies background, foreground and style but raises OnChange at most once per call. It
// raises nothing when nothing differs, as with self-assignment or a repeated Assign. It still
// raises once when only the style differs, as c and d show.
TEST(HighlightAttributes, AssignCopiesColoursAndStyleOnceAndKeepsTheName)
{
    TybHighLightAttributes a("Key"), b("Other");
    int fired = 0;
    a.OnChange = [&](TObject*) { ++fired; };
    a.Assign(a);
    EXPECT_EQ(fired, 0);
    b.SetBackground(1);
    b.SetForeground(2);
    b.SetStyle(fsItalic | fsUnderline);
    a.Assign(b);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(a.Background(), 1);
    EXPECT_EQ(a.Foreground(), 2);
    EXPECT_EQ(a.Style(), fsItalic | fsUnderline);
    EXPECT_EQ(a.Name(), "Key"); // the name is the list key: it never follows the source
    a.Assign(b);
    EXPECT_EQ(fired, 1); // nothing differs any more
    TybHighLightAttributes c("Style");
    c.OnChange = [&](TObject*) { ++fired; };
    TybHighLightAttributes d("Style");
    d.SetStyle(fsBold);
    c.Assign(d);
    EXPECT_EQ(fired, 2);
}

// Assign accepts only another attribute object; a highlighter given as the source is expected to
// raise EConvertError rather than be ignored.
TEST(HighlightAttributes, AssignFromAnotherClassFails)
{
    TybHighLightAttributes a("Key");
    ListOnly other;
    EXPECT_THROW(a.Assign(other), EConvertError);
}

// Worked bits from these checks: 15 gives all four styles, bold|strikeout reads back as 9 (bold 1,
// strikeout 8), and 16|2 gives italic alone, so bit 2 is italic and bits above 8 are dropped.
TEST(HighlightAttributes, StyleBits)
{
    TybHighLightAttributes a("Key");
    a.SetStyleBits(15);
    EXPECT_EQ(a.Style(), fsBold | fsItalic | fsUnderline | fsStrikeOut);
    a.SetStyle(fsBold | fsStrikeOut);
    EXPECT_EQ(a.GetStyleBits(), 9);
    a.SetStyleBits(16 | 2);
    EXPECT_EQ(a.Style(), fsItalic);
}

// Names are compared without regard to case, and bytes above 127 sort after the ASCII letters. An
// index below 0 or at the count returns nullptr rather than failing.
TEST(HighlighterAttributeList, SortedByNameIgnoringCaseWithNilOutside)
{
    ListOnly h;
    for (const char* name : {"zeta", "Alpha", "beta", "\xC0\xE1"}) // "Аб" sorts after the Latin letters
        h.AddAttribute(new TybHighLightAttributes(name));
    ASSERT_EQ(h.GetAttribCount(), 4);
    EXPECT_EQ(h.GetAttribute(0)->Name(), "Alpha");
    EXPECT_EQ(h.GetAttribute(1)->Name(), "beta");
    EXPECT_EQ(h.GetAttribute(2)->Name(), "zeta");
    EXPECT_EQ(h.GetAttribute(3)->Name(), "\xC0\xE1");
    EXPECT_EQ(h.GetAttribute(-1), nullptr);
    EXPECT_EQ(h.GetAttribute(4), nullptr);
}

// A name already in the list, compared without case, makes the new attribute replace the old one
// and deletes the old one. Adding the same pointer again neither deletes nor duplicates it. The
// remaining attribute is freed with the highlighter, which brings gone to 2.
TEST(HighlighterAttributeList, DuplicateNameKeepsTheLaterAttributeAndFreesTheEarlier)
{
    int gone = 0;
    {
        ListOnly h;
        h.AddAttribute(new CountedAttr("Key", gone));
        auto* later = new CountedAttr("KEY", gone);
        h.AddAttribute(later);
        EXPECT_EQ(gone, 1);
        ASSERT_EQ(h.GetAttribCount(), 1);
        EXPECT_EQ(h.GetAttribute(0), later);
        h.AddAttribute(later); // the same object again changes nothing
        EXPECT_EQ(gone, 1);
        EXPECT_EQ(h.GetAttribCount(), 1);
    }
    EXPECT_EQ(gone, 2);
}

// The chain runs handlers in the order they were hooked. Unhooking matches on the object and
// method pair, so only first is removed and second still runs.
TEST(HighlighterChangeChain, HandlersRunInHookOrderAndUnhookedOnesNot)
{
    BraceHighlighter h;
    std::vector<std::string> log;
    Recorder first, second;
    first.log = second.log = &log;
    first.name = "first";
    second.name = "second";
    h.HookAttrChangeEvent(TybMethod(&first, &Recorder::Handler));
    h.HookAttrChangeEvent(TybMethod(&second, &Recorder::Handler));
    h.comment->SetForeground(0x0000FF);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    h.UnhookAttrChangeEvent(TybMethod(&first, &Recorder::Handler));
    log.clear();
    TybHighLightAttributes styled("x");
    styled.SetBackground(7);
    styled.SetStyle(fsBold);
    h.ident->Assign(styled); // several fields, one notification
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
}

// Operations a concrete highlighter must supply raise EAbstractError in the base class. By
// default, identifier characters are 223 of the 256 byte values: the 33 excluded bytes include
// space and tab, while '!' and 255 count.
TEST(HighlighterBase, AbstractOperationsRaiseAndDefaultsHold)
{
    ListOnly h;
    EXPECT_THROW(h.ExportLine("a"), EAbstractError);
    EXPECT_THROW(h.ExportNext(), EAbstractError);
    EXPECT_THROW(h.GetLanguageName(), EAbstractError);
    EXPECT_THROW(h.SetLine("a", 0), EAbstractError);
    EXPECT_EQ(h.GetCapabilities(), 2);
    const TybIdentChars chars = h.GetIdentChars();
    EXPECT_FALSE(chars.test(' '));
    EXPECT_FALSE(chars.test(9));
    EXPECT_TRUE(chars.test('!'));
    EXPECT_TRUE(chars.test(255));
    EXPECT_EQ(chars.count(), 223u);
    h.SetDefaultFilter("Text|*.txt");
    EXPECT_EQ(h.GetDefaultFilter(), "Text|*.txt");
}

// Every concrete highlighter keeps the scanning contract.
struct ConcreteHighlighter {
    const char* name;
    // Builds a fresh, configured highlighter for each test run, so no state is shared between
    // parameter cases.
    std::function<std::unique_ptr<TybCustomHighLighter>()> make;
};

class HighlighterContract : public ::testing::TestWithParam<ConcreteHighlighter> {};

// For every highlighter, tokens must be non-empty and start at strictly increasing byte offsets.
// Each token must start where the previous one ended, and together they must rebuild the line.
// Past the end, the token is empty, its attribute is null, and further Next calls leave both the
// end-of-line flag and the range unchanged.
TEST_P(HighlighterContract, TokensCoverTheLineAndTheEndIsStable)
{
    const std::unique_ptr<TybCustomHighLighter> h = GetParam().make();
    // The lines cover an empty line, a run of spaces, a brace comment that opens on one line and
    // closes on the next, punctuation, and bytes above 127.
    const std::vector<std::string> lines = {"", "abc  def", "x{ comment", "still } out", "  ;;{}a", "\xC0\xE1\xE2 9"};
    h->ResetRange();
    // Calling ResetRange twice must give the same neutral state, so the state cannot depend on
    // anything scanned before.
    const TybRange neutral = h->GetRange();
    h->ResetRange();
    EXPECT_EQ(h->GetRange(), neutral);
    // Scans one line from the current state: its tokens, checked to cover the line in increasing order.
    const auto scan = [&](const std::string& line, int index) {
        std::vector<std::string> tokens;
        h->SetLine(line, index);
        std::string covered;
        int lastPos = -1;
        while (!h->GetEol()) {
            EXPECT_GT(h->GetTokenPos(), lastPos);
            lastPos = h->GetTokenPos();
            EXPECT_EQ(static_cast<std::size_t>(h->GetTokenPos()), covered.size());
            EXPECT_FALSE(h->GetToken().empty());
            covered += h->GetToken();
            tokens.push_back(h->GetToken());
            h->Next();
        }
        EXPECT_EQ(covered, line);
        EXPECT_EQ(h->GetToken(), "");
        EXPECT_EQ(h->GetTokenAttribute(), nullptr);
        const TybRange after = h->GetRange();
        h->Next();
        EXPECT_TRUE(h->GetEol());
        EXPECT_EQ(h->GetRange(), after);
        return std::make_pair(tokens, after);
    };
    // Resets after the neutral-state checks so that the first line starts neutral and each later
    // line starts from the previous line's end.
    h->ResetRange();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // SetLine keeps the range: the line continues from the previous line's end state, and scanning it
        // again after SetRange with that state gives the same tokens and end state.
        const TybRange before = h->GetRange();
        const auto continued = scan(lines[i], static_cast<int>(i));
        // Putting back the saved start state and scanning again must reproduce both tokens and end
        // state, which shows the result depends only on the start range and the text.
        h->SetRange(before);
        EXPECT_EQ(scan(lines[i], static_cast<int>(i)), continued);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, HighlighterContract,
    ::testing::Values(ConcreteHighlighter{"Brace", [] { return std::make_unique<BraceHighlighter>(); }},
                      ConcreteHighlighter{"General", [] { return std::make_unique<TtavGeneralSyn>(); }},
                      ConcreteHighlighter{"GeneralAllSwitches",
                                          [] {
                                              auto h = std::make_unique<TtavGeneralSyn>();
                                              h->SetComments(0x7F);
                                              h->SetTagSwitch(true);
                                              h->SetDollarVariables(true);
                                              h->SetActiveDot(true);
                                              h->SetActiveSet(true);
                                              return h;
                                          }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HighlighterRanges, EachLineKeepsItsStartStateAndAnEditRescansOnlyUntilStatesAgree)
{
    TybEditModel m;
    BraceHighlighter h;
    m.SetAllText("a\r\nb {\r\nc\r\nd }\r\ne\r\nf\r\ng\r\n");
    m.SetHighLighter(&h);
    const std::vector<TybRange> starts = {4, 4, 5, 5, 4, 4, 4};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m.LineStartRange(i), starts[static_cast<std::size_t>(i)]) << i;
    // Closing the comment on line 2 changes the states of lines 3 and 4; line 5 agrees again.
    h.lineScans = 0;
    m.Lines().SetStrings(1, "b {}");
    EXPECT_EQ(m.LineStartRange(2), 4);
    EXPECT_EQ(m.LineStartRange(3), 4);
    EXPECT_EQ(m.LineStartRange(4), 4);
    EXPECT_EQ(h.lineScans, 3); // lines 2, 3 and 4; line 5's stored state already agreed
    h.lineScans = 0;
    m.Lines().SetStrings(5, "ff"); // no state changes: that line only
    EXPECT_EQ(h.lineScans, 1);
}

// Registry storage and colour import in a scratch registry file.
class HighlighterRegistry : public ::testing::Test {
protected:
    // Sends registry reads and writes to a file in a temporary folder. TearDown clears the file
    // name, so later tests do not write into this fixture's folder.
    void SetUp() override
    {
        file_ = folder_ / "registry.ini";
        SetRegistryFileName(file_);
    }
    void TearDown() override { SetRegistryFileName(""); }
    kovra_test::TempFolder folder_;
    std::string file_;
};

// Each attribute is stored under a subkey named after it. Attributes left unchanged load with
// their defaults, and loading from a key that does not exist returns false.
TEST_F(HighlighterRegistry, SaveAndLoadRoundTrip)
{
    BraceHighlighter saved;
    saved.comment->SetForeground(0x008000);
    saved.comment->SetStyle(fsItalic | fsStrikeOut);
    saved.ident->SetBackground(0xFFFFE0);
    ASSERT_TRUE(saved.SaveToRegistry(HKEY_CURRENT_USER, "Software\\Kovra\\Brace"));
    BraceHighlighter loaded;
    ASSERT_TRUE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Kovra\\Brace"));
    EXPECT_EQ(loaded.comment->Foreground(), 0x008000);
    EXPECT_EQ(loaded.comment->Style(), fsItalic | fsStrikeOut);
    EXPECT_EQ(loaded.ident->Background(), 0xFFFFE0);
    EXPECT_EQ(loaded.space->Background(), clWindow);
    EXPECT_FALSE(loaded.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Kovra\\Missing"));
    // Opens the attribute subkey directly to show that its style is written even when it is still
    // the default, 0.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Kovra\\Brace\\Space", false));
    EXPECT_EQ(reg.ReadInteger("Style"), 0);
}

// In the old layout (last argument true), the values from these cases work as follows. Letters in
// the third field set the style. The fourth and fifth fields choose the default foreground or
// background. The sixth and seventh fields are palette indices: for example, 12 gives 0xFF0000 and
// 4 gives 0x800000.
TEST_F(HighlighterRegistry, ImportColorsInBothLayouts)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Old", true));
    reg.WriteString("Comment", "a,b,BI,0,1,12,3");
    reg.WriteString("Bad", "a,b,,0,0,16,3");
    reg.WriteString("Short", "a,b,U,1,0,3,4"); // no last comma
    TybHighLightAttributes a("Comment");
    ASSERT_TRUE(a.ImportColors(HKEY_CURRENT_USER, "Old", "Comment", true));
    EXPECT_EQ(a.Foreground(), 0xFF0000); // blue
    EXPECT_EQ(a.Background(), clWindow);
    EXPECT_EQ(a.Style(), fsBold | fsItalic);
    ASSERT_TRUE(a.ImportColors(HKEY_CURRENT_USER, "Old", "Short", true));
    EXPECT_EQ(a.Foreground(), clWindowText);
    EXPECT_EQ(a.Background(), 0x800000); // navy
    EXPECT_EQ(a.Style(), fsUnderline);
    // A palette index outside 0..15 is refused and changes nothing.
    EXPECT_FALSE(a.ImportColors(HKEY_CURRENT_USER, "Old", "Bad", true));
    EXPECT_EQ(a.Background(), 0x800000);
    EXPECT_FALSE(a.ImportColors(HKEY_CURRENT_USER, "Old", "Missing", true));

    // In the new layout (last argument false), each attribute has its own subkey with integer
    // palette indices and text flags. Here 9 gives 0x0000FF and 15 gives 0xFFFFFF. "1" counts as
    // set and "False" as unset.
    ASSERT_TRUE(reg.OpenKey("\\New\\Keyword", true));
    reg.WriteInteger("Foreground Color", 9);
    reg.WriteInteger("Background Color", 15);
    for (const char* name : {"Bold", "Italic", "Underline", "Default Foreground", "Default Background"})
        reg.WriteString(name, "False");
    reg.WriteString("Bold", "1");
    TybHighLightAttributes k("Keyword");
    ASSERT_TRUE(k.ImportColors(HKEY_CURRENT_USER, "New", "Keyword", false));
    EXPECT_EQ(k.Foreground(), 0x0000FF);
    EXPECT_EQ(k.Background(), 0xFFFFFF);
    EXPECT_EQ(k.Style(), fsBold);
    // An index of -1 is refused while Default Background is false. Once that flag reads "TRUE", in
    // any case, the import succeeds and the background becomes clWindow.
    reg.WriteInteger("Background Color", -1);
    EXPECT_FALSE(k.ImportColors(HKEY_CURRENT_USER, "New", "Keyword", false));
    reg.WriteString("Default Background", "TRUE");
    ASSERT_TRUE(k.ImportColors(HKEY_CURRENT_USER, "New", "Keyword", false)); // the index is not used
    EXPECT_EQ(k.Background(), clWindow);
}
