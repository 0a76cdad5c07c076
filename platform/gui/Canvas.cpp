// TCanvas on QPainter: device-context state, shapes, text with per-cell advances, raster copies.
#include "platform/gui/Graphics.h"

#include "platform/gui/Bitmap.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/Regions.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <QScreen>

#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// Measurements of one font, shared by every canvas that selects it. Every character has a
// whole-pixel advance, so measured and drawn widths agree to the pixel.
struct FontInfo {
    // The face built from the TFont; the per-character fallback drawing, the underline and
    // strike-out metrics and the QFontMetricsF below all use it.
    QFont font;
    // Glyph source for the glyph-run path of ExtTextOut. When it is invalid, text falls back to
    // per-character drawText and MaxCharWidth stops checking glyph support.
    QRawFont raw;
    // Rounded to whole pixels from QFontMetricsF, or taken as given from a metrics source. ascent
    // + descent is the cell height that text measurement reports.
    int ascent = 0;
    int descent = 0;
    // Used only for the internal leading in GetTextMetricsWithoutWidest (height minus this,
    // clamped at 0). A metrics source sets it to ascent + descent, so that leading comes out 0.
    int pixelSize = 0;
    int aveCharWidth = 0;
    // The widest character the face draws, found when first asked for (-1 until then): it measures every
    // character of the code page.
    int maxCharWidth = -1;
    int externalLeading = 0;
    bool fixedPitch = false;
    // Whole-pixel advance per byte, valid only where the matching known entry is true.
    std::array<int, 256> advance{};
    std::array<bool, 256> known{};
    std::unique_ptr<QFontMetricsF> metrics;

    // Measures byte c the first time it is asked for. The byte goes through ToQString (the
    // code-page conversion), and the advance of the resulting character is rounded to the nearest
    // pixel (6.6 becomes 7). Later calls return the cached value, so measuring and drawing always
    // use the same integer widths.
    int Advance(unsigned char c)
    {
        if (!known[c]) {
            QString s = ToQString(std::string_view(reinterpret_cast<const char*>(&c), 1));
            advance[c] = static_cast<int>(std::lround(metrics->horizontalAdvance(s.at(0))));
            known[c] = true;
        }
        return advance[c];
    }

    // The widest the face itself draws of the characters text here can hold (the code page's), so a
    // fixed-pitch face with a few wider glyphs of other scripts still counts as fixed pitch.
    int MaxCharWidth()
    {
        // The scan below runs at most once per FontInfo; after that the stored width is returned.
        if (maxCharWidth >= 0)
            return maxCharWidth;
        int widest = 0;
        // Bytes below 32 are control codes and are never measured here.
        for (int c = 32; c < 256; ++c) {
            const QString s = ToQString(std::string(1, static_cast<char>(c)));
            // A byte counts only if it converts to exactly one printable character that is not the
            // replacement character, that is, one the code page actually maps.
            const bool shown = s.size() == 1 && s.at(0).isPrint() && s.at(0) != QChar::ReplacementCharacter;
            if (shown && (!raw.isValid() || raw.supportsCharacter(s.at(0))))
                widest = std::max(widest, Advance(static_cast<unsigned char>(c)));
        }
        // If no byte qualified (or all measured 0), the platform's own maximum width is used
        // instead, rounded.
        maxCharWidth = widest > 0 ? widest : static_cast<int>(std::lround(metrics->maxWidth()));
        return maxCharWidth;
    }
};

// Cache key from name, height, style and pitch. Fonts that differ only in other attributes, such
// as colour, share one entry, which suits these measurements because colour does not change them.
std::string FontKey(const TFont& f)
{
    return f.Name() + '|' + std::to_string(f.Height()) + '|' + std::to_string(f.Style()) + '|' +
           std::to_string(static_cast<int>(f.Pitch()));
}

std::shared_ptr<FontInfo> LookupFont(const TFont& f)
{
    // Function-local static, so one cache serves every canvas in the process.
    static std::unordered_map<std::string, std::shared_ptr<FontInfo>> cache;
    std::string key = FontKey(f);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    // Past 256 entries the whole map is dropped before the new entry is added. Canvases that
    // already hold a FontInfo keep it alive through their shared_ptr.
    if (cache.size() > 256)
        cache.clear();
    auto info = std::make_shared<FontInfo>();
    info->font = f.ToQFont();
    // The metrics must be built after the font is assigned, because they measure info->font.
    info->metrics = std::make_unique<QFontMetricsF>(info->font);
    info->raw = QRawFont::fromFont(info->font);
    info->ascent = static_cast<int>(std::lround(info->metrics->ascent()));
    info->descent = static_cast<int>(std::lround(info->metrics->descent()));
    info->pixelSize = info->font.pixelSize();
    // "x" gives the average width; the widest is found when first asked for (MaxCharWidth).
    info->aveCharWidth = info->Advance('x');
    info->externalLeading = std::max(0, static_cast<int>(std::lround(info->metrics->leading())));
    // QFontInfo reports the pitch of the face actually matched, not the pitch that was requested.
    info->fixedPitch = QFontInfo(info->font).fixedPitch();
    cache.emplace(key, info);
    return info;
}

// A font measured by a metrics source: every advance known at once, no platform metrics consulted.
std::shared_ptr<FontInfo> FixedFont(const TFont& f, TTextMetricsSource& source)
{
    // Not cached: each call builds a fresh FontInfo. State::Font keeps it until the font or the
    // metrics source changes.
    auto info = std::make_shared<FontInfo>();
    info->font = f.ToQFont();
    info->metrics = std::make_unique<QFontMetricsF>(info->font);
    // The source fills ascent, descent and external leading through references.
    source.VerticalMetrics(f, info->ascent, info->descent, info->externalLeading);
    info->pixelSize = info->ascent + info->descent;
    int widest = 0;
    // Unlike MaxCharWidth, all 256 bytes are taken, control codes included, so the widest width
    // covers every byte the source reports.
    for (int c = 0; c < 256; ++c) {
        info->advance[static_cast<std::size_t>(c)] = source.Advance(f, static_cast<unsigned char>(c));
        info->known[static_cast<std::size_t>(c)] = true;
        widest = std::max(widest, info->advance[static_cast<std::size_t>(c)]);
    }
    info->aveCharWidth = info->advance['x'];
    info->maxCharWidth = widest;
    return info;
}

