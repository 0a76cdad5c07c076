// The document model of the HTML viewer: items (text sections, preformatted lines, page breaks, rules,
// blocks) in ordered item lists, the text of a paragraph in one byte buffer with its font runs and inline
// objects, and the document root that owns the style list, anchors, links and image maps. Window-free:
// font metrics come through the document's TFontMeasurer, which the visual layer answers from the
// platform fonts.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "html/DocObjects.h"
#include "html/HtmlSupport.h"
#include "html/HtmlSymbols.h"
#include "html/ImageMaps.h"
#include "html/IndentManager.h"
#include "html/PackedArray.h"
#include "html/SectionText.h"
#include "html/StyleList.h"
#include "html/StyleProps.h"
#include "platform/core/Exceptions.h"

class TAttributeList;
class TokenObj;
class TSectionList;
class TCellBasic;
class TBlock;
class TSection;
class TFontObj;
class TLayoutCanvas;
struct TBlockBackground;

// Raised by a table that cannot be laid out ("Table has too many Columns"). Layout drops the failing
// table alone and records the message on the document once per load.
class EProcessError : public Exception {
public:
    using Exception::Exception;
};

// Document y stays well inside int however much is stacked: sums of two positions never overflow.
constexpr int64_t MaxDocY = INT_MAX / 2;
inline int ClampY(int64_t V) noexcept { return static_cast<int>(std::clamp<int64_t>(V, -MaxDocY, MaxDocY)); }

// In-band character codes of a text section.
namespace DocChar {
constexpr char FormControl = 2;
constexpr char Image = 4;
constexpr char NoBrBlank = 5; // only while appending; never stored
constexpr char NoBrFormControl = 6;
constexpr char NoBrImage = 7;
constexpr char LineBreak = 8;
constexpr char NoBreakSpace = static_cast<char>(160);

constexpr bool IsImage(char C) noexcept { return C == Image || C == NoBrImage; }
} // namespace DocChar

// The metrics of one font as the platform reports them.
struct TFontMetrics {
    int Height = 0; // text height (ascent + descent)
    int ExternalLeading = 0;
    int Overhang = 0;
    int Descent = 0;
};

// Measures fonts for the document. The visual layer answers through the platform canvas; the built-in
// measurer derives the metrics from the style context's em height.
class TFontMeasurer {
public:
    virtual ~TFontMeasurer() = default;
    virtual TFontMetrics Measure(const TFontInfo& Font) = 0;
};

// ---------------------------------------------------------------------------------------------
// Where the last layout put an item: its top, its first document character and the height of the
// room it takes (all 0 before the first layout).
struct TItemPlace {
    int Top = 0;
    int FirstChar = 0;
    int FlowHeight = 0;
};

// The common item base. Where an item keeps its place is its own: most items in themselves (see
// TPlacedItem), a text section with its lines, which a section only parsed has none of.
class TSectionBase : public TIDObject {
public:
    explicit TSectionBase(TSectionList* Document) noexcept : OwnerList(Document) {}

    // The place as the last layout left it.
    int TopY() const noexcept { return Place().Top; }
    int FirstChar() const noexcept { return Place().FirstChar; }
    int FlowHeight() const noexcept { return Place().FlowHeight; }
    void SetTopY(int Y) { PlaceToSet().Top = Y; }
    void SetFirstChar(int Index) { PlaceToSet().FirstChar = Index; }
    void SetFlowHeight(int Height) { PlaceToSet().FlowHeight = Height; }

    int AnchorY() override { return TopY(); }
    // As the last layout left them: the top and bottom of what the item paints and the bottom of the room
    // it takes. An item's top and heights tell them; a block, whose margins lie between, keeps its own.
    virtual int PaintTopY() const noexcept { return TopY(); }
    virtual int PaintBottomY() const noexcept { return ClampY(int64_t(TopY()) + PaintHeight()); }
    virtual int FlowBottomY() const noexcept { return ClampY(int64_t(TopY()) + FlowHeight()); }
    // The height of what the item paints below its top (floats may reach below the room it takes).
    virtual int PaintHeight() const noexcept { return FlowHeight(); }
    // The document characters the item holds, as the last layout counted them (text: its own).
    virtual int CharCount() const noexcept { return 0; }
    // Lays the item out at (X, Y) in AWidth (AHeight: the height percentages refer to); RefX, RefY: the
    // reference point of absolutely positioned blocks. MaxWidth receives the width the item needs, Curs
    // (the running document character index) advances by the item's characters. Result: the height.
    virtual int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
                       IndentManager& IndentMgr, int& MaxWidth, int& Curs);
    // A copy of this item for Document (printing).
    virtual std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const = 0;
    // Appends the selected part of the item (the document's SelStart to SelEnd) to Sink.
    virtual void AppendSelection(std::string& Sink) const { (void)Sink; }
    // The narrowest and widest the item can be laid out (tables size their columns by it).
    virtual void WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth)
    {
        (void)Canvas;
        MinWidth = 0;
        MaxWidth = 0;
    }
    // Moves the laid-out item down by Dy and its characters on by Dc, as laying it out again there
    // would: absolutely positioned blocks with a given top follow their reference point instead, which
    // moves by RefDy.
    virtual void Shift(int Dy, int Dc, int RefDy);

    // ---- Hit tests and character positions, answered from the places the last paint recorded ----
    // The link (a copy the caller owns) or image input under (X, Y); sets the document's hover link and
    // image to what lies there.
    virtual bool LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                             TFormControlObj*& FormControl);
    // The image under (X, Y) with the point relative to its picture.
    virtual bool ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY);
    // The document character index at (X, Y) and where the caret goes there; -1 for none.
    virtual int CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight,
                             bool& InText);
    // The first occurrence of Text from document index From within one section; -1 when none.
    virtual int SearchText(int From, std::string_view Text, bool MatchCase);
    // The source offset of a document character; -1 when the item does not hold it.
    virtual int DocToSource(int Index);
    // The document character a source offset belongs to (Backward: the last before markup); -1 when
    // the item does not hold it.
    virtual int SourceToDoc(int Offset, bool Backward);
    // Where the caret at Index stands (the line's top); Canvas nil gives the line start.
    virtual bool CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y);
    virtual bool CharAtCaret(int Index, char& Ch, TSectionBase*& Item);
    // Adds the item to the document's position list.
    virtual void RegisterPosition();
    // The item as a block, or nil: a cheap test for the builder, which asks it of items as it adds them.
    virtual TBlock* AsBlock() noexcept { return nullptr; }
    // Readies the item to join a cell (TCellBasic::AddItem); false when the item is dropped instead.
    virtual bool ReadyToJoin() { return true; }
    // Paint order among the items of a block: higher is painted later (only blocks have one).
    virtual int ZOrder() const noexcept { return 0; }

    TSectionList* OwnerList;

protected:
    // The place, read; and to change, made when the item keeps none yet.
    virtual const TItemPlace& Place() const noexcept = 0;
    virtual TItemPlace& PlaceToSet() = 0;
};

// An item that keeps its place in itself: every kind but text sections.
class TPlacedItem : public TSectionBase {
public:
    using TSectionBase::TSectionBase;
    // The copy constructor of clones: the flow height is copied.
    TPlacedItem(TSectionList* Document, const TPlacedItem& Source) noexcept : TSectionBase(Document)
    {
        FPlace.FlowHeight = Source.FPlace.FlowHeight;
    }
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;

protected:
    const TItemPlace& Place() const noexcept final { return FPlace; }
    TItemPlace& PlaceToSet() noexcept final { return FPlace; }

private:
    TItemPlace FPlace;
};

// ---------------------------------------------------------------------------------------------
// Font runs.

// One font of a document, held once however many runs use it, with its metrics once the document has
// measured them.
struct TFontRecord {
    TFontInfo Font;
    TSectionList* Owner = nullptr; // the document that measures it (nil: none)
    mutable TFontMetrics Metrics;
    mutable bool Measured = false;
};

// The font records of one document (or of the runs that belong to none). Records stay where they are
// until Clear.
// The fonts of a link: as it shows, while hovered and once visited.
struct TLinkFonts {
    const TFontRecord* Link = nullptr;
    const TFontRecord* Hover = nullptr;
    const TFontRecord* Visited = nullptr;
};

