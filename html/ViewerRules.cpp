// The viewer's window-free rules.
#include "html/ViewerRules.h"

#include <algorithm>

#include "html/HtmlSupport.h"
#include "platform/core/Cp1251.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"

// Decides which scroll bars a W x H viewer shows for a DW x DH document with bars S pixels thick,
// then places the panel and both bars. The vertical bar is needed when the document reaches the
// inner height H - 2, or when a horizontal bar would take S from that height while the width is
// also short.
TViewerBars ComputeViewerBars(int W, int H, int S, int DW, int DH, bool AllowV, bool AllowH, bool ShowVScroll,
                              bool NoBorder)
{
    TViewerBars r;
    DW = std::min(DW, ViewerMaxDocWidth);
    const int b = NoBorder ? 0 : 1;
    r.Border = b;
    if (AllowV) {
        // Example: W=400, H=300, S=16, DW=500, DH=290 and AllowH: 298 <= 290 fails, but 284 <= 290
        // and 384 < 500 hold, so V is true.
        r.V = H - 2 <= DH || ShowVScroll || (AllowH && H - 2 - S <= DH && W - S < DW);
        r.H = AllowH && (DW > W || ((r.V || ShowVScroll) && W - S < DW));
    } else {
        r.V = false;
        r.H = AllowH && DW > W;
    }
    // A bar kept on screen by ShowVScroll takes its width even when it is disabled.
    r.UsableWidth = r.V || (ShowVScroll && AllowV) ? W - S : W;
    const int pw = r.UsableWidth - 2 * b;
    const int ph = H - 2 * b - (r.H ? S : 0);
    r.Panel = Bounds(b, b, std::max(pw, 0), std::max(ph, 0));
    r.HMax = std::max(DW, pw);
    r.HLargeChange = std::max(1, r.UsableWidth - 20);
    r.HBounds = Bounds(b, H - S - b, std::max(r.UsableWidth - b, 0), S);
    r.VBounds = Bounds(W - S - b, b, S, std::max(H - 2 * b, 0));
    // The page step is the panel height less 16 pixels that stay in view.
    r.VLargeChange = std::max(ph, 0) - 16;
    if (ShowVScroll) {
        // Kept in place; enabled only when the document needs it.
        r.VVisible = AllowV;
        r.VEnabled = AllowV && (H - 2 <= DH || (AllowH && H - 2 - S <= DH && W - S < DW));
    } else {
        r.VVisible = r.V;
        r.VEnabled = true;
    }
    return r;
}

int ViewerLayoutWidth(int ControlWidth, int BarWidth, bool AllowV, bool NoBorder) noexcept
{
    // Example: width 500 with a border and a 16-pixel bar gives 500 - 3 - 16 = 481.
    const int w = ControlWidth - (NoBorder ? 1 : 3) - (AllowV ? BarWidth : 0);
    return std::max(w, 0);
}

bool ParseMetaRefresh(std::string_view Content, int& Delay, std::string& Url)
{
    const std::size_t semi = Content.find(';');
    int delay = 0;
    // With no ';', npos takes the whole text as the delay; a delay of 0 is raised to 1.
    if (!TryStrToInt(Trim(Content.substr(0, semi)), delay) || delay < 0)
        return false;
    Delay = std::max(delay, 1);
    const std::string lower = LowerCase(Content);
    const std::size_t u = lower.find("url=");
    // The address is found in the lower-cased copy but cut from Content, so its letter case is
    // kept.
    Url = u == std::string::npos ? std::string() : std::string(Content.substr(u + 4));
    return true;
}

int SelectionAutoScrollStep(int Y, int Height, int LineStep) noexcept
{
    // Positions from 1 to Height + 15 give one line down; more than 15 pixels outside the view
    // gives eight lines.
    if (Y < -15)
        return -8 * LineStep;
    if (Y < 1)
        return -LineStep;
    if (Y <= Height + 15)
        return LineStep;
    return 8 * LineStep;
}

int PanAutoScrollStep(int D) noexcept
{
    // Distances from -20 to 20 do not scroll.
    if (D < -60)
        return -32;
    if (D < -20)
        return -8;
    if (D > 60)
        return 32;
    if (D > 20)
        return 8;
    return 0;
}

bool IsViewerWordChar(char C) noexcept
{
    const auto u = static_cast<unsigned char>(C);
    // Bytes 192-255 are the Cyrillic letters of code page 1251.
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 192;
}

std::string TrimServerRoot(std::string_view Root)
{
    std::string s = Trim(Root);
    if (!s.empty() && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}

std::string DecodedAnchorName(std::string_view Name)
{
    const auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string s;
    s.reserve(Name.size());
    for (std::size_t i = 0; i < Name.size(); ++i) {
        // Example: "a%20b" gives "a b"; a '%' without two hex digits after it stays as it is.
        if (Name[i] == '%' && i + 2 < Name.size() && hex(Name[i + 1]) >= 0 && hex(Name[i + 2]) >= 0) {
            s += static_cast<char>(hex(Name[i + 1]) * 16 + hex(Name[i + 2]));
            i += 2;
        } else {
            s += Name[i];
        }
    }
    return IsUtf8(s) ? cp1251::FromUtf8(s) : s;
}

TLinkKind LinkKindOf(std::string_view FileName)
{
    // Cut to five characters, so ".HTMLX" counts as ".HTML".
    const std::string ext = UpperCase(ExtractFileExt(FileName)).substr(0, 5);
    if (ext == ".HTM" || ext == ".HTML")
        return TLinkKind::Html;
    if (ext == ".BMP" || ext == ".GIF" || ext == ".JPG" || ext == ".JPEG" || ext == ".PNG")
        return TLinkKind::Image;
    return TLinkKind::Other;
}
