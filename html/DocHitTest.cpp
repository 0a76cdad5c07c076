// Hit tests and character positions of the document model, answered from the places the last paint
// recorded (line starts and tops, image corners, cell tops): links and image maps, objects, the caret
// at a point and the point of a caret, the text search within a section, the mapping between document
// characters and source offsets, and copying the selection.
#include <algorithm>
#include <climits>
#include <cstring>

#include "html/DocBlocks.h"
#include "html/DocModel.h"
#include "html/DocTables.h"
#include "html/LayoutCanvas.h"
#include "platform/core/Cp1251.h"

namespace {

// The full height of a line, space before and after included; CaretAtPoint and CaretToPoint step
// down the lines by it, while LinkAtPoint steps by the line's Height().
int LineHeightOf(const LineRec& L) noexcept { return L.SpaceBefore + L.TextHeight + L.SpaceAfter; }
bool IsCodeChar(char C) noexcept
{
    // Characters that stand for form controls, images and line breaks rather than text;
    // AppendSelection leaves them out of the copied text.
    return C == DocChar::FormControl || C == DocChar::Image || C == DocChar::NoBrFormControl ||
           C == DocChar::NoBrImage || C == DocChar::LineBreak;
}

// The first image of List whose painted box holds (X, Y), with the point relative to it.
TImageObj* ImageAtPoint(const TImageObjList& List, int X, int Y, int& IX, int& IY)
{
    // Goes through List in order, so where painted boxes overlap the earlier object wins; the
    // point comes back relative to the image's DrawX and DrawY.
    for (const auto& o : List) {
        auto* img = dynamic_cast<TImageObj*>(o.get());
        if (!img)
            continue; // panels are never hit
        // A link border makes the hit box two pixels narrower and lower: an ObjWidth of 50 with
        // LinkBorder is hit for ix 0 to 47.
        const int w = img->ObjWidth - (img->LinkBorder ? 2 : 0);
        const int h = img->ObjHeight - (img->LinkBorder ? 2 : 0);
        // Subtracting in 64 bits keeps extreme coordinates from overflowing; once inside the box
        // the offsets are below w and h, so narrowing them back to int is exact.
        const int64_t ix = int64_t(X) - img->DrawX, iy = int64_t(Y) - img->DrawY;
        if (ix >= 0 && ix < w && iy >= 0 && iy < h) {
            IX = static_cast<int>(ix);
            IY = static_cast<int>(iy);
            return img;
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Item defaults

bool TSectionBase::LinkAtPoint(TLayoutCanvas&, int, int, std::unique_ptr<TUrlTarget>&, TFormControlObj*&)
{
    // The defaults answer "not here" (false or -1), which lets the list loops below move on to the
    // next item.
    return false;
}
bool TSectionBase::ObjectAtPoint(int, int, TFloatingObj*&, int&, int&) { return false; }
int TSectionBase::CaretAtPoint(TLayoutCanvas&, int, int, int&, int&, int&, bool&) { return -1; }
int TSectionBase::SearchText(int, std::string_view, bool) { return -1; }
int TSectionBase::DocToSource(int) { return -1; }
int TSectionBase::SourceToDoc(int, bool) { return -1; }
bool TSectionBase::CaretToPoint(TLayoutCanvas*, int, int&, int&) { return false; }
bool TSectionBase::CharAtCaret(int, char&, TSectionBase*&) { return false; }
void TSectionBase::RegisterPosition()
{
    // SectionAtY searches PositionList from its end for the first anchor at or above a y, so items
    // are expected to register in document order.
    if (OwnerList)
        OwnerList->PositionList.push_back(this);
}

// ---------------------------------------------------------------------------------------------
// Item lists

bool TCellBasic::LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                             TFormControlObj*& FormControl)
{
    // Both outputs are cleared first, so a miss leaves no stale link or control behind.
    Link.reset();
    FormControl = nullptr;
    // Only items whose painted span holds Y are asked, and the first one that answers decides.
    for (const auto& item : FItems)
        if (item->PaintTopY() <= Y && Y < item->PaintBottomY() && item->LinkAtPoint(Canvas, X, Y, Link, FormControl))
            return true;
    return false;
}

bool TCellBasic::ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY)
{
    Obj = nullptr;
    for (const auto& item : FItems)
        if (item->PaintTopY() <= Y && Y < item->PaintBottomY() && item->ObjectAtPoint(X, Y, Obj, ObjX, ObjY))
            return true;
    return false;
}

int TCellBasic::CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight,
                             bool& InText)
{
    // A result of -1 means the item had no caret there; the first index at 0 or above is the
    // answer.
    for (const auto& item : FItems)
        if (item->PaintTopY() <= Y && Y < item->PaintBottomY())
            if (const int r = item->CaretAtPoint(Canvas, X, Y, CaretX, CaretY, CaretHeight, InText); r >= 0)
                return r;
    return -1;
}

// Items are asked in document order, so the first match at or after From is found.
int TCellBasic::SearchText(int From, std::string_view Text, bool MatchCase)
{
    for (const auto& item : FItems)
        if (const int r = item->SearchText(From, Text, MatchCase); r >= 0)
            return r;
    return -1;
}

int TCellBasic::DocToSource(int Index)
{
    for (const auto& item : FItems)
        if (const int r = item->DocToSource(Index); r >= 0)
            return r;
    return -1;
}

int TCellBasic::SourceToDoc(int Offset, bool Backward)
{
    if (Backward) {
        // Going backward the last item is asked first, so the match nearest the end of the list
        // wins.
        for (std::size_t i = FItems.size(); i-- > 0;)
            if (const int r = FItems[i]->SourceToDoc(Offset, true); r >= 0)
                return r;
        return -1;
    }
    for (const auto& item : FItems)
        if (const int r = item->SourceToDoc(Offset, false); r >= 0)
            return r;
    return -1;
}

bool TCellBasic::CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y)
{
    for (const auto& item : FItems)
        if (item->CaretToPoint(Canvas, Index, X, Y))
            return true;
    return false;
}

