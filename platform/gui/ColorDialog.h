// TColorDialog: the colour chooser with the 16 custom colours kept as "ColorA=..." name=value lines.
#pragma once

#include "platform/core/StringList.h"
#include "platform/gui/Dialogs.h"

#include <array>
#include <memory>

class TColorDialog : public TCommonDialog {
public:
    explicit TColorDialog(TComponent* AOwner);
    ~TColorDialog() override;

    // Asks the dialog responder first (request kind Color, dialog = this; the responder sets Color
    // and result 1 to accept); otherwise shows the desktop's colour dialog.
    bool Execute() override;

    TColor Color = clBlack;
    // Lines "ColorA=BBGGRR" to "ColorP=BBGGRR" (six hexadecimal digits). After Execute all sixteen
    // lines are written back; a line that is missing or unreadable leaves its colour unset.
    TStrings* CustomColors() noexcept { return customColors_.get(); }

private:
    std::unique_ptr<TStringList> customColors_;
};

namespace dialogs {

// The sixteen custom colours of a name=value list; -1 for an unset or unreadable entry.
std::array<TColor, 16> ReadCustomColors(const TStrings& lines);
// Replaces the list by the sixteen lines; an unset colour is written as white.
void WriteCustomColors(TStrings& lines, const std::array<TColor, 16>& colors);

} // namespace dialogs
