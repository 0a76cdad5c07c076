// Painting the editing control: the gutter with line numbers and marks, the text lines in runs of equal
// look split at the selection, the right edge and the caret.
#include "editor/gui/ybCustomEdit.h"

#include "editor/gui/ybInternalImage.h"
#include "editor/store/ybSupportProcs.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/ImageList.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

// ---------------------------------------------------------------------------------------------------------
// Painting: the gutter and the text area of the lines and columns the clip touches, the caret on top

namespace {

// Whether Text holds only blanks (such a token joins a run of any colour on an equal background).
bool IsBlank(std::string_view Text) noexcept
{
    return std::all_of(Text.begin(), Text.end(), [](char c) { return c == ' '; });
}

} // namespace

// Gives the background of the highlighter's default attribute at index 0 when it sets one,
// otherwise the control's Color, so text without a highlighter or without that background falls
// back to the control colour.
TColor TybCustomEdit::DefaultBackground() const
{
    if (TybCustomHighLighter* highlighter = HighLighter())
        if (const TybHighLightAttributes* space = highlighter->GetDefaultAttribute(0))
            if (space->Background() != clNone)
                return space->Background();
    return Color();
}

// FG and BG come in holding the normal colours; a handler may overwrite them and set the flag.
// Without a handler the colours stay as passed and the result is false.
bool TybCustomEdit::QuerySpecialLineColors(int Line, TColor& FG, TColor& BG)
{
    bool special = false;
    if (OnSpecialLineColors)
        OnSpecialLineColors(this, Line, special, FG, BG);
    return special;
}

// The gutter and the text area are painted only where the clip reaches them, then the OnPaint
// handler draws on top, a background range scan is scheduled, and the caret is filled last so that
// nothing covers it.
void TybCustomEdit::Paint()
{
    TCanvas& canvas = *Canvas();
    const TRect clip = canvas.ClipRect();
    // Clamped to 1 so the column and line divisions below never divide by zero.
    const int cw = std::max(CharWidth(), 1), lh = std::max(LineHeight(), 1);
    const int textLeft = GutterWidth() + 2;
    // Display columns and lines the clip touches.
    const int firstCol = LeftColumn() + (clip.Left > textLeft ? (clip.Left - textLeft) / cw : 0);
    const int lastCol = LeftColumn() + std::max(clip.Right - 1 - textLeft, 0) / cw;
    // With lh 16 and a clip from 32 to 64, firstLine is TopLine + 2 and lastLine is TopLine + 3.
    // Clamping to LineCount can leave lastLine below firstLine when the clip lies past the text,
    // and both painters check for that.
    const int firstLine = TopLine() + std::max(clip.Top, 0) / lh;
    const int lastLine = std::min(TopLine() + std::max(clip.Bottom - 1, 0) / lh, LineCount());
    if (clip.Left < GutterWidth())
        PaintGutter(canvas, TRect{clip.Left, clip.Top, std::min(clip.Right, GutterWidth()), clip.Bottom}, firstLine,
                    lastLine);
    if (GutterWidth() < clip.Right)
        PaintTextArea(canvas, TRect{std::max(clip.Left, GutterWidth()), clip.Top, clip.Right, clip.Bottom}, firstLine,
                      lastLine, firstCol, lastCol);
    // The handler gets the canvas reset to the control's font and colour, whatever the text
    // drawing left in it.
    if (OnPaint) {
        canvas.SetFont(*Font());
        canvas.Brush()->SetColor(Color());
        OnPaint(this, &canvas);
    }
    ScheduleRangeScan();
    // The caret is drawn only while focused and not switched off by ybeoNoCaret.
    if (focused_ && !HasOption(ybeoNoCaret)) {
        // Hidden while its place is outside the text area.
        const TRect caret = CaretRect();
        if (caret.Left >= GutterWidth() && caret.Left < ClientWidth() && caret.Top >= 0 && caret.Top < ClientHeight()) {
            canvas.Brush()->SetStyle(bsSolid);
            canvas.Brush()->SetColor(clWindowText);
            canvas.FillRect(caret);
        }
    }
}