bool TCellBasic::CharAtCaret(int Index, char& Ch, TSectionBase*& Item)
{
    for (const auto& item : FItems)
        if (item->CharAtCaret(Index, Ch, Item))
            return true;
    return false;
}

void TCellBasic::AppendSelection(std::string& Sink) const
{
    // The selection is the half-open range SelStart to SelEnd of document characters; an empty or
    // reversed range copies nothing.
    const TSectionList* const doc = Document();
    if (!doc || doc->SelEnd <= doc->SelStart)
        return;
    for (const auto& item : FItems) {
        // Items lie in character order: the walk stops at the first item starting at or past
        // SelEnd and skips those ending at or before SelStart. With SelStart 10, an item with
        // FirstChar 5 and 5 characters ends at 10 and is skipped.
        if (item->FirstChar() >= doc->SelEnd)
            break;
        if (item->FirstChar() + item->CharCount() > doc->SelStart)
            item->AppendSelection(Sink);
    }
}

void TCellBasic::RegisterPositions()
{
    for (const auto& item : FItems)
        item->RegisterPosition();
}

// ---------------------------------------------------------------------------------------------
// Text sections

bool TSection::LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                           TFormControlObj*& FormControl)
{
    // Floating images are tested before the text lines, and an image under the point ends the
    // search whatever it answers.
    int ix = 0, iy = 0;
    if (Floats().Count() > 0)
        if (TImageObj* img = ImageAtPoint(Floats(), X, Y, ix, iy)) {
            // An image under the point decides, whatever it answers.
            if (OwnerList)
                OwnerList->HoverImage = img;
            // An image that is a form control answers with its control; an image input also gets
            // the point within the image in XTmp and YTmp.
            if (img->FormControl) {
                FormControl = img->FormControl;
                if (auto* input = dynamic_cast<TImageFormControlObj*>(FormControl)) {
                    input->XTmp = ix;
                    input->YTmp = iy;
                }
                return true;
            }
            // With a client-side map, the first map of the document with the image's name decides
            // through its own hit test.
            if (img->UseMap && OwnerList)
                for (const auto& map : OwnerList->MapList)
                    if (map->MapName == img->MapName)
                        return map->HitTest(ix, iy, Link);
            // Otherwise the image is a link when the font run at its position carries a URL.
            int index = 0;
            TFontObj* run = Fonts.FontObjAt(img->Pos, index);
            if (run && !run->LinkUrl().empty()) {
                Link = std::make_unique<TUrlTarget>();
                Link->Copy(run->UrlTarget());
                if (OwnerList)
                    OwnerList->HoverLink = run;
                // A server-side map gets the point appended to the URL: ix 12 and iy 7 give
                // "?12,7".
                if (img->IsMap)
                    Link->Url += "?" + std::to_string(ix) + "," + std::to_string(iy);
                return true;
            }
            return false;
        }
    // top tracks each line's top by Height(), while PaintYOf gives where the line was painted.
    int64_t top = TopY();
    for (const LineRec& l : Lines) {
        const int paintY = PaintYOf(l, top);
        top += l.Height();
        // A line holds Y when Y lies below its painted top and at most its full height further
        // down.
        if (!(paintY < Y && Y <= int64_t(paintY) + LineHeightOf(l)))
            continue;
        const int paintX = LinePaintX(l);
        // A point left of where the line's text starts hits no link.
        if (paintX > X)
            return false;
        // n is how many of the line's characters fit before X; when all of them fit the point lies
        // past the text's end.
        const int n = FindCountThatFits(Canvas, X - paintX, l.Count, l.Start);
        if (n >= l.Count)
            return false;
        const int p = l.Start + n;
        int index = 0;
        TFontObj* run = Fonts.FontObjAt(p, index);
        // An image character in the text is not answered as a link here; images are answered
        // through the floats above.
        if (!run || run->LinkUrl().empty() || DocChar::IsImage(Chars[static_cast<std::size_t>(p)]))
            return false;
        Link = std::make_unique<TUrlTarget>();
        Link->Copy(run->UrlTarget());
        if (OwnerList)
            OwnerList->HoverLink = run;
        return true;
    }
    return false;
}

