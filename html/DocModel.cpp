// The document model: item lists, text sections with their white-space collapsing, font runs, inline
// objects, page breaks, rules and the document root's tables.
#include "html/DocModel.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "html/DocBlocks.h"
#include "html/DocTables.h"
#include "html/HashMix.h"
#include "html/HtmlParse.h"
#include "html/LayoutCanvas.h"
#include "platform/core/PasString.h"

namespace {

// Ordinary blanks and the document's no-break space count alike, so the blank-collapsing rules in
// AppendRun treat both the same way.
bool IsBlankOrNbsp(char C) noexcept { return C == ' ' || C == DocChar::NoBreakSpace; }

// The built-in measurer: metrics from the style context's em height.
TFontMetrics DefaultMetrics(const TStyleContext& Context, const TFontInfo& Font)
{
    TFontMetrics m;
    // The em height is floored at 1, so a resolver that returns 0 or a negative height still gives
    // positive metrics.
    const int em = std::max(1, Context.Resolver().EmHeight(Font));
    // The line height is the em plus a fifth of it, rounded up, because (em + 4) / 5 is the
    // ceiling of em / 5. For em 16 this gives 16 + 20 / 5 = 20; for em 1 it gives 1 + 1 = 2.
    m.Height = em + (em + 4) / 5;
    // The descent is a fifth of the height, truncated: a height of 20 gives 4, and a height of 2
    // gives 0.
    m.Descent = m.Height / 5;
    return m;
}

} // namespace

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TSectionBase> TPlacedItem::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TPlacedItem>(Document, *this);
}

// ---------------------------------------------------------------------------------------------
// Font runs

std::size_t TFontRecords::THash::operator()(const TFontInfo& F) const noexcept
{
    // Charset fills the low bits and the four style flags take bits 8 to 11, so fonts that differ
    // only in bold, italic, underline or strike-out hash apart.
    const uint64_t flags = uint64_t(F.Charset) | uint64_t(F.Bold) << 8 | uint64_t(F.Italic) << 9 |
                           uint64_t(F.Underline) << 10 | uint64_t(F.StrikeOut) << 11;
    // The name's hash seeds the mix. Size, both colours and the packed flags are then folded in
    // one after another, so the same font always hashes the same.
    THashMix h{std::hash<std::string>()(F.Name)};
    // Size goes through uint32_t before widening, so a negative size turns into a fixed 32-bit
    // pattern and is not sign-extended.
    for (const uint64_t v : {uint64_t(uint32_t(F.Size)), uint64_t(F.Color), uint64_t(F.BGColor), flags})
        h.Add(v);
    return h.H;
}

// Equal fonts come back as the same record address, so runs can compare fonts by pointer;
// ReplaceFont and ShowFont rely on this.
const TFontRecord* TFontRecords::Intern(const TFontInfo& Font)
{
    // Runs that follow each other mostly share their font.
    if (FLast && FLast->Font == Font)
        return FLast;
    // A missing font gets a new record owned by FOwner. That record is not yet measured;
    // TFontObj::Measure fills its metrics on first use.
    auto it = FSet.find(Font);
    if (it == FSet.end())
        it = FSet.insert(TFontRecord{Font, FOwner, {}, false}).first;
    // FLast remembers the last record handed out, so the next call with the same font skips the
    // set lookup.
    FLast = &*it;
    return FLast;
}

const TFontRecord* TFontRecords::InternFontOf(const TProperties& Props)
{
    // When the properties keep a font, that kept font is interned in place of the one computed
    // from the properties.
    return Props.KeepFont ? Intern(Props.KeptFont()) : Intern(Props.GetFont());
}

TLinkFonts TFontRecords::LinkFonts(const TProperties& Props)
{
    // The memo key is the run's plain record plus the three property slots that start at each of
    // the link, hover and visited colour entries, nine values in all.
    static constexpr int from[9] = {piLinkColor,    piLinkColor + 1,    piLinkColor + 2,
                                    piHoverColor,   piHoverColor + 1,   piHoverColor + 2,
                                    piVisitedColor, piVisitedColor + 1, piVisitedColor + 2};
    // The plain record belongs to the key, so a change of base font yields new link fonts even
    // when the colour properties are unchanged.
    const TFontRecord* plain = InternFontOf(Props);
    // Only up to eight memo entries are searched, one by one. An entry answers only if its plain
    // record and all nine property values match.
    for (const TLinkMemo& m : FLinkMemo) {
        bool same = m.Plain == plain;
        for (std::size_t k = 0; k < 9 && same; ++k)
            same = m.From[k] == Props.Props[from[k]];
        if (same)
            return m.Fonts;
    }
    TLinkMemo m;
    m.Plain = plain;
    for (std::size_t k = 0; k < 9; ++k)
        m.From[k] = Props.Props[from[k]];
    // The hover and visited fonts are both derived from the link font, not from the plain font.
    const TFontInfo link = Props.GetLinkFont();
    m.Fonts.Link = Intern(link);
    m.Fonts.Hover = Intern(Props.GetHoverFont(link));
    m.Fonts.Visited = Intern(Props.GetVisitedFont(link));
    constexpr std::size_t kept = 8;
    // The first eight keys are appended. After that, FLinkMemoNext replaces slots in turn: the
    // ninth distinct key goes into slot 0 (0 % 8), the tenth into slot 1, and so on.
    if (FLinkMemo.size() < kept) {
        FLinkMemo.push_back(std::move(m));
        return FLinkMemo.back().Fonts;
    }
    TLinkMemo& slot = FLinkMemo[FLinkMemoNext++ % kept];
    slot = std::move(m);
    return slot.Fonts;
}

// Records that differ only in foreground or background colour collapse into one font here, since
// colour plays no part in character advances; a linear search removes the duplicates.
uint64_t TFontRecords::AdvancesDigest(TLayoutCanvas& Canvas) const
{
    std::vector<TFontInfo> fonts;
    for (const TFontRecord& r : FSet) {
        TFontInfo f = r.Font;
        f.Color = 0;
        f.BGColor = NoColor;
        if (std::find(fonts.begin(), fonts.end(), f) == fonts.end())
            fonts.push_back(std::move(f));
    }
    // The digest folds every advance of every distinct font, in the order the fonts were gathered.
    // A result of 0 is turned into 1, so the digest is never 0.
    THashMix h;
    for (const TFontInfo& f : fonts)
        for (const int a : Canvas.Advances(f))
            h.Add(static_cast<uint32_t>(a));
    return h.H == 0 ? 1 : h.H;
}

// Records handed out here belong to the document when one is given. Otherwise they belong to one
// shared set, and TFontObj::Measure later exchanges such records for the document's own.
const TFontRecord* InternFont(TSectionList* Document, const TFontInfo& Font)
{
    if (Document)
        return Document->InternFont(Font);
    // Runs made without a document (tests, scratch sections) share one process-wide set; it holds the
    // few distinct fonts such runs use.
    static std::mutex lock;
    // The shared set is created on first use and guarded by the mutex, because runs without a
    // document may be built from several threads.
    static TFontRecords loose;
    const std::lock_guard<std::mutex> hold(lock);
    return loose.Intern(Font);
}

// FFont stores the record's address as an integer. Hold later sets LinkBit in it when the run
// points at a link record instead of a plain font. Metrics are taken at once when a document is
// given.
TFontObj::TFontObj(TSectionList* Document, int APos, const TFontRecord* Font)
    : FFont(reinterpret_cast<uintptr_t>(Font)), Pos(APos)
{
    UpdateMetrics(Document);
}

