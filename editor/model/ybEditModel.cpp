// The window-free half of the editing control: line hooks and rescans, caret, selection, offsets,
// the replacement routine, undo and redo, marks and bookmarks.
#include "editor/model/ybEditModel.h"

#include "editor/store/ybSupportProcs.h"
#include "platform/core/Processors.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

TPoint MinPoint(TPoint a, TPoint b) noexcept { return (a.Y < b.Y || (a.Y == b.Y && a.X <= b.X)) ? a : b; }

TPoint MaxPoint(TPoint a, TPoint b) noexcept { return (a.Y > b.Y || (a.Y == b.Y && a.X >= b.X)) ? a : b; }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction

TybEditModel::TybEditModel()
    : lines_(std::make_unique<TybEditList>()),
      history_(std::make_unique<TybEditHistory>(*lines_, [this](bool ToUndoList) { UndoRecordAdded(ToUndoList); })),
      marks_(std::make_unique<TMarkList>(this)),
      bookMarkOptions_(std::make_unique<TybBookMarkOpt>()),
      gutter_(std::make_unique<TybGutter>()),
      selectedColor_(std::make_unique<TybSelectedColor>()),
      keystrokes_(std::make_unique<TybKeyStrokes>()),
      searchEngine_(std::make_unique<TybEditSearch>())
{
    keystrokes_->ResetDefaults();
    lines_->Add(std::string());
    // The display columns kept for a long line survive a change made by splices, or by lines going in or
    // out around it (they follow its number).
    lines_->OnAdded = [this](TObject*) {
        linesReplaced_ = true;
        LinesAdded();
    };
    lines_->OnCleared = [this](TObject*) {
        linesReplaced_ = true;
        LinesCleared();
    };
    lines_->OnDeleted = [this](int i) {
        TTabBlocks& b = tabBlocks_;
        if (deleting_ <= 0)
            linesReplaced_ = true;
        else if (b.Line - 1 >= i + deleting_)
            b.Line -= deleting_;
        else if (b.Line - 1 >= i)
            b = TTabBlocks{};
        LinesDeleted(i);
    };
    lines_->OnInserted = [this](int i) {
        if (tabBlocks_.Line - 1 >= i)
            ++tabBlocks_.Line;
        LinesInserted(i);
    };
    lines_->OnTextSet = [this](TObject*) {
        linesReplaced_ = true;
        LinesTextSet();
    };
    lines_->OnPut = [this](int i) {
        if (splice_.At == std::string::npos) {
            linesReplaced_ = true;
            if (i == keptLine_)
                ForgetKeptLine();
        } else {
            SpliceTabBlocks(i + 1);
            if (i == keptLine_) {
                const std::string_view text = lines_->LineText(i);
                kept_->Edited(text, i, splice_.At, splice_.Erase, splice_.Inserted);
                keptSize_ = text.size();
                if (!kept_->Current())
                    ForgetKeptLine();
            }
            LineSpliced(i + 1, splice_.At, splice_.Inserted);
        }
        LinePut(i);
    };
    lines_->OnRescanAll = [this](TObject*) {
        linesReplaced_ = true;
        RescanAllRanges();
    };
    lines_->OnChanging = [this](TObject*) { OnLinesChanging(); };
    lines_->OnChange = [this](TObject*) { OnLinesChanged(); };
    selectedColor_->OnChange = [this](TObject*) { InvalidateAll(); };
    bookMarkOptions_->OnChange = [this](TObject*) { InvalidateGutter(); };
    marks_->OnChange = [this](TObject*) { InvalidateGutter(); };
    gutter_->OnChange = [this](TObject*) { GutterChanged(); };
    gutterWidth_ = gutter_->Width();
}

