// The indent manager: block records kept per block, float records ordered by their end, running
// maxima for the float bottoms.
#include "html/IndentManager.h"

#include <algorithm>

#include "html/DocModel.h"
#include "html/DocObjects.h"
#include "html/HashMix.h"

namespace {

// Sums in 64 bits and clamps to the int range, so an open end stays open instead of wrapping:
// SatAdd(OpenIndentEnd, 5) is still INT_MAX, and SatAdd(INT_MIN, -1) is INT_MIN.
int SatAdd(int A, int B) noexcept
{
    const int64_t r = int64_t(A) + B;
    return static_cast<int>(std::clamp<int64_t>(r, INT_MIN, INT_MAX));
}

} // namespace

void IndentManagerBasic::Clear()
{
    // A cell is laid out again at every layout of its table: the records keep their room, so a layout
    // after the first allocates nothing here. Only a manager that served many blocks lets its table go.
    for (Side* s : {&FLeft, &FRight}) {
        s->Owned.clear();
        s->Floats.clear();
        s->MaxFloatEnd = -1;
    }
    // Resetting each slot to a free one matters: a probe stops at the first slot with a nil ID, so
    // a stale ID would still be found.
    if (FOwners.size() > KeptSlots)
        FOwners = {};
    else
        std::fill(FOwners.begin(), FOwners.end(), TOwner{});
    FOwnerCount = 0;
    // The owner-less chain heads go back to -1; otherwise they would index into the emptied Owned
    // vectors.
    FNoOwner = TOwner{};
    FEdgesID = nullptr;
    CurrentID = nullptr;
}

void IndentManagerBasic::Reset(int Left, int Right)
{
    // Records stay as they are; their X values, being relative, are read against the new LeftBase
    // from here on.
    LeftBase = Left;
    RightBase = Right;
    CurrentID = nullptr;
}

namespace {

std::size_t OwnerSlot(const void* ID, std::size_t Mask) noexcept
{
    // Mask is the slot count minus one, so with a power-of-two table the mixed address becomes a
    // slot index.
    return static_cast<std::size_t>(THashMix::Spread(reinterpret_cast<uintptr_t>(ID))) & Mask;
}

} // namespace

// Gives the index of the newest record that ID made on one side, or -1. Nothing is ever removed
// from the table, so reaching a free slot proves ID has no entry.
int IndentManagerBasic::LastOf(bool Left, const void* ID) const noexcept
{
    const TOwner* e = nullptr;
    if (!ID) {
        e = &FNoOwner;
    } else if (!FOwners.empty()) {
        const std::size_t mask = FOwners.size() - 1;
        for (std::size_t i = OwnerSlot(ID, mask);; i = (i + 1) & mask) {
            if (FOwners[i].ID == ID) {
                e = &FOwners[i];
                break;
            }
            if (!FOwners[i].ID)
                break;
        }
    }
    if (!e)
        return -1;
    return Left ? e->LastLeft : e->LastRight;
}

IndentManagerBasic::TOwner& IndentManagerBasic::OwnerEntry(const void* ID)
{
    if (!ID)
        return FNoOwner;
    // At most half the slots taken: the probes stay short.
    if (2 * (FOwnerCount + 1) > FOwners.size()) {
        std::vector<TOwner> old(std::max<std::size_t>(8, 2 * FOwners.size()));
        old.swap(FOwners);
        const std::size_t mask = FOwners.size() - 1;
        // The new table holds only distinct IDs, so each entry takes the first free slot from its
        // hash, with no comparison.
        for (const TOwner& e : old) {
            if (!e.ID)
                continue;
            std::size_t i = OwnerSlot(e.ID, mask);
            while (FOwners[i].ID)
                i = (i + 1) & mask;
            FOwners[i] = e;
        }
    }
    const std::size_t mask = FOwners.size() - 1;
    std::size_t i = OwnerSlot(ID, mask);
    while (FOwners[i].ID && FOwners[i].ID != ID)
        i = (i + 1) & mask;
    // A new entry keeps the TOwner defaults, -1 on both sides, so its chain starts empty.
    if (!FOwners[i].ID) {
        FOwners[i].ID = ID;
        ++FOwnerCount;
        ++EntriesMade;
    }
    return FOwners[i];
}

template <class Fn>
void IndentManagerBasic::ForApplying(bool Left, int Y, Fn&& F)
{
    Side& s = Left ? FLeft : FRight;
    // Records without an owner apply to every block, so those of the outer level come along.
    for (const void* id : {CurrentID, static_cast<const void*>(nullptr)}) {
        // The cell edges count only in the pass of the block that opened them.
        if (id && id == FEdgesID) {
            ++Visits;
            const IndentRec& r = Left ? FLeftEdge : FRightEdge;
            if (r.Applies(Y))
                F(r);
        }
        // A block's records newest first: every caller takes a maximum or a minimum.
        for (int i = LastOf(Left, id); i >= 0; i = s.Owned[static_cast<std::size_t>(i)].PrevOfOwner) {
            ++Visits;
            const IndentRec& r = s.Owned[static_cast<std::size_t>(i)];
            if (r.Applies(Y))
                F(r);
        }
        if (!CurrentID)
            break;
    }
    // Floats ending at or above Y no longer apply: skip them by their order.
    auto it =
        std::upper_bound(s.Floats.begin(), s.Floats.end(), Y, [](int y, const IndentRec& r) { return y < r.EndY; });
    for (; it != s.Floats.end(); ++it) {
        ++Visits;
        if (it->StartY <= Y)
            F(*it);
    }
}