// Line numbers are drawn as opaque bands in the gutter colour. fillTop follows the bottom of the
// last band so that only the part below it is filled afterwards. The two separator lines and the
// mark glyphs then go over that background.
void TybCustomEdit::PaintGutter(TCanvas& Canvas, const TRect& Rect, int FirstLine, int LastLine)
{
    const int lh = LineHeight();
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Gutter().Color());
    int fillTop = Rect.Top;
    if (Gutter().ShowLineNumbers() && LastLine >= FirstLine) {
        TheTextDrawer& drawer = *drawer_;
        drawer.BeginDrawing(&Canvas);
        {
            // EndDrawing runs even if formatting or drawing a number throws, so BeginDrawing and
            // EndDrawing always pair up.
            const auto endDrawing = OnScopeExit([&drawer] { drawer.EndDrawing(); });
            drawer.SetBackColor(Gutter().Color());
            drawer.SetForeColor(Font()->Color());
            drawer.SetStyle(Gutter().UseFontStyle() ? Font()->Style() : 0);
            for (int line = FirstLine; line <= LastLine; ++line) {
                const int y = (line - TopLine()) * lh;
                // The band reaches at least to the separator column, so the opaque number
                // background meets the separator even when the clip ends sooner.
                const TRect band{Rect.Left, y, std::max(Rect.Right, GutterWidth() - 2), y + lh};
                drawer.ExtTextOut(Gutter().LeftOffset(), y, ETO_OPAQUE | ETO_CLIPPED, band,
                                  Gutter().FormatLineNumber(line));
                fillTop = y + lh;
            }
        }
    }
    // When no numbers were drawn, fillTop is still Rect.Top and the whole clipped gutter is
    // filled.
    if (fillTop < Rect.Bottom) {
        Canvas.Brush()->SetColor(Gutter().Color());
        Canvas.FillRect(TRect{Rect.Left, fillTop, Rect.Right, Rect.Bottom});
    }
    // The highlight and shadow lines sit at the last two gutter pixels and are drawn only when the
    // clip reaches them and the gutter is at least two pixels wide.
    if (GutterWidth() - 2 <= Rect.Right && GutterWidth() >= 2) {
        Canvas.Pen()->SetStyle(psSolid);
        Canvas.Pen()->SetWidth(1);
        Canvas.Pen()->SetColor(clBtnHighlight);
        Canvas.MoveTo(GutterWidth() - 2, Rect.Top);
        Canvas.LineTo(GutterWidth() - 2, Rect.Bottom);
        Canvas.Pen()->SetColor(clBtnShadow);
        Canvas.MoveTo(GutterWidth() - 1, Rect.Top);
        Canvas.LineTo(GutterWidth() - 1, Rect.Bottom);
    }
    // offsets holds one running x offset per visible line, indexed by line minus TopLine
    // (FirstLine is never above TopLine). Each glyph drawn moves that line's offset right.
    if (BookMarkOptions().GlyphsVisible() && Marks().Count() > 0 && LastLine >= FirstLine) {
        // Other marks first, then the bookmarks, so that bookmarks stand right of them.
        std::vector<int> offsets(static_cast<std::size_t>(LastLine - TopLine() + 1), 0);
        std::array<TMark*, 16> marks;
        for (const bool bookmarks : {false, true})
            for (int line = FirstLine; line <= LastLine; ++line) {
                // Entries of the fixed array that are null are skipped, so a line can show at most
                // as many marks as the array holds.
                Marks().CollectLineMarks(line, marks);
                for (TMark* mark : marks)
                    if (mark != nullptr && mark->Visible() && mark->GetIsBookmark() == bookmarks)
                        DrawMarkGlyph(Canvas, *mark, offsets[static_cast<std::size_t>(line - TopLine())],
                                      (line - TopLine()) * lh);
            }
    }
}

