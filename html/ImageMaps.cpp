// Client-side image maps: the regions of a map's areas and the hit test that turns a point into a link.
#include "html/ImageMaps.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "html/HtmlParse.h"
#include "html/HtmlSupport.h"
#include "platform/core/PasString.h"

namespace {

// Rectangles are normalised as the platform's regions are.
void Normalise(int64_t& A, int64_t& B) noexcept
{
    // Puts the smaller value first, so corners may be given in either order.
    if (A > B)
        std::swap(A, B);
}

} // namespace

// Right and Bottom are exclusive after normalising, which is why AddArea passes x2 + 1 and y2 + 1.
TMapRegion TMapRegion::Rect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom)
{
    TMapRegion r;
    r.FShape = Shape::Rect;
    Normalise(Left, Right);
    Normalise(Top, Bottom);
    r.FLeft = Left, r.FTop = Top, r.FRight = Right, r.FBottom = Bottom;
    return r;
}

// The ellipse is the one inscribed in the normalised box, so it uses Rect's storage and differs
// only in its shape.
TMapRegion TMapRegion::Ellipse(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom)
{
    TMapRegion r = Rect(Left, Top, Right, Bottom);
    r.FShape = Shape::Ellipse;
    return r;
}

// Points are kept as given; Contains closes the outline with an edge from the last point back to
// the first.
TMapRegion TMapRegion::Polygon(std::vector<std::pair<int, int>> Points)
{
    TMapRegion r;
    r.FShape = Shape::Polygon;
    r.FPoints = std::move(Points);
    return r;
}

// A pixel belongs to a region when its centre lies inside the shape (so right and bottom edges of
// rectangles and polygons are outside, as with the platform's regions).
bool TMapRegion::Contains(int X, int Y) const noexcept
{
    // Pixel 5 spans 5.0 to 6.0 and is tested at its centre, 5.5.
    const double px = X + 0.5, py = Y + 0.5;
    switch (FShape) {
    // With integer edges, testing the centre against [Left, Right) is the same as Left <= X <
    // Right.
    case Shape::Rect: return X >= FLeft && X < FRight && Y >= FTop && Y < FBottom;
    case Shape::Ellipse: {
        const double rx = (static_cast<double>(FRight) - static_cast<double>(FLeft)) / 2;
        const double ry = (static_cast<double>(FBottom) - static_cast<double>(FTop)) / 2;
        // A box of zero width or height contains no pixel; without this check the division below
        // would be by zero.
        if (rx <= 0 || ry <= 0)
            return false;
        const double dx = (px - (static_cast<double>(FLeft) + rx)) / rx;
        const double dy = (py - (static_cast<double>(FTop) + ry)) / ry;
        // Example: circle 50,50,10 gives the box 40 to 61, with rx 10.5 and centre 50.5. Pixel 60
        // gives dx = 10 / 10.5 and is inside; pixel 61 gives 11 / 10.5 and is outside.
        return dx * dx + dy * dy <= 1.0;
    }
    case Shape::Polygon: {
        // Non-zero winding number.
        int winding = 0;
        const std::size_t n = FPoints.size();
        for (std::size_t i = 0; i < n; ++i) {
            const double x1 = FPoints[i].first, y1 = FPoints[i].second;
            const double x2 = FPoints[(i + 1) % n].first, y2 = FPoints[(i + 1) % n].second;
            // A positive cross product means the point lies to the left of the edge from point i
            // to point i + 1.
            const double cross = (x2 - x1) * (py - y1) - (px - x1) * (y2 - y1);
            // An edge that crosses the centre's row upward with the point on its left adds one;
            // one that crosses downward with the point on its right subtracts one. Horizontal
            // edges never count, and the half-open test counts a vertex shared by two edges once.
            if (y1 <= py) {
                if (y2 > py && cross > 0)
                    ++winding;
            } else if (y2 <= py && cross < 0) {
                --winding;
            }
        }
        // The overlapping parts of a self-crossing outline count as inside, as does its plain
        // interior.
        return winding != 0;
    }
    }
    return false;
}

namespace {

// An integer of COORDS: optional sign and decimal digits; anything else, or a value outside 32 bits,
// is unreadable and gives 0.
int ReadCoordNumber(std::string_view S) noexcept
{
    int64_t v = 0;
    // Out-of-range values give 0 rather than being cut to 32 bits.
    if (!html::TextToInteger(S, v) || v > std::numeric_limits<int32_t>::max() ||
        v < std::numeric_limits<int32_t>::min())
        return 0;
    return static_cast<int>(v);
}

} // namespace

