// The viewer's input: the mouse over the paint panel (links, cursors, image events, selection,
// panning), auto-scrolling, double clicks, the wheel and the keys; following links; the visited list;
// the history; queued form submissions.
#include <algorithm>
#include <cstdlib>

#include "html/ViewerRules.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/HtmlView.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/Keyboard.h"

// ---------------------------------------------------------------------------------------------
// Mouse

void THtmlView::ApplyPanelCursor(TCursor C)
{
    // Sets the panel's cursor only when it differs, so the many mouse moves that keep the same
    // cursor do not write it again.
    if (FPaintPanel->Cursor() != C)
        FPaintPanel->SetCursor(C);
}

// Ends panning: the panel's cursor goes back to the viewer's own Cursor() and any auto-scroll
// stops.
void THtmlView::LeavePanning()
{
    FPanning = false;
    ApplyPanelCursor(Cursor());
    StopAutoScroll();
}

// Clears the auto-scroll flag; the timer is checked first because it may not exist yet.
void THtmlView::StopAutoScroll()
{
    FAutoScrolling = false;
    if (FAutoScrollTimer)
        FAutoScrollTimer->SetEnabled(false);
}

void THtmlView::PanelMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The base handler runs first, so the control's own mouse-down event sees the press before
    // selection or panning starts.
    TControl::MouseDown(Button, Shift, X, Y);
    if (CanFocus())
        SetFocus();
    // Cleared on every press; only a release that follows a link sets it again. PanelDoubleClick
    // checks it, so a double click on a link does not also select a word.
    FLinkClicked = false;
    // While panning, any press only ends it and is otherwise ignored.
    if (FPanning) {
        LeavePanning();
        return;
    }
    // A middle press starts panning. FPanStartY is the line that later moves are measured from to
    // start and steer auto-scrolling.
    if (Button == mbMiddle) {
        FPanning = true;
        FPanStartY = Y;
        ApplyPanelCursor(UpDownCursor);
        return;
    }
    if (Button != mbLeft)
        return;
    FLeftButtonDown = true;
    FSelecting = true;
    int cx = 0, cy = 0, ch = 0;
    bool inText = false;
    // CaretAtPoint works in document coordinates, hence the ScrollY shift. It gives -1 off any
    // text; the anchor then stays -1 and ExtendSelection does nothing until the next press.
    FSelAnchor = FSectionList->CaretAtPoint(Measure(), X, Y + FSectionList->ScrollY, cx, cy, ch, inText);
    if (FSelAnchor >= 0) {
        // Repaints only when a non-empty selection is about to collapse, since only then does the
        // picture change.
        if (FSectionList->SelStart != FSectionList->SelEnd)
            FPaintPanel->Invalidate();
        FSectionList->SelStart = FSectionList->SelEnd = FSelAnchor;
        FCaretPos = FSelAnchor;
    }
}

bool THtmlView::GetLinkAt(int X, int Y, TFormControlObj*& FormControl, std::unique_ptr<TUrlTarget>& UrlTarget)
{
    // Both outputs are cleared first, so on a miss the caller sees a null control and no link.
    FormControl = nullptr;
    UrlTarget.reset();
    bool changed = false;
    const bool r =
        FSectionList->HoverLinkAtPoint(Measure(), X, Y + FSectionList->ScrollY, UrlTarget, FormControl, changed);
    // HoverLinkAtPoint also moves the hover state; when it reports a change, the panel repaints
    // the link that gained or lost it.
    if (changed)
        FPaintPanel->Invalidate();
    return r;
}