TybEditModel::~TybEditModel()
{
    // The hooks point back at this object; nothing may call them while the members go.
    lines_->OnAdded = nullptr;
    lines_->OnCleared = nullptr;
    lines_->OnDeleted = nullptr;
    lines_->OnInserted = nullptr;
    lines_->OnTextSet = nullptr;
    lines_->OnPut = nullptr;
    lines_->OnRescanAll = nullptr;
    lines_->OnChanging = nullptr;
    lines_->OnChange = nullptr;
    marks_->OnChange = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Whole text

std::string TybEditModel::GetAllText() const { return lines_->Text(); }

void TybEditModel::SetAllText(std::string_view Text)
{
    lines_->BeginBulkUpdate();
    FinishAfter([&] { lines_->SetText(Text); }, [&] { lines_->EndBulkUpdate(); });
    // A content change like any other: the save question must not be skipped.
    SetModified(true);
}

std::string TybEditModel::GetCurrentLine() const
{
    if (caret_.Y >= 1 && caret_.Y <= LineCount())
        return std::string(LineAt(caret_.Y));
    return std::string();
}

int TybEditModel::LineLength(int Line) const
{
    if (Line < 1 || Line > LineCount())
        return 0;
    return static_cast<int>(LineAt(Line).size());
}

// ---------------------------------------------------------------------------------------------------------
// Highlighter states

void TybEditModel::SetHighLighter(TybCustomHighLighter* Value)
{
    if (Value == highLighter_)
        return;
    highLighter_ = Value;
    stateScan_ = dynamic_cast<TybLineStateScan*>(Value);
    RescanAllRanges();
    InvalidateAll();
}

void TybEditModel::HighLighterDestroyed(TybCustomHighLighter* Value)
{
    if (Value != nullptr && Value == highLighter_) {
        highLighter_ = nullptr;
        stateScan_ = nullptr;
        RescanAllRanges();
        InvalidateTextLines(-1, -1);
    }
}

void TybEditModel::ScanLine(TybCustomHighLighter* Hl, int Index)
{
    // The line stays as it is until the scan is over: the highlighter may read it in place.
    Hl->SetLineView(lines_->LineText(Index), Index, false);
}

TybRange TybEditModel::LineEndRange(TybCustomHighLighter* Hl, TybRange Start, int Index)
{
    if (stateScan_ != nullptr) {
        const std::string_view text = lines_->LineText(Index);
        if (text.size() < kKeepLine)
            return stateScan_->ScanLineState(Start, text, Index);
        return KeptEndRange(Start, text, Index);
    }
    Hl->SetRange(Start);
    ScanLine(Hl, Index);
    Hl->NextToEol();
    return Hl->GetRange();
}

TybRange TybEditModel::KeptEndRange(TybRange Start, std::string_view Text, int Index)
{
    if (kept_ == nullptr || keptLine_ != Index || keptStart_ != Start || keptSize_ != Text.size() ||
        !kept_->Current()) {
        ForgetKeptLine();
        kept_ = stateScan_->KeepLine(Start, Text, Index);
        if (kept_ == nullptr)
            return stateScan_->ScanLineState(Start, Text, Index);
        keptLine_ = Index;
        keptStart_ = Start;
        keptSize_ = Text.size();
    }
    return kept_->EndState();
}

TybKeptLine* TybEditModel::KeptLine(int Index)
{
    if (kept_ == nullptr || keptLine_ != Index || !RangeKnown(Index) || keptStart_ != lines_->LineRange(Index) ||
        keptSize_ != lines_->LineText(Index).size() || !kept_->Current())
        return nullptr;
    return kept_.get();
}

void TybEditModel::RescanAllRanges()
{
    ForgetKeptLine();
    ForgetIsland();
    rangesKnown_ = 0;
    rangesCount_ = LineCount();
    // Every line's state is computed sooner or later (the screen, Ctrl+End, the idle slices): the memory
    // they are stored in is backed now, while a new text is set, rather than page by page in the scan.
    if (highLighter_ != nullptr)
        lines_->BackLineRanges();
}

int TybEditModel::TakeCountChange()
{
    const int change = LineCount() - rangesCount_;
    rangesCount_ = LineCount();
    return change;
}

namespace {

bool LongLine(std::string_view Text) noexcept { return Text.size() >= TybEditModel::kKeepLine; }

// The end states of lines [Begin, End) scanned from state Start, set as the start states of the lines after
// them through Cursor: many lines per call, a long line alone, by LongEnd when given. Returns the last long
// line (-1: none).
int ScanSegment(TybLineStateScan& Scan, TybLineRecords::Cursor& Cursor, TybRange Start, int Begin, int End,
                std::vector<std::string_view>& Texts, std::vector<TybRange>& Ends,
                const std::function<TybRange(TybRange, std::string_view, int)>& LongEnd)
{
    int lastLong = -1;
    while (Begin < End) {
        std::size_t n =
            Cursor.Texts(Begin, std::min(Texts.size(), static_cast<std::size_t>(End - Begin)), Texts.data());
        n = static_cast<std::size_t>(std::find_if(Texts.data(), Texts.data() + n, LongLine) - Texts.data());
        if (n == 0) {
            Ends[0] = LongEnd ? LongEnd(Start, Texts[0], Begin) : Scan.ScanLineState(Start, Texts[0], Begin);
            lastLong = Begin;
            n = 1;
        } else {
            Scan.ScanLineStates(Start, Texts.data(), n, Begin, Ends.data());
        }
        Start = Ends[n - 1];
        Cursor.SetRanges(Begin + 1, Ends.data(), n);
        Begin += static_cast<int>(n);
    }
    return lastLong;
}

} // namespace

bool TybEditModel::EnsureRangesInParallel(int From, int Last)
{
    if (Last - From < 2)
        return false;
    const TRangeThreads& how = rangeThreads_;
    unsigned threads = how.Threads != 0 ? how.Threads : std::min(8u, core::UsableProcessors());
    if (threads < 2)
        return false;
    // The span's bytes by chunk of records: each part's first line and its bytes.
    std::vector<std::pair<int, std::size_t>> parts;
    std::size_t total = 0;
    for (int line = From; line < Last;) {
        int next = 0;
        std::size_t bytes = lines_->ChunkBytes(line, next);
        if (next > Last)
            bytes = bytes / static_cast<std::size_t>(next - line) * static_cast<std::size_t>(Last - line);
        parts.emplace_back(line, bytes);
        total += bytes;
        line = next;
    }
    if (total < how.MinBytes)
        return false;
    std::size_t segments = how.Segments != 0 ? how.Segments : std::size_t{4} * threads;
    segments =
        std::min({segments, total / std::max<std::size_t>(how.SegmentBytes, 1), static_cast<std::size_t>(Last - From)});
    if (segments < 2)
        return false;
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, segments));

    // A copy of the highlighter for each further thread.
    std::vector<std::unique_ptr<TybCustomHighLighter>> copies;
    std::vector<TybLineStateScan*> scans{stateScan_};
    for (unsigned t = 1; t < threads; ++t) {
        copies.push_back(stateScan_->ScanCopy());
        auto* scan = dynamic_cast<TybLineStateScan*>(copies.back().get());
        if (scan == nullptr)
            return false;
        scans.push_back(scan);
    }
    copies.front()->ResetRange();
    const TybRange guess = copies.front()->GetRange();
    if (!lines_->ReadyLineRanges(From + 1, Last))
        return false;

    // The segments' first lines, at about equal shares of the bytes.
    std::vector<int> starts{From};
    std::size_t part = 0;
    std::size_t before = 0; // the bytes of the parts before part
    for (std::size_t k = 1; k < segments; ++k) {
        const std::size_t at = total / segments * k;
        while (part < parts.size() && before + parts[part].second <= at)
            before += parts[part++].second;
        if (part == parts.size())
            break;
        const int first = parts[part].first;
        const int end = part + 1 < parts.size() ? parts[part + 1].first : Last;
        const std::size_t into =
            (at - before) * static_cast<std::size_t>(end - first) / std::max<std::size_t>(parts[part].second, 1);
        const int line = first + static_cast<int>(into);
        if (line > starts.back() && line < Last)
            starts.push_back(line);
    }
    starts.push_back(Last);
    const std::size_t count = starts.size() - 1;

    // Segment 0 on the calling thread from its true start, its long lines kept as on one thread; the others
    // on any thread from the guess.
    const TybRange first = lines_->LineRange(From);
    const std::function<TybRange(TybRange, std::string_view, int)> keptEnd =
        [this](TybRange Start, std::string_view Text, int Index) { return KeptEndRange(Start, Text, Index); };
    const std::function<TybRange(TybRange, std::string_view, int)> plainEnd;
    std::atomic<std::size_t> next{1};
    std::atomic<bool> failed{false};
    std::atomic<bool> missed{false}; // the store's codes ran out: the scan on one thread takes over
    std::vector<int> lastLong(count, -1);
    std::vector<std::exception_ptr> errors(threads);
    const auto work = [&](unsigned T) {
        try {
            std::vector<std::string_view> texts(1024);
            std::vector<TybRange> ends(texts.size());
            TybLineRecords::Cursor cursor = lines_->LineCursor();
            for (std::size_t k = T == 0 ? 0 : next++; k < count && !failed; k = next++)
                lastLong[k] = ScanSegment(*scans[T], cursor, k == 0 ? first : guess, starts[k], starts[k + 1], texts,
                                          ends, k == 0 ? keptEnd : plainEnd);
            if (cursor.Missed())
                failed = missed = true;
        } catch (...) {
            errors[T] = std::current_exception();
            failed = true;
        }
    };
    {
        std::vector<std::thread> pool;
        pool.reserve(threads - 1);
        const auto join = OnScopeExit([&pool]() noexcept {
            for (std::thread& t : pool)
                t.join();
        });
        for (unsigned t = 1; t < threads; ++t) {
            try {
                pool.emplace_back(work, t);
            } catch (const std::system_error&) {
                break; // the threads running take the segments over
            }
        }
        work(0);
    }
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
    if (missed)
        return false;

    // In order: a segment whose true start differs from the guess is scanned again from it until a line's
    // end state meets the one found from the guess (from there on they agree), or to its end.
    TybLineRecords::Cursor cursor = lines_->LineCursor();
    std::vector<TybRange> found(scanTexts_.size());
    for (std::size_t k = 1; k < count; ++k) {
        TybRange range = guess;
        cursor.Ranges(starts[k], &range, 1);
        if (range == guess)
            continue;
        std::size_t batch = 1; // lines scanned at a time, doubled while no state meets
        for (int i = starts[k]; i < starts[k + 1];) {
            std::size_t n =
                cursor.Texts(i, std::min(batch, static_cast<std::size_t>(starts[k + 1] - i)), scanTexts_.data());
            n = static_cast<std::size_t>(std::find_if(scanTexts_.data(), scanTexts_.data() + n, LongLine) -
                                         scanTexts_.data());
            if (n == 0) {
                scanEnds_[0] = KeptEndRange(range, scanTexts_[0], i);
                n = 1;
            } else {
                stateScan_->ScanLineStates(range, scanTexts_.data(), n, i, scanEnds_.data());
            }
            for (std::size_t j = 0; j < n; ++j)
                rangesRescanned_ += scanTexts_[j].size() + 1;
            cursor.Ranges(i + 1, found.data(), n);
            std::size_t met = 0;
            while (met < n && scanEnds_[met] != found[met])
                ++met;
            cursor.SetRanges(i + 1, scanEnds_.data(), std::min(met, n));
            if (cursor.Missed())
                return false;
            if (met < n)
                break;
            range = scanEnds_[n - 1];
            i += static_cast<int>(n);
            batch = std::min(batch * 2, scanTexts_.size());
        }
    }
    rangesKnown_ = Last + 1;
    // The last long line is kept, as a scan on one thread keeps it (scanned again unless it was kept above).
    const int keep = *std::max_element(lastLong.begin(), lastLong.end());
    if (keep >= 0)
        LineEndRange(highLighter_, lines_->LineRange(keep), keep);
    return true;
}