// A mark whose index falls outside the image source draws nothing and leaves Offset unchanged. The
// list path places the glyph by the mark's own line, and the internal path uses Y.
void TybCustomEdit::DrawMarkGlyph(TCanvas& Canvas, TMark& Mark, int& Offset, int Y)
{
    TImageList* images = BookMarkOptions().BookmarkImages();
    const int x = BookMarkOptions().LeftMargin() + Offset;
    if (images != nullptr && !Mark.InternalImage()) {
        // Only indexes the list holds: the count itself is already past its end.
        if (Mark.ImageIndex() < 0 || Mark.ImageIndex() >= images->Count())
            return;
        images->Draw(&Canvas, x, (Mark.Line() - TopLine()) * LineHeight(), Mark.ImageIndex(), true);
    } else {
        // kCount bounds the internal glyph indexes the same way Count bounds the list's.
        if (Mark.ImageIndex() < 0 || Mark.ImageIndex() >= TybInternalImage::kCount)
            return;
        // The internal image is created on first use and kept for later paints.
        if (!internalImage_)
            internalImage_ = std::make_unique<TybInternalImage>();
        internalImage_->DrawMark(Canvas, Mark.ImageIndex(), x, Y, LineHeight());
    }
    Offset += BookMarkOptions().Xoffset();
}

// The two-pixel strip between the gutter and the text is filled first. The text lines follow, then
// the background below the last line, and the right edge is drawn last so that it lies over the
// runs.
void TybCustomEdit::PaintTextArea(TCanvas& Canvas, TRect Rect, int FirstLine, int LastLine, int FirstCol, int LastCol)
{
    const TColor background = DefaultBackground();
    // Computed in long long so that a large right edge times the char width cannot overflow.
    // Example: edge 80, char width 8, text offset 42 gives x = 682.
    const long long edgeX = static_cast<long long>(rightEdge_) * CharWidth() + TextOffset();
    // The edge line is drawn only when it is set and its x lies inside the rect being painted.
    const bool edge = rightEdge_ > 0 && Rect.Left <= edgeX && edgeX <= Rect.Right;
    Canvas.Brush()->SetStyle(bsSolid);
    if (Rect.Left < GutterWidth() + 2) {
        Canvas.Brush()->SetColor(background);
        Canvas.FillRect(TRect{std::max(Rect.Left, GutterWidth()), Rect.Top, GutterWidth() + 2, Rect.Bottom});
        Rect.Left = GutterWidth() + 2;
    }
    // If no line is painted, everything from the first line's top down is filled as empty
    // background.
    int below = (FirstLine - TopLine()) * LineHeight(); // top of the part below the painted lines
    if (LastLine >= FirstLine && Rect.Left < Rect.Right) {
        // The selection, its ends ordered; nothing while it is hidden.
        TLineSelection selection;
        // The shown selection ends are taken in order. Any is set only when the selection reaches
        // some painted line, so lines outside it skip the column work.
        if (HasSelection() && !(hideSelection_ && !focused_)) {
            selection.Begin = GetShownSelectionBegin();
            selection.End = GetShownSelectionEnd();
            selection.Any = selection.End.Y >= FirstLine && selection.Begin.Y <= LastLine;
        }
        if (HighLighter() != nullptr)
            EnsureRanges(FirstLine - 1, LastLine - 1);
        TheTextDrawer& drawer = *drawer_;
        drawer.SetStyle(Font()->Style());
        drawer.BeginDrawing(&Canvas);
        {
            const auto endDrawing = OnScopeExit([&drawer] { drawer.EndDrawing(); });
            for (int line = FirstLine; line <= LastLine; ++line)
                PaintTextLine(Canvas, line, Rect, FirstCol, LastCol, selection, background);
        }
        below = (LastLine - TopLine() + 1) * LineHeight();
    }
    if (below < Rect.Bottom && Rect.Left < Rect.Right) {
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(background);
        // The max keeps the fill from starting above the clip when only part of a line band is
        // repainted.
        Canvas.FillRect(TRect{Rect.Left, std::max(below, Rect.Top), Rect.Right, Rect.Bottom});
    }
    if (edge) {
        Canvas.Pen()->SetStyle(psSolid);
        Canvas.Pen()->SetWidth(1);
        Canvas.Pen()->SetColor(rightEdgeColor_);
        Canvas.MoveTo(static_cast<int>(edgeX), Rect.Top);
        Canvas.LineTo(static_cast<int>(edgeX), Rect.Bottom + 1);
    }
}

