// Painting of the document model onto the platform canvas.
#include "html/gui/DocPaint.h"

#include <algorithm>
#include <climits>

#include "html/DocBlocks.h"
#include "html/DocTables.h"
#include "html/gui/BlockPaint.h"
#include "html/gui/DocHost.h"
#include "html/gui/FormControls.h"
#include "html/gui/HtmlDraw.h"
#include "html/gui/MyFont.h"
#include "platform/gui/Graphics.h"

namespace {

// Caps how many characters one TextOut or ExtTextOut call receives: the piece end is clamped to at
// most p + MaxPiece, so a long run without breaks is drawn in several pieces.
constexpr int MaxPiece = 32000;

// Binary search over the section's floats, which must be sorted by Pos. Returns the object
// standing exactly at Pos, or nil when the first object at or after Pos lies further on.
TFloatingObj* ObjectAt(const TSection& S, int Pos)
{
    auto it = std::lower_bound(S.Floats().begin(), S.Floats().end(), Pos,
                               [](const std::unique_ptr<TFloatingObj>& o, int p) { return o->Pos < p; });
    return it != S.Floats().end() && (*it)->Pos == Pos ? it->get() : nullptr;
}
// Position of the first float at or after Pos. INT_MAX when none is left, so that std::min in
// PaintRuns ignores it.
int NextObjectPos(const TSection& S, int Pos)
{
    auto it = std::lower_bound(S.Floats().begin(), S.Floats().end(), Pos,
                               [](const std::unique_ptr<TFloatingObj>& o, int p) { return o->Pos < p; });
    return it != S.Floats().end() ? (*it)->Pos : INT_MAX;
}
// Same exact-position search as ObjectAt, over the section's control pointers, which must also be
// sorted by Pos.
TFormControlObj* ControlAt(const TSection& S, int Pos)
{
    const auto& c = S.Controls();
    auto it = std::lower_bound(c.begin(), c.end(), Pos, [](const TFormControlObj* o, int p) { return o->Pos < p; });
    return it != c.end() && (*it)->Pos == Pos ? *it : nullptr;
}
// First control position at or after Pos; INT_MAX when none is left.
int NextControlPos(const TSection& S, int Pos)
{
    const auto& c = S.Controls();
    auto it = std::lower_bound(c.begin(), c.end(), Pos, [](const TFormControlObj* o, int p) { return o->Pos < p; });
    return it != c.end() ? (*it)->Pos : INT_MAX;
}
// The last position in [From, To) holding a control or a panel; From - 1 when none does.
int LastWindowPos(const TSection& S, int From, int To)
{
    // Start below the range, so a result under From means no window was found. PlaceOnly callers
    // test this with < 0 or by adding 1.
    int last = From - 1;
    const auto& c = S.Controls();
    // lower_bound on To gives the first control at or after To, so its predecessor is the last
    // control before To. It counts only if it is not below From.
    auto ci = std::lower_bound(c.begin(), c.end(), To, [](const TFormControlObj* o, int p) { return o->Pos < p; });
    if (ci != c.begin() && (*std::prev(ci))->Pos >= From)
        last = (*std::prev(ci))->Pos;
    auto fi = std::lower_bound(S.Floats().begin(), S.Floats().end(), To,
                               [](const std::unique_ptr<TFloatingObj>& o, int p) { return o->Pos < p; });
    // Walks back from the last float before To and stops at the first panel. It also stops once
    // positions drop below From or reach the control already found. Example: a control at 7 and
    // panels at 5 and 9, with [0, 12), gives 9.
    while (fi != S.Floats().begin()) {
        --fi;
        if ((*fi)->Pos < From || (*fi)->Pos <= last)
            break;
        if (dynamic_cast<const TPanelObj*>(fi->get())) {
            last = (*fi)->Pos;
            break;
        }
    }
    return last;
}
// The run holding Pos and the position of the next run.
TFontObj* RunAt(const TSection& S, int Pos, int& NextPos)
{
    // Upper-bound search: lo ends at the first run starting after Pos. Example: runs at 0, 5 and 9
    // with Pos 6 give lo 2, so run 1 applies and NextPos is 9.
    int lo = 0, hi = S.Fonts.Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (S.Fonts.Items(mid)->Pos <= Pos)
            lo = mid + 1;
        else
            hi = mid;
    }
    // A position before the first run still maps to run 0. With no runs the result is nil and
    // NextPos is INT_MAX.
    const int i = std::max(0, lo - 1);
    NextPos = i + 1 < S.Fonts.Count() ? S.Fonts.Items(i + 1)->Pos : INT_MAX;
    return S.Fonts.Count() > 0 ? S.Fonts.Items(i) : nullptr;
}