void TybEditModel::EnsureRanges(int Index)
{
    Index = std::min(Index, LineCount() - 1);
    if (highLighter_ == nullptr || Index < rangesKnown_)
        return;
    if (HasIsland() && Index >= islandBegin_) {
        // Up to the island, which the run then takes in.
        ScanRun(islandBegin_ - 1);
        JoinIsland();
        if (Index < rangesKnown_)
            return;
    }
    ScanRun(Index);
}

void TybEditModel::ScanRun(int Index)
{
    TybCustomHighLighter* hl = highLighter_;
    if (Index < rangesKnown_)
        return;
    if (rangesKnown_ == 0) {
        hl->ResetRange();
        lines_->SetLineRange(0, hl->GetRange());
        rangesKnown_ = 1;
    }
    if (scanTexts_.empty()) {
        scanTexts_.resize(1024);
        scanEnds_.resize(1024);
    }
    if (stateScan_ != nullptr && EnsureRangesInParallel(rangesKnown_ - 1, Index))
        return;
    ScanOn(rangesKnown_, Index);
}

void TybEditModel::ScanOn(int& Known, int Index)
{
    TybCustomHighLighter* hl = highLighter_;
    TybRange range = lines_->LineRange(Known - 1);
    if (stateScan_ != nullptr) {
        // Many lines per call, up to the end of a chunk of records; a long line alone, kept.
        if (scanTexts_.empty()) {
            scanTexts_.resize(1024);
            scanEnds_.resize(1024);
        }
        while (Known <= Index) {
            const int from = Known - 1;
            std::size_t n = lines_->LineTexts(from, std::min(scanTexts_.size(), static_cast<std::size_t>(Index - from)),
                                              scanTexts_.data());
            const auto isLong = [](std::string_view Text) { return Text.size() >= kKeepLine; };
            n = static_cast<std::size_t>(std::find_if(scanTexts_.data(), scanTexts_.data() + n, isLong) -
                                         scanTexts_.data());
            if (n == 0) {
                range = LineEndRange(hl, range, from);
                lines_->SetLineRange(from + 1, range);
                Known = from + 2;
                continue;
            }
            stateScan_->ScanLineStates(range, scanTexts_.data(), n, from, scanEnds_.data());
            lines_->SetLineRanges(from + 1, scanEnds_.data(), n);
            Known = from + 1 + static_cast<int>(n);
            range = scanEnds_[n - 1];
        }
        return;
    }
    for (int i = Known; i <= Index; ++i) {
        range = LineEndRange(hl, range, i - 1);
        lines_->SetLineRange(i, range);
        Known = i + 1;
    }
}

void TybEditModel::EnsureRanges(int First, int Last)
{
    Last = std::min(Last, LineCount() - 1);
    First = std::clamp(First, 0, Last);
    if (highLighter_ == nullptr || Last < rangesKnown_)
        return;
    const TRangeIslands& how = rangeIslands_;
    if (First >= rangesKnown_ && stateScan_ != nullptr) {
        if (HasIsland() && First >= islandBegin_ &&
            (First <= islandEnd_ || BytesBetween(islandEnd_ - 1, First, how.FarBytes) < how.FarBytes)) {
            if (Last >= islandEnd_)
                ScanOn(islandEnd_, Last);
            return;
        }
        // A proof that fails reads at most one Share-th of the bytes the scan from the top reads.
        const std::size_t share = std::max<std::size_t>(how.Share, 1);
        const std::size_t span =
            BytesBetween(std::max(rangesKnown_ - 1, 0), First, std::max(how.FarBytes, how.MaxBytes * share));
        if (span >= how.FarBytes && ProveIsland(First, Last, std::min(how.MaxBytes, span / share)))
            return;
    }
    EnsureRanges(Last);
}

std::size_t TybEditModel::BytesBetween(int From, int To, std::size_t Enough) const
{
    std::size_t bytes = 0;
    for (int line = From; line < To && bytes < Enough;) {
        int next = 0;
        std::size_t chunk = lines_->ChunkBytes(line, next);
        if (next > To)
            chunk = chunk / static_cast<std::size_t>(next - line) * static_cast<std::size_t>(To - line);
        bytes += chunk;
        line = next;
    }
    return bytes;
}

bool TybEditModel::ProveIsland(int First, int Last, std::size_t Budget)
{
    std::vector<TybRange> states;
    if (!stateScan_->StartStates(states) || states.empty())
        return false;
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    if (scanTexts_.empty()) {
        scanTexts_.resize(1024);
        scanEnds_.resize(1024);
    }
    std::size_t budget = Budget;
    std::vector<TybRange> ends;
    int proof = -1;
    int begin = -1;
    TybRange proved = 0;
    // Stretches of about Stretch bytes before First (counted in lines of the size of those just before
    // it), then four times as many, while the budget lasts and the stretch stays past the run from the top.
    const int sample = std::max(First - static_cast<int>(scanTexts_.size()), 0);
    const std::size_t sampled =
        lines_->LineTexts(sample, static_cast<std::size_t>(std::max(First - sample, 1)), scanTexts_.data());
    std::size_t sampledBytes = 0;
    for (std::size_t k = 0; k < sampled; ++k)
        sampledBytes += scanTexts_[k].size() + 1;
    const std::size_t perLine = std::max<std::size_t>(sampledBytes / std::max<std::size_t>(sampled, 1), 1);
    std::size_t stretch = std::max<std::size_t>(rangeIslands_.Stretch / perLine, 1);
    while (begin < 0 && budget > 0) {
        if (stretch >= static_cast<std::size_t>(First - rangesKnown_))
            return false; // the run from the top is as near
        const int from = First - static_cast<int>(stretch);
        std::vector<TybRange> candidates = states;
        int line = from;
        std::size_t batch = 16; // lines scanned at a time, doubled while the states differ
        if (candidates.size() == 1) {
            begin = line;
            proved = candidates.front();
        }
        while (begin < 0 && line < First) {
            std::size_t n =
                lines_->LineTexts(line, std::min(batch, static_cast<std::size_t>(First - line)), scanTexts_.data());
            // As many lines as every candidate may scan within the budget (one at least, or none is left).
            std::size_t bytes = 0;
            std::size_t fit = 0;
            while (fit < n && (bytes + scanTexts_[fit].size() + 1) * candidates.size() <= budget)
                bytes += scanTexts_[fit++].size() + 1;
            if (fit == 0) {
                budget = 0;
                break;
            }
            n = fit;
            budget -= bytes * candidates.size();
            rangesProved_ += bytes * candidates.size();
            ends.resize(n * candidates.size());
            for (std::size_t c = 0; c < candidates.size(); ++c)
                stateScan_->ScanLineStates(candidates[c], scanTexts_.data(), n, line, ends.data() + c * n);
            // The first line after which every scan ends alike.
            for (std::size_t k = 0; k < n && begin < 0; ++k) {
                std::size_t c = 1;
                while (c < candidates.size() && ends[c * n + k] == ends[k])
                    ++c;
                if (c == candidates.size()) {
                    begin = line + static_cast<int>(k) + 1;
                    proved = ends[k];
                }
            }
            for (std::size_t c = 0; c < candidates.size(); ++c)
                candidates[c] = ends[c * n + n - 1];
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
            line += static_cast<int>(n);
            batch = std::min(batch * 2, scanTexts_.size());
        }
        proof = from;
        stretch *= 4;
    }
    if (begin < 0)
        return false;
    // The island from the line proved on, taken together with the one before when they meet.
    const int oldProof = islandProof_;
    const int oldBegin = islandBegin_;
    const int oldEnd = islandEnd_;
    const bool meet = HasIsland() && begin <= oldEnd && Last + 1 >= oldBegin;
    ForgetIsland();
    lines_->SetLineRange(begin, proved);
    islandProof_ = proof;
    islandBegin_ = begin;
    islandEnd_ = begin + 1;
    ScanOn(islandEnd_, Last);
    if (meet) {
        if (oldBegin < begin) {
            islandProof_ = oldProof;
            islandBegin_ = oldBegin;
        }
        islandEnd_ = std::max(islandEnd_, oldEnd);
    }
    return true;
}

