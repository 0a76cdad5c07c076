/*
 * Turns the desktop's Qt system fonts into TFont values: both public functions fetch a QFont from
 * QFontDatabase and pass it to one helper that copies the family and size, and the caption font
 * also takes italic and bold.
 */
#include "platform/gui/SystemFonts.h"

#include <QFont>
#include <QFontDatabase>

namespace {

// Name and size of a desktop font, the name cut to Length characters unless Length is negative.
void TakeNameAndSize(TFont& Font, const QFont& Desktop, qsizetype Length)
{
    Font.SetName(FromQString(Length < 0 ? Desktop.family() : Desktop.family().left(Length)));
    // A pixel size is kept as a negative height; otherwise the point size is rounded, so 9.5
    // points becomes 10.
    if (Desktop.pixelSize() > 0)
        Font.SetHeight(-Desktop.pixelSize());
    else
        Font.SetSize(static_cast<int>(Desktop.pointSizeF() + 0.5));
}

} // namespace

TFont SystemCaptionFont()
{
    QFont q = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (q.family().isEmpty())
        q = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    TFont f;
    TakeNameAndSize(f, q, 32);
    TFontStyles style = 0;
    if (q.italic())
        style |= fsItalic;
    if (q.weight() > QFont::Medium)
        style |= fsBold;
    f.SetStyle(style);
    return f;
}

TFont SystemGeneralFont()
{
    TFont f;
    TakeNameAndSize(f, QFontDatabase::systemFont(QFontDatabase::GeneralFont), -1);
    return f;
}