void THtmlView::PanelMouseMove(TObject*, TShiftState Shift, int X, int Y)
{
    TControl::MouseMove(Shift, X, Y);
    // While panning, a move only starts auto-scrolling, once the pointer is more than 20 pixels
    // from the start line. For example, start 100 and pointer 121 give 21 > 20.
    if (FPanning) {
        if (!FAutoScrolling && std::abs(Y - FPanStartY) > 20) {
            FAutoScrolling = true;
            // The round is posted, so it runs from the message queue after this move has been
            // handled.
            PostMessage(Handle(), WM_VIEWER_AUTOSCROLL, 0, 0);
        }
        return;
    }
    std::string newUrl, newTarget;
    TCursor cursor = crArrow;
    TFormControlObj* control = nullptr;
    std::unique_ptr<TUrlTarget> link;
    // Any link or form control shows the hand cursor, but URL and Target come only from a plain
    // link without a control.
    if (GetLinkAt(X, Y, control, link)) {
        cursor = HandCursor;
        if (!control && link) {
            newUrl = link->Url;
            newTarget = link->Target;
        }
    }
    TFloatingObj* obj = nullptr;
    int ox = 0, oy = 0;
    // Objects are hit-tested only when a host image handler is set; over an object the cursor is
    // an arrow unless a link already made it a hand.
    if ((OnImageClick || OnImageOver) && FSectionList->ObjectAtPoint(X, Y + FSectionList->ScrollY, obj, ox, oy)) {
        if (cursor != HandCursor)
            cursor = crArrow;
        if (OnImageOver)
            OnImageOver(this, obj, Shift, ox, oy);
    } else {
        int cx = 0, cy = 0, ch = 0;
        bool inText = false;
        // Over text that is not a link, the viewer's own Cursor() is used.
        if (FSectionList->CaretAtPoint(Measure(), X, Y + FSectionList->ScrollY, cx, cy, ch, inText) >= 0 && inText &&
            cursor != HandCursor)
            cursor = Cursor();
    }
    ApplyPanelCursor(cursor);
    // The hover timer runs only while a link or hover image is under the pointer, so
    // HoverTimerTick can clear the hover once the pointer leaves the panel.
    FHoverTimer->SetEnabled(cursor == HandCursor || FSectionList->HoverImage != nullptr);
    // OnHotSpotCovered fires only when the URL or target changes, with an empty URL when the
    // pointer leaves a link.
    if (newUrl != FURL || newTarget != FTarget) {
        FURL = newUrl;
        FTarget = newTarget;
        if (OnHotSpotCovered)
            OnHotSpotCovered(this, newUrl);
    }
    if (Shift.Contains(ssLeft)) {
        // Dragging at or above row 0, or at or below the bottom edge, starts auto-scrolling; it is
        // started once, not on every move.
        if (!FAutoScrolling && (Y < 1 || Y >= Height())) {
            FAutoScrolling = true;
            PostMessage(Handle(), WM_VIEWER_AUTOSCROLL, 0, 0);
        }
        if (!FNoSelect)
            ExtendSelection(X, Y);
    }
}

void THtmlView::HoverTimerTick(TObject*)
{
    // Nothing happens while the pointer is still over the panel; with no CursorOverPanel set, the
    // pointer counts as outside.
    if (CursorOverPanel && CursorOverPanel())
        return;
    if (FSectionList->ClearHover())
        FPaintPanel->Invalidate();
    FHoverTimer->SetEnabled(false);
    // The host hears the empty URL only once, because FURL is cleared here.
    if (!FURL.empty()) {
        FURL.clear();
        FTarget.clear();
        if (OnHotSpotCovered)
            OnHotSpotCovered(this, "");
    }
}

