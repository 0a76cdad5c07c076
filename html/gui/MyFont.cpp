// Fonts of the viewer on the platform: TMyFont (a font with the background colour of its text) made
// from a font description, and the font resolver that answers face and em-height questions.
#include "html/gui/MyFont.h"

#include <QFont>
#include <QFontInfo>

#include "platform/core/Cp1251.h"

void TMyFont::Assign(const TMyFont& Other)
{
    BGColor = Other.BGColor;
    TFont::Assign(Other);
}

std::unique_ptr<TMyFont> MakeMyFont(const TFontSpec& Spec)
{
    auto f = std::make_unique<TMyFont>();
    f->BGColor = Spec.BGColor;
    if (!Spec.Name.empty())
        f->SetName(Spec.Name);
    f->SetSize(Spec.Size);
    f->SetColor(Spec.Color);
    f->SetCharset(Spec.Charset);
    TFontStyles style = 0;
    if (Spec.Bold)
        style |= fsBold;
    if (Spec.Italic)
        style |= fsItalic;
    if (Spec.Underline)
        style |= fsUnderline;
    if (Spec.StrikeOut)
        style |= fsStrikeOut;
    f->SetStyle(style);
    return f;
}

std::string TPlatformFontResolver::SelectedFace(const TFontSpec& Font)
{
    const auto f = MakeMyFont(Font);
    const QFont q = f->ToQFont();
    const QString selected = QFontInfo(q).family();
    // The name maps onto an installed family: the platform selects the face that was asked for.
    if (selected.compare(q.family(), Qt::CaseInsensitive) == 0)
        return Font.Name;
    return cp1251::FromUtf8(selected.toStdString());
}

int TPlatformFontResolver::EmHeight(const TFontSpec& Font)
{
    const auto f = MakeMyFont(Font);
    const int h = QFontInfo(f->ToQFont()).pixelSize();
    return h > 0 ? h : -f->Height();
}
