// The registry kept in an ini-form file: read whole on each access, rewritten whole on each write.
#include "platform/core/Registry.h"

#include "platform/core/Cp1251.h"
#include "platform/core/FileUtils.h"
#include "platform/core/IniFiles32.h"
#include "platform/core/PasString.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

namespace {

// Holds the name given to SetRegistryFileName in a function-local static, created on first use; an
// empty name selects the default file.
std::string& FileNameSetting()
{
    static std::string name;
    return name;
}

// Gives the section prefix for a root; any root not listed, as well as HKEY_CURRENT_USER, maps to
// "HKEY_CURRENT_USER", so such roots share its sections.
std::string RootName(HKEY Root)
{
    switch (Root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_USER:
    default: return "HKEY_CURRENT_USER";
    }
}

// Sections by upper-cased full path, in file order of first appearance.
struct Store {
    // Keeps section order so Save writes sections back in order of first appearance; shown keeps
    // the first spelling of each path, and values holds each name's last-written spelling with its
    // stored text.
    std::vector<std::string> names; // upper-cased, in order
    std::map<std::string, std::string> shown;
    std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>>
        values; // key → NAME → (name, text)
};

std::string WriteFailure() { return "Failed to set data for registry file " + RegistryFileName(); }

// The file as the ini reader reads it; sections and names are matched without regard to case. A file
// that is there but cannot be read is found empty, and is never written over: ForWriting raises.
Store Load(bool ForWriting = false)
{
    Store store;
    std::vector<TIniFile32::TSection> sections;
    try {
        sections = TIniFile32(RegistryFileName()).ReadSections();
    } catch (const Exception&) {
        if (ForWriting)
            throw ERegistryException(WriteFailure());
        return store;
    }
    // Sections that differ only in case merge into one, kept under the first spelling:
    // "[HKEY_CURRENT_USER\Soft]" then "[hkey_current_user\SOFT]" give one section shown as the
    // first, and a later entry replaces an earlier one of the same name in any case.
    for (const TIniFile32::TSection& section : sections) {
        const std::string current = cp1251::ToUpper(section.name);
        if (!store.shown.count(current)) {
            store.names.push_back(current);
            store.shown[current] = section.name;
            store.values[current];
        }
        for (const TIniFile32::TEntry& entry : section.entries)
            store.values[current][cp1251::ToUpper(entry.key)] = {entry.key, entry.value};
    }
    return store;
}

// Builds the whole file with CRLF line ends, writes it to a ".tmp" file beside it, then renames
// that over the file, so a failed write leaves the old file as it was. Within a section, entries
// come out in the order of their upper-cased names, not file order.
void Save(const Store& store)
{
    std::string out;
    for (const std::string& key : store.names) {
        out += "[" + store.shown.at(key) + "]\r\n";
        for (const auto& [upper, value] : store.values.at(key))
            out += value.first + "=" + value.second + "\r\n";
        out += "\r\n";
    }
    const std::string name = RegistryFileName();
    const std::string temp = name + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << out;
        if (!f.flush())
            throw ERegistryException(WriteFailure());
    }
    if (std::rename(temp.c_str(), name.c_str()) != 0) {
        std::remove(temp.c_str());
        throw ERegistryException(WriteFailure());
    }
}

