// The registry of the class library on a system without one: keys and values kept in one ini-form file.
// Each key is a section named by its full path ("[HKEY_CURRENT_USER\Software\Kovra]"); a value is a line
// "Name=dword:123" for an integer or "Name=\"text\"" for a string (backslash, CR and LF escaped).
#pragma once

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

using HKEY = std::uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

// "Invalid data type for '%s'", "Failed to get data for '%s'".
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The file that holds every key; by default "registry.ini" in the program folder.
void SetRegistryFileName(const std::string& FileName);
std::string RegistryFileName();

class TRegistry : public TObject {
public:
    TRegistry();

    HKEY RootKey() const noexcept { return rootKey_; }
    // A new root closes the current key.
    void SetRootKey(HKEY Value);
    // The path of the open key below the root, without a leading "\"; empty when none is open.
    const std::string& CurrentPath() const noexcept { return path_; }
    // A Key starting with "\" is taken from the root, any other from the open key. False when the key does
    // not exist and may not be made.
    bool OpenKey(std::string_view Key, bool CanCreate);
    bool OpenKeyReadOnly(std::string_view Key);
    void CloseKey();
    bool KeyExists(std::string_view Key) const;
    bool ValueExists(std::string_view Name) const;
    // Missing or not an integer: ERegistryException.
    int ReadInteger(std::string_view Name) const;
    // A missing value reads as empty; an integer raises ERegistryException.
    std::string ReadString(std::string_view Name) const;
    // Rewrite the file; a read-only key or a file that cannot be written raises ERegistryException.
    void WriteInteger(std::string_view Name, int Value);
    void WriteString(std::string_view Name, std::string_view Value);

private:
    using Section = std::map<std::string, std::string>; // value name (upper case) → stored text
    std::string FullPath(std::string_view Key) const;
    std::optional<std::string> FindValue(std::string_view Name) const;
    void Write(std::string_view Name, std::string Stored);

    HKEY rootKey_ = HKEY_CURRENT_USER;
    std::string path_;
    bool open_ = false;
    bool readOnly_ = false;
};