class TFontRecords {
public:
    explicit TFontRecords(TSectionList* Owner = nullptr) noexcept : FOwner(Owner) {}
    const TFontRecord* Intern(const TFontInfo& Font);
    // The record of Props' font (GetFont).
    const TFontRecord* InternFontOf(const TProperties& Props);
    // The records of Props' link fonts (GetLinkFont and the hover and visited fonts made from it), kept
    // for the few link styles a page uses.
    TLinkFonts LinkFonts(const TProperties& Props);
    void Clear() noexcept
    {
        FLast = nullptr;
        FSet.clear();
        FLinkMemo.clear();
    }
    std::size_t Count() const noexcept { return FSet.size(); }
    // A digest of the advances Canvas gives the records' fonts (colours aside, which take no room).
    uint64_t AdvancesDigest(TLayoutCanvas& Canvas) const;

private:
    struct THash {
        using is_transparent = void;
        std::size_t operator()(const TFontInfo& F) const noexcept;
        std::size_t operator()(const TFontRecord& R) const noexcept { return (*this)(R.Font); }
    };
    struct TEqual {
        using is_transparent = void;
        static const TFontInfo& Of(const TFontInfo& F) noexcept { return F; }
        static const TFontInfo& Of(const TFontRecord& R) noexcept { return R.Font; }
        template <class A, class B>
        bool operator()(const A& L, const B& R) const noexcept
        {
            return Of(L) == Of(R);
        }
    };
    // Link fonts by the plain font's record and the link entries they were made with.
    struct TLinkMemo {
        const TFontRecord* Plain = nullptr;
        std::array<TPropValue, 9> From;
        TLinkFonts Fonts;
    };
    TSectionList* FOwner;
    std::unordered_set<TFontRecord, THash, TEqual> FSet;
    const TFontRecord* FLast = nullptr;
    std::vector<TLinkMemo> FLinkMemo;
    std::size_t FLinkMemoNext = 0; // the entry a full memo replaces next
};

// The record of Font in Document's records (nil: the records of runs without a document).
const TFontRecord* InternFont(TSectionList* Document, const TFontInfo& Font);

struct IndexObj {
    int CharPos = 0;
    int32_t SourcePos = 0;
};

// A text's source index as read, like a span: its entries in a block, or the one entry of a text of one
// run kept beside the run (at the first character, so only its source offset is kept). That entry is
// held in the view: keep the view while its entries are read (no span made from a temporary one).
class TSourceIndex {
public:
    TSourceIndex() noexcept = default;
    explicit TSourceIndex(std::span<const IndexObj> Entries) noexcept : FEntries(Entries.data()), FSize(Entries.size())
    {}
    explicit TSourceIndex(int32_t FirstSourcePos) noexcept : FOne{0, FirstSourcePos}, FSize(1) {}
    const IndexObj* begin() const noexcept { return FEntries ? FEntries : &FOne; }
    const IndexObj* end() const noexcept { return begin() + FSize; }
    std::size_t size() const noexcept { return FSize; }
    bool empty() const noexcept { return FSize == 0; }
    const IndexObj& operator[](std::size_t I) const noexcept { return begin()[I]; }
    const IndexObj& front() const noexcept { return *begin(); }
    const IndexObj& back() const noexcept { return begin()[FSize - 1]; }

private:
    const IndexObj* FEntries = nullptr; // nil: the one entry
    IndexObj FOne;
    std::size_t FSize = 0;
};

// One run of characters in one font. Runs are the most numerous records of a page: they are held side by
// side in their section's run list, two words each, and the shown font and the font whose metrics the
// run has are picked among its normal, hover and visited fonts by a byte each. A run knows its document
// by its normal font's record: once measured there, the run holds the document's records.
class TFontObj {
public:
    // Takes a record of Document (or of the runs without one when Document is nil) as the normal and
    // current font, with an empty link, and measures it in Document.
    TFontObj(TSectionList* Document, int Pos, const TFontRecord* Font);
    TFontObj(const TFontObj&) = delete; // the document's link list points at the run
    TFontObj& operator=(const TFontObj&) = delete;
    ~TFontObj() { Hold(nullptr, nullptr); }
    // Adds a copy of the run to Owner's runs.
    void CloneInto(TSection& Owner) const;

    // A new normal font (the current one too); the link and its fonts stay until SetLink.
    void ReplaceFont(const TFontInfo& Font);
    void ReplaceFont(const TFontRecord* Font);
    // Takes the metrics of the font the run shows now in Document (they stay when a hover changes the
    // font). A run whose section joined Document after it was made takes Document's records of its fonts.
    void UpdateMetrics(TSectionList* Document);
    int GetHeight(int& Desc) const noexcept
    {
        Desc = Descent();
        return FontHeight();
    }
    // Text height plus external leading, text height alone, overhang and descent of the font measured
    // last (all 0 for a run without a document).
    int FontHeight() const noexcept { return Metrics().Height + Metrics().ExternalLeading; }
    int CharHeight() const noexcept { return Metrics().Height; }
    int Overhang() const noexcept { return Metrics().Overhang; }
    int Descent() const noexcept { return Metrics().Descent; }
    // Whether the run has a link record; its address (empty: none) and number (0: none).
    bool HasLink() const noexcept { return LinkRecord() != nullptr; }
    const std::string& LinkUrl() const noexcept { return HasLink() ? LinkRecord()->Url : TRunLink::NoText(); }
    int32_t LinkID() const noexcept { return HasLink() ? LinkRecord()->ID : 0; }
    // The run's link (empty texts and number 0: none), a copy.
    TUrlTarget UrlTarget() const;
    // Link with the fonts the run shows while hovered and once visited (records of the run's document;
    // nil: the normal font). The run keeps the record it holds (see ShareLink) when that has the same
    // link and fonts.
    void SetLink(const TUrlTarget& Link, const TFontRecord* Hover = nullptr, const TFontRecord* Visited = nullptr);
    // The same with the fonts given as descriptions.
    void SetLinkFonts(const TUrlTarget& Link, const TFontInfo& Hover, const TFontInfo& Visited);
    // Takes Other's link record when it holds the run's normal font, else no link: SetLink then keeps
    // the record when it names the same link with the same fonts.
    void ShareLink(const TFontObj& Other);
    const TFontInfo& TheFont() const noexcept { return Record(FShown)->Font; }
    const TFontInfo& NormalFont() const noexcept { return NormalRecord()->Font; }
    const TFontRecord* NormalRecord() const noexcept
    {
        if (FFont & LinkBit)
            return reinterpret_cast<const TRunLink*>(FFont - LinkBit)->Normal;
        return reinterpret_cast<const TFontRecord*>(FFont);
    }
    const TFontInfo* HoverFont() const noexcept
    {
        const TRunLink* l = LinkRecord();
        return l && l->Hover ? &l->Hover->Font : nullptr;
    }
    const TFontInfo* VisitedFont() const noexcept
    {
        const TRunLink* l = LinkRecord();
        return l && l->Visited ? &l->Visited->Font : nullptr;
    }
    void MarkVisited(bool V);
    void MarkHover(bool H);
    // Hovers this run and its neighbours in LinkList that carry the same link number (one link broken
    // into several runs changes as one).
    void MarkHoverRun(const std::vector<TFontObj*>& LinkList, bool H);

private:
    friend class TFontList; // moves runs with their bytes (and the document's link list with them)

    // The document's record of the normal font, or the link record with LinkBit set, which holds that
    // record with the link: the run holds one of the link record's users.
    static constexpr uintptr_t LinkBit = 2;
    uintptr_t FFont;
    const TRunLink* LinkRecord() const noexcept
    {
        return (FFont & LinkBit) ? reinterpret_cast<const TRunLink*>(FFont - LinkBit) : nullptr;
    }
    // Holds Link (nil: no link, Normal the normal font's record), letting the record held before go.
    void Hold(const TRunLink* Link, const TFontRecord* Normal) noexcept;
    // Normal as the normal font; a link record that holds another is exchanged for a copy.
    void SetNormal(const TFontRecord* Normal);

public:
    int Pos;
    bool Visited : 1 = false, Hover : 1 = false;
    uint8_t SScript : 2 = 0; // 0 normal, 1 subscript, 2 superscript
    bool Listed : 1 = false; // in the document's link list

private:
    enum TWhich : uint8_t { wNormal, wHover, wVisited };
    // The record of the normal, hover or visited font (the normal one when the link has none).
    const TFontRecord* Record(uint8_t Which) const noexcept
    {
        return Which == wNormal ? NormalRecord() : LinkFont(Which);
    }
    const TFontRecord* LinkFont(uint8_t Which) const noexcept;
    // Records of the run's document hold what it measured; the others (runs without a document) were
    // never measured and hold zeros.
    const TFontMetrics& Metrics() const noexcept { return Record(FMeasured)->Metrics; }
    // The document whose records the run holds (nil: none).
    TSectionList* Document() const noexcept { return NormalRecord()->Owner; }
    // Shows the font Which: the section's kept width ranges go when the font changes.
    void ShowFont(uint8_t Which) noexcept;
    // Measures the font Which in Document (nil: nothing), taking Document's records of the run's fonts
    // first when they are another's.
    void Measure(TSectionList* Document, uint8_t Which);
    uint8_t FShown = wNormal;    // the font shown
    uint8_t FMeasured = wNormal; // the font whose metrics the run has (read at every measure: a byte)
};

