// Fonts, pens, brushes, rectangles and the colour and text conversions between the system and Qt.
#include "platform/gui/Graphics.h"

#include "platform/core/Cp1251.h"
#include "platform/core/PasString.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPalette>
#include <QRect>
#include <QScreen>
#include <QString>

#include <cmath>

// Calls OnChange with this object as the sender. The setters below call it only when a value
// really changes, but the assignment operators always call it, even on self-assignment.
void TGraphicsObject::Changed()
{
    if (OnChange)
        OnChange(this);
}

// Rounds the primary screen's vertical logical DPI, so 96.4 gives 96. It falls back to
// kScreenPixelsPerInch when there is no QGuiApplication, no screen, or the result is not positive.
int ScreenPixelsPerInch()
{
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const int ppi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 0;
    return ppi > 0 ? ppi : kScreenPixelsPerInch;
}

// Uses the same fallback pattern as ScreenPixelsPerInch: no application, no screen or a
// non-positive depth gives 24 bits.
int DisplayColorBits()
{
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const int depth = screen ? screen->depth() : 0;
    return depth > 0 ? depth : 24;
}

// ---- TFont ----

TFont::TFont() : height_(-MulDiv(8, ScreenPixelsPerInch(), 72)), pixelsPerInch_(ScreenPixelsPerInch()) {}

TFont::TFont(const TFont& other)
    : TGraphicsObject(),
      name_(other.name_),
      height_(other.height_),
      style_(other.style_),
      color_(other.color_),
      charset_(other.charset_),
      pitch_(other.pitch_),
      pixelsPerInch_(other.pixelsPerInch_)
{}

// The target keeps its own pixelsPerInch_, so only the height is rescaled. For example, height -11
// at 96 ppi assigned to a 600 ppi font becomes about -11*600/96 ≈ -69, which is still 8 points.
TFont& TFont::operator=(const TFont& other)
{
    if (this != &other) {
        name_ = other.name_;
        // The pixel height follows the size in points when the resolutions differ (a screen
        // font assigned to a printer canvas keeps its size in points).
        height_ = other.pixelsPerInch_ == pixelsPerInch_ ? other.height_
                                                         : MulDiv(other.height_, pixelsPerInch_, other.pixelsPerInch_);
        style_ = other.style_;
        color_ = other.color_;
        charset_ = other.charset_;
        pitch_ = other.pitch_;
    }
    Changed();
    return *this;
}

// An empty name is ignored, so SetName can never clear the face name.
void TFont::SetName(std::string_view name)
{
    if (!name.empty() && name != name_) {
        name_ = std::string(name);
        Changed();
    }
}

void TFont::SetHeight(int height)
{
    if (height != height_) {
        height_ = height;
        Changed();
    }
}

// Compares the family Qt actually resolved with the mapped family it was asked for, ignoring case.
// On a match it returns name_ itself, so "Arial" stays "Arial" while Liberation Sans draws it;
// otherwise it returns the substitute family converted to Windows-1251.
std::string TFont::SelectedFace() const
{
    const QFont q = ToQFont();
    const QString selected = QFontInfo(q).family();
    if (selected.compare(q.family(), Qt::CaseInsensitive) == 0)
        return name_;
    return cp1251::FromUtf8(selected.toStdString());
}

// Falls back to -height_ when Qt reports no pixel size.
int TFont::EmPixels() const
{
    const int h = QFontInfo(ToQFont()).pixelSize();
    return h > 0 ? h : -height_;
}

// Converts pixels back to points: height -11 at 96 ppi gives -MulDiv(-11, 72, 96), about 8.
int TFont::Size() const noexcept { return -MulDiv(height_, 72, pixelsPerInch_); }

// 8 points at 96 ppi is 8*96/72 ≈ 10.7 pixels, stored as a negative (em) height of about -11.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, pixelsPerInch_, 72)); }

void TFont::SetStyle(TFontStyles style)
{
    // Bits other than the four style flags are dropped before comparing, so they never count as a
    // change.
    style &= fsBold | fsItalic | fsUnderline | fsStrikeOut;
    if (style != style_) {
        style_ = style;
        Changed();
    }
}

void TFont::SetColor(TColor color)
{
    if (color != color_) {
        color_ = color;
        Changed();
    }
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset != charset_) {
        charset_ = charset;
        Changed();
    }
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch != pitch_) {
        pitch_ = pitch;
        Changed();
    }
}

// pixelsPerInch_ is not compared, so equal pixel heights at different resolutions count as the
// same face.
bool TFont::SameFace(const TFont& other) const noexcept
{
    return name_ == other.name_ && height_ == other.height_ && style_ == other.style_ && charset_ == other.charset_ &&
           pitch_ == other.pitch_;
}

