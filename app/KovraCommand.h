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

// A file's name without its folder and extension.
inline std::string BaseName(const std::string& FileName) { return ChangeFileExt(ExtractFileName(FileName), ""); }
