// Drawing objects of the class library: points and rectangles, fonts, pens, brushes and the canvas.
#pragma once

#include "platform/core/Colors.h"
#include "platform/core/FontStyle.h"
#include "platform/core/Geometry.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QColor;
class QFont;
class QImage;
class QPainter;
class QPaintDevice;
class QPalette;
class QPicture;
class QRect;
class QRegion;
class QString;

// ---- fonts, pens, brushes ----

enum TFontPitch { fpDefault, fpVariable, fpFixed };

using TFontCharset = std::uint8_t;
enum : TFontCharset {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
    SYMBOL_CHARSET = 2,
    SHIFTJIS_CHARSET = 128,
    HANGEUL_CHARSET = 129,
    GB2312_CHARSET = 134,
    CHINESEBIG5_CHARSET = 136,
    OEM_CHARSET = 255,
    JOHAB_CHARSET = 130,
    HEBREW_CHARSET = 177,
    ARABIC_CHARSET = 178,
    GREEK_CHARSET = 161,
    TURKISH_CHARSET = 162,
    VIETNAMESE_CHARSET = 163,
    THAI_CHARSET = 222,
    EASTEUROPE_CHARSET = 238,
    RUSSIAN_CHARSET = 204,
    MAC_CHARSET = 77,
    BALTIC_CHARSET = 186
};

// Base of fonts, pens and brushes: OnChange fires after every change of a property.
class TGraphicsObject : public TObject {
public:
    TNotifyEvent OnChange;

protected:
    void Changed();
};

// Pixels per inch of a screen when none can be asked (before the application starts).
constexpr int kScreenPixelsPerInch = 96;
// The facts of the (primary) screen: its logical pixels per inch, with which sizes in points convert to
// pixel heights, and its colour depth in bits per pixel. Without a screen: 96 and 24.
int ScreenPixelsPerInch();
int DisplayColorBits();

class TFont : public TGraphicsObject {
public:
    // 8 points at the screen's resolution.
    TFont();
    TFont(const TFont& other);
    TFont& operator=(const TFont& other); // copies the values and fires OnChange (as Assign)

    void Assign(const TFont& other) { *this = other; }

    const std::string& Name() const noexcept { return name_; }
    void SetName(std::string_view name);
    // Height in pixels: negative = character height (the em), positive = cell height.
    int Height() const noexcept { return height_; }
    void SetHeight(int height);
    // Size in points, derived from Height and PixelsPerInch.
    int Size() const noexcept;
    void SetSize(int points);
    TFontStyles Style() const noexcept { return style_; }
    void SetStyle(TFontStyles style);
    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color);
    TFontCharset Charset() const noexcept { return charset_; }
    void SetCharset(TFontCharset charset);
    TFontPitch Pitch() const noexcept { return pitch_; }
    void SetPitch(TFontPitch pitch);
    int PixelsPerInch() const noexcept { return pixelsPerInch_; }
    // Changes the resolution that Size refers to; the pixel height is kept.
    void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi > 0 ? ppi : kScreenPixelsPerInch; }

    // The Qt font that draws this font: the metric-compatible free family, pixel size from Height.
    QFont ToQFont() const;
    // The face the platform selects: Name when the family it maps to is installed, else the
    // installed family taken in its place.
    std::string SelectedFace() const;
    // The em height in pixels the platform draws this font with.
    int EmPixels() const;
    // Equal look (everything except Color and OnChange).
    bool SameFace(const TFont& other) const noexcept;

private:
    std::string name_ = "MS Sans Serif";
    int height_ = -11;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TFontPitch pitch_ = fpDefault;
    int pixelsPerInch_ = kScreenPixelsPerInch;
};

// Maps a font family name the settings use onto the family installed here ("Courier New" →
// "Liberation Mono"); unknown names come back unchanged.
std::string MapFontFamily(std::string_view name);

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    TPen(const TPen& other);
    TPen& operator=(const TPen& other);
    void Assign(const TPen& other) { *this = other; }

    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color);
    int Width() const noexcept { return width_; }
    void SetWidth(int width);
    TPenStyle Style() const noexcept { return style_; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const noexcept { return mode_; }
    void SetMode(TPenMode mode);

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBitmap;

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    TBrush(const TBrush& other);
    TBrush& operator=(const TBrush& other);
    void Assign(const TBrush& other) { *this = other; }

    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color); // a colour other than clNone makes a clear brush solid again
    TBrushStyle Style() const noexcept { return style_; }
    void SetStyle(TBrushStyle style);
    // A pattern bitmap (8x8 is usual) that fills instead of the colour; not owned, may be null.
    TBitmap* Bitmap() const noexcept { return bitmap_; }
    void SetBitmap(TBitmap* bitmap);

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
    TBitmap* bitmap_ = nullptr;
};

