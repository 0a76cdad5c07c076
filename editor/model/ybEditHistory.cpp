// The editor's history: the undo and redo lists, and the byte images of the changes they stand for.
#include "editor/model/ybEditHistory.h"

#include "editor/store/ybSupportProcs.h"

#include <algorithm>
#include <string_view>
#include <utility>

TybEditHistory::TybEditHistory(const TybEditList& Lines, std::function<void(bool ToUndoList)> OnRecordAdded)
    : lines_(Lines),
      undo_([OnRecordAdded] {
          if (OnRecordAdded)
              OnRecordAdded(true);
      }),
      redo_([OnRecordAdded] {
          if (OnRecordAdded)
              OnRecordAdded(false);
      })
{}

void TybEditHistory::Touch(int From, int To)
{
    const int count = lines_.Count();
    From = ClampInt(From, 0, count);
    To = ClampInt(To, From, count);
    for (TCapture& c : captures_)
        TouchCapture(c, From, To);
}

void TybEditHistory::Widen(TCapture& C)
{
    if (!C.Spliced)
        return;
    C.Before = std::move(C.Old);
    C.Old.Clear();
    C.Before.Prefix(lines_.LineText(C.Lo).substr(0, C.At));
    C.Before.Extend(lines_.LineText(C.Hi - 1).substr(C.End));
    C.Spliced = false;
}

void TybEditHistory::AppendLines(TUndoText& Text, int From, int To) const
{
    if (To <= From)
        return;
    std::size_t bytes = 0;
    for (int i = From; i < To; ++i)
        bytes += lines_.LineText(i).size();
    Text.Reserve(static_cast<std::size_t>(To - From), bytes);
    for (int i = From; i < To; ++i)
        Text.Append(lines_.LineText(i));
}

void TybEditHistory::TouchCapture(TCapture& c, int From, int To)
{
    Widen(c);
    if (!c.Any) {
        c.Any = true;
        c.Lo = From;
        c.Hi = To;
        AppendLines(c.Before, From, To);
        return;
    }
    // Lines outside the captured range are still as they were: they join it unchanged.
    if (From < c.Lo) {
        TUndoText head;
        AppendLines(head, From, c.Lo);
        c.Before.PrependPieces(head);
        c.Lo = From;
    }
    AppendLines(c.Before, c.Hi, To);
    c.Hi = std::max(c.Hi, To);
}

void TybEditHistory::Splice(int Index, std::size_t Pos, std::size_t Erase, std::size_t Inserted)
{
    const std::string_view now = lines_.LineText(Index);
    for (TCapture& c : captures_) {
        if (!c.Any) {
            c.Any = true;
            c.Spliced = true;
            c.Lo = Index;
            c.Hi = Index + 1;
            c.At = Pos;
            c.Old.Clear();
            c.Old.Append(now.substr(Pos, Erase));
            c.End = Pos + Inserted;
        } else if (c.Spliced && Index >= c.Lo && Index < c.Hi) {
            // The span grows over the splice: the bytes between them were never changed.
            if (Index == c.Lo && Pos < c.At) {
                c.Old.Prefix(now.substr(Pos, c.At - Pos));
                c.At = Pos;
            }
            if (Index == c.Hi - 1) {
                if (Pos + Erase > c.End) {
                    c.Old.Extend(now.substr(c.End, Pos + Erase - c.End));
                    c.End = Pos + Erase;
                }
                c.End = c.End - Erase + Inserted;
            }
        } else {
            TouchCapture(c, Index, Index + 1);
        }
    }
}

void TybEditHistory::Grown(int Delta) noexcept
{
    for (TCapture& c : captures_)
        c.Hi += Delta;
}