// Selects a document font into the canvas, making the platform font only when it changes.
class TFontSelector {
public:
    // Lives for one line's walk in PaintRuns, so the cached pointer is reset for every line.
    explicit TFontSelector(TCanvas& Canvas) : FCanvas(Canvas) {}
    void Select(const TFontInfo& Font)
    {
        // Compares by value against the last font selected. Equal fonts held in different runs
        // therefore build no new platform font. FLast must stay valid while the selector lives.
        if (FLast && *FLast == Font)
            return;
        FLast = &Font;
        FCanvas.SetFont(*MakeMyFont(Font));
    }
    // Something else set the canvas's font: the next text selects its own again.
    void Forget() noexcept { FLast = nullptr; }

private:
    TCanvas& FCanvas;
    const TFontInfo* FLast = nullptr;
};

} // namespace

// A piece's selection colours. The text takes the piece's own background colour if it has one;
// otherwise it takes the RGB inverse of its colour, e.g. black 0x000000 becomes 0xFFFFFF.
TColor SelectedTextColor(const TFontInfo& Font) noexcept
{
    if (Font.BGColor != NoColor && Font.BGColor != clNone)
        return Font.BGColor;
    return (ColorToRGB(Font.Color) ^ 0xFFFFFF) & 0xFFFFFF;
}

// Colors is the printer's NUMCOLORS; it is -1 on screen, so the first test never fires there.
// Devices reporting 0 to 2 colours print every text in black.
TColor PrintedTextColor(TColor Color, int Colors, bool PrintBackgrounds) noexcept
{
    if (Colors >= 0 && Colors < 3)
        return clBlack;
    // When backgrounds are not printed, a colour whose bits under 0xE0E0 are all set is replaced
    // by the fixed colour below.
    if (!PrintBackgrounds && (ColorToRGB(Color) & 0xE0E0) == 0xE0E0)
        return 0x02A0A0A0;
    return Color;
}

void TDrawList::DrawImages(TCanvas& Canvas)
{
    // Floating images queued by PaintRuns are drawn here, after the text walk, at the places
    // recorded then.
    for (const TImageRec& r : Items)
        r.Obj->Paint(Canvas, r.X, r.TopY, r.BaselineY, r.FontRun);
    // Emptied after each draw so the next paint does not repeat images.
    Items.clear();
}

// ---------------------------------------------------------------------------------------------
// Lists and cells

int TDocPainter::PaintList(TCellBasic& List, IndentManager& IndentMgr, const TRect& Clip, int X, int Y, int RefX,
                           int RefY)
{
    // Returns the bottom reported by the last item, or Y for an empty list.
    int r = Y;
    for (const auto& item : List)
        r = PaintItem(*item, Clip, IndentMgr, X, RefX, RefY);
    return r;
}

int TDocPainter::PaintCell(TCell& Cell, int LaidWidth, const TRect& Clip, int ClipWidth, int X, int Y, int RefX,
                           int RefY)
{
    // A cell whose layout left no records paints against an empty manager.
    IndentManager spare;
    // A cell with kept indent records reuses them; its manager is reset to the cell's laid span
    // before painting.
    IndentManager& mgr = Cell.KeptIndent() ? *Cell.KeptIndent() : spare;
    // The right edge is computed in 64 bits and clamped, so X plus a large width cannot overflow
    // int.
    mgr.Reset(X, ClampY(int64_t(X) + LaidWidth));
    mgr.ClipWidth = ClipWidth;
    return PaintList(Cell, mgr, Clip, X, Y, RefX, RefY);
}

void TDocPainter::ApplyPlacements()
{
    // Windows gathered during the walk are moved and shown here in one pass. Only the position
    // changes; the window keeps its size.
    for (const TPlacement& p : Placements) {
        if (!p.Window)
            continue;
        if (p.Show) {
            p.Window->SetBounds(p.Left, p.Top, p.Window->Width(), p.Window->Height());
            // NoColor leaves the window's colour alone; radio placements carry the colour of their
            // cell or page.
            if (p.Color != NoColor)
                p.Window->SetColor(p.Color);
            p.Window->Show();
            // Inner is the radio button inside its host panel; it is shown and invalidated along
            // with the host.
            if (p.Inner) {
                p.Inner->Show();
                p.Inner->Invalidate();
            }
        } else {
            p.Window->Hide();
        }
    }
    // Cleared so that the next paint gathers a fresh list.
    Placements.clear();
}

