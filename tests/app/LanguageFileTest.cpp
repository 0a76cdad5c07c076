// Language files: private-profile reading and editing, the translations meant for one window, and the
// template's entries.
#include "app/core/LanguageFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(PrivateProfile, NamesIgnoreCaseAndValuesLoseBlanksAndQuotes)
{
    // Under the first "[Main]" header: blanks around names and values are trimmed, and one pair of
    // matching quotes is removed. A lone opening quote is kept. Only the first '=' splits a line.
    // The second "key one" is a duplicate that ignores case, so the first one wins. Lines starting
    // with ';' and lines without '=' are no keys.
    const TPrivateProfile p = TPrivateProfile::FromText(
        "[Main]\r\n"
        "  Key One  =  spaced value  \r\n"
        "double=\"quoted\"\r\n"
        "single='q'\r\n"
        "half=\"open\r\n"
        "eq=a=b\r\n"
        "key one=second, not read\r\n"
        ";comment=no\r\n"
        "no equals sign\r\n"
        "[ main ]\r\n"
        "later=not read\r\n"
        "[Other]\r\n"
        "x=1\r\n");
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"MAIN", "KEY ONE", "spaced value"}, {"main", "double", "quoted"}, {"Main", "single", "q"},
        {"Main", "half", "\"open"},          {"Main", "eq", "a=b"},        {"Main", ";comment", "(none)"},
        {"Main", "later", "(none)"},         {"other", "X", "1"},          {"Missing", "x", "(none)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.ReadString(c.section, c.key, "(none)"), c.value) << c.section << "/" << c.key;
    // ReadSection lists the keys in file order, spelled as written. It leaves out the duplicate,
    // the comment, the line without '=' and everything under "[ main ]".
    EXPECT_EQ(
        p.ReadSection("main"),
        (Pairs{{"Key One", "spaced value"}, {"double", "quoted"}, {"single", "q"}, {"half", "\"open"}, {"eq", "a=b"}}));
}

TEST(PrivateProfile, WritesChangeOnlyTheirOwnLines)
{
    TPrivateProfile p = TPrivateProfile::FromText(
        "; settings\r\n"
        "[Language]\r\n"
        "KovraF=old.lng\r\n"
        "\r\n"
        "[Settings]\r\n"
        "lastFile = /a b.txt\r\n");
    // The matching line is rewritten in place and takes the key's new spelling. The section header
    // keeps its own spelling.
    p.SetString("LANGUAGE", "kovraf", "new.lng"); // the existing line, whatever its case
    // A new key goes after the section's last key line, before the empty line that separates it
    // from the next section.
    p.SetString("language", "TreeF", "t.lng");    // after the section's last line
    // A section that is missing is appended at the end of the text, followed by its key.
    p.SetString("Translations", "KovraF.Open1.Caption", "Open");
    EXPECT_EQ(p.Text(),
              "; settings\r\n"
              "[Language]\r\n"
              "kovraf=new.lng\r\n"
              "TreeF=t.lng\r\n"
              "\r\n"
              "[Settings]\r\n"
              "lastFile = /a b.txt\r\n"
              "[Translations]\r\n"
              "KovraF.Open1.Caption=Open\r\n");
    // A value never splits its line.
    p.SetString("Settings", "x", "a\nb");
    // The line break in the value is stored as a blank, so the value stays on one line. The
    // existing key in that section reads the same as before.
    EXPECT_EQ(p.ReadString("Settings", "x", ""), "a b");
    EXPECT_EQ(p.ReadString("Settings", "lastFile", ""), "/a b.txt");
}

TEST(PrivateProfile, ManyKeysOfOneSectionInOnePass)
{
    TPrivateProfile p = TPrivateProfile::FromText("[Translations]\r\nA.b.Caption=old\r\nHand.Added.Key=kept\r\n");
    // Existing keys are replaced in place, and new keys are appended after the section's last
    // line. "A.c.Hint" and "a.C.hint" are one key when case is ignored, so only one line is added,
    // with the later spelling and value "h2". The hand-added key is kept.
    p.SetStrings("translations", {{"A.b.Caption", "new"}, {"A.c.Hint", "h"}, {"a.C.hint", "h2"}});
    EXPECT_EQ(p.Text(), "[Translations]\r\nA.b.Caption=new\r\nHand.Added.Key=kept\r\na.C.hint=h2\r\n");
}