bool TSection::ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY)
{
    if (Floats().Count() == 0)
        return false;
    int ix = 0, iy = 0;
    TImageObj* img = ImageAtPoint(Floats(), X, Y, ix, iy);
    if (!img)
        return false;
    Obj = img;
    ObjX = ix;
    ObjY = iy;
    return true;
}

int TSection::CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight,
                           bool& InText)
{
    // A point left of the section's painted x gives no caret.
    if (X < PaintX())
        return -1;
    int64_t t = TopY();
    int k = 0;
    const LineRec* line = nullptr;
    // The line under Y is the first whose bottom lies below Y; t ends as its top and k as the
    // characters before it. With TopY 100, line heights 20 and 20, counts 30 and 25 and Y 125, the
    // first line ends at 120, so the second is chosen with t 120 and k 30.
    for (const LineRec& l : Lines) {
        if (t + LineHeightOf(l) > Y) {
            line = &l;
            break;
        }
        t += LineHeightOf(l);
        k += l.Count;
    }
    if (!line)
        return -1;
    const int paintX = LinePaintX(*line);
    // A point past the right end of the line's text gives no caret.
    if (int64_t(X) > int64_t(paintX) + line->Width)
        return -1;
    InText = true;
    CaretHeight = line->TextHeight;
    CaretY = static_cast<int>(t + line->SpaceBefore);
    // A point in the indent before the line's text puts the caret at the line's first character,
    // outside the text.
    if (X < paintX) {
        InText = false;
        return FirstChar() + k;
    }
    const int xr = X - paintX;
    int n = FindCountThatFits(Canvas, xr, line->Count, line->Start);
    const int w = TextWidth(Canvas, line->Start, false, n);
    CaretX = paintX + w;
    if (n < line->Count) {
        const int c = TextWidth(Canvas, line->Start + n, false, 1);
        // The caret goes to the nearer edge of the next character: with w 40 and a character 10
        // wide, xr 46 passes its middle (45) and the caret moves after it, while xr 45 keeps it
        // before.
        if (w + c / 2 < xr) {
            CaretX += c;
            ++n;
        }
    } else {
        // A point past the line's last character leaves the caret at its end but outside the text.
        InText = false;
    }
    return FirstChar() + k + n;
}

bool TSection::CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y)
{
    if (Len() == 0 || Index < FirstChar() || Index > FirstChar() + Len())
        return false;
    int p = Index - FirstChar();
    int64_t y = TopY();
    for (const LineRec& l : Lines) {
        // The line holding character p is the first whose count exceeds what is left of p. Without
        // a canvas X is only the line's start; SourcePosToY passes none since it needs just Y.
        if (l.Count > p) {
            X = Canvas ? LinePaintX(l) + TextWidth(*Canvas, l.Start, false, p) : LinePaintX(l);
            Y = static_cast<int>(y);
            return true;
        }
        y += LineHeightOf(l);
        p -= l.Count;
    }
    return false;
}

bool TSection::CharAtCaret(int Index, char& Ch, TSectionBase*& Item)
{
    // Unlike CaretToPoint, the position just past the last character holds no character.
    if (Len() == 0 || Index < FirstChar() || Index >= FirstChar() + Len())
        return false;
    Ch = Chars[static_cast<std::size_t>(Index - FirstChar())];
    Item = this;
    return true;
}

