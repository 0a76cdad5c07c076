// The shell's "open" verb: documents and web addresses through the desktop, programs started detached.
#pragma once

#include "platform/gui/Messages.h"

#include <functional>
#include <string>
#include <string_view>

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5 };
// Results of ShellExecute at or below 32 are errors.
enum : int { SE_ERR_FNF = 2, SE_ERR_PNF = 3, SE_ERR_ACCESSDENIED = 5, SE_ERR_NOASSOC = 31 };

// What ShellExecute is asked to do.
struct TShellRequest {
    std::string operation;  // "open" (letter case ignored) or empty
    std::string file;       // document, folder, web address or program
    std::string parameters; // with parameters the file is started as a program
    std::string directory;  // working folder of a started program
};
// Replaces the desktop for tests: returns true when the request was carried out.
using TShellOpener = std::function<bool(const TShellRequest& request)>;
void SetShellOpener(TShellOpener opener);

// True when ShellExecute takes File as a web address ("http:", "https:", "ftp:", "mailto:", "file:", "news:"
// or "www.", letter case ignored) rather than as a document, folder or program.
bool IsWebAddress(std::string_view file);

// Opens a document or web address with the desktop's handler, or starts a program with parameters.
// Returns a value above 32 on success, SE_ERR_FNF for a missing file, SE_ERR_NOASSOC when nothing
// could open it.
int ShellExecute(HWND owner, std::string_view operation, std::string_view file, std::string_view parameters,
                 std::string_view directory, int showCommand);