// Link records are counted by the runs that hold them. The new record is counted before the old
// one is released, and the old one is deleted when its count drops from 1 to 0. Holding the same
// record again changes no count.
void TFontObj::Hold(const TRunLink* Link, const TFontRecord* Normal) noexcept
{
    const TRunLink* old = LinkRecord();
    if (Link && Link != old)
        Link->Users.fetch_add(1, std::memory_order_relaxed);
    // With no link, the normal record's address is stored bare. With a link, the link record's
    // address is tagged with LinkBit.
    FFont = Link ? reinterpret_cast<uintptr_t>(Link) | LinkBit : reinterpret_cast<uintptr_t>(Normal);
    if (old && old != Link && old->Users.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete old;
}

// A link record may be shared with neighbouring runs, so a different normal font gets a fresh
// record that copies the target and the hover and visited fonts. The shared record itself is left
// as it is.
void TFontObj::SetNormal(const TFontRecord* Normal)
{
    const TRunLink* l = LinkRecord();
    if (!l)
        FFont = reinterpret_cast<uintptr_t>(Normal);
    else if (l->Normal != Normal)
        Hold(new TRunLink(*l, Normal, l->Hover, l->Visited), nullptr);
}

// A run without a link reports an empty, default-built target.
TUrlTarget TFontObj::UrlTarget() const { return HasLink() ? LinkRecord()->UrlTarget() : TUrlTarget(); }

// A target with no URL, no frame target and ID 0 removes the link. Otherwise the current record is
// kept when it already names Link with the same hover and visited fonts, so runs that share it
// keep sharing it.
void TFontObj::SetLink(const TUrlTarget& Link, const TFontRecord* Hover, const TFontRecord* Visited)
{
    const TRunLink* l = LinkRecord();
    if (Link.Url.empty() && Link.Target.empty() && Link.ID == 0) {
        Hold(nullptr, NormalRecord());
    } else if (!l || l->Hover != Hover || l->Visited != Visited || !l->Names(Link)) {
        Hold(new TRunLink(Link, NormalRecord(), Hover, Visited), nullptr);
    }
    // Metrics taken from a link font are those of the new link's font.
    if (FMeasured != wNormal)
        Measure(Document(), FMeasured);
}

// Both fonts are interned in this run's document, or in the shared set when the run has none.
void TFontObj::SetLinkFonts(const TUrlTarget& Link, const TFontInfo& Hover, const TFontInfo& Visited)
{
    SetLink(Link, InternFont(Document(), Hover), InternFont(Document(), Visited));
}

// The other run's link record is shared only when its normal font is this run's. When the normal
// fonts differ, this run ends up with no link, and a caller such as StartLinkRun sets one
// afterwards.
void TFontObj::ShareLink(const TFontObj& Other)
{
    const TRunLink* l = Other.LinkRecord();
    if (l && l->Normal == NormalRecord())
        Hold(l, nullptr);
    else
        Hold(nullptr, NormalRecord());
}

// The copy is added to Owner's run list at the same character position. Its normal font is
// re-interned in Owner's document. The copy is not put on that document's link list here.
void TFontObj::CloneInto(TSection& Owner) const
{
    TFontObj* r = Owner.Fonts.Add(Owner.OwnerList, Pos, InternFont(Owner.OwnerList, NormalFont()));
    r->SScript = SScript;
    // The fonts are records of this run's document, which the copy may outlive: the copy's link holds
    // its own normal font and no link fonts.
    if (const TRunLink* l = LinkRecord())
        r->Hold(new TRunLink(*l, r->NormalRecord(), nullptr, nullptr), nullptr);
}

void TFontObj::ReplaceFont(const TFontInfo& Font) { ReplaceFont(InternFont(Document(), Font)); }

// The font shown before the change is remembered, so the document's ranges are invalidated only
// when the displayed record actually changes address. Setting the same record again costs nothing.
void TFontObj::ReplaceFont(const TFontRecord* Font)
{
    TSectionList* doc = Document();
    const TFontRecord* shown = Record(FShown);
    SetNormal(Font);
    // After a font change the run shows its normal font, whatever hover or visited state it showed
    // before.
    FShown = wNormal;
    if (Font != shown && doc)
        doc->RangesChanged(); // the text may measure differently
    UpdateMetrics(doc);
}

// Only the choice of displayed font changes here. Metrics follow only when a caller such as
// MarkVisited calls UpdateMetrics.
void TFontObj::ShowFont(uint8_t Which) noexcept
{
    const TFontRecord* shown = Record(FShown);
    FShown = Which;
    if (Record(Which) != shown && Document())
        Document()->RangesChanged(); // the text may measure differently
}

// A missing hover or visited font, or a run with no link, falls back to the normal record.
// Record(wHover) on a plain run is therefore its normal font.
const TFontRecord* TFontObj::LinkFont(uint8_t Which) const noexcept
{
    const TRunLink* l = LinkRecord();
    if (Which == wHover && l && l->Hover)
        return l->Hover;
    if (Which == wVisited && l && l->Visited)
        return l->Visited;
    return NormalRecord();
}

// Without a document nothing is measured or exchanged.
void TFontObj::Measure(TSectionList* doc, uint8_t Which)
{
    if (!doc)
        return;
    // The document's records keep what the document measured; records of another (the runs without a
    // document) are exchanged for the document's.
    const TFontRecord* normal = NormalRecord();
    if (normal->Owner != doc)
        normal = doc->InternFont(normal->Font);
    const TRunLink* l = LinkRecord();
    // A hover or visited font from another owner forces a fresh link record built from the
    // document's records. Otherwise SetNormal swaps only the normal font, and only when it
    // differs.
    if (l && ((l->Hover && l->Hover->Owner != doc) || (l->Visited && l->Visited->Owner != doc)))
        Hold(new TRunLink(*l, normal, l->Hover ? doc->InternFont(l->Hover->Font) : nullptr,
                          l->Visited ? doc->InternFont(l->Visited->Font) : nullptr),
             nullptr);
    else
        SetNormal(normal);
    // The record is read again after the exchange, so the metrics are stored on the document's
    // record. Each record is measured once per document; later runs with the same font reuse its
    // metrics.
    const TFontRecord* r = Record(Which);
    if (!r->Measured) {
        r->Metrics = doc->Measure(r->Font);
        r->Measured = true;
    }
}

void TFontObj::UpdateMetrics(TSectionList* Document)
{
    // FMeasured records which font the metrics belong to. SetLink uses it to re-measure when a
    // link font behind those metrics is replaced.
    FMeasured = FShown;
    Measure(Document, FShown);
}

void TFontObj::MarkVisited(bool V)
{
    // Which link fonts exist is read before the state changes. A run with no link record has
    // neither font.
    const bool hover = HoverFont() != nullptr;
    const bool visited = VisitedFont() != nullptr;
    if (V != Visited)
        Visited = V;
    // Hover wins over visited. A hovered, visited link with a hover font shows the hover font;
    // without one it shows the visited font; otherwise the normal font.
    if (Hover && hover)
        ShowFont(wHover);
    else if (V && visited)
        ShowFont(wVisited);
    else
        ShowFont(wNormal);
    UpdateMetrics(Document());
}

void TFontObj::MarkHover(bool H)
{
    // Which link fonts exist is read first, because the shown font depends both on the new state
    // and on which fonts are present.
    const bool hover = HoverFont() != nullptr;
    const bool visited = VisitedFont() != nullptr;
    if (H != Hover)
        Hover = H;
    // When a branch does not match, the shown font stays as it was. This happens when hover starts
    // on a link with no hover font, or when hover ends on a visited link that has no visited font.
    if (!H && !Visited)
        ShowFont(wNormal);
    else if (H && hover)
        ShowFont(wHover);
    else if (!H && visited)
        ShowFont(wVisited);
}

// A link broken into several runs by font changes is listed as adjacent entries with the same
// LinkID. Hover is applied to the whole stretch. For example, in a list with IDs 5, 7, 7, 7, 9,
// hovering the middle 7 also marks the other two.
void TFontObj::MarkHoverRun(const std::vector<TFontObj*>& LinkList, bool H)
{
    MarkHover(H);
    // A run that is not on the link list changes alone.
    const auto at = std::find(LinkList.begin(), LinkList.end(), this);
    if (at == LinkList.end())
        return;
    for (auto it = std::next(at); it != LinkList.end() && (*it)->LinkID() == LinkID(); ++it)
        (*it)->MarkHover(H);
    // The backward walk stops at the first entry of the list, or at the first neighbour with
    // another ID.
    for (auto it = at; it != LinkList.begin() && (*std::prev(it))->LinkID() == LinkID(); --it)
        (*std::prev(it))->MarkHover(H);
}

static_assert(sizeof(TFontObj) <= 16, "a run is two words");
static_assert(sizeof(TRunLink) <= 72, "a link record is nine words: its count in the gap, its target held apart");

// When there is no block, or the block is full, the run room doubles from 2: 0 to 2, 2 to 4, 4 to
// 8. The index room and the objects pointer are carried into the new block.
TFontObj* TFontList::Add(TSectionList* Document, int Pos, const TFontRecord* Font)
{
    assert(Font);
    const std::size_t n = static_cast<std::size_t>(Count());
    if (!Head() || n == RunRoom())
        Reshape(n < 2 ? 2 : n * 2, SourceIndexRoom(), Document, Objects());
    // The run is built in place in the block's spare slot. Size is raised only after the
    // construction succeeds. Pointers to earlier runs become invalid whenever the block was
    // reshaped.
    TFontObj* r = new (Runs() + n) TFontObj(Document, Pos, Font);
    ++Head()->Size;
    return r;
}

// The source index room doubles from 4, and the run room is left as it is.
TFontList::TIndexHead* TFontList::GrowIndex(TSectionList* Document)
{
    const std::size_t room = SourceIndexRoom();
    Reshape(RunRoom(), room < 4 ? 4 : room * 2, Document, Objects());
    return IndexHead();
}

// Reshaping with unchanged rooms makes room for the objects pointer and stores it in front of the
// head.
void TFontList::SetObjects(TSectionList* Document, TSectionObjects* Objects)
{
    Reshape(RunRoom(), SourceIndexRoom(), Document, Objects);
}

// A block is laid out as: the objects pointer (if any), the head, RunRoom run slots, then the
// index head and its entries (if any). The head's Room field carries the run room plus flags
// telling which optional parts are present.
void TFontList::Reshape(std::size_t RunRoom, std::size_t IndexRoom, TSectionList* Document, TSectionObjects* Objects)
{
    // The front is one pointer's room, present only when there are section objects.
    const std::size_t front = Objects ? sizeof(Objects) : 0;
    const std::size_t indexBytes = IndexRoom > 0 ? sizeof(TIndexHead) + IndexRoom * sizeof(IndexObj) : 0;
    const std::size_t bytes = front + sizeof(THead) + RunRoom * sizeof(TFontObj) + indexBytes;
    if (bytes > UINT32_MAX) // the rooms stay well inside their fields
        throw std::bad_alloc();
    const uint32_t n = static_cast<uint32_t>(Count());
    THead* h = nullptr;
    // A block made of the head alone holds nothing, so with no runs, no index and no objects the
    // list is left without a block.
    if (bytes > sizeof(THead)) {
        char* block = static_cast<char*>(::operator new(bytes));
        if (Objects)
            *reinterpret_cast<TSectionObjects**>(block) = Objects;
        h = reinterpret_cast<THead*>(block + front);
        h->Size = n;
        h->Room = static_cast<uint32_t>(RunRoom) | (IndexRoom > 0 ? THead::IndexFollows : 0) |
                  (Objects ? THead::ObjectsBefore : 0);
        if (IndexRoom > 0) {
            // The index is read through SourceIndex() before the old storage is freed, so its
            // entries are carried over.
            const TSourceIndex from = SourceIndex();
            // The index head sits right after the last run slot (RunRoom of them), not after the
            // last used run, so runs can be added without moving the index.
            auto* to = reinterpret_cast<TIndexHead*>(reinterpret_cast<TFontObj*>(h + 1) + RunRoom);
            to->Size = static_cast<uint32_t>(from.size());
            to->Capacity = static_cast<uint32_t>(IndexRoom);
            if (to->Size)
                std::memcpy(static_cast<void*>(IndexEntries(to)), from.begin(), to->Size * sizeof(IndexObj));
        }
    }
    TFontObj* from = Runs();
    TFontObj* to = h ? reinterpret_cast<TFontObj*>(h + 1) : nullptr;
    // The runs move with their bytes: nothing in a run points into the block, and a link record counts
    // the runs that hold it, not where they are.
    if (n)
        std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), n * sizeof(TFontObj));
    // The listed runs are counted first, so MoveLinks can stop as soon as it has re-pointed that
    // many entries of the document's link list.
    if (Document && n) {
        std::size_t listed = 0;
        for (uint32_t i = 0; i < n; ++i)
            listed += to[i].Listed;
        if (listed)
            Document->MoveLinks(from, to, n, listed);
    }
    ::operator delete(BlockOf(Head()));
    SetHead(h);
    // The new layout keeps the single inline source entry inside the block, so FOneSource is
    // cleared.
    FOneSource = NoSource;
}