void TybEditModel::JoinIsland()
{
    if (!HasIsland() || rangesKnown_ < islandBegin_)
        return;
    const int begin = islandBegin_;
    const int end = islandEnd_;
    ForgetIsland();
    if (rangesKnown_ > begin) {
        rangesKnown_ = std::max(rangesKnown_, end);
        return;
    }
    // The proof and the run agree on the island's first line.
    const TybRange island = lines_->LineRange(begin);
    const TybRange run = LineEndRange(highLighter_, lines_->LineRange(begin - 1), begin - 1);
    assert(run == island);
    if (run == island)
        rangesKnown_ = end;
}

TybRange TybEditModel::LineStartRange(int Index)
{
    if (highLighter_ == nullptr || Index < 0 || Index >= LineCount())
        return 0;
    EnsureRanges(Index, Index);
    return lines_->LineRange(Index);
}

bool TybEditModel::ScanRangesAhead(std::size_t Bytes)
{
    if (!RangesPending())
        return false;
    if (rangesKnown_ == 0)
        EnsureRanges(0);
    // The lines that fit in Bytes, scanned in one go.
    std::size_t done = 0;
    int last = rangesKnown_ - 1;
    const int count = LineCount();
    while (last + 1 < count && done < Bytes) {
        const std::size_t size = lines_->LineText(last).size();
        if (size > kIdleLineLimit)
            break;
        done += size + 1;
        ++last;
    }
    EnsureRanges(last);
    return RangesPending() && lines_->LineText(rangesKnown_ - 1).size() <= kIdleLineLimit;
}

int TybEditModel::RescanRangesFrom(int Index)
{
    if (Index < rangesKnown_) {
        const int last = RescanKnown(Index, rangesKnown_);
        JoinIsland();
        return last;
    }
    if (Index >= islandBegin_ && Index < islandEnd_) {
        const int last = RescanKnown(Index, islandEnd_);
        if (!HasIsland())
            ForgetIsland();
        return last;
    }
    return Index;
}

int TybEditModel::RescanKnown(int Index, int& Known)
{
    TybCustomHighLighter* hl = highLighter_;
    const int count = LineCount();
    if (hl == nullptr || Index >= count - 1 || Index >= Known)
        return Index;
    // A scan that fails leaves the states after Index unknown, not half brought up to date.
    const auto fail = OnScopeFailure([&] { Known = std::min(Known, Index + 1); });
    TybRange range = LineEndRange(hl, lines_->LineRange(Index), Index);
    std::size_t scanned = 0;
    int i = Index + 1;
    for (; i < count; ++i) {
        if (i >= Known) {
            lines_->SetLineRange(i, range);
            Known = i + 1;
            break;
        }
        if (lines_->LineRange(i) == range)
            break;
        lines_->SetLineRange(i, range);
        if (scanned >= kRescanBytes) {
            Known = i + 1;
            return count - 1;
        }
        scanned += lines_->LineText(i).size() + 1;
        range = LineEndRange(hl, range, i);
    }
    return i - 1;
}

// ---------------------------------------------------------------------------------------------------------
// Line hooks

void TybEditModel::LinesAdded()
{
    // A line added at the end lies beyond the known states, or just after them.
    TakeCountChange();
    InvalidateTextLine(LineCount());
}

void TybEditModel::LinesCleared()
{
    RescanAllRanges();
    DiscardPendingInvalid();
    InvalidateAll();
    SetSelectionBegin(TPoint{1, 1});
    SetCaretPosition(TPoint{1, 1});
    SetTopLine(1);
    SetLeftColumn(1);
}

void TybEditModel::LinesDeleted(int Index)
{
    // The known lines after the removed ones moved up; their states are right again once the line before
    // the gap has been scanned and the scan has met an unchanged state.
    const int removed = -TakeCountChange();
    if (keptLine_ >= Index)
        ForgetKeptLine();
    MoveIsland(Index, -removed);
    if (highLighter_ != nullptr && rangesKnown_ > Index) {
        rangesKnown_ = std::max(Index, rangesKnown_ - removed);
        if (rangesKnown_ > Index)
            RestartRangesAt(Index);
    }
    InvalidateTextLines(Index + 1, INT_MAX);
    InvalidateGutterLines(Index + 1, INT_MAX);
}

void TybEditModel::LinesInserted(int Index)
{
    // The inserted line's own start state is computed and stored whatever the slot held, and the scan
    // goes on through the inserted line into the next: a nil slot that happens to equal the computed
    // state must not stop the rescan before the following line is brought up to date. Lines inserted in
    // one step are reported one by one in order, so each of them is brought up to date in turn.
    const int added = TakeCountChange();
    if (keptLine_ >= Index)
        ForgetKeptLine();
    MoveIsland(Index, std::max(added, 0));
    if (highLighter_ != nullptr && rangesKnown_ > Index) {
        rangesKnown_ += std::max(added, 0);
        RestartRangesAt(Index);
    }
    InvalidateTextLines(Index + 1, topLine_ + linesInWindow_);
    InvalidateGutterLines(Index + 1, topLine_ + linesInWindow_);
}

void TybEditModel::RestartRangesAt(int Index)
{
    RestartKnownAt(Index, rangesKnown_);
    JoinIsland();
}

void TybEditModel::RestartKnownAt(int Index, int& Known)
{
    TybCustomHighLighter* hl = highLighter_;
    const auto fail = OnScopeFailure([&] { Known = std::min(Known, Index); });
    TybRange range;
    if (Index < 1) {
        hl->ResetRange();
        range = hl->GetRange();
    } else {
        range = LineEndRange(hl, lines_->LineRange(Index - 1), Index - 1);
    }
    lines_->SetLineRange(Index, range);
    RescanKnown(Index, Known);
}

