// Small shared types of the HTML viewer: owning lists, anchors, links and the link records of runs,
// memory blocks, number helpers, file-URL conversion and the viewer's module state.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Colors.h"
#include "platform/core/Object.h"
#include "platform/core/PasString.h"

// ---------------------------------------------------------------------------------------------
// Module state of the viewer. One instance for the program; tests set ColorBits, the PPI and the
// palette directly, the visual start-up code fills them from the screen.
struct THtmlModule {
    int ColorBits = 24;             // display colour class: 4, 8 or 24
    std::vector<TColor> ThePalette; // the halftone palette ($00BBGGRR entries); empty unless ColorBits is 8
    int ScreenPPI = 96;             // screen pixels per inch, for unit conversion
    int32_t NextLinkID = 10;        // link counter of TUrlTarget::Assign, grows for the life of the program
};

THtmlModule& HtmlModule() noexcept;

// ---------------------------------------------------------------------------------------------
// Small routines.

namespace html {

// Reads a decimal number at the start of S: optional sign, digits with at most one '.', at least one
// digit, and (only when AllowExponent) an exponent 'e'/'E' with optional sign and digits. No blanks,
// no hexadecimal, no "inf"/"nan", no locale. Returns the count of characters used (0: no number).
// Magnitudes beyond the double range give +-infinity.
std::size_t ReadDecimal(std::string_view S, bool AllowExponent, double& Value) noexcept;

// True when the whole of S is one decimal number (exponent allowed).
bool TextToReal(std::string_view S, double& Value) noexcept;

// True when the whole of S is one signed decimal integer (no blanks, no '.'); magnitudes of 2^40 and more
// give 2^40 (or its negative), far outside the 32-bit range.
bool TextToInteger(std::string_view S, int64_t& Value) noexcept;

// Rounds to the nearest integer, halves to even, saturating at the 32-bit range; NaN gives 0.
int32_t RoundToInt(double X) noexcept;

} // namespace html

// ---------------------------------------------------------------------------------------------
// A list that owns its items: Clear and destruction free every item.
template <class T>
class TFreeList {
public:
    TFreeList() = default;
    TFreeList(const TFreeList&) = delete;
    TFreeList& operator=(const TFreeList&) = delete;
    ~TFreeList() = default; // not virtual: the lists are members, never freed through this base

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    T* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    T* operator[](int Index) const { return Items(Index); }
    T* Add(std::unique_ptr<T> Item)
    {
        FItems.push_back(std::move(Item));
        return FItems.back().get();
    }
    void Clear() { FItems.clear(); }

    auto begin() const noexcept { return FItems.begin(); }
    auto end() const noexcept { return FItems.end(); }

protected:
    std::vector<std::unique_ptr<T>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Anchors.

// Anything an anchor name can point at.
class TIDObject : public TObject {
public:
    // The document y (pixels) to scroll to.
    virtual int AnchorY() = 0;
};

// What an anchor made from a source position needs of the document: the y of the document character
// that stems from a source position. False when the document cannot place it.
class TAnchorDocument {
public:
    virtual ~TAnchorDocument() = default;
    virtual bool SourcePosToY(int32_t SourcePos, int& Y) = 0;
};

// An anchor given by a source position (ID attributes).
class TChPosObj : public TIDObject {
public:
    TChPosObj(int32_t ChPos, TAnchorDocument* Owner) noexcept : ChPos(ChPos), Owner(Owner) {}
    int AnchorY() override;

    int32_t ChPos;
    TAnchorDocument* Owner;
};

// Anchor name -> object, names compared ignoring case. The last anchor of a name wins. Objects made
// by AddChPosObject are owned by the list; objects given to AddObject belong to the document.
class TIDNameList {
public:
    explicit TIDNameList(TAnchorDocument* Owner = nullptr) noexcept : Owner(Owner) {}
    TIDNameList(const TIDNameList&) = delete;
    TIDNameList& operator=(const TIDNameList&) = delete;

    void Clear() noexcept { FEntries.clear(); }
    // Adds Name -> Obj (not owned); an existing entry of the name is replaced (and freed when owned).
    void AddObject(std::string_view Name, TIDObject* Obj);
    // Adds Name -> a new TChPosObj (Pos, Owner), owned by the list.
    void AddChPosObject(std::string_view Name, int32_t Pos);
    // The object of Name, or nullptr.
    TIDObject* Find(std::string_view Name) const;
    int Count() const noexcept { return static_cast<int>(FEntries.size()); }

