// Painting of the laid-out document: item lists, text sections with the selection, the dummy caret,
// printing colours and page ends, form controls and panels placed where their characters stand,
// floating images drawn after all text, blocks with their boxes and children in z order, tables with
// their cell backgrounds, border colour and 3-D frames. Painting records where every line, image and
// cell went; the document's hit tests answer from those places.
#pragma once

#include <cstdint>
#include <vector>

#include "html/DocModel.h"
#include "platform/core/Geometry.h"

class TCanvas;
class TWinControl;
class TControl;
class TBlock;
class ThtmlTable;
class THorzLine;

// The floating images of the paint in progress, drawn once all items are painted.
class TDrawList {
public:
    struct TImageRec {
        TImageObj* Obj;
        int X, TopY, BaselineY;
        TFontObj* FontRun;
    };
    void AddImage(TImageObj* Obj, int X, int TopY, int BaselineY, TFontObj* FontRun)
    {
        Items.push_back({Obj, X, TopY, BaselineY, FontRun});
    }
    void DrawImages(TCanvas& Canvas);
    std::vector<TImageRec> Items;
};

// One paint of a document (or a part of it) onto a canvas. Child windows are not moved while painting:
// their places are collected and applied by ApplyPlacements once the paint is over.
class TDocPainter {
public:
    TDocPainter(TCanvas& Canvas, TSectionList& Document) : Canvas(Canvas), Doc(Document) {}

    // An item at X (window x of its list); RefX, RefY: the reference point of positioned blocks.
    // Result: the document y below the item.
    int PaintItem(TSectionBase& Item, const TRect& Clip, IndentManager& IndentMgr, int X, int RefX, int RefY);
    // The items of a list in order against IndentMgr; Y when the list is empty.
    int PaintList(TCellBasic& List, IndentManager& IndentMgr, const TRect& Clip, int X, int Y, int RefX, int RefY);
    // A cell laid out in LaidWidth: its indent manager spans X to X + LaidWidth (ClipWidth: the width
    // preformatted lines are clipped to).
    int PaintCell(TCell& Cell, int LaidWidth, const TRect& Clip, int ClipWidth, int X, int Y, int RefX, int RefY);
    // The deferred floating images.
    void DrawImages() { DrawList.DrawImages(Canvas); }
    // Moves the windows placed by the paint to their places and shows or hides them.
    void ApplyPlacements();

    TCanvas& Canvas;
    TSectionList& Doc;
    TDrawList DrawList;
    // Places the windows standing in the clip without drawing anything: a paint of part of a window still
    // puts every control and panel in sight where it belongs. Only lines holding a window are measured.
    bool PlaceOnly = false;
    // Work counters: characters measured, lines drawn.
    int64_t MeasuredChars = 0;
    int64_t LinesDrawn = 0;

    struct TPlacement {
        TWinControl* Window;
        int Left, Top;
        bool Show;
        TColor Color = NoColor;    // the window's new colour (a radio button's panel), NoColor: unchanged
        TControl* Inner = nullptr; // drawn again once placed (the radio button inside its panel)
    };
    std::vector<TPlacement> Placements;

private:
    int PaintSection(TSection& S, const TRect& Clip, IndentManager& IndentMgr, int X);
    void PaintRuns(TSection& S, const LineRec& Line, IndentManager& IndentMgr, int X, int Y);
    int PaintBlock(TBlock& B, const TRect& Clip, IndentManager& IndentMgr, int X, int RefX, int RefY);
    int PaintTable(ThtmlTable& T, const TRect& Clip, IndentManager& IndentMgr, int X);
    int PaintRule(THorzLine& R, const TRect& Clip, IndentManager& IndentMgr);
};

// The colour text of a selected run takes: the run's background, or the font colour inverted.
TColor SelectedTextColor(const TFontInfo& Font) noexcept;
// The text colour a printed run takes (Colors: the device's colour count).
TColor PrintedTextColor(TColor Color, int Colors, bool PrintBackgrounds) noexcept;
