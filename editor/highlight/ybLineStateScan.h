// What a highlighter may offer beside its token scan: the state a line ends in, found without cutting the
// line into tokens. The editor computes the line-start states of a whole text this way when the
// highlighter offers it. For a long line a highlighter may also keep its state every so many kilobytes
// (kept points), so that an edit rescans only from the kept point before it until its states meet the
// old ones again, and a paint starts its token scan at the kept point before the view.
#pragma once

#include "editor/store/ybRange.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class TybCustomHighLighter;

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

protected:
    ~TybLineStateScan() = default;
};
