// One-call access to the program ini, and the stored placement of tool windows.
#pragma once

#include "platform/core/Component.h"

#include <string>

class TForm;

class TqzFormIni : public TComponent {
public:
    explicit TqzFormIni(TComponent* AOwner) : TComponent(AOwner) {}

    // The program ini: the executable's path with the extension ".ini", or ProgramIni when that is set
    // (tests point it into a scratch folder).
    static std::string IniFileName();
    static inline std::string ProgramIni;

    // Value holds the default on entry and the result on return.
    void ReadBool(const std::string& Section, const std::string& Key, bool& Value) const;
    void ReadInteger(const std::string& Section, const std::string& Key, int& Value) const;
    void ReadString(const std::string& Section, const std::string& Key, std::string& Value) const;

    void WriteBool(const std::string& Section, const std::string& Key, bool Value) const;
    void WriteInteger(const std::string& Section, const std::string& Key, int Value) const;
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value) const;

    // Position, size and maximized state in the section named after the form.
    void LoadPlacement(TForm& Form) const;
    void SavePlacement(TForm& Form) const;
};