// The line as shown (tabs expanded), scanned in place: View[i] is display column Base + i. A long line is
// scanned from the last remembered token boundary before the view, and only a little beyond it; only that
// part has its tabs expanded.
TybCustomEdit::TShownLine TybCustomEdit::ShownLine(int Line, std::string_view Text, int FirstCol, int LastCol,
                                                   TybCustomHighLighter& Highlighter)
{
    TShownLine shown;
    shown.View = Text;
    shown.Range = Lines().LineRange(Line - 1);
    // Only a line of kLongLine bytes or more gets the remembered scan places. A kept line from the
    // model is used only when the line has no tabs, because its positions are bytes.
    if (Text.size() >= kLongLine) {
        shown.Memo = &LongLineMemo(Line, Text, Highlighter);
        shown.Kept = shown.Memo->Tabs ? nullptr : KeptLine(Line - 1);
    }
    if (shown.Kept != nullptr) {
        // Without tabs a column is a byte: the tokens start at the model's kept point before the view.
        shown.Base = shown.BaseByte = shown.Kept->StartTokens(Text, Line - 1, static_cast<std::size_t>(FirstCol - 1),
                                                              static_cast<std::size_t>(LastCol));
        shown.View = Text.substr(shown.BaseByte);
        // Memo is cleared so that PaintTextLine records no places for a line the model already
        // keeps.
        shown.Memo = nullptr;
    } else if (TLongLine* memo = shown.Memo) {
        // This finds the last remembered place at or before the first painted column. The first
        // place is always Pos 0, so the previous element exists. Example: places at 0, 4096 and
        // 8192 with FirstCol 5000 start the scan at 4096.
        const auto after =
            std::upper_bound(memo->Points.begin(), memo->Points.end(), static_cast<std::size_t>(FirstCol - 1),
                             [](std::size_t p, const TLongLine::Point& c) { return p < c.Pos; });
        const std::size_t base = shown.Base = std::prev(after)->Pos;
        const std::size_t baseByte = shown.BaseByte = std::prev(after)->Byte;
        shown.Range = std::prev(after)->Range;
        // The scan stops kLongLineMargin columns past the view. endCol - base cannot underflow,
        // because base is at most FirstCol - 1.
        const std::size_t endCol = static_cast<std::size_t>(LastCol) + kLongLineMargin;
        const std::string_view rest = Text.substr(baseByte);
        // Only the part to be scanned is searched for tabs, so a tab far beyond the view costs
        // nothing here.
        shown.Tabs = std::memchr(rest.data(), '\t', std::min(rest.size(), endCol - base)) != nullptr;
        if (!shown.Tabs) {
            shown.View = rest.substr(0, endCol - base);
        } else {
            // Expanded from the remembered place on; a tab's blanks start no byte.
            const std::size_t width = TabWidth() < 2 ? 1 : static_cast<std::size_t>(TabWidth());
            shownLine_.clear();
            shownBytes_.clear();
            std::size_t column = base, i = 0;
            for (; i < rest.size() && column < endCol; ++i) {
                shownBytes_.push_back(baseByte + i);
                if (rest[i] != '\t') {
                    shownLine_ += rest[i];
                    ++column;
                    continue;
                }
                // A tab moves to the next multiple of width in 0-based display columns. Example:
                // column 5, width 4 gives next 8, so three blanks are added. The first blank maps
                // to the tab's byte and the other two map to npos.
                const std::size_t next = (column / width + 1) * width;
                shownLine_.append(next - column, ' ');
                shownBytes_.resize(shownBytes_.size() + (next - column - 1), std::string_view::npos);
                column = next;
            }
            // A final entry maps the column just past the scanned text to its byte, so a place
            // recorded at the very end of the view still has a byte.
            shownBytes_.push_back(baseByte + i);
            shown.View = shownLine_;
        }
    } else if (Text.find('\t') != std::string_view::npos) {
        // A short line with tabs is expanded whole.
        shownLine_ = PickTabExpander(TabWidth())(std::string(Text), TabWidth());
        shown.View = shownLine_;
    }
    return shown;
}