// Trim calls this only when the block holds one run and at most one index entry, at character 0.
// That entry's source position moves into FOneSource.
void TFontList::KeepInList(TSectionList* Document) noexcept
{
    THead* const head = Head();
    TFontObj* const from = Runs();
    const TSourceIndex index = SourceIndex();
    FOneSource = index.empty() ? NoSource : index[0].SourcePos;
    // The run's bytes are copied into the inline slot, and its link-list entry is re-pointed there
    // before the block is freed.
    std::memcpy(static_cast<void*>(FStore), static_cast<const void*>(from), sizeof(TFontObj));
    if (Document && OneRun()->Listed)
        Document->MoveLinks(from, OneRun(), 1, 1);
    ::operator delete(BlockOf(head));
}

void TFontList::Clear() noexcept
{
    // Each run's destructor runs before its storage goes, last run first.
    if (Inline()) {
        OneRun()->~TFontObj();
    } else if (THead* h = Head()) {
        while (h->Size > 0)
            Runs()[--h->Size].~TFontObj();
        ::operator delete(BlockOf(h));
    }
    SetHead(nullptr);
    FOneSource = NoSource;
}

void TFontList::RemoveLast()
{
    // A run kept inline is first moved into a one-run block, so the removal below takes a single
    // path. The run's own document is used for re-pointing its link entry.
    if (Inline())
        Reshape(1, SourceIndexRoom(), OneRun()->Document(), nullptr);
    THead* h = Head();
    Runs()[--h->Size].~TFontObj();
}

void TFontList::Trim(TSectionList* Document)
{
    THead* const h = Head();
    if (!h)
        return;
    const TIndexHead* index = IndexHead();
    const std::size_t entries = index ? index->Size : 0;
    // The one entry kept beside the run in the list is at the first character.
    const bool oneEntry = entries == 0 || (entries == 1 && IndexEntries(index)->CharPos == 0 &&
                                           IndexEntries(index)->SourcePos != NoSource);
    // A list that carries section objects keeps its block, because the objects pointer lives in
    // front of the head.
    if (h->Size == 1 && oneEntry && !(h->Room & THead::ObjectsBefore))
        KeepInList(Document);
    else if (h->Size < h->RunRoom() || entries < SourceIndexRoom())
        Reshape(h->Size, entries, Document, Objects());
}

// The result is the last run starting at or before Pos. With runs at 0, 5 and 9, Pos 7 gives the
// run at 5 and Index 1. A Pos before the first run gives the first run. The result is nullptr only
// when there are no runs.
TFontObj* TFontList::FontObjAt(int Pos, int& Index) const
{
    Index = 0;
    TFontObj* r = nullptr;
    for (int i = 0; i < Count(); ++i) {
        if (Items(i)->Pos > Pos)
            break;
        r = Items(i);
        Index = i;
    }
    if (!r && Count() > 0)
        r = Items(0);
    return r;
}

// Each object is cloned for Document and appended in the same order.
void TImageObjList::CloneInto(TImageObjList& Target, TSectionList* Document) const
{
    for (const auto& o : *this)
        Target.Add(o->CreateClone(Document));
}