int IndentManagerBasic::LeftEdge(int Y)
{
    int x = 0;
    // The result is the largest applying X, never below 0, plus LeftBase. With LeftBase 10 and
    // applying X values 20 and 35, the edge is 45.
    ForApplying(true, Y, [&](const IndentRec& r) { x = std::max(x, r.X); });
    return SatAdd(x, LeftBase);
}

int IndentManagerBasic::RightEdge(int Y)
{
    bool any = false;
    int x = INT_MAX;
    ForApplying(false, Y, [&](const IndentRec& r) {
        any = true;
        x = std::min(x, r.X);
    });
    // Right records are also relative to LeftBase. With none applying, the edge is RightBase.
    return any ? SatAdd(x, LeftBase) : RightBase;
}

int IndentManagerBasic::LeftFloatPlace(int Y, int* RightLimit)
{
    bool any = false;
    int limit = INT_MAX;
    // The first pass finds the nearest right edge of a floating block. Left records at or beyond
    // it are then not counted. With LeftBase 0, a block float at 300 and left records at 100 and
    // 320, the place is 100.
    ForApplying(false, Y, [&](const IndentRec& r) {
        if (r.BlockFloat) {
            any = true;
            limit = std::min(limit, r.X);
        }
    });
    const int rightLimit = any ? SatAdd(limit, LeftBase) : RightBase;
    int x = 0;
    ForApplying(true, Y, [&](const IndentRec& r) {
        if (SatAdd(r.X, LeftBase) < rightLimit)
            x = std::max(x, r.X);
    });
    if (RightLimit)
        *RightLimit = rightLimit;
    return SatAdd(x, LeftBase);
}

int IndentManagerBasic::RightFloatPlace(int Y, int* LeftLimit)
{
    int limit = 0;
    // The mirror of LeftFloatPlace: left floating blocks set the limit, and right records at or
    // left of it are skipped.
    ForApplying(true, Y, [&](const IndentRec& r) {
        if (r.BlockFloat)
            limit = std::max(limit, r.X);
    });
    const int leftLimit = SatAdd(limit, LeftBase);
    bool any = false;
    int x = INT_MAX;
    ForApplying(false, Y, [&](const IndentRec& r) {
        if (SatAdd(r.X, LeftBase) > leftLimit) {
            any = true;
            x = std::min(x, r.X);
        }
    });
    if (LeftLimit)
        *LeftLimit = leftLimit;
    return any ? SatAdd(x, LeftBase) : RightBase;
}

int IndentManagerBasic::FloatsBottom() const noexcept { return std::max({0, FLeft.MaxFloatEnd, FRight.MaxFloatEnd}); }

void IndentManagerBasic::ClearYs(int& LeftY, int& RightY) const noexcept
{
    // One past each side's lowest float end; 0 for a side with no floats.
    LeftY = FLeft.MaxFloatEnd < 0 ? 0 : SatAdd(FLeft.MaxFloatEnd, 1);
    RightY = FRight.MaxFloatEnd < 0 ? 0 : SatAdd(FRight.MaxFloatEnd, 1);
}

int IndentManagerBasic::NextChangeY(int Y)
{
    int best = INT_MAX;
    bool any = false;
    for (const Side* s : {&FLeft, &FRight}) {
        // Only float ends are looked at. With float ends 40 and 90 and Y 40, the answer is 90;
        // with none below Y, it is Y itself.
        const auto it = std::upper_bound(s->Floats.begin(), s->Floats.end(), Y,
                                         [](int y, const IndentRec& r) { return y < r.EndY; });
        ++Visits;
        if (it != s->Floats.end()) {
            any = true;
            best = std::min(best, it->EndY);
        }
    }
    return any ? best : Y;
}

int IndentManagerBasic::AddLeft(int X, int Y)
{
    // OwnerEntry must come first: a record made while no block is current joins the owner-less
    // chain that every block reads.
    TOwner& e = OwnerEntry(CurrentID);
    FLeft.Owned.push_back(IndentRec{X, Y, OpenIndentEnd, CurrentID, false, e.LastLeft});
    // The new record heads its block's chain and links to the previous head. Its index is what
    // CloseLeft takes.
    e.LastLeft = static_cast<int>(FLeft.Owned.size()) - 1;
    return e.LastLeft;
}