// Only QImage devices give pixel access. Every other device type yields null, which turns off
// Pixel, Monochrome, pattern tiles and use as a blit source.
QImage* AsImage(QPaintDevice* device)
{
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

// Any pen style not listed, solid included, draws as a solid line.
Qt::PenStyle ToQPenStyle(TPenStyle style)
{
    switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Any brush style not listed, solid included, fills solid.
Qt::BrushStyle ToQBrushStyle(TBrushStyle style)
{
    switch (style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
    }
}

// The composition that stands for a raster operation of a copy (source S, destination D).
std::optional<QPainter::CompositionMode> RopComposition(std::uint32_t rop)
{
    // SRCCOPY uses plain SourceOver, so copies work even on engines without raster operations. Any
    // rop not listed yields nullopt, which makes Blit fail.
    switch (rop) {
    case SRCCOPY: return QPainter::CompositionMode_SourceOver; // sources are opaque
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE: return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    case NOTSRCERASE: return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT: return QPainter::RasterOp_NotSourceOrDestination;
    default: return std::nullopt;
    }
}

} // namespace

// Everything a device context holds, plus the painter that applies it.
struct TCanvas::State {
    // Target of all drawing; the canvas does not own it. Painter() opens its own QPainter on it
    // when no external painter is set.
    QPaintDevice* device = nullptr;
    // Device for capability queries only; when null, ReferenceDevice falls back to device.
    QPaintDevice* reference = nullptr;
    // Painter supplied by BeginPaint. It belongs to the caller, and ReleasePainter never ends it.
    QPainter* external = nullptr;
    // Painter opened on device by Painter(). ReleasePainter ends it, and so does the destructor.
    std::unique_ptr<QPainter> own;
    QImage indexedScratch; // an 8-bit image is painted through a 32-bit copy
    // True while own paints indexedScratch; ReleasePainter then converts the scratch back into the
    // indexed target.
    bool paintingScratch = false;
    // World transform the external painter had at BeginPaint. The logical mapping is layered on
    // top of it, and EndPaint puts it back.
    QTransform base;
    bool screen = false; // a screen context: device capabilities are the display's
    // Clip the external painter had at BeginPaint. It is intersected with the canvas clip and
    // restored by EndPaint.
    std::optional<QRegion> baseClip;
    // Rectangle being repainted, set by BeginPaint; it only narrows ClipRect.
    std::optional<TRect> updateRect;
    // Cleared by every change to mapping, clip or painter; the next Painter() call then reapplies
    // the transform and clip.
    bool geometryApplied = false;

    TFont font;
    TPen pen;
    TBrush brush;
    // Set by the OnChange hooks and cleared by Realize, which copies the font colour into the text
    // colour.
    bool fontDirty = true;
    bool brushDirty = true;
    // Lazily resolved measurements for font. Dropped when the font changes or a metrics source is
    // set.
    std::shared_ptr<FontInfo> fontInfo;
    // Optional, not owned. When set, all measurements come from it through FixedFont.
    TTextMetricsSource* metricsSource = nullptr;

    // The settings SaveDC and RestoreDC carry, together with font, pen and brush.
    struct Dc {
        TColor textColor = clBlack;
        TColor bkColor = clWhite;
        int bkMode = OPAQUE;
        unsigned textAlign = TA_LEFT | TA_TOP;
        int charExtra = 0;
        TPoint penPos;
        std::optional<QRegion> clip; // device coordinates (those of the painter before the mapping)
        TPoint windowOrg;
        TPoint viewportOrg;
        int mapMode = MM_TEXT;
        TSize windowExt{1, 1};
        TSize viewportExt{1, 1};
    } dc;
    // Rop that CopyRect uses. It lies outside Dc, so SaveDC and RestoreDC leave it alone.
    std::uint32_t copyMode = SRCCOPY;

    struct Saved {
        TFont font;
        TPen pen;
        TBrush brush;
        Dc dc;
    };
    // Stack for SaveDC; entry i is saved level i + 1.
    std::vector<Saved> saved;

    // Resolves the font on first use, either through the metrics source or through the shared
    // cache.
    FontInfo& Font()
    {
        if (!fontInfo)
            fontInfo = metricsSource ? FixedFont(font, *metricsSource) : LookupFont(font);
        return *fontInfo;
    }

    // Logical to painter coordinates: subtract the window origin, scale by viewport/window extents
    // (anisotropic mode only), then add the viewport origin. Example: window origin (10,0),
    // extents 100 to 200, viewport origin (5,0): x 60 becomes 50, then 100, then 105.
    QTransform Mapping() const
    {
        QTransform m = QTransform::fromTranslate(-dc.windowOrg.X, -dc.windowOrg.Y);
        // MM_TEXT ignores the extents. A zero window extent skips the scale instead of dividing by
        // zero.
        if (dc.mapMode == MM_ANISOTROPIC && dc.windowExt.cx != 0 && dc.windowExt.cy != 0)
            m *= QTransform::fromScale(static_cast<double>(dc.viewportExt.cx) / dc.windowExt.cx,
                                       static_cast<double>(dc.viewportExt.cy) / dc.windowExt.cy);
        m *= QTransform::fromTranslate(dc.viewportOrg.X, dc.viewportOrg.Y);
        return m;
    }
    // Logical to device pixels (for direct pixel access and device-space clips).
    QTransform ToDevice() const { return Mapping() * base; }

    // Whole device in device pixels; empty when there is no device.
    QRect DeviceRect() const
    {
        if (!device)
            return QRect();
        return QRect(0, 0, device->width(), device->height());
    }
};

// Hooks font and brush changes. A font change also drops the cached measurements, so the next text
// call measures again. A brush change only marks the brush for Realize.
TCanvas::TCanvas() : s_(std::make_unique<State>())
{
    s_->font.OnChange = [this](TObject*) {
        s_->fontDirty = true;
        s_->fontInfo.reset();
    };
    s_->brush.OnChange = [this](TObject*) { s_->brushDirty = true; };
}

TCanvas::TCanvas(QPaintDevice* device) : TCanvas() { s_->device = device; }

// Dropping fontInfo makes the next measurement use the new source, or platform metrics when Source
// is null.
void TCanvas::SetMetricsSource(TTextMetricsSource* Source) noexcept
{
    s_->metricsSource = Source;
    s_->fontInfo.reset();
}

TTextMetricsSource* TCanvas::MetricsSource() const noexcept { return s_->metricsSource; }

namespace {
// Scales a value given for 12 points to the font's point size, rounding halves up, with a minimum
// of 1. Negative sizes count by magnitude and 0 counts as 1. Example: 7 at 10 pt gives (70 + 6) /
// 12 = 6.
int ScaleByPoints(int Value, const TFont& Font)
{
    const int points = std::max(1, std::abs(Font.Size()));
    return std::max(1, static_cast<int>((static_cast<long long>(Value) * points + 6) / 12));
}
} // namespace

// Every byte gets the same advance, so text measured through this source is fixed pitch.
int TFixedTextMetrics::Advance(const TFont& Font, unsigned char /*C*/) { return ScaleByPoints(advance_, Font); }

void TFixedTextMetrics::VerticalMetrics(const TFont& Font, int& Ascent, int& Descent, int& ExternalLeading)
{
    // Example: height 16 and descent 4 at 9 pt give h = 12, descent 3, ascent 9. Descent is capped
    // at h - 1, so ascent is always at least 1.
    const int h = ScaleByPoints(height_, Font);
    Descent = std::min(h - 1, ScaleByPoints(descent_, Font));
    Ascent = h - Descent;
    ExternalLeading = 0;
}

// Ends and writes back only the canvas's own painter; an external painter stays with its caller.
TCanvas::~TCanvas() { ReleasePainter(); }

// Drops any own painter (writing back an indexed scratch), then adopts the caller's painter. Its
// transform and clip are recorded so the canvas mapping and clip stack on top of them and EndPaint
// can restore them. The Dc settings carry over between paints.
void TCanvas::BeginPaint(QPainter* painter, const TRect& updateRect)
{
    ReleasePainter();
    s_->external = painter;
    s_->device = painter ? painter->device() : nullptr;
    s_->base = painter ? painter->worldTransform() : QTransform();
    s_->baseClip.reset();
    if (painter && painter->hasClipping())
        s_->baseClip = painter->clipRegion();
    s_->updateRect = updateRect;
    s_->geometryApplied = false;
}

// Gives the external painter back with its original transform and clip, but does not end it.
// Afterwards the device is null, so drawing does nothing until SetDevice or BeginPaint.
void TCanvas::EndPaint()
{
    if (s_->external) {
        s_->external->setWorldTransform(s_->base);
        if (s_->baseClip)
            s_->external->setClipRegion(*s_->baseClip);
        else
            s_->external->setClipping(false);
    }
    s_->external = nullptr;
    s_->device = nullptr;
    s_->updateRect.reset();
    s_->baseClip.reset();
    s_->base = QTransform();
}

// Switches to painting through an own painter, opened lazily on the next draw. Forgetting the
// external painter here does not restore its state; EndPaint is what does that.
void TCanvas::SetDevice(QPaintDevice* device)
{
    ReleasePainter();
    s_->external = nullptr;
    s_->device = device;
    s_->base = QTransform();
    s_->baseClip.reset();
    s_->updateRect.reset();
}

QPaintDevice* TCanvas::Device() const noexcept { return s_->device; }
void TCanvas::SetReferenceDevice(QPaintDevice* device) noexcept { s_->reference = device; }
QPaintDevice* TCanvas::ReferenceDevice() const noexcept { return s_->reference ? s_->reference : s_->device; }

// Painting must be ended before the scratch pixels are read back. An 8-bit target is then rebuilt
// from the scratch using its own colour table, with threshold and no dithering, which replaces the
// target image's contents.
void TCanvas::ReleasePainter()
{
    if (!s_->own)
        return;
    s_->own->end();
    s_->own.reset();
    if (s_->paintingScratch) {
        QImage* target = AsImage(s_->device);
        if (target)
            *target = s_->indexedScratch.convertToFormat(QImage::Format_Indexed8, target->colorTable(),
                                                         Qt::ThresholdDither | Qt::AvoidDither);
        s_->indexedScratch = QImage();
        s_->paintingScratch = false;
    }
    s_->geometryApplied = false;
}

// A canvas with only a device reports false until the first draw opens a painter.
bool TCanvas::HandleAllocated() const noexcept { return s_->external || s_->own; }

// Yields the external painter or lazily opens an own one. It returns null with no device, a null
// image, or a failed begin. QPainter cannot paint Indexed8 images, so such a target is painted
// through an RGB32 copy.
QPainter* TCanvas::Painter()
{
    QPainter* p = s_->external;
    if (!p) {
        if (!s_->own) {
            if (!s_->device)
                return nullptr;
            QPaintDevice* target = s_->device;
            QImage* image = AsImage(target);
            if (image && image->isNull())
                return nullptr;
            if (image && image->format() == QImage::Format_Indexed8) {
                s_->indexedScratch = image->convertToFormat(QImage::Format_RGB32);
                s_->paintingScratch = true;
                target = &s_->indexedScratch;
            }
            auto painter = std::make_unique<QPainter>();
            if (!painter->begin(target)) {
                s_->paintingScratch = false;
                s_->indexedScratch = QImage();
                return nullptr;
            }
            s_->own = std::move(painter);
            s_->geometryApplied = false;
        }
        p = s_->own.get();
    }
    // The clip is set while only the base transform is active, so the region is taken in device
    // coordinates. Setting it after the logical mapping would push the region through that mapping
    // too.
    if (!s_->geometryApplied) {
        p->setWorldTransform(s_->base);
        std::optional<QRegion> clip = s_->baseClip;
        if (s_->dc.clip)
            clip = clip ? clip->intersected(*s_->dc.clip) : *s_->dc.clip;
        if (clip)
            p->setClipRegion(*clip);
        else
            p->setClipping(false);
        // Only now is the full logical-to-device transform installed, for everything drawn
        // afterwards.
        p->setWorldTransform(s_->ToDevice());
        s_->geometryApplied = true;
    }
    return p;
}

TFont* TCanvas::Font() noexcept { return &s_->font; }
TPen* TCanvas::Pen() noexcept { return &s_->pen; }
TBrush* TCanvas::Brush() noexcept { return &s_->brush; }

QImage* TCanvas::Image() noexcept { return AsImage(s_->device); }

// Only 1-bit images count as monochrome; windows, printers and deeper images all count as colour.
bool TCanvas::Monochrome() noexcept
{
    QImage* image = Image();
    return image && image->depth() == 1;
}

// Selecting a changed font sets the text colour; a changed brush sets the background colour and mode.
void TCanvas::Realize(bool font, bool brush)
{
    // This acts only when the font or brush changed since the last Realize. Colours set with
    // SetTextColor or SetBkColor therefore hold until the next font or brush change.
    if (font && s_->fontDirty) {
        s_->dc.textColor = s_->font.Color();
        s_->fontDirty = false;
    }
    if (brush && s_->brushDirty) {
        s_->dc.bkColor = s_->brush.Color();
        s_->dc.bkMode = s_->brush.Style() == bsClear ? TRANSPARENT : OPAQUE;
        s_->brushDirty = false;
    }
}

// Runs Changing(), gets the painter, and loads it with the pen, brush, background and composition
// for the next primitive. It returns null, drawing nothing, when no painter can be had.
QPainter* TCanvas::Prepare(bool usePen, bool useBrush)
{
    Changing();
    QPainter* p = Painter();
    if (!p)
        return nullptr;
    const TPen& pen = s_->pen;
    QColor penColor = ToQColor(pen.Color());
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    bool noPen = !usePen || pen.Style() == psClear || pen.Mode() == pmNop;
    // The pen mode picks the composition whenever the pen or the brush is used, so brush fills
    // follow the pen mode too. With neither in use, plain SourceOver stays.
    if (usePen || useBrush) {
        switch (pen.Mode()) {
        case pmBlack: penColor = Qt::black; break;
        case pmWhite: penColor = Qt::white; break;
        case pmNot: mode = QPainter::RasterOp_NotDestination; break;
        case pmXor: mode = QPainter::RasterOp_SourceXorDestination; break;
        case pmNotXor: mode = QPainter::RasterOp_NotSourceXorDestination; break;
        case pmMask: mode = QPainter::RasterOp_SourceAndDestination; break;
        case pmMerge: mode = QPainter::RasterOp_SourceOrDestination; break;
        case pmNotCopy: mode = QPainter::RasterOp_NotSource; break;
        case pmNotMask: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
        case pmNotMerge: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
        case pmMaskPenNot: mode = QPainter::RasterOp_SourceAndNotDestination; break;
        case pmMaskNotPen: mode = QPainter::RasterOp_NotSourceAndDestination; break;
        case pmMergeNotPen: mode = QPainter::RasterOp_NotSourceOrDestination; break;
        default: break;
        }
        // Engines without raster operations (printers, pictures) fall back to plain copying, so
        // pmXor, for example, then draws ordinary pen-coloured pixels.
        if (mode != QPainter::CompositionMode_SourceOver &&
            !(p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)))
            mode = QPainter::CompositionMode_SourceOver;
    }
    p->setCompositionMode(mode);
    if (noPen) {
        p->setPen(Qt::NoPen);
    } else {
        QPen qp(penColor);
        qp.setStyle(ToQPenStyle(pen.Style()));
        // Widths of 0 or 1 become Qt's cosmetic width 0: exactly one device pixel at any scale.
        qp.setWidth(pen.Width() <= 1 ? 0 : pen.Width());
        qp.setCapStyle(Qt::FlatCap);
        qp.setJoinStyle(Qt::MiterJoin);
        p->setPen(qp);
    }
    if (!useBrush || s_->brush.Style() == bsClear) {
        p->setBrush(Qt::NoBrush);
    } else {
        TBitmap* pattern = s_->brush.Bitmap();
        QImage* patternImage = pattern ? pattern->Canvas()->Image() : nullptr;
        if (patternImage && !patternImage->isNull()) {
            QImage tile = patternImage->convertToFormat(QImage::Format_RGB32);
            // In the converted tile, pattern pixels with index 0 take the text colour and every
            // other index takes the background colour.
            if (patternImage->depth() == 1) { // a monochrome pattern takes the text and background colours
                QRgb fg = ToQColor(s_->dc.textColor).rgb();
                QRgb bg = ToQColor(s_->dc.bkColor).rgb();
                for (int y = 0; y < tile.height(); ++y)
                    for (int x = 0; x < tile.width(); ++x)
                        tile.setPixel(x, y, patternImage->pixelIndex(x, y) ? bg : fg);
            }
            p->setBrush(QBrush(tile));
        } else {
            p->setBrush(QBrush(ToQColor(s_->brush.Color()), ToQBrushStyle(s_->brush.Style())));
        }
    }
    // The background mode and colour fill the gaps of dashed pens and hatch brushes when opaque.
    p->setBackgroundMode(s_->dc.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    p->setBackground(ToQColor(s_->dc.bkColor));
    // Antialiasing stays off so edges land on whole pixels.
    p->setRenderHint(QPainter::Antialiasing, false);
    return p;
}

// ---- lines and shapes ----

TPoint TCanvas::PenPos() const noexcept { return s_->dc.penPos; }
void TCanvas::SetPenPos(TPoint p) noexcept { s_->dc.penPos = p; }
// Only moves the current position; nothing is drawn.
void TCanvas::MoveTo(int x, int y) { s_->dc.penPos = TPoint{x, y}; }

// The position moves before drawing, so it advances even when there is no painter.
void TCanvas::LineTo(int x, int y)
{
    TPoint from = s_->dc.penPos;
    s_->dc.penPos = TPoint{x, y};
    QPainter* p = Prepare(true, false);
    if (!p)
        return;
    // A flat-capped line leaves out its end point, as the platform's lines do.
    p->drawLine(QPoint(from.X, from.Y), QPoint(x, y));
}

// Draws each segment as its own LineTo, leaving the pen position at the last point; fewer than two
// points does nothing.
void TCanvas::Polyline(const TPoint* points, int count)
{
    if (!points || count < 2)
        return;
    MoveTo(points[0].X, points[0].Y);
    for (int i = 1; i < count; ++i)
        LineTo(points[i].X, points[i].Y);
}

void TCanvas::Polygon(const TPoint* points, int count)
{
    // Prepare runs before the argument check, so Changing() fires even for an empty polygon.
    QPainter* p = Prepare(true, true);
    if (!p || !points || count < 2)
        return;
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].X, points[i].Y);
    p->drawPolygon(poly, Qt::OddEvenFill);
}

