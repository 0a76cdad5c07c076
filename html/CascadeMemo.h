// Cascade results of the parser's property stack kept for reuse while one page is parsed. The cascade of
// an element reads only its tag, class, ID and pseudo class, its STYLE attribute's values, the values its
// parent hands down, the tags, classes, IDs and pseudo classes of its ancestors (for descendant rules) and
// the document's style rules; an element that agrees with one cascaded before in all of these gets that
// one's properties. Ancestor lines are told apart by chain numbers: an entry taken from
// the memo has the chain number of the entry it copies, any other entry a new one. An entry the memo
// holds never changes (the parser changes a copy), so a parent that is the very entry a result was kept
// under hands down the same values without comparing them. Changes the parser makes to a held entry (an
// attribute's value, the run background) are kept too: the same change of the same entry gives the same
// copy.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "html/StyleProps.h"

class TStyleList;

class TCascadeMemo {
public:
    TCascadeMemo();
    ~TCascadeMemo();
    TCascadeMemo(const TCascadeMemo&) = delete;
    TCascadeMemo& operator=(const TCascadeMemo&) = delete;

    // What a cascade is asked: the element (Style: its STYLE attribute's properties, or nullptr) and its
    // parent entry with that entry's chain number. ParentEntry, when given, owns Parent: the memo holds
    // it with a result kept, so that it stays as it is.
    struct TQuery {
        const TStyleList& Styles;
        const TProperties& Parent;
        uint64_t ParentChain;
        std::string_view Tag, Clss, ID, Pseudo;
        const TProperties* Style = nullptr;
        const std::shared_ptr<TProperties>* ParentEntry = nullptr;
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

    // A change of an entry: slot Index set to Value and marked set, or (Index -1) the entry's background
    // colour taken as its run background.
    struct TChange {
        int Index = -1;
        TPropValue Value;
        // Makes the change on Entry.
        void ApplyTo(TProperties& Entry) const;
        friend bool operator==(const TChange&, const TChange&) = default;
    };
    // When Change was made to Entry (of chain number Chain) before, while both were kept, the copy it
    // gave; else nullptr.
    std::shared_ptr<TProperties> TakeChanged(const TProperties& Entry, uint64_t Chain, const TChange& Change);
    // Keeps Changed, a copy of Entry (of chain number Chain) with Change made, for the same change of the
    // same entry; neither may change while kept. Returns the copy it kept in its place, if any.
    std::shared_ptr<TProperties> KeepChanged(std::shared_ptr<const TProperties> Entry, uint64_t Chain,
                                             const TChange& Change, std::shared_ptr<TProperties> Changed);
    uint64_t ChangesTaken = 0; // changed copies taken
    // Tests switch this on to check the changed copies taken: the parser makes each afresh as well and
    // hands both to Compare.
    bool CheckingChanges = false;
    // Counts Fresh as agreeing with Kept or not (SameOutcome).
    void Compare(const TProperties& Kept, const TProperties& Fresh);

    // Tests switch checking on: Take answers nullptr, the caller cascades every element (keeping the chain
    // number Take gave), and Keep compares.
    bool Checking = false;
    uint64_t Taken = 0;     // results taken
    uint64_t Agreed = 0;    // checking: results that would have been taken (or copies taken) and are equal
    uint64_t Disagreed = 0; // checking: results that would have been taken (or copies taken) and differ

    // Whether two entries hold the same cascade outcome (values, set flags, names, font facts).
    static bool SameOutcome(const TProperties& A, const TProperties& B);

private:
    struct TSlot;
    struct TChangeSlot;
    static constexpr std::size_t SlotCount = 256;
    static constexpr std::size_t ChangeSlotCount = 64;
    // Slots go in sets of two: the first slot of Q's set, the slot that matches Q in the set at Index.
    static std::size_t IndexOf(const TQuery& Q) noexcept;
    TSlot* Match(const TQuery& Q, std::size_t Index) const;
    static bool Matches(const TSlot& Slot, const TQuery& Q);
    static bool MatchesStyle(const TSlot& Slot, const TQuery& Q);
    std::array<std::unique_ptr<TSlot>, SlotCount> FSlots;
    // The set a change of an entry goes to, by the entry's chain number rather than its address: which
    // changes a page finds again is the same in every run.
    static std::size_t ChangeIndexOf(uint64_t Chain, const TChange& Change) noexcept;
    std::array<std::unique_ptr<TChangeSlot>, ChangeSlotCount> FChangeSlots;
    uint64_t FLastChain = 0;
    uint64_t FClock = 0;
    const TSlot* FHeld = nullptr; // checking: the slot Take matched
};
