// Cascade results of the parser's property stack kept for reuse while one page is parsed.
#include "html/CascadeMemo.h"

#include <string>

#include "html/HashMix.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"

struct TCascadeMemo::TSlot {
    uint64_t Chain = 0; // 0: empty
    uint64_t Used = 0;  // when last kept or taken
    uint64_t ParentChain = 0;
    const TStyleList* Styles = nullptr;
    uint64_t StyleChanges = 0;
    std::string Tag, Clss, ID, Pseudo;
    bool HasStyle = false;
    std::array<TPropValue, CssPropCount> StyleValues; // the STYLE attribute's (HasStyle)
    uint64_t StyleImportant = 0;
    // What the parent handed down.
    std::array<TPropValue, InheritedProps.size()> ParentValues;
    TColor RunBackground = 0;
    uint8_t Charset = 0;
    const TStyleContext* Context = nullptr;
    // The parent entry the result was kept under, held so that it stays as it is (may be empty).
    std::shared_ptr<const TProperties> ParentEntry;
    std::shared_ptr<TProperties> Result;
};

struct TCascadeMemo::TChangeSlot {
    uint64_t Used = 0;
    std::shared_ptr<const TProperties> Entry; // held: it stays as it is
    TChange Change;
    std::shared_ptr<TProperties> Changed;
};

namespace {

// Of the two ways of the set at Set, the one Same takes for the same key, else an empty one, else the
// one used longer ago: made when empty and marked used at Clock.
template <class TSlotT, std::size_t N, class TSameFn>
TSlotT& PickWay(std::array<std::unique_ptr<TSlotT>, N>& Slots, std::size_t Set, uint64_t Clock, TSameFn&& Same)
{
    std::size_t way = Set;
    for (std::size_t w = Set; w < Set + 2; ++w) {
        const TSlotT* t = Slots[w].get();
        if (!t || Same(*t)) {
            way = w;
            break;
        }
        if (t->Used < Slots[way]->Used)
            way = w;
    }
    std::unique_ptr<TSlotT>& slot = Slots[way];
    if (!slot)
        slot = std::make_unique<TSlotT>();
    slot->Used = Clock;
    return *slot;
}

} // namespace

TCascadeMemo::TCascadeMemo() = default;
TCascadeMemo::~TCascadeMemo() = default;

void TCascadeMemo::Clear()
{
    for (auto& slot : FSlots)
        slot.reset();
    for (auto& slot : FChangeSlots)
        slot.reset();
    FHeld = nullptr;
    Taken = ChangesTaken = Agreed = Disagreed = 0;
}

std::size_t TCascadeMemo::IndexOf(const TQuery& Q) noexcept
{
    THashMix h{Q.ParentChain * 0x9E3779B97F4A7C15ULL};
    h.Add(Q.Tag).Add(Q.Clss).Add(Q.ID).Add(Q.Pseudo);
    return static_cast<std::size_t>(THashMix::Spread(h.H ^ !Q.Style)) % SlotCount & ~std::size_t{1};
}

TCascadeMemo::TSlot* TCascadeMemo::Match(const TQuery& Q, std::size_t Index) const
{
    for (std::size_t way = Index; way < Index + 2; ++way)
        if (TSlot* s = FSlots[way].get(); s && Matches(*s, Q))
            return s;
    return nullptr;
}

bool TCascadeMemo::Matches(const TSlot& Slot, const TQuery& Q)
{
    const TSlot* s = &Slot;
    if (s->Chain == 0 || s->ParentChain != Q.ParentChain || s->Styles != &Q.Styles ||
        s->StyleChanges != Q.Styles.Changes() || s->Tag != Q.Tag || s->Clss != Q.Clss || s->ID != Q.ID ||
        s->Pseudo != Q.Pseudo || s->RunBackground != Q.Parent.RunBackground || s->Charset != Q.Parent.Charset ||
        s->Context != Q.Parent.Context || s->HasStyle != (Q.Style != nullptr))
        return false;
    // The entry the result was kept under, unchanged since (the memo holds it).
    if (s->ParentEntry.get() == &Q.Parent)
        return MatchesStyle(*s, Q);
    // Equal texts count, not only shared ones: attributes give a parent new texts (ALIGN's "left").
    for (std::size_t k = 0; k < InheritedProps.size(); ++k)
        if (!(s->ParentValues[k] == Q.Parent.Props[InheritedProps[k]]))
            return false;
    return MatchesStyle(*s, Q);
}

bool TCascadeMemo::MatchesStyle(const TSlot& Slot, const TQuery& Q)
{
    if (Q.Style) {
        if (Slot.StyleImportant != Q.Style->Important)
            return false;
        for (int i = 0; i < CssPropCount; ++i)
            if (!(Slot.StyleValues[i] == Q.Style->Props[i]))
                return false;
    }
    return true;
}