namespace {

struct FamilyAlias {
    const char* name;
    const char* family;
};

// Matched case-insensitively by MapFontFamily; the first matching entry wins, and every target is
// one of the Liberation families.
constexpr FamilyAlias kFamilies[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"Small Fonts", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Georgia", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},
};

// Only this family forces fixed pitch in ToQFont, whatever the font's pitch_.
bool IsMonoFamily(std::string_view family) { return family == "Liberation Mono"; }

} // namespace

// Scans the table linearly; a name not in the table, including an empty one, is returned as given.
std::string MapFontFamily(std::string_view name)
{
    for (const FamilyAlias& alias : kFamilies)
        if (AnsiSameText(name, alias.name))
            return alias.family;
    return std::string(name);
}

// The style hint steers Qt's fallback towards a family of the same kind when the mapped family is
// missing.
QFont TFont::ToQFont() const
{
    std::string family = MapFontFamily(name_);
    QFont f(ToQString(family));
    f.setKerning(false); // text advances add up character by character, as the cell layouts expect
    if (pitch_ == fpFixed || IsMonoFamily(family)) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    } else if (family == "Liberation Serif") {
        f.setStyleHint(QFont::Serif);
    } else {
        f.setStyleHint(QFont::SansSerif);
    }
    f.setWeight(style_ & fsBold ? QFont::Bold : QFont::Normal);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    // A height of 0 means no size was set and uses 13 pixels.
    int px = 13;
    if (height_ < 0) {
        px = -height_;
    } else if (height_ > 0) {
        // A positive height is the cell (ascent + descent): find the em size that gives it.
        QFont probe = f;
        probe.setPixelSize(100);
        QFontMetricsF m(probe);
        double cell = m.ascent() + m.descent();
        // Measures the cell of the font at 100 px and scales. For example, a height of 16 with a
        // 115 px probe cell gives round(1600/115) = 14 px. If the cell measures 0, the height
        // itself is used.
        px = cell > 0 ? static_cast<int>(std::lround(height_ * 100.0 / cell)) : height_;
    }
    // Clamped so Qt is never given a pixel size below 1.
    f.setPixelSize(std::max(1, px));
    return f;
}

// ---- TPen ----

TPen::TPen(const TPen& other)
    : TGraphicsObject(), color_(other.color_), width_(other.width_), style_(other.style_), mode_(other.mode_)
{}

// Copies all four pen properties and fires OnChange unconditionally, like TFont's operator=.
TPen& TPen::operator=(const TPen& other)
{
    if (this != &other) {
        color_ = other.color_;
        width_ = other.width_;
        style_ = other.style_;
        mode_ = other.mode_;
    }
    Changed();
    return *this;
}

void TPen::SetColor(TColor color)
{
    if (color != color_) {
        color_ = color;
        Changed();
    }
}

void TPen::SetWidth(int width)
{
    // Negative widths are stored as 0.
    if (width < 0)
        width = 0;
    if (width != width_) {
        width_ = width;
        Changed();
    }
}

void TPen::SetStyle(TPenStyle style)
{
    if (style != style_) {
        style_ = style;
        Changed();
    }
}

void TPen::SetMode(TPenMode mode)
{
    if (mode != mode_) {
        mode_ = mode;
        Changed();
    }
}

// ---- TBrush ----

TBrush::TBrush(const TBrush& other)
    : TGraphicsObject(), color_(other.color_), style_(other.style_), bitmap_(other.bitmap_)
{}

TBrush& TBrush::operator=(const TBrush& other)
{
    if (this != &other) {
        color_ = other.color_;
        style_ = other.style_;
        bitmap_ = other.bitmap_;
    }
    Changed();
    return *this;
}

void TBrush::SetColor(TColor color)
{
    // The second clause lets re-setting the same colour revive a clear brush: colour clWhite with
    // bsClear, then SetColor(clWhite), makes the brush bsSolid and fires OnChange. Setting clNone
    // always makes the brush bsClear.
    if (color != color_ || (style_ == bsClear && color != clNone)) {
        color_ = color;
        if (color == clNone)
            style_ = bsClear;
        else if (style_ == bsClear)
            style_ = bsSolid;
        Changed();
    }
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style != style_) {
        style_ = style;
        Changed();
    }
}

void TBrush::SetBitmap(TBitmap* bitmap)
{
    // Only the pointer is compared and stored; the brush never frees the bitmap.
    if (bitmap != bitmap_) {
        bitmap_ = bitmap;
        Changed();
    }
}

// ---- colours ----