struct TSectionObjects;

// The runs of a section in position order, held side by side in one block (its count and room in front
// of the runs), and after them the section's source index with its own count and room (the index part is
// left out while the section has none, as preformatted lines). Adding a run or an index entry may move
// the runs: the document's link list is told where its runs went. A complete section's runs are fitted
// once and stay where they are: one run with at most one index entry and no objects, as most cells and
// list items hold, is kept in the list itself and takes no block.
class TFontList {
public:
    TFontList() noexcept = default;
    TFontList(const TFontList&) = delete;
    TFontList& operator=(const TFontList&) = delete;
    ~TFontList() { Clear(); }

    int Count() const noexcept
    {
        const uintptr_t w = Word();
        return (w & BlockBit) ? static_cast<int>(HeadOf(w)->Size) : w != 0;
    }
    TFontObj* Items(int Index) const
    {
        if (Index < 0 || Index >= Count())
            throw std::out_of_range("TFontList::Items");
        return Runs() + Index;
    }
    TFontObj* operator[](int Index) const { return Items(Index); }
    // A new run at the end (see TFontObj's constructor); Document's link list follows the runs that move.
    TFontObj* Add(TSectionList* Document, int Pos, const TFontRecord* Font);
    void Clear() noexcept;
    // Removes the last run (a run kept in the list moves to a block first, keeping the index).
    void RemoveLast();
    // Fits the runs and index entries (a section that is complete gets no more): into the list itself
    // when they fit there, else into a block of their size.
    void Trim(TSectionList* Document);
    // Whether the runs are kept in the list itself (see Trim).
    bool Inline() const noexcept
    {
        const uintptr_t w = Word();
        return w != 0 && !(w & BlockBit);
    }
    // Walks the runs as pointers.
    class TIterator {
    public:
        explicit TIterator(TFontObj* P) noexcept : F(P) {}
        TFontObj* operator*() const noexcept { return F; }
        TFontObj* operator[](std::ptrdiff_t I) const noexcept { return F + I; } // unchecked
        TIterator& operator++() noexcept
        {
            ++F;
            return *this;
        }
        bool operator==(const TIterator& Other) const noexcept = default;

    private:
        TFontObj* F;
    };
    TIterator begin() const noexcept { return TIterator(Runs()); }
    TIterator end() const noexcept { return TIterator(Runs() + Count()); }
    // The run that holds Pos and its index.
    TFontObj* FontObjAt(int Pos, int& Index) const;

    // The source index kept behind the runs (see TSection::SourceRuns).
    TSourceIndex SourceIndex() const noexcept
    {
        if (Inline())
            return FOneSource != NoSource ? TSourceIndex(FOneSource) : TSourceIndex();
        const TIndexHead* h = IndexHead();
        return h ? TSourceIndex(std::span<const IndexObj>(IndexEntries(h), h->Size)) : TSourceIndex();
    }
    std::size_t SourceIndexRoom() const noexcept
    {
        if (Inline())
            return FOneSource != NoSource;
        return IndexHead() ? IndexHead()->Capacity : 0;
    }
    // A new entry at the end of the index (the runs may move, see Add).
    void AddSourceRun(TSectionList* Document, const IndexObj& Entry)
    {
        TIndexHead* h = IndexHead();
        if (!h || h->Size == h->Capacity)
            h = GrowIndex(Document);
        IndexEntries(h)[h->Size++] = Entry;
    }
    // Empties the index; Trim drops its room.
    void ClearSourceIndex() noexcept
    {
        if (Inline())
            FOneSource = NoSource;
        else if (TIndexHead* h = IndexHead())
            h->Size = 0;
    }

    // The section's pictures, panels and form controls (nil: none, as in most texts), kept in front of
    // the block's head; the section owns them.
    TSectionObjects* Objects() const noexcept
    {
        const THead* h = Head();
        return h && (h->Room & THead::ObjectsBefore) ? reinterpret_cast<TSectionObjects* const*>(h)[-1] : nullptr;
    }
    // Makes room for RunRoom runs and IndexRoom index entries at once (the runs may move, see Add).
    void Reserve(TSectionList* Document, std::size_t RunRoom, std::size_t IndexRoom)
    {
        Reshape(RunRoom, IndexRoom, Document, Objects());
    }
    // Keeps Objects in front of the block (the runs may move, see Add).
    void SetObjects(TSectionList* Document, TSectionObjects* Objects);

private:
    struct alignas(TFontObj) THead {
        static constexpr uint32_t IndexFollows = 0x80000000;  // in Room: the index part follows the runs
        static constexpr uint32_t ObjectsBefore = 0x40000000; // in Room: the objects pointer is in front
        uint32_t Size;
        uint32_t Room;
        uint32_t RunRoom() const noexcept { return Room & ~(IndexFollows | ObjectsBefore); }
    };
    struct TIndexHead {
        uint32_t Size;
        uint32_t Capacity;
    };
    static_assert(alignof(IndexObj) <= alignof(TIndexHead) && sizeof(TFontObj) % alignof(TIndexHead) == 0,
                  "the index part follows the runs");
    static constexpr int32_t NoSource = INT32_MIN; // FOneSource while the run kept in the list has no entry
    static constexpr uintptr_t BlockBit = 1;
    static_assert(alignof(TFontRecord) > TFontObj::LinkBit && alignof(TRunLink) > TFontObj::LinkBit &&
                      alignof(THead) > BlockBit && TFontObj::LinkBit != BlockBit,
                  "the low bit tells a block from a run's first word, its font or link record");

    // The first word of the storage: 0 when there are no runs, the block with BlockBit set, else the
    // first word of the run kept in the list (its font or link record, never nil).
    uintptr_t Word() const noexcept
    {
        uintptr_t w;
        std::memcpy(&w, FStore, sizeof w);
        return w;
    }
    static THead* HeadOf(uintptr_t Word) noexcept { return reinterpret_cast<THead*>(Word - BlockBit); }
    // The block (nil: none, or the run kept in the list).
    THead* Head() const noexcept
    {
        const uintptr_t w = Word();
        return (w & BlockBit) ? HeadOf(w) : nullptr;
    }
    void SetHead(THead* H) noexcept
    {
        const uintptr_t w = H ? reinterpret_cast<uintptr_t>(H) | BlockBit : 0;
        std::memcpy(FStore, &w, sizeof w);
    }
    TFontObj* OneRun() const noexcept
    {
        return std::launder(reinterpret_cast<TFontObj*>(const_cast<unsigned char*>(FStore)));
    }
    // The room for runs as things stand.
    std::size_t RunRoom() const noexcept
    {
        const uintptr_t w = Word();
        return (w & BlockBit) ? HeadOf(w)->RunRoom() : w != 0;
    }
    TFontObj* Runs() const noexcept
    {
        const uintptr_t w = Word();
        if (!(w & BlockBit))
            return w ? OneRun() : nullptr;
        return reinterpret_cast<TFontObj*>(reinterpret_cast<char*>(HeadOf(w)) + sizeof(THead));
    }
    TIndexHead* IndexHead() const noexcept
    {
        THead* h = Head();
        if (!h || !(h->Room & THead::IndexFollows))
            return nullptr;
        return reinterpret_cast<TIndexHead*>(reinterpret_cast<TFontObj*>(h + 1) + h->RunRoom());
    }
    static IndexObj* IndexEntries(const TIndexHead* H) noexcept
    {
        return reinterpret_cast<IndexObj*>(const_cast<TIndexHead*>(H) + 1);
    }
    // Moves the runs and the index entries into a block of room for RunRoom runs and IndexRoom entries
    // (an index room of 0: no index part) with Objects in front (nil: none; nothing at all: no block),
    // telling Document's link list.
    void Reshape(std::size_t RunRoom, std::size_t IndexRoom, TSectionList* Document, TSectionObjects* Objects);
    // Where the block of Head begins.
    static void* BlockOf(THead* Head) noexcept
    {
        return Head ? reinterpret_cast<char*>(Head) - (Head->Room & THead::ObjectsBefore ? sizeof(void*) : 0) : nullptr;
    }
    // Doubles the room of the index (makes it for four entries when there is none).
    TIndexHead* GrowIndex(TSectionList* Document);
    // The block's one run and its index entry, if any, moved into the list itself.
    void KeepInList(TSectionList* Document) noexcept;

    // The block, or the one run kept in the list (see Word), with the source offset of its index entry
    // beside it. (The tail after it is free for the owner's fields: see TSection.)
    alignas(TFontObj) unsigned char FStore[sizeof(TFontObj)] = {};
    int32_t FOneSource = NoSource;
};

