// Regions on QRegion: shapes, point tests and combination.
#include "platform/gui/Regions.h"

#include <QPainterPath>
#include <QPolygon>
#include <QRegion>

// Each TRegion owns its own QRegion. Copying and assignment copy the pixel set into the region
// already owned, so no two TRegions share one.
TRegion::TRegion() : r_(std::make_unique<QRegion>()) {}
TRegion::TRegion(const TRegion& other) : TObject(), r_(std::make_unique<QRegion>(*other.r_)) {}
TRegion& TRegion::operator=(const TRegion& other)
{
    *r_ = *other.r_;
    return *this;
}
TRegion::~TRegion() = default;

TRegion TRegion::FromQRegion(const QRegion& region)
{
    // The region is copied into a fresh TRegion.
    TRegion t;
    *t.r_ = region;
    return t;
}

TRegion TRegion::FromRect(int left, int top, int right, int bottom)
{
    // A box with no width or height, or with right and bottom before left and top, gives an empty
    // region. FromRect(0, 0, 4, 3) covers x 0..3 and y 0..2.
    if (right <= left || bottom <= top)
        return TRegion();
    return FromQRegion(QRegion(left, top, right - left, bottom - top));
}

TRegion TRegion::FromEllipse(int left, int top, int right, int bottom)
{
    // The ellipse is the one inscribed in the same box; the same empty-box rule applies.
    if (right <= left || bottom <= top)
        return TRegion();
    return FromQRegion(QRegion(left, top, right - left, bottom - top, QRegion::Ellipse));
}

TRegion TRegion::FromRoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    if (right <= left || bottom <= top)
        return TRegion();
    int w = right - left;
    int h = bottom - top;
    // The radii are half the corner ellipse's size, with abs turning negative sizes positive and
    // each size capped at the box. For a 100 x 40 box with a 20 x 60 ellipse this gives rx 10 and
    // ry 20.
    double rx = std::min(std::abs(ellipseWidth), w) / 2.0;
    double ry = std::min(std::abs(ellipseHeight), h) / 2.0;
    // A corner ellipse narrower than 2 in either direction gives a plain rectangle.
    if (rx < 1 || ry < 1)
        return FromRect(left, top, right, bottom);
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, w, h), rx, ry);
    // The rounded outline is flattened to a polygon with integer corners, so the corners follow
    // the curve only to the nearest pixel.
    return FromQRegion(QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill));
}

TRegion TRegion::FromPolygon(const TPoint* points, int count, int fillMode)
{
    // Fewer than three points cannot enclose an area and give an empty region.
    if (!points || count < 3)
        return TRegion();
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].X, points[i].Y);
    // Any fill mode other than WINDING is taken as ALTERNATE (odd-even).
    return FromQRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

bool TRegion::Contains(int x, int y) const { return r_->contains(QPoint(x, y)); }
bool TRegion::IsEmpty() const { return r_->isEmpty(); }
TRect TRegion::Bounds() const { return FromQRect(r_->boundingRect()); }
void TRegion::Offset(int dx, int dy) { r_->translate(dx, dy); }
const QRegion& TRegion::ToQRegion() const { return *r_; }

int TRegion::Kind() const
{
    if (r_->isEmpty())
        return NULLREGION;
    // QRegion keeps its pixels as rectangles, so any shape that is not a single rectangle, such as
    // an L, counts as complex.
    return r_->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

std::unique_ptr<TRegion> CreateRectRgn(int left, int top, int right, int bottom)
{
    return std::make_unique<TRegion>(TRegion::FromRect(left, top, right, bottom));
}

std::unique_ptr<TRegion> CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth,
                                            int ellipseHeight)
{
    return std::make_unique<TRegion>(TRegion::FromRoundRect(left, top, right, bottom, ellipseWidth, ellipseHeight));
}

std::unique_ptr<TRegion> CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return std::make_unique<TRegion>(TRegion::FromEllipse(left, top, right, bottom));
}

std::unique_ptr<TRegion> CreatePolygonRgn(const TPoint* points, int count, int fillMode)
{
    return std::make_unique<TRegion>(TRegion::FromPolygon(points, count, fillMode));
}

bool PtInRegion(const TRegion& region, int x, int y) { return region.Contains(x, y); }

int CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, int mode)
{
    const QRegion& qa = a.ToQRegion();
    const QRegion& qb = b.ToQRegion();
    switch (mode) {
    // The result is built as a temporary before it is assigned, so dest may be the same object as
    // a or b.
    case RGN_AND: dest = TRegion::FromQRegion(qa.intersected(qb)); break;
    case RGN_OR: dest = TRegion::FromQRegion(qa.united(qb)); break;
    case RGN_XOR: dest = TRegion::FromQRegion(qa.xored(qb)); break;
    case RGN_DIFF: dest = TRegion::FromQRegion(qa.subtracted(qb)); break;
    case RGN_COPY: dest = TRegion::FromQRegion(qa); break;
    // An unknown mode leaves dest unchanged.
    default: return RGN_ERROR;
    }
    return dest.Kind();
}

int OffsetRgn(TRegion& region, int dx, int dy)
{
    region.Offset(dx, dy);
    return region.Kind();
}

int GetRgnBox(const TRegion& region, TRect& box)
{
    box = region.Bounds();
    return region.Kind();
}

bool EqualRgn(const TRegion& a, const TRegion& b) { return a.ToQRegion() == b.ToQRegion(); }
