// What a highlighter may offer beside its token scan: the state a line ends in, found without cutting the
// line into tokens. The editor computes the line-start states of a whole text this way when the
// highlighter offers it, many lines per call. For a long line a highlighter may also keep its state every
// so many kilobytes (kept points), so that an edit rescans only from the kept point before it until its
// states meet the old ones again, and a paint starts its token scan at the kept point before the view.
#pragma once

#include "editor/highlight/ybHighlighter.h"
#include "editor/store/ybRange.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// What a highlighter keeps of one long line: its end state and its kept points. It belongs to the line's
// text as scanned last; whoever holds it reports every splice of that line, and drops it on any other
// change of the line or of the highlighter's settings (Current says whether the settings still hold).
class TybKeptLine {
public:
    // Bytes between kept points, at least.
    static constexpr std::size_t kStep = 16384;

    virtual ~TybKeptLine() = default;
    // The state after the whole line.
    TybRange EndState() const noexcept { return end_; }
    // Whether the highlighter's settings are those the line was scanned with.
    virtual bool Current() const = 0;
    // Brings the kept line up to date after bytes [At, At + Erased) of the text kept were replaced by the
    // bytes Text[At, At + Inserted): scans from the kept point before the edit until a state meets the old
    // one at a kept point past it (the kept points after it move by the splice's length), or to the end.
    // Text is read in place and need not outlive the call.
    virtual void Edited(std::string_view Text, int LineIndex, std::size_t At, std::size_t Erased,
                        std::size_t Inserted) = 0;
    // Starts the highlighter's token scan (SetLineView, GetEol, Next...) on Text, the line as kept, at the
    // last kept point at or before Byte, and returns that point's byte: the tokens from there on that start
    // before Until are those a scan of the whole line gives (their positions counted from that point). Text
    // must stay unchanged and alive while the tokens are read.
    virtual std::size_t StartTokens(std::string_view Text, int LineIndex, std::size_t Byte, std::size_t Until) = 0;
    // Bytes the scans and searches behind this line have read since it was made (for tests: an edit's work
    // does not grow with the line).
    std::uint64_t BytesScanned = 0;

protected:
    // Kept points are held by place, the first at the line start; each has its Byte (where it stands) and
    // its Reach (how far the scan read to find its state).

    // At a splice of bytes [At, At + Erased) into Inserted bytes: keeps in Points those found without
    // reading a byte from Safe on (Safe <= At), and puts into Old the points after the splice, moved by it,
    // for the new states to meet.
    template <class Point>
    static void SplitPoints(std::vector<Point>& Points, std::vector<Point>& Old, std::size_t Safe, std::size_t At,
                            std::size_t Erased, std::size_t Inserted)
    {
        const auto keep = std::upper_bound(Points.begin(), Points.end(), Safe,
                                           [](std::size_t a, const Point& p) { return a < p.Reach; });
        const std::size_t kept = static_cast<std::size_t>(keep - Points.begin());
        const auto after = std::lower_bound(Points.begin(), Points.end(), At + Erased,
                                            [](const Point& p, std::size_t a) { return p.Byte < a; });
        Old.assign(after, Points.end());
        for (Point& p : Old) {
            p.Byte = p.Byte - Erased + Inserted;
            p.Reach = p.Reach - Erased + Inserted;
        }
        Points.resize(kept);
    }
    // The next place past Byte a scan is to stop at: the next kept point's (kStep past the last of Points)
    // or, while an edit is rescanned, the next old point's, which the scan may meet from MeetFrom on.
    template <class Point>
    static std::size_t NextStop(const std::vector<Point>& Points, const std::vector<Point>& Old, std::size_t NextOld,
                                std::size_t MeetFrom, std::size_t Byte)
    {
        std::size_t stop = Points.back().Byte + kStep;
        if (NextOld < Old.size())
            stop = std::min(stop, std::max(Old[NextOld].Byte, MeetFrom));
        return std::max(stop, Byte + 1);
    }
    // The last of Points at or before Byte.
    template <class Point>
    static const Point& PointBefore(const std::vector<Point>& Points, std::size_t Byte)
    {
        return *std::prev(std::upper_bound(Points.begin(), Points.end(), Byte,
                                           [](std::size_t b, const Point& p) { return b < p.Byte; }));
    }

