// The Pascal component commands without the editor.
#include "app/core/PascalUnit.h"

#include "platform/core/PasString.h"

#include <algorithm>

namespace pascalunit {

// Builds the unit by listing its lines and joining them. For example, Name "TFoo" and Base
// "TControl" give "unit Foo;", "  TFoo = class(TControl)" and "RegisterComponents('Brem',
// [TFoo]);".
std::string NewComponent(std::string_view Name, std::string_view Base)
{
    // A one-character Name such as "T" would leave the unit name empty.
    if (Name.size() < 2 || Base.empty())
        return std::string();
    const std::string name(Name), base(Base), unit(Name.substr(1));
    const std::string lines[] = {
        "unit " + unit + ";",
        "",
        "interface",
        "",
        "uses",
        "  Windows, Messages, SysUtils, Classes, Graphics, Controls, Forms, Dialogs;",
        "",
        "type",
        "  " + name + " = class(" + base + ")",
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
        "  RegisterComponents('Brem', [" + name + "]);",
        "end;",
        "",
        "end.",
    };
    std::string text;
    for (const std::string& line : lines) {
        // The test compares addresses, not text, so only the first element is skipped. The 29
        // lines therefore get 28 separators, with none at the end.
        if (&line != &lines[0])
            text += "\r\n";
        text += line;
    }
    return text;
}

namespace {

// A plain, case-sensitive substring test. In the skeleton, "{ Private declarations }" does not
// count as "private"; only the "  private" line does.
bool Has(const std::string& line, std::string_view word) { return line.find(word) != std::string::npos; }

int FindDown(const std::vector<std::string>& lines, int from, std::string_view word)
{
    // A negative From starts at the first line.
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (Has(lines[static_cast<std::size_t>(i)], word))
            return i;
    return -1;
}

// Letters, digits and "_", not starting with a digit; with Dotted, several joined by ".".
bool Identifier(std::string_view s, bool dotted)
{
    // Start is true while the next character begins a name part. "Vcl.Graphics" passes when
    // dotted; "A..B", "A.", "1A" and "" all fail.
    bool start = true;
    for (char c : s) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (c == '.' && dotted && !start) {
            start = true;
            continue;
        }
        if (!(letter || (digit && !start)))
            return false;
        start = false;
    }
    return !start;
}

// The text after the first Word, trimmed.
std::string After(const std::string& line, std::string_view word)
{
    // Word must occur in the line; callers check with Has first.
    return Trim(std::string_view(line).substr(line.find(word) + word.size()));
}

} // namespace

int FindClassLine(const std::vector<std::string>& Lines, int From, std::string& ClassName)
{
    // From past the end is clamped to the last line. For "  TFoo = class(TBase)" the name is
    // "TFoo".
    for (int i = std::min(From, static_cast<int>(Lines.size()) - 1); i >= 0; --i) {
        const std::string& line = Lines[static_cast<std::size_t>(i)];
        if (Has(line, "class") && Has(line, "=")) {
            ClassName = Trim(std::string_view(line).substr(0, line.find('=')));
            return i;
        }
    }
    return -1;
}

int FindPrivateLine(const std::vector<std::string>& Lines, int From) { return FindDown(Lines, From, "private"); }

int FindProtectedLine(const std::vector<std::string>& Lines, int From) { return FindDown(Lines, From, "protected"); }

bool AutoComplete(std::vector<std::string>& Lines, int Line, int* Declaration)
{
    const int count = static_cast<int>(Lines.size());
    if (Line < 0 || Line >= count)
        return false;
    std::string className;
    const int classLine = FindClassLine(Lines, Line, className);
    // Each search starts where the previous one was found, so protectedLine is never above
    // privateLine. It equals privateLine when one line holds both words.
    const int privateLine = FindPrivateLine(Lines, classLine);
    const int protectedLine = FindProtectedLine(Lines, privateLine);
    int endLine = -1;
    for (int i = 0; i < count && endLine < 0; ++i)
        if (SameText(Lines[static_cast<std::size_t>(i)], "end."))
            endLine = i;
    if (classLine < 0 || privateLine < 0 || protectedLine < 0 || endLine < 0 || Line >= endLine)
        return false;
    const std::string t = Lines[static_cast<std::size_t>(Line)];
    // The original line decides both the "inherited;" call and, for a property, whether "
    // override;" is kept.
    const bool override = Has(t, "override;");
    auto insert = [&Lines](int at, std::vector<std::string> block) {
        Lines.insert(Lines.begin() + at, block.begin(), block.end());
    };

    if (!Has(t, "property ")) {
        const char* kind = Has(t, "procedure ") ? "procedure " : Has(t, "function ") ? "function " : nullptr;
        if (!kind)
            return false;
        // For "    procedure Paint; override;", decl is "Paint;", and the body header becomes
        // "procedure TFoo.Paint;".
        std::string decl = After(t, kind);
        if (Has(decl, "override;"))
            decl = Trim(std::string_view(decl).substr(0, decl.find("override;")));
        std::vector<std::string> body = {"  ", kind + className + "." + decl, "begin"};
        if (override)
            body.push_back("  inherited;");
        body.insert(body.end(), {" ", "end;", "  "});
        // The body goes in just above "end.", which lies below Line, so the declaration does not
        // move.
        insert(endLine, std::move(body));
        if (Declaration)
            *Declaration = Line;
        return true;
    }

    // A short property: only in order are the lines found those of one class (private, then protected,
    // then the property, then the unit's end); an expanded one has more than a type before its ";".
    if (!(privateLine < protectedLine && protectedLine < Line))
        return false;
    // For "    property Color: TColor;", name is "Color" and type is "TColor". "property X:
    // Integer read FX;" fails because the type part "Integer read FX" is not an identifier.
    std::string decl = After(t, "property ");
    const std::size_t colon = decl.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string name = Trim(std::string_view(decl).substr(0, colon));
    decl = Trim(std::string_view(decl).substr(colon + 1));
    const std::size_t semicolon = decl.find(';');
    if (semicolon == std::string::npos)
        return false;
    const std::string type = Trim(std::string_view(decl).substr(0, semicolon));
    if (!Identifier(name, false) || !Identifier(type, true))
        return false;
    // From the bottom up, so the lines found stay where they were.
    std::vector<std::string> body = {"  ", "procedure " + className + ".Set" + name + "(const Value:" + type + ");",
                                     "begin"};
    if (override)
        body.push_back("  inherited;");
    body.insert(body.end(), {"  F" + name + " := Value;", "end;", "  "});
    // Inserts run from the highest index to the lowest. The body goes above "end.", the setter
    // above "protected", then the field below "private", so no later index shifts before it is
    // used.
    insert(endLine, std::move(body));
    // The result reads "    property Color : TColor read FColor write SetColor;".
    Lines[static_cast<std::size_t>(Line)] = "    property " + name + " : " + type + " read F" + name + " write Set" +
                                            name + ";" + (override ? " override;" : "");
    // The setter's declaration ends up as the last line of the private section, just above
    // "protected".
    insert(protectedLine, {"  procedure Set" + name + "(const Value:" + type + ");"});
    // The field goes directly below "private"; privateLine is above protectedLine, so this insert
    // is unaffected by the one before.
    insert(privateLine + 1, {"  F" + name + ": " + type + ";"});
    // The field and the setter's declaration went in above the property.
    if (Declaration)
        *Declaration = Line + 2;
    return true;
}

} // namespace pascalunit