int IndentManagerBasic::AddRight(int X, int Y)
{
    TOwner& e = OwnerEntry(CurrentID);
    FRight.Owned.push_back(IndentRec{X, Y, OpenIndentEnd, CurrentID, false, e.LastRight});
    e.LastRight = static_cast<int>(FRight.Owned.size()) - 1;
    return e.LastRight;
}

void IndentManagerBasic::CloseLeft(int Index, int Y)
{
    // An index outside Owned is ignored. Applies tests y < EndY, so the record stops applying at Y
    // - 1.
    if (Index >= 0 && Index < static_cast<int>(FLeft.Owned.size()))
        FLeft.Owned[static_cast<std::size_t>(Index)].EndY = SatAdd(Y, -1);
}

void IndentManagerBasic::CloseRight(int Index, int Y)
{
    if (Index >= 0 && Index < static_cast<int>(FRight.Owned.size()))
        FRight.Owned[static_cast<std::size_t>(Index)].EndY = SatAdd(Y, -1);
}

void IndentManagerBasic::OpenCellEdges(int Right, int Y)
{
    // There is one pair of edges; a new call replaces the previous one.
    FEdgesID = CurrentID;
    FLeftEdge = IndentRec{0, Y, OpenIndentEnd, CurrentID, false};
    FRightEdge = IndentRec{Right, Y, OpenIndentEnd, CurrentID, false};
}

void IndentManagerBasic::CloseCellEdges(int Y) { FLeftEdge.EndY = FRightEdge.EndY = SatAdd(Y, -1); }

void IndentManagerBasic::AddFloatRec(bool Left, const IndentRec& R)
{
    Side& s = Left ? FLeft : FRight;
    // Floats are mostly made in order of y: the place is near the end.
    const auto it = std::upper_bound(s.Floats.begin(), s.Floats.end(), R.EndY,
                                     [](int y, const IndentRec& r) { return y < r.EndY; });
    // Inserted after records with an equal EndY, so those stay in the order they were made.
    s.Floats.insert(it, R);
    s.MaxFloatEnd = std::max(s.MaxFloatEnd, R.EndY);
}

void IndentManagerBasic::AddFloat(int Y, TFloatingObj& Obj)
{
    // The margin box: the object plus its horizontal and vertical spaces.
    const int w = SatAdd(SatAdd(Obj.ObjWidth, Obj.HSpaceL), Obj.HSpaceR);
    const int h = SatAdd(SatAdd(Obj.ObjHeight, Obj.VSpaceT), Obj.VSpaceB);
    if (Obj.Align == ALeft) {
        const int l = LeftFloatPlace(Y);
        // The object sits after its left space. The record's X is the far side of the margin box,
        // and the record ends h below Y.
        Obj.Indent = SatAdd(l - LeftBase, Obj.HSpaceL);
        AddFloatRec(true, IndentRec{SatAdd(l - LeftBase, w), Y, SatAdd(Y, h), nullptr, false});
    } else {
        const int r = SatAdd(RightFloatPlace(Y), -w);
        Obj.Indent = SatAdd(r, Obj.HSpaceL);
        AddFloatRec(false, IndentRec{r, Y, SatAdd(Y, h), nullptr, false});
    }
}

void IndentManagerBasic::AddBlockFloat(int Y, int X, int Align, int Height)
{
    // Block floats arrive in absolute X and are stored relative to LeftBase. Any Align other than
    // 5 or 6 adds nothing.
    if (Align == 5)
        AddFloatRec(true, IndentRec{SatAdd(X, -LeftBase), Y, SatAdd(Y, Height), nullptr, true});
    else if (Align == 6)
        AddFloatRec(false, IndentRec{SatAdd(X, -LeftBase), Y, SatAdd(Y, Height), nullptr, true});
}

IndentManagerBasic::TFloatsAside IndentManagerBasic::SetFloatsAside()
{
    TFloatsAside aside;
    aside.Left.swap(FLeft.Floats);
    aside.Right.swap(FRight.Floats);
    // With the maxima reset, FloatsBottom and ClearYs see only the floats made after this call.
    FLeft.MaxFloatEnd = FRight.MaxFloatEnd = -1;
    return aside;
}

void IndentManagerBasic::PutFloatsBack(TFloatsAside& Aside)
{
    // Each float is put back through AddFloatRec, which keeps the EndY order and restores the
    // maxima.
    for (const IndentRec& r : Aside.Left)
        AddFloatRec(true, r);
    for (const IndentRec& r : Aside.Right)
        AddFloatRec(false, r);
    Aside.Left.clear();
    Aside.Right.clear();
}

std::vector<IndentRec> IndentManagerBasic::Records(bool Left) const
{
    const Side& s = Left ? FLeft : FRight;
    std::vector<IndentRec> r;
    // FEdgesID stays set after CloseCellEdges, so closed edges are still listed, first. Then come
    // the block records in the order made, then the floats by EndY.
    if (FEdgesID)
        r.push_back(Left ? FLeftEdge : FRightEdge);
    r.insert(r.end(), s.Owned.begin(), s.Owned.end());
    r.insert(r.end(), s.Floats.begin(), s.Floats.end());
    return r;
}
