// Cascade results of the parser's property stack kept for reuse while one page is parsed. The cascade of
// an element reads only its tag, class, ID and pseudo class, its STYLE attribute's values, the values its
// parent hands down, the tags, classes, IDs and pseudo classes of its ancestors (for descendant rules) and
// the document's style rules; an element that agrees with one cascaded before in all of these gets that
// one's properties. Ancestor lines are told apart by chain numbers: an entry taken from
// the memo has the chain number of the entry it copies, any other entry a new one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class TProperties;
class TStyleList;

class TCascadeMemo {
public:
    TCascadeMemo();
    ~TCascadeMemo();
    TCascadeMemo(const TCascadeMemo&) = delete;
    TCascadeMemo& operator=(const TCascadeMemo&) = delete;

    // What a cascade is asked: the element (Style: its STYLE attribute's properties, or nullptr) and its
    // parent entry with that entry's chain number.
    struct TQuery {
        const TStyleList& Styles;
        const TProperties& Parent;
        uint64_t ParentChain;
        std::string_view Tag, Clss, ID, Pseudo;
        const TProperties* Style = nullptr;
    };

    // Forgets every result (a new page) and the counts.
    void Clear();
    // A chain number no entry has had.
    uint64_t NewChain() noexcept { return ++FLastChain; }
    // When an element like Q's was cascaded before, its entry (shared: the caller changes a copy) with
    // its chain number in Chain; else nullptr. Checking: the entry is held for Keep instead.
    std::shared_ptr<TProperties> Take(const TQuery& Q, uint64_t& Chain);
    // Keeps Entry, just cascaded for Q with the chain number Chain, for later elements alike; it must not
    // change while kept. Returns the entry it kept in its place, if any. Checking: first compares Entry
    // with the entry Take held, counting agreements and disagreements.
    std::shared_ptr<TProperties> Keep(const TQuery& Q, std::shared_ptr<TProperties> Entry, uint64_t Chain);

    // Tests switch checking on: Take answers nullptr, the caller cascades every element (keeping the chain
    // number Take gave), and Keep compares.
    bool Checking = false;
    uint64_t Taken = 0;     // results taken
    uint64_t Agreed = 0;    // checking: results that would have been taken and equal the cascade
    uint64_t Disagreed = 0; // checking: results that would have been taken and differ from it

    // Whether two entries hold the same cascade outcome (values, set flags, names, font facts).
    static bool SameOutcome(const TProperties& A, const TProperties& B);

private:
    struct TSlot;
    static constexpr std::size_t SlotCount = 256;
    // Slots go in sets of two: the first slot of Q's set, the slot that matches Q in the set at Index.
    static std::size_t IndexOf(const TQuery& Q) noexcept;
    TSlot* Match(const TQuery& Q, std::size_t Index) const;
    static bool Matches(const TSlot& Slot, const TQuery& Q);
    std::array<std::unique_ptr<TSlot>, SlotCount> FSlots;
    uint64_t FLastChain = 0;
    uint64_t FClock = 0;
    const TSlot* FHeld = nullptr; // checking: the slot Take matched
};