    TAnchorDocument* Owner;

private:
    struct CaseLess {
        using is_transparent = void;
        bool operator()(std::string_view A, std::string_view B) const noexcept;
    };
    struct Entry {
        TIDObject* Obj = nullptr;
        std::unique_ptr<TIDObject> Owned;
    };
    std::map<std::string, Entry, CaseLess> FEntries;
};

// ---------------------------------------------------------------------------------------------
// A link: URL, target frame and a link number shared by the pieces of one link across font runs.
class TUrlTarget {
public:
    // Sets both texts and takes the next number of the module's link counter.
    void Assign(std::string_view Url, std::string_view Target);
    void Copy(const TUrlTarget& Other);
    void Clear();

    std::string Url;
    std::string Target;
    int32_t ID = 0;
};

struct TFontRecord;

// The link of a run with its normal font and the fonts it shows while hovered and once visited (records
// of the run's document; nil: the normal font). Neighbouring runs of one link with the same fonts share
// one. The
// count of users fills the gap after the link's number. Targets (few links name one, and those few
// name the same few frames) are held once for the whole process.
class TRunLink {
public:
    TRunLink(const TUrlTarget& Link, const TFontRecord* ANormal, const TFontRecord* AHover,
             const TFontRecord* AVisited);
    // Other's link with other fonts.
    TRunLink(const TRunLink& Other, const TFontRecord* ANormal, const TFontRecord* AHover, const TFontRecord* AVisited);
    TRunLink(const TRunLink&) = delete;
    TRunLink& operator=(const TRunLink&) = delete;
    ~TRunLink();

    // True when Link is this record's link (number and both texts).
    bool Names(const TUrlTarget& Link) const noexcept
    {
        return ID == Link.ID && Url == Link.Url && Target() == Link.Target;
    }
    const std::string& Target() const noexcept;
    // The link as a whole (a copy).
    TUrlTarget UrlTarget() const;

    std::string Url;
    int32_t ID = 0;
    mutable std::atomic<uint32_t> Users{0}; // the runs that hold it
    const TFontRecord* Normal = nullptr;    // never nil
    const TFontRecord* Hover = nullptr;
    const TFontRecord* Visited = nullptr;

    // The empty text of a link that has none.
    static const std::string& NoText() noexcept;
    // The number of targets held now (for tests).
    static std::size_t HeldTargetCount();
    struct THeldTarget;

private:
    static const THeldTarget* Hold(std::string_view Target);
    const THeldTarget* FTarget = nullptr; // nil: no target
};

// ---------------------------------------------------------------------------------------------
// Large memory blocks. Blocks from GlobalThreshold bytes on are "global" blocks (movable global memory
// on the original platform; here both kinds come from the heap, the flag records the choice).
class AllocRec {
public:
    static constexpr std::size_t GlobalThreshold = 65280;

    explicit AllocRec(std::size_t Size); // raises EAbort when the memory cannot be had
    AllocRec(const AllocRec&) = delete;
    AllocRec& operator=(const AllocRec&) = delete;
    ~AllocRec();

    void* Ptr = nullptr;
    std::size_t Size = 0;
    bool Global = false;
};

std::unique_ptr<AllocRec> MakeAllocRec(std::size_t Size);

// Appends Len characters of Text (fewer when Text is shorter) and CR LF to a copy buffer.
void WriteTextLine(std::string& Sink, std::string_view Text, int Len);

// ---------------------------------------------------------------------------------------------
// File references in URL form.

// True when every byte above 127 belongs to a well-formed UTF-8 sequence. Words of the code page's
// upper half are not: its letters (192-255) are lead bytes that two letters in a row never complete.
bool IsUtf8(std::string_view s);

// Local file names are POSIX paths here; the drive-letter form ("C:\dir\page.html") is kept for
// documents and tests that use it.
enum class TPathStyle { Posix, Windows };
constexpr TPathStyle LocalPathStyle = TPathStyle::Posix;

// %xx escapes decoded; when the text holds '/', a "file:" prefix is removed: Windows style removes
// "file:///" (or "file://") and turns '|' into ':' and '/' into '\'; POSIX style removes "file://"
// (so "file:///home/a.html" keeps its root "/") and keeps the separators. POSIX names on disk are
// UTF-8: a name in the code page (a page's own text) comes back as UTF-8; one that is UTF-8 already
// (escaped that way, or a name from the disk) stays as it is.
std::string HTMLPathToLocal(std::string_view Path, TPathStyle Style = LocalPathStyle);
// The steps HTMLPathToLocal's decoding has taken on this thread so far (a character copied or an escape
// decoded each): tests compare it between lengths of path.
std::uint64_t PathDecodeWork() noexcept;
// HTMLPathToLocal, with Root put in front when the result starts with a single separator (a path from
// the server root).
std::string HTMLPathToLocalWithRoot(std::string_view Path, std::string_view Root, TPathStyle Style = LocalPathStyle);
// True for a local name that needs no folder in front: a drive ("C:") or UNC name ("\\server") in
// Windows style, a name starting with '/' in POSIX style.
bool IsCompleteLocalPath(std::string_view Path, TPathStyle Style = LocalPathStyle);