    TybRange end_ = 0;
};

class TybLineStateScan {
public:
    // The state after Text (one line without line breaks, or the rest of one) scanned from state Start:
    // exactly what SetRange(Start), SetLineView(Text, LineIndex, false), NextToEol and GetRange give. The
    // highlighter's current line and state are left undefined, as after any scan; Text is read in place
    // and need not outlive the call.
    virtual TybRange ScanLineState(TybRange Start, std::string_view Text, int LineIndex) = 0;
    // As ScanLineState, keeping the line's kept points for later edits and paints; nullptr when the
    // highlighter, as set now, cannot keep them (the caller then scans whole lines).
    virtual std::unique_ptr<TybKeptLine> KeepLine(TybRange Start, std::string_view Text, int LineIndex)
    {
        (void)Start, (void)Text, (void)LineIndex;
        return nullptr;
    }

    // Count lines in order from state Start, line k numbered FirstIndex + k: Ends[k] receives the state
    // after line k, exactly what ScanLineState gives it from the state after the line before. Lines that
    // lie one after another in memory at most kLineGap bytes apart may be searched as one text, the bytes
    // between them included, so those bytes must be readable (as a loaded text's line breaks are); what
    // they hold does not change the states. This one scans line by line.
    virtual void ScanLineStates(TybRange Start, const std::string_view* Lines, std::size_t Count, int FirstIndex,
                                TybRange* Ends)
    {
        for (std::size_t k = 0; k < Count; ++k)
            Start = Ends[k] = ScanLineState(Start, Lines[k], FirstIndex + static_cast<int>(k));
    }

    // Into States, a finite set of states that holds the neutral state and every state a scan from one of
    // them ends in, whatever the text (so every state a scan from the neutral state can reach): a line
    // whose scans from all of them end alike ends so whatever came before it. A larger set is as sound;
    // a smaller one agrees sooner. False when the highlighter, as set now, cannot list one.
    virtual bool StartStates(std::vector<TybRange>& States)
    {
        States.clear();
        return false;
    }

    // An independent highlighter with this one's settings, for state scans on another thread: its scans
    // give what this one's give, and it shares nothing that a scan changes (searches, caches, held text)
    // with this one or any other. nullptr when the highlighter cannot make one.
    virtual std::unique_ptr<TybCustomHighLighter> ScanCopy() { return nullptr; }

    // The most bytes between two lines searched as one text: a line break.
    static constexpr std::size_t kLineGap = 2;

protected:
    ~TybLineStateScan() = default;
};

// Splits lines into runs that ScanLineStates may search as one text: each run's lines lie one after
// another, at most kLineGap bytes apart (an empty line lying in such a gap is a line of the run too, the
// next one may lie up to kLineGap from it; empty lines elsewhere are passed over), and its bytes fit in
// an int. Begin is where the run that holds line At starts, End where its bytes end.
struct TybLineRun {
    const char* Begin = nullptr;
    const char* End = nullptr;
    std::size_t Last = 0; // one past the run's last line
};

inline TybLineRun ybLineRunFrom(const std::string_view* Lines, std::size_t At, std::size_t Count,
                                std::size_t MaxBytes = 1u << 24)
{
    const auto place = [](const char* Data) { return reinterpret_cast<std::uintptr_t>(Data); };
    std::size_t k = At;
    while (k < Count && Lines[k].empty())
        ++k;
    if (k == Count || Lines[k].size() > MaxBytes)
        return TybLineRun{nullptr, nullptr, k};
    const char* const first = Lines[k].data();
    const char* end = first + Lines[k].size();
    std::uintptr_t reached = place(end); // where the run's last line, an empty one among them, ends
    for (++k; k < Count; ++k) {
        const std::uintptr_t data = place(Lines[k].data());
        const std::size_t size = Lines[k].size();
        const bool near = data - reached <= TybLineStateScan::kLineGap; // not before it, nor far after it
        if (size == 0) {
            if (near)
                reached = data;
            continue;
        }
        if (!near || data + size - place(first) > MaxBytes)
            break;
        end = Lines[k].data() + size;
        reached = data + size;
    }
    return TybLineRun{first, end, k};
}