std::shared_ptr<TProperties> TCascadeMemo::Take(const TQuery& Q, uint64_t& Chain)
{
    TSlot* s = Match(Q, IndexOf(Q));
    FHeld = nullptr;
    Chain = s ? s->Chain : 0;
    if (!s)
        return nullptr;
    s->Used = ++FClock;
    if (Checking) {
        FHeld = s;
        return nullptr;
    }
    ++Taken;
    return s->Result;
}

std::shared_ptr<TProperties> TCascadeMemo::Keep(const TQuery& Q, std::shared_ptr<TProperties> Entry, uint64_t Chain)
{
    if (Checking && FHeld) {
        ++(SameOutcome(*FHeld->Result, *Entry) ? Agreed : Disagreed);
        FHeld = nullptr;
    }
    // The way kept for the same element on the same ancestors replaces its result.
    TSlot& s = PickWay(FSlots, IndexOf(Q), ++FClock, [&](const TSlot& t) {
        return t.ParentChain == Q.ParentChain && t.Tag == Q.Tag && t.Clss == Q.Clss && t.ID == Q.ID &&
               t.Pseudo == Q.Pseudo;
    });
    s.Chain = Chain;
    s.ParentChain = Q.ParentChain;
    s.Styles = &Q.Styles;
    s.StyleChanges = Q.Styles.Changes();
    s.Tag = Q.Tag;
    s.Clss = Q.Clss;
    s.ID = Q.ID;
    s.Pseudo = Q.Pseudo;
    s.HasStyle = Q.Style != nullptr;
    if (Q.Style) {
        for (int i = 0; i < CssPropCount; ++i)
            s.StyleValues[i] = Q.Style->Props[i];
        s.StyleImportant = Q.Style->Important;
    }
    for (std::size_t k = 0; k < InheritedProps.size(); ++k)
        if (!s.ParentValues[k].IsSameAs(Q.Parent.Props[InheritedProps[k]]))
            s.ParentValues[k] = Q.Parent.Props[InheritedProps[k]];
    s.RunBackground = Q.Parent.RunBackground;
    s.Charset = Q.Parent.Charset;
    s.Context = Q.Parent.Context;
    if (Q.ParentEntry && Q.ParentEntry->get() == &Q.Parent)
        s.ParentEntry = *Q.ParentEntry;
    else
        s.ParentEntry.reset();
    std::swap(s.Result, Entry);
    return Entry;
}

void TCascadeMemo::TChange::ApplyTo(TProperties& Entry) const
{
    if (Index < 0) {
        Entry.TakeRunBackground();
        return;
    }
    Entry.Props[static_cast<std::size_t>(Index)] = Value;
    Entry.PropSet[static_cast<std::size_t>(Index)] = true;
}

std::size_t TCascadeMemo::ChangeIndexOf(uint64_t Chain, const TChange& Change) noexcept
{
    uint64_t h = Chain * 0x9E3779B97F4A7C15ULL;
    h ^= (static_cast<uint64_t>(Change.Index + 1) << 32) ^ Change.Value.Hash();
    return static_cast<std::size_t>(THashMix::Spread(h)) % ChangeSlotCount & ~std::size_t{1};
}

std::shared_ptr<TProperties> TCascadeMemo::TakeChanged(const TProperties& Entry, uint64_t Chain, const TChange& Change)
{
    const std::size_t set = ChangeIndexOf(Chain, Change);
    for (std::size_t way = set; way < set + 2; ++way) {
        TChangeSlot* s = FChangeSlots[way].get();
        if (s && s->Entry.get() == &Entry && s->Change == Change) {
            s->Used = ++FClock;
            ++ChangesTaken;
            return s->Changed;
        }
    }
    return nullptr;
}

std::shared_ptr<TProperties> TCascadeMemo::KeepChanged(std::shared_ptr<const TProperties> Entry, uint64_t Chain,
                                                       const TChange& Change, std::shared_ptr<TProperties> Changed)
{
    // Of the two ways, an empty one, else the one used longer ago.
    TChangeSlot& slot =
        PickWay(FChangeSlots, ChangeIndexOf(Chain, Change), ++FClock, [](const TChangeSlot&) { return false; });
    slot.Entry = std::move(Entry);
    slot.Change = Change;
    std::swap(slot.Changed, Changed);
    return Changed;
}

void TCascadeMemo::Compare(const TProperties& Kept, const TProperties& Fresh)
{
    ++(SameOutcome(Kept, Fresh) ? Agreed : Disagreed);
}

bool TCascadeMemo::SameOutcome(const TProperties& A, const TProperties& B)
{
    return A.Props == B.Props && A.PropSet == B.PropSet && A.PropTag == B.PropTag && A.PropClass == B.PropClass &&
           A.PropID == B.PropID && A.PropPseudo == B.PropPseudo && A.Context == B.Context &&
           A.RunBackground == B.RunBackground && A.Charset == B.Charset && A.EmSize == B.EmSize && A.ExSize == B.ExSize;
}