namespace {

constexpr QPalette::ColorRole kSysColorRoles[COLOR_ENDCOLORS + 1] = {
    QPalette::Button,          // COLOR_SCROLLBAR
    QPalette::Dark,            // COLOR_BACKGROUND (desktop)
    QPalette::Highlight,       // COLOR_ACTIVECAPTION
    QPalette::Mid,             // COLOR_INACTIVECAPTION
    QPalette::Window,          // COLOR_MENU
    QPalette::Base,            // COLOR_WINDOW
    QPalette::Shadow,          // COLOR_WINDOWFRAME
    QPalette::WindowText,      // COLOR_MENUTEXT
    QPalette::Text,            // COLOR_WINDOWTEXT
    QPalette::HighlightedText, // COLOR_CAPTIONTEXT
    QPalette::Window,          // COLOR_ACTIVEBORDER
    QPalette::Window,          // COLOR_INACTIVEBORDER
    QPalette::Mid,             // COLOR_APPWORKSPACE
    QPalette::Highlight,       // COLOR_HIGHLIGHT
    QPalette::HighlightedText, // COLOR_HIGHLIGHTTEXT
    QPalette::Button,          // COLOR_BTNFACE
    QPalette::Dark,            // COLOR_BTNSHADOW
    QPalette::PlaceholderText, // COLOR_GRAYTEXT
    QPalette::ButtonText,      // COLOR_BTNTEXT
    QPalette::Midlight,        // COLOR_INACTIVECAPTIONTEXT
    QPalette::Light,           // COLOR_BTNHIGHLIGHT
    QPalette::Shadow,          // COLOR_3DDKSHADOW
    QPalette::Midlight,        // COLOR_3DLIGHT
    QPalette::ToolTipText,     // COLOR_INFOTEXT
    QPalette::ToolTipBase,     // COLOR_INFOBK
};

// Set by the first LoadSystemColors call. ToQColor loads the table lazily once; later palette
// changes need an explicit LoadSystemColors.
bool systemColorsLoaded = false;

} // namespace

int SysColorRole(int index) noexcept
{
    // Out-of-range indexes fall back to the Window role instead of reading past the table.
    if (index < 0 || index > COLOR_ENDCOLORS)
        return QPalette::Window;
    return kSysColorRoles[index];
}

void LoadSystemColors(const QPalette& palette)
{
    // Reads the Active colour group only, one entry per index from 0 to COLOR_ENDCOLORS.
    for (int i = 0; i <= COLOR_ENDCOLORS; ++i)
        SetSysColor(i, FromQColor(palette.color(QPalette::Active, kSysColorRoles[i])));
    systemColorsLoaded = true;
}

void LoadSystemColors()
{
    // Without a QGuiApplication nothing is loaded and the flag stays false, so the next ToQColor
    // of a system colour tries again.
    if (qGuiApp)
        LoadSystemColors(QGuiApplication::palette());
}

QColor ToQColor(TColor color)
{
    // A negative TColor is a system colour whose low byte indexes the table. For example, low byte
    // 5 (COLOR_WINDOW) gives the palette's Base colour.
    if (color < 0) {
        if (!systemColorsLoaded)
            LoadSystemColors();
        color = GetSysColor(color & 0xFF);
    } else if (color == clNone) {
        return QColor(Qt::transparent);
    }
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Alpha is dropped, so Qt::transparent comes back as an opaque colour, not clNone.
TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// ---- Qt conversions ----

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Right and bottom are exclusive (left + width), unlike QRect::right(), which is one less.
TRect FromQRect(const QRect& r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QString ToQString(std::string_view cp1251Text)
{
    // Windows-1251 maps each byte to one UTF-16 unit, so the buffer is sized to the byte count and
    // filled completely by ToUtf16.
    QString text(static_cast<qsizetype>(cp1251Text.size()), Qt::Uninitialized);
    cp1251::ToUtf16(cp1251Text, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

std::string OneLineCaption(std::string_view caption, bool FirstLineOnly)
{
    std::string text;
    // Collecting stops once the text passes the limit (81 bytes), enough to know it must be cut. A
    // CR LF pair counts as one line break and becomes one blank.
    for (std::size_t i = 0; i < caption.size() && text.size() <= kOneLineCaptionLimit; ++i) {
        const char c = caption[i];
        if (c != '\r' && c != '\n') {
            text += c;
            continue;
        }
        if (FirstLineOnly)
            break;
        if (c == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n')
            ++i;
        text += ' ';
    }
    if (text.size() <= kOneLineCaptionLimit)
        return text;
    text.resize(kOneLineCaptionLimit);
    // A lone "&" left at the end would mark the ellipsis as the item's letter.
    const std::size_t amps = text.size() - text.find_last_not_of('&') - 1;
    if (amps % 2 == 1)
        text.pop_back();
    return text + '\x85';
}

QString ToOneLineQString(std::string_view cp1251Text) { return ToQString(OneLineCaption(cp1251Text, true)); }

std::string FromQString(const QString& text)
{
    // Passes the QString's UTF-16 buffer as a view, so nothing is copied before conversion.
    return cp1251::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

QString PathToQString(std::string_view path)
{
    // QFile::decodeName uses the local file-name encoding, so the bytes come back unchanged
    // through PathFromQString.
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQString(const QString& path) { return QFile::encodeName(path).toStdString(); }