// Only an object at exactly Pos matches; the first such object is returned.
TFloatingObj* TImageObjList::ObjectAt(int Pos) const
{
    for (const auto& o : *this)
        if (o->Pos == Pos)
            return o.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Item lists

namespace {
// The tag names of item lists by number, "default" first. The names come from the parser's finite set
// of tags, so the table stays small; its strings stay where they are.
struct TTagNames {
    // The lock covers both containers, since number lookups and additions can come from several
    // threads.
    std::mutex Lock;
    // A deque never moves its strings as it grows, so views returned by OwnerTag stay valid. Names
    // are never removed.
    std::deque<std::string> Names{"default"};
    // The transparent comparator lets a string_view tag be looked up without building a string.
    std::map<std::string, uint16_t, std::less<>> Numbers{{"default", 0}};
};

TTagNames& TagNames()
{
    static TTagNames names;
    return names;
}
} // namespace

// Items are plain pointer wrappers, so they move by a byte copy. The block's address is stored
// tagged with BlockBit in the same word that otherwise holds a lone item.
void TItemList::Regrow(std::size_t Capacity)
{
    if (Capacity > UINT32_MAX)
        throw std::bad_alloc();
    const std::size_t count = size();
    auto* h = static_cast<THead*>(::operator new(sizeof(THead) + Capacity * sizeof(TOwnedItem)));
    h->Size = static_cast<uint32_t>(count);
    h->Capacity = static_cast<uint32_t>(Capacity);
    if (count)
        std::memcpy(static_cast<void*>(h + 1), begin(), count * sizeof(TOwnedItem));
    ::operator delete(Block());
    FOne.Item = reinterpret_cast<TSectionBase*>(reinterpret_cast<uintptr_t>(h) | BlockBit);
}

void TItemList::Grow(TOwnedItem Item)
{
    // A list holding one item keeps it in FOne with no block. The second item gets a block of
    // exactly two, holding the first item and then the new one.
    if (const uintptr_t b = Bits(); !(b & BlockBit)) { // the second item: a block for the two
        auto* h = static_cast<THead*>(::operator new(sizeof(THead) + 2 * sizeof(TOwnedItem)));
        h->Size = 2;
        h->Capacity = 2;
        TOwnedItem* const v = reinterpret_cast<TOwnedItem*>(h + 1);
        v[0] = FOne;
        v[1] = Item;
        FOne.Item = reinterpret_cast<TSectionBase*>(reinterpret_cast<uintptr_t>(h) | BlockBit);
        return;
    }
    // A full block doubles: 2 to 4, 4 to 8. The item is written after the move.
    Regrow(capacity() * 2);
    THead* const h = Block();
    ValuesOf(Bits())[h->Size++] = Item;
}

// The item is only taken off the list; RemoveItem deletes it. Without a block there was at most
// one item, so clearing FOne empties the list.
void TItemList::erase(std::size_t I) noexcept
{
    THead* const h = Block();
    if (!h) {
        FOne.Item = nullptr;
        return;
    }
    TOwnedItem* const v = ValuesOf(Bits());
    std::copy(v + I + 1, v + h->Size, v + I);
    // A block left with one item or none is freed, and the list goes back to the inline form. For
    // example, three items erased to two keep the block, while two erased to one go inline.
    if (--h->Size > 1)
        return;
    FOne = h->Size ? v[0] : TOwnedItem{nullptr};
    ::operator delete(h);
}

void TItemList::shrink_to_fit()
{
    // Only a block with spare room is shrunk, and it is never shrunk below the two items it holds.
    if (Block() && size() < capacity())
        Regrow(size()); // a block holds two items at least
}

// The parts most cells never need. This record is made only when one of them is set, and it takes
// over the word that held the document pointer.
struct TCell::TRare {
    // The document pointer moves here because FOwner then holds the record's tagged address.
    TSectionList* Owner;
    std::unique_ptr<IndentManager> Indent;
    std::unique_ptr<TBlockBackground> Picture;
    TCellSizes Sizes;
    TColor BkColor = 0; // a background colour its document does not number
};

// Both the document and the record are at least 2-aligned, so the low bit of FOwner is free to
// tell which of the two it holds.
static_assert(alignof(TSectionList) > 1 && alignof(std::max_align_t) > 1, "the low bit tells the record");

TCell::TCell(TSectionList* Document) noexcept : TCellBasic(false), FOwner(reinterpret_cast<uintptr_t>(Document)) {}

// A cell with no record has nothing extra to free.
TCell::~TCell() { delete Rare(); }

TCell::TRare& TCell::MakeRare()
{
    if (TRare* const rare = Rare())
        return *rare;
    // The owner is read before FOwner is overwritten with the record's tagged address, which would
    // otherwise lose it.
    auto* const rare = new TRare{OwnerList(), nullptr, nullptr, {}, 0};
    FOwner = reinterpret_cast<uintptr_t>(rare) | RareBit;
    return *rare;
}

TSectionList* TCell::RareOwner() const noexcept { return Rare()->Owner; }

IndentManager& TCell::OwnIndent()
{
    TRare& rare = MakeRare();
    if (!rare.Indent)
        rare.Indent = std::make_unique<IndentManager>();
    return *rare.Indent;
}

IndentManager* TCell::KeptIndent() const noexcept
{
    const TRare* const rare = Rare();
    return rare ? rare->Indent.get() : nullptr;
}

TBlockBackground* TCell::CellPicture() const noexcept
{
    const TRare* const rare = Rare();
    return rare ? rare->Picture.get() : nullptr;
}

void TCell::SetCellPicture(std::unique_ptr<TBlockBackground> Picture)
{
    // Clearing the picture on a cell without a record does not make one.
    if (!Rare() && !Picture)
        return;
    MakeRare().Picture = std::move(Picture);
}

const TCellSizes& TCell::RareSizes() const noexcept { return Rare()->Sizes; }

TColor TCell::BkColor() const noexcept
{
    // A cell with no background reports 0.
    const TColor* const color = CellBackground();
    return color ? *color : 0;
}

void TCell::SetBkColor(TColor Color)
{
    // Colours numbered by the document fit into the cell's kept word. A number of 0 means there is
    // no document or the document's table is full, so the colour goes into the rare record.
    TSectionList* const doc = OwnerList();
    const uint32_t number = doc ? doc->CellColorNumber(Color) : 0;
    if (number == 0)
        MakeRare().BkColor = Color;
    // The low place bits are kept, and the number goes above them. For example, the first colour a
    // document numbers is 1, stored as 1 << PlaceBits next to the place bits.
    FKeptSlot = (FKeptSlot & PlaceMask) | number << PlaceBits;
    BkGnd = true;
}

const TColor* TCellBasic::CellBackground() const noexcept
{
    // Cells in a block keep no background here, and neither do cells whose BkGnd is unset.
    if (FInBlock || !BkGnd)
        return nullptr;
    // A cell that is not in a block is read as a TCell here.
    const auto& cell = static_cast<const TCell&>(*this);
    // A number in the kept word wins over the rare record's colour.
    if (const uint32_t number = FKeptSlot >> TCell::PlaceBits)
        return &cell.OwnerList()->CellColor(number);
    const TCell::TRare* const rare = cell.Rare();
    return rare ? &rare->BkColor : nullptr;
}

// Numbers start at 1, so 0 can mean "not numbered". With a table of red and blue, blue gives 2,
// and a new green gives 3 while room lasts. A full table gives 0 for any new colour.
uint32_t TSectionList::CellColorNumber(TColor Color)
{
    for (uint32_t i = 0; i < FCellColorCount; ++i)
        if (FCellColors[i] == Color)
            return i + 1;
    if (FCellColorCount == FCellColors.size())
        return 0;
    FCellColors[FCellColorCount++] = Color;
    return FCellColorCount;
}

void TCell::SetGivenSizes(const TCellSizes& Sizes)
{
    // Default sizes on a cell without a record make no record.
    if (!Rare() && Sizes == TCellSizes{})
        return;
    MakeRare().Sizes = Sizes;
}

int TCellBasic::ItemChars() const noexcept
{
    // The sum is taken in 64 bits and capped at INT_MAX, so many large items cannot overflow an
    // int.
    int64_t n = 0;
    for (const TOwnedItem& item : FItems)
        n += item->CharCount();
    return static_cast<int>(std::min<int64_t>(n, INT_MAX));
}

TCellBasic::~TCellBasic()
{
    // The list holds raw owning pointers, so each item is deleted here.
    for (const TOwnedItem& item : FItems)
        delete item.Item;
}

void TCellBasic::Trim()
{
    // Spare room for one item stays: the block would not get smaller.
    if (FItems.capacity() - FItems.size() >= 2)
        FItems.shrink_to_fit();
}

void TCellBasic::SetOwnerTag(std::string_view Tag)
{
    if (!FInBlock)
        return; // the word holds a table cell's row span
    // Tag numbers are shared by every document in the process. Known tags reuse their number, and
    // new ones are appended.
    TTagNames& t = TagNames();
    const std::lock_guard<std::mutex> hold(t.Lock);
    if (auto it = t.Numbers.find(Tag); it != t.Numbers.end()) {
        FOwnerTag = it->second;
    } else if (t.Names.size() <= UINT16_MAX) {
        FOwnerTag = static_cast<uint16_t>(t.Names.size());
        t.Names.emplace_back(Tag);
        t.Numbers.emplace(std::string(Tag), FOwnerTag);
    } else {
        // Number 0 reads back as "default".
        FOwnerTag = 0; // beyond any set of tag names the parser knows
    }
}

std::string_view TCellBasic::OwnerTag() const
{
    TTagNames& t = TagNames();
    const std::lock_guard<std::mutex> hold(t.Lock);
    // Table cells always read "default", because their word holds a row span, not a tag number.
    return t.Names[FInBlock ? FOwnerTag : 0];
}

void TCellBasic::AddItem(std::unique_ptr<TSectionBase> Item)
{
    // Items that refuse to join, such as an empty text section without anchor or controls, are
    // destroyed here with Item.
    if (!Item || !Item->ReadyToJoin())
        return;
    TSectionList* const doc = Document();
    // The item takes the cell's document as its owner, whatever document it was built for.
    Item->OwnerList = doc;
    FItems.push_back({Item.get()}); // the item stays with Item should the list fail to grow
    Item.release();
    // The cached width range and the document's ranges are invalidated, because the content has
    // changed.
    ForgetWidthRange();
    if (doc)
        doc->RangesChanged();
}

void TCellBasic::RemoveItem(TSectionBase* Item)
{
    // Searched from the end: lists are emptied from there.
    for (std::size_t i = FItems.size(); i-- > 0;) {
        // An item not found in the list is left undeleted, but the ranges are still invalidated.
        if (FItems[i].Item == Item) {
            FItems.erase(i);
            delete Item;
            break;
        }
    }
    ForgetWidthRange();
    if (TSectionList* const doc = Document())
        doc->RangesChanged();
}

void TCellBasic::ZeroLastBottomMargin()
{
    // The last non-absolute block of the cell loses its default bottom margin; a margin set
    // explicitly is kept. The walk continues only into a list item's own cell, and it stops at the
    // first cell with no such block.
    TCellBasic* cell = this;
    while (cell) {
        TBlock* last = nullptr;
        for (std::size_t i = cell->FItems.size(); i-- > 0;) {
            TBlock* b = cell->FItems[i]->AsBlock();
            if (b && !b->IsAbsolute()) {
                last = b;
                break;
            }
        }
        if (!last)
            return;
        if (last->DefaultBottomMargin)
            last->ZeroBottomMargin();
        cell = last->IsListItem() ? last->MyCell() : nullptr;
    }
}

void TCellBasic::CloneInto(TCellBasic& Target) const
{
    // The tag is copied only between block cells, because a table cell's word holds its row span.
    if (FInBlock && Target.FInBlock)
        Target.FOwnerTag = FOwnerTag;
    // Each item is cloned for the target's document and goes through AddItem, so clones that
    // refuse to join are dropped.
    for (const auto& item : FItems)
        Target.AddItem(item->CreateClone(Target.Document()));
}

// ---------------------------------------------------------------------------------------------
// Text sections

namespace {

// The records of Props' plain font, or of its link fonts when Link, in Document (nil: the records of
// the runs without one).
TLinkFonts RunFonts(TSectionList* Document, const TProperties& Props, bool Link)
{
    // With a document, link fonts come from its memo. Either way, the Link member holds the font
    // the run uses as its normal font: the link font for links, the plain font otherwise.
    if (Document)
        return Link ? Document->FontRecords().LinkFonts(Props)
                    : TLinkFonts{Document->FontRecords().InternFontOf(Props), nullptr, nullptr};
    if (!Link)
        return {InternFont(nullptr, Props.GetFont()), nullptr, nullptr};
    const TFontInfo f = Props.GetLinkFont();
    return {InternFont(nullptr, f), InternFont(nullptr, Props.GetHoverFont(f)),
            InternFont(nullptr, Props.GetVisitedFont(f))};
}

} // namespace

TSection::TSection(TSectionList* Document, TAttributeList* Attributes, const TProperties& Props,
                   const TUrlTarget* CurrentLink, std::size_t IndexRoom)
    : TSectionBase(Document)
{
    // A target with an empty URL does not start a link here, and the run gets the plain font.
    const bool link = CurrentLink && !CurrentLink->Url.empty();
    const TLinkFonts fonts = RunFonts(Document, Props, link);
    // Room for two runs and IndexRoom source entries is reserved up front, since sections usually
    // gain a second run.
    Fonts.Reserve(Document, 2, IndexRoom);
    TFontObj* run = Fonts.Add(Document, 0, fonts.Link);
    if (link) {
        run->SetLink(*CurrentLink, fonts.Hover, fonts.Visited);
        // Only runs in a document go on its link list.
        if (Document)
            Document->AddLink(run);
    }
    // The run shows its normal font: its character height is the base font's measured height.
    LineHeight = static_cast<int16_t>(ClampLineHeight(Props.GetLineHeight(Document ? run->CharHeight() : 0)));
    // Attribute values map left to 1 and right to 2; any other value, including all or both, maps
    // to 3.
    if (Attributes) {
        if (const TAttribute* a = Attributes->Find(Symb::ClearAttr)) {
            const std::string v = LowerCase(a->Text);
            ClearKind = v == "left" ? 1 : v == "right" ? 2 : 3;
        }
        const std::string id = Attributes->IDValue();
        // Ids are registered only with a document, and HasAnchor then keeps the section through
        // ReadyToJoin even when empty.
        if (!id.empty() && Document) {
            Document->IDNameList.AddObject(id, this);
            HasAnchor = true;
        }
    }
    int clear = 0;
    // A clear value from the style properties replaces the attribute's.
    if (Props.GetClear(clear))
        ClearKind = static_cast<uint8_t>(clear);
    const std::string_view align = Props.Props[piTextAlign].AsText();
    // Only right and center are recognised; any other value, such as justify, gives left
    // alignment.
    Justify = align == "right"    ? TLineJustification::jRight
              : align == "center" ? TLineJustification::jCenter
                                  : TLineJustification::jLeft;
    // Each new section starts with sub- and superscript off in the document.
    if (Document)
        Document->SubSuper = 0;
}

TSection::TSection(TSectionList* Document, const TSection& Source) : TSectionBase(Document)
{
    if (Source.FlowHeight() != 0) // a clone has the flow height of its source, as every item's has
        SetFlowHeight(Source.FlowHeight());
    // The characters and line settings are copied as they are. Each run re-interns its font in
    // this section's document through CloneInto.
    Chars = Source.Chars;
    Justify = Source.Justify;
    ClearKind = Source.ClearKind;
    LineHeight = Source.LineHeight;
    for (const TFontObj* f : Source.Fonts)
        f->CloneInto(*this);
    if (const TSectionObjects* from = Source.Fonts.Objects()) {
        // Floating objects are cloned for the new document. The control pointers are copied as
        // they are, so the clone lists the same control objects.
        from->Floats.CloneInto(Objects().Floats, Document);
        Objects().Controls = from->Controls;
    }
}

constinit const TSectionObjects TSection::NoObjects{};

TSectionObjects& TSection::Objects()
{
    if (TSectionObjects* o = Fonts.Objects())
        return *o;
    // The objects are made on first need. The unique pointer frees them if storing the pointer in
    // the font list throws. Afterwards the section owns them through that stored pointer and
    // deletes them in its destructor.
    auto made = std::make_unique<TSectionObjects>();
    Fonts.SetObjects(OwnerList, made.get());
    return *made.release();
}

const TFontInfo& TSection::BaseFont() const noexcept
{
    static const TFontInfo none;
    // A section with no runs reports a default-built font.
    return Fonts.Count() > 0 ? Fonts.Items(0)->NormalFont() : none;
}

static_assert(sizeof(TSection) <= 56, "a text section is seven words: its place is kept with its lines");

TSection::~TSection()
{
    // The section's runs leave the document's link list, so the list keeps no pointers to freed
    // runs.
    if (OwnerList)
        UnregisterLinks();
    delete Fonts.Objects();
}

std::unique_ptr<TSectionBase> TSection::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TSection>(Document, *this);
}