int TSection::SearchText(int From, std::string_view Text, bool MatchCase)
{
    // A From at or past the section's end finds nothing; a From before its start searches from its
    // first character.
    if (Len() == 0 || Text.empty() || From >= FirstChar() + Len())
        return -1;
    const std::size_t b = static_cast<std::size_t>(std::max(0, From - FirstChar()));
    const std::string_view chars(Chars.data(), Chars.size());
    if (MatchCase) {
        const std::size_t i = chars.find(Text, b);
        return i == std::string_view::npos ? -1 : FirstChar() + static_cast<int>(i);
    }
    // Without case, at most 255 characters of Text are compared, using the code page 1251 case
    // mapping.
    const std::size_t l = std::min<std::size_t>(Text.size(), 255);
    const unsigned char u = cp1251::Upper(static_cast<unsigned char>(Text[0]));
    const unsigned char lo = cp1251::Lower(static_cast<unsigned char>(Text[0]));
    for (std::size_t i = b; i < chars.size(); ++i) {
        const auto c = static_cast<unsigned char>(chars[i]);
        // Only positions whose character matches either case of Text's first character are tried.
        if (c != u && c != lo)
            continue;
        // Fewer characters left than the compared length means no later position can match either.
        if (chars.size() - i < l)
            return -1;
        std::size_t k = 1;
        while (k < l && cp1251::Upper(static_cast<unsigned char>(chars[i + k])) ==
                            cp1251::Upper(static_cast<unsigned char>(Text[k])))
            ++k;
        if (k == l)
            return FirstChar() + static_cast<int>(i);
    }
    return -1;
}

int TSection::DocToSource(int Index)
{
    // The runs map document characters to source offsets and are searched as sorted by CharPos.
    const TSourceIndex index = SourceRuns();
    if (Len() == 0 || Index < FirstChar() || Index >= FirstChar() + Len() || index.empty())
        return -1;
    const int p = Index - FirstChar();
    // The run holding p is the last that starts at or before it; p's distance into the run is
    // added to the run's source offset. With runs (CharPos 0, SourcePos 100) and (8, 130), p 10
    // maps to 10 - 8 + 130 = 132.
    auto it = std::upper_bound(index.begin(), index.end(), p, [](int v, const IndexObj& r) { return v < r.CharPos; });
    if (it == index.begin())
        return -1;
    --it;
    return p - it->CharPos + it->SourcePos;
}

int TSection::SourceToDoc(int Offset, bool Backward)
{
    const TSourceIndex index = SourceRuns();
    if (Len() == 0 || index.empty())
        return -1;
    const IndexObj& first = index.front();
    const IndexObj& last = index.back();
    // The source offset of the section's last character, taken as lying in the last run.
    const int64_t lastOffset = int64_t(Len() - 1) + last.SourcePos - last.CharPos;
    // Backward, an offset past the section clamps to its last character and one before it fails;
    // forward, the reverse holds. So a forward search finds the first section at or after Offset,
    // a backward one the last at or before it.
    if (Backward) {
        if (Offset < first.SourcePos)
            return -1;
        if (Offset > lastOffset)
            return FirstChar() + Len() - 1;
    } else {
        if (Offset > lastOffset)
            return -1;
        if (Offset <= first.SourcePos)
            return FirstChar();
    }
    // The run holding Offset: the last whose SourcePos is at most Offset.
    auto it =
        std::upper_bound(index.begin(), index.end(), Offset, [](int v, const IndexObj& r) { return v < r.SourcePos; });
    if (it == index.begin())
        return FirstChar();
    const IndexObj& r = *(it - 1);
    const int64_t c = int64_t(Offset) - r.SourcePos + r.CharPos;
    // An offset in the markup between two runs maps past run r's characters; forward it goes to
    // the next run's first character, backward to the one before it. With runs (0, 100) and (8,
    // 130), Offset 120 gives c 20, so forward FirstChar() + 8 and backward FirstChar() + 7.
    if (it != index.end() && c >= it->CharPos) // in the markup before the next run
        return FirstChar() + (Backward ? it->CharPos - 1 : it->CharPos);
    return static_cast<int>(std::min<int64_t>(FirstChar() + c, int64_t(FirstChar()) + Len() - 1));
}

