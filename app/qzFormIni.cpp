// One-call access to the program ini, and the stored placement of tool windows.
#include "app/qzFormIni.h"

#include "platform/core/FileUtils.h"
#include "platform/core/IniFiles32.h"
#include "platform/gui/Forms.h"

std::string TqzFormIni::IniFileName() { return ProgramIni.empty() ? ChangeFileExt(ExeName(), ".ini") : ProgramIni; }

// Every call opens the file afresh: nothing is cached between calls.
void TqzFormIni::ReadBool(const std::string& Section, const std::string& Key, bool& Value) const
{
    Value = TIniFile32(IniFileName()).ReadBool(Section, Key, Value);
}

void TqzFormIni::ReadInteger(const std::string& Section, const std::string& Key, int& Value) const
{
    Value = TIniFile32(IniFileName()).ReadInteger(Section, Key, Value);
}

void TqzFormIni::ReadString(const std::string& Section, const std::string& Key, std::string& Value) const
{
    Value = TIniFile32(IniFileName()).ReadString(Section, Key, Value);
}

void TqzFormIni::WriteBool(const std::string& Section, const std::string& Key, bool Value) const
{
    TIniFile32(IniFileName()).WriteBool(Section, Key, Value);
}

void TqzFormIni::WriteInteger(const std::string& Section, const std::string& Key, int Value) const
{
    TIniFile32(IniFileName()).WriteInteger(Section, Key, Value);
}

void TqzFormIni::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) const
{
    TIniFile32(IniFileName()).WriteString(Section, Key, Value);
}

void TqzFormIni::LoadPlacement(TForm& Form) const
{
    const std::string& section = Form.Name();
    bool maximized = false;
    ReadBool(section, "State", maximized);
    if (maximized) {
        Form.SetWindowState(wsMaximized);
        return;
    }
    int left = Form.Left(), top = Form.Top(), width = Form.Width(), height = Form.Height();
    ReadInteger(section, "Left", left);
    ReadInteger(section, "Top", top);
    ReadInteger(section, "Width", width);
    ReadInteger(section, "Height", height);
    if (left == Form.Left() && top == Form.Top() && width == Form.Width() && height == Form.Height())
        return; // nothing stored: the description's placement stands
    // A stored placement from another desktop, or a damaged one, must not put the window out of reach.
    const TRect bounds = FitOntoScreen(left, top, width, height);
    // The stored place stands: the description's Position no longer moves the window when it first shows.
    Form.SetPosition(poDesigned);
    Form.SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

void TqzFormIni::SavePlacement(TForm& Form) const
{
    const std::string& section = Form.Name();
    bool maximized = Form.WindowState() == wsMaximized;
    WriteBool(section, "State", maximized);
    if (maximized)
        return;
    WriteInteger(section, "Left", Form.Left());
    WriteInteger(section, "Top", Form.Top());
    WriteInteger(section, "Width", Form.Width());
    WriteInteger(section, "Height", Form.Height());
}
