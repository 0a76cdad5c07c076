// The component skeleton and class completion on the skeleton: method bodies, short property expansion,
// and the lines that are left alone (out of order, already expanded, not a declaration).
#include "app/core/PascalUnit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pascalunit;

namespace {

// Splits on CRLF only. A text that ends in CRLF would give a final empty string, so the comparison
// below also shows that NewComponent writes no trailing CRLF.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t eol = text.find("\r\n", start);
        lines.push_back(text.substr(start, eol == std::string::npos ? std::string::npos : eol - start));
        if (eol == std::string::npos)
            return lines;
        start = eol + 2;
    }
}

// Indexes run from 0 to 28: "  private" is at 9, "  protected" at 11, "  end;" of the class at 17,
// and "end." at 28.
const std::vector<std::string> kSkeleton = {
    "unit MyComp;",
    "",
    "interface",
    "",
    "uses",
    "  Windows, Messages, SysUtils, Classes, Graphics, Controls, Forms, Dialogs;",
    "",
    "type",
    "  TMyComp = class(TComponent)",
    "  private",
    "    { Private declarations }",
    "  protected",
    "    { Protected declarations }",
    "  public",
    "    { Public declarations }",
    "  published",
    "    { Published declarations }",
    "  end;",
    "",
    "procedure Register;",
    "",
    "implementation",
    "",
    "procedure Register;",
    "begin",
    "  RegisterComponents('Brem', [TMyComp]);",
    "end;",
    "",
    "end.",
};

TEST(PascalUnit, NewComponentWritesTheTwentyNineLines)
{
    const std::string text = NewComponent("TMyComp", "TComponent");
    EXPECT_EQ(Lines(text), kSkeleton);
    EXPECT_EQ(text.substr(text.size() - 6), "\r\nend.");
    // A one-character class name, an empty name or an empty ancestor makes NewComponent return an
    // empty string.
    EXPECT_EQ(NewComponent("T", "TComponent"), "");
    EXPECT_EQ(NewComponent("", "TComponent"), "");
    EXPECT_EQ(NewComponent("TX", ""), "");
}

// The skeleton with Line inserted after the published comment (line 16), completed with the caret there.
std::vector<std::string> Completed(const std::string& line, bool& changed)
{
    std::vector<std::string> lines = kSkeleton;
    // Inserting at index 17 places the line before the class's "  end;", as the last line of the
    // published section.
    lines.insert(lines.begin() + 17, line);
    changed = AutoComplete(lines, 17);
    return lines;
}

TEST(PascalUnit, AShortPropertyGetsFieldSetterAndBody)
{
    bool changed = false;
    // The short form "Size: Integer" gains a field, a setter, a read/write clause with blanks
    // around the colon, and a setter body.
    const std::vector<std::string> lines = Completed("    property Size: Integer;", changed);
    ASSERT_TRUE(changed);
    // The expected lines are built from the highest index down, so each insert leaves the lower
    // indexes valid. The body goes before "end.", the setter goes just before "  protected", and
    // the field goes right after "  private".
    std::vector<std::string> expected = kSkeleton;
    expected.insert(expected.begin() + 28, {"  ", "procedure TMyComp.SetSize(const Value:Integer);", "begin",
                                            "  FSize := Value;", "end;", "  "});
    expected.insert(expected.begin() + 17, "    property Size : Integer read FSize write SetSize;");
    expected.insert(expected.begin() + 11, "  procedure SetSize(const Value:Integer);");
    expected.insert(expected.begin() + 10, "  FSize: Integer;");
    EXPECT_EQ(lines, expected);
}

TEST(PascalUnit, MethodsGetBodiesBeforeTheUnitEnd)
{
    struct Case {
        const char* line;
        std::vector<std::string> body;
    } cases[] = {
        {"    procedure Paint; override;",
         {"  ", "procedure TMyComp.Paint;", "begin", "  inherited;", " ", "end;", "  "}},
        {"    function Count(A: Integer): Integer;",
         {"  ", "function TMyComp.Count(A: Integer): Integer;", "begin", " ", "end;", "  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        bool changed = false;
        const std::vector<std::string> lines = Completed(c.line, changed);
        ASSERT_TRUE(changed);
        std::vector<std::string> expected = kSkeleton;
        expected.insert(expected.begin() + 17, c.line);
        // end() - 1 is "end.", so every body goes just above it, framed by two "  " lines.
        expected.insert(expected.end() - 1, c.body.begin(), c.body.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST(PascalUnit, LinesThatAreNoShortDeclarationOrOutOfOrderAreLeftAlone)
{
    // Already expanded, missing a type, missing a name, empty type, or not a declaration at all.
    for (const char* line : {"    property Size : Integer read FSize write SetSize;", "    property X;",
                             "    property : Integer;", "    property X: ;", "    { nothing }"}) {
        SCOPED_TRACE(line);
        // Starts as true, so a call that leaves it unchanged would not pass as false.
        bool changed = true;
        std::vector<std::string> expected = kSkeleton;
        expected.insert(expected.begin() + 17, line);
        EXPECT_EQ(Completed(line, changed), expected);
        EXPECT_FALSE(changed);
    }
    // A dotted type is one identifier.
    bool changed = false;
    // The dotted type is accepted, so the call changes the text.
    Completed("    property Font: Graphics.TFont;", changed);
    EXPECT_TRUE(changed);

    // Caret below "end.", no "end.", and a class without "protected" before the property.
    std::vector<std::string> below = kSkeleton;
    below.push_back("    property Size: Integer;");
    // The caret is on a line below "end.", so nothing is completed.
    EXPECT_FALSE(AutoComplete(below, static_cast<int>(below.size()) - 1));
    std::vector<std::string> noEnd = kSkeleton;
    noEnd.pop_back();
    noEnd.insert(noEnd.begin() + 17, "    procedure Paint;");
    EXPECT_FALSE(AutoComplete(noEnd, 17));
    std::vector<std::string> noProtected = kSkeleton;
    // Erasing indexes 11 and 12 removes "  protected" and its comment, which puts the class's "
    // end;" at 15. The property is inserted there. A later class does have a "protected" section,
    // and it must not be used, so the lines stay as they were.
    noProtected.erase(noProtected.begin() + 11, noProtected.begin() + 13);
    noProtected.insert(noProtected.begin() + 15, "    property Size: Integer;");
    noProtected.insert(noProtected.end() - 1, {"  TOther = class(TObject)", "  protected", "  end;"});
    const std::vector<std::string> before = noProtected;
    EXPECT_FALSE(AutoComplete(noProtected, 15));
    EXPECT_EQ(noProtected, before);
}

} // namespace