// Colour conversion for Qt: a system colour is looked up in the current palette.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
// The palette role that stands for a system colour index (COLOR_WINDOW → QPalette::Base, ...).
int SysColorRole(int index) noexcept; // a QPalette::ColorRole value
// Fills the system colour table of Colors.h from a palette (the application's by default).
void LoadSystemColors();
void LoadSystemColors(const QPalette& palette);

// ---- the canvas: device-context state and drawing ----

// Text output options and alignment flags, background modes, raster operations, device caps.
enum : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum : unsigned {
    TA_NOUPDATECP = 0,
    TA_UPDATECP = 1,
    TA_LEFT = 0,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_TOP = 0,
    TA_BOTTOM = 8,
    TA_BASELINE = 24
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : std::uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
    SRCERASE = 0x00440328,
    NOTSRCCOPY = 0x00330008,
    NOTSRCERASE = 0x001100A6,
    MERGEPAINT = 0x00BB0226,
    DSTINVERT = 0x00550009,
    PATCOPY = 0x00F00021,
    PATINVERT = 0x005A0049,
    BLACKNESS = 0x00000042,
    WHITENESS = 0x00FF0062
};
enum : int {
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    PLANES = 14,
    NUMCOLORS = 24,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
    PHYSICALWIDTH = 110,
    PHYSICALHEIGHT = 111,
    PHYSICALOFFSETX = 112,
    PHYSICALOFFSETY = 113
};
// Edge kinds and sides of DrawEdge.
enum : unsigned {
    BDR_RAISEDOUTER = 1,
    BDR_SUNKENOUTER = 2,
    BDR_RAISEDINNER = 4,
    BDR_SUNKENINNER = 8,
    EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
    EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
    EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
    EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
    BF_LEFT = 1,
    BF_TOP = 2,
    BF_RIGHT = 4,
    BF_BOTTOM = 8,
    BF_RECT = 15,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
    BF_ADJUST = 0x2000,
    BF_MIDDLE = 0x800,
    BF_SOFT = 0x1000
};
enum TMapMode { MM_TEXT = 1, MM_ANISOTROPIC = 8 };

// Text metrics of the selected font (the fields the system reads).
struct TTextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 400;
    int tmOverhang = 0;
    bool tmItalic = false;
    bool tmUnderlined = false;
    bool tmStruckOut = false;
    std::uint8_t tmPitchAndFamily = 0; // TMPF_FIXED_PITCH set means a variable pitch, as on the platform
    std::uint8_t tmCharSet = 0;
};
enum : std::uint8_t { TMPF_FIXED_PITCH = 1, TMPF_VECTOR = 2, TMPF_TRUETYPE = 4 };

struct TABC {
    int abcA = 0;
    unsigned abcB = 0;
    int abcC = 0;
};

class TGraphic;
class TRegion;

// Text metrics that stand in for the platform fonts on a canvas that is given them, so that layout
// measures with fixed figures (tests and benchmarks): the advance of each byte and the vertical
// metrics of a font.
class TTextMetricsSource {
public:
    virtual ~TTextMetricsSource() = default;
    virtual int Advance(const TFont& Font, unsigned char C) = 0;
    virtual void VerticalMetrics(const TFont& Font, int& Ascent, int& Descent, int& ExternalLeading) = 0;
};

// Every byte Advance pixels wide, text Height pixels high with Descent below the baseline, for a
// font of 12 points; other sizes scale (rounded, at least 1).
class TFixedTextMetrics final : public TTextMetricsSource {
public:
    TFixedTextMetrics(int Advance = 8, int Height = 16, int Descent = 4) noexcept
        : advance_(Advance), height_(Height), descent_(Descent)
    {}
    int Advance(const TFont& Font, unsigned char C) override;
    void VerticalMetrics(const TFont& Font, int& Ascent, int& Descent, int& ExternalLeading) override;

private:
    int advance_, height_, descent_;
};