// Realizing the brush first makes hatch gaps use the brush colour as background. Right and bottom
// are exclusive; QPainter's drawRect with a pen covers width + 1 pixels, so (0,0,10,10) becomes
// QRect(0,0,9,9) and touches pixels 0 to 9.
void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    Realize(false, true);
    QPainter* p = Prepare(true, true);
    if (!p || right <= left || bottom <= top)
        return;
    p->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    Realize(false, true);
    QPainter* p = Prepare(true, true);
    if (!p || right <= left || bottom <= top)
        return;
    // The corner radii are half the given ellipse width and height.
    p->drawRoundedRect(QRectF(left, top, right - left - 1, bottom - top - 1), ellipseWidth / 2.0, ellipseHeight / 2.0);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    Realize(false, true);
    QPainter* p = Prepare(true, true);
    if (!p || right <= left || bottom <= top)
        return;
    p->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

// SourceOver is forced after Prepare, so the pen mode never affects this fill; a clear brush does
// nothing.
void TCanvas::FillRect(const TRect& r)
{
    Realize(false, true);
    QPainter* p = Prepare(false, true);
    if (!p || IsRectEmpty(r) || s_->brush.Style() == bsClear)
        return;
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->fillRect(ToQRect(r), p->brush());
}

// Prepare with neither pen nor brush leaves SourceOver. The four sides use the brush's plain
// colour, never its pattern bitmap.
void TCanvas::FrameRect(const TRect& r)
{
    Realize(false, true);
    QPainter* p = Prepare(false, false);
    if (!p || IsRectEmpty(r))
        return;
    QColor c = ToQColor(s_->brush.Color());
    p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

// On raster-op engines the dots are XORed white, so a second call restores the picture; elsewhere
// they are plain black dots.
void TCanvas::DrawFocusRect(const TRect& r)
{
    QPainter* p = Prepare(false, false);
    if (!p || IsRectEmpty(r))
        return;
    bool raster = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    p->setCompositionMode(raster ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    QColor c = raster ? QColor(Qt::white) : QColor(Qt::black);
    // Every other pixel around the frame, so that drawing it twice restores the picture.
    for (int x = r.Left; x < r.Right; x += 2) {
        p->fillRect(QRect(x, r.Top, 1, 1), c);
        // A one-row rectangle skips its bottom row, since XORing the same pixels again would clear
        // the top dots.
        if (r.Bottom - 1 > r.Top)
            p->fillRect(QRect(x, r.Bottom - 1, 1, 1), c);
    }
    // The side dots start two rows down and stop above the bottom row, which the first loop
    // already covered, keeping every pixel drawn once.
    for (int y = r.Top + 2; y < r.Bottom - 1; y += 2) {
        p->fillRect(QRect(r.Left, y, 1, 1), c);
        if (r.Right - 1 > r.Left)
            p->fillRect(QRect(r.Right - 1, y, 1, 1), c);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Relies on DSTINVERT, so it does nothing on engines without raster operations.
void TCanvas::InvertRect(const TRect& r) { PatBlt(r.Left, r.Top, r.Width(), r.Height(), DSTINVERT); }

// Reads only image devices, through the full logical-to-device transform; it returns -1 off the
// image or without one. A pending indexed scratch is written back first so the read sees the
// latest drawing.
TColor TCanvas::Pixel(int x, int y)
{
    const QImage* image = Image();
    if (!image)
        return -1;
    if (s_->paintingScratch)
        ReleasePainter();
    QPoint d = s_->ToDevice().map(QPoint(x, y));
    if (!image->valid(d))
        return -1;
    return FromQColor(QColor(image->pixel(d)));
}

void TCanvas::SetPixel(int x, int y, TColor color)
{
    QPainter* p = Prepare(false, false);
    if (!p)
        return;
    // A 1x1 fill under the current mapping; with anisotropic scaling it can cover more than one
    // device pixel.
    p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

// ---- text ----

void TCanvas::TextOut(int x, int y, std::string_view text)
{
    // The pen position is then set to x plus the text width, whatever the alignment.
    Realize(true, true);
    ExtTextOut(x, y, 0, nullptr, text, nullptr);
    s_->dc.penPos = TPoint{x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text)
{
    Realize(true, true);
    // The text is clipped to r, and r is filled with the background colour unless the brush is
    // clear.
    unsigned options = ETO_CLIPPED;
    if (s_->brush.Style() != bsClear)
        options |= ETO_OPAQUE;
    ExtTextOut(x, y, options, &r, text, nullptr);
}

int TCanvas::TextWidth(std::string_view text) { return GetTextExtentPoint(text).cx; }
int TCanvas::TextHeight(std::string_view text) { return GetTextExtentPoint(text).cy; }
TSize TCanvas::TextExtent(std::string_view text) { return GetTextExtentPoint(text); }

// Places each character at its cumulative offset, taken from dx (which then needs one entry per
// byte) or from the advance plus the character extra. It aligns the run, paints background, glyphs
// and decorations, and returns false only without a painter.
bool TCanvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::string_view text, const int* dx)
{
    QPainter* p = Prepare(false, false);
    if (!p)
        return false;
    FontInfo& fi = s_->Font();
    const State::Dc& dc = s_->dc;
    const size_t n = text.size();
    std::vector<double> xs(n);
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
        xs[i] = total;
        total += dx ? dx[i] : fi.Advance(static_cast<unsigned char>(text[i])) + dc.charExtra;
    }
    // With TA_UPDATECP the current position replaces x and y.
    if (dc.textAlign & TA_UPDATECP) {
        x = dc.penPos.X;
        y = dc.penPos.Y;
    }
    int x0 = x;
    unsigned horizontal = dc.textAlign & TA_CENTER;
    // Example: total 50 centred at x = 100 starts at x0 = 75.
    if (horizontal == TA_CENTER)
        x0 = x - total / 2;
    else if (horizontal == TA_RIGHT)
        x0 = x - total;
    int baseline = y + fi.ascent;
    unsigned vertical = dc.textAlign & TA_BASELINE;
    if (vertical == TA_BASELINE)
        baseline = y;
    else if (vertical == TA_BOTTOM)
        baseline = y - fi.descent;
    // Left-aligned text moves the current position past its end and right-aligned text moves it to
    // its start; centred text leaves it alone.
    if (dc.textAlign & TA_UPDATECP) {
        if (horizontal == TA_LEFT)
            s_->dc.penPos.X = x0 + total;
        else if (horizontal == TA_RIGHT)
            s_->dc.penPos.X = x0;
    }

    // The extra clip is wrapped in save/restore so the canvas clip is back in force afterwards.
    bool clipped = rect && (options & ETO_CLIPPED);
    if (clipped) {
        p->save();
        p->setClipRect(ToQRect(*rect), Qt::IntersectClip);
    }
    QColor bk = ToQColor(dc.bkColor);
    if (rect && (options & ETO_OPAQUE))
        p->fillRect(ToQRect(*rect), bk);
    // The opaque box covers exactly the advances and the ascent + descent cell, not the glyph ink.
    if (dc.bkMode == OPAQUE && n > 0)
        p->fillRect(QRect(x0, baseline - fi.ascent, total, fi.ascent + fi.descent), bk);
    if (n > 0) {
        // The background was filled above: the painter's own opaque mode would paint over the glyphs.
        p->setBackgroundMode(Qt::TransparentMode);
        QString qs = ToQString(text);
        // A recording (a metafile page) keeps a run of glyphs as their outlines, about a kilobyte a
        // character: it is given the characters one by one instead, each at its own place.
        const QPaintEngine* engine = p->paintEngine();
        const bool recording = engine && engine->type() == QPaintEngine::Picture;
        // When the glyph count differs from the byte count, or there is no usable raw font, the
        // per-character path below is taken.
        QList<quint32> glyphs = fi.raw.isValid() && !recording ? fi.raw.glyphIndexesForString(qs) : QList<quint32>();
        p->setPen(ToQColor(dc.textColor));
        if (glyphs.size() == static_cast<qsizetype>(n)) {
            QList<QPointF> positions;
            positions.reserve(static_cast<qsizetype>(n));
            for (size_t i = 0; i < n; ++i)
                positions.append(QPointF(xs[i], 0));
            QGlyphRun run;
            run.setRawFont(fi.raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            p->drawGlyphRun(QPointF(x0, baseline), run);
        } else {
            // Decorations are switched off here because they are drawn once across the whole run
            // below, not per character.
            QFont plain = fi.font;
            plain.setUnderline(false);
            plain.setStrikeOut(false);
            p->setFont(plain);
            for (size_t i = 0; i < n; ++i)
                if (text[i] != ' ') // a blank leaves no ink
                    p->drawText(QPointF(x0 + xs[i], baseline), qs.mid(static_cast<qsizetype>(i), 1));
        }
        // The underline and strike-out are drawn here rather than by the painter: its own decorations
        // land off by the window's place when a child window paints into its top-level window.
        if (fi.font.underline() || fi.font.strikeOut()) {
            // Metrics taken for the paint device, so line thickness and offsets match its
            // resolution.
            const QFontMetricsF m(fi.font, p->device());
            const int thick = std::max(1, static_cast<int>(std::lround(m.lineWidth())));
            const QColor ink = ToQColor(dc.textColor);
            if (fi.font.underline())
                p->fillRect(QRect(x0, baseline + static_cast<int>(std::lround(m.underlinePos())), total, thick), ink);
            if (fi.font.strikeOut())
                p->fillRect(QRect(x0, baseline - static_cast<int>(std::lround(m.strikeOutPos())), total, thick), ink);
        }
    }
    if (clipped)
        p->restore();
    return true;
}

TSize TCanvas::GetTextExtentPoint(std::string_view text) { return GetTextExtentExPoint(text, 0, nullptr, nullptr); }

// Accumulates advances plus the character extra. dx receives the running totals, and fit counts
// the leading characters whose running total stays within maxExtent, stopping at the first that
// exceeds it. Example: advances 6, 6, 6 with maxExtent 13 give dx 6, 12, 18 and fit 2.
TSize TCanvas::GetTextExtentExPoint(std::string_view text, int maxExtent, int* fit, int* dx)
{
    FontInfo& fi = s_->Font();
    int total = 0;
    int fitted = 0;
    bool fitting = true;
    for (size_t i = 0; i < text.size(); ++i) {
        total += fi.Advance(static_cast<unsigned char>(text[i])) + s_->dc.charExtra;
        if (dx)
            dx[i] = total;
        if (fitting && total <= maxExtent)
            ++fitted;
        else
            fitting = false;
    }
    if (fit)
        *fit = fitted;
    // The height is always the font cell, whatever the text.
    return TSize{total, fi.ascent + fi.descent};
}

// The only metrics call that triggers the widest-character scan; GetTextMetricsWithoutWidest
// leaves tmMaxCharWidth at its default.
TTextMetric TCanvas::GetTextMetrics()
{
    TTextMetric tm = GetTextMetricsWithoutWidest();
    tm.tmMaxCharWidth = s_->Font().MaxCharWidth();
    return tm;
}

TTextMetric TCanvas::GetTextMetricsWithoutWidest()
{
    FontInfo& fi = s_->Font();
    TTextMetric tm;
    tm.tmAscent = fi.ascent;
    tm.tmDescent = fi.descent;
    tm.tmHeight = fi.ascent + fi.descent;
    // Derived as cell height minus the font's pixel size, never negative.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - fi.pixelSize);
    tm.tmExternalLeading = fi.externalLeading;
    tm.tmAveCharWidth = fi.aveCharWidth;
    tm.tmWeight = (s_->font.Style() & fsBold) ? 700 : 400;
    tm.tmOverhang = 0;
    tm.tmItalic = s_->font.Style() & fsItalic;
    tm.tmUnderlined = s_->font.Style() & fsUnderline;
    tm.tmStruckOut = s_->font.Style() & fsStrikeOut;
    // The pitch bit is set when the face is not fixed pitch, following the platform's convention
    // that this bit marks variable pitch.
    tm.tmPitchAndFamily =
        static_cast<std::uint8_t>(TMPF_TRUETYPE | TMPF_VECTOR | (fi.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    // A default charset is reported as RUSSIAN_CHARSET; any other charset is reported as set.
    tm.tmCharSet = s_->font.Charset() == DEFAULT_CHARSET ? TFontCharset{RUSSIAN_CHARSET} : s_->font.Charset();
    return tm;
}

int TCanvas::GetCharWidth(unsigned char c) { return s_->Font().Advance(c); }

// A and C are the rounded left and right bearings of the converted character. B is the rest of the
// whole-pixel advance, clamped at 0. Example: advance 8, A 1, C 1 give B 6.
TABC TCanvas::GetCharABCWidths(unsigned char c)
{
    FontInfo& fi = s_->Font();
    QString s = ToQString(std::string_view(reinterpret_cast<const char*>(&c), 1));
    TABC abc;
    abc.abcA = static_cast<int>(std::lround(fi.metrics->leftBearing(s.at(0))));
    abc.abcC = static_cast<int>(std::lround(fi.metrics->rightBearing(s.at(0))));
    int b = fi.Advance(c) - abc.abcA - abc.abcC;
    abc.abcB = static_cast<unsigned>(std::max(0, b));
    return abc;
}

// These setters change only the stored state and return the previous value; the painter picks the
// values up on the next Prepare or text call.
TColor TCanvas::SetTextColor(TColor color) { return std::exchange(s_->dc.textColor, color); }
TColor TCanvas::GetTextColor() const noexcept { return s_->dc.textColor; }
TColor TCanvas::SetBkColor(TColor color) { return std::exchange(s_->dc.bkColor, color); }
TColor TCanvas::GetBkColor() const noexcept { return s_->dc.bkColor; }
// Values other than TRANSPARENT and OPAQUE are ignored, but the old mode is still returned.
int TCanvas::SetBkMode(int mode)
{
    int old = s_->dc.bkMode;
    if (mode == TRANSPARENT || mode == OPAQUE)
        s_->dc.bkMode = mode;
    return old;
}
int TCanvas::GetBkMode() const noexcept { return s_->dc.bkMode; }
unsigned TCanvas::SetTextAlign(unsigned align) { return std::exchange(s_->dc.textAlign, align); }
unsigned TCanvas::GetTextAlign() const noexcept { return s_->dc.textAlign; }
// The extra is added after every character in both measuring and drawing, except when ExtTextOut
// gets explicit dx values.
int TCanvas::SetTextCharacterExtra(int extra) { return std::exchange(s_->dc.charExtra, extra); }

std::uint32_t TCanvas::CopyMode() const noexcept { return s_->copyMode; }
// Read only by CopyRect.
void TCanvas::SetCopyMode(std::uint32_t rop) noexcept { s_->copyMode = rop; }

// ---- device capabilities ----

int TCanvas::GetDeviceCaps(int index)
{
    // A screen canvas answers from the display settings and the primary screen, never from its 1x1
    // backing image.
    if (s_->screen) {
        const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY: return Screen().PixelsPerInch();
        case HORZRES:
        case PHYSICALWIDTH: return Screen().Width();
        case VERTRES:
        case PHYSICALHEIGHT: return Screen().Height();
        case HORZSIZE: return screen ? qRound(screen->physicalSize().width()) : 0;
        case VERTSIZE: return screen ? qRound(screen->physicalSize().height()) : 0;
        case BITSPIXEL: return screen && screen->depth() > 0 ? screen->depth() : 24;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        default: return 0;
        }
    }
    QPaintDevice* d = ReferenceDevice();
    if (!d)
        return 0;
    auto* paged = dynamic_cast<QPagedPaintDevice*>(d);
    // Anything that is neither paged nor a picture, in-memory images included, is treated as
    // screen-like.
    bool screenLike = !paged && d->devType() != QInternal::Picture;
    // Windows and pictures in memory share the screen's resolution and depth; printers have their own.
    int dpiX = screenLike ? ScreenPixelsPerInch() : d->logicalDpiX();
    int dpiY = screenLike ? ScreenPixelsPerInch() : d->logicalDpiY();
    switch (index) {
    case LOGPIXELSX: return dpiX;
    case LOGPIXELSY: return dpiY;
    case HORZRES: return d->width();
    case VERTRES: return d->height();
    case HORZSIZE: return d->widthMM();
    case VERTSIZE: return d->heightMM();
    // 1-bit devices report 1. Screen-like devices report the display colour depth; paged devices
    // and pictures report 24.
    case BITSPIXEL: return d->depth() == 1 ? 1 : screenLike ? DisplayColorBits() : 24;
    case PLANES: return 1;
    case NUMCOLORS: return d->depth() == 1 ? 2 : -1;
    default: break;
    }
    // Page sizes and offsets come from the page layout in pixels. Both axes use dpiX.
    if (paged) {
        QPageLayout layout = paged->pageLayout();
        QRect full = layout.fullRectPixels(dpiX);
        QRect paint = layout.paintRectPixels(dpiX);
        switch (index) {
        case PHYSICALWIDTH: return full.width();
        case PHYSICALHEIGHT: return full.height();
        case PHYSICALOFFSETX: return paint.left() - full.left();
        case PHYSICALOFFSETY: return paint.top() - full.top();
        default: return 0;
        }
    }
    // Non-paged devices report their own size as physical size, and 0 for offsets and any index
    // not handled.
    switch (index) {
    case PHYSICALWIDTH: return d->width();
    case PHYSICALHEIGHT: return d->height();
    default: return 0;
    }
}

// A 1x1 white image gives the canvas a real device, so a painter can open and text can be
// measured. The screen flag then routes capability queries to the display.
TScreenCanvas::TScreenCanvas() : surface_(std::make_unique<QImage>(1, 1, QImage::Format_RGB32))
{
    surface_->fill(Qt::white);
    SetDevice(surface_.get());
    s_->screen = true;
    Font()->SetPixelsPerInch(Screen().PixelsPerInch());
}

// Base class destructors run after members are destroyed. Releasing the painter here ends it while
// surface_ still exists.
TScreenCanvas::~TScreenCanvas() { SetDevice(nullptr); }

// ---- saved states, clip and mapping ----

int TCanvas::SaveDC()
{
    // Returns the new depth, which is the level RestoreDC accepts for this state.
    s_->saved.push_back(State::Saved{s_->font, s_->pen, s_->brush, s_->dc});
    return static_cast<int>(s_->saved.size());
}

bool TCanvas::RestoreDC(int level)
{
    int count = static_cast<int>(s_->saved.size());
    // Negative levels count back from the top: with three saved states, -1 means 3.
    if (level < 0)
        level = count + 1 + level;
    if (level < 1 || level > count)
        return false;
    State::Saved saved = std::move(s_->saved[static_cast<size_t>(level - 1)]);
    // Restoring a level also discards it and every level saved after it.
    s_->saved.resize(static_cast<size_t>(level - 1));
    // The dirty flags are kept as they were before the assignments, so a restore does not by
    // itself count as a fresh selection for Realize.
    bool fontDirty = s_->fontDirty;
    bool brushDirty = s_->brushDirty;
    s_->font = saved.font;
    s_->pen = saved.pen;
    s_->brush = saved.brush;
    s_->fontDirty = fontDirty;
    s_->brushDirty = brushDirty;
    s_->dc = saved.dc;
    s_->geometryApplied = false;
    return true;
}

// The region is taken in device coordinates as given, with no logical mapping; null removes the
// canvas clip.
void TCanvas::SelectClipRgn(const TRegion* region)
{
    if (region)
        s_->dc.clip = region->ToQRegion();
    else
        s_->dc.clip.reset();
    s_->geometryApplied = false;
}

void TCanvas::IntersectClipRect(int left, int top, int right, int bottom)
{
    // The logical rectangle is mapped to device coordinates through the logical mapping only;
    // inverted edges give an empty region. With no clip yet, the clip becomes this rectangle.
    QRegion r = QRegion(QRect(left, top, std::max(0, right - left), std::max(0, bottom - top))) * s_->Mapping();
    s_->dc.clip = s_->dc.clip ? s_->dc.clip->intersected(r) : r;
    s_->geometryApplied = false;
}

void TCanvas::ExcludeClipRect(int left, int top, int right, int bottom)
{
    QRegion r = QRegion(QRect(left, top, std::max(0, right - left), std::max(0, bottom - top))) * s_->Mapping();
    // With no clip yet, exclusion starts from the whole device.
    QRegion current = s_->dc.clip ? *s_->dc.clip : QRegion(s_->DeviceRect());
    s_->dc.clip = current.subtracted(r);
    s_->geometryApplied = false;
}

// Bounding box in logical coordinates of the device, narrowed by the update rectangle and the
// clip's bounds. The painter's base clip and transform are not included.
TRect TCanvas::ClipRect()
{
    QRect area = s_->DeviceRect();
    if (s_->updateRect)
        area = ToQRect(*s_->updateRect) & area;
    QTransform m = s_->Mapping();
    QRect logical = m.inverted().mapRect(area);
    if (s_->dc.clip)
        logical &= m.inverted().mapRect(s_->dc.clip->boundingRect());
    return FromQRect(logical);
}

TPoint TCanvas::SetWindowOrg(int x, int y)
{
    TPoint old = s_->dc.windowOrg;
    s_->dc.windowOrg = TPoint{x, y};
    s_->geometryApplied = false;
    return old;
}

TPoint TCanvas::SetViewportOrg(int x, int y)
{
    TPoint old = s_->dc.viewportOrg;
    s_->dc.viewportOrg = TPoint{x, y};
    s_->geometryApplied = false;
    return old;
}

TPoint TCanvas::WindowOrg() const noexcept { return s_->dc.windowOrg; }
TPoint TCanvas::ViewportOrg() const noexcept { return s_->dc.viewportOrg; }

int TCanvas::SetMapMode(int mode)
{
    int old = s_->dc.mapMode;
    // Any mode other than anisotropic is stored as MM_TEXT.
    s_->dc.mapMode = mode == MM_ANISOTROPIC ? MM_ANISOTROPIC : MM_TEXT;
    s_->geometryApplied = false;
    return old;
}

void TCanvas::SetWindowExt(int cx, int cy)
{
    s_->dc.windowExt = TSize{cx, cy};
    s_->geometryApplied = false;
}

void TCanvas::SetViewportExt(int cx, int cy)
{
    s_->dc.viewportExt = TSize{cx, cy};
    s_->geometryApplied = false;
}

// ---- regions ----

void TCanvas::FillRgn(const TRegion& region, const TBrush& brush)
{
    // The given brush is swapped in only for this fill. Restoring the dirty flag keeps the swap
    // from affecting the next Realize.
    TBrush saved = s_->brush;
    bool dirty = s_->brushDirty;
    s_->brush = brush;
    QPainter* p = Prepare(false, true);
    if (p) {
        QPainterPath path;
        // Unlike SelectClipRgn, this region is drawn through the logical mapping.
        path.addRegion(region.ToQRegion());
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p->fillPath(path, p->brush());
    }
    s_->brush = saved;
    s_->brushDirty = dirty;
}

void TCanvas::FrameRgn(const TRegion& region, const TBrush& brush, int width, int height)
{
    // The region is eroded by width pixels horizontally and height pixels vertically, and the
    // frame is what the erosion removed. Example: a 10x10 square with 1 and 1 leaves an 8x8 inner
    // area and a 1-pixel ring. Values below 1 count as 1.
    const QRegion& r = region.ToQRegion();
    QRegion inner = r;
    for (int i = 1; i <= std::max(1, width); ++i)
        inner = inner.intersected(r.translated(i, 0)).intersected(r.translated(-i, 0));
    for (int i = 1; i <= std::max(1, height); ++i)
        inner = inner.intersected(r.translated(0, i)).intersected(r.translated(0, -i));
    FillRgn(TRegion::FromQRegion(r.subtracted(inner)), brush);
}

// ---- raster copies ----

bool TCanvas::BitBlt(int x, int y, int w, int h, TCanvas* source, int sx, int sy, std::uint32_t rop)
{
    return Blit(x, y, w, h, source, sx, sy, w, h, rop);
}

bool TCanvas::StretchBlt(int x, int y, int w, int h, TCanvas* source, int sx, int sy, int sw, int sh, std::uint32_t rop)
{
    return Blit(x, y, w, h, source, sx, sy, sw, sh, rop);
}

bool TCanvas::PatBlt(int x, int y, int w, int h, std::uint32_t rop)
{
    // Empty sizes succeed without drawing.
    if (w <= 0 || h <= 0)
        return true;
    // The brush is loaded only for the pattern rops, and the composition then follows the pen
    // mode, PATCOPY included.
    QPainter* p = Prepare(false, rop == PATCOPY || rop == PATINVERT);
    if (!p)
        return false;
    bool raster = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    QRect r(x, y, w, h);
    switch (rop) {
    case BLACKNESS: p->fillRect(r, Qt::black); break;
    case WHITENESS: p->fillRect(r, Qt::white); break;
    case PATCOPY: p->fillRect(r, p->brush()); break;
    // Inverting needs raster operations; without them the call fails without drawing.
    case DSTINVERT:
        if (!raster)
            return false;
        p->setCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::black);
        break;
    case PATINVERT:
        if (!raster)
            return false;
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(r, p->brush());
        break;
    // Any other rop fails.
    default: return false;
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

// The source pixels are taken from the source canvas's image in device coordinates; colour
// conversion between monochrome and colour follows the platform (see the header).
bool TCanvas::Blit(int x, int y, int w, int h, TCanvas* source, int sx, int sy, int sw, int sh, std::uint32_t rop)
{
    // Rops that ignore the source go straight to PatBlt, so they work without a source.
    if (rop == BLACKNESS || rop == WHITENESS || rop == DSTINVERT)
        return PatBlt(x, y, w, h, rop);
    if (w == 0 || h == 0)
        return true;
    if (!source)
        return false;
    std::optional<QPainter::CompositionMode> mode = RopComposition(rop);
    if (!mode)
        return false;
    QImage* srcImage = source->Image();
    if (!srcImage || srcImage->isNull())
        return false;
    // The source's pending scratch, or this canvas's own painter when copying within itself, is
    // ended first so the copy reads finished pixels; the next draw reopens it.
    if (source->s_->paintingScratch || (source == this))
        source->ReleasePainter();
    // Only the source origin is mapped; sw and sh are used as device pixels.
    QPoint so = source->s_->ToDevice().map(QPoint(sx, sy));
    QRect srcRect(so.x(), so.y(), sw, sh);
    srcRect = srcRect.normalized();
    QImage part = srcImage->copy(srcRect); // pixels outside the source read as 0 (black)
    bool destMono = Monochrome();
    QImage pixels;
    // Copying monochrome onto colour: source index 0 takes the destination's text colour and every
    // other index takes its background colour.
    if (part.depth() == 1 && !destMono) {
        QRgb fg = ToQColor(s_->dc.textColor).rgb();
        QRgb bg = ToQColor(s_->dc.bkColor).rgb();
        pixels = QImage(part.size(), QImage::Format_RGB32);
        for (int py = 0; py < part.height(); ++py) {
            auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(py));
            for (int px = 0; px < part.width(); ++px)
                row[px] = part.pixelIndex(px, py) ? bg : fg;
        }
    } else if (destMono && part.depth() != 1) {
        QRgb key = ToQColor(source->s_->dc.bkColor).rgb() & 0xFFFFFF;
        QImage rgb = part.convertToFormat(QImage::Format_RGB32);
        pixels = QImage(part.size(), QImage::Format_RGB32);
        for (int py = 0; py < rgb.height(); ++py) {
            const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(py));
            auto* out = reinterpret_cast<QRgb*>(pixels.scanLine(py));
            for (int px = 0; px < rgb.width(); ++px)
                out[px] = (in[px] & 0xFFFFFF) == key ? 0xFFFFFFFFu : 0xFF000000u;
        }
    } else {
        pixels = part.convertToFormat(QImage::Format_RGB32);
    }
    QPainter* p = Prepare(false, false);
    if (!p)
        return false;
    bool raster = p->paintEngine() && p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    // Non-copy rops fail on engines without raster operations, and nothing is drawn.
    if (*mode != QPainter::CompositionMode_SourceOver && !raster)
        return false;
    p->setCompositionMode(*mode);
    QRect dest(x, y, w, h);
    // Negative destination extents mirror the pixels and then draw into the normalized rectangle.
    if (w < 0 || h < 0) {
        pixels = pixels.mirrored(w < 0, h < 0);
        dest = dest.normalized();
    }
    // drawImage stretches the w by h source pixels to fill dest, which is how StretchBlt scales.
    p->drawImage(dest, pixels);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect)
{
    // Uses the canvas's copy mode as the rop.
    Blit(dest.Left, dest.Top, dest.Width(), dest.Height(), source, sourceRect.Left, sourceRect.Top, sourceRect.Width(),
         sourceRect.Height(), s_->copyMode);
}

void TCanvas::Draw(int x, int y, TGraphic* graphic)
{
    // Changing() fires even for a null or empty graphic; a drawn graphic gets its natural size at
    // (x, y).
    Changing();
    if (graphic && !graphic->Empty())
        graphic->DrawOn(*this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic)
{
    Changing();
    if (graphic && !graphic->Empty())
        graphic->DrawOn(*this, r);
}

// ---- 3D edges ----

namespace {

// The top and left sides are drawn before the bottom and right, so with all four flags the
// top-right and bottom-left corners end up in bottomRight.
void FillSides(QPainter* p, const TRect& r, QColor topLeft, QColor bottomRight, unsigned flags)
{
    if (flags & BF_TOP)
        p->fillRect(QRect(r.Left, r.Top, r.Width(), 1), topLeft);
    if (flags & BF_LEFT)
        p->fillRect(QRect(r.Left, r.Top, 1, r.Height()), topLeft);
    if (flags & BF_BOTTOM)
        p->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), bottomRight);
    if (flags & BF_RIGHT)
        p->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), bottomRight);
}

} // namespace

// Builds up to two one-pixel rings, outer then inner, each shrinking the work rectangle on the
// flagged sides. Mono and flat edges use single colours. In the 3D branch, a layer with both its
// raised and sunken bits set adds no ring.
bool TCanvas::DrawEdge(TRect& r, unsigned edge, unsigned flags)
{
    QPainter* p = Prepare(false, false);
    if (!p)
        return false;
    struct Ring {
        TColor topLeft;
        TColor bottomRight;
    };
    std::vector<Ring> rings;
    unsigned outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    unsigned inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    if (flags & BF_MONO) {
        if (outer)
            rings.push_back({clWindowFrame, clWindowFrame});
        if (inner)
            rings.push_back({clWindow, clWindow});
    } else if (flags & BF_FLAT) {
        if (outer)
            rings.push_back({clBtnShadow, clBtnShadow});
        if (inner)
            rings.push_back({clBtnFace, clBtnFace});
    } else {
        if (outer == BDR_RAISEDOUTER)
            rings.push_back({cl3DLight, cl3DDkShadow});
        else if (outer == BDR_SUNKENOUTER)
            rings.push_back({clBtnShadow, clBtnHighlight});
        if (inner == BDR_RAISEDINNER)
            rings.push_back({clBtnHighlight, clBtnShadow});
        else if (inner == BDR_SUNKENINNER)
            rings.push_back({cl3DDkShadow, cl3DLight});
    }
    TRect work = r;
    for (const Ring& ring : rings) {
        // Once the rectangle is used up, the remaining rings are skipped.
        if (IsRectEmpty(work))
            break;
        FillSides(p, work, ToQColor(ring.topLeft), ToQColor(ring.bottomRight), flags);
        if (flags & BF_LEFT)
            ++work.Left;
        if (flags & BF_TOP)
            ++work.Top;
        if (flags & BF_RIGHT)
            --work.Right;
        if (flags & BF_BOTTOM)
            --work.Bottom;
    }
    // The middle fill covers only what the rings left.
    if ((flags & BF_MIDDLE) && !IsRectEmpty(work))
        p->fillRect(ToQRect(work), ToQColor((flags & BF_MONO) ? clWindow : clBtnFace));
    // With BF_ADJUST the caller's rectangle becomes the interior left inside the rings.
    if (flags & BF_ADJUST)
        r = work;
    return true;
}

void TCanvas::Frame3D(TRect& r, TColor topLeft, TColor bottomRight, int width)
{
    QPainter* p = Prepare(false, false);
    // Each pass draws one ring and shrinks r by 1 on every side, even without a painter. Example:
    // width 2 turns (0,0,10,10) into (2,2,8,8).
    for (int i = 0; i < width; ++i) {
        if (p && !IsRectEmpty(r))
            FillSides(p, r, ToQColor(topLeft), ToQColor(bottomRight), BF_RECT);
        InflateRect(r, -1, -1);
    }
}