std::vector<int> TMapItem::ReadCoords(std::string_view Text)
{
    std::vector<int> result;
    const std::string s = Trim(Text);
    std::string_view rest = s;
    // Splits at the first comma or blank, whichever comes first, then skips a run of them: "1, 2
    // ,3" gives 1, 2 and 3. Reading stops after MaxCoords values.
    while (!rest.empty() && static_cast<int>(result.size()) < MaxCoords) {
        const std::size_t comma = rest.find(',');
        const std::size_t blank = rest.find(' ');
        std::size_t cut;
        if (comma != std::string_view::npos && (blank == std::string_view::npos || comma < blank))
            cut = comma;
        else
            cut = blank;
        std::string_view number = rest.substr(0, cut);
        // Numbers are at most 20 characters.
        result.push_back(ReadCoordNumber(number.substr(0, 20)));
        // The last field has no separator after it.
        if (cut == std::string_view::npos)
            break;
        rest.remove_prefix(cut);
        while (!rest.empty() && (rest.front() == ',' || rest.front() == ' '))
            rest.remove_prefix(1);
    }
    return result;
}

void TMapItem::AddArea(const TAttributeList& Attributes)
{
    enum class Shape { Rect, Circle, Poly } shape = Shape::Rect;
    std::string href, target;
    std::vector<int> coords;
    // Attributes apply in order, so a later HREF, TARGET or COORDS replaces an earlier one. NOHREF
    // clears an HREF seen before it but not one that comes after it.
    for (const auto& a : Attributes) {
        switch (a->Which) {
        case Symb::HRefAttr: href = a->Text; break;
        case Symb::NoHRefAttr: href.clear(); break;
        case Symb::TargetAttr: target = a->Text; break;
        case Symb::ShapeAttr: {
            // Only the first four letters count, in any case: "circle" and "CIRC" give a circle,
            // "polygon" gives a polygon, and any other value gives a rectangle.
            const std::string s = LowerCase(a->Text.substr(0, 4));
            shape = s == "circ" ? Shape::Circle : s == "poly" ? Shape::Poly : Shape::Rect;
            break;
        }
        case Symb::CoordsAttr: coords = ReadCoords(a->Text); break;
        default: break;
        }
    }
    // Sums are taken in 64 bits, so coordinates at the ends of the range cannot overflow.
    const auto n = [&](std::size_t i) { return static_cast<int64_t>(coords[i]); };
    switch (shape) {
    case Shape::Rect:
        // An area with too few coordinates adds nothing; extra coordinates are ignored.
        if (coords.size() < 4)
            return;
        // The second corner is inclusive: 0,0,9,9 covers pixels 0 to 9.
        Areas.push_back({href, target, TMapRegion::Rect(n(0), n(1), n(2) + 1, n(3) + 1)});
        break;
    case Shape::Circle:
        if (coords.size() < 3)
            return;
        // A centre x,y with radius r gives the box from x-r to x+r inclusive, and likewise for y.
        Areas.push_back(
            {href, target, TMapRegion::Ellipse(n(0) - n(2), n(1) - n(2), n(0) + n(2) + 1, n(1) + n(2) + 1)});
        break;
    case Shape::Poly: {
        // Six values are the fewest that make three points.
        if (coords.size() < 6)
            return;
        std::vector<std::pair<int, int>> points;
        // An odd last coordinate has no partner and is dropped.
        for (std::size_t i = 0; i + 1 < coords.size(); i += 2)
            points.emplace_back(coords[i], coords[i + 1]);
        Areas.push_back({href, target, TMapRegion::Polygon(std::move(points))});
        break;
    }
    }
}

bool TMapItem::HitTest(int X, int Y, std::unique_ptr<TUrlTarget>& UrlTarget) const
{
    // Areas are tried in the order they were added, and the first one containing the point
    // decides. An area without a link ends the test with false, even if a later area would link.
    for (const TMapArea& area : Areas) {
        if (!area.Region.Contains(X, Y))
            continue;
        if (area.HRef.empty())
            return false;
        // UrlTarget is replaced only when a link is found.
        UrlTarget = std::make_unique<TUrlTarget>();
        UrlTarget->Url = area.HRef;
        UrlTarget->Target = area.Target;
        return true;
    }
    return false;
}
