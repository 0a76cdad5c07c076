// The editor's history: the undo and redo lists, and the byte images of the changes they stand for.
#include "editor/model/ybEditHistory.h"

#include "editor/store/ybSupportProcs.h"

#include <algorithm>
#include <iterator>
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
    std::vector<std::string> before = std::move(C.Old);
    before.front().insert(0, lines_.LineText(C.Lo).substr(0, C.At));
    before.back() += lines_.LineText(C.Hi - 1).substr(C.End);
    C.Before = std::move(before);
    C.Old.clear();
    C.Spliced = false;
}

void TybEditHistory::TouchCapture(TCapture& c, int From, int To)
{
    Widen(c);
    if (!c.Any) {
        c.Any = true;
        c.Lo = From;
        c.Hi = To;
        for (int i = From; i < To; ++i)
            c.Before.emplace_back(lines_.LineText(i));
        return;
    }
    // Lines outside the captured range are still as they were: they join it unchanged.
    if (From < c.Lo) {
        std::vector<std::string> head;
        for (int i = From; i < c.Lo; ++i)
            head.emplace_back(lines_.LineText(i));
        c.Before.insert(c.Before.begin(), std::make_move_iterator(head.begin()), std::make_move_iterator(head.end()));
        c.Lo = From;
    }
    for (int i = c.Hi; i < To; ++i)
        c.Before.emplace_back(lines_.LineText(i));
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
            c.Old.assign(1, std::string(now.substr(Pos, Erase)));
            c.End = Pos + Inserted;
        } else if (c.Spliced && Index >= c.Lo && Index < c.Hi) {
            // The span grows over the splice: the bytes between them were never changed.
            if (Index == c.Lo && Pos < c.At) {
                c.Old.front().insert(0, now.substr(Pos, c.At - Pos));
                c.At = Pos;
            }
            if (Index == c.Hi - 1) {
                if (Pos + Erase > c.End) {
                    c.Old.back() += now.substr(c.End, Pos + Erase - c.End);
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
        C.Old.assign(1, std::string());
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
        C.Old.back() += lines_.LineText(C.Hi - 1).substr(C.End);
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
        C.Old.clear();
        if (Index > 0) {
            // From the end of the line above through the last line going.
            C.Lo = Index - 1;
            C.At = lines_.LineText(Index - 1).size();
            C.Old.emplace_back();
            for (int i = Index; i < Index + Count; ++i)
                C.Old.emplace_back(lines_.LineText(i));
            C.Hi = Index + Count;
            C.End = C.At;
        } else {
            // From the top through the line break of the last line going.
            C.Lo = 0;
            C.At = 0;
            for (int i = 0; i < Count; ++i)
                C.Old.emplace_back(lines_.LineText(i));
            C.Old.emplace_back();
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
        C.Old.back() += last.substr(C.End);
        for (int i = Index; i < Index + Count; ++i)
            C.Old.emplace_back(lines_.LineText(i));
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

// The image of lines Before turned into lines After, both starting at byte Base of Line: only the
// bytes that differ are kept (the common start of the first lines and end of the last lines go). Before
// is the capture's own and moves into the image, its ends cut in place.
template <class A>
std::shared_ptr<const TUndoImage> MakeImage(std::vector<std::string>& before, const A& after, int Line,
                                            std::size_t Base, TPoint Caret)
{
    const std::string_view b0 = before.front(), a0 = after.front();
    std::size_t prefix = 0;
    const std::size_t prefixLimit = std::min(b0.size(), a0.size());
    while (prefix < prefixLimit && b0[prefix] == a0[prefix])
        ++prefix;
    const std::string_view bz = before.back(), az = after.back();
    const std::size_t bzRoom = bz.size() - (before.size() == 1 ? prefix : 0);
    const std::size_t azRoom = az.size() - (after.size() == 1 ? prefix : 0);
    std::size_t suffix = 0;
    while (suffix < std::min(bzRoom, azRoom) && bz[bz.size() - 1 - suffix] == az[az.size() - 1 - suffix])
        ++suffix;
    const auto pieces = [&](const auto& lines) {
        std::vector<std::string> out;
        out.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            const std::size_t from = i == 0 ? prefix : 0;
            const std::size_t to = i + 1 == lines.size() ? line.size() - suffix : line.size();
            out.emplace_back(line.substr(from, to - from));
        }
        return out;
    };
    auto image = std::make_shared<TUndoImage>();
    image->Line = Line;
    image->Column = static_cast<int>(Base + prefix);
    // The kept record holds no room it grew into: the two cut ends, which may be what is left of long
    // lines, are made their own size, as is the list.
    before.back().resize(before.back().size() - suffix);
    before.front().erase(0, prefix);
    before.front().shrink_to_fit();
    before.back().shrink_to_fit();
    image->Old = std::move(before);
    image->Old.shrink_to_fit();
    image->New = pieces(after);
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
    if (c.Spliced) {
        // Only the span changed: the image is made of it without looking at the text around it.
        std::vector<std::string_view> now;
        if (c.Hi - 1 == c.Lo) {
            now.push_back(lines_.LineText(c.Lo).substr(c.At, c.End - c.At));
        } else {
            now.push_back(lines_.LineText(c.Lo).substr(c.At));
            for (int i = c.Lo + 1; i < c.Hi - 1; ++i)
                now.push_back(lines_.LineText(i));
            now.push_back(lines_.LineText(c.Hi - 1).substr(0, c.End));
        }
        return MakeImage(c.Old, now, c.Lo + 1, c.At, CaretAfter);
    }
    const int count = lines_.Count();
    c.Hi = ClampInt(c.Hi, c.Lo, count);
    std::vector<std::string_view> after;
    for (int i = c.Lo; i < c.Hi; ++i)
        after.push_back(lines_.LineText(i));
    std::vector<std::string>& before = c.Before;
    if (before.empty() || after.empty()) {
        // Lines only went in or only went out: a neighbouring line anchors the change.
        if (before.empty() && after.empty())
            return nothing;
        if (c.Lo > 0) {
            --c.Lo;
            before.emplace(before.begin(), lines_.LineText(c.Lo));
            after.insert(after.begin(), lines_.LineText(c.Lo));
        } else if (c.Hi < count) {
            before.emplace_back(lines_.LineText(c.Hi));
            after.push_back(lines_.LineText(c.Hi));
            ++c.Hi;
        } else {
            // The store always keeps a line, so one side cannot be empty here.
            return nothing;
        }
    }
    return MakeImage(before, after, c.Lo + 1, 0, CaretAfter);
}

bool TybEditHistory::Applies(const TybEditList& Lines, const TUndoImage& Image, bool Undoing)
{
    if (Image.Replaced != nullptr)
        return ReplaceAllApplies(Lines, *Image.Replaced, Undoing);
    if (Image.Unchanged())
        return true;
    const std::vector<std::string>& now = Undoing ? Image.New : Image.Old;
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