int TDocPainter::PaintItem(TSectionBase& Item, const TRect& Clip, IndentManager& IndentMgr, int X, int RefX, int RefY)
{
    // The first matching kind paints. Any other item paints nothing and only reports its bottom,
    // so the caller's running Y still advances.
    if (auto* t = dynamic_cast<ThtmlTable*>(&Item))
        return PaintTable(*t, Clip, IndentMgr, X);
    if (auto* b = dynamic_cast<TBlock*>(&Item))
        return PaintBlock(*b, Clip, IndentMgr, X, RefX, RefY);
    if (auto* s = dynamic_cast<TSection*>(&Item))
        return PaintSection(*s, Clip, IndentMgr, X);
    if (auto* r = dynamic_cast<THorzLine*>(&Item))
        return PaintRule(*r, Clip, IndentMgr);
    return ClampY(int64_t(Item.TopY()) + Item.FlowHeight());
}

// ---------------------------------------------------------------------------------------------
// Text

int TDocPainter::PaintSection(TSection& S, const TRect& Clip, IndentManager& IndentMgr, int X)
{
    // Recorded even when the section is then skipped as out of view.
    S.SetPaintX(X);
    // The return value is the section's flow bottom, whether or not anything was drawn.
    const int result = ClampY(int64_t(S.TopY()) + S.FlowHeight());
    const int64_t sy = Doc.ScrollY;
    if (S.Len() == 0 || S.TopY() - sy + S.PaintHeight() < Clip.Top || S.TopY() - sy >= Clip.Bottom)
        return result;
    // A placing pass only needs sections holding a control or panel; the others are skipped whole.
    if (PlaceOnly && LastWindowPos(S, 0, S.Len()) < 0)
        return result;
    Canvas.SetTextAlign(TA_BASELINE);
    int64_t y = S.TopY();
    for (const LineRec& l : S.Lines) {
        const int64_t h = l.Height();
        if (!Doc.Printing) {
            // On screen, lines wholly above or below the clip advance y by their height and draw
            // nothing.
            if (y - sy + l.PaintHeight < Clip.Top || y - sy >= Clip.Bottom) {
                y += h;
                continue;
            }
        } else if (y + l.PaintHeight > Doc.PageBottom) {
            // The line does not fit on this page: the page ends above it, unless it is taller than a
            // page, when it is printed where it starts.
            if (Clip.Bottom - Clip.Top > l.PaintHeight) {
                if (y < Doc.PageBottom)
                    Doc.PageBottom = ClampY(y);
                break;
            }
        } else if (y + l.PaintHeight <= Clip.Top + sy) {
            y += h;
            continue; // printed on an earlier page
        }
        // y becomes the text bottom (top + SpaceBefore + TextHeight). PaintRuns takes it as Y and
        // draws text at Y - Descent, the baseline.
        y += int64_t(l.TextHeight) + l.SpaceBefore;
        PaintRuns(S, l, IndentMgr, X, ClampY(y));
        y += l.SpaceAfter;
    }
    return result;
}

