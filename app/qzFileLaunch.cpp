// Hands a document or web address to the desktop's "open" handler.
#include "app/qzFileLaunch.h"

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Shell.h"

void TqzFileLaunch::Launch(const std::string& Target) const
{
    HWND owner = nullptr;
    if (Application)
        owner = Application->MainForm() ? Application->MainForm()->Handle() : Application->Handle();
    ShellExecute(owner, "open", Target, "", "", SW_SHOWNORMAL);
}