void TybEditModel::MoveIsland(int Index, int Count)
{
    if (!HasIsland())
        return;
    if (highLighter_ == nullptr || LineCount() <= 1) {
        ForgetIsland();
        return;
    }
    const int removed = std::max(-Count, 0);
    if (Index + removed <= islandProof_) {
        // Before the stretch that proved it: the proof holds for the same lines.
        islandProof_ += Count;
        islandBegin_ += Count;
        islandEnd_ += Count;
        return;
    }
    if (Index <= islandBegin_) {
        ForgetIsland();
        return;
    }
    if (Index >= islandEnd_)
        return;
    // Inside it, as in the run from the top.
    islandEnd_ = std::max(Index, islandEnd_ + Count);
    if (islandEnd_ > Index)
        RestartKnownAt(Index, islandEnd_);
    if (!HasIsland())
        ForgetIsland();
}

void TybEditModel::LinesTextSet()
{
    if (LineCount() == 0)
        lines_->Add(std::string());
    RescanAllRanges();
    ClearUndoHistory();
}

void TybEditModel::LinePut(int Index)
{
    TakeCountChange();
    int last = Index;
    if (HasIsland() && Index >= islandProof_ && Index < islandBegin_)
        ForgetIsland(); // its proof read the line
    if (highLighter_ != nullptr && HasIsland() && Index >= islandBegin_ && Index + 1 < islandEnd_)
        last = RescanRangesFrom(Index);
    if (highLighter_ != nullptr && Index + 1 < rangesKnown_)
        last = RescanRangesFrom(Index);
    InvalidateTextLines(Index + 1, last + 1);
}

void TybEditModel::OnLinesChanging()
{
    linesChanging_ = true;
    linesReplaced_ = false;
    LinesChangingView();
}

void TybEditModel::OnLinesChanged()
{
    linesChanging_ = false;
    if (linesReplaced_)
        tabBlocks_ = TTabBlocks{};
    UpdateScrollRanges();
    SetSelectionBegin(caret_);
    LinesChangedView();
    if (gutter_->ShowLineNumbers() && gutter_->AutoSize())
        gutter_->FitDigitsToLineCount(LineCount());
}

void TybEditModel::InvalidateTextLines(int, int) {}
void TybEditModel::InvalidateGutterLines(int, int) {}
void TybEditModel::InvalidateTextLine(int) {}

// ---------------------------------------------------------------------------------------------------------
// Paint lock and status

void TybEditModel::UnlockPainting()
{
    if (paintLock_ > 0)
        --paintLock_;
    if (paintLock_ != 0)
        return;
    if (scrollPending_) {
        scrollPending_ = false;
        UpdateScrollRanges();
    }
    if (caretPending_)
        PlaceCaret();
    if (statusChanges_ != 0)
        AddStatusChange(0);
}

void TybEditModel::AddStatusChange(TybStatusChanges Changes)
{
    statusChanges_ = static_cast<TybStatusChanges>(statusChanges_ | Changes);
    if (paintLock_ == 0 && OnStatusChange && statusChanges_ != 0) {
        const TybStatusChanges report = statusChanges_;
        statusChanges_ = 0;
        OnStatusChange(sender_, report);
    }
}

void TybEditModel::NotifySelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(sender_);
}

// ---------------------------------------------------------------------------------------------------------
// Caret

void TybEditModel::SetCaretPosition(TPoint P)
{
    int line = std::min(P.Y, LineCount());
    int largest;
    if (line >= 1) {
        // Virtual space reaches column MaxScrollWidth + 1, but a longer line stays reachable to its end.
        const int len = LineLength(line);
        largest = HasOption(ybeoScrollPastEol) ? std::max(len + 1, MaxScrollWidth + 1) : len + 1;
    } else {
        line = 1;
        largest = HasOption(ybeoScrollPastEol) ? MaxScrollWidth + 1 : 1;
    }
    const int column = std::max(std::min(P.X, largest), 1);
    if (caret_.X == column && caret_.Y == line)
        return;
    WithPaintLock(*this, [&] {
        if (caret_.X != column) {
            caret_.X = column;
            AddStatusChange(ybscCaretX);
        }
        if (caret_.Y != line) {
            caret_.Y = line;
            AddStatusChange(ybscCaretY);
        }
        ScrollCaretIntoView();
        caretPending_ = true;
        scrollPending_ = true;
    });
    NotifySelectionChange();
}

void TybEditModel::ScrollCaretIntoView()
{
    WithPaintLock(*this, [&] {
        const int x = LogicalToDisplayColumn(caret_.Y, caret_.X) - 1;
        if (charsInWindow_ > 0) {
            if (x < leftColumn_ - 1)
                SetLeftColumn(x + 1);
            else if (x >= leftColumn_ + charsInWindow_)
                SetLeftColumn(x - charsInWindow_ + 2);
        }
        const int y = caret_.Y;
        if (linesInWindow_ > 0) {
            if (y < topLine_)
                SetTopLine(y);
            else if (y > topLine_ + linesInWindow_ - 1)
                SetTopLine(y - linesInWindow_ + 1);
        }
    });
}

void TybEditModel::SetTopLine(int Value)
{
    Value = std::max(Value, 1);
    if (Value != topLine_) {
        topLine_ = Value;
        scrollPending_ = true;
        AddStatusChange(ybscTopLine);
    }
}

void TybEditModel::SetLeftColumn(int Value)
{
    Value = std::max(Value, 1);
    if (Value != leftColumn_) {
        leftColumn_ = Value;
        scrollPending_ = true;
        AddStatusChange(ybscLeftChar);
    }
}

void TybEditModel::SetViewMetrics(int CharWidth, int LineHeight, int LinesInWindow, int CharsInWindow)
{
    charWidth_ = std::max(CharWidth, 1);
    lineHeight_ = std::max(LineHeight, 1);
    linesInWindow_ = std::max(LinesInWindow, 0);
    charsInWindow_ = std::max(CharsInWindow, 0);
}

void TybEditModel::SetGutterWidth(int Value)
{
    gutterWidth_ = std::max(Value, 0);
    InvalidateAll();
}

// ---------------------------------------------------------------------------------------------------------
// Selection

TPoint TybEditModel::GetSelectionBegin() const noexcept { return MinPoint(blockBegin_, blockEnd_); }

TPoint TybEditModel::GetSelectionEnd() const noexcept { return MaxPoint(blockBegin_, blockEnd_); }

bool TybEditModel::HasSelection() const noexcept
{
    if (blockBegin_ == blockEnd_)
        return false;
    return !(selectionMode_ == smColumn && blockBegin_.X == blockEnd_.X);
}

TPoint TybEditModel::AskedSelectionPoint(TPoint P) const
{
    const int line = ClampInt(P.Y, 1, std::max(LineCount(), 1));
    // Selections reach the end of any line, however long; virtual space ends at MaxScrollWidth + 1.
    return TPoint{ClampInt(P.X, 1, std::max(LineLength(line) + 1, MaxScrollWidth + 1)), line};
}

TPoint TybEditModel::ClampSelectionPoint(TPoint P) const
{
    P = AskedSelectionPoint(P);
    if (selectionMode_ == smNormal)
        P.X = std::min(P.X, LineLength(P.Y) + 1);
    return P;
}

TPoint TybEditModel::ShownSelectionPoint(TPoint Stored, TPoint Asked) const
{
    // Only while the stored end still stands at the end of the asked end's line: an edit or a change of
    // mode since leaves the stored end as it is.
    if (selectionMode_ == smNormal && Asked.Y == Stored.Y && Asked.X > Stored.X && Stored.X == LineLength(Stored.Y) + 1)
        return Asked;
    return Stored;
}