// One line's band: tokens merged into runs of equal look, each run split at the selection, and the rest of
// the band filled. Columns here are display columns (tabs expanded).
void TybCustomEdit::PaintTextLine(TCanvas& Canvas, int Line, const TRect& Rect, int FirstCol, int LastCol,
                                  const TLineSelection& Selection, TColor Background)
{
    const int lh = LineHeight();
    const int y = (Line - TopLine()) * lh;
    const std::string_view text = Lines().LineText(Line - 1);
    // Selected columns [selStart, selEnd).
    TSelectedColumns selected;
    if (Selection.Any)
        selected = SelectedDisplayColumns(Line, Selection.Begin, Selection.End, FirstCol, LastCol);
    const int selStart = selected.Start, selEnd = selected.End;
    const bool partial = selected.Partial;
    // whole marks a selection that covers every painted column of this line, so every run and the
    // rest of the band take selection colours.
    const bool whole = selEnd > selStart && !partial;
    TColor fg = Font()->Color(), bg = Background;
    const bool special = QuerySpecialLineColors(Line, fg, bg);
    // On a special line the selection is shown by swapping that line's foreground and background.
    TColor selFg = special ? bg : SelectedColor().Foreground();
    const TColor selBg = special ? fg : SelectedColor().Background();
    if (selFg == clNone)
        selFg = Font()->Color();

    const int cw = CharWidth();
    // Maps a 1-based display column to its x: offset 42 and width 8 put column 3 at 58. The clamp
    // to half the int range keeps later differences and additions from overflowing on very long
    // lines.
    const auto columnX = [&](long long c) {
        return static_cast<int>(
            std::clamp<long long>(TextOffset() + (c - 1) * cw, INT_MIN / 2, static_cast<long long>(INT_MAX / 2)));
    };
    TheTextDrawer& drawer = *drawer_;
    int bandLeft = Rect.Left;
    // Draws columns [From, To) of the run in one colour pair, into the band from where the last part ended.
    const auto drawPart = [&](int From, int To, TColor Fg, TColor Bg) {
        if (To <= From)
            return;
        const int right = columnX(To);
        drawer.SetForeColor(Fg);
        drawer.SetBackColor(Bg);
        DrawTextPart(TRect{bandLeft, y, right, y + lh}, columnX(From), y,
                     std::string_view(run_.Text).substr(static_cast<std::size_t>(From - run_.Start - 1),
                                                        static_cast<std::size_t>(To - From)));
        bandLeft = std::max(bandLeft, right);
    };
    // Draws the gathered run and empties it. With a partial selection the run is cut into up to
    // three parts. Example: run columns 10 to 20 and selection [14, 30) give a = 14 and b = 20, so
    // [10, 14) is drawn plain, [14, 20) selected, and the empty third part is skipped.
    const auto flush = [&] {
        if (run_.Text.empty())
            return;
        const int first = run_.Start + 1, end = run_.Start + 1 + static_cast<int>(run_.Text.size());
        const TColor runFg = special ? fg : run_.Fg, runBg = special ? bg : run_.Bg;
        drawer.SetStyle(run_.Style);
        if (partial) {
            const int a = std::clamp(selStart, first, end), b = std::clamp(selEnd, a, end);
            drawPart(first, a, runFg, runBg);
            drawPart(a, b, selFg, selBg);
            drawPart(b, end, runFg, runBg);
        } else if (whole) {
            drawPart(first, end, selFg, selBg);
        } else {
            drawPart(first, end, runFg, runBg);
        }
        // clear keeps the capacity, so the buffer is reused by the next run and the next line.
        run_.Text.clear();
    };
    // Adds the painted part of a token at 0-based display position Pos.
    const auto add = [&](int Pos, std::string_view Token, TFontStyles Style, TColor Fg, TColor Bg) {
        const long long from = std::max<long long>(Pos, FirstCol - 1);
        const long long to =
            std::min<long long>(static_cast<long long>(Pos) + static_cast<long long>(Token.size()), LastCol);
        if (to <= from)
            return;
        const std::string_view piece =
            Token.substr(static_cast<std::size_t>(from - Pos), static_cast<std::size_t>(to - from));
        const bool blank = IsBlank(piece);
        const bool sameStyle = Style == run_.Style || blank;
        // On a special or wholly selected line every run gets the same colours, so only the style
        // separates runs. Blanks show no foreground or style, so they join a run of any colour on
        // the same background.
        const bool joins =
            !run_.Text.empty() && sameStyle && ((special || whole) || (Bg == run_.Bg && (Fg == run_.Fg || blank)));
        if (!joins) {
            flush();
            run_.Start = static_cast<int>(from);
            run_.Style = Style;
            run_.Fg = Fg;
            run_.Bg = Bg;
        }
        // Grows in one step to at least 128 bytes or a window's worth of characters, so a line of
        // many small tokens does not reallocate per token.
        if (run_.Text.capacity() < run_.Text.size() + piece.size())
            run_.Text.reserve(std::max<std::size_t>(
                {128, static_cast<std::size_t>(CharsInWindow()), run_.Text.size() + piece.size() + 32}));
        run_.Text.append(piece);
    };

    // run_ is a member shared by every line, so leftover text from an aborted earlier call is
    // dropped here.
    run_.Text.clear();
    if (TybCustomHighLighter* highlighter = HighLighter()) {
        const TShownLine shown = ShownLine(Line, text, FirstCol, LastCol, *highlighter);
        const std::string_view view = shown.View;
        const std::size_t base = shown.Base, baseByte = shown.BaseByte;
        TLongLine* const memo = shown.Memo;
        const bool tabs = shown.Tabs;
        TybKeptLine* const kept = shown.Kept;
        const TybRange range = shown.Range;
        const std::size_t end = base + view.size();
        // With a kept line, SetRange and SetLineView are skipped and the token loop reads the
        // highlighter as StartTokens left it.
        if (kept == nullptr) {
            highlighter->SetRange(range);
            highlighter->SetLineView(view, Line - 1, false);
        }
        const TFontStyles fontStyle = Font()->Style();
        std::size_t pos = base; // tokens follow each other: the position is counted here
        // Scanning stops at the end of the line, at the last painted column, or at the end of the
        // scanned view, whichever comes first.
        while (!highlighter->GetEol() && pos < static_cast<std::size_t>(LastCol) && pos < end) {
            // A negative token length counts as zero, and a token is cut at the end of the view so
            // that pos never passes end.
            const std::size_t length =
                std::min<std::size_t>(static_cast<std::size_t>(std::max(highlighter->GetTokenLen(), 0)), end - pos);
            // Tokens that end before the first painted column are skipped but still counted into
            // pos.
            if (pos + length >= static_cast<std::size_t>(FirstCol)) {
                const TybHighLightAttributes* attr = highlighter->GetTokenAttribute();
                TColor tokenFg = fg, tokenBg = bg;
                TFontStyles style = fontStyle;
                if (attr != nullptr) {
                    style = attr->Style();
                    if (attr->Foreground() != clNone)
                        tokenFg = attr->Foreground();
                    if (attr->Background() != clNone)
                        tokenBg = attr->Background();
                }
                add(static_cast<int>(pos), view.substr(pos - base, length), style, tokenFg, tokenBg);
            }
            pos += length;
            highlighter->Next();
            // Token boundaries well inside the scanned part are remembered as places to start from later.
            if (memo != nullptr && pos < end && pos >= memo->Points.back().Pos + kLongLineStep) {
                const std::size_t byte = tabs ? shownBytes_[pos - base] : baseByte + (pos - base);
                if (byte != std::string_view::npos)
                    memo->Points.push_back(TLongLine::Point{pos, byte, highlighter->GetRange()});
            }
        }
    } else if (!text.empty()) {
        // Only the painted columns are expanded, however long the line.
        const std::string shown = ExpandTabsSlice(text, TabWidth(), static_cast<std::size_t>(FirstCol - 1),
                                                  static_cast<std::size_t>(LastCol - FirstCol + 1));
        add(FirstCol - 1, shown, Font()->Style(), fg, bg);
    }
    // The last run is still pending after the loop and is drawn here.
    flush();
    // The rest of the band.
    const auto fill = [&](int Right, TColor Color) {
        Right = std::min(Right, Rect.Right);
        if (Right <= bandLeft)
            return;
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(Color);
        Canvas.FillRect(TRect{bandLeft, y, Right, y + lh});
        bandLeft = Right;
    };
    // Past the text, a partial selection keeps its colour from selStart to selEnd and the plain
    // background elsewhere. A whole selection colours the rest of the band.
    if (partial) {
        fill(columnX(selStart), bg);
        fill(columnX(selEnd), selBg);
        fill(Rect.Right, bg);
    } else {
        fill(Rect.Right, whole ? selBg : bg);
    }
}