// A canvas draws onto a paint device through QPainter. It keeps the device-context state itself
// (colours, modes, clip, origins, saved states) and applies it to the painter for every call, so a
// bitmap's painter can be closed for direct pixel access and reopened without losing state.
//
// Two sets of calls: the class-library calls (TextOut, TextRect, FillRect, Rectangle ...) first
// apply a changed Font (text colour) and Brush (background colour and mode), as selecting them into
// a device context does; the device-context calls (ExtTextOut, SetTextColor, SetBkMode ...) use the
// state as it stands. Text is Windows-1251 bytes.
class TCanvas : public TObject {
public:
    TCanvas();
    // A canvas on a device it opens a painter on when it draws (bitmap, picture, printer page).
    explicit TCanvas(QPaintDevice* device);
    ~TCanvas() override;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // Drawing through a painter that someone else opened (a widget's paint event). The state is
    // kept; the clip of the paint event is the starting clip rectangle.
    void BeginPaint(QPainter* painter, const TRect& updateRect);
    void EndPaint();
    // Points the canvas at another device (closes an open painter first).
    void SetDevice(QPaintDevice* device);
    QPaintDevice* Device() const noexcept;
    // The device that answers GetDeviceCaps while the canvas has no device of its own, or while it
    // records for another one (a printer's canvas between documents, a metafile canvas).
    void SetReferenceDevice(QPaintDevice* device) noexcept;
    QPaintDevice* ReferenceDevice() const noexcept;
    // Closes a painter the canvas opened itself (before the device's pixels are touched directly).
    void ReleasePainter();
    // The painter with the canvas state applied (opened on demand); null without a device.
    QPainter* Painter();
    bool HandleAllocated() const noexcept;

    // The selected objects. Their OnChange events belong to the canvas (it tracks what to reselect).
    TFont* Font() noexcept;
    TPen* Pen() noexcept;
    TBrush* Brush() noexcept;
    void SetFont(const TFont& font) { Font()->Assign(font); }
    void SetPen(const TPen& pen) { Pen()->Assign(pen); }
    void SetBrush(const TBrush& brush) { Brush()->Assign(brush); }

    TPoint PenPos() const noexcept;
    void SetPenPos(TPoint p) noexcept;
    void MoveTo(int x, int y);
    void LineTo(int x, int y); // the end point is not drawn
    void Polyline(const TPoint* points, int count);
    void Polygon(const TPoint* points, int count);
    void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), static_cast<int>(points.size())); }
    void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), static_cast<int>(points.size())); }
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);      // with the brush
    void FrameRect(const TRect& r);     // one-pixel frame in the brush colour
    void DrawFocusRect(const TRect& r); // dotted frame, inverting (a second call removes it)
    void InvertRect(const TRect& r);
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    void TextOut(int x, int y, std::string_view text);
    void TextRect(const TRect& r, int x, int y, std::string_view text); // clipped to r, opaque unless bsClear
    int TextWidth(std::string_view text);
    int TextHeight(std::string_view text);
    TSize TextExtent(std::string_view text);

    void Draw(int x, int y, TGraphic* graphic);
    void StretchDraw(const TRect& r, TGraphic* graphic);
    // Draws picture stretched into r, keeping the destination where mask (a picture of the same
    // size, usually monochrome) is white. Screens, bitmaps, printers and metafiles draw it alike; a
    // monochrome canvas is left unchanged.
    void StretchDrawMasked(const TRect& r, TBitmap& picture, TBitmap& mask);
    // Copies a part of another canvas with CopyMode (a raster operation, SRCCOPY by default).
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
    std::uint32_t CopyMode() const noexcept;
    void SetCopyMode(std::uint32_t rop) noexcept;

    // ---- device-context calls ----
    TColor SetTextColor(TColor color); // return the previous value
    TColor GetTextColor() const noexcept;
    TColor SetBkColor(TColor color);
    TColor GetBkColor() const noexcept;
    int SetBkMode(int mode);
    int GetBkMode() const noexcept;
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const noexcept;
    int SetTextCharacterExtra(int extra);
    // Text at (x, y); rect may be null. With dx, character i advances dx[i] pixels.
    bool ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::string_view text, const int* dx = nullptr);
    TSize GetTextExtentPoint(std::string_view text);
    // The extent of text; fit (when not null) receives how many characters fit into maxExtent and
    // dx (when not null, text.size() entries) the extent up to and including each character.
    TSize GetTextExtentExPoint(std::string_view text, int maxExtent, int* fit, int* dx);
    TTextMetric GetTextMetrics();
    // The same without the widest character's width (tmMaxCharWidth is 0): finding it measures every
    // character of the code page in the font, which the heights and the average width do not need.
    TTextMetric GetTextMetricsWithoutWidest();
    int GetCharWidth(unsigned char c);
    TABC GetCharABCWidths(unsigned char c);
    int GetDeviceCaps(int index);

    // Saved states: SaveDC returns the level; RestoreDC(-1) restores the last, RestoreDC(n) level n.
    int SaveDC();
    bool RestoreDC(int level);

    // Clip region in device coordinates; null removes it.
    void SelectClipRgn(const TRegion* region);
    void IntersectClipRect(int left, int top, int right, int bottom); // logical coordinates
    void ExcludeClipRect(int left, int top, int right, int bottom);
    // The bounds of the drawable area in logical coordinates (paint-event rectangle, clip, device).
    TRect ClipRect();

    // Coordinate mapping: device = (logical - window origin) * viewport ext / window ext + viewport origin.
    TPoint SetWindowOrg(int x, int y);
    TPoint SetViewportOrg(int x, int y);
    TPoint WindowOrg() const noexcept;
    TPoint ViewportOrg() const noexcept;
    int SetMapMode(int mode);
    void SetWindowExt(int cx, int cy);
    void SetViewportExt(int cx, int cy);

    // Region painting.
    void FillRgn(const TRegion& region, const TBrush& brush);
    void FrameRgn(const TRegion& region, const TBrush& brush, int width, int height);

    // Raster copies between canvases (images hold the pixels; monochrome sources use this
    // canvas's text and background colours, monochrome targets take the source's background colour as white).
    bool BitBlt(int x, int y, int w, int h, TCanvas* source, int sx, int sy, std::uint32_t rop);
    bool StretchBlt(int x, int y, int w, int h, TCanvas* source, int sx, int sy, int sw, int sh, std::uint32_t rop);
    bool PatBlt(int x, int y, int w, int h, std::uint32_t rop); // fills with the brush (PATCOPY), or DSTINVERT etc.

    // 3D edges: DrawEdge as on the platform; Frame3D draws `width` rings and shrinks r.
    bool DrawEdge(TRect& r, unsigned edge, unsigned flags);
    void Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width);

    // Kept for callers that lock a canvas while drawing from several places; single-threaded here.
    void Lock() noexcept { ++lockCount_; }
    void Unlock() noexcept { --lockCount_; }
    int LockCount() const noexcept { return lockCount_; }

    // Measures text through Source instead of the platform fonts (null: the fonts again). Drawing
    // still uses the fonts. The source is not owned.
    void SetMetricsSource(TTextMetricsSource* Source) noexcept;
    TTextMetricsSource* MetricsSource() const noexcept;

    // The image behind a bitmap canvas (null for other devices).
    QImage* Image() noexcept;
    // Monochrome device (one bit per pixel).
    bool Monochrome() noexcept;