// The pictures and panels of a text in character order; owns them.
class TImageObjList {
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    TFloatingObj* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    TFloatingObj* operator[](int Index) const { return Items(Index); }
    TFloatingObj* Add(std::unique_ptr<TFloatingObj> Item)
    {
        FItems.push_back(std::move(Item));
        return FItems.back().get();
    }
    void Clear() noexcept { FItems.clear(); }
    auto begin() const noexcept { return FItems.begin(); }
    auto end() const noexcept { return FItems.end(); }
    // Copies of every entry for Document, in order (the clone part of each object does the work).
    void CloneInto(TImageObjList& Target, TSectionList* Document) const;
    TFloatingObj* ObjectAt(int Pos) const;

private:
    std::vector<std::unique_ptr<TFloatingObj>> FItems;
};

// What stands in a text besides characters, which most texts hold none of: one record, made with the
// first object.
struct TSectionObjects {
    TImageObjList Floats;
    std::vector<TFormControlObj*> Controls; // in character order; the document's form list owns them
    int PaintHeight = 0;                    // the text's, as the last layout left it (see TSection::PaintHeight)
};

// ---------------------------------------------------------------------------------------------
// Width ranges kept between layouts.

// When a width range was measured: in the document's range epoch Epoch (0: nothing kept), good for
// every layout pass of that epoch (Pass 0) or only for the pass Pass, when what it measured holds
// pictures, panels or form controls, whose sizes can change without the document seeing it.
struct TRangeStamp {
    uint32_t Epoch = 0, Pass = 0;
};

// Measuring one width range during a layout: the stamp to keep it with, and whether what it measured
// holds something whose size may change (which the enclosing range then holds too).
class TRangeMeasure {
public:
    explicit TRangeMeasure(TSectionList& Document) noexcept;
    ~TRangeMeasure();
    TRangeMeasure(const TRangeMeasure&) = delete;
    TRangeMeasure& operator=(const TRangeMeasure&) = delete;
    TRangeStamp Stamp() const noexcept;

private:
    TSectionList& FDoc;
    uint32_t FEpoch;
    bool FOuterVaries;
};

// ---------------------------------------------------------------------------------------------
// Item lists.

// An item as its list holds it: owned by the list, read like the owning pointer it stands for.
struct TOwnedItem {
    TSectionBase* Item;
    TSectionBase* get() const noexcept { return Item; }
    TSectionBase* operator->() const noexcept { return Item; }
    TSectionBase& operator*() const noexcept { return *Item; }
};

// The items of a list behind one pointer. Most lists hold a single item (a list item its text, a table
// cell its one section, a division its one paragraph): such a list keeps the item in the pointer
// itself. The second item brings a block (count and room, then the items), told apart by its low bit,
// which no item has (items are aligned). The list does not own the items; its cell does.
class TItemList {
public:
    TItemList() noexcept = default;
    TItemList(const TItemList&) = delete;
    TItemList& operator=(const TItemList&) = delete;
    ~TItemList() { ::operator delete(Block()); }

    std::size_t size() const noexcept
    {
        const uintptr_t b = Bits();
        return (b & BlockBit) ? HeadOf(b)->Size : b != 0;
    }
    // Room without growing: the pointer holds one item.
    std::size_t capacity() const noexcept
    {
        const uintptr_t b = Bits();
        return (b & BlockBit) ? HeadOf(b)->Capacity : 1;
    }
    bool empty() const noexcept { return Bits() == 0; }
    const TOwnedItem* begin() const noexcept
    {
        const uintptr_t b = Bits();
        return (b & BlockBit) ? ValuesOf(b) : &FOne;
    }
    const TOwnedItem* end() const noexcept
    {
        const uintptr_t b = Bits();
        return (b & BlockBit) ? ValuesOf(b) + HeadOf(b)->Size : &FOne + (b != 0);
    }
    const TOwnedItem& operator[](std::size_t I) const noexcept { return begin()[I]; }
    // Item I; nil when the list has none there.
    TSectionBase* ItemAt(std::size_t I) const noexcept
    {
        const uintptr_t b = Bits();
        if (b & BlockBit)
            return I < HeadOf(b)->Size ? ValuesOf(b)[I].Item : nullptr;
        return I == 0 ? FOne.Item : nullptr;
    }

    // Appends Item (not nil). Should the list fail to grow it stays as it was.
    void push_back(TOwnedItem Item)
    {
        const uintptr_t b = Bits();
        if (b == 0) {
            FOne = Item;
            return;
        }
        if (b & BlockBit) {
            if (THead* const h = HeadOf(b); h->Size < h->Capacity) {
                ValuesOf(b)[h->Size++] = Item;
                return;
            }
        }
        Grow(Item);
    }
    // Removes item I, the ones after it moving up. A single item left goes back into the pointer.
    void erase(std::size_t I) noexcept;
    // Fits the block to the items.
    void shrink_to_fit();

private:
    struct THead {
        uint32_t Size;
        uint32_t Capacity;
    };
    static constexpr uintptr_t BlockBit = 1;
    static_assert(alignof(TSectionBase) > BlockBit && __STDCPP_DEFAULT_NEW_ALIGNMENT__ > BlockBit,
                  "the low bit tells an item from a block");

    uintptr_t Bits() const noexcept { return reinterpret_cast<uintptr_t>(FOne.Item); }
    static THead* HeadOf(uintptr_t Bits) noexcept { return reinterpret_cast<THead*>(Bits - BlockBit); }
    static TOwnedItem* ValuesOf(uintptr_t Bits) noexcept { return reinterpret_cast<TOwnedItem*>(HeadOf(Bits) + 1); }
    // The block, nil while the list has none.
    THead* Block() const noexcept { return (Bits() & BlockBit) ? HeadOf(Bits()) : nullptr; }
    // Appends Item to a full list.
    void Grow(TOwnedItem Item);
    // Moves the items to a block of Capacity (at least two).
    void Regrow(std::size_t Capacity);

    TOwnedItem FOne{nullptr}; // the one item, or the block with its low bit set
};

class TCellBasic {
public:
    TCellBasic(const TCellBasic&) = delete;
    TCellBasic& operator=(const TCellBasic&) = delete;

    // Appends Item (nil ignored); a text section is compressed first and dropped when it came out empty.
    void AddItem(std::unique_ptr<TSectionBase> Item);
    // Removes Item and frees it.
    void RemoveItem(TSectionBase* Item);
    void ZeroLastBottomMargin();
    // The widest of the items' ranges. An item that raises EProcessError is dropped. During a layout of
    // the document a block's content keeps the answer in the document (see TSectionList::KeepRange);
    // other lists keep none (a table keeps its cells' ranges itself).
    void WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth);
    // The same, measured now and kept nowhere (a table keeps its cells' ranges itself).
    void MeasureWidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth);
    void CloneInto(TCellBasic& Target) const;
    // The hit tests forwarded to the items (see TSectionBase): the point tests ask only the items
    // whose paint range holds Y.
    bool LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                     TFormControlObj*& FormControl);
    bool ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY);
    int CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight, bool& InText);
    int SearchText(int From, std::string_view Text, bool MatchCase);
    int DocToSource(int Index);
    int SourceToDoc(int Offset, bool Backward);
    bool CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y);
    // The items asked in turn (a block asks only when Index lies in its characters).
    bool CharAtCaret(int Index, char& Ch, TSectionBase*& Item);
    void AppendSelection(std::string& Sink) const;
    void RegisterPositions();
    // Moves the laid-out list and its items (see TSectionBase::Shift).
    void Shift(int Dy, int Dc, int RefDy);
    // The background colour of a table cell's list (nil: none, as for every other list).
    const TColor* CellBackground() const noexcept;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // The characters of the items, as the last layout counted them.
    int ItemChars() const noexcept;
    TSectionBase* Items(int I) const
    {
        if (TSectionBase* const item = FItems.ItemAt(static_cast<std::size_t>(I)))
            return item; // never nil: a negative I comes out beyond the list
        throw std::out_of_range("TCellBasic::Items");
    }
    const TOwnedItem* begin() const noexcept { return FItems.begin(); }
    const TOwnedItem* end() const noexcept { return FItems.end(); }
    // Fits the list to its items once the element that made it has ended (a list that grows again
    // after that only grows as it would have).
    void Trim();

    // The tag of the element that made the list ("default" until set); kept by number in a table that
    // lives as long as the process (print copies outlive the document they came from).
    std::string_view OwnerTag() const;
    void SetOwnerTag(std::string_view Tag);

    // The document the list belongs to (nil: none): a block's content reads its block's, other lists
    // keep their own (TCell::OwnerList). Defined with the blocks (DocBlocks.h).
    TSectionList* Document() const noexcept;

protected:
    // No table of virtual functions: a block holds its content in every block of a page, a table its
    // content in every cell. A list is freed as what it is (a block's Content, a table cell's, or the
    // document).
    explicit TCellBasic(bool InBlock) noexcept : FInBlock(InBlock) {}
    ~TCellBasic();

    // The items, owned. One pointer: most lists hold one or two items, and a page holds a list in
    // every block. (The small fields come last, where a derived list's fields can follow them.)
    TItemList FItems;

