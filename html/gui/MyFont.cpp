// Fonts of the viewer on the platform: TMyFont (a font with the background colour of its text) made
// from a font description, and the font resolver that answers face and em-height questions.
#include "html/gui/MyFont.h"

void TMyFont::Assign(const TMyFont& Other)
{
    BGColor = Other.BGColor;
    TFont::Assign(Other);
}

std::unique_ptr<TMyFont> MakeMyFont(const TFontInfo& Font)
{
    auto f = std::make_unique<TMyFont>();
    f->BGColor = Font.BGColor;
    if (!Font.Name.empty())
        f->SetName(Font.Name);
    f->SetSize(Font.Size);
    f->SetColor(Font.Color);
    f->SetCharset(Font.Charset);
    TFontStyles style = 0;
    if (Font.Bold)
        style |= fsBold;
    if (Font.Italic)
        style |= fsItalic;
    if (Font.Underline)
        style |= fsUnderline;
    if (Font.StrikeOut)
        style |= fsStrikeOut;
    f->SetStyle(style);
    return f;
}

std::string TPlatformFontResolver::SelectedFace(const TFontInfo& Font)
{
    const auto f = MakeMyFont(Font);
    const std::string selected = f->SelectedFace();
    // The name maps onto an installed family: the platform selects the face that was asked for.
    return selected == f->Name() ? Font.Name : selected;
}

int TPlatformFontResolver::EmHeight(const TFontInfo& Font) { return MakeMyFont(Font)->EmPixels(); }