TybCustomEdit::TLongLine& TybCustomEdit::LongLineMemo(int Line, std::string_view Text,
                                                      TybCustomHighLighter& Highlighter)
{
    // One memo serves the single long line painted most recently; any other long line replaces it.
    TLongLine& memo = longLine_;
    const TybRange start = Lines().LineRange(Line - 1);
    // The memo is rebuilt when the line, the line count, the text's address or size, the tab width
    // or the highlighter differ, or when the line's start range no longer matches the first place.
    if (memo.Line != Line || memo.Count != LineCount() || memo.Data != Text.data() || memo.Size != Text.size() ||
        memo.TabWidth != TabWidth() || memo.Highlighter != &Highlighter || memo.Points.empty() ||
        memo.Points.front().Range != start) {
        memo.Line = Line;
        memo.Count = LineCount();
        memo.Data = Text.data();
        memo.Size = Text.size();
        memo.TabWidth = TabWidth();
        memo.Highlighter = &Highlighter;
        // A rebuild keeps just one place, column 0 at byte 0 with the line's start range, from
        // which the first scan begins.
        memo.Points.assign(1, TLongLine::Point{0, 0, start});
        memo.Tabs = std::memchr(Text.data(), '\t', Text.size()) != nullptr;
    }
    return memo;
}

