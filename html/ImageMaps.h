// Client-side image maps: the regions of a map's areas and the hit test that turns a point into a link.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "html/HtmlSupport.h"

class TAttributeList;

// The region of one map area. Hit tests follow the area's shape: a rectangle [Left, Right) x
// [Top, Bottom), an ellipse inscribed in such a rectangle, or a polygon filled by the winding rule.
class TMapRegion {
public:
    enum class Shape { Rect, Ellipse, Polygon };

    static TMapRegion Rect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom);
    static TMapRegion Ellipse(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom);
    static TMapRegion Polygon(std::vector<std::pair<int, int>> Points);

    bool Contains(int X, int Y) const noexcept;
    Shape Kind() const noexcept { return FShape; }
    const std::vector<std::pair<int, int>>& Points() const noexcept { return FPoints; }
    int64_t Left() const noexcept { return FLeft; }
    int64_t Top() const noexcept { return FTop; }
    int64_t Right() const noexcept { return FRight; }
    int64_t Bottom() const noexcept { return FBottom; }

private:
    Shape FShape = Shape::Rect;
    int64_t FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
    std::vector<std::pair<int, int>> FPoints;
};

struct TMapArea {
    std::string HRef; // empty for a NOHREF area
    std::string Target;
    TMapRegion Region;
};

class TMapItem {
public:
    // Largest count of COORDS numbers read (a polygon of at most 150 points).
    static constexpr int MaxCoords = 301;

    TMapItem() = default;
    TMapItem(const TMapItem&) = delete;
    TMapItem& operator=(const TMapItem&) = delete;

    // Adds the area described by the attributes of an AREA tag; an area with too few numbers is dropped.
    void AddArea(const TAttributeList& Attributes);
    // The first area containing the point decides: with an HRef, a new link (the caller's) and true;
    // a NOHREF area, or no area, gives false.
    bool HitTest(int X, int Y, std::unique_ptr<TUrlTarget>& UrlTarget) const;

    // The COORDS numbers of an AREA tag (at most MaxCoords; unreadable numbers, and numbers outside the
    // 32-bit range, are 0).
    static std::vector<int> ReadCoords(std::string_view Text);

    std::string MapName; // upper case
    std::vector<TMapArea> Areas;
};
