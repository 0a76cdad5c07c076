// Replace-all in one pass: each line of the scope is searched once and rebuilt with all its replacements,
// and the whole change is one undo record whose image keeps only where the replacements stand.
#include "editor/model/ybEditModel.h"
#include "editor/store/ybSupportProcs.h"
#include "editor/store/ybVarNumbers.h"
#include "platform/core/ScopeGuard.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Walks a replace-all image's changed lines in order.
class ReplaceAllWalk {
public:
    explicit ReplaceAllWalk(const TReplaceAllImage& Image)
        : image_(Image), at_(Image.Places.Data()), end_(at_ + Image.Places.Size())
    {
        next_ = at_ == end_ ? INT_MAX : Image.From + static_cast<int>(GetNumber());
    }

    // The next changed line (0-based), INT_MAX after the last.
    int NextLine() const noexcept { return next_; }

    // Reads the next changed line's replacements: their offsets in the line without them (Offset(K)), and
    // where the replacement texts they had start in Old (when not alike). Returns how many there are.
    std::size_t Take()
    {
        const std::size_t n = GetNumber();
        Reserve(n);
        std::size_t* const out = offsets_.data();
        for (std::size_t k = 0, end = 0; k < n; ++k) {
            end += GetNumber();
            out[k] = end;
            end += image_.OldLength;
        }
        first_ = taken_;
        taken_ += n;
        next_ = at_ < end_ ? next_ + static_cast<int>(GetNumber()) : INT_MAX;
        return n;
    }

    // Room for Count replacements on a line, so that taking a line needs no more memory.
    void Reserve(std::size_t Count)
    {
        if (Count > offsets_.size())
            offsets_.resize(Count);
    }

    // The text replacement K (of the line just taken) had before.
    std::string_view OldText(std::size_t K) const
    {
        const std::string_view old(image_.Old);
        return image_.OldAlike ? old : old.substr((first_ + K) * image_.OldLength, image_.OldLength);
    }

    // Where replacement K of the line just taken stands in it now (Undoing: with the new texts).
    std::size_t Position(std::size_t K, bool Undoing) const noexcept
    {
        return Undoing ? offsets_[K] - K * image_.OldLength + K * image_.New.size() : offsets_[K];
    }

    // The text replacement K stands as now.
    std::string_view Now(std::size_t K, bool Undoing) const
    {
        return Undoing ? std::string_view(image_.New) : OldText(K);
    }

private:
    // The next number of the places (0 past their end: they hold whole numbers).
    std::size_t GetNumber() noexcept { return at_ < end_ ? static_cast<std::size_t>(GetVarNumber(at_)) : 0; }

    const TReplaceAllImage& image_;
    const unsigned char* at_;
    const unsigned char* end_;
    int next_ = INT_MAX;
    std::vector<std::size_t> offsets_;
    std::size_t first_ = 0, taken_ = 0;
};

// True when the bytes at A and B agree: short texts byte by byte, without a call.
bool SameBytes(const char* A, const char* B, std::size_t Count) noexcept
{
    if (Count > 8)
        return std::memcmp(A, B, Count) == 0;
    for (std::size_t i = 0; i < Count; ++i)
        if (A[i] != B[i])
            return false;
    return true;
}

// True when every replacement of the line just taken stands in Text as the image says; without Compare,
// when each only lies inside Text after the one before.
bool LineHolds(const ReplaceAllWalk& Walk, std::size_t Count, std::string_view Text, bool Undoing, bool Compare = true)
{
    std::size_t from = 0;
    for (std::size_t k = 0; k < Count; ++k) {
        const std::size_t pos = Walk.Position(k, Undoing);
        const std::string_view now = Walk.Now(k, Undoing);
        if (pos < from || pos > Text.size() || now.size() > Text.size() - pos ||
            (Compare && !SameBytes(Text.data() + pos, now.data(), now.size())))
            return false;
        from = pos + now.size();
    }
    return true;
}

} // namespace