void THtmlView::PanelMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FPanning) {
        // A middle click without movement keeps panning until the next press.
        if (!(Button == mbMiddle && Y == FPanStartY))
            LeavePanning();
        return;
    }
    // Outside panning, the base handler fires the control's mouse-up event before the viewer
    // reacts.
    TControl::MouseUp(Button, Shift, X, Y);
    if (OnImageClick || OnRightClick) {
        TFloatingObj* obj = nullptr;
        int ox = 0, oy = 0;
        // The object under the point is looked up once and serves both OnImageClick and
        // OnRightClick.
        const bool found = FSectionList->ObjectAtPoint(X, Y + FSectionList->ScrollY, obj, ox, oy);
        if (OnImageClick && found)
            OnImageClick(this, obj, Button, Shift, ox, oy);
        if (Button == mbRight && OnRightClick) {
            TRightClickParameters params;
            if (found) {
                // Image stays null when the object there is not an image.
                params.Image = dynamic_cast<TImageObj*>(obj);
                params.ImageX = ox;
                params.ImageY = oy;
            }
            TFormControlObj* control = nullptr;
            std::unique_ptr<TUrlTarget> link;
            if (GetLinkAt(X, Y, control, link) && link) {
                params.URL = link->Url;
                params.Target = link->Target;
            }
            int st = 0, en = 0;
            std::string word;
            // GetWordAt also moves the caret to the clicked point.
            if (GetWordAt(X, Y, st, en, word))
                params.ClickWord = word;
            OnRightClick(this, params);
        }
    }
    // Any release other than the left button ends the left-button state and goes no further.
    if (Button != mbLeft) {
        FLeftButtonDown = false;
        return;
    }
    // Auto-scroll stops and the selection takes its final end from the release point before
    // selecting ends.
    StopAutoScroll();
    ExtendSelection(X, Y);
    FSelecting = false;
    TFormControlObj* control = nullptr;
    std::unique_ptr<TUrlTarget> link;
    // A link is followed only when the press started here (FLeftButtonDown) and no text was
    // selected (SelEnd <= SelStart), so dragging a selection across a link does not follow it.
    if (FLeftButtonDown && FSectionList->SelEnd <= FSectionList->SelStart && GetLinkAt(X, Y, control, link)) {
        FLeftButtonDown = false;
        // A form image control handles its own click instead of the link being followed.
        if (auto* image = dynamic_cast<TImageFormControlObj*>(control)) {
            image->Click();
            return;
        }
        if (link) {
            FURL = link->Url;
            FTarget = link->Target;
        }
        FLinkClicked = true;
        // FollowLink may load another page; nothing after it uses the old document.
        FollowLink();
        return;
    }
    FLeftButtonDown = false;
}

void THtmlView::ExtendSelection(int X, int Y)
{
    // Works only between a left press that found a caret and its release.
    if (!FSelecting || FSelAnchor < 0)
        return;
    // Y is held to the panel before shifting, so dragging outside selects up to the visible edge.
    // For example, Y = -30 with ScrollY 200 gives 200.
    const int y = std::min(std::max(Y, 0), Height()) + FSectionList->ScrollY;
    int cx = 0, cy = 0, ch = 0;
    bool inText = false;
    const int i = FSectionList->CaretAtPoint(Measure(), X, y, cx, cy, ch, inText);
    if (i >= 0 && !FNoSelect) {
        // The selection is always kept in order whichever way the drag runs. For example, anchor
        // 50 and caret 20 select 20..50.
        if (i <= FSelAnchor) {
            FSectionList->SelStart = i;
            FSectionList->SelEnd = FSelAnchor;
        } else {
            FSectionList->SelStart = FSelAnchor;
            FSectionList->SelEnd = i;
        }
        FPaintPanel->Invalidate();
    }
    // The caret follows the pointer even with NoSelect set or no caret found (-1).
    SetCaretPos(i);
}

void THtmlView::AutoScrollTick()
{
    // With no CursorPos seam, the pointer counts as (0,0).
    const TPoint p = CursorPos ? CursorPos() : TPoint{0, 0};
    // Selection scrolling goes on only while the left button is down and the pointer is above row
    // 1 or below the panel.
    const bool selecting = FAutoScrolling && FLeftButtonDown && (p.Y < 1 || p.Y > Height());
    // Panning scrolls only 21 or more pixels from the start line, matching the more-than-20 test
    // in PanelMouseMove.
    const bool panning = FPanning && std::abs(p.Y - FPanStartY) >= 21;
    if (!selecting && !panning) {
        StopAutoScroll();
        // Back in the dead zone, the neutral up-down cursor returns while panning goes on.
        if (FPanning)
            ApplyPanelCursor(UpDownCursor);
        return;
    }
    FAutoScrolling = true;
    // The timer is switched on by the first round, so later rounds come from its ticks.
    if (!FAutoScrollTimer->Enabled())
        FAutoScrollTimer->SetEnabled(true);
    const int64_t now = TickCount ? TickCount() : 0;
    if (now - FLastAutoScroll < 100)
        return; // at most one step per 100 ms
    FLastAutoScroll = now;
    int pos = VScrollPos();
    if (FLeftButtonDown) {
        pos += SelectionAutoScrollStep(p.Y, Height(), FVScrollBar->SmallChange);
    } else {
        const int step = PanAutoScrollStep(p.Y - FPanStartY);
        pos += step;
        // The cursor shows the direction of the pan.
        if (step < 0)
            ApplyPanelCursor(UpOnlyCursor);
        else if (step > 0)
            ApplyPanelCursor(DownOnlyCursor);
    }
    // Clamped to 0..FScrollHeight - PanelHeight(). For example, a document 1000 high in a 400
    // panel gives 0..600; a document shorter than the panel stays at 0.
    pos = std::max(0, std::min(pos, FScrollHeight - PanelHeight()));
    // The section list and the bar get the same position, so painting and the thumb agree.
    FSectionList->SetScrollY(pos);
    FVScrollBar->SetPosition32(pos);
    // The selection follows the pointer as content scrolls under it; ExtendSelection does nothing
    // while panning.
    ExtendSelection(p.X, p.Y);
    FPaintPanel->Invalidate();
}

