// Small helpers the main window's command units share.
#pragma once

#include "app/KovraU.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/Application.h"

#include <string>

// Runs a command; an error it raises is shown in the application's error box and ends the command.
template <class F>
void Command(TKovraF* form, F&& work)
{
    try {
        work();
    } catch (...) {
        Application->HandleException(form);
    }
}

// A file's name without its folder and extension, as text to show (names on disk are UTF-8).
inline std::string ShownBaseName(const std::string& FileName)
{
    return DisplayName(ChangeFileExt(ExtractFileName(FileName), ""));
}

// The same as a tab's caption, where an "&" would mark a letter: each one is doubled to be shown as it is.
inline std::string TabBaseName(const std::string& FileName)
{
    std::string shown;
    for (const char c : ShownBaseName(FileName)) {
        shown += c;
        if (c == '&')
            shown += '&';
    }
    return shown;
}
