// Regions (rectangle, rounded rectangle, ellipse, polygon), point tests and region arithmetic.
#pragma once

#include "platform/gui/Graphics.h"

#include <memory>

// Fill modes of polygon regions and the combine modes and results of CombineRgn.
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// A set of pixels. Like the platform's regions, the right and bottom edges given to the shape
// constructors lie outside the region (callers that want them inside pass right + 1, bottom + 1).
class TRegion : public TObject {
public:
    TRegion();
    TRegion(const TRegion& other);
    TRegion& operator=(const TRegion& other);
    ~TRegion() override;

    static TRegion FromRect(int left, int top, int right, int bottom);
    static TRegion FromRoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    static TRegion FromEllipse(int left, int top, int right, int bottom);
    static TRegion FromPolygon(const TPoint* points, int count, int fillMode = ALTERNATE);
    static TRegion FromQRegion(const QRegion& region);

    bool Contains(int x, int y) const;
    bool IsEmpty() const;
    TRect Bounds() const;
    void Offset(int dx, int dy);
    // The kind of region: NULLREGION, SIMPLEREGION (one rectangle) or COMPLEXREGION.
    int Kind() const;
    const QRegion& ToQRegion() const;

private:
    std::unique_ptr<QRegion> r_;
};

// Platform-style creation functions; the caller owns the result.
std::unique_ptr<TRegion> CreateRectRgn(int left, int top, int right, int bottom);
std::unique_ptr<TRegion> CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth,
                                            int ellipseHeight);
std::unique_ptr<TRegion> CreateEllipticRgn(int left, int top, int right, int bottom);
std::unique_ptr<TRegion> CreatePolygonRgn(const TPoint* points, int count, int fillMode);
bool PtInRegion(const TRegion& region, int x, int y);
// dest := a op b (b is ignored for RGN_COPY); returns the kind of the result.
int CombineRgn(TRegion& dest, const TRegion& a, const TRegion& b, int mode);
int OffsetRgn(TRegion& region, int dx, int dy);
int GetRgnBox(const TRegion& region, TRect& box);
bool EqualRgn(const TRegion& a, const TRegion& b);