// A single character goes through the token path, so the same blank and line-break rules apply to
// it.
void TSection::AppendChar(char Ch, int32_t SourcePos)
{
    TokenObj t;
    t.AddChar(Ch, SourcePos);
    AppendRun(t);
}

void TSection::AppendRaw(const std::string& Text, const std::vector<int32_t>& Positions, std::size_t From)
{
    if (From >= Text.size())
        return;
    // Source positions are recorded only where they break the running sequence. For example, after
    // "ab" at 10 and 11 (next expected 12), appending "cd" at [12, 20] adds the single entry {3,
    // 20}.
    std::size_t at = Chars.size();
    Chars.append(Text, From, std::string::npos);
    // Characters past the given positions take the last one.
    const int32_t tail = Positions.empty() ? 0 : Positions.back();
    // The expected position is kept in 64 bits, so adding 1 to INT32_MAX does not overflow.
    int64_t next = NextSourcePos(at);
    for (std::size_t i = From; i < Text.size(); ++i, ++at) {
        const int32_t p = i < Positions.size() ? Positions[i] : tail;
        if (p != next)
            Fonts.AddSourceRun(OwnerList, {static_cast<int>(at), p});
        next = int64_t(p) + 1;
    }
    ContentChanged();
}

void TSection::AppendCode(char Code, int32_t SourcePos)
{
    // A code character, such as an image or control marker, gets an index entry only when its
    // position breaks the sequence.
    if (NextSourcePos(Chars.size()) != SourcePos)
        Fonts.AddSourceRun(OwnerList, {Len(), SourcePos});
    Chars += Code;
    ContentChanged();
}

void TSection::AppendRun(const TokenObj& Token)
{
    const std::string& text = Token.Text();
    if (text.empty())
        return;
    // A line break after a blank or no-break space takes that character's place. This drops the
    // trailing blank and keeps its source position.
    if (text[0] == DocChar::LineBreak && !Chars.empty() && IsBlankOrNbsp(Chars.back())) {
        Chars.back() = DocChar::LineBreak;
        ContentChanged();
        return;
    }
    // Text after floating objects alone starts without a blank.
    auto append = [this](const std::string& S, const std::vector<int32_t>& Pos, std::size_t From) {
        if (From < S.size() && IsBlankOrNbsp(S[From]) && !Chars.empty()) {
            bool onlyFloats = true;
            for (int i = 0; i < Len() && onlyFloats; ++i) {
                const char c = Chars[static_cast<std::size_t>(i)];
                const TFloatingObj* o = Floats().ObjectAt(i);
                onlyFloats = (c == DocChar::Image || c == DocChar::NoBrImage) && o && o->Floats();
            }
            if (onlyFloats)
                ++From;
        }
        AppendRaw(S, Pos, From);
    };
    const char last = Chars.empty() ? 0 : Chars.back();
    if (!OwnerList || !OwnerList->NoBreak) {
        // The token's own text: nothing is rewritten outside a no-break run.
        const bool dropBlank = (Chars.empty() || last == ' ' || last == DocChar::LineBreak) && text[0] == ' ';
        append(text, Token.Positions(), dropBlank ? 1 : 0);
        return;
    }
    std::vector<int32_t> pos = Token.Positions();
    // Positions are padded to the text's length with the last position (or 0), so each kept
    // character has one.
    pos.resize(text.size(), pos.empty() ? 0 : pos.back());
    std::size_t from = 0;
    // A leading no-break blank is dropped after an empty section, or after a no-break blank, line
    // break, blank or no-break space.
    if ((Chars.empty() || last == DocChar::NoBrBlank || last == DocChar::LineBreak || IsBlankOrNbsp(last)) &&
        text[0] == DocChar::NoBrBlank)
        from = 1;
    std::string o;
    std::vector<int32_t> op;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        // A no-break blank is dropped after a blank or another no-break blank in the output, and
        // before an ordinary blank. For example, after "x", the token made of two no-break blanks,
        // a, a no-break blank, a space and b keeps one no-break space, a, the space and b.
        if (c == DocChar::NoBrBlank) {
            if (!o.empty() && (o.back() == ' ' || o.back() == DocChar::NoBrBlank))
                continue;
            if (i + 1 < text.size() && text[i + 1] == ' ')
                continue;
        }
        o += c;
        op.push_back(pos[i]);
    }
    // The surviving no-break blanks become no-break spaces, so the floats check in append treats
    // them as blanks.
    for (char& c : o)
        if (c == DocChar::NoBrBlank)
            c = DocChar::NoBreakSpace;
    append(o, op, 0);
}