TEST(PrivateProfile, ChangedOnlyByAValueThatDiffers)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
        bool changed;
    } cases[] = {
        {"LANGUAGE", "KovraF", "a.lng", false}, // as it stands, whatever the case of the section
        {"Language", "KovraF", "b.lng", true},
        {"Language", "TreeF", "a.lng", true},
        {"Other", "KovraF", "a.lng", true},
    };
    // Changed() turns true only when the text really differs. Writing the same value under a
    // section whose spelling differs in case does not count.
    for (const auto& c : cases) {
        TPrivateProfile p = TPrivateProfile::FromText("[Language]\r\nKovraF=a.lng\r\n");
        p.SetString(c.section, c.key, c.value);
        EXPECT_EQ(p.Changed(), c.changed) << c.section << "/" << c.key << "=" << c.value;
    }
    TPrivateProfile p = TPrivateProfile::FromText("[Language]\r\nKovraF=a.lng\r\n");
    p.SetStrings("Language", {{"KovraF", "a.lng"}});
    EXPECT_FALSE(p.Changed());
}

TEST(LanguageEntries, OnlyTheWindowsOwnEntriesWithTheirTexts)
{
    const TPrivateProfile p = TPrivateProfile::FromText(
        "[Translations]\r\n"
        "KovraF.Open1.caption=Öffnen\r\n"
        "kovraf.Save1.Caption=other case of the window\r\n"
        "KovraF.open1.Hint=two~~lines\r\n"
        "KovraF.Close1.Caption=\r\n"
        "KovraF.Exit1.Caption=~~\r\n"
        "TreeF.tree.Hint=another window\r\n"
        "KovraFX.Open1.Caption=longer name\r\n"
        "KovraF.Caption=one dot\r\n"
        "KovraF=no dot\r\n"
        "KovraF.Open1.Tag=7\r\n"
        "KovraF.Find1.Caption= F=ind \r\n"
        "KovraF.Menu.Sub.Caption=dots\r\n");
    // Only keys whose first part is exactly "KovraF" are taken, comparing with case, and each key
    // needs at least one dot. "KovraF.Caption" gives an empty component, and anything after the
    // second dot stays in the property ("Sub.Caption"). Empty values are skipped. Values are
    // trimmed, "~~" becomes CRLF, and file order is kept.
    const std::vector<language::TEntry> entries = language::FormEntries(p, "KovraF");
    const struct {
        const char *component, *property, *value;
    } expected[] = {
        {"Open1", "caption", "Öffnen"},  {"open1", "Hint", "two\r\nlines"},
        {"Exit1", "Caption", "\r\n"},    {"", "Caption", "one dot"},
        {"Open1", "Tag", "7"},           {"Find1", "Caption", "F=ind"},
        {"Menu", "Sub.Caption", "dots"},
    };
    // Seven of the thirteen lines qualify. The lowercase window name, the other windows, the
    // longer name, the key without a dot and the empty value all drop out.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].component, expected[i].component) << i;
        EXPECT_EQ(entries[i].property, expected[i].property) << i;
        EXPECT_EQ(entries[i].value, expected[i].value) << i;
    }
}

TEST(LanguageEntries, TemplateEntries)
{
    const struct {
        const char* property;
        const char* text;
        const char* value; // nullptr: no entry
    } cases[] = {
        {"Caption", "&Open...", "&Open..."},
        {"Hint", "first\r\nsecond", "first~~second"},
        {"Caption", "-", nullptr},
        {"Hint", "-", "-"},
        {"Caption", "", nullptr},
        {"Text", "", nullptr},
        {"Text", "a\nb\rc", "a~~b~~c"},
    };
    for (const auto& c : cases) {
        std::pair<std::string, std::string> entry;
        // The key is window, component and property joined with dots. CRLF, a lone LF and a lone
        // CR each become "~~". A Caption of "-" and any empty text give no entry, while a Hint of
        // "-" does.
        const bool made = language::TemplateEntry("KovraF", "X1", c.property, c.text, entry);
        EXPECT_EQ(made, c.value != nullptr) << c.property << " " << c.text;
        if (made) {
            EXPECT_EQ(entry.first, std::string("KovraF.X1.") + c.property);
            EXPECT_EQ(entry.second, c.value);
        }
    }
    // Flattening and then unflattening gives back a text that ends in a CRLF unchanged.
    EXPECT_EQ(language::Unflatten(language::Flatten("a\r\nb\r\n")), "a\r\nb\r\n");
}

} // namespace