protected:
    // Called before anything is drawn, whatever the call; a canvas that may not draw now raises here.
    virtual void Changing() {}

private:
    struct State;
    friend class TBitmap;
    friend class TScreenCanvas;
    void Realize(bool font, bool brush);
    QPainter* Prepare(bool usePen, bool useBrush);
    bool Blit(int x, int y, int w, int h, TCanvas* source, int sx, int sy, int sw, int sh, std::uint32_t rop);
    std::unique_ptr<State> s_;
    int lockCount_ = 0;
};

// The screen's device context: measures text as the screen does and answers GetDeviceCaps with the
// display's facts (its real pixels per inch, size and colour depth). What is drawn on it is not shown.
class TScreenCanvas : public TCanvas {
public:
    TScreenCanvas();
    ~TScreenCanvas() override;

private:
    std::unique_ptr<QImage> surface_;
};

// Base of pictures a canvas can draw (bitmaps, metafiles).
class TGraphic : public TObject {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() == 0 || Height() == 0; }
    // Draws the picture scaled into r on the canvas.
    virtual void DrawOn(TCanvas& canvas, const TRect& r) = 0;
    bool Transparent() const noexcept { return transparent_; }
    virtual void SetTransparent(bool on) { transparent_ = on; }
    TNotifyEvent OnChange;

protected:
    bool transparent_ = false;
};

// Conversions for code that talks to Qt directly.
QRect ToQRect(const TRect& r);
TRect FromQRect(const QRect& r);
QString ToQString(std::string_view cp1251Text);
// What a control that shows one line of caption shows of a caption of several lines (a translation): with
// FirstLineOnly, for entries that share one row (a menu bar, tabs, a tool bar), the first line; otherwise
// (the items of a drop-down menu) the lines joined by blanks. Past kOneLineCaptionLimit characters either
// is cut and ends in an ellipsis.
inline constexpr std::size_t kOneLineCaptionLimit = 80;
std::string OneLineCaption(std::string_view caption, bool FirstLineOnly);
// A tab's or a tool button's caption for Qt: OneLineCaption's first line.
QString ToOneLineQString(std::string_view cp1251Text);
std::string FromQString(const QString& text);
// File names are the bytes the system uses, not 8-bit text: these carry them to and from Qt unchanged.
QString PathToQString(std::string_view path);
std::string PathFromQString(const QString& path);