// Runs starting at or past the end hold no characters and are removed from the back. The first run
// always stays, because the loop stops at one run.
void TSection::DropEmptyLastRuns()
{
    while (Fonts.Count() > 1 && Fonts.Items(Fonts.Count() - 1)->Pos >= Len()) {
        if (OwnerList)
            OwnerList->RemoveLink(Fonts.Items(Fonts.Count() - 1));
        Fonts.RemoveLast();
    }
}

bool TSection::ReadyToJoin()
{
    DropEmptyLastRuns();
    Trim();
    // A section an anchor points at stays, empty or not: the anchor list holds it.
    if (Len() == 0 && !HasControls() && !HasAnchor) {
        // A rejected section is destroyed by its caller, so its runs leave the document's link
        // list first.
        UnregisterLinks();
        return false;
    }
    return true;
}

// A preformatted section keeps no source index room. Its base font is its first run's normal
// record.
TPreFormated::TPreFormated(TSectionList* Document, TAttributeList* Attributes, const TProperties& Props,
                           const TUrlTarget* CurrentLink, TCellBasic* /*OwnerCell*/)
    : TSection(Document, Attributes, Props, CurrentLink, std::size_t{0}), FBaseFont(Fonts.Items(0)->NormalRecord())
{}

// The base font is re-interned in the target document, matching its cloned runs.
TPreFormated::TPreFormated(TSectionList* Document, const TPreFormated& Source)
    : TSection(Document, Source), FBaseFont(InternFont(Document, Source.BaseFont()))
{}

// A preformatted section joins even when empty, and its source index is discarded.
bool TPreFormated::ReadyToJoin()
{
    DropEmptyLastRuns();
    Fonts.ClearSourceIndex();
    Trim();
    return true;
}

void TPreFormated::AppendRun(const TokenObj& Token)
{
    // The length is checked before appending, so a line can pass MaxLineChars by up to one token
    // before further tokens are ignored.
    if (Token.Count() == 0 || Len() > MaxLineChars)
        return;
    // The characters alone: a preformatted line keeps no source index.
    Chars += Token.Text();
    ContentChanged();
}

// The new run continues the last run's link state. It starts a full link only when the last run's
// URL is non-empty; a link with no URL carries its target over without link fonts.
void TSection::StartFontRun(const TProperties& Props)
{
    TFontObj* last = Fonts.Items(Fonts.Count() - 1);
    static const TUrlTarget none;
    if (last->HasLink())
        StartLinkRun(!last->LinkUrl().empty(), last->UrlTarget(), Props);
    else
        StartLinkRun(false, none, Props);
}

void TSection::StartLinkRun(bool StartsLink, const TUrlTarget& Link, const TProperties& Props)
{
    const TLinkFonts fonts = RunFonts(OwnerList, Props, StartsLink);
    TFontObj* run = Fonts.Items(Fonts.Count() - 1);
    // A last run holding no characters yet just takes the new font, so no empty run is left
    // behind.
    if (run->Pos == Len()) {
        run->ReplaceFont(fonts.Link);
    } else {
        run = Fonts.Add(OwnerList, Len(), fonts.Link); // the runs may move
        // The previous run is fetched again by index, because Add may have moved all runs and the
        // earlier pointer would point into freed storage.
        run->ShareLink(*Fonts.Items(Fonts.Count() - 2));
    }
    // A run that holds Link's record with the same fonts already (the last run's, which a new run
    // shares) keeps it.
    if (StartsLink) {
        // SetLink keeps the shared record when it already names Link with the same fonts, so
        // consecutive runs of one link share one record.
        run->SetLink(Link, fonts.Hover, fonts.Visited);
        if (OwnerList)
            OwnerList->AddLink(run);
    } else {
        // Without StartsLink the run takes Link alone and leaves the document's link list; an
        // empty Link removes the link entirely.
        run->SetLink(Link);
        if (OwnerList)
            OwnerList->RemoveLink(run);
    }
    // The run takes the document's current sub- or superscript state, or none without a document.
    run->SScript = OwnerList ? OwnerList->SubSuper : 0;
    ContentChanged();
}

TImageObj* TSection::InsertImage(const TAttributeList& Attributes, TCellBasic* OwnerCell, int32_t SourcePos)
{
    // The object's position is Len() before its code is appended, so it matches the index of its
    // code character.
    auto img = std::make_unique<TImageObj>(OwnerList, Len(), Attributes);
    img->OwnerCell = OwnerCell;
    TImageObj* r = img.get();
    Objects().Floats.Add(std::move(img));
    AppendCode(OwnerList && OwnerList->NoBreak ? DocChar::NoBrImage : DocChar::Image, SourcePos);
    return r;
}

TPanelObj* TSection::InsertPanel(const TAttributeList& Attributes, int32_t SourcePos)
{
    auto p = std::make_unique<TPanelObj>(OwnerList, Len(), Attributes, nullptr);
    TPanelObj* r = p.get();
    Objects().Floats.Add(std::move(p));
    AppendCode(OwnerList && OwnerList->NoBreak ? DocChar::NoBrImage : DocChar::Image, SourcePos);
    return r;
}

TFormControlObj* TSection::InsertFormControl(Symb Which, const TAttributeList& Attributes, TCellBasic* OwnerCell,
                                             int32_t SourcePos, const TProperties* Props)
{
    // Without a document no control is made and nullptr is returned.
    if (!OwnerList)
        return nullptr;
    TFormControlKind kind = TFormControlKind::TextArea;
    if (Which == Symb::Input) {
        std::string type;
        // Only the first 20 characters of the type are lowercased and compared. For example,
        // type="Submit" gives "submit" and a Button; an unknown or missing type gives an Edit.
        if (const TAttribute* a = Attributes.Find(Symb::TypeAttr))
            type = LowerCase(a->Text.substr(0, 20));
        kind = type == "submit" || type == "reset" || type == "button" ? TFormControlKind::Button
               : type == "radio"                                       ? TFormControlKind::RadioButton
               : type == "checkbox"                                    ? TFormControlKind::CheckBox
               : type == "hidden"                                      ? TFormControlKind::Hidden
               : type == "image"                                       ? TFormControlKind::Image
                                                                       : TFormControlKind::Edit;
    } else if (Which == Symb::Select) {
        const TAttribute* size = Attributes.Find(Symb::SizeAttr);
        // A select with the multiple attribute, or with a size above 1, is a list box; otherwise a
        // combo. Any tag other than input or select is a text area.
        kind = Attributes.Find(Symb::MultipleAttr) || (size && size->Value > 1) ? TFormControlKind::ListBox
                                                                                : TFormControlKind::Combo;
    }
    std::unique_ptr<TFormControlObj> c;
    // Hidden and image inputs always use their own classes. Other kinds come from the host when it
    // supplies one, and otherwise fall back to the plain control.
    if (kind == TFormControlKind::Hidden)
        c = std::make_unique<THiddenFormControlObj>(OwnerList, Len(), Attributes);
    else if (kind == TFormControlKind::Image)
        c = std::make_unique<TImageFormControlObj>(OwnerList, Len(), Attributes);
    else if (OwnerList->Host)
        c = OwnerList->Host->CreateFormControl(OwnerList, Len(), kind, Attributes, Props, OwnerCell);
    if (!c)
        c = std::make_unique<TFormControlObj>(OwnerList, Len(), Attributes, kind);
    ThtmlForm* form = c->MyForm;
    // The control's form takes ownership, and the form's pointer is what is returned and stored.
    TFormControlObj* r = form->AddControl(std::move(c));
    // A hidden control adds no character to the text.
    if (kind == TFormControlKind::Hidden)
        return r;
    // An image input is drawn as an image object. The two point at each other, and the image's
    // code stands for both.
    if (kind == TFormControlKind::Image) {
        TImageObj* img = InsertImage(Attributes, OwnerCell, SourcePos);
        img->FormControl = r;
        r->Image = img;
        return r;
    }
    // Other controls are listed in the section's objects, and their marker code takes a character
    // position.
    Objects().Controls.push_back(r);
    AppendCode(OwnerList->NoBreak ? DocChar::NoBrFormControl : DocChar::FormControl, SourcePos);
    return r;
}

