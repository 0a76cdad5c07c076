// Language files: ini-form files read and edited as private profiles, and the translations they hold for
// one window ("Window.Component.Property=value", line breaks stored as "~~").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An ini-form file read and edited as the system's private-profile calls do: section and key names
// compared without regard to letter case (the code page's case table), the first section and the first
// key of a name counting; blanks around names and values and one pair of matching quotes around a value
// dropped. A write changes only the line of its own key, or adds one at the end of its section (the section
// at the end of the file), and keeps every other line as it was.
class TPrivateProfile {
public:
    // Reads FileName when it exists; a missing file gives an empty profile. Raises the file's error when it
    // exists but cannot be read.
    explicit TPrivateProfile(std::string FileName);
    static TPrivateProfile FromText(std::string_view Text);

    std::string ReadString(std::string_view Section, std::string_view Key, const std::string& Default) const;
    // The section's keys, each name once (its first line), in file order, with their values.
    std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view Section) const;

    // Changes the lines only; Save writes them.
    void SetString(std::string_view Section, std::string_view Key, const std::string& Value);
    // Sets many keys of one section in one pass.
    void SetStrings(std::string_view Section, const std::vector<std::pair<std::string, std::string>>& Entries);
    // Writes the whole file through a temporary one; the old file stays when that fails.
    void Save() const;
    // Whether a set changed the lines since they were read (a value set as it stood changes nothing).
    bool Changed() const noexcept { return changed_; }
    std::string Text() const;

    // One read or one write of one key, as a private-profile call does it.
    static std::string Read(const std::string& FileName, std::string_view Section, std::string_view Key,
                            const std::string& Default);
    static void Write(const std::string& FileName, std::string_view Section, std::string_view Key,
                      const std::string& Value);

private:
    TPrivateProfile() = default;
    // The header line of the section, or -1; and the end of its lines (the next header or the end).
    int FindSection(std::string_view Section) const;
    int SectionEnd(int Header) const;

    std::string fileName_;
    std::vector<std::string> lines_;
    bool changed_ = false;
};

namespace language {

// The name of the section the translations are written under and read from (letter case does not count).
inline constexpr const char* kWriteSection = "Translations";
inline constexpr const char* kReadSection = "TRANSLATIONS";

// Every CR LF as "~~", and back.
std::string Flatten(std::string_view Text);
std::string Unflatten(std::string_view Text);

// One translation for a window: the component's name, the property's name (as the file spells them) and
// the text with its line breaks.
struct TEntry {
    std::string component, property, value;
};

// The translations of Profile meant for the window named FormName (the window part of a key compared with
// its letter case), in file order; keys with empty values are dropped. A key is cut at its first "." into
// the window part and the rest, the rest at its first "." into the component and the property; a rest
// without "." gives an empty component.
std::vector<TEntry> FormEntries(const TPrivateProfile& Profile, const std::string& FormName);

// The template entry of one property: "Window.Component.Property" and the text with "~~" for its line
// breaks; false (no entry) for an empty text, and for a caption that is exactly "-".
bool TemplateEntry(const std::string& FormName, const std::string& Component, const std::string& Property,
                   const std::string& Text, std::pair<std::string, std::string>& Entry);

} // namespace language