bool TybEditHistory::SpanInsert(TCapture& C, int Index, std::size_t LastLen)
{
    const int count = lines_.Count();
    if (Index < 0 || Index > count)
        return false;
    if (!C.Any) {
        // The new lines and the line break before (or, at the top, after) them make the span.
        C.Any = true;
        C.Spliced = true;
        C.Old.Clear();
        C.Old.Append(std::string_view());
        if (Index > 0) {
            C.Lo = Index - 1;
            C.At = lines_.LineText(Index - 1).size();
            C.Hi = Index;
            C.End = LastLen;
        } else {
            C.Lo = 0;
            C.At = 0;
            C.Hi = 1;
            C.End = 0;
        }
        return true;
    }
    if (!C.Spliced)
        return false;
    if (Index > C.Lo && Index < C.Hi)
        return true;
    if (Index == C.Hi) {
        C.Old.Extend(lines_.LineText(C.Hi - 1).substr(C.End));
        C.End = LastLen;
        return true;
    }
    return Index == C.Lo && C.At == 0;
}

bool TybEditHistory::SpanDelete(TCapture& C, int Index, int Count)
{
    const int count = lines_.Count();
    if (Count <= 0 || Index < 0 || Index + Count > count)
        return false;
    if (!C.Any) {
        if (Index == 0 && Count == count)
            return false;
        C.Any = true;
        C.Spliced = true;
        C.Old.Clear();
        if (Index > 0) {
            // From the end of the line above through the last line going.
            C.Lo = Index - 1;
            C.At = lines_.LineText(Index - 1).size();
            C.Old.Append(std::string_view());
            AppendLines(C.Old, Index, Index + Count);
            C.Hi = Index + Count;
            C.End = C.At;
        } else {
            // From the top through the line break of the last line going.
            C.Lo = 0;
            C.At = 0;
            C.Old.Reserve(static_cast<std::size_t>(Count) + 1, 0);
            AppendLines(C.Old, 0, Count);
            C.Old.Append(std::string_view());
            C.Hi = Count + 1;
            C.End = 0;
        }
        return true;
    }
    if (!C.Spliced)
        return false;
    if (Index > C.Lo && Index + Count < C.Hi)
        return true;
    if (Index == C.Hi) {
        const std::string_view last = lines_.LineText(C.Hi - 1);
        C.Old.Extend(last.substr(C.End));
        AppendLines(C.Old, Index, Index + Count);
        C.End = last.size();
        C.Hi = Index + Count;
        return true;
    }
    return false;
}

void TybEditHistory::Inserting(int Index, int Count, std::size_t LastLen)
{
    const int count = lines_.Count();
    for (TCapture& c : captures_)
        if (Count <= 0 || !SpanInsert(c, Index, LastLen))
            TouchCapture(c, ClampInt(Index, 0, count), ClampInt(Index, 0, count));
}

void TybEditHistory::Deleting(int Index, int Count)
{
    const int count = lines_.Count();
    for (TCapture& c : captures_)
        if (!SpanDelete(c, Index, Count)) {
            const int from = ClampInt(Index, 0, count);
            TouchCapture(c, from, ClampInt(Index + Count, from, count));
        }
}