void TSection::EnsureNotEmpty(int32_t SourcePos)
{
    // An empty section gets one blank, placed at SourcePos.
    if (Len() == 0)
        AppendCode(' ', SourcePos);
}

void TSection::ContentChanged() noexcept
{
    if (OwnerList)
        OwnerList->RangesChanged();
}

void TSection::Trim()
{
    // The font list goes inline or shrinks to size, and the characters drop their spare capacity.
    Fonts.Trim(OwnerList);
    Chars.shrink_to_fit();
}

void TSection::UnregisterLinks()
{
    if (!OwnerList)
        return;
    // Runs not on the list are skipped by RemoveLink.
    for (const auto& f : Fonts)
        OwnerList->RemoveLink(f);
}

std::unique_ptr<TSectionBase> TPreFormated::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TPreFormated>(Document, *this);
}

std::unique_ptr<TSectionBase> TPage::CreateClone(TSectionList* Document) const
{
    return std::make_unique<TPage>(Document, *this);
}

// ---------------------------------------------------------------------------------------------
// Horizontal rules

THorzLine::THorzLine(TSectionList* Document, const TAttributeList* Attributes, TProperties& Props)
    : TPlacedItem(Document)
{
    if (Attributes) {
        for (const auto& a : *Attributes) {
            switch (a->Which) {
            case Symb::SizeAttr:
                // Sizes outside 1 to 20 are ignored, leaving the default height.
                if (a->Value >= 1 && a->Value <= 20)
                    RuleHeight = a->Value;
                break;
            case Symb::WidthAttr:
                // A percentage width counts only up to 100. Widths are assigned only when no style
                // has set one, so style rules win.
                if (a->Value > 0) {
                    if (a->Text.find('%') != std::string::npos) {
                        if (a->Value <= 100)
                            Props.AssignIfUnset(piWidth, IntToStr(a->Value) + "%");
                    } else {
                        Props.AssignIfUnset(piWidth, int32_t(a->Value));
                    }
                }
                break;
            case Symb::ColorAttr: {
                TColor c = 0;
                // A parsed colour sets both the rule and, if unset, the colour property.
                if (ParseHtmlColor(a->Text, false, c)) {
                    RuleColor = c;
                    Props.AssignIfUnset(piColor, int32_t(c));
                }
                break;
            }
            case Symb::AlignAttr: {
                const std::string v = LowerCase(a->Text);
                // The attribute recognises only left (1) and right (3); align="center" leaves the
                // default.
                if (v == "left")
                    RuleAlign = 1;
                else if (v == "right")
                    RuleAlign = 3;
                break;
            }
            case Symb::NoShadeAttr: NoShade = true; break;
            default: break;
            }
        }
    }
    // The rule height becomes the height property unless a style set one.
    Props.AssignIfUnset(piHeight, int32_t(RuleHeight));
    // A styled colour replaces one from the attribute.
    if (const TColor c = Props.GetStyledColor(); c != NoColor)
        RuleColor = c;
    // The style's text-align is applied after the attributes and overrides them; it also
    // recognises center (2).
    if (Props.PropSet[piTextAlign] && Props.Props[piTextAlign].IsText()) {
        const std::string& v = Props.Props[piTextAlign].AsText();
        if (v == "left")
            RuleAlign = 1;
        else if (v == "right")
            RuleAlign = 3;
        else if (v == "center")
            RuleAlign = 2;
    }
}

THorzLine::THorzLine(TSectionList* Document, const THorzLine& Source)
    : TPlacedItem(Document, Source),
      RuleHeight(Source.RuleHeight),
      RuleColor(Source.RuleColor),
      RuleAlign(Source.RuleAlign),
      NoShade(Source.NoShade)
{}

std::unique_ptr<TSectionBase> THorzLine::CreateClone(TSectionList* Document) const
{
    return std::make_unique<THorzLine>(Document, *this);
}

// ---------------------------------------------------------------------------------------------
// The document root

TSectionList::TSectionList(TFontMeasurer* Measurer) : TCell(this), FMeasurer(Measurer) {}

TSectionList::~TSectionList() { Clear(); }

std::unique_ptr<TSectionList> TSectionList::CreateClone(const TSectionList& Source)
{
    // The copy shares the measurer, settings, host and handlers of the source. IsCopy tells Clear
    // not to notify the host.
    auto r = std::make_unique<TSectionList>(Source.FMeasurer);
    r->IsCopy = true;
    r->Styles.Context = Source.Styles.Context;
    r->PrintTableBackground = Source.PrintTableBackground;
    r->ShowImages = Source.ShowImages;
    r->ShowDummyCaret = Source.ShowDummyCaret;
    r->LinksActive = Source.LinksActive;
    r->ScrollY = Source.ScrollY;
    r->SelStart = Source.SelStart;
    r->SelEnd = Source.SelEnd;
    r->MarginWidth = Source.MarginWidth;
    r->MarginHeight = Source.MarginHeight;
    r->Background = Source.Background;
    r->TheOwner = Source.TheOwner;
    r->Host = Source.Host;
    r->OnFormSubmit = Source.OnFormSubmit;
    r->OnObjectClick = Source.OnObjectClick;
    r->OnControlEnter = Source.OnControlEnter;
    r->OnPanelCreate = Source.OnPanelCreate;
    r->OnPanelDestroy = Source.OnPanelDestroy;
    r->OnBitmapRequest = Source.OnBitmapRequest;
    r->OnImageRequest = Source.OnImageRequest;
    r->OnScript = Source.OnScript;
    // Content is cloned last, after all settings, into the new document's records.
    Source.CloneInto(*r);
    return r;
}

void TSectionList::Clear()
{
    // The link list first, so that freeing the items does not search it.
    for (TFontObj* run : LinkList)
        run->Listed = false;
    LinkList.clear();
    // Items are removed from the end, where RemoveItem's backward search finds them at once.
    while (Count() > 0)
        RemoveItem(Items(Count() - 1));
    IDNameList.Clear();
    MapList.Clear();
    FBoxes.clear();
    FResolved.clear();
    FLastResolved = {};
    // Font records go after the sections, whose runs pointed at them.
    FFonts.Clear();
    // The sections went first: image inputs and panels referred to their controls and windows.
    CurrentForm = nullptr;
    FormControls.clear();
    FormList.Clear();
    Panels.clear();
    // ClearCount rises on each clear.
    ++ClearCount;
    Background = NoColor;
    BackgroundImage.clear();
    LayoutMessages.clear();
    FirstBaseline = nullptr;
    // An indent manager the root kept is emptied, not freed.
    if (IndentManager* own = KeptIndent())
        own->Clear();
    RangesChanged();
    FKeptBlocks.clear();
    FKeptCount = 0;
    FCellColorCount = 0; // no cell is left to number its colour
    NoBreak = false;
    SubSuper = 0;
    SelStart = SelEnd = 0;
    HoverLink = nullptr;
    HoverImage = nullptr;
    PositionList.clear();
    ScrollChanged = false;
    if (Host && !IsCopy) // a print copy borrows the viewer's host: its timer and paint lists stay
        Host->DocumentCleared();
}

void TSectionList::SetDefaults(std::string_view FontName, std::string_view APreFontName, int AMarginWidth,
                               int AMarginHeight, uint8_t Charset, bool UnderlineLinks, bool HoverLinksActive,
                               TColor ABackground, TColor AHoverColor, TColor AVisitedColor, TColor ALinkColor,
                               TColor FontColor, double FontSize)
{
    MarginWidth = AMarginWidth;
    MarginHeight = AMarginHeight;
    // The preformatted font name is cut to PreFontNameMax characters.
    PreFontName = std::string(APreFontName.substr(0, PreFontNameMax));
    LinkColor = ALinkColor;
    VisitedColor = AVisitedColor;
    HoverColor = AHoverColor;
    LinksActive = HoverLinksActive;
    DefFontSize = FontSize;
    Styles.Initialize(FontName, PreFontName, MarginWidth, MarginHeight, Charset, UnderlineLinks, HoverColor,
                      VisitedColor, LinkColor, FontColor, FontSize);
    RangesChanged();
    // The background is set last, so OnBackgroundChange runs with all other defaults in place.
    SetBackgroundColor(ABackground);
}

void TSectionList::SetBackgroundColor(TColor C)
{
    Background = C;
    if (OnBackgroundChange)
        OnBackgroundChange(TheOwner);
}
void TSectionList::SetBackgroundImage(const std::string& Name) { BackgroundImage = Name; }

TFontMetrics TSectionList::Measure(const TFontInfo& Font)
{
    // Each lookup is a linear search over at most 64 entries.
    for (const auto& [f, m] : FMetricsCache)
        if (f == Font)
            return m;
    // A document without a measurer uses the built-in metrics from the em height.
    const TFontMetrics m = FMeasurer ? FMeasurer->Measure(Font) : DefaultMetrics(Styles.Context, Font);
    // A small most-recent cache: documents use few fonts.
    if (FMetricsCache.size() >= 64)
        FMetricsCache.erase(FMetricsCache.begin());
    FMetricsCache.emplace_back(Font, m);
    return m;
}