void TybCustomEdit::LineSpliced(int Line, std::size_t At, std::size_t Inserted)
{
    TLongLine& memo = longLine_;
    if (memo.Line != Line || memo.Points.empty())
        return;
    const std::string_view now = Lines().LineText(Line - 1);
    // Once new bytes bring a tab, the memo's line is treated as tabbed, and ShownLine stops using
    // the kept line for it.
    if (!memo.Tabs && std::memchr(now.data() + At, '\t', std::min(Inserted, now.size() - At)) != nullptr)
        memo.Tabs = true;
    // A place before the changed bytes keeps its state (the scan up to it read none of them); the token
    // that ends at At may go on into the new bytes, so a place there goes too.
    const std::string_view text = Lines().LineText(Line - 1);
    // The address and size are brought up to date so that LongLineMemo keeps the surviving places
    // instead of rebuilding them.
    memo.Data = text.data();
    memo.Size = text.size();
    // Places are ordered by byte, so everything from the first place at or after At is dropped.
    // Example: places at bytes 0, 4096 and 8192 with At 4096 keep only the place at 0.
    const auto from = std::lower_bound(memo.Points.begin(), memo.Points.end(), At,
                                       [](const TLongLine::Point& p, std::size_t a) { return p.Byte < a; });
    memo.Points.erase(from, memo.Points.end());
}

void TybCustomEdit::ScheduleRangeScan()
{
    // Nothing is done when no ranges are pending or a scan is already running.
    if (!RangesPending() || (rangeTimer_ && rangeTimer_->Enabled()))
        return;
    if (!rangeTimer_) {
        // The timer is made once. Each tick scans kRangeSlice more, and the timer switches itself
        // off when ScanRangesAhead returns false.
        rangeTimer_ = std::make_unique<TTimer>();
        rangeTimer_->SetInterval(1);
        rangeTimer_->OnTimer = [this](TObject*) {
            if (!ScanRangesAhead(kRangeSlice))
                rangeTimer_->SetEnabled(false);
        };
    }
    rangeTimer_->SetEnabled(true);
}

// Resets the long-line memo to its defaults, so the next paint of a long line rebuilds its places
// from the start.
void TybCustomEdit::ForgetLongLine() { longLine_ = TLongLine{}; }

void TybCustomEdit::DrawTextPart(const TRect& Rect, int X, int Y, std::string_view Text)
{
    // Opaque and clipped, so Rect gets the back colour wherever the glyphs leave it uncovered,
    // including the gap before X.
    drawer_->ExtTextOut(X, Y, ETO_CLIPPED | ETO_OPAQUE, Rect, Text);
}
