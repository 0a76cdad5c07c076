// The script host services on the visual platform: message boxes, input box, file and colour dialogs,
// the desktop clipboard and the shell.
#pragma once

#include "script/ScriptServices.h"

namespace script {

// Files as PlatformServices; dialogs, clipboard and shell through the visual platform.
class GuiServices : public PlatformServices {
public:
    void ShowMessage(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool Confirm(const std::string& question) override;
    bool OpenDialog(std::string& fileName) override;
    bool SaveDialog(std::string& fileName) override;
    bool ColorDialog(int& color) override;
    // The folder chooser: new folders allowed, a chosen one that does not exist is created after asking.
    bool SelectDirectory(std::string& folder) override;
    void SetClipboardText(const std::string& text) override;
    std::string ClipboardText() override;
    void ShellExecute(const std::string& fileName, const std::string& parameters) override;

    // The shared instance for the application's scripts.
    static GuiServices& Default();
};

} // namespace script
