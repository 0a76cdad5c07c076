// Ini-form settings files held as a list of lines and rewritten after every change.
#pragma once

#include "platform/core/StringList.h"

#include <string>
#include <vector>

class TIniFile32 : public TObject {
public:
    // Loads FileName when it exists; a missing file gives an empty list.
    explicit TIniFile32(std::string FileName);
    TIniFile32(const TIniFile32&) = delete;
    TIniFile32& operator=(const TIniFile32&) = delete;

    const std::string& FileName() const noexcept { return fileName_; }
    TStringList& Lines() noexcept { return lines_; }

    std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default) const;
    int ReadInteger(const std::string& Section, const std::string& Key, int Default) const;
    bool ReadBool(const std::string& Section, const std::string& Key, bool Default) const;

    // Each write changes the lines and saves the whole file (also when nothing changed).
    // A file that cannot be written raises the file error; the lines keep the change. A section, key or
    // value holding CR or LF is refused with an error and changes nothing.
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Key, int Value);
    void WriteBool(const std::string& Section, const std::string& Key, bool Value);

    // Fills Strings with the names of the section's lines, in file order, duplicates kept.
    void ReadSection(const std::string& Section, TStrings* Strings) const;

    // The whole file as read: every section in file order, duplicates kept, with its "key=value" lines
    // (key and value trimmed; lines without a key are left out). Lines before the first section are not
    // in any.
    struct TEntry {
        std::string key, value;
    };
    struct TSection {
        std::string name;
        std::vector<TEntry> entries;
    };
    std::vector<TSection> ReadSections() const;

private:
    // Index of the section's header line, or -1.
    int FindSection(const std::string& Section) const;
    bool IsHeader(int Index) const;

    std::string fileName_;
    TStringList lines_;
};