void TDocPainter::PaintRuns(TSection& S, const LineRec& Line, IndentManager& IndentMgr, int X, int Y)
{
    // Y is in document coordinates; every canvas and window coordinate below subtracts the scroll
    // offset sy.
    const int sy = Doc.ScrollY;
    const int d = Line.Descent;
    int64_t xx = int64_t(X) + Line.Indent;
    const int textTop = Y - Line.TextHeight;
    bool firstOnLine = true;
    // Selection bounds are made relative to this section so they can be compared with positions in
    // Chars.
    const int selS = Doc.SelStart - S.FirstChar(), selE = Doc.SelEnd - S.FirstChar();
    const bool pre = dynamic_cast<TPreFormated*>(&S) != nullptr;
    const int end = Line.Start + Line.Count;
    // Placing only: the line is walked up to its last window.
    const int walkEnd = PlaceOnly ? LastWindowPos(S, Line.Start, end) + 1 : end;
    if (walkEnd <= Line.Start)
        return;
    if (!PlaceOnly)
        ++LinesDrawn;
    TFontSelector fonts(Canvas);
    // -1 on screen marks "not printing" for PrintedTextColor.
    const int colors = Doc.Printing ? Canvas.GetDeviceCaps(NUMCOLORS) : -1;
    std::string piece;
    for (int p = Line.Start; p < walkEnd;) {
        if (TFloatingObj* obj = ObjectAt(S, p)) {
            int next = 0;
            TFontObj* run = RunAt(S, p, next);
            if (auto* img = dynamic_cast<TImageObj*>(obj)) {
                // An inline image is drawn at the pen with its left spacing and advances the pen
                // by its width plus both spacings. A floating image is queued at the indent edge
                // instead, so it does not move the pen.
                if (!img->Floats()) {
                    if (!PlaceOnly)
                        img->Paint(Canvas, ClampY(xx + img->HSpaceL), Y - Line.TextHeight, Y - d, run);
                    xx += int64_t(img->ObjWidth) + img->HSpaceL + img->HSpaceR;
                    firstOnLine = false;
                } else if (!PlaceOnly) {
                    // A float on the line's first item starts at the line's top, above
                    // SpaceBefore; later floats start at the text bottom.
                    const int top = firstOnLine ? Y - Line.TextHeight - Line.SpaceBefore : Y;
                    DrawList.AddImage(img, ClampY(int64_t(IndentMgr.LeftBase) + img->Indent), top, Y - d, run);
                }
            } else if (auto* panel = dynamic_cast<TPanelObj*>(obj)) {
                // Marks the panel as reached by this paint.
                panel->ShowIt = true;
                int px = 0, py = 0;
                if (!panel->Floats()) {
                    px = ClampY(xx + panel->HSpaceL);
                    const int h = panel->ObjHeight;
                    // ATop puts the panel's top at the text top. AMiddle centres it on half the
                    // run's character height above Y. Any other alignment puts its bottom at Y -
                    // Descent, the baseline.
                    switch (panel->Align) {
                    case ATop: py = Y - sy - Line.TextHeight; break;
                    case AMiddle: py = Y - sy - (run ? run->CharHeight() : 0) / 2 - h / 2; break;
                    default: py = Y - sy - h - d; break;
                    }
                    xx += int64_t(panel->ObjWidth) + panel->HSpaceL + panel->HSpaceR;
                    firstOnLine = false;
                } else {
                    px = ClampY(int64_t(IndentMgr.LeftBase) + panel->Indent);
                    py = (firstOnLine ? Y - Line.TextHeight - Line.SpaceBefore : Y) - sy + panel->VSpaceT;
                }
                if (Doc.Printing) {
                    // Printing draws the panel straight onto the canvas. That can change the
                    // canvas's font, so the selector is told to set its font again.
                    panel->PaintForPrint(Canvas, px, py);
                    fonts.Forget();
                } else if (panel->Panel)
                    Placements.push_back({panel->Panel, px, py, panel->Panel->FVisible});
            }
            // An object takes exactly one position in Chars.
            ++p;
            continue;
        }
        if (TFormControlObj* ctl = ControlAt(S, p)) {
            ctl->Showing = true;
            const int h = ctl->Height();
            int cy = 0;
            // Example with Y 100, height 20, descent 4 and no scroll: ATop gives textTop;
            // ABaseline gives 76, bottom on the baseline; the default gives 80, bottom on the text
            // bottom.
            switch (ctl->Align) {
            case ATop: cy = textTop - sy; break;
            case AMiddle: cy = Y - (Line.TextHeight + h) / 2 - sy; break;
            case ABaseline: cy = Y - h - d - sy; break;
            default: cy = Y - h - sy; break;
            }
            const int cx = ClampY(xx + ctl->HSpaceL);
            if (Doc.Printing) {
                ctl->PaintForPrint(Canvas, cx, cy); // in the control's own font
                fonts.Forget();
            } else if (auto* radio = dynamic_cast<TRadioButtonFormControlObj*>(ctl)) {
                // The panel round the button takes the colour of the cell it stands in, else the page's.
                TColor back = PageBackground(Doc);
                // A cell colour, when the owner cell has one, overrides the page colour.
                if (const TColor* cell = radio->OwnerCell ? radio->OwnerCell->CellBackground() : nullptr)
                    back = *cell;
                Placements.push_back({radio->HostControl(), cx, cy, true, back, radio->RadioButton});
            } else if (auto* w = dynamic_cast<TWindowedFormControlObj*>(ctl)) {
                Placements.push_back({w->HostControl(), cx, cy, true});
            }
            xx += int64_t(ctl->Width()) + ctl->HSpaceL + ctl->HSpaceR;
            firstOnLine = false;
            ++p;
            continue;
        }
        // Text up to the next run, object, control, selection boundary or the line's end.
        int nextRun = 0;
        TFontObj* run = RunAt(S, p, nextRun);
        // A text piece ends at the first of: line end, next run start, next object or next
        // control. The searches start at p + 1 because position p itself holds text.
        int stop = std::min({end, nextRun, NextObjectPos(S, p + 1), NextControlPos(S, p + 1)});
        bool selected = false;
        // Selection splits pieces so each is wholly in or out of it. Example: selection [3, 7)
        // with p 0 stops at 3; p 3 is selected and stops at 7.
        if (!Doc.Printing && selE >= selS) {
            if (selS <= p && p < selE) {
                selected = true;
                stop = std::min(stop, selE);
            } else if (p < selS) {
                stop = std::min(stop, selS);
            } else if (p == selS && Doc.ShowDummyCaret) {
                stop = std::min(stop, p + 1);
            }
        }
        // Every piece holds at least one character, so p always moves forward, and never more than
        // MaxPiece.
        stop = std::clamp(stop, p + 1, p + MaxPiece);
        const TFontInfo& font = run ? run->TheFont() : S.BaseFont();
        const int overhang = run ? run->Overhang() : 0;
        fonts.Select(font);
        if (!PlaceOnly) {
            TColor text = font.Color;
            // The brush goes with the background mode: a brush changed since the last text (a cell's
            // colour put back after a frame was drawn) would otherwise fill behind this piece.
            if (selected) {
                // A selected piece is filled in the text's own colour, and its text takes
                // SelectedTextColor.
                Canvas.Brush()->SetColor(ColorToRGB(font.Color));
                Canvas.SetBkMode(OPAQUE);
                Canvas.SetBkColor(ColorToRGB(font.Color));
                text = SelectedTextColor(font);
            } else if (font.BGColor != NoColor && font.BGColor != clNone) {
                Canvas.Brush()->SetColor(font.BGColor);
                Canvas.SetBkMode(OPAQUE);
                Canvas.SetBkColor(font.BGColor);
            } else {
                Canvas.Brush()->SetStyle(bsClear);
                Canvas.SetBkMode(TRANSPARENT);
            }
            if (Doc.Printing)
                text = PrintedTextColor(text, colors, Doc.PrintTableBackground);
            // The font carries the colour too: a font selected for this piece would put its own back.
            Canvas.Font()->SetColor(text);
            Canvas.SetTextColor(text);
            piece.assign(S.Chars, static_cast<std::size_t>(p), static_cast<std::size_t>(stop - p));
            // Only the drawn copy changes: no-break spaces are drawn as plain spaces. The extent
            // below measures S.Chars itself.
            std::replace(piece.begin(), piece.end(), DocChar::NoBreakSpace, ' ');
            int offset = 0;
            // The run's overhang is split: the piece starts half an overhang left, and the pen
            // advances by the extent minus the whole overhang.
            const int x0 = ClampY(xx - overhang / 2);
            if (pre) {
                // Preformatted text is clipped to the indent span LeftBase to LeftBase + ClipWidth
                // and to the line's band, one pixel past its bottom, so long lines do not spill
                // over.
                const TRect clip{IndentMgr.LeftBase, Y - Line.TextHeight - Line.SpaceBefore - sy,
                                 ClampY(int64_t(IndentMgr.LeftBase) + IndentMgr.ClipWidth), Y - sy + 1};
                Canvas.ExtTextOut(x0, Y - d - sy, ETO_CLIPPED, &clip, piece);
            } else {
                // SScript 1 moves the text down by half the run's descent plus one (descent 6
                // gives +4). SScript 2 moves it up by a third of the font height (15 gives -5).
                if (run && run->SScript == 1)
                    offset = run->Descent() / 2 + 1;
                else if (run && run->SScript == 2)
                    offset = -(run->FontHeight() / 3);
                std::string_view shown = piece;
                // A line break or space closing the line is not drawn. It is still measured, so
                // the pen advance is unchanged.
                if (stop == end && !shown.empty() && (shown.back() == DocChar::LineBreak || shown.back() == ' '))
                    shown.remove_suffix(1);
                if (!shown.empty())
                    Canvas.TextOut(x0, Y - d + offset - sy, shown);
            }
            // The dummy caret is drawn only for an empty selection. It is a one-pixel-wide bar of
            // the font's height whose bottom is the baseline plus the run's descent.
            if (Doc.ShowDummyCaret && !selected && p == selS && selS == selE) {
                const int cy = Y - d + (run ? run->Descent() : 0) + offset - sy;
                const int cx = ClampY(xx - overhang);
                Canvas.Pen()->SetColor(font.Color);
                Canvas.Brush()->SetColor(font.Color);
                Canvas.FillRect(TRect{cx, cy - (run ? run->FontHeight() : Line.TextHeight), cx + 1, cy});
            }
        }
        // Measured even when placing only, so the pen reaches controls and panels later on the
        // line at the same x as in a drawing pass.
        const TSize e = Canvas.GetTextExtentPoint(
            std::string_view(S.Chars).substr(static_cast<std::size_t>(p), static_cast<std::size_t>(stop - p)));
        MeasuredChars += stop - p;
        xx += int64_t(e.cx) - overhang;
        firstOnLine = false;
        p = stop;
    }
}

