// Script dialogs, clipboard and shell on the visual platform; each dialog lives only for its call.
#include "script/gui/ScriptGuiServices.h"

#include "platform/core/FileUtils.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/ColorDialog.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Shell.h"

namespace script {

void GuiServices::ShowMessage(const std::string& text) { ::ShowMessage(text); }

bool GuiServices::InputQuery(const std::string& caption, const std::string& prompt, std::string& value)
{
    return ::InputQuery(caption, prompt, value);
}

bool GuiServices::Confirm(const std::string& question)
{
    return MessageDlg(question, mtConfirmation, mbYes | mbNo) == mrYes;
}

bool GuiServices::OpenDialog(std::string& fileName)
{
    TOpenDialog dialog(nullptr);
    if (!dialog.Execute())
        return false;
    fileName = ScriptFileName(dialog.FileName);
    return true;
}

bool GuiServices::SaveDialog(std::string& fileName)
{
    TSaveDialog dialog(nullptr);
    if (!dialog.Execute())
        return false;
    fileName = ScriptFileName(dialog.FileName);
    return true;
}

bool GuiServices::ColorDialog(int& color)
{
    TColorDialog dialog(nullptr);
    if (!dialog.Execute())
        return false;
    color = static_cast<int>(dialog.Color);
    return true;
}

bool GuiServices::SelectDirectory(std::string& folder)
{
    // The folder the dialog starts at need not exist: one the script cannot spell is only a poorer start.
    std::string chosen = DiskName(folder);
    if (!::SelectDirectory(chosen, sdAllowCreate | sdPerformCreate | sdPrompt))
        return false;
    folder = ScriptFileName(chosen);
    return true;
}

void GuiServices::SetClipboardText(const std::string& text) { Clipboard().SetAsText(text); }

std::string GuiServices::ClipboardText() { return Clipboard().AsText(); }

void GuiServices::ShellExecute(const std::string& fileName, const std::string& parameters)
{
    // A web address may hold "?" of its own. A document or program is a file name, and one holding "?" names
    // a file the script cannot spell: like the other silent file words, this one then does nothing rather
    // than open another file.
    if (!IsWebAddress(fileName) && fileName.find('?') != std::string::npos)
        return;
    ::ShellExecute(nullptr, "open", DiskName(fileName), DiskName(parameters), "", SW_SHOWNORMAL);
}

GuiServices& GuiServices::Default()
{
    static GuiServices services;
    return services;
}

} // namespace script
