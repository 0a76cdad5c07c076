// The colour dialog on QColorDialog, behind the dialog responder.
#include "platform/gui/ColorDialog.h"

#include "platform/core/PasString.h"

#include <QApplication>
#include <QColorDialog>

namespace dialogs {

// The keys are ColorA through ColorP, and their values are hex digits without '$'. Each value is
// parsed with '$' prepended and masked to 24 bits. A value that is empty, starts with '$' or fails
// to parse gives -1. For example, "ColorC=FF8000" fills slot 2 with 0xFF8000.
std::array<TColor, 16> ReadCustomColors(const TStrings& lines)
{
    std::array<TColor, 16> colors;
    for (int i = 0; i < 16; ++i) {
        std::string name = std::string("Color") + static_cast<char>('A' + i);
        std::string value = lines.Values(name);
        int parsed = 0;
        colors[static_cast<size_t>(i)] =
            !value.empty() && value[0] != '$' && TryStrToInt("$" + value, parsed) ? (parsed & 0xFFFFFF) : -1;
    }
    return colors;
}

void WriteCustomColors(TStrings& lines, const std::array<TColor, 16>& colors)
{
    // Every line is replaced with 16 entries. Slots holding -1 are written as FFFFFF, so reading
    // them back gives white rather than -1.
    lines.Clear();
    for (int i = 0; i < 16; ++i) {
        TColor c = colors[static_cast<size_t>(i)];
        lines.Add(std::string("Color") + static_cast<char>('A' + i) + "=" + IntToHex(c < 0 ? 0xFFFFFF : c, 6));
    }
}

} // namespace dialogs

TColorDialog::TColorDialog(TComponent* AOwner) : TCommonDialog(AOwner), customColors_(std::make_unique<TStringList>())
{}

TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute()
{
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::Color;
    request.dialog = this;
    const TDialogResponder& responder = DialogResponder();
    // When a responder handles the request, no dialog is shown, and a result of 1 means accepted.
    if (responder && responder(request))
        return request.result == 1;

    std::array<TColor, 16> custom = dialogs::ReadCustomColors(*customColors_);
    for (int i = 0; i < 16; ++i) {
        TColor c = custom[static_cast<size_t>(i)];
        // QColorDialog's custom slots are shared by the whole application. Unset slots are shown
        // as white.
        QColorDialog::setCustomColor(i, ToQColor(c < 0 ? clWhite : c));
    }
    if (OnShow)
        OnShow(this);
    QColorDialog dialog(ToQColor(Color), QApplication::activeWindow());
    bool accepted = dialog.exec() == QDialog::Accepted;
    if (OnClose)
        OnClose(this);
    if (accepted)
        Color = FromQColor(dialog.selectedColor());
    // Custom colours are read back and saved even when the dialog is cancelled, whereas Color
    // changes only on accept.
    for (int i = 0; i < 16; ++i)
        custom[static_cast<size_t>(i)] = FromQColor(QColorDialog::customColor(i));
    dialogs::WriteCustomColors(*customColors_, custom);
    return accepted;
}