void THtmlView::PanelDoubleClick(TShiftState Shift, int X, int Y)
{
    // Ignored during a load and after a press that followed a link.
    if (FProcessing || FLinkClicked)
        return;
    int st = 0, en = 0;
    std::string word;
    if (!FNoSelect && GetWordAt(X, Y, st, en, word)) {
        // GetWordAt leaves en one before the word and st one past it, so this selects exactly the
        // word. For example, a click at 12 in a word at 10..14 gives SelStart 10 and SelEnd 15,
        // with the caret at 10.
        FSectionList->SelStart = en + 1;
        FSectionList->SelEnd = st;
        FCaretPos = en + 1;
        FPaintPanel->Invalidate();
    }
    // OnMouseDouble fires whether or not a word was found, always reported as the left button.
    if (OnMouseDouble)
        OnMouseDouble(this, mbLeft, Shift, X, Y);
}

bool THtmlView::GetWordAt(int X, int Y, int& St, int& En, std::string& AWord)
{
    AWord.clear();
    int cx = 0, cy = 0, ch = 0;
    bool inText = false;
    const int i = FSectionList->CaretAtPoint(Measure(), X, Y + FSectionList->ScrollY, cx, cy, ch, inText);
    // The caret moves to the point even when no word is found.
    SetCaretPos(i);
    if (i < 0 || !inText)
        return false;
    St = i;
    // St scans forward from the clicked character and En backward from the one before it, so the
    // clicked character is counted once.
    En = St - 1;
    char c = 0;
    TSectionBase* first = nullptr;
    // The clicked character must be a word character; its section bounds the whole word.
    if (!FSectionList->CharAtCaret(St, c, first) || !IsViewerWordChar(c))
        return false;
    // A character of another section counts as a blank: a word never runs across two sections.
    auto wordChar = [&](int Index, char& Ch) {
        TSectionBase* item = nullptr;
        return FSectionList->CharAtCaret(Index, Ch, item) && item == first && IsViewerWordChar(Ch);
    };
    // St ends one past the word's last character.
    while (wordChar(St, c)) {
        AWord += c;
        ++St;
    }
    // En ends one before the word's first character; the En >= 0 check stops at the document
    // start.
    while (En >= 0 && wordChar(En, c)) {
        AWord.insert(AWord.begin(), c);
        --En;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Wheel and keys

void THtmlView::MouseWheelScroll(TObject*, TShiftState, int WheelDelta, TPoint, bool& Handled)
{
    // Half the delta scrolls: a standard notch of 120 moves 60 pixels, and a positive delta (away
    // from the user) moves up.
    SetVScrollPos(VScrollPos() - WheelDelta / 2);
    Handled = true;
}

bool THtmlView::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool handled = false;
    // The wheel is always reported handled, so it does not reach the parent.
    MouseWheelScroll(this, Shift, WheelDelta, MousePos, handled);
    return handled;
}

void THtmlView::KeyDown(WORD& Key, TShiftState Shift)
{
    // The base handler runs first, so the control's key event sees the key before scrolling.
    TCustomControl::KeyDown(Key, Shift);
    // While panning, any key only ends it.
    if (FPanning) {
        LeavePanning();
        return;
    }
    const int line = FVScrollBar->SmallChange;
    switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN: {
        int p = VScrollPos();
        const int old = p;
        // A page keeps one line of overlap. For example, a 400 panel with 16-pixel lines pages by
        // 384.
        const int page = PanelHeight() - line;
        switch (Key) {
        case VK_PRIOR: p -= page; break;
        case VK_NEXT: p += page; break;
        // END asks for the full height; the clamp below turns that into the last full page.
        case VK_END: p = FScrollHeight; break;
        case VK_HOME: p = 0; break;
        case VK_UP: p -= line; break;
        default: p += line; break;
        }
        p = std::max(0, std::min(std::max(p, 0), FScrollHeight - PanelHeight()));
        FVScrollBar->SetPosition32(p);
        FSectionList->SetScrollY(p);
        // An exact one-line move shifts the pixels already drawn and repaints only the exposed
        // strip; any other move, including one shortened by the clamp, repaints everything.
        if (std::abs(old - p) == line) {
            ScrollWindow(FPaintPanel->Handle(), 0, old - p);
            FPaintPanel->Update();
        } else {
            FPaintPanel->Invalidate();
        }
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        // The outer max keeps the position at 0 when the content is narrower than the panel.
        int p = HScrollPos() + (Key == VK_LEFT ? -FHScrollBar->SmallChange : FHScrollBar->SmallChange);
        p = std::min(std::max(p, 0), FHScrollBar->Max() - PanelWidth());
        FHScrollBar->SetPosition(std::max(p, 0));
        FPaintPanel->Invalidate();
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Links

bool THtmlView::FireHotSpotClick()
{
    bool handled = false;
    // The host gets the URL under the mouse and can set Handled to take the click over.
    if (OnHotSpotClick)
        OnHotSpotClick(this, FURL, handled);
    return handled;
}

void THtmlView::FollowLink()
{
    if (FireHotSpotClick())
        return;
    // The position is read before any scroll or load, so the history keeps the spot the user left.
    const int pos = Position();
    std::string s = FURL;
    const std::size_t i = s.find('#');
    // A URL starting with '#' is an anchor on this page; history and visited are updated only when
    // the anchor exists.
    if (i == 0) {
        if (ScrollToAnchor(s)) {
            PushHistory(FCurrentFile, FTitle, FCurrentFileType, pos);
            RememberVisited(FCurrentFile + s);
        }
        return;
    }
    std::string dest;
    // The fragment is split off. For example, "page.htm#sec" gives the file "page.htm" and dest
    // "#sec".
    if (i != std::string::npos) {
        dest = s.substr(i);
        s.resize(i);
    }
    s = ExpandFileName(s);
    switch (LinkKindOf(s)) {
    case TLinkKind::Html:
        // Another file is loaded with its fragment attached; the same file only scrolls, and that
        // entry is recorded as HTML (type 0).
        if (s != FCurrentFile) {
            LoadFromFile(s + dest);
            RememberVisited(s + dest);
        } else if (ScrollToAnchor(dest)) {
            PushHistory(FCurrentFile, FTitle, 0, pos);
            RememberVisited(s + dest);
        }
        break;
    // Image links open as a lone picture; other kinds are not followed.
    case TLinkKind::Image: LoadImageFromFile(s); break;
    case TLinkKind::Other: break;
    }
}

void THtmlView::ExpandFileName(const std::string& Name, std::string& Result)
{
    Result = HTMLPathToLocalWithRoot(Trim(Name), FServerRoot);
    // A result starting with '/' is expanded as it stands, without a base.
    if (!Result.empty() && Result[0] == '/') {
        Result = ::ExpandFileName(Result);
    } else if (!SameText(FBase, "DosPath")) {
        if (!FBase.empty())
            Result = ::ExpandFileName(IncludeTrailingPathDelimiter(ExtractFilePath(HTMLPathToLocal(FBase))) + Result);
        else
            Result = ::ExpandFileName(ExtractFilePath(FCurrentFile) + Result);
    }
}

bool THtmlView::ScrollToAnchor(const std::string& Name)
{
    std::string s = Name;
    // One leading '#' is dropped; an empty name finds nothing.
    if (!s.empty() && s[0] == '#')
        s.erase(0, 1);
    if (s.empty())
        return false;
    // Names are looked up upper-cased, so anchors match without regard to case; a name with '%' is
    // tried a second time decoded.
    TIDObject* obj = FSectionList->IDNameList.Find(UpperCase(s));
    if (!obj && s.find('%') != std::string::npos)
        obj = FSectionList->IDNameList.Find(UpperCase(DecodedAnchorName(s)));
    if (!obj)
        return false;
    ScrollToY(obj->AnchorY());
    // Jumping to an anchor also scrolls fully left.
    SetHScrollPos(0);
    RememberVisited(FCurrentFile + "#" + s);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Visited links

namespace {

// The full name a link run stands for.
std::string LinkFullName(THtmlView& V, const std::string& Url)
{
    // A fragment-only link belongs to the current file; other links are expanded as FollowLink
    // expands them.
    if (!Url.empty() && Url[0] == '#')
        return V.CurrentFile() + Url;
    return V.ExpandFileName(Url);
}

} // namespace

void THtmlView::RememberVisited(const std::string& AURL)
{
    // Viewers made by a frame, and a zero limit, keep no visited list.
    if (FrameOwner || FVisitedMaxCount <= 0)
        return;
    const int i = FVisited.IndexOf(AURL);
    // Already the newest entry: nothing to do.
    if (i == 0)
        return;
    // A known entry only moves to the front; its runs were marked when it was first added.
    if (i > 0) {
        FVisited.Delete(i);
    } else {
        bool any = false;
        for (TFontObj* run : FSectionList->LinkList)
            if (!run->LinkUrl().empty() && SameText(LinkFullName(*this, run->LinkUrl()), AURL) && !run->Visited) {
                run->MarkVisited(true);
                any = true;
            }
        if (any)
            FPaintPanel->Invalidate();
    }
    FVisited.Insert(0, AURL);
    // Trims the oldest entries past the limit. For example, a limit of 50 and 51 entries drops
    // index 50.
    for (int j = FVisited.Count() - 1; j >= FVisitedMaxCount; --j)
        FVisited.Delete(j);
}

void THtmlView::MarkVisitedLinks()
{
    // Marks each link run whose expanded name matches any visited entry; it never unmarks.
    if (FVisitedMaxCount == 0 || FVisited.Count() == 0)
        return;
    for (TFontObj* run : FSectionList->LinkList) {
        if (run->LinkUrl().empty())
            continue;
        const std::string full = LinkFullName(*this, run->LinkUrl());
        for (int i = 0; i < FVisited.Count(); ++i)
            if (SameText(full, FVisited.Strings(i))) {
                run->MarkVisited(true);
                break;
            }
    }
}

void THtmlView::SetVisitedMaxCount(int Value)
{
    // A negative limit counts as 0.
    Value = std::max(Value, 0);
    if (Value == FVisitedMaxCount)
        return;
    FVisitedMaxCount = Value;
    if (Value > 0) {
        // Shrinking drops the oldest entries from the end.
        for (int j = FVisited.Count() - 1; j >= Value; --j)
            FVisited.Delete(j);
    } else {
        // A zero limit empties the list and unmarks every link run on the page.
        FVisited.Clear();
        for (TFontObj* run : FSectionList->LinkList)
            run->MarkVisited(false);
        Invalidate();
        FPaintPanel->Invalidate();
    }
}

// ---------------------------------------------------------------------------------------------
// History

void THtmlView::PushHistory(const std::string& OldFile, const std::string& OldTitle, int OldFileType, int OldPos)
{
    // No history is kept with a limit below 1 or with no current file.
    if (FHistoryMaxCount < 1 || FCurrentFile.empty())
        return;
    // Nothing is recorded when neither the file, its type nor the position has changed.
    if (OldFile == FCurrentFile && OldFileType == FCurrentFileType && Position() == OldPos)
        return;
    // The entry at HistoryIndex, clamped to the list, is overwritten with the state the old page
    // was left in.
    if (FHistory.Count() > 0 && !OldFile.empty()) {
        const int h = std::min(HistoryIndex, FHistory.Count() - 1);
        FHistory.SetStrings(h, OldFile);
        FTitleHistory.SetStrings(h, OldTitle);
        FPositionHistory[static_cast<std::size_t>(h)].Pos = OldPos;
        FPositionHistory[static_cast<std::size_t>(h)].FileType = static_cast<uint8_t>(OldFileType);
        // The forward entries go.
        for (int k = 0; k < h; ++k) {
            FHistory.Delete(0);
            FTitleHistory.Delete(0);
            FPositionHistory.erase(FPositionHistory.begin());
        }
    }
    HistoryIndex = 0;
    PositionObj entry;
    entry.Pos = Position();
    entry.FileType = static_cast<uint8_t>(FCurrentFileType);
    FHistory.Insert(0, FCurrentFile);
    FTitleHistory.Insert(0, FTitle);
    FPositionHistory.insert(FPositionHistory.begin(), entry);
    // One insertion can pass the limit by one; the oldest entry then drops.
    if (FHistory.Count() > FHistoryMaxCount) {
        FHistory.Delete(FHistoryMaxCount);
        FTitleHistory.Delete(FHistoryMaxCount);
        FPositionHistory.erase(FPositionHistory.begin() + FHistoryMaxCount);
    }
    if (OnHistoryChange)
        OnHistoryChange(this);
}

void THtmlView::ClearHistory()
{
    const int count = FHistory.Count();
    FHistory.Clear();
    FTitleHistory.Clear();
    FPositionHistory.clear();
    HistoryIndex = 0;
    // OnHistoryChange fires only when something was removed.
    if (count > 0 && OnHistoryChange)
        OnHistoryChange(this);
}

void THtmlView::SetHistoryMaxCount(int Value)
{
    if (Value < 0)
        return;
    // Lowering the limit clears the whole history rather than trimming it; raising it keeps
    // everything.
    if (Value < FHistoryMaxCount)
        ClearHistory();
    FHistoryMaxCount = Value;
}

// ---------------------------------------------------------------------------------------------
// Selection switch and forms

void THtmlView::SetNoSelect(bool Value)
{
    if (Value == FNoSelect)
        return;
    FNoSelect = Value;
    // Turning NoSelect on removes the selection (-1, -1); turning it off leaves nothing to
    // restore.
    if (Value) {
        FSectionList->SelStart = -1;
        FSectionList->SelEnd = -1;
        FPaintPanel->Invalidate();
    }
}

void THtmlView::QueueFormSubmit(TObject*, const std::string& Action, const std::string& Target,
                                const std::string& EncType, const std::string& Method,
                                std::unique_ptr<TStringList> Results)
{
    // Without a submit handler, nothing is queued.
    if (!FOnFormSubmit)
        return;
    // The queued submission keeps its own copies: the page may be gone when it is delivered.
    TQueuedSubmit q{Action, Target, EncType, Method, std::move(Results)};
    // A null result list becomes an empty one, so the handler always receives a list.
    if (!q.Results)
        q.Results = std::make_unique<TStringList>();
    FSubmissions.push_back(std::move(q));
    // The post defers delivery until the click that caused it has been handled; each message
    // delivers one submission.
    PostMessage(Handle(), WM_VIEWER_SUBMIT, 0, 0);
}

void THtmlView::DeliverSubmission()
{
    if (FSubmissions.empty())
        return;
    // The entry is taken off the queue before the call, so a handler that queues another
    // submission leaves the queue in order.
    TQueuedSubmit q = std::move(FSubmissions.front());
    FSubmissions.pop_front();
    // The handler is checked again because it may have been cleared since the submission was
    // queued.
    if (FOnFormSubmit)
        FOnFormSubmit(this, q.Action, q.Target, q.EncType, q.Method, std::move(q.Results));
}