private:
    // A table cell keeps its grid fields in the words a block's content keeps its range and tag in (a
    // long table holds thousands of cells, a page thousands of blocks): see TCellObj.
    friend class TCellObj;
    friend class TCell;

    // A block's content: the number of its kept width range in the document (0: none). A table cell's:
    // 1 + the index of its places in its table (0: none yet) in the low bits (TCell::PlaceMask), the
    // number of its background colour among its document's cell colours above them (0: none there).
    uint32_t FKeptSlot = 0;

public:
    // False in a table's box: the error passes up, so that the enclosing list drops the whole table.
    bool DropFailingItems : 1 = true;

private:
    bool FInBlock : 1; // a block's content (TBlockCell), set once

public:
    // A table cell's (TCell): whether BkColor is its background.
    bool BkGnd : 1 = false;

private:
    uint8_t FCellVAlign : 3 = 2; // a table cell's vertical alignment (see TCellObj)
    uint8_t FCellColSpan = 1;    // a table cell's column span (see TCellObj)
    // A block's content: the tag of the element that made it. A table cell's: its row span.
    uint16_t FOwnerTag = 0;

protected:
    void ForgetWidthRange() noexcept
    {
        if (FInBlock)
            FKeptSlot = 0;
    }
};

// How far down a block's content reaches, as its layout leaves it: the lowest flow bottom of the items
// that take room (absolutely positioned blocks take none) and the lowest paint bottom of all (0 for
// each when the content is empty).
struct TContentExtent {
    int Bottom = 0, PaintBottom = 0;
};

// The content of a block, held in the block (TBlock::Content), which it reads its document from.
class TBlockCell : public TCellBasic {
public:
    TBlockCell() noexcept : TCellBasic(true) {}
    // The block that holds the list (defined with the blocks, DocBlocks.h).
    const TSectionBase& Block() const noexcept;
    // Lays the content of a block out at (X, Y) against the block's IndentMgr. (The content's first
    // character and count are the block's; its top is the block's AnchorTop, moved as the block's
    // relative positioning says.)
    TContentExtent LayoutContent(TLayoutCanvas& Canvas, IndentManager& IndentMgr, int X, int Y, int RefX, int RefY,
                                 int AWidth, int AHeight, int& MaxWidth, int& Curs);
};

// What a table cell was given besides its content (its attributes and style): sizes and paddings, which
// most cells have none of. A cell keeps them in its rare record (see TCell::GivenSizes).
struct TCellSizes {
    int16_t SpecHt = 0;                                               // at most MaxObjectSize
    int16_t SpecWd = 0;                                               // pixels, or per-mille when SpecWdPercent
    int16_t PadTop = -1, PadRight = -1, PadBottom = -1, PadLeft = -1; // -1: the table's; at most 32767
    bool SpecWdPercent = false;
    bool operator==(const TCellSizes&) const noexcept = default;
};

class TCell : public TCellBasic {
public:
    explicit TCell(TSectionList* Document) noexcept;
    ~TCell();
    // Lays the items out against the cell's own indent manager; floats hanging below make it taller. (No
    // table of virtual functions: a long table holds thousands of cells; the document's own layout
    // wraps this one.)
    int Layout(TLayoutCanvas& Canvas, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs);
    // The cell's own indent manager, made when first asked for (the document's is made at its first
    // layout).
    IndentManager& OwnIndent();
    // The records the last layout left (floats, blocks), which painting asks again; nil when it left
    // none. A table's cells mostly hold text alone: they lay out on a manager the document lends and
    // keep none.
    IndentManager* KeptIndent() const noexcept;
    // A table cell's background picture (nil: none, as in most cells); the cell owns it.
    TBlockBackground* CellPicture() const noexcept;
    void SetCellPicture(std::unique_ptr<TBlockBackground> Picture);
    // A table cell's given sizes (none given: the defaults, held by no cell), and setting them (given
    // the defaults, the cell keeps none).
    const TCellSizes& GivenSizes() const noexcept
    {
        static constexpr TCellSizes None{};
        return (FOwner & RareBit) ? RareSizes() : None;
    }
    void SetGivenSizes(const TCellSizes& Sizes);
    // The document the list belongs to (nil: none).
    TSectionList* OwnerList() const noexcept
    {
        return (FOwner & RareBit) ? RareOwner() : reinterpret_cast<TSectionList*>(FOwner);
    }

protected:
    // What few cells hold (their own indent manager, a background picture, given sizes) is one record,
    // made with the first of them, which then holds the document: the cell keeps one word for both, the
    // record's address with RareBit set, else the document's (a long table holds thousands of cells).
    struct TRare;
    friend class TCellBasic; // its background
    static constexpr uintptr_t RareBit = 1;
    uintptr_t FOwner;

public:
    // A table cell's background colour (0 without one, see BkGnd), and giving it one: a colour among
    // its document's cell colours is kept by its number, any other in the cell's rare record.
    TColor BkColor() const noexcept;
    void SetBkColor(TColor Color);
    // The bits of the places' number (see TCellBasic::FKeptSlot): a table lays out at most some 67
    // million cells.
    static constexpr int PlaceBits = 26;
    static constexpr uint32_t PlaceMask = (uint32_t{1} << PlaceBits) - 1;

protected:
    TRare* Rare() const noexcept { return (FOwner & RareBit) ? reinterpret_cast<TRare*>(FOwner - RareBit) : nullptr; }
    TRare& MakeRare();
    TSectionList* RareOwner() const noexcept;
    const TCellSizes& RareSizes() const noexcept;
    // Stacks the items from Y down at x 0 against IndentMgr; an item that raises EProcessError is
    // dropped and the message recorded on the document. Result: the height.
    int StackItems(TLayoutCanvas& Canvas, IndentManager& IndentMgr, int Y, int AWidth, int AHeight, int& MaxWidth,
                   int& Curs);
};

// ---------------------------------------------------------------------------------------------
// Text sections.
// How a text section's lines sit between the floats.
enum class TLineJustification : uint8_t { jLeft, jCenter, jRight };

// One laid-out line of a text section. Its top is the section's top and the heights of the lines
// before it (TSection::LineTop), where the paint puts it too: a long table holds a line record in
// every cell.
struct LineRec {
    int Start = 0, Count = 0; // characters
    int TextHeight = 0, Descent = 0, SpaceBefore = 0, SpaceAfter = 0;
    int PaintHeight = 0;
    int Indent = 0; // x of the line start relative to the section's x
    int Width = 0;  // the room between the float edges at the line

    int64_t Height() const noexcept { return int64_t(SpaceBefore) + TextHeight + SpaceAfter; }
};

// What a text section's layout leaves besides its lines, kept with them: the section's place and the x
// of its last paint.
struct TLinesHead {
    TItemPlace Place;
    int PaintX = 0;
};