void TSection::AppendSelection(std::string& Sink) const
{
    if (!OwnerList)
        return;
    // The selection as positions within this section.
    const int s = OwnerList->SelStart - FirstChar(), e = OwnerList->SelEnd - FirstChar();
    if (e <= s)
        return;
    int p = 0;
    for (const LineRec& l : Lines) {
        // Only lines overlapping the selection are copied, each from its first selected character.
        if (p < e && p + l.Count >= s && l.Count > 0) {
            const int from = std::max(0, s - p), to = std::min(e - p, l.Count);
            // A line copied from its start gets three spaces for each 35 pixels of indent: an
            // indent of 70 gives six spaces.
            if (from == 0)
                for (int i = 0; i < l.Indent / 35; ++i)
                    Sink += "   ";
            for (int i = from; i < to; ++i) {
                const char c = Chars[static_cast<std::size_t>(l.Start + i)];
                // No-break spaces are copied as plain spaces and code characters are dropped.
                if (c == DocChar::NoBreakSpace)
                    Sink += ' ';
                else if (!IsCodeChar(c))
                    Sink += c;
            }
            // A line copied to its end is closed with CR LF.
            if (to == l.Count)
                Sink += "\r\n";
        }
        p += l.Count;
    }
}

// ---------------------------------------------------------------------------------------------
// Table blocks and tables

void TTableBlock::RegisterPosition()
{
    // The block registers its table in its own place and does not register itself.
    if (TSectionBase* const table = Table())
        table->RegisterPosition();
}

TCellObj* ThtmlTable::CellAtPoint(int X, int Y, int* CellX)
{
    // Returns the cell or caption under the point, and through CellX the x it was painted at; a Y
    // outside the table's rows and caption hits nothing.
    if (Y < TopY() || Y >= FlowBottomY())
        return nullptr;
    const TLaid& laid = Laid();
    // A top caption takes the first CaptionHeight pixels, a bottom caption everything below
    // RowsHeight.
    const bool inCaption =
        TopCaption ? Y < int64_t(TopY()) + laid.CaptionHeight : Y >= int64_t(TopY()) + laid.RowsHeight;
    if (inCaption) {
        // The caption spans FullWidth, starting TableIndent left of where the rows were painted.
        if (X < laid.PaintedX - laid.TableIndent || X >= int64_t(laid.PaintedX) - laid.TableIndent + laid.FullWidth)
            return nullptr;
        if (CellX)
            *CellX = laid.PaintedX - laid.TableIndent;
        return Caption.get();
    }
    // The rows span TableWidth from the painted x.
    if (X < laid.PaintedX || X >= int64_t(laid.PaintedX) + laid.TableWidth)
        return nullptr;
    // The rows lie where the paint put them: from the top it painted the table at, below the caption.
    int64_t y = laid.PaintedY;
    if (TopCaption && Caption && !Caption->Empty())
        y += laid.CaptionHeight;
    // Each cell is hit past the CellSpacing at its left and top and up to its Places width and
    // height; placeholders are skipped, but x still advances by their column's width.
    for (const auto& row : Rows) {
        int64_t x = laid.PaintedX;
        const int rowY = ClampY(y);
        for (int ci = 0; ci < row->Count() && ci < static_cast<int>(Widths().size()); ++ci) {
            TCellObj* c = row->Cells[static_cast<std::size_t>(ci)].get();
            if (c && !c->IsPlaceholder() && X >= x + CellSpacing && X < x + Places(*c).Wd && Y >= rowY + CellSpacing &&
                Y < int64_t(rowY) + Places(*c).Ht) {
                if (CellX)
                    *CellX = static_cast<int>(x);
                return c;
            }
            x += Widths()[static_cast<std::size_t>(ci)];
        }
        y += row->RowHeight;
    }
    return nullptr;
}

bool ThtmlTable::LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                             TFormControlObj*& FormControl)
{
    // Links, objects and carets are answered by the cell under the point alone.
    TCellObj* c = CellAtPoint(X, Y);
    return c && c->Cell->LinkAtPoint(Canvas, X, Y, Link, FormControl);
}

bool ThtmlTable::ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY)
{
    TCellObj* c = CellAtPoint(X, Y);
    return c && c->Cell->ObjectAtPoint(X, Y, Obj, ObjX, ObjY);
}

int ThtmlTable::CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight,
                             bool& InText)
{
    TCellObj* c = CellAtPoint(X, Y);
    return c ? c->Cell->CaretAtPoint(Canvas, X, Y, CaretX, CaretY, CaretHeight, InText) : -1;
}

