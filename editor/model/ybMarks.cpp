// Marks in the gutter, the owning mark list and the bookmark options of the editor.
#include "editor/model/ybMarks.h"

#include "editor/model/ybEditModel.h"
#include "platform/core/ScopeGuard.h"

// Every repaint request from a mark's setters goes through here, so a mark that is not in its
// editor's list repaints nothing, even though it keeps its editor link.
TybEditModel* TMark::GetEdit()
{
    // A mark is made before it goes into the list (a bookmark is set up first): outside the list it has
    // no editor to repaint, but it keeps the link for when it is added.
    if (edit_ != nullptr && edit_->Marks().IndexOf(this) < 0)
        return nullptr;
    return edit_;
}

// Repaints only the gutter of this one line, from Line to Line, and does nothing while the mark
// has no editor.
void TMark::InvalidateLine(int Line)
{
    if (TybEditModel* edit = GetEdit())
        edit->InvalidateGutterLines(Line, Line);
}

// The image is stored in any case; a hidden mark shows no glyph, so there is nothing to repaint.
void TMark::SetImage(int Value)
{
    imageIndex_ = Value;
    if (visible_)
        InvalidateLine(line_);
}

void TMark::SetInternalImage(bool Value)
{
    internalImage_ = Value;
    if (visible_)
        InvalidateLine(line_);
}

void TMark::SetLine(int Value)
{
    if (visible_ && GetEdit() != nullptr) {
        if (line_ > 0)
            InvalidateLine(line_);
        InvalidateLine(Value);
    }
    line_ = Value;
}

void TMark::SetVisible(bool Value)
{
    // Showing and hiding both repaint the line, so hiding also removes the glyph that was drawn.
    if (visible_ != Value) {
        visible_ = Value;
        InvalidateLine(line_);
    }
}

int TMarkList::Add(TMark* Mark)
{
    const int index = TObjectList<TMark>::Add(Mark);
    // OnChange fires after the mark is in the list, so a handler already sees it there, and the
    // mark's GetEdit now returns the editor.
    if (OnChange)
        OnChange(this);
    return index;
}

void TMarkList::Remove(TMark* Mark)
{
    // OnChange gets the list as sender, not the removed mark.
    TObjectList<TMark>::Remove(Mark);
    if (OnChange)
        OnChange(this);
}

void TMarkList::CollectLineMarks(int Line, std::array<TMark*, 16>& Marks) const
{
    // Nulls are written first so that the first nullptr ends the found marks; marks on the line
    // after the 16th are left out.
    Marks.fill(nullptr);
    std::size_t n = 0;
    for (int i = 0; i < Count() && n < Marks.size(); ++i)
        if (Items(i)->Line() == Line)
            Marks[n++] = Items(i);
}

void TybBookMarkOpt::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TybBookMarkOpt::SetBookmarkImages(TImageList* Value)
{
    // Like the other setters below, this fires OnChange only when the value really changes.
    if (images_ != Value) {
        images_ = Value;
        Changed();
    }
}

void TybBookMarkOpt::SetGlyphsVisible(bool Value)
{
    if (glyphsVisible_ != Value) {
        glyphsVisible_ = Value;
        Changed();
    }
}

void TybBookMarkOpt::SetLeftMargin(int Value)
{
    if (leftMargin_ != Value) {
        leftMargin_ = Value;
        Changed();
    }
}

void TybBookMarkOpt::SetXoffset(int Value)
{
    if (xoffset_ != Value) {
        xoffset_ = Value;
        Changed();
    }
}

// ---------------------------------------------------------------------------------------------------------
// The editor's bookmark table

void TybEditModel::SetBookmark(int N, int Column, int Line)
{
    // An N outside 0..9 or a line outside 1..LineCount returns before any mark is created.
    if (N < 0 || N >= 10 || Line < 1 || Line > LineCount())
        return;
    // The new mark is not in the mark list yet, so GetEdit gives nullptr and the setters below
    // request no repaint.
    auto* created = new TMark(this);
    created->SetLine(Line);
    created->SetColumn(Column);
    created->SetImage(N);
    created->SetBookmarkNumber(N);
    created->SetVisible(true);
    // The built-in glyphs are used when no bookmark image list is set.
    created->SetInternalImage(bookMarkOptions_->BookmarkImages() == nullptr);
    TMark* mark = created;
    // The handler may keep the mark, replace it, or set it to nullptr to refuse the bookmark.
    if (OnPlaceBookmark) {
        const auto drop = OnScopeFailure([created] { delete created; });
        OnPlaceBookmark(sender_, mark);
    }
    if (mark != created)
        delete created; // refused or replaced by the handler: nothing may leak
    if (mark == nullptr)
        return;
    for (int i = 0; i < 10; ++i)
        if (bookmarks_[static_cast<std::size_t>(i)] != nullptr &&
            bookmarks_[static_cast<std::size_t>(i)]->Line() == Line)
            ClearBookmark(i);
    // Slot N's old bookmark is cleared as well, even when it is on another line.
    ClearBookmark(N);
    bookmarks_[static_cast<std::size_t>(N)] = mark;
    // From here the mark is in the list, so its later changes repaint.
    marks_->Add(mark);
}

void TybEditModel::ClearBookmark(int N)
{
    if (N < 0 || N >= 10)
        return;
    TMark*& slot = bookmarks_[static_cast<std::size_t>(N)];
    // The slot is emptied before Remove, so the table never points at a mark that the list has let
    // go, and OnChange handlers see the table without it.
    if (slot != nullptr) {
        TMark* mark = slot;
        slot = nullptr;
        marks_->Remove(mark);
    }
}

void TybEditModel::GotoBookmark(int N)
{
    TMark* mark = Bookmark(N);
    // A bookmark whose line is past the end (the text has shrunk) leaves the caret where it is.
    if (mark != nullptr && mark->Line() <= LineCount())
        SetCaretPosition(TPoint{mark->Column(), mark->Line()});
}

void TybEditModel::HandleGutterClick(int X, int Y)
{
    // Without a handler there is nothing to report, so the position is not even converted.
    if (!OnGutterClick)
        return;
    const int line = ClientToTextPos(X, Y).Y;
    // Clicks below the last text line are ignored.
    if (line < 1 || line > LineCount())
        return;
    std::array<TMark*, 16> marks;
    marks_->CollectLineMarks(line, marks);
    TMark* clicked = nullptr;
    // Glyphs sit side by side, each Xoffset pixels wide, so the k-th glyph covers X below
    // k*Xoffset. For example, with Xoffset 12 and X 20: k=1 gives 12, not above 20; k=2 gives 24,
    // so the second mark is hit.
    int k = 0;
    for (TMark* m : marks) {
        if (m == nullptr)
            break;
        ++k;
        if (k * bookMarkOptions_->Xoffset() > X) {
            clicked = m;
            break;
        }
    }
    // clicked stays nullptr when X lies beyond the last glyph or the line has no marks.
    OnGutterClick(sender_, X, Y, line, clicked);
}