int TDocPainter::PaintRule(THorzLine& R, const TRect& Clip, IndentManager& IndentMgr)
{
    // Like sections, a rule reports its flow bottom whether drawn or skipped. A placing pass never
    // draws it.
    const int result = ClampY(int64_t(R.TopY()) + R.FlowHeight());
    const int top = R.TopY() - Doc.ScrollY;
    if (PlaceOnly || int64_t(top) + R.FlowHeight() < Clip.Top || top >= Clip.Bottom)
        return result;
    if (Doc.Printing && R.TopY() >= Doc.PageBottom)
        return result;
    const int left = ClampY(int64_t(IndentMgr.LeftBase) + R.RuleIndent);
    // right and bottom are inclusive pixel coordinates, hence the -1 here and the +1 in the colour
    // fill.
    const int right = ClampY(int64_t(left) + R.RuleWidth - 1);
    const int bottom = top + R.RuleHeight - 1;
    if (R.RuleColor != NoColor) {
        Canvas.Brush()->SetColor(R.RuleColor);
        Canvas.FillRect(TRect{left, top, right + 1, top + R.RuleHeight});
        return result;
    }
    // A white page is detected in RGB, with the high byte masked off. Printing counts as white
    // too.
    const TColor page = ColorToRGB(PageBackground(Doc)) & 0xFFFFFF;
    const bool white = Doc.Printing || page == 0xFFFFFF;
    const bool black = R.NoShade || (Doc.Printing && Canvas.Monochrome());
    // The top and left edges are drawn in the shadow colour, the right and bottom edges in the
    // lighter colour, both black when NoShade is set or a monochrome printer is used.
    Canvas.Pen()->SetColor(black ? clBlack : clBtnShadow);
    Canvas.MoveTo(left, bottom);
    Canvas.LineTo(left, top);
    Canvas.LineTo(right, top);
    Canvas.Pen()->SetColor(black ? clBlack : white ? TColor(0xC0C0C0) : clBtnHighlight);
    Canvas.LineTo(right, bottom);
    Canvas.LineTo(left, bottom);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Blocks

int TDocPainter::PaintBlock(TBlock& B, const TRect& Clip, IndentManager& IndentMgr, int X, int RefX, int RefY)
{
    const int result = ClampY(int64_t(B.TopY()) + B.FlowHeight());
    // A hidden block paints nothing, and nothing inside it, but still reports its bottom.
    if (B.Hidden)
        return result;
    auto* body = dynamic_cast<TBodyBlock*>(&B);
    const TBoxValues m = B.Resolved();
    if (body) {
        // The viewer paints the page background; the body paints only its children.
        const int cx =
            ClampY(int64_t(IndentMgr.LeftBase) + AutoZero(m[piMarginLeft]) + m[piBorderLeftWidth] + m[piPaddingLeft]);
        // CurrentID names the block being painted. It is restored afterwards so nested blocks
        // leave the manager as they found it.
        const void* saved = IndentMgr.CurrentID;
        IndentMgr.CurrentID = &B;
        B.ForEachInPaintOrder(
            [&](TSectionBase& child) { PaintItem(child, Clip, IndentMgr, cx, IndentMgr.LeftBase, 0); });
        IndentMgr.CurrentID = saved;
        return result;
    }
    // A non-floating table block starts no further left than the float edge recorded for it.
    if (auto* tb = dynamic_cast<TTableBlock*>(&B); tb && !B.IsFloating())
        X = std::max<int>(X, ClampY(int64_t(IndentMgr.LeftBase) + tb->FloatEdge));
    int bx = X, by = B.TopY();
    // Positioning 2 offsets the box from its own flow position. An absolute block is offset from
    // the reference point its ancestors passed down.
    if (B.Positioning == 2) {
        bx = ClampY(int64_t(X) + B.ComputedLeft());
        by = ClampY(int64_t(B.TopY()) + B.ComputedTop());
    } else if (B.IsAbsolute()) {
        bx = ClampY(int64_t(RefX) + B.ComputedLeft());
        by = ClampY(int64_t(RefY) + B.ComputedTop());
    }
    if (!PlaceOnly)
        PaintBlockBox(Canvas, B, bx, by, Doc.ScrollY, Doc.Printing, Doc.PrintTableBackground, Doc.ShowImages);
    const int ml = AutoZero(m[piMarginLeft]), mt = AutoZero(m[piMarginTop]);
    // For a floating block, the outer box edge is worked back from the content offset by taking
    // off margin, padding and border.
    const int64_t outerX =
        B.IsFloating() ? int64_t(bx) + B.ContentLeftOffset - (int64_t(ml) + m[piPaddingLeft] + m[piBorderLeftWidth])
                       : bx;
    int rx = RefX, ry = RefY;
    // Absolute and Positioning 2 blocks become the reference point for their descendants: the
    // inside of their border, and for Positioning 2 the inside of their padding as well.
    if (B.IsAbsolute() || B.Positioning == 2) {
        rx = ClampY(outerX + ml + m[piBorderLeftWidth]);
        ry = ClampY(int64_t(by) + mt + m[piBorderTopWidth]);
        if (B.Positioning == 2) {
            rx = ClampY(int64_t(rx) + m[piPaddingLeft]);
            ry = ClampY(int64_t(ry) + m[piPaddingTop]);
        }
    }
    const int cx = ClampY(int64_t(bx) + B.ContentLeftOffset);
    const void* saved = IndentMgr.CurrentID;
    IndentMgr.CurrentID = &B;
    B.ForEachInPaintOrder([&](TSectionBase& child) { PaintItem(child, Clip, IndentMgr, cx, rx, ry); });
    IndentMgr.CurrentID = saved;
    // The list marker is drawn after the children, and only when the item's first line got a
    // position.
    if (auto* li = dynamic_cast<TBlockLI*>(&B); li && li->FirstLineY > 0 && !PlaceOnly)
        PaintListMarker(Canvas, *li, cx, Doc.ScrollY, Doc.ShowImages);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tables

int TDocPainter::PaintTable(ThtmlTable& T, const TRect& Clip, IndentManager& /*IndentMgr*/, int X)
{
    const int result = ClampY(int64_t(T.TopY()) + T.FlowHeight());
    const int64_t sy = Doc.ScrollY;
    const int64_t clipH = int64_t(Clip.Bottom) - Clip.Top;
    if (Doc.Printing) {
        const int64_t top = T.TopY() - sy;
        // Printing: a table starting below two-thirds of the page, crossing its bottom and shorter
        // than a page, is moved to the next page whole. Example: with page height 900, a table at
        // 700, 300 tall, moves PageBottom up to 700.
        if (top > Clip.Top + clipH * 2 / 3 && result > Doc.PageBottom && T.FlowHeight() < clipH) {
            if (T.TopY() < Doc.PageBottom)
                Doc.PageBottom = T.TopY();
            return result;
        }
    }
    if (T.TopY() - sy >= Clip.Bottom || int64_t(result) - sy < Clip.Top)
        return result;
    if (Doc.Printing && T.TopY() >= Doc.PageBottom)
        return result;
    // The laid record keeps where the table was painted, in PaintedX and PaintedY.
    ThtmlTable::TLaid& laid = T.MakeLaid();
    laid.PaintedX = ClampY(int64_t(X) + laid.TableIndent);
    laid.PaintedY = T.TopY();
    T3DRectStyle style;
    style.Printing = Doc.Printing;
    style.Background = PageBackground(Doc);
    int64_t y = T.TopY();
    // The caption spans the full laid width and advances y by its height. It is painted before the
    // rows or after them, as TopCaption says.
    auto paintCaption = [&]() {
        if (!T.Caption || T.Caption->Empty())
            return;
        PaintCell(*T.Caption->Cell, laid.FullWidth, Clip, laid.FullWidth, X, ClampY(y), 1000, 1000);
        y += laid.CaptionHeight;
    };
    if (T.TopCaption)
        paintCaption();
    const int64_t rowsTop = y;
    std::vector<TRect> cutOut;
    // Cells outside the clip (and a margin) are not painted: screens and tall printed pages alike.
    const int64_t lowest = int64_t(Clip.Top) - 200, highest = int64_t(Clip.Bottom) + 200;
    for (std::size_t ri = 0; ri < T.Rows.size(); ++ri) {
        TCellList& row = *T.Rows[ri];
        if (Doc.Printing) {
            const int64_t top = y - sy;
            // The same two-thirds rule applies row by row. The break falls half the cell spacing
            // above the row, except for the first row. Rows past PageBottom are then not visible.
            if (top > Clip.Top + clipH * 2 / 3 && y + row.SpanHeight > Doc.PageBottom && row.SpanHeight < clipH) {
                const int64_t at = y + (ri == 0 ? 0 : T.CellSpacing / 2);
                if (at < Doc.PageBottom)
                    Doc.PageBottom = ClampY(at);
            }
        }
        const bool visible =
            !(y - sy >= Clip.Bottom || y + row.SpanHeight - sy < Clip.Top) && !(Doc.Printing && y >= Doc.PageBottom);
        int64_t x = laid.PaintedX;
        // Only columns that have a width are walked; cells beyond Widths are ignored.
        for (std::size_t ci = 0; ci < row.Cells.size() && ci < T.Widths().size(); ++ci) {
            TCellObj* c = row.Cells[ci].get();
            if (visible && c && !c->IsPlaceholder() && !c->Empty()) {
                const int cellX = ClampY(x), cellY = ClampY(y);
                const int sp = T.CellSpacing;
                const TCellPlaces& places = T.Places(*c);
                // The box starts after the cell spacing on the left and top. Its right and bottom
                // come from the cell's laid places.
                const TRect box{cellX + sp, ClampY(cellY + sp - sy), ClampY(int64_t(cellX) + places.Wd),
                                ClampY(int64_t(cellY) + places.Ht - sy)};
                const TRect shown{box.Left, ClampY(std::max<int64_t>(box.Top, lowest)), box.Right,
                                  ClampY(std::min<int64_t>(box.Bottom, highest))};
                if (c->Cell->BkGnd && shown.Top < shown.Bottom && (!Doc.Printing || Doc.PrintTableBackground) &&
                    !PlaceOnly) {
                    Canvas.Brush()->SetColor(c->Cell->BkColor());
                    Canvas.FillRect(shown);
                }
                const TCellObj::TPads pads = c->Pads(T.CellPadding);
                // Content width is the place width less padding and spacing. The layout width is
                // floored at zero; the clip width is passed unchanged.
                const int width = places.Wd - pads.Left - pads.Right - sp;
                PaintCell(*c->Cell, std::max(0, width), Clip, width, ClampY(int64_t(cellX) + pads.Left + sp),
                          ClampY(int64_t(cellY) + pads.Top + T.YIndent(*c)), 1000, 1000);
                if (T.Border && !PlaceOnly)
                    Draw3DRect(style, Canvas, box.Left - 1, box.Top - 1, box.Right, box.Bottom, false);
                const int grow = T.Border ? 1 : 0;
                // Each painted cell's box, grown by one for the 3D frame when there is a border,
                // is later cut out of the border-colour fill.
                cutOut.push_back(TRect{box.Left - grow, box.Top - grow, box.Right + grow, box.Bottom + grow});
            }
            x += T.Widths()[ci];
        }
        y += row.RowHeight;
    }
    const int rowsBottom = ClampY(y + T.CellSpacing - sy);
    if (T.BorderColorSet && (!Doc.Printing || Doc.PrintTableBackground) && !PlaceOnly) {
        // Only the spacing between the cells takes the border colour.
        Canvas.SaveDC();
        for (const TRect& r : cutOut)
            Canvas.ExcludeClipRect(r.Left, r.Top, r.Right, r.Bottom);
        Canvas.Brush()->SetColor(T.BorderColor);
        // The fill is clamped to the clip, from one pixel above its top to its bottom, and covers
        // the table width from the top of the rows to the spacing below the last row.
        Canvas.FillRect(TRect{laid.PaintedX, ClampY(std::max<int64_t>(rowsTop - sy, Clip.Top - 1)),
                              ClampY(int64_t(laid.PaintedX) + laid.TableWidth), std::min(rowsBottom, Clip.Bottom)});
        Canvas.RestoreDC(-1);
    }
    if (T.Border && !PlaceOnly)
        Draw3DRect(style, Canvas, laid.PaintedX, ClampY(rowsTop - sy),
                   ClampY(int64_t(laid.PaintedX) + laid.TableWidth - 1), rowsBottom - 1, true);
    // The bottom caption starts below the last row's spacing.
    y += T.CellSpacing;
    if (!T.TopCaption)
        paintCaption();
    return result;
}
