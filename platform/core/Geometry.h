// Plain value types of the class library: points, sizes and rectangles, and the scaling they are
// computed with. Window-free code uses them too.
#pragma once

// ---- points and rectangles (right and bottom edges lie outside the rectangle) ----

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const noexcept { return Right - Left; }
    int Height() const noexcept { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(int x, int y) noexcept { return TPoint{x, y}; }
constexpr TRect Rect(int left, int top, int right, int bottom) noexcept { return TRect{left, top, right, bottom}; }
constexpr TRect Bounds(int left, int top, int width, int height) noexcept
{
    return TRect{left, top, left + width, top + height};
}
constexpr bool PtInRect(const TRect& r, TPoint p) noexcept
{
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
constexpr bool IsRectEmpty(const TRect& r) noexcept { return r.Right <= r.Left || r.Bottom <= r.Top; }
constexpr void OffsetRect(TRect& r, int dx, int dy) noexcept
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}
constexpr void InflateRect(TRect& r, int dx, int dy) noexcept
{
    r.Left -= dx;
    r.Right += dx;
    r.Top -= dy;
    r.Bottom += dy;
}
// The common part of a and b; false (and an empty rectangle) when they do not overlap.
constexpr bool IntersectRect(TRect& dest, const TRect& a, const TRect& b) noexcept
{
    TRect r{a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top, a.Right < b.Right ? a.Right : b.Right,
            a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
    dest = IsRectEmpty(r) ? TRect{} : r;
    return !IsRectEmpty(r);
}
// The smallest rectangle holding both; an empty one counts as absent.
constexpr bool UnionRect(TRect& dest, const TRect& a, const TRect& b) noexcept
{
    if (IsRectEmpty(a))
        dest = b;
    else if (IsRectEmpty(b))
        dest = a;
    else
        dest = TRect{a.Left < b.Left ? a.Left : b.Left, a.Top < b.Top ? a.Top : b.Top,
                     a.Right > b.Right ? a.Right : b.Right, a.Bottom > b.Bottom ? a.Bottom : b.Bottom};
    if (IsRectEmpty(dest)) {
        dest = TRect{};
        return false;
    }
    return true;
}

// a * b / c rounded half away from zero, with a 64-bit intermediate; -1 when c is 0 or the result
// does not fit 32 bits.
constexpr int MulDiv(int a, int b, int c) noexcept
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<long long>(c) : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > 2147483647LL || q < -2147483648LL)
        return -1;
    return static_cast<int>(q);
}