class TSection : public TSectionBase {
public:
    TSection(TSectionList* Document, TAttributeList* Attributes, const TProperties& Props,
             const TUrlTarget* CurrentLink, TCellBasic* /*OwnerCell*/)
        : TSection(Document, Attributes, Props, CurrentLink, 4)
    {}
    TSection(TSectionList* Document, const TSection& Source); // clone
    ~TSection() override;

    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    // Copies the selected characters: no in-band codes, a no-break space as a blank, blanks for the
    // indent of a line the selection starts before, a line end where the selection runs past a line.
    void AppendSelection(std::string& Sink) const override;
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;
    void WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth) override;
    void Shift(int Dy, int Dc, int RefDy) override;
    bool LinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                     TFormControlObj*& FormControl) override;
    bool ObjectAtPoint(int X, int Y, TFloatingObj*& Obj, int& ObjX, int& ObjY) override;
    int CaretAtPoint(TLayoutCanvas& Canvas, int X, int Y, int& CaretX, int& CaretY, int& CaretHeight,
                     bool& InText) override;
    // Case-insensitive searches compare the first 255 characters of Text; an empty Text finds nothing.
    int SearchText(int From, std::string_view Text, bool MatchCase) override;
    int DocToSource(int Index) override;
    int SourceToDoc(int Offset, bool Backward) override;
    bool CaretToPoint(TLayoutCanvas* Canvas, int Index, int& X, int& Y) override;
    bool CharAtCaret(int Index, char& Ch, TSectionBase*& Item) override;
    // The width of Count characters from Start; StripTrailing leaves out trailing blanks and line breaks
    // (one character stays).
    int TextWidth(TLayoutCanvas& Canvas, int Start, bool StripTrailing, int Count) const;
    // How many of Count characters from Start fit into Width (floats take no room).
    int FindCountThatFits(TLayoutCanvas& Canvas, int Width, int Count, int Start) const;
    // The room that clears the floats of Kind (1 left, 2 right, 3 both) below Y.
    static int ClearSpace(IndentManager& IndentMgr, int Kind, int Y);

    virtual void AppendChar(char Ch, int32_t SourcePos);
    virtual void AppendRun(const TokenObj& Token);
    void StartFontRun(const TProperties& Props);
    // Symbol HRefAttr starts a link run; any other symbol ends the link.
    void StartLinkRun(bool StartsLink, const TUrlTarget& Link, const TProperties& Props);
    TImageObj* InsertImage(const TAttributeList& Attributes, TCellBasic* OwnerCell, int32_t SourcePos);
    TPanelObj* InsertPanel(const TAttributeList& Attributes, int32_t SourcePos);
    // Which is Input, Select or TextArea. Nil for a hidden input (not listed in the text).
    // Props gives the windowed kinds their font (may be nil).
    TFormControlObj* InsertFormControl(Symb Which, const TAttributeList& Attributes, TCellBasic* OwnerCell,
                                       int32_t SourcePos, const TProperties* Props = nullptr);
    void EnsureNotEmpty(int32_t SourcePos);
    // The characters or the fonts of runs changed: kept width ranges no longer hold.
    void ContentChanged() noexcept;
    void UnregisterLinks();
    // Drops the runs that start at the end of the text (begun by an end tag that nothing followed); the
    // first run stays.
    void DropEmptyLastRuns();
    // Fits the section; an empty section is dropped unless an anchor points at it.
    bool ReadyToJoin() override;
    // Fits the text, its runs and its source index to what they hold: a section that joined its list
    // is complete.
    void Trim();

    int Len() const noexcept { return static_cast<int>(Chars.size()); }
    int CharCount() const noexcept override { return Len(); }
    // Its flow height, or lower where its floats reach (only a text holding objects has floats).
    int PaintHeight() const noexcept override
    {
        const TSectionObjects* o = Fonts.Objects();
        return o ? o->PaintHeight : FlowHeight();
    }
    bool HasControls() const noexcept { return !Controls().empty(); }
    // The pictures and panels, and the form controls, of the text.
    const TImageObjList& Floats() const noexcept
    {
        const TSectionObjects* o = Fonts.Objects();
        return (o ? *o : NoObjects).Floats;
    }
    const std::vector<TFormControlObj*>& Controls() const noexcept
    {
        const TSectionObjects* o = Fonts.Objects();
        return (o ? *o : NoObjects).Controls;
    }
    // The font of the section's start: its first run's (a line of preformatted text keeps its own).
    virtual const TFontInfo& BaseFont() const noexcept;
    // The x of the last paint (kept with the lines: a section without lines has nothing to hit).
    int PaintX() const noexcept
    {
        const TLinesHead* h = Lines.Extra();
        return h ? h->PaintX : 0;
    }
    void SetPaintX(int X) noexcept
    {
        if (TLinesHead* h = Lines.Extra())
            h->PaintX = X;
    }
    // The top of line I as the layout left it: the section's top and the heights of the lines above.
    int LineTop(std::size_t I) const noexcept
    {
        int64_t y = TopY();
        for (std::size_t i = 0; i < I && i < Lines.size(); ++i)
            y += Lines[i].Height();
        return ClampY(y);
    }
    // Where the paint puts a line's text: the x of its start (from the x of the last paint) and the top
    // of the text of line I (below the room before it).
    int LinePaintX(const LineRec& L) const noexcept { return ClampY(int64_t(PaintX()) + L.Indent); }
    int LinePaintY(std::size_t I) const noexcept
    {
        int64_t y = TopY();
        for (std::size_t i = 0; i < I; ++i)
            y += Lines[i].Height();
        return PaintYOf(Lines[I], y);
    }
    // The top of a line's text in the paint, from the top of the line.
    static int PaintYOf(const LineRec& L, int64_t LineTop) noexcept
    {
        return ClampY(LineTop + L.TextHeight + L.SpaceBefore) - L.TextHeight;
    }

    // The source offsets of the characters: a run starts at the first character and wherever a
    // character's offset is not the one before plus 1. Made as the characters are appended; held in
    // the block of the runs.
    TSourceIndex SourceRuns() const noexcept { return Fonts.SourceIndex(); }
    // The line height the style asks for, kept in 16 bits (0: the text's own).
    static constexpr int ClampLineHeight(int H) noexcept { return std::clamp(H, 0, INT16_MAX); }

    // The fields in an order that leaves no gaps: every line of preformatted text is a section, and
    // a long table holds one in every cell. The small ones fill the tail of the runs.
    TSectionText Chars;                    // a NUL follows the last character
    [[no_unique_address]] TFontList Fonts; // with the source index
    int16_t LineHeight = 0;                // see ClampLineHeight
    TLineJustification Justify : 2 = TLineJustification::jLeft;
    uint8_t ClearKind : 2 = 0; // 0 none, 1 left, 2 right, 3 both
    bool HasAnchor : 1 = false;
    TPackedArray<LineRec, TLinesHead> Lines; // with the section's place and the x of the last paint

private:
    static const TSectionObjects NoObjects;
    TSectionObjects& Objects();

protected:
    // Kept with the lines: a section not laid out has none (and stands at 0).
    const TItemPlace& Place() const noexcept final
    {
        static constexpr TItemPlace None{};
        const TLinesHead* h = Lines.Extra();
        return h ? h->Place : None;
    }
    TItemPlace& PlaceToSet() final { return Lines.MakeExtra().Place; }

    // IndexRoom: the source index entries to make room for with the first runs (the text being built
    // takes both in one block).
    TSection(TSectionList* Document, TAttributeList* Attributes, const TProperties& Props,
             const TUrlTarget* CurrentLink, std::size_t IndexRoom);
    // The room of a line at Y: the float edges, or a fixed limit for preformatted text.
    virtual int LineLimit(IndentManager& IndentMgr, int Y) const;
    // Breaks the text into lines from Y down; keeps the paint height, FlowHeight receives the height of
    // the lines. Result: the section's maximum width (MaxWidth, or a word wider than the room).
    int LayoutText(TLayoutCanvas& Canvas, int X, int Y, IndentManager& IndentMgr, int& MaxWidth, int& FlowHeight);
    class TLineBuilder;
    // Appends a laid-out line (Last: the text ends with it): the one line of a section without a block
    // goes into a slot of the table being laid out, when there is one; a section of more lines starts
    // a block of its own at once.
    void AddLine(const LineRec& Line, bool Last);

    void AppendRaw(const std::string& Text, const std::vector<int32_t>& Positions, std::size_t From);
    // Adds a code character with its source position.
    void AppendCode(char Code, int32_t SourcePos);
    // The source offset that would go on the last run at character Index (none: below every offset).
    int64_t NextSourcePos(std::size_t Index) const noexcept
    {
        const TSourceIndex index = Fonts.SourceIndex();
        return index.empty() ? INT64_MIN : int64_t(index.back().SourcePos) + (int64_t(Index) - index.back().CharPos);
    }
    // Marks the range being measured as good for one pass when the section holds objects.
    void MarkRangeVaries() const noexcept;
};

class TPreFormated : public TSection {
public:
    static constexpr int MaxLineChars = 20000;
    TPreFormated(TSectionList* Document, TAttributeList* Attributes, const TProperties& Props,
                 const TUrlTarget* CurrentLink, TCellBasic* OwnerCell);
    TPreFormated(TSectionList* Document, const TPreFormated& Source); // clone
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    // The font at the line's start, which gives an empty line its height.
    const TFontInfo& BaseFont() const noexcept override { return FBaseFont->Font; }
    void AppendRun(const TokenObj& Token) override;
    // Kept, empty or not, without a source index: nothing maps its characters back to the source.
    bool ReadyToJoin() override;
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;
    void WidthRange(TLayoutCanvas& Canvas, int& MinWidth, int& MaxWidth) override;
    static constexpr int LineLimitPx = 32000;

protected:
    int LineLimit(IndentManager& IndentMgr, int Y) const override;

private:
    const TFontRecord* FBaseFont; // a record of the document
};

// The slots a table lends the lines of the text in its cells (see TPackedArray::UseSlot): most cells
// lay out into one line, and a long table would otherwise take a block for the lines of each. The
// slots lie in arrays that never move, made as slots are taken, each as long as the table expects
// then. A section laid out into one line takes a slot and keeps it; should it need more lines in a
// later layout, it moves them into a block of its own.
class TLineSlots {
public:
    using TSlot = TPackedArray<LineRec, TLinesHead>::TSlot;
    static_assert(sizeof(TSlot) == sizeof(TLinesHead) + sizeof(LineRec), "a slot holds the head and the line alone");
    // The slots the text still to come is expected to take: the next array made is that long.
    void Expect(std::size_t Count) noexcept
    {
        FExpect = static_cast<uint32_t>(std::clamp<std::size_t>(Count, 1, 1u << 24));
    }
    // A slot no section has taken.
    TSlot& Take();
    // The slots made.
    std::size_t Count() const noexcept;

private:
    struct TArray;
    struct TFree {
        void operator()(TArray* A) const noexcept;
    };
    std::unique_ptr<TArray, TFree> FArrays; // the newest first
    uint32_t FExpect = 1;
};