namespace {

// The image of lines Before turned into lines First..Last-1 of Lines as they are now, the first read from
// byte At (where Before starts too), the last up to byte Stop: only the bytes that differ are kept (the
// common start of the first lines and end of the last lines go). Before is the capture's own and moves
// into the image, its ends cut in place.
std::shared_ptr<const TUndoImage> MakeImage(TUndoText& before, const TybEditList& Lines, int First, int Last,
                                            std::size_t At, std::size_t Stop, TPoint Caret)
{
    const std::size_t n = static_cast<std::size_t>(Last - First);
    const auto after = [&](std::size_t i) {
        std::string_view line = Lines.LineText(First + static_cast<int>(i));
        if (i + 1 == n)
            line = line.substr(0, std::min(Stop, line.size()));
        return i == 0 ? line.substr(std::min(At, line.size())) : line;
    };
    const std::string_view b0 = before.front(), a0 = after(0);
    std::size_t prefix = 0;
    const std::size_t prefixLimit = std::min(b0.size(), a0.size());
    while (prefix < prefixLimit && b0[prefix] == a0[prefix])
        ++prefix;
    const std::string_view bz = before.back(), az = after(n - 1);
    const std::size_t bzRoom = bz.size() - (before.size() == 1 ? prefix : 0);
    const std::size_t azRoom = az.size() - (n == 1 ? prefix : 0);
    std::size_t suffix = 0;
    while (suffix < std::min(bzRoom, azRoom) && bz[bz.size() - 1 - suffix] == az[az.size() - 1 - suffix])
        ++suffix;
    auto image = std::make_shared<TUndoImage>();
    image->Line = First + 1;
    image->Column = static_cast<int>(At + prefix);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i)
        bytes += after(i).size();
    image->New.Reserve(n, bytes - prefix - suffix);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view line = after(i);
        const std::size_t from = i == 0 ? prefix : 0;
        const std::size_t to = i + 1 == n ? line.size() - suffix : line.size();
        image->New.Append(line.substr(from, to - from));
    }
    // The kept record holds no room it grew into: the cut ends, which may be what is left of long lines,
    // give back what they no longer use.
    before.Cut(prefix, suffix);
    before.Trim();
    image->Old = std::move(before);
    image->CaretAfter = Caret;
    return image;
}

} // namespace

std::shared_ptr<const TUndoImage> TybEditHistory::End(TPoint CaretAfter)
{
    TCapture c = std::move(captures_.back());
    captures_.pop_back();
    auto nothing = std::make_shared<TUndoImage>();
    nothing->CaretAfter = CaretAfter;
    if (!c.Any)
        return nothing;
    if (c.Spliced)
        // Only the span changed: the image is made of it without looking at the text around it.
        return MakeImage(c.Old, lines_, c.Lo, c.Hi, c.At, c.End, CaretAfter);
    const int count = lines_.Count();
    c.Hi = ClampInt(c.Hi, c.Lo, count);
    TUndoText& before = c.Before;
    if (before.empty() || c.Hi == c.Lo) {
        // Lines only went in or only went out: a neighbouring line anchors the change.
        if (before.empty() && c.Hi == c.Lo)
            return nothing;
        TUndoText anchor;
        if (c.Lo > 0) {
            --c.Lo;
            anchor.Append(lines_.LineText(c.Lo));
            before.PrependPieces(anchor);
        } else if (c.Hi < count) {
            before.Append(lines_.LineText(c.Hi));
            ++c.Hi;
        } else {
            // The store always keeps a line, so one side cannot be empty here.
            return nothing;
        }
    }
    return MakeImage(before, lines_, c.Lo, c.Hi, 0, std::string_view::npos, CaretAfter);
}

bool TybEditHistory::Applies(const TybEditList& Lines, const TUndoImage& Image, bool Undoing)
{
    if (Image.Replaced != nullptr)
        return ReplaceAllApplies(Lines, *Image.Replaced, Undoing);
    if (Image.Unchanged())
        return true;
    const TUndoText& now = Undoing ? Image.New : Image.Old;
    const int k = static_cast<int>(now.size()) - 1;
    if (k < 0 || Image.Line < 1 || Image.Line + k > Lines.Count() || Image.Column < 0)
        return false;
    const std::size_t column = static_cast<std::size_t>(Image.Column);
    const std::string_view first = Lines.LineText(Image.Line - 1);
    if (first.size() < column)
        return false;
    if (k == 0)
        return first.substr(column, now[0].size()) == now[0];
    if (first.substr(column) != now[0])
        return false;
    for (int i = 1; i < k; ++i)
        if (Lines.LineText(Image.Line - 1 + i) != now[static_cast<std::size_t>(i)])
            return false;
    return Lines.LineText(Image.Line - 1 + k).substr(0, now.back().size()) == now.back();
}
