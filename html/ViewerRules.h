// The viewer's window-free rules: which scroll bars show and how big the panels are, the layout width,
// the META refresh content, the auto-scroll steps, the characters of a word, the kinds of link targets.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Geometry.h"

// Scroll ranges end at this document width.
constexpr int ViewerMaxDocWidth = 6000;

// What SetupScrollBars decides for a control W x H with bars S wide and a document DW x DH.
struct TViewerBars {
    bool V = false, H = false; // the bars are needed
    bool VVisible = false, VEnabled = true;
    int Border = 0;         // 0 without a border, else 1
    int UsableWidth = 0;    // the width left of the vertical bar
    TRect Panel;            // the paint panel
    TRect VBounds, HBounds; // the bars
    int HMax = 0;           // the horizontal range (at least the panel width)
    int HLargeChange = 1, VLargeChange = 0;
};

// AllowV, AllowH: the control's scroll style allows the bar; ShowVScroll keeps the vertical bar in
// place (disabled while not needed); NoBorder: the border style is none.
TViewerBars ComputeViewerBars(int W, int H, int S, int DW, int DH, bool AllowV, bool AllowH, bool ShowVScroll,
                              bool NoBorder);

// The width the document is laid out to: the control width less the border and, when the style allows
// one, the vertical bar; never below 0.
int ViewerLayoutWidth(int ControlWidth, int BarWidth, bool AllowV, bool NoBorder) noexcept;

// A refresh META's content ("5", "0; url=Next.htm"): the delay in seconds (0 counts as 1) and the URL
// after "url=" as written. False when the content does not start with a number.
bool ParseMetaRefresh(std::string_view Content, int& Delay, std::string& Url);

// The step of one auto-scroll round while a selection is dragged with the pointer at Y (the panel is
// Height high; LineStep one line): 8 lines or 1 line up or down.
int SelectionAutoScrollStep(int Y, int Height, int LineStep) noexcept;
// The step of one panning round with the pointer D pixels from where panning started (0: none).
int PanAutoScrollStep(int D) noexcept;

// Letters, digits and the code page's characters 192 to 255.
bool IsViewerWordChar(char C) noexcept;

// The server root as stored: blanks at both ends and one trailing separator removed.
std::string TrimServerRoot(std::string_view Root);

// The anchor a link's "#name" names once its %xx escapes are decoded: escapes that make UTF-8 are read
// as UTF-8 into the code page, others as bytes of the code page; a '%' without two hexadecimal digits
// after it is kept.
std::string DecodedAnchorName(std::string_view Name);

// What a followed link names, by its extension (upper-cased and cut to 5 characters, so ".htmlx"
// counts as ".HTML").
enum class TLinkKind { Html, Image, Other };
TLinkKind LinkKindOf(std::string_view FileName);

// The logical scroll position: the index + 1 of the registered item at or above the top in the high
// word, the offset below it in the low word.
constexpr int EncodeViewerPosition(int Index, int Offset) noexcept
{
    return static_cast<int>((static_cast<unsigned>(Index + 1) << 16) + (static_cast<unsigned>(Offset) & 0xFFFFu));
}