class TPage : public TPlacedItem {
public:
    using TPlacedItem::TPlacedItem;
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
};

class THorzLine : public TPlacedItem {
public:
    THorzLine(TSectionList* Document, const TAttributeList* Attributes, TProperties& Props);
    THorzLine(TSectionList* Document, const THorzLine& Source);
    std::unique_ptr<TSectionBase> CreateClone(TSectionList* Document) const override;
    void AppendSelection(std::string& Sink) const override { Sink += "\r\n"; }
    int Layout(TLayoutCanvas& Canvas, int X, int Y, int RefX, int RefY, int AWidth, int AHeight,
               IndentManager& IndentMgr, int& MaxWidth, int& Curs) override;

    int RuleHeight = 2;
    TColor RuleColor = NoColor;
    uint8_t RuleAlign = 2;
    bool NoShade = false;
    int RuleWidth = 0, RuleIndent = 0;
};

// ---------------------------------------------------------------------------------------------
// The document root, as far as building needs it: the body's item list and the tables the parser fills.
using TScriptEvent = std::function<void(TObject* Sender, const std::string& Name, const std::string& Language,
                                        std::unique_ptr<char[]> Script)>;

// A value shared by the records of a document that hold the same (a page has few distinct ones): the
// count of holders lives in the record, so a holder keeps a single pointer. Never nil once made from a
// value.
template <class T>
class TShared {
public:
    TShared() noexcept = default;
    explicit TShared(T&& Value) : F(new TRecord{std::move(Value)}) {}
    TShared(const TShared& Other) noexcept : F(Other.F)
    {
        if (F)
            F->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    TShared(TShared&& Other) noexcept : F(std::exchange(Other.F, nullptr)) {}
    TShared& operator=(TShared Other) noexcept
    {
        std::swap(F, Other.F);
        return *this;
    }
    ~TShared()
    {
        if (F && F->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete F;
    }
    const T& operator*() const noexcept { return F->Value; }
    const T* operator->() const noexcept { return &F->Value; }
    // True when this holder is the only one.
    bool Sole() const noexcept { return F->Refs.load(std::memory_order_acquire) == 1; }

private:
    struct TRecord {
        T Value;
        std::atomic<uint32_t> Refs{1};
    };
    TRecord* F = nullptr;
};

// The box values of blocks (see TBlockBox).
using TSharedBox = TShared<TBoxVariants>;

// A block's box resolved to pixels by its last layout, held small: the margins, paddings, border widths,
// width, height, top and left in 16 bits each (the automatic marker among them). A box with a slot that
// does not fit is marked wide, and its owner keeps it whole. The colours and border styles need no
// layout: they are read from the block's box values.
class TResolvedBox {
public:
    // Keeps the resolved slots of Values; false, the box marked wide, when one does not fit.
    bool Assign(const TBoxValues& Values) noexcept;
    bool IsWide() const noexcept { return FSlots[0] == WideSlot; }
    // A resolved slot (not a colour or a border style) of a box that is not wide.
    int operator[](int Index) const noexcept
    {
        assert(IsResolved(Index) && !IsWide());
        const int16_t v = FSlots[SlotOf(Index)];
        return v == AutoSlot ? AutoMarker : v;
    }
    // Changes one resolved slot of a box that is not wide; false (nothing changed) when the value does
    // not fit.
    bool Set(int Index, int Value) noexcept;
    // All slots of a box that is not wide, as ConvertBoxValues gives them: the colours and border
    // styles from Box.
    TBoxValues Values(const TBoxVariants& Box) const noexcept;
    static constexpr bool IsResolved(int Index) noexcept
    {
        return Index >= piMarginTop && Index <= TBoxValues::Last &&
               (Index < piBorderTopStyle || Index > piBorderLeftStyle);
    }
    bool operator==(const TResolvedBox& Other) const noexcept = default;
    std::size_t Hash() const noexcept;

private:
    static constexpr int16_t AutoSlot = INT16_MIN, WideSlot = INT16_MIN + 1;
    static constexpr std::size_t SlotOf(int Index) noexcept
    {
        return static_cast<std::size_t>(Index < piBorderTopStyle ? Index - piMarginTop : Index - piMarginTop - 4);
    }
    std::array<int16_t, TBoxValues::Last - piMarginTop + 1 - 4> FSlots{};
};

class TSectionList : public TCell, public TAnchorDocument {
public:
    explicit TSectionList(TFontMeasurer* Measurer = nullptr);
    ~TSectionList() override;
    // A print copy of Source: every item cloned, the settings, callbacks, owner, host (and with it the
    // picture cache), selection and scroll offset taken; no background picture, forms, maps, panels,
    // anchors, links, styles or registered positions of its own. The printer sets Printing.
    static std::unique_ptr<TSectionList> CreateClone(const TSectionList& Source);

    // Clears the content and the tables; the style list keeps its rules.
    void Clear();
    // Starts a page with the viewer's settings: the default style sheet from the fonts, margins,
    // character set, link colours and underlining; the preformatted font name (at most 32
    // characters), the link colours, hover-link colouring and the page background colour.
    void SetDefaults(std::string_view FontName, std::string_view PreFontName, int AMarginWidth, int AMarginHeight,
                     uint8_t Charset, bool UnderlineLinks, bool HoverLinksActive, TColor ABackground,
                     TColor AHoverColor, TColor AVisitedColor, TColor ALinkColor, TColor FontColor, double FontSize);
    // Stores the page background colour and tells OnBackgroundChange.
    void SetBackgroundColor(TColor C);
    void SetBackgroundImage(const std::string& Name);
    TFontMetrics Measure(const TFontInfo& Font);
    // The document's record of Font (see TFontRecords).
    const TFontRecord* InternFont(const TFontInfo& Font) { return FFonts.Intern(Font); }
    TFontRecords& FontRecords() noexcept { return FFonts; }
    // The document's record of a block's box values: blocks holding the same values share one.
    TSharedBox ShareBox(TBoxVariants&& Values);
    // The document's record of a resolved box: blocks that resolved to the same slots share one.
    TShared<TResolvedBox> ShareResolved(const TResolvedBox& Box);
    std::size_t ResolvedBoxCount() const noexcept { return FResolved.size(); }
    // A cleared indent manager for one cell's layout, and its return once the cell kept nothing in it.
    std::unique_ptr<IndentManager> LendIndent();
    void ReturnIndent(std::unique_ptr<IndentManager> Manager);
    // The line slots of the table whose cells are being laid out (nil: none): the text in them takes
    // its lines there (see TLineSlots).
    TLineSlots* LineSlots = nullptr;
    void AddLink(TFontObj* Run);
    void RemoveLink(TFontObj* Run);
    // Listed runs of From[0, Count) moved to the same places in To (their section's runs grew or were
    // fitted); Listed of them are listed. One walk back from the end of the list, which the section
    // being built holds.
    void MoveLinks(const TFontObj* From, TFontObj* To, std::size_t Count, std::size_t Listed) noexcept;

    TStyleList Styles;
    TIDNameList IDNameList{this};
    // The top of the line holding the first document character at or after a source position.
    bool SourcePosToY(int32_t SourcePos, int& Y) override;
    std::vector<TFontObj*> LinkList; // not owned
    TFreeList<TMapItem> MapList;
    // Forms: the forms own their controls; FormControls lists every control in document order.
    TFreeList<ThtmlForm> FormList;
    std::vector<TFormControlObj*> FormControls;
    ThtmlForm* CurrentForm = nullptr; // the form new controls join; nil: the next one makes a default form
    std::vector<TPanelObj*> Panels;   // not owned
    TDocumentHost* Host = nullptr;    // the visual layer's windows; nil: window-free objects
    // Host events (Sender is TheOwner).
    TFormSubmitEvent OnFormSubmit;
    TObjectClickEvent OnObjectClick;
    TControlEnterEvent OnControlEnter;
    TPanelCreateEvent OnPanelCreate;
    TPanelDestroyEvent OnPanelDestroy;
    // Where pictures come from, in this order: the picture cache, OnBitmapRequest, OnImageRequest
    // (WaitStream from it: the data is still coming), files. The first that is set is the only one asked.
    TGetBitmapEvent OnBitmapRequest;
    TGetImageEvent OnImageRequest;
    TMemoryStream* WaitStream = nullptr;
    bool ShowImages = true;
    bool IsCopy = false;     // a print copy
    uint32_t ClearCount = 0; // grows at every Clear (handlers notice a cleared document by it)
    TScriptEvent OnScript;
    TObject* TheOwner = nullptr; // the viewer, the sender of the parse events
    TColor Background = NoColor;
    std::string BackgroundImage;
    // The page background colour changed (Sender is TheOwner).
    std::function<void(TObject* Sender)> OnBackgroundChange;
    // The settings SetDefaults stored.
    std::string PreFontName = "Courier New"; // at most PreFontNameMax characters
    static constexpr std::size_t PreFontNameMax = 32;
    TColor LinkColor = 0xFF0000, VisitedColor = 0x800080, HoverColor = 0x0000FF;
    double DefFontSize = 12;
    bool LinksActive = false; // hover-link colouring
    bool PrintTableBackground = false;
    // The background colours of table cells, each held once (a table's cells mostly share a few): the
    // number of Color among them, added while there is room (0: no room). Kept until Clear.
    uint32_t CellColorNumber(TColor Color);
    const TColor& CellColor(uint32_t Number) const noexcept { return FCellColors[Number - 1]; }
    // Building state shared with the parser.
    bool NoBreak = false;
    uint8_t SubSuper = 0;
    // The viewer's margins (BODY starts from them).
    int MarginWidth = 10, MarginHeight = 5;
    // Layout: where the first text line reports its baseline (nil or pointing at non-zero: nobody asks).
    int* FirstBaseline = nullptr;
    // Messages layout recorded for the viewer to show once layout has returned; each at most once per
    // load (cleared by Clear).
    std::vector<std::string> LayoutMessages;
    void RecordLayoutMessage(const std::string& Message);
    // Lays the document out as one pass. Width ranges measured in it are kept for the passes after it
    // until the range epoch ends; a canvas that measures the document's fonts differently from the last
    // pass's ends it first.
    int Layout(TLayoutCanvas& Canvas, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs);
    int CharCount = 0;       // the characters the last layout counted
    uint32_t LayoutPass = 0; // the current or last pass (never 0 once laid out)
    bool InLayout = false;
    // The range epoch: it ends (the number grows) whenever what width ranges depend on changes: items
    // or characters added or removed, a font of a run replaced, Clear and SetDefaults.
    uint32_t RangeEpoch = 1;
    void RangesChanged() noexcept
    {
        if (++RangeEpoch == 0)
            RangeEpoch = 1;
    }
    // Whether a range kept with Stamp is good now, during a layout on Canvas (for a one-pass range: the
    // canvas it was measured on, KeptOn). A one-pass range taken marks the range being measured
    // around it as one-pass too.
    bool KeptRangeGood(const TRangeStamp& Stamp, const TLayoutCanvas& Canvas, const TLayoutCanvas* KeptOn) noexcept;
    // A width range an item list measured during a layout (a range good for one pass only: on one
    // canvas). The document keeps them, not the lists: only the lists that were measured have one.
    struct TKeptRange {
        const TCellBasic* Cell = nullptr;
        TRangeStamp Stamp;
        const TLayoutCanvas* Canvas = nullptr;
        int Min = 0, Max = 0;
    };
    // The range kept for Cell under the number Slot, nil when none (the record went with its epoch, or
    // belongs to another list now).
    const TKeptRange* KeptRangeOf(const TCellBasic& Cell, uint32_t Slot) const noexcept
    {
        return Slot && Slot <= FKeptCount && KeptAt(Slot - 1).Cell == &Cell ? &KeptAt(Slot - 1) : nullptr;
    }
    // Keeps Range for its list, whose number Slot is (set when the list had none). The records of an
    // ended range epoch are dropped first.
    void KeepRange(const TKeptRange& Range, uint32_t& Slot);
    bool RangeVaries = false;    // the range being measured holds pictures, panels or form controls
    uint64_t WidthRangeWork = 0; // items whose width range was measured (a work count)
    uint64_t CellLayoutWork = 0; // cell contents laid out (a work count)
    uint64_t LinkMoveWork = 0;   // link list entries visited to follow moved runs (a work count)
    // Painting and hit testing.
    int LaidWidth = 0;            // the width of the last layout
    int SelStart = 0, SelEnd = 0; // the selection as document character indexes
    bool ShowDummyCaret = false;  // a one-pixel caret marks an empty selection
    int ScrollY = 0;              // the document y at the window's top (a printed page's top)
    bool Printing = false;
    int PageBottom = 0;                      // the bottom of the page being printed; items move it up to break
    TFontObj* HoverLink = nullptr;           // the link run under the mouse
    TImageObj* HoverImage = nullptr;         // the image under the mouse
    std::vector<TSectionBase*> PositionList; // items registered for SectionAtY
    bool ScrollChanged = false;              // the next paint shows the controls and panels again
    // A new scroll offset: controls and panels count as not shown until a paint places them.
    void SetScrollY(int Y);
    // The last registered item whose anchor y is at most Y (nil when none), with its y and index.
    TSectionBase* SectionAtY(int Y, int& ItemY, int& Index) const;
    // Registers the items' positions once (a second call keeps the list).
    void RegisterPositionsOnce();
    // The document's hit test of a link with hover tracking: HoverChanged tells whether the link or
    // image under the point differs from the last one (the paint panel is to be repainted).
    bool HoverLinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                          TFormControlObj*& FormControl, bool& HoverChanged);
    // Drops the hover link and image; true when one was hovered.
    bool ClearHover();

private:
    // The box records of the document's blocks, looked up by their values.
    struct TBoxHash {
        using is_transparent = void;
        // Of the slots that differ most between blocks (margins, paddings, width): equal records
        // still hash equal, and the few records that differ only elsewhere share a hash.
        std::size_t operator()(const TBoxVariants& Box) const noexcept
        {
            std::size_t h = Box[piWidth].Hash();
            for (int i = piMarginTop; i <= piPaddingLeft; ++i)
                h = h * 31 + Box[i].Hash();
            return h;
        }
        std::size_t operator()(const TSharedBox& Box) const noexcept { return (*this)(*Box); }
    };
    struct TBoxEqual {
        using is_transparent = void;
        static const TBoxVariants& Of(const TBoxVariants& Box) noexcept { return Box; }
        static const TBoxVariants& Of(const TSharedBox& Box) noexcept { return *Box; }
        template <class A, class B>
        bool operator()(const A& L, const B& R) const noexcept
        {
            return Of(L).Slots == Of(R).Slots;
        }
    };
    std::unordered_set<TSharedBox, TBoxHash, TBoxEqual> FBoxes;
    struct TResolvedHash {
        using is_transparent = void;
        std::size_t operator()(const TResolvedBox& Box) const noexcept { return Box.Hash(); }
        std::size_t operator()(const TShared<TResolvedBox>& Box) const noexcept { return Box->Hash(); }
    };
    struct TResolvedEqual {
        using is_transparent = void;
        static const TResolvedBox& Of(const TResolvedBox& Box) noexcept { return Box; }
        static const TResolvedBox& Of(const TShared<TResolvedBox>& Box) noexcept { return *Box; }
        template <class A, class B>
        bool operator()(const A& L, const B& R) const noexcept
        {
            return Of(L) == Of(R);
        }
    };
    // Layouts at other widths leave boxes no block holds: they go when the set has doubled.
    std::unordered_set<TShared<TResolvedBox>, TResolvedHash, TResolvedEqual> FResolved;
    std::size_t FResolvedSweepAt = 256;
    std::array<const TShared<TResolvedBox>*, 2> FLastResolved{}; // the records shared last
    // A digest of how the last layout's canvas measured the document's fonts (0: none yet).
    uint64_t FMetricsDigest = 0;
    // The kept ranges of the range epoch FKeptEpoch, in blocks of a fixed count that stay where they are:
    // a long table keeps one per cell, and a growing array would copy them all into fresh memory at
    // every doubling. The blocks stay for the next epoch.
    static constexpr std::size_t KeptBlock = 512;
    std::vector<std::unique_ptr<TKeptRange[]>> FKeptBlocks;
    std::size_t FKeptCount = 0;
    TKeptRange& KeptAt(std::size_t I) const noexcept { return FKeptBlocks[I / KeptBlock][I % KeptBlock]; }
    uint32_t FKeptEpoch = 0;
    TFontMeasurer* FMeasurer;
    std::vector<std::pair<TFontInfo, TFontMetrics>> FMetricsCache;
    TFontRecords FFonts{this};
    std::vector<std::unique_ptr<IndentManager>> FSpareIndents;      // one per level of cells laid out at once
    std::array<TColor, (1u << (32 - PlaceBits)) - 1> FCellColors{}; // see CellColorNumber
    uint32_t FCellColorCount = 0;
};

// A text dump of the model for tests and diagnostics: one line per item, indented by depth.
std::string DumpDocument(const TCellBasic& Cell);