namespace {
// Visits the caption on top, the cells row by row, the caption at the bottom, until Fn answers.
template <class R, class Fn>
R InOrder(const ThtmlTable& T, R None, Fn&& F)
{
    // None is the answer that means "go on"; the first other answer is returned.
    if (T.Caption && T.TopCaption)
        if (R r = F(*T.Caption->Cell); r != None)
            return r;
    for (const auto& row : T.Rows)
        for (const auto& c : row->Cells)
            if (c && !c->IsPlaceholder())
                if (R r = F(*c->Cell); r != None)
                    return r;
    if (T.Caption && !T.TopCaption)
        if (R r = F(*T.Caption->Cell); r != None)
            return r;
    return None;
}
} // namespace

int ThtmlTable::SearchText(int From, std::string_view Text, bool MatchCase)
{
    return InOrder(*this, -1, [&](TCell& c) { return c.SearchText(From, Text, MatchCase); });
}

int ThtmlTable::DocToSource(int Index)
{
    return InOrder(*this, -1, [&](TCell& c) { return c.DocToSource(Index); });
}

int ThtmlTable::SourceToDoc(int Offset, bool Backward)
{
    // A backward search goes through the rows and cells from last to first and asks the caption
    // last, at whichever side it stands.
    if (!Backward)
        return InOrder(*this, -1, [&](TCell& c) { return c.SourceToDoc(Offset, false); });
    for (auto row = Rows.rbegin(); row != Rows.rend(); ++row)
        for (auto c = (*row)->Cells.rbegin(); c != (*row)->Cells.rend(); ++c)
            if (*c && !(*c)->IsPlaceholder())
                if (const int r = (*c)->Cell->SourceToDoc(Offset, true); r >= 0)
                    return r;
    return Caption ? Caption->Cell->SourceToDoc(Offset, true) : -1;
}

bool ThtmlTable::CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y)
{
    // A bottom caption is laid out below the rows, so its lines already stand at their place.
    return InOrder(*this, false, [&](TCell& c) { return c.CaretToPoint(Canvas, Index, X, Y); });
}

bool ThtmlTable::CharAtCaret(int Index, char& Ch, TSectionBase*& Item)
{
    // The caption is asked first, at whichever side it stands.
    if (Caption && Caption->Cell->CharAtCaret(Index, Ch, Item))
        return true;
    // A cell is asked only when Index lies in its characters.
    const auto holds = [&](const TCellObj& C) {
        if (C.Empty())
            return false;
        const int first = C.Cell->Items(0)->FirstChar();
        // A cell holds Index from its first item's first character through that plus its
        // ItemChars, the end position included.
        return Index >= first && Index <= first + C.Cell->ItemChars();
    };
    for (const auto& row : Rows)
        for (const auto& c : row->Cells)
            if (c && !c->IsPlaceholder() && holds(*c) && c->Cell->CharAtCaret(Index, Ch, Item))
                return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// The document root

void TSectionList::SetScrollY(int Y)
{
    // An unchanged offset does nothing; otherwise every form control and panel is marked not
    // showing.
    if (Y == ScrollY)
        return;
    ScrollY = Y;
    ScrollChanged = true;
    for (TFormControlObj* c : FormControls)
        c->Showing = false;
    for (TPanelObj* p : Panels)
        p->ShowIt = false;
}

TSectionBase* TSectionList::SectionAtY(int Y, int& ItemY, int& Index) const
{
    // Searches from the last registered item, so the answer is the last item whose anchor lies at
    // or above Y, with its index in PositionList.
    for (int i = static_cast<int>(PositionList.size()) - 1; i >= 0; --i) {
        TSectionBase* item = PositionList[static_cast<std::size_t>(i)];
        if (const int y = item->AnchorY(); y <= Y) {
            ItemY = y;
            Index = i;
            return item;
        }
    }
    return nullptr;
}

bool TSectionList::SourcePosToY(int32_t SourcePos, int& Y)
{
    // The source offset maps forward to the first document character at or after it; its point is
    // taken without a canvas, since only Y is needed.
    const int index = SourceToDoc(SourcePos, false);
    int x = 0;
    return index >= 0 && CaretToPoint(nullptr, index, x, Y);
}

void TSectionList::RegisterPositionsOnce()
{
    // Positions are not registered when printing, for a copy, or when the list already holds them,
    // so the list is built once until it is cleared.
    if (Printing || IsCopy || !PositionList.empty())
        return;
    RegisterPositions();
}
