// Small shared types of the HTML viewer: owning lists, anchors, links, image maps, memory blocks,
// number helpers, file-URL conversion and the viewer's module state.
#include "html/HtmlSupport.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "html/HtmlParse.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

THtmlModule& HtmlModule() noexcept
{
    static THtmlModule module;
    return module;
}

namespace html {

namespace {
bool IsDigit(char C) noexcept { return C >= '0' && C <= '9'; }
} // namespace

std::size_t ReadDecimal(std::string_view S, bool AllowExponent, double& Value) noexcept
{
    Value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < S.size() && IsDigit(S[i])) {
        ++i;
        ++digits;
    }
    if (i < S.size() && S[i] == '.') {
        ++i;
        while (i < S.size() && IsDigit(S[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    std::size_t end = i;
    if (AllowExponent && i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < S.size() && (S[j] == '+' || S[j] == '-'))
            ++j;
        if (j < S.size() && IsDigit(S[j])) {
            while (j < S.size() && IsDigit(S[j]))
                ++j;
            end = j;
        }
    }
    // The text is validated above, so from_chars sees only plain decimal syntax.
    double v = 0;
    const char* first = S.data() + mantissaStart;
    const char* last = S.data() + end;
    auto res = std::from_chars(first, last, v, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the exponent's sign.
        bool tiny = false;
        for (const char* p = first; p < last; ++p)
            if ((*p == 'e' || *p == 'E') && p + 1 < last && p[1] == '-')
                tiny = true;
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    Value = negative ? -v : v;
    return end;
}

bool TextToReal(std::string_view S, double& Value) noexcept
{
    const std::size_t used = ReadDecimal(S, true, Value);
    if (used == 0 || used != S.size()) {
        Value = 0;
        return false;
    }
    return true;
}

int32_t RoundToInt(double X) noexcept
{
    if (std::isnan(X))
        return 0;
    if (X >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (X <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::nearbyint(X));
}

} // namespace html

// ---------------------------------------------------------------------------------------------

int TChPosObj::AnchorY()
{
    int y = 0;
    if (Owner && Owner->SourcePosToY(ChPos, y))
        return y;
    return 0;
}

bool TIDNameList::CaseLess::operator()(std::string_view A, std::string_view B) const noexcept
{
    const std::size_t n = A.size() < B.size() ? A.size() : B.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char a = cp1251::Upper(static_cast<unsigned char>(A[i]));
        const unsigned char b = cp1251::Upper(static_cast<unsigned char>(B[i]));
        if (a != b)
            return a < b;
    }
    return A.size() < B.size();
}

void TIDNameList::AddObject(std::string_view Name, TIDObject* Obj)
{
    FEntries.erase(std::string(Name));
    FEntries[std::string(Name)].Obj = Obj;
}

void TIDNameList::AddChPosObject(std::string_view Name, int32_t Pos)
{
    auto obj = std::make_unique<TChPosObj>(Pos, Owner);
    FEntries.erase(std::string(Name));
    Entry& e = FEntries[std::string(Name)];
    e.Obj = obj.get();
    e.Owned = std::move(obj);
}

TIDObject* TIDNameList::Find(std::string_view Name) const
{
    auto it = FEntries.find(Name);
    return it == FEntries.end() ? nullptr : it->second.Obj;
}

// ---------------------------------------------------------------------------------------------

void TUrlTarget::Assign(std::string_view AUrl, std::string_view ATarget)
{
    Url = AUrl;
    Target = ATarget;
    int32_t& next = HtmlModule().NextLinkID;
    ID = next;
    next = next == std::numeric_limits<int32_t>::max() ? 10 : next + 1;
}

void TUrlTarget::Copy(const TUrlTarget& Other)
{
    Url = Other.Url;
    Target = Other.Target;
    ID = Other.ID;
}

void TUrlTarget::Clear()
{
    Url.clear();
    Target.clear();
    ID = 0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Rectangles are normalised as the platform's regions are.
void Normalise(int64_t& A, int64_t& B) noexcept
{
    if (A > B)
        std::swap(A, B);
}

} // namespace

TMapRegion TMapRegion::Rect(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom)
{
    TMapRegion r;
    r.FShape = Shape::Rect;
    Normalise(Left, Right);
    Normalise(Top, Bottom);
    r.FLeft = Left, r.FTop = Top, r.FRight = Right, r.FBottom = Bottom;
    return r;
}

TMapRegion TMapRegion::Ellipse(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom)
{
    TMapRegion r = Rect(Left, Top, Right, Bottom);
    r.FShape = Shape::Ellipse;
    return r;
}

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
    const double px = X + 0.5, py = Y + 0.5;
    switch (FShape) {
    case Shape::Rect: return X >= FLeft && X < FRight && Y >= FTop && Y < FBottom;
    case Shape::Ellipse: {
        const double rx = (static_cast<double>(FRight) - static_cast<double>(FLeft)) / 2;
        const double ry = (static_cast<double>(FBottom) - static_cast<double>(FTop)) / 2;
        if (rx <= 0 || ry <= 0)
            return false;
        const double dx = (px - (static_cast<double>(FLeft) + rx)) / rx;
        const double dy = (py - (static_cast<double>(FTop) + ry)) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
    case Shape::Polygon: {
        // Non-zero winding number.
        int winding = 0;
        const std::size_t n = FPoints.size();
        for (std::size_t i = 0; i < n; ++i) {
            const double x1 = FPoints[i].first, y1 = FPoints[i].second;
            const double x2 = FPoints[(i + 1) % n].first, y2 = FPoints[(i + 1) % n].second;
            const double cross = (x2 - x1) * (py - y1) - (px - x1) * (y2 - y1);
            if (y1 <= py) {
                if (y2 > py && cross > 0)
                    ++winding;
            } else if (y2 <= py && cross < 0) {
                --winding;
            }
        }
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
    std::size_t i = 0;
    bool negative = false;
    if (i < S.size() && (S[i] == '+' || S[i] == '-')) {
        negative = S[i] == '-';
        ++i;
    }
    if (i == S.size())
        return 0;
    int64_t v = 0;
    for (; i < S.size(); ++i) {
        if (S[i] < '0' || S[i] > '9')
            return 0;
        v = v * 10 + (S[i] - '0');
        if (v > int64_t(1) << 32)
            return 0;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
        return 0;
    return static_cast<int>(v);
}

} // namespace

std::vector<int> TMapItem::ReadCoords(std::string_view Text)
{
    std::vector<int> result;
    const std::string s = Trim(Text);
    std::string_view rest = s;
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
    for (const auto& a : Attributes) {
        switch (a->Which) {
        case Symb::HRefAttr: href = a->Text; break;
        case Symb::NoHRefAttr: href.clear(); break;
        case Symb::TargetAttr: target = a->Text; break;
        case Symb::ShapeAttr: {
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
        if (coords.size() < 4)
            return;
        Areas.push_back({href, target, TMapRegion::Rect(n(0), n(1), n(2) + 1, n(3) + 1)});
        break;
    case Shape::Circle:
        if (coords.size() < 3)
            return;
        Areas.push_back(
            {href, target, TMapRegion::Ellipse(n(0) - n(2), n(1) - n(2), n(0) + n(2) + 1, n(1) + n(2) + 1)});
        break;
    case Shape::Poly: {
        if (coords.size() < 6)
            return;
        std::vector<std::pair<int, int>> points;
        for (std::size_t i = 0; i + 1 < coords.size(); i += 2)
            points.emplace_back(coords[i], coords[i + 1]);
        Areas.push_back({href, target, TMapRegion::Polygon(std::move(points))});
        break;
    }
    }
}

bool TMapItem::HitTest(int X, int Y, std::unique_ptr<TUrlTarget>& UrlTarget) const
{
    for (const TMapArea& area : Areas) {
        if (!area.Region.Contains(X, Y))
            continue;
        if (area.HRef.empty())
            return false;
        UrlTarget = std::make_unique<TUrlTarget>();
        UrlTarget->Url = area.HRef;
        UrlTarget->Target = area.Target;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

AllocRec::AllocRec(std::size_t ASize) : Size(ASize), Global(ASize >= GlobalThreshold)
{
    Ptr = std::malloc(ASize ? ASize : 1);
    if (!Ptr)
        Abort();
}

AllocRec::~AllocRec() { std::free(Ptr); }

std::unique_ptr<AllocRec> MakeAllocRec(std::size_t Size) { return std::make_unique<AllocRec>(Size); }

void WriteTextLine(std::string& Sink, std::string_view Text, int Len)
{
    Sink.append(Text.substr(0, Len <= 0 ? 0 : static_cast<std::size_t>(Len)));
    Sink += "\r\n";
}

// ---------------------------------------------------------------------------------------------

namespace {} // namespace

// Escapes are decoded from the first '%' on; a decoded '%' is looked at again with the characters
// after it (so "%2541" gives "A"). Decoding stops for good at a '%' in the first position, at a '%'
// with fewer than two characters after it, and at an invalid escape. Done in one pass with a read
// and a write index, which gives the same result as restarting the search after every escape.
std::string HTMLPathToLocal(std::string_view Path, TPathStyle Style)
{
    std::string s(Path);
    const std::size_t n = s.size();
    std::size_t w = 0, r = 0;
    while (r < n) {
        if (s[r] != '%') {
            s[w++] = s[r++];
            continue;
        }
        if (w == 0 || r + 3 > n)
            break;
        const int hi = HexDigitValue(s[r + 1]), lo = HexDigitValue(s[r + 2]);
        if (hi < 0 || lo < 0)
            break;
        const char c = static_cast<char>(hi * 16 + lo);
        if (c == '%') {
            s[r + 2] = '%';
            r += 2;
        } else {
            s[w++] = c;
            r += 3;
        }
    }
    while (r < n)
        s[w++] = s[r++];
    s.resize(w);

    if (s.find('/') == std::string::npos)
        return s;
    const std::string lower = LowerCase(s);
    std::size_t p = lower.find("file:///");
    if (p != std::string::npos) {
        s.erase(p, Style == TPathStyle::Windows ? 8 : 7);
    } else if ((p = lower.find("file://")) != std::string::npos) {
        s.erase(p, 7);
    }
    if (Style == TPathStyle::Windows) {
        for (char& c : s) {
            if (c == '|')
                c = ':';
            else if (c == '/')
                c = '\\';
        }
    }
    return s;
}

std::string HTMLPathToLocalWithRoot(std::string_view Path, std::string_view Root, TPathStyle Style)
{
    std::string s = HTMLPathToLocal(Path, Style);
    const char sep = Style == TPathStyle::Windows ? '\\' : '/';
    if (!s.empty() && s[0] == sep && (s.size() == 1 || s[1] != sep))
        return std::string(Root) + s;
    return s;
}

bool IsCompleteLocalPath(std::string_view Path, TPathStyle Style)
{
    if (Style == TPathStyle::Posix)
        return !Path.empty() && Path[0] == '/';
    return (Path.size() >= 2 && Path[1] == ':') || Path.substr(0, 2) == "\\\\";
}
