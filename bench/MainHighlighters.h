// The main window's highlighters as the program sets them up for a file: the multi highlighter over the
// two general highlighters, wired as the main window wires them, then the highlighter files that the
// shipped extension profiles name for the file's extension, read from the program folder's user files.
#pragma once

#include "app/core/HighlighterFiles.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/core/StringList.h"

#include <string>

namespace kovra_bench {

struct MainHighlighters {
    TtavGeneralSyn text;   // the main window's `highlight`
    TtavGeneralSyn script; // its `HighLight2`, for the regions of the scheme
    TwmMultiSyn multi;     // what the editor shows

    // FileName's extension picks the profile (".c": C; ".html": HTML with script blocks).
    explicit MainHighlighters(const std::string& FileName)
    {
        WireMultiHighlighter(multi, text, script);
        const std::string user = std::string(KOVRA_RESOURCES) + "/program/user/";
        TStringList extensions;
        extensions.LoadFromFile(user + "extensions.txt");
        for (const TProfileItem& item : ProfileItems(extensions, FileName)) {
            if (item.Tag == ptHilite)
                LoadHighlighterFile(user + item.File, text, nullptr);
            else if (item.Tag == ptHilite2)
                LoadHighlighterFile(user + item.File, script, &multi);
        }
    }
};

} // namespace kovra_bench