int TybEditModel::ReplaceAllInOnePass(const std::string& Search, const std::string& Replace, TPoint ScopeBegin,
                                      TPoint ScopeEnd, bool Bounded, bool Backwards)
{
    const int from = std::max(ScopeBegin.Y, 1) - 1, to = std::min(ScopeEnd.Y, LineCount()) - 1;
    if (from > to)
        return 0;
    auto replaced = std::make_shared<TReplaceAllImage>();
    replaced->From = from;
    replaced->To = to;
    replaced->New = Replace;
    replaced->OldLength = Search.size();
    const bool sensitive = searchEngine_->Sensitive();
    const bool exact = sensitive && !searchEngine_->Whole();
    const std::size_t length = Search.size();
    const auto delta = static_cast<std::ptrdiff_t>(Replace.size()) - static_cast<std::ptrdiff_t>(length);
    std::string olds; // the replaced texts in order, when case is ignored
    bool alike = true;
    int count = 0, previous = from;
    TPoint firstStart{0, 0}, firstEnd{0, 0}, lastEnd{0, 0};
    std::vector<std::size_t> at;
    // A line with one replacement near its start takes three bytes: room for four a line is only reserved.
    replaced->Places = TPlaceList(static_cast<std::size_t>(to - from + 1) * 4);
    TPlaceList& placeList = replaced->Places;
    // The matches of each line go into the image; the lines change only once all are found.
    for (int index = from; index <= to; ++index) {
        const std::string_view text = lines_->LineText(index);
        const int y = index + 1;
        at.clear();
        const auto take = [&](std::size_t Offset) {
            const int c = static_cast<int>(Offset) + 1;
            if (!Bounded || ((y != ScopeBegin.Y || c >= ScopeBegin.X) &&
                             (y != ScopeEnd.Y || c + static_cast<int>(length) <= ScopeEnd.X)))
                at.push_back(Offset);
        };
        if (exact) {
            // The bytes themselves: the same matches as the engine finds, left to right without overlaps.
            for (std::size_t a = FindBytes(text, Search); a < text.size(); a = FindBytes(text, Search, a + length))
                take(a);
        } else {
            const int n = searchEngine_->FindAll(text);
            for (int k = 0; k < n; ++k)
                take(static_cast<std::size_t>(searchEngine_->GetResult(k) - 1));
        }
        if (at.empty())
            continue;
        placeList.Reserve(2 + at.size());
        placeList.Put(static_cast<std::size_t>(index - previous));
        previous = index;
        placeList.Put(at.size());
        std::size_t end = 0;
        for (const std::size_t a : at) {
            placeList.Put(a - end);
            if (!sensitive) {
                const std::string_view old = text.substr(a, length);
                alike = alike && (olds.empty() || old == std::string_view(olds).substr(0, length));
                olds.append(old);
            }
            end = a + length;
        }
        // The end of replacement K in the new line, as a caret position.
        const auto endOf = [&](std::size_t K) {
            const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(at[K]) + static_cast<std::ptrdiff_t>(K) * delta +
                                     static_cast<std::ptrdiff_t>(Replace.size());
            return TPoint{static_cast<int>(x) + 1, y};
        };
        if (count == 0) {
            firstStart = TPoint{static_cast<int>(at.front()) + 1, y};
            firstEnd = endOf(0);
        }
        lastEnd = endOf(at.size() - 1);
        count += static_cast<int>(at.size());
    }
    if (count == 0)
        return 0;
    placeList.Trim();
    replaced->OldAlike = sensitive || alike;
    if (sensitive)
        replaced->Old = Search;
    else if (alike)
        replaced->Old = olds.substr(0, length);
    else
        replaced->Old = std::move(olds);
    auto image = std::make_shared<TUndoImage>();
    image->CaretAfter = Backwards ? firstEnd : lastEnd;
    const TReplaceAllImage& places = *replaced;
    image->Replaced = std::move(replaced);
    WithLockAndUpdate(*this, [&] {
        history_->Touch(from, to + 1);
        // Either every line takes its replacements or none does (the store finds all rooms first).
        TybEditHistory::ApplyReplaceAll(*lines_, places, false);
        SetCaretPosition(image->CaretAfter);
        SetSelectionBegin(caret_);
        // Undo puts the caret at the first replacement, redo where the replace-all left it. Without its
        // record the steps before could not be undone exactly over the changed text: the history ends.
        const TPoint after = image->CaretAfter;
        const auto endHistory = OnScopeFailure([this] { ClearUndoHistory(); });
        AddUndoRecord(urLineBreak, firstStart, after, std::string(), smNormal, std::move(image));
    });
    return count;
}

bool TybEditHistory::ReplaceAllApplies(const TybEditList& Lines, const TReplaceAllImage& Image, bool Undoing)
{
    if (Image.From < 0 || Image.To >= Lines.Count())
        return false;
    ReplaceAllWalk walk(Image);
    while (walk.NextLine() <= Image.To) {
        const int line = walk.NextLine();
        const std::size_t n = walk.Take();
        if (!LineHolds(walk, n, Lines.LineText(line), Undoing))
            return false;
    }
    return walk.NextLine() == INT_MAX;
}

void TybEditHistory::ApplyReplaceAll(TybEditList& Lines, const TReplaceAllImage& Image, bool Undoing)
{
    // One walk measures the lines, another writes them. The caller has found the replacements where the image
    // says (ReplaceAllApplies, or the search that made it): their bytes are not compared again, but a line
    // the places would not fit is left as it is by both.
    ReplaceAllWalk measuring(Image), writing(Image);
    const TybLineMeasure measure = [&](int Index, std::string_view Text) {
        if (Index != measuring.NextLine())
            return kybLineKept;
        const std::size_t n = measuring.Take();
        writing.Reserve(n);
        if (!LineHolds(measuring, n, Text, Undoing, false))
            return kybLineKept;
        const std::size_t was = Undoing ? Image.New.size() : Image.OldLength;
        const std::size_t now = Undoing ? Image.OldLength : Image.New.size();
        return Text.size() - n * was + n * now;
    };
    const TybLineWrite write = [&](int Index, std::string_view Text, char* Out) {
        while (writing.NextLine() < Index)
            writing.Take();
        const std::size_t n = writing.Take();
        std::size_t from = 0;
        const auto put = [&](std::string_view S) {
            if (!S.empty())
                std::memcpy(Out, S.data(), S.size());
            Out += S.size();
        };
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t pos = writing.Position(k, Undoing);
            put(Text.substr(from, pos - from));
            put(Undoing ? writing.OldText(k) : std::string_view(Image.New));
            from = pos + writing.Now(k, Undoing).size();
        }
        put(Text.substr(from));
    };
    Lines.EditLines(Image.From, Image.To, measure, write);
}
