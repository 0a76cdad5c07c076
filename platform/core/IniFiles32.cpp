// Ini-form settings files held as a list of lines and rewritten after every change.
#include "platform/core/IniFiles32.h"

#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"

namespace {

// The key of a line: the trimmed text before its first "=", empty when the line has none.
std::string KeyOf(const std::string& line)
{
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : Trim(std::string_view(line).substr(0, eq));
}

// The trimmed text after the first "=", so "a = b=c" gives "b=c"; empty when the line has no "=".
std::string ValueOf(const std::string& line)
{
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : Trim(std::string_view(line).substr(eq + 1));
}

} // namespace

TIniFile32::TIniFile32(std::string FileName) : fileName_(std::move(FileName))
{
    if (FileExists(fileName_))
        lines_.LoadFromFile(fileName_);
}

// Trimmed, the line must start with "[" and end with "]": "[]" is a header, "[a] x" is not.
bool TIniFile32::IsHeader(int Index) const
{
    std::string s = Trim(lines_[Index]);
    return !s.empty() && s.front() == '[' && s.back() == ']';
}

// Compares whole trimmed lines with AnsiSameText, so only the first of duplicate sections is ever
// found, and "[ a ]" does not match "a".
int TIniFile32::FindSection(const std::string& Section) const
{
    const std::string header = "[" + Section + "]";
    for (int i = 0; i < lines_.Count(); ++i)
        if (AnsiSameText(Trim(lines_[i]), header))
            return i;
    return -1;
}

std::string TIniFile32::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const
{
    int header = FindSection(Section);
    // An empty Key is never looked up, so it always gives Default.
    if (header < 0 || Key.empty())
        return Default;
    // The search stops at the next header, so keys of later sections are never read.
    for (int i = header + 1; i < lines_.Count() && !IsHeader(i); ++i) {
        const std::string line = lines_[i];
        // Keys compare exactly, letter case included, unlike section names.
        if (KeyOf(line) != Key)
            continue;
        std::string value = ValueOf(line);
        // A key with an empty value reads as Default, the same as a missing key; the first of
        // duplicate keys wins.
        return value.empty() ? Default : value;
    }
    return Default;
}

int TIniFile32::ReadInteger(const std::string& Section, const std::string& Key, int Default) const
{
    std::string s = ReadString(Section, Key, "");
    // "0x1F" reaches TryStrToInt as "$1F"; "0x" alone is left as it is.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s = "$" + s.substr(2);
    int value;
    return TryStrToInt(s, value) ? value : Default;
}

bool TIniFile32::ReadBool(const std::string& Section, const std::string& Key, bool Default) const
{
    // Any nonzero integer is true; text that is no integer gives Default through ReadInteger.
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void TIniFile32::WriteString(const std::string& Section, const std::string& Key, const std::string& Value)
{
    // A line break would split the line and could make up keys or sections of its own.
    for (const std::string* part : {&Section, &Key, &Value})
        if (part->find_first_of("\r\n") != std::string::npos)
            throw Exception(Format("A line break cannot be stored in \"%s\": [%s] %s", fileName_, Section, Key));
    // With an empty Key a call only makes sure the section exists, and still saves the file.
    const std::string line = Key + "=" + Value;
    int header = FindSection(Section);
    if (header < 0) {
        // A new section always goes at the end after a blank line, even in an empty file.
        lines_.Add("");
        lines_.Add("[" + Section + "]");
        if (!Key.empty())
            lines_.Add(line);
    } else {
        // A new key goes after the section's last line that is not blank, so the blank lines that part it
        // from the next section stay between them.
        int i = header + 1, after = header + 1;
        // Example: "[a]", "x=1", "", "[b]" and a new key y: "x=1" sets after to 2, the blank line
        // leaves it, "[b]" stops the loop, and y is inserted before the blank line.
        while (i < lines_.Count() && !IsHeader(i) && KeyOf(lines_[i]) != Key) {
            if (!Trim(lines_[i]).empty())
                after = i + 1;
            ++i;
        }
        // True only when the loop stopped on a line carrying Key.
        bool found = i < lines_.Count() && !IsHeader(i);
        if (!Key.empty()) {
            if (found)
                lines_.SetStrings(i, line);
            else
                lines_.Insert(after, line);
        }
    }
    lines_.SaveToFile(fileName_);
}

void TIniFile32::WriteInteger(const std::string& Section, const std::string& Key, int Value)
{
    WriteString(Section, Key, IntToStr(Value));
}

void TIniFile32::WriteBool(const std::string& Section, const std::string& Key, bool Value)
{
    WriteString(Section, Key, Value ? "1" : "0");
}

void TIniFile32::ReadSection(const std::string& Section, TStrings* Strings) const
{
    if (!Strings)
        throw Exception("Param Strings must be assigned");
    Strings->BeginUpdate();
    // EndUpdate runs even when filling Strings raises.
    const auto endUpdate = OnScopeExit([Strings] { Strings->EndUpdate(); });
    Strings->Clear();
    int header = FindSection(Section);
    if (header >= 0) {
        for (int i = header + 1; i < lines_.Count() && !IsHeader(i); ++i) {
            const std::string line = lines_[i];
            // A line without "=" gives its whole trimmed text as a name; "=x" gives an empty key
            // and is skipped.
            std::string name = line.find('=') == std::string::npos ? Trim(line) : KeyOf(line);
            if (!name.empty())
                Strings->Add(name);
        }
    }
}

std::vector<TIniFile32::TSection> TIniFile32::ReadSections() const
{
    std::vector<TSection> sections;
    for (int i = 0; i < lines_.Count(); ++i) {
        if (IsHeader(i)) {
            const std::string header = Trim(lines_[i]);
            // The brackets are cut off the trimmed header, so "[]" gives an empty name.
            sections.push_back({header.substr(1, header.size() - 2), {}});
            continue;
        }
        const std::string line = lines_[i];
        std::string key = KeyOf(line);
        // Keyed lines before the first header, and lines without a key, belong to no section and
        // are dropped.
        if (!sections.empty() && !key.empty())
            sections.back().entries.push_back({std::move(key), ValueOf(line)});
    }
    return sections;
}