TPoint TybEditModel::GetShownSelectionBegin() const
{
    return MinPoint(blockBegin_, blockEnd_) == blockBegin_ ? ShownSelectionPoint(blockBegin_, blockBeginAsked_)
                                                           : ShownSelectionPoint(blockEnd_, blockEndAsked_);
}

TPoint TybEditModel::GetShownSelectionEnd() const
{
    return MinPoint(blockBegin_, blockEnd_) == blockBegin_ ? ShownSelectionPoint(blockEnd_, blockEndAsked_)
                                                           : ShownSelectionPoint(blockBegin_, blockBeginAsked_);
}

void TybEditModel::SetSelectionBegin(TPoint P)
{
    const TPoint asked = AskedSelectionPoint(P);
    P = ClampSelectionPoint(P);
    if (HasSelection()) {
        const int first = std::min(P.Y, GetSelectionBegin().Y);
        const int last = std::max(P.Y, GetSelectionEnd().Y);
        blockBegin_ = blockEnd_ = P;
        blockBeginAsked_ = blockEndAsked_ = asked;
        InvalidateTextLines(first, last);
        AddStatusChange(ybscSelection);
    } else {
        const bool moved = !(blockBegin_ == P) || !(blockEnd_ == P);
        blockBegin_ = blockEnd_ = P;
        blockBeginAsked_ = blockEndAsked_ = asked;
        if (moved)
            AddStatusChange(ybscSelection);
    }
}

void TybEditModel::SetSelectionEnd(TPoint P)
{
    if (HasOption(ybeoNoSelection))
        return;
    const TPoint asked = AskedSelectionPoint(P);
    P = ClampSelectionPoint(P);
    if (P == blockEnd_) {
        // Kept at its line's end, the end may still move where it is drawn from.
        if (!(asked == blockEndAsked_)) {
            const TPoint shown = ShownSelectionPoint(blockEnd_, blockEndAsked_);
            blockEndAsked_ = asked;
            if (!(ShownSelectionPoint(blockEnd_, blockEndAsked_) == shown) && HasSelection())
                InvalidateTextLines(P.Y, P.Y);
        }
        return;
    }
    const TPoint old = blockEnd_;
    blockEndAsked_ = asked;
    if (selectionMode_ != smColumn || P.X == old.X) {
        blockEnd_ = P;
        if (selectionMode_ != smColumn || blockBegin_.X != blockEnd_.X)
            InvalidateTextLines(std::min(old.Y, P.Y), std::max(old.Y, P.Y));
    } else {
        InvalidateTextLines(std::min({blockBegin_.Y, old.Y, P.Y}), std::max({blockBegin_.Y, old.Y, P.Y}));
        blockEnd_ = P;
    }
    AddStatusChange(ybscSelection);
}

bool TybEditModel::IsInSelection(TPoint P) const noexcept
{
    const TPoint b = GetSelectionBegin(), e = GetSelectionEnd();
    if (P.Y < b.Y || P.Y > e.Y || b == e)
        return false;
    switch (selectionMode_) {
    case smLine: return true;
    case smColumn: {
        const int a = std::min(b.X, e.X), z = std::max(b.X, e.X);
        return a != z && P.X >= a && P.X < z;
    }
    case smNormal:
    default:
        if (P.Y == b.Y && P.X < b.X)
            return false;
        if (P.Y < e.Y)
            return true;
        return P.X < e.X;
    }
}

template <class F>
void TybEditModel::SelectedPieces(bool PadColumns, F&& Piece) const
{
    if (!HasSelection())
        return;
    static constexpr std::string_view kBreak = "\r\n";
    const TPoint b = GetSelectionBegin(), e = GetSelectionEnd();
    const int count = LineCount();
    const int lastLine = std::min(e.Y, count);
    const auto cut = [&](int line, int from, int to) -> std::size_t { // columns from..to-1, cut to the line
        const std::string_view s = LineAt(line);
        const std::size_t a = static_cast<std::size_t>(std::max(from, 1) - 1);
        if (a >= s.size())
            return 0;
        const std::size_t z = std::min(s.size(), static_cast<std::size_t>(std::max(to, 1) - 1));
        if (z <= a)
            return 0;
        Piece(s.substr(a, z - a));
        return z - a;
    };
    switch (selectionMode_) {
    case smNormal:
        if (b.Y == e.Y) {
            cut(b.Y, b.X, e.X);
        } else {
            cut(b.Y, b.X, INT_MAX);
            Piece(kBreak);
            for (int i = b.Y + 1; i < lastLine; ++i) {
                Piece(LineAt(i));
                Piece(kBreak);
            }
            if (e.Y <= count)
                cut(e.Y, 1, e.X);
        }
        break;
    case smColumn: {
        static constexpr std::string_view kBlanks = "                                                                ";
        const int a = std::min(b.X, e.X), z = std::max(b.X, e.X);
        for (int i = b.Y; i <= lastLine; ++i) {
            const std::size_t taken = cut(i, a, z);
            if (PadColumns)
                for (std::size_t pad = static_cast<std::size_t>(z - a) - taken; pad > 0;) {
                    const std::size_t n = std::min(pad, kBlanks.size());
                    Piece(kBlanks.substr(0, n));
                    pad -= n;
                }
            if (i < lastLine)
                Piece(kBreak);
        }
        break;
    }
    case smLine:
        for (int i = b.Y; i <= lastLine; ++i) {
            Piece(LineAt(i));
            if (i < count)
                Piece(kBreak);
        }
        break;
    }
}

std::string TybEditModel::GetSelectedText() const { return SelectedText(true); }

std::string TybEditModel::GetSelectedTextForUndo() const { return SelectedText(selectionMode_ != smColumn); }

std::string TybEditModel::SelectedText(bool PadColumns) const
{
    std::size_t size = 0;
    SelectedPieces(PadColumns, [&](std::string_view piece) { size += piece.size(); });
    std::string out;
    out.reserve(size);
    SelectedPieces(PadColumns, [&](std::string_view piece) { out.append(piece); });
    return out;
}

std::size_t TybEditModel::SelectedTextSize() const
{
    std::size_t size = 0;
    SelectedPieces(true, [&](std::string_view piece) { size += piece.size(); });
    return size;
}

void TybEditModel::WriteSelectedText(char* Out) const
{
    SelectedPieces(true, [&](std::string_view piece) {
        if (!piece.empty())
            std::memcpy(Out, piece.data(), piece.size());
        Out += piece.size();
    });
}

void TybEditModel::SelectAll()
{
    const int last = LineCount();
    SetSelectionBegin(TPoint{1, 1});
    const TPoint end{LineLength(last) + 1, last};
    SetSelectionEnd(end);
    SetCaretPosition(end);
    AddStatusChange(ybscSelection);
}

void TybEditModel::SetSelectionMode(TSelectionMode Value)
{
    if (Value == selectionMode_)
        return;
    selectionMode_ = Value;
    if (HasSelection())
        InvalidateAll();
    AddStatusChange(ybscSelection);
}

void TybEditModel::MoveCaretSelecting(TPoint Old, TPoint New, bool Select)
{
    if (Select) {
        if (!HasSelection())
            SetSelectionBegin(Old);
        SetSelectionEnd(New);
    } else {
        SetSelectionBegin(New);
    }
    SetCaretPosition(New);
}