TSharedBox TSectionList::ShareBox(TBoxVariants&& Values)
{
    // Equal box values share one record, and the existing record is returned.
    if (auto it = FBoxes.find(Values); it != FBoxes.end())
        return *it;
    return *FBoxes.insert(TSharedBox(std::move(Values))).first;
}

TShared<TResolvedBox> TSectionList::ShareResolved(const TResolvedBox& Box)
{
    // Neighbouring blocks mostly resolve alike (a block stores its box before and after its widths are
    // resolved): the last two records first.
    for (const TShared<TResolvedBox>* last : FLastResolved)
        if (last && **last == Box)
            return *last;
    auto it = FResolved.find(Box);
    if (it == FResolved.end()) {
        // When the set reaches the sweep size, records held only by the set are dropped. The two
        // recent pointers are cleared, since they may point at dropped records. The next sweep is
        // set at twice the survivors, but not below 256: 300 survivors give 600, and 50 give 256.
        if (FResolved.size() >= FResolvedSweepAt) {
            std::erase_if(FResolved, [](const TShared<TResolvedBox>& R) { return R.Sole(); });
            FLastResolved = {};
            FResolvedSweepAt = std::max<std::size_t>(256, 2 * FResolved.size());
        }
        it = FResolved.insert(TShared<TResolvedBox>(TResolvedBox(Box))).first;
    }
    // The two most recent records are kept for the fast check at the top.
    FLastResolved[1] = FLastResolved[0];
    FLastResolved[0] = &*it;
    return *it;
}

std::unique_ptr<IndentManager> TSectionList::LendIndent()
{
    // Returned managers are reused before new ones are made.
    if (FSpareIndents.empty())
        return std::make_unique<IndentManager>();
    std::unique_ptr<IndentManager> r = std::move(FSpareIndents.back());
    FSpareIndents.pop_back();
    return r;
}

void TSectionList::ReturnIndent(std::unique_ptr<IndentManager> Manager) { FSpareIndents.push_back(std::move(Manager)); }

void TSectionList::AddLink(TFontObj* Run)
{
    // The Listed flag keeps a run on the list at most once.
    if (Run->Listed)
        return;
    Run->Listed = true;
    LinkList.push_back(Run);
}

void TSectionList::MoveLinks(const TFontObj* From, TFontObj* To, std::size_t Count, std::size_t Listed) noexcept
{
    // The old block is compared as addresses: its runs are gone, only where they were matters.
    const auto first = reinterpret_cast<uintptr_t>(From);
    const uintptr_t bytes = Count * sizeof(TFontObj);
    // The scan runs from the end and stops once every listed run is re-pointed. LinkMoveWork
    // counts the entries visited.
    for (auto it = LinkList.rbegin(); it != LinkList.rend() && Listed > 0; ++it) {
        ++LinkMoveWork;
        const uintptr_t offset = reinterpret_cast<uintptr_t>(*it) - first;
        // For example, with runs of 16 bytes, an old block at 1000 and 3 runs (48 bytes), an entry
        // at 1032 has offset 32 and becomes To + 2.
        if (offset < bytes) {
            *it = To + offset / sizeof(TFontObj);
            --Listed;
        }
    }
}

void TSectionList::RemoveLink(TFontObj* Run)
{
    if (!Run->Listed)
        return;
    Run->Listed = false;
    // Runs leave from the section being built, at the end of the list.
    for (auto it = LinkList.rbegin(); it != LinkList.rend(); ++it)
        if (*it == Run) {
            // std::next(it).base() is the forward iterator at *it.
            LinkList.erase(std::next(it).base());
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Dump

namespace {

std::string QuoteText(const std::string& S)
{
    std::string r = "\"";
    for (char c : S) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, byte 160, quotes and braces are written as {n}, so the quoted text
        // reads back without ambiguity.
        if (u < 32 || u == 160 || c == '"' || c == '{')
            r += "{" + IntToStr(u) + "}";
        else
            r += c;
    }
    return r + "\"";
}

std::string DescribeFont(const TFontInfo& F)
{
    std::string r = F.Name + " " + IntToStr(F.Size);
    if (F.Bold)
        r += " b";
    if (F.Italic)
        r += " i";
    if (F.Underline)
        r += " u";
    if (F.StrikeOut)
        r += " s";
    // A colour is shown only when set: a foreground colour other than 0, and a background colour
    // other than NoColor.
    if (F.Color != 0)
        r += " #" + IntToHex(static_cast<uint32_t>(F.Color), 6);
    if (F.BGColor != NoColor)
        r += " bg#" + IntToHex(static_cast<uint32_t>(F.BGColor), 6);
    return r;
}

void Dump(const TCellBasic& Cell, int Depth, std::string& Out)
{
    const std::string ind(static_cast<std::size_t>(Depth) * 2, ' ');
    for (const auto& item : Cell) {
        const TSectionBase* it = item.get();
        // Preformatted sections are sections too, so they are told apart inside this branch.
        if (auto* s = dynamic_cast<const TSection*>(it)) {
            Out += ind + (dynamic_cast<const TPreFormated*>(s) ? "pre " : "text ") + QuoteText(s->Chars);
            if (s->Justify != TLineJustification::jLeft)
                Out += s->Justify == TLineJustification::jCenter ? " center" : " right";
            if (s->ClearKind)
                Out += " clear=" + IntToStr(s->ClearKind);
            Out += "\n";
            // One line is written per run: its start position, its font, and its link and script
            // state.
            for (const auto& f : s->Fonts) {
                Out += ind + "  @" + IntToStr(f->Pos) + " " + DescribeFont(f->NormalFont());
                if (!f->UrlTarget().Url.empty())
                    Out += " link=" + f->UrlTarget().Url;
                if (f->SScript)
                    Out += f->SScript == 1 ? " sub" : " sup";
                Out += "\n";
            }
        } else if (auto* h = dynamic_cast<const THorzLine*>(it)) {
            Out += ind + "rule h=" + IntToStr(h->RuleHeight) + " align=" + IntToStr(h->RuleAlign) +
                   (h->NoShade ? " noshade" : "") + "\n";
        } else if (dynamic_cast<const TPage*>(it)) {
            Out += ind + "page\n";
        } else if (auto* b = dynamic_cast<const TBlock*>(it)) {
            Out += ind;
            if (auto* li = dynamic_cast<const TBlockLI*>(b))
                Out += "li type=" + IntToStr(li->ListType) + " style=" + IntToStr(li->ListStyle) +
                       " n=" + IntToStr(li->ListNumber());
            else if (dynamic_cast<const TBodyBlock*>(b))
                Out += "body";
            else if (dynamic_cast<const THRBlock*>(b))
                Out += "hr-block";
            else
                Out += "block " + std::string(b->MyCell()->OwnerTag());
            // Table blocks are also blocks, so they get the block line plus " centered" when set.
            if (auto* tb = dynamic_cast<const TTableBlock*>(b); tb && tb->Centered)
                Out += " centered";
            if (b->ListIndent)
                Out += " markers";
            if (b->FloatKind)
                Out += " float=" + IntToStr(b->FloatKind);
            if (b->ClearKind)
                Out += " clear=" + IntToStr(b->ClearKind);
            if (b->Positioning)
                Out += " pos=" + IntToStr(b->Positioning);
            Out += "\n";
            // A block's own cell is dumped one level deeper.
            Dump(*b->MyCell(), Depth + 1, Out);
        } else if (auto* t = dynamic_cast<const ThtmlTable*>(it)) {
            Out += ind + "table rows=" + IntToStr(static_cast<int>(t->Rows.size())) + "\n";
            auto cell = [&](const char* Kind, const TCellObj& C) {
                Out += ind + "    " + Kind + " valign=" + IntToStr(C.VAlign());
                // A percentage width is printed over 1000.
                if (C.SpecWd())
                    Out += " width=" + IntToStr(C.SpecWd()) + (C.SpecWdPercent() ? "/1000" : "");
                Out += "\n";
                // Placeholder cells print their line but no content. Empty slots in a row print
                // nothing.
                if (!C.IsPlaceholder())
                    Dump(*C.Cell, Depth + 3, Out);
            };
            if (t->Caption && !t->Caption->Empty()) {
                Out += ind + "  caption " + (t->TopCaption ? "top" : "bottom") + "\n";
                Dump(*t->Caption->Cell, Depth + 2, Out);
            }
            for (const auto& row : t->Rows) {
                Out += ind + "  row\n";
                for (const auto& c : row->Cells)
                    if (c)
                        cell("cell", *c);
            }
        } else {
            Out += ind + "item\n";
        }
    }
}

} // namespace

std::string DumpDocument(const TCellBasic& Cell)
{
    // The dump starts at depth 0 and indents two spaces per level.
    std::string out;
    Dump(Cell, 0, out);
    return out;
}