// Puts the text in quotes and escapes backslash, CR and LF so a value stays on one ini line; for
// example a\b followed by a line feed is stored as "a\\b\n".
std::string Escape(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// Strips one pair of surrounding quotes if both are there, then decodes escapes; any other escaped
// character stands for itself, and a lone final backslash is kept.
std::string Unescape(std::string_view s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'r' ? '\r' : n == 'n' ? '\n' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Only text starting "dword:" followed by a number TryStrToInt64 accepts counts as an integer;
// "dword:-5" yields -5, narrowed to int.
bool IsInteger(const std::string& stored, int& value)
{
    if (stored.compare(0, 6, "dword:") != 0)
        return false;
    int64_t v = 0;
    if (!TryStrToInt64(stored.substr(6), v))
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

void SetRegistryFileName(const std::string& FileName) { FileNameSetting() = FileName; }

std::string RegistryFileName()
{
    const std::string& name = FileNameSetting();
    // With no name set, the file is "registry.ini" in the program folder.
    return name.empty() ? ProgramFolder() + "registry.ini" : name;
}

TRegistry::TRegistry() = default;

void TRegistry::SetRootKey(HKEY Value)
{
    // The open path is relative to the root, so changing the root closes any open key first.
    CloseKey();
    rootKey_ = Value;
}

// A leading backslash makes Key a path below the root; otherwise it is taken below the open key.
// Trailing backslashes go: with "Soft" open, "A\" gives "Soft\A".
std::string TRegistry::FullPath(std::string_view Key) const
{
    std::string path;
    if (!Key.empty() && Key.front() == '\\')
        path = std::string(Key.substr(1));
    else if (open_ && !path_.empty())
        path = Key.empty() ? path_ : path_ + "\\" + std::string(Key);
    else
        path = std::string(Key);
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

bool TRegistry::KeyExists(std::string_view Key) const
{
    // A key exists when its own section or any section below it does; the added backslash keeps
    // "Soft" from matching "Software".
    const std::string full = cp1251::ToUpper(RootName(rootKey_) + (FullPath(Key).empty() ? "" : "\\" + FullPath(Key)));
    const Store store = Load();
    for (const std::string& name : store.names)
        if (name == full || name.compare(0, full.size() + 1, full + "\\") == 0)
            return true;
    return false;
}

bool TRegistry::OpenKey(std::string_view Key, bool CanCreate)
{
    const std::string path = FullPath(Key);
    // The leading backslash makes KeyExists take the already-combined path as is instead of
    // joining it to the open key again.
    if (!KeyExists("\\" + path)) {
        if (!CanCreate)
            return false;
        // A new key is an empty section appended and saved at once; a failed load or save reports
        // false instead of raising.
        try {
            Store store = Load(true);
            const std::string shown = RootName(rootKey_) + (path.empty() ? "" : "\\" + path);
            const std::string upper = cp1251::ToUpper(shown);
            store.names.push_back(upper);
            store.shown[upper] = shown;
            store.values[upper];
            Save(store);
        } catch (const ERegistryException&) {
            return false;
        }
    }
    path_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

// Never creates a key; readOnly_ makes every later Write raise until the key is closed or
// reopened.
bool TRegistry::OpenKeyReadOnly(std::string_view Key)
{
    const std::string path = FullPath(Key);
    if (!KeyExists("\\" + path))
        return false;
    path_ = path;
    open_ = true;
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    path_.clear();
    open_ = false;
    readOnly_ = false;
}

std::optional<std::string> TRegistry::FindValue(std::string_view Name) const
{
    if (!open_)
        return std::nullopt;
    // Reads the file anew on each lookup; key and name are matched after cp1251::ToUpper folding.
    const Store store = Load();
    const auto key = store.values.find(cp1251::ToUpper(RootName(rootKey_) + (path_.empty() ? "" : "\\" + path_)));
    if (key == store.values.end())
        return std::nullopt;
    const auto value = key->second.find(cp1251::ToUpper(Name));
    if (value == key->second.end())
        return std::nullopt;
    return value->second.second;
}

bool TRegistry::ValueExists(std::string_view Name) const { return FindValue(Name).has_value(); }

int TRegistry::ReadInteger(std::string_view Name) const
{
    const std::optional<std::string> stored = FindValue(Name);
    int value = 0;
    // A missing value raises here, unlike ReadString, which gives "" for one.
    if (!stored)
        throw ERegistryException("Failed to get data for '" + std::string(Name) + "'");
    if (!IsInteger(*stored, value))
        throw ERegistryException("Invalid data type for '" + std::string(Name) + "'");
    return value;
}

std::string TRegistry::ReadString(std::string_view Name) const
{
    const std::optional<std::string> stored = FindValue(Name);
    if (!stored)
        return std::string();
    int value = 0;
    // A value stored as "dword:" is refused as a string, so integer and text values cannot be read
    // as one another.
    if (IsInteger(*stored, value))
        throw ERegistryException("Invalid data type for '" + std::string(Name) + "'");
    return Unescape(*stored);
}

void TRegistry::Write(std::string_view Name, std::string Stored)
{
    if (!open_ || readOnly_)
        throw ERegistryException("Failed to set data for '" + std::string(Name) + "'");
    // Loading for writing raises when the file cannot be read, instead of overwriting it with only
    // this value.
    Store store = Load(true);
    const std::string shown = RootName(rootKey_) + (path_.empty() ? "" : "\\" + path_);
    const std::string upper = cp1251::ToUpper(shown);
    // Re-adds the section if the file lost it since the key was opened.
    if (!store.shown.count(upper)) {
        store.names.push_back(upper);
        store.shown[upper] = shown;
    }
    // The name replaces any entry equal but for case and takes the spelling given here.
    store.values[upper][cp1251::ToUpper(Name)] = {std::string(Name), std::move(Stored)};
    Save(store);
}

void TRegistry::WriteInteger(std::string_view Name, int Value) { Write(Name, "dword:" + std::to_string(Value)); }

void TRegistry::WriteString(std::string_view Name, std::string_view Value) { Write(Name, Escape(Value)); }