void TybEditModel::StepCaretHorizontally(int Delta, bool Select)
{
    TPoint p = caret_;
    const int len = LineLength(p.Y);
    const bool pastEol = HasOption(ybeoScrollPastEol);
    if (!pastEol && Delta == -1 && p.X == 1 && p.Y > 1) {
        p = TPoint{LineLength(p.Y - 1) + 1, p.Y - 1};
    } else if (!pastEol && Delta == 1 && p.X > len && p.Y < LineCount()) {
        p = TPoint{1, p.Y + 1};
    } else {
        p.X = std::max(1, p.X + Delta);
        if (Delta >= 1 && !pastEol)
            p.X = std::min(p.X, len + 1);
    }
    MoveCaretSelecting(caret_, p, Select);
}

void TybEditModel::StepCaretVertically(int Delta, bool Select)
{
    const int line = ClampInt(caret_.Y + Delta, 1, std::max(LineCount(), 1));
    MoveCaretSelecting(caret_, CaretShownOn(line), Select);
}

TPoint TybEditModel::CaretShownOn(int Line) const noexcept
{
    Line = ClampInt(Line, 1, std::max(LineCount(), 1));
    if (Line == caret_.Y)
        return caret_;
    return TPoint{DisplayToLogicalColumn(Line, LogicalToDisplayColumn(caret_.Y, caret_.X)), Line};
}

// ---------------------------------------------------------------------------------------------------------
// Offsets and pixels

int TybEditModel::GetSelStart() const
{
    const TPoint b = GetSelectionBegin();
    const auto offset = static_cast<int>(lines_->CharsBefore(ClampInt(b.Y - 1, 0, LineCount())));
    return offset + std::min(b.X, LineLength(b.Y) + 2);
}

namespace {

// The first line whose characters, its line break's 2 included, reach Offset, and the column Offset
// names there (an offset of 0 or less stays on the first line); an offset beyond the text raises the
// store's index error.
TPoint OffsetToPosition(const TybEditList& List, int Offset)
{
    std::size_t start = 0;
    const int line = List.LineAtChar(Offset < 1 ? 0 : static_cast<std::size_t>(Offset) - 1, start);
    if (line >= List.Count())
        static_cast<void>(List.LineText(line)); // raises
    return TPoint{static_cast<int>(Offset - static_cast<long long>(start)), line + 1};
}

} // namespace

void TybEditModel::SetSelStart(int Offset)
{
    // Column and line are set together: setting the column first on the old caret line would clamp it
    // to that line's length.
    SetCaretPosition(OffsetToPosition(*lines_, Offset));
    blockBegin_ = ClampSelectionPoint(caret_);
    blockBeginAsked_ = AskedSelectionPoint(caret_);
}

void TybEditModel::SetSelEnd(int Offset) { SetSelectionEnd(OffsetToPosition(*lines_, Offset)); }

namespace {

// The display width of a tab that starts at 0-based display column Column.
long long TabAdvance(long long Column, int TabWidth) noexcept
{
    return TabWidth < 2 ? 1 : TabWidth - Column % TabWidth;
}

} // namespace

namespace {

// The 0-based display column reached after Text[From, To), starting at display column Display.
long long AdvanceDisplay(std::string_view Text, std::size_t From, std::size_t To, long long Display,
                         int TabWidth) noexcept
{
    while (From < To) {
        const void* tab = std::memchr(Text.data() + From, '\t', To - From);
        const std::size_t next =
            tab == nullptr ? To : static_cast<std::size_t>(static_cast<const char*>(tab) - Text.data());
        Display += static_cast<long long>(next - From);
        if (next < To)
            Display += TabAdvance(Display, TabWidth);
        From = next + 1;
    }
    return Display;
}

} // namespace

// Long lines keep the display column of every block start, so that a column costs one block's scan.
bool TybEditModel::TabBlocks(int Line, std::string_view Text, std::size_t UpTo) const noexcept
{
    if (linesChanging_ || Text.size() < kTabBlock)
        return false;
    try {
        TTabBlocks& blocks = tabBlocks_;
        if (blocks.Line != Line || blocks.TabWidth != tabWidth_ || blocks.Offsets.empty() ||
            blocks.Offsets.back() > Text.size()) {
            blocks = TTabBlocks{};
            blocks.Line = Line;
            blocks.TabWidth = tabWidth_;
            blocks.Offsets.assign(1, 0);
            blocks.Starts.assign(1, 0);
        }
        const std::size_t upTo = std::min(UpTo, Text.size());
        while (blocks.Offsets.back() <= upTo && blocks.Offsets.back() < Text.size()) {
            const std::size_t from = blocks.Offsets.back(), to = std::min(from + kTabBlock, Text.size());
            blocks.Starts.push_back(AdvanceDisplay(Text, from, to, blocks.Starts.back(), tabWidth_));
            blocks.Tabs.push_back(std::memchr(Text.data() + from, '\t', to - from) != nullptr);
            blocks.Offsets.push_back(to);
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Without memory for the blocks, the column is counted from the line's start.
        tabBlocks_ = TTabBlocks{};
        return false;
    }
}

std::size_t TybEditModel::TabBlockAt(std::size_t At) const noexcept
{
    const std::vector<std::size_t>& offsets = tabBlocks_.Offsets;
    return static_cast<std::size_t>(std::upper_bound(offsets.begin(), offsets.end(), At) - offsets.begin()) - 1;
}

void TybEditModel::SpliceTabBlocks(int Line) noexcept
{
    TTabBlocks& b = tabBlocks_;
    if (b.Line != Line || b.Offsets.empty())
        return;
    const std::size_t pos = splice_.At, erase = splice_.Erase, inserted = splice_.Inserted;
    const std::size_t known = b.Offsets.back();
    const auto keepUpTo = [&](std::size_t Block) {
        b.Offsets.resize(Block + 1);
        b.Starts.resize(Block + 1);
        b.Tabs.resize(Block);
    };
    if (pos > known || erase >= known - pos) {
        // The change reaches the end of the known part: what lies before it stays.
        keepUpTo(TabBlockAt(std::min(pos, known)));
        return;
    }
    // The blocks the change touches become one, ending where the last of them ended.
    const std::size_t first = TabBlockAt(pos), last = TabBlockAt(pos + erase);
    const std::size_t end = b.Offsets[last + 1] - erase + inserted;
    if (end - b.Offsets[first] > 4 * kTabBlock) {
        keepUpTo(first); // a large insertion: its blocks are counted again when asked for
        return;
    }
    const std::string_view text = lines_->LineText(Line - 1);
    const long long oldEnd = b.Starts[last + 1];
    const long long newEnd = AdvanceDisplay(text, b.Offsets[first], end, b.Starts[first], tabWidth_);
    b.Tabs[first] = std::memchr(text.data() + b.Offsets[first], '\t', end - b.Offsets[first]) != nullptr;
    b.Offsets.erase(b.Offsets.begin() + static_cast<std::ptrdiff_t>(first + 1),
                    b.Offsets.begin() + static_cast<std::ptrdiff_t>(last + 1));
    b.Starts.erase(b.Starts.begin() + static_cast<std::ptrdiff_t>(first + 1),
                   b.Starts.begin() + static_cast<std::ptrdiff_t>(last + 1));
    b.Tabs.erase(b.Tabs.begin() + static_cast<std::ptrdiff_t>(first + 1),
                 b.Tabs.begin() + static_cast<std::ptrdiff_t>(last + 1));
    // Every later byte moves by the same number of columns up to the next tab, which takes up the part of
    // the shift below a tab stop; after it the shift is whole tab stops and no tab changes width.
    long long shift = newEnd - oldEnd;
    const bool aligned = tabWidth_ < 2;
    for (std::size_t j = first + 1; j < b.Offsets.size(); ++j) {
        b.Offsets[j] = b.Offsets[j] - erase + inserted;
        b.Starts[j] += shift;
        if (shift % std::max(tabWidth_, 1) == 0 || aligned || j >= b.Tabs.size() || !b.Tabs[j])
            continue;
        const std::size_t to = b.Offsets[j + 1] - erase + inserted;
        const auto* tab = static_cast<const char*>(std::memchr(text.data() + b.Offsets[j], '\t', to - b.Offsets[j]));
        if (tab == nullptr)
            continue;
        const long long before = b.Starts[j] - shift + (tab - (text.data() + b.Offsets[j]));
        const long long after = before + shift;
        shift = after + TabAdvance(after, tabWidth_) - (before + TabAdvance(before, tabWidth_));
    }
}

int TybEditModel::LogicalToDisplayColumn(int Line, int Column) const noexcept
{
    if (Line < 1 || Line > lines_->Count() || Column <= 1)
        return Column;
    const std::string_view text = lines_->LineText(Line - 1);
    const std::size_t before = std::min(text.size(), static_cast<std::size_t>(Column - 1));
    long long display = 0; // 0-based display column of the character at index i
    std::size_t from = 0;
    if (TabBlocks(Line, text, before)) {
        const std::size_t block = TabBlockAt(before);
        from = tabBlocks_.Offsets[block];
        display = tabBlocks_.Starts[block];
    } else if (std::memchr(text.data(), '\t', before) == nullptr) {
        return Column;
    }
    display = AdvanceDisplay(text, from, before, display, tabWidth_);
    display += Column - 1 - static_cast<long long>(before) + 1;
    return static_cast<int>(std::min<long long>(display, INT_MAX));
}

int TybEditModel::DisplayToLogicalColumn(int Line, int Display) const noexcept
{
    if (Line < 1 || Line > lines_->Count() || Display <= 1)
        return Display;
    const std::string_view text = lines_->LineText(Line - 1);
    long long display = 1; // display column of the left edge of the character at index i
    std::size_t i = 0;
    // A character's display column is at least its index: blocks past Display are not needed.
    if (TabBlocks(Line, text, std::min(text.size(), static_cast<std::size_t>(Display)))) {
        // The last block that starts at or before Display.
        const std::vector<long long>& starts = tabBlocks_.Starts;
        const auto after = std::upper_bound(starts.begin(), starts.end(), static_cast<long long>(Display) - 1);
        const std::size_t block = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - starts.begin() - 1, 0));
        i = tabBlocks_.Offsets[block];
        display = starts[block] + 1;
    }
    for (; i < text.size() && display < Display; ++i) {
        const long long width = text[i] == '\t' ? TabAdvance(display - 1, tabWidth_) : 1;
        if (display + width > Display) // Display lies inside this character's cells
            return static_cast<int>(i) + (Display - display <= display + width - Display ? 1 : 2);
        display += width;
    }
    return static_cast<int>(std::min<long long>(static_cast<long long>(i) + 1 + (Display - display), INT_MAX));
}

