// The indent manager of a cell: left and right indent records, each valid over a y range, made by the
// enclosing blocks (their content edges, applying only while that block is current) and by floats
// (applying to everyone). The records are indexed so that a look-up visits only the records of the
// current block and the floats still open at its y, never every record the cell has made.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

class TFloatingObj;

// The end of a record that is still open (below any document y).
constexpr int OpenIndentEnd = INT_MAX;

struct IndentRec {
    int X = 0;      // the edge, relative to LeftBase
    int StartY = 0; // applies for StartY <= y < EndY
    int EndY = OpenIndentEnd;
    const void* ID = nullptr; // the block that made it; nil for a float
    bool BlockFloat = false;  // made by a floating block
    int PrevOfOwner = -1;     // a block record: the one its block made before on its side, or -1
    bool Applies(int Y) const noexcept { return StartY <= Y && Y < EndY; }
};

class IndentManagerBasic {
public:
    IndentManagerBasic() = default;
    IndentManagerBasic(const IndentManagerBasic&) = delete;
    IndentManagerBasic& operator=(const IndentManagerBasic&) = delete;
    virtual ~IndentManagerBasic() = default;

    void Clear();
    void Reset(int Left, int Right);
    int LeftEdge(int Y);
    int RightEdge(int Y);
    // Left: the left edge a left float at Y takes; RightLimit: the nearest right edge of a floating block.
    int LeftFloatPlace(int Y, int* RightLimit = nullptr);
    int RightFloatPlace(int Y, int* LeftLimit = nullptr);
    int FloatsBottom() const noexcept;
    void ClearYs(int& LeftY, int& RightY) const noexcept;
    int NextChangeY(int Y);
    int AddLeft(int X, int Y);
    int AddRight(int X, int Y);
    void CloseLeft(int Index, int Y);
    void CloseRight(int Index, int Y);
    void AddFloat(int Y, TFloatingObj& Obj);
    // A floating block from Y for Height: a left one (Align 5) keeps text right of X, the right edge of
    // its margin box; a right one (Align 6) keeps it left of X.
    void AddBlockFloat(int Y, int X, int Align, int Height);
    // The edges of the cell that owns the manager: 0 and Right from Y down, applying to the cell's own
    // items (CurrentID) as a left and a right block record do, until closed at a y. They take no memory:
    // a table lays out thousands of cells, and most hold nothing but text.
    void OpenCellEdges(int Right, int Y);
    void CloseCellEdges(int Y);
    // The floats made so far, taken out of the look-ups (SetFloatsAside) and put back beside those made
    // meanwhile (PutFloatsBack): a floating box that a negative margin pulls over them lays its own
    // content out between its own edges.
    struct TFloatsAside {
        std::vector<IndentRec> Left, Right;
    };
    TFloatsAside SetFloatsAside();
    void PutFloatsBack(TFloatsAside& Aside);

    // No records: nothing floats and no block made an edge since the last Clear.
    bool Empty() const noexcept
    {
        return FLeft.Owned.empty() && FLeft.Floats.empty() && FRight.Owned.empty() && FRight.Floats.empty();
    }
    // The records as made (for tests and diagnostics): left side first.
    std::vector<IndentRec> Records(bool Left) const;

    int Width = 0, ClipWidth = 0;
    const void* CurrentID = nullptr;
    int LeftBase = 0, RightBase = 0;
    // Work counter: records looked at by the queries since the last reset.
    mutable int64_t Visits = 0;
    // Work counter: per-block entries made (each takes memory; a layout again of the same content
    // makes none).
    int64_t EntriesMade = 0;

private:
    struct Side {
        std::vector<IndentRec> Owned;  // block records in order of making (indexes for Close)
        std::vector<IndentRec> Floats; // float records ordered by EndY
        int MaxFloatEnd = -1;          // -1: none
    };
    // Per block, the last record it made on each side (-1: none); earlier ones follow PrevOfOwner. A
    // table with open addressing: the body's manager serves every block of a long page, and a block
    // takes no memory of its own.
    struct TOwner {
        const void* ID = nullptr; // nil: a free slot
        int LastLeft = -1, LastRight = -1;
    };
    int LastOf(bool Left, const void* ID) const noexcept;
    TOwner& OwnerEntry(const void* ID);
    void AddFloatRec(bool Left, const IndentRec& R);
    // Visits the records of one side that apply at Y: Fn(const IndentRec&).
    template <class Fn>
    void ForApplying(bool Left, int Y, Fn&& F);

    Side FLeft, FRight;
    const void* FEdgesID = nullptr; // nil: no cell edges
    IndentRec FLeftEdge, FRightEdge;
    // The owner-less records (they apply to every block) and the blocks'. Clear keeps a small table's
    // room (a cell's blocks are usually laid out again) and lets a large one go.
    TOwner FNoOwner;
    std::vector<TOwner> FOwners; // a power of two of slots, or none
    std::size_t FOwnerCount = 0;
    static constexpr std::size_t KeptSlots = 32;
};

class IndentManager : public IndentManagerBasic {};
