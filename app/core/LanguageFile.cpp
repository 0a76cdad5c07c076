// Language files: private-profile reading and editing, and the translations of one window.
#include "app/core/LanguageFile.h"

#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/core/StringList.h"

#include <unordered_map>
#include <unordered_set>

namespace {

bool IsHeader(std::string_view line)
{
    const std::string s = Trim(line);
    // After trimming, "[ x ]" is a header named "x", and "[]" is a header with an empty name.
    return s.size() >= 2 && s.front() == '[' && s.back() == ']';
}

std::string HeaderName(std::string_view line)
{
    const std::string s = Trim(line);
    return Trim(std::string_view(s).substr(1, s.size() - 2));
}

// The key of a line, or false for a line without "=" or a comment.
bool KeyOf(std::string_view line, std::string& key)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, eq));
    // A line like "=v" gives an empty key and true; ReadSection and SetStrings pass over that
    // empty key.
    return key.empty() || key.front() != ';';
}

std::string ValueOf(std::string_view line)
{
    // This is called only on lines where KeyOf found "=". Matching quotes are stripped ("'a'"
    // gives a); a mixed pair such as "a' stays as it is.
    std::string v = Trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// A name or value never splits its line.
std::string OneLine(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

} // namespace

TPrivateProfile::TPrivateProfile(std::string FileName) : fileName_(std::move(FileName))
{
    // A missing file gives an empty profile, not an error; Save creates the file.
    if (!FileExists(fileName_))
        return;
    TStringList list;
    list.LoadFromFile(fileName_);
    lines_.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        lines_.push_back(list[i]);
}

TPrivateProfile TPrivateProfile::FromText(std::string_view Text)
{
    TStringList list;
    list.SetText(Text);
    TPrivateProfile p;
    for (int i = 0; i < list.Count(); ++i)
        p.lines_.push_back(list[i]);
    return p;
}

int TPrivateProfile::FindSection(std::string_view Section) const
{
    const std::string wanted = AnsiUpperCase(Trim(Section));
    // Names are trimmed and compared in upper case, and the first matching header wins, so a later
    // duplicate section is never read.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (IsHeader(lines_[i]) && AnsiUpperCase(HeaderName(lines_[i])) == wanted)
            return static_cast<int>(i);
    return -1;
}

int TPrivateProfile::SectionEnd(int Header) const
{
    // The result is the next header's index, or the line count when the section is last.
    std::size_t i = static_cast<std::size_t>(Header) + 1;
    while (i < lines_.size() && !IsHeader(lines_[i]))
        ++i;
    return static_cast<int>(i);
}

std::string TPrivateProfile::ReadString(std::string_view Section, std::string_view Key,
                                        const std::string& Default) const
{
    const int header = FindSection(Section);
    if (header < 0)
        return Default;
    const std::string wanted = AnsiUpperCase(Trim(Key));
    const int end = SectionEnd(header);
    std::string key;
    // The first matching key in the section wins.
    for (int i = header + 1; i < end; ++i)
        if (KeyOf(lines_[i], key) && AnsiUpperCase(key) == wanted)
            return ValueOf(lines_[i]);
    return Default;
}

std::vector<std::pair<std::string, std::string>> TPrivateProfile::ReadSection(std::string_view Section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const int header = FindSection(Section);
    if (header < 0)
        return out;
    const int end = SectionEnd(header);
    // Only the first of duplicate keys is listed, keeping its case as written.
    std::unordered_set<std::string> seen;
    std::string key;
    for (int i = header + 1; i < end; ++i)
        if (KeyOf(lines_[i], key) && !key.empty() && seen.insert(AnsiUpperCase(key)).second)
            out.emplace_back(key, ValueOf(lines_[i]));
    return out;
}

void TPrivateProfile::SetString(std::string_view Section, std::string_view Key, const std::string& Value)
{
    SetStrings(Section, {{std::string(Key), Value}});
}

void TPrivateProfile::SetStrings(std::string_view Section,
                                 const std::vector<std::pair<std::string, std::string>>& Entries)
{
    int header = FindSection(Section);
    if (header < 0) {
        // A missing section is appended at the end of the file.
        lines_.push_back("[" + OneLine(Trim(Section)) + "]");
        header = static_cast<int>(lines_.size()) - 1;
        changed_ = true;
    }
    const int end = SectionEnd(header);
    std::unordered_map<std::string, std::size_t> index; // upper-case key → its first line
    std::string key;
    for (int i = header + 1; i < end; ++i)
        if (KeyOf(lines_[i], key))
            index.emplace(AnsiUpperCase(key), static_cast<std::size_t>(i));
    std::vector<std::string> added;
    std::unordered_map<std::string, std::size_t> addedIndex;
    // Within one call a later entry for the same key replaces the earlier one. Names that trim to
    // empty are skipped, and changed_ is set only when a line's text differs.
    for (const auto& [name, value] : Entries) {
        const std::string k = OneLine(Trim(name));
        if (k.empty())
            continue;
        const std::string line = k + "=" + OneLine(value);
        const std::string upper = AnsiUpperCase(k);
        if (auto it = index.find(upper); it != index.end()) {
            changed_ = changed_ || lines_[it->second] != line;
            lines_[it->second] = line;
        } else if (auto a = addedIndex.find(upper); a != addedIndex.end())
            added[a->second] = line;
        else {
            addedIndex.emplace(upper, added.size());
            added.push_back(line);
        }
    }
    // New keys go after the section's last line that is not blank.
    int at = end;
    // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, at becomes 3,
    // so the blank line still divides the sections.
    while (at > header + 1 && Trim(lines_[static_cast<std::size_t>(at - 1)]).empty())
        --at;
    lines_.insert(lines_.begin() + at, added.begin(), added.end());
    changed_ = changed_ || !added.empty();
}

std::string TPrivateProfile::Text() const
{
    std::string out;
    for (const std::string& line : lines_)
        out += line + "\r\n";
    return out;
}

void TPrivateProfile::Save() const
{
    TStringList list;
    list.BeginUpdate();
    for (const std::string& line : lines_)
        list.Add(line);
    list.EndUpdate();
    // Save writes even when nothing changed; Write checks Changed first, so an unchanged file is
    // left alone.
    list.SaveToFile(fileName_);
}

std::string TPrivateProfile::Read(const std::string& FileName, std::string_view Section, std::string_view Key,
                                  const std::string& Default)
{
    // Each call loads and scans the whole file.
    return TPrivateProfile(FileName).ReadString(Section, Key, Default);
}

void TPrivateProfile::Write(const std::string& FileName, std::string_view Section, std::string_view Key,
                            const std::string& Value)
{
    TPrivateProfile p(FileName);
    p.SetString(Section, Key, Value);
    if (p.Changed())
        p.Save();
}

namespace language {

std::string Flatten(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        // CR LF, a lone CR and a lone LF each become one "~~": "a\r\nb\nc" gives "a~~b~~c".
        // Unflatten turns every "~~" back into CR LF.
        if (c == '\r' || c == '\n') {
            out += "~~";
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else
            out += c;
    }
    return out;
}

std::string Unflatten(std::string_view Text) { return StringReplace(std::string(Text), "~~", "\r\n", rfReplaceAll); }

std::vector<TEntry> FormEntries(const TPrivateProfile& Profile, const std::string& FormName)
{
    std::vector<TEntry> out;
    for (const auto& [key, value] : Profile.ReadSection(kReadSection)) {
        // Empty values are skipped, so the window keeps its own text for them.
        if (value.empty())
            continue;
        const std::size_t dot = key.find('.');
        // The prefix must be FormName and a dot, with exact case. "TreeF.tree.Hint" gives
        // component "tree" and property "Hint", "TreeF.Caption" a property only, and "TreeFX.a" is
        // skipped.
        if (dot == std::string::npos || key.compare(0, dot, FormName) != 0 || dot != FormName.size())
            continue;
        const std::string rest = key.substr(dot + 1);
        const std::size_t second = rest.find('.');
        TEntry e;
        if (second != std::string::npos) {
            e.component = rest.substr(0, second);
            e.property = rest.substr(second + 1);
        } else
            e.property = rest;
        e.value = Unflatten(value);
        out.push_back(std::move(e));
    }
    return out;
}

bool TemplateEntry(const std::string& FormName, const std::string& Component, const std::string& Property,
                   const std::string& Text, std::pair<std::string, std::string>& Entry)
{
    // Empty texts and "-" captions get no entry, so templates leave them out.
    if (Text.empty() || (Property == "Caption" && Text == "-"))
        return false;
    Entry = {FormName + "." + Component + "." + Property, Flatten(Text)};
    return true;
}

} // namespace language