TybEditModel::TSelectedColumns TybEditModel::SelectedDisplayColumns(int Line, TPoint Begin, TPoint End, int FirstCol,
                                                                    int LastCol) const noexcept
{
    // The whole painted width unless an end of the selection cuts it.
    TSelectedColumns selected;
    if (Line < Begin.Y || Line > End.Y)
        return selected;
    const bool column = selectionMode_ == smColumn;
    int startCol = LogicalToDisplayColumn(Line, Begin.X);
    int endCol = LogicalToDisplayColumn(Line, End.X);
    if (column && startCol > endCol)
        std::swap(startCol, endCol);
    selected.Start = FirstCol;
    selected.End = LastCol + 1;
    bool none = false;
    if (column || (selectionMode_ == smNormal && Line == Begin.Y)) {
        if (startCol > LastCol)
            none = true;
        else if (startCol > FirstCol)
            selected.Start = startCol, selected.Partial = true;
    }
    if (column || (selectionMode_ == smNormal && Line == End.Y)) {
        if (endCol < FirstCol)
            none = true;
        else if (endCol <= LastCol)
            selected.End = endCol, selected.Partial = true;
    }
    if (none || selected.End <= selected.Start)
        selected = TSelectedColumns{};
    return selected;
}

TPoint TybEditModel::TextPosToClient(TPoint P) const noexcept
{
    const long long x = static_cast<long long>(LogicalToDisplayColumn(P.Y, P.X) - 1) * charWidth_ + TextOffset();
    return TPoint{static_cast<int>(std::clamp<long long>(x, INT_MIN / 2, INT_MAX / 2)),
                  (P.Y - topLine_) * lineHeight_ + 1};
}

TPoint TybEditModel::ClientToTextPos(int X, int Y) const noexcept
{
    const double f = static_cast<double>(leftColumn_ * charWidth_ + X - gutterWidth_ - 2) / charWidth_;
    const int line = topLine_ + Y / lineHeight_;
    return TPoint{DisplayToLogicalColumn(line, static_cast<int>(std::lround(f))), line};
}

// ---------------------------------------------------------------------------------------------------------
// Options

void TybEditModel::SetOptions(TybEditorOptions Value)
{
    if (Value == options_)
        return;
    options_ = Value;
    if (!HasOption(ybeoScrollPastEol))
        SetCaretX(caret_.X);
}

void TybEditModel::SetTabWidth(int Value)
{
    Value = ClampInt(Value, 0, 256);
    if (Value != tabWidth_) {
        tabWidth_ = Value;
        InvalidateAll();
    }
}

void TybEditModel::SetInsertMode(bool Value)
{
    if (Value != insertMode_) {
        insertMode_ = Value;
        RecreateCaret();
        AddStatusChange(ybscInsertMode);
    }
}

void TybEditModel::SetInsertCaret(TCaretType Value)
{
    if (Value != insertCaret_) {
        insertCaret_ = Value;
        RecreateCaret();
    }
}

void TybEditModel::SetOverwriteCaret(TCaretType Value)
{
    if (Value != overwriteCaret_) {
        overwriteCaret_ = Value;
        RecreateCaret();
    }
}

TRect TybEditModel::CaretShape() const noexcept
{
    const int h = lineHeight_ - 2;
    switch (insertMode_ ? insertCaret_ : overwriteCaret_) {
    case ctVerticalLine: return TRect{-1, 0, 1, h};
    case ctHorizontalLine: return TRect{0, lineHeight_ - 2, charWidth_, lineHeight_};
    case ctHalfBlock: return TRect{0, h / 2, charWidth_, h / 2 + h / 2};
    case ctBlock:
    default: return TRect{0, 0, charWidth_, h};
    }
}

void TybEditModel::GutterChanged()
{
    if (Loading())
        return;
    if (gutter_->ShowLineNumbers() && gutter_->AutoSize())
        gutter_->FitDigitsToLineCount(LineCount());
    const int w = gutter_->EffectiveWidth(charWidth_);
    if (w != gutterWidth_)
        SetGutterWidth(w);
    else
        InvalidateGutter();
}
