// The multi highlighter: a default highlighter for ordinary text and, per scheme, a highlighter for the
// regions that open at a match of the scheme's start expression and close at a match of its end expression.
// The matches are tokens of their own in the "Marker" attribute; the open scheme travels in the range value.
#pragma once

#include "editor/highlight/ybHighlighter.h"
#include "editor/highlight/ybLineStateScan.h"
#include "editor/regex/ByteFinder.h"
#include "editor/regex/SmallRegex.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TgmSchemes;
class TtavGeneralSyn;
class TwmMultiSyn;

// One region kind: its start and end expressions and the highlighter of its text (not owned).
class TgmScheme : public TPersistent {
public:
    explicit TgmScheme(TgmSchemes* Collection = nullptr) : collection_(Collection) {}

    const std::string& StartExpr() const noexcept { return startExpr_; }
    void SetStartExpr(const std::string& Value)
    {
        startExpr_ = Value;
        Changed();
    }
    const std::string& EndExpr() const noexcept { return endExpr_; }
    void SetEndExpr(const std::string& Value)
    {
        endExpr_ = Value;
        Changed();
    }
    TybCustomHighLighter* Highlighter() const noexcept { return highlighter_; }
    void SetHighlighter(TybCustomHighLighter* Value);
    // The scheme's number: its place in its collection (-1 outside one).
    int Index() const noexcept;

    // Copies another scheme's expressions and highlighter.
    void Assign(const TPersistent& Source) override;

private:
    friend class TgmSchemes;
    friend class TwmMultiSyn;
    // Tells the owning highlighter that what its lines scan by changed.
    void Changed() noexcept;
    TgmSchemes* collection_;
    std::string startExpr_;
    std::string endExpr_;
    TybCustomHighLighter* highlighter_ = nullptr;
};

// The schemes of one multi highlighter; a scheme's index is its number.
class TgmSchemes : public TPersistent {
public:
    explicit TgmSchemes(TwmMultiSyn* Owner = nullptr) : owner_(Owner) {}
    TgmSchemes(const TgmSchemes&) = delete;
    TgmSchemes& operator=(const TgmSchemes&) = delete;

    TwmMultiSyn* Owner() const noexcept { return owner_; }
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    // Raises EListError for an index outside the collection.
    TgmScheme* Items(int Index) const;
    TgmScheme* operator[](int Index) const { return Items(Index); }
    // Without the index check.
    TgmScheme* At(int Index) const noexcept { return items_[static_cast<std::size_t>(Index)].get(); }
    TgmScheme* Add();
    void Delete(int Index);
    void Clear() noexcept;
    int IndexOf(const TgmScheme* Scheme) const noexcept;

    // From another collection: as many schemes, each a copy of the one at its place.
    void Assign(const TPersistent& Source) override;

private:
    TwmMultiSyn* owner_;
    std::vector<std::unique_ptr<TgmScheme>> items_;
};

// One match of a start or end expression in the current line.
struct TgmMarker {
    int Scheme = 0;   // the scheme whose expression matched
    int Target = -1;  // the scheme a start marker opens; -1 for an end marker
    int Position = 1; // 1-based place of the match in the line
    int Length = 0;   // may be 0
    std::string Text; // the matched characters
};

class TwmMultiSyn : public TybCustomHighLighter, public TybLineStateScan {
public:
    // The matcher steps all searches of one expression in one line may take, besides 32 per character.
    static constexpr long long kLineSteps = 1'000'000;

    explicit TwmMultiSyn(TComponent* AOwner = nullptr);
    ~TwmMultiSyn() override;

    TgmSchemes& Schemes() noexcept { return schemes_; }
    const TgmSchemes& Schemes() const noexcept { return schemes_; }
    void SetSchemes(const TgmSchemes& Value) { schemes_.Assign(Value); }
    TybCustomHighLighter* DefaultHighlighter() const noexcept { return default_; }
    void SetDefaultHighlighter(TybCustomHighLighter* Value);
    // The scheme whose region is open (-1: the default highlighter's text).
    int CurrentScheme() const noexcept { return scheme_; }
    // The "Marker" attribute of the start and end matches.
    TybHighLightAttributes* MarkerAttri;

    // Compiles every non-empty start and end expression and raises the first error as Exception, naming
    // the scheme's number and which expression failed, for the loader of highlighter files to report. While
    // scanning, an expression that does not compile finds nothing and raises nothing.
    void CheckSchemes() const;

    // The markers of the current line, sorted by position.
    const std::vector<TgmMarker>& Markers() const noexcept { return markers_; }
    // The marker that is the current token, or nullptr.
    const TgmMarker* CurrentMarker() const noexcept
    {
        return current_ >= 0 ? &markers_[static_cast<std::size_t>(current_)] : nullptr;
    }

    // --- The highlighter contract (the export operations are not implemented) ---
    TybHighLightAttributes* GetDefaultAttribute(int Index) override;
    std::string GetLanguageName() override;
    bool GetEol() override;
    TybRange GetRange() override;
    std::string GetToken() override;
    int GetTokenLen() override;
    TybHighLightAttributes* GetTokenAttribute() override;
    int GetTokenKind() override;
    int GetTokenPos() override;
    void Next() override;
    void SetLine(const std::string& Text, int LineIndex) override;
    // Scans Text in place (no copy of the line).
    void SetLineView(std::string_view Text, int LineIndex, bool Rest) override;
    void SetRange(TybRange Value) override;
    void ResetRange() override;
    // The markers as SetLineView finds them (without their text), and each piece between them scanned by
    // its highlighter's state scan when that is a general highlighter; otherwise the token scan.
    TybRange ScanLineState(TybRange Start, std::string_view Text, int LineIndex) override;
    // Kept points when every highlighter is a general one and the line holds no NUL: the searches of
    // each expression are kept with how far each read, so that an edit searches again only where a search
    // read the changed bytes, and the walk over the pieces keeps its states (the open scheme, the states
    // of the highlighters the line has decided) every so many kilobytes.
    std::unique_ptr<TybKeptLine> KeepLine(TybRange Start, std::string_view Text, int LineIndex) override;
    // Searches lines lying one after another as one text for places where a marker may start (its first
    // characters in the sets its expression says); the lines before the first that holds a marker that
    // switches go to the state scan of the highlighter active at their start as one run, that line to
    // ScanLineState's walk.
    void ScanLineStates(TybRange Start, const std::string_view* Lines, std::size_t Count, int FirstIndex,
                        TybRange* Ends) override;
    // A multi highlighter with copies of these schemes and of the highlighters they run (owned by it, one
    // copy of each highlighter however many schemes share it); nullptr when one of them cannot be copied.
    std::unique_ptr<TybCustomHighLighter> ScanCopy() override;
    // The default highlighter's states and, for each scheme with a highlighter, that highlighter's states
    // with the scheme open; false when one of these highlighters cannot list its states in 16 bits.
    bool StartStates(std::vector<TybRange>& States) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TgmScheme;
    friend class TgmSchemes;
    friend class TMultiKeptLine;

    // A compiled expression, compiled again only when its text changes.
    struct Program {
        std::string source;
        bool compiled = false; // source compiled to a program (false: empty or broken)
        TSmallRegex engine;
    };

    void Watch(TybCustomHighLighter* Highlighter);
    // Something the lines scan by changed: a scheme, an expression or a highlighter.
    void SchemesChanged() noexcept { ++schemesVersion_; }
    // Brings the state scan's plan up to date with the schemes.
    void PlanStateScan();
    // The scheme's highlighter when Scheme names a scheme that has one; otherwise nullptr.
    TybCustomHighLighter* SchemeHighlighter(int Scheme) const noexcept
    {
        return Scheme >= 0 && Scheme < schemes_.Count() ? schemes_.At(Scheme)->Highlighter() : nullptr;
    }
    TybCustomHighLighter* Active() const noexcept { return active_; }
    // Finds the active highlighter again after the scheme or a highlighter changed.
    void Refresh() noexcept
    {
        TybCustomHighLighter* h = SchemeHighlighter(scheme_);
        active_ = h != nullptr ? h : default_;
    }
    // The scheme a range names: -1 when it names none that has a highlighter.
    int SchemeOf(TybRange Range) const noexcept
    {
        const int scheme = static_cast<int>(static_cast<std::uint32_t>(Range) >> 16) - 1;
        return SchemeHighlighter(scheme) != nullptr ? scheme : -1;
    }
    // Whether Marker changes the open scheme.
    bool Switches(const TgmMarker& Marker) const noexcept;
    // The engine of Expr, compiled when its text changed; nullptr when it finds nothing.
    TSmallRegex* ProgramFor(std::vector<std::unique_ptr<Program>>& Cache, std::size_t Index, const std::string& Expr);
    // The matches of Engine in line_ appended to markers_, with their text when WithText.
    void FindMarkers(TSmallRegex& Engine, int Scheme, int Target, bool WithText);
    // Every scheme's markers of line_ into markers_, sorted by position.
    void CollectMarkers(bool WithText);
    // The state scan of a highlighter the multi highlighter may hand pieces to (nullptr: none).
    TybLineStateScan* StateScanOf(TybCustomHighLighter* Highlighter);
    // The markers of Text that switch, as WalkPieces takes them from scheme Scheme on among the markers
    // CollectMarkers(false) finds, into switches_, Text read in place and its first place where a marker
    // may start at From: each expression's searches made as attempts at the places the leading sets give
    // (found by Leads, a walk over a text of Size bytes in which Text starts at Offset), each search's place
    // after the match before. Next receives the walk's first place at or past Text's end (Size when none),
    // found by the same search that passed the line's last place.
    // False (switches_ and Next undefined) when the line holds a NUL, an attempt raised, or one expression's
    // attempts took more steps than a search surely has: then the searches themselves decide.
    // NulFree says the caller knows Text holds no NUL.
    bool QuickSwitches(std::string_view Text, std::size_t From, TLeadFinder::Walk& Leads, int Offset, int Size,
                       int& Next, int Scheme, bool NulFree);
    // ScanLineState's walk over the pieces of Text between the markers in switches_, from state Start; with
    // Done, the piece before the first marker was scanned already and Start is the state after it.
    TybRange WalkSwitches(TybRange Start, std::string_view Text, int LineIndex, std::size_t Done = 0);
    // ScanLineState's walk over the pieces of Text between the markers in markers_, from state Start.
    TybRange WalkPieces(TybRange Start, std::string_view Text, int LineIndex);
    // The state of a highlighter a line enters for the first time, neutral, kept in knownStates_.
    [[gnu::noinline]] TybRange& NewKnownState(TybCustomHighLighter* Highlighter);
    // The state the walk over a line keeps for Highlighter (neutral when the line enters it first).
    TybRange& KnownState(TybCustomHighLighter* Highlighter)
    {
        for (auto& known : knownStates_)
            if (known.first == Highlighter)
                return known.second;
        return NewKnownState(Highlighter);
    }
    // A line's end state: State, the open scheme's highlighter's, with the scheme in the high word.
    TybRange WithOpenScheme(TybRange State) const noexcept
    {
        return SchemeHighlighter(scheme_) != nullptr
                   ? static_cast<TybRange>((static_cast<std::uint32_t>(scheme_ + 1) << 16) |
                                           (static_cast<std::uint32_t>(State) & 0xFFFFu))
                   : State;
    }
    // The index of the first marker from nextMarker_ on that switches (the count when none).
    std::size_t FirstSwitching();
    // Switches to the scheme a marker names.
    void Enter(int Scheme);

    TgmSchemes schemes_;
    TybCustomHighLighter* default_ = nullptr;
    int scheme_ = -1;
    TybCustomHighLighter* active_ = nullptr; // the scheme's highlighter, or the default one

    std::string text_;      // the line of SetLine (empty after SetLineView)
    std::string_view line_; // the line being scanned: text_, or the caller's text
    int lineIndex_ = 0;
    std::size_t offset_ = 0;                     // characters of the line already consumed
    std::size_t pieceStart_ = 0;                 // where the current piece token's scan started
    std::size_t pieceEnd_ = 0;                   // where the current piece ends
    TybCustomHighLighter* pieceOwner_ = nullptr; // the highlighter that scans the current piece
    std::vector<TgmMarker> markers_;
    std::size_t nextMarker_ = 0; // markers before it are behind the scan
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t switchAt_ = kUnknown; // FirstSwitching for the open scheme, once found
    int current_ = -1;                // index of the marker that is the current token
    // The highlighters whose state this line's scan has decided: the one active at the line start and
    // those entered since. Any other one entered at a marker starts neutral, so a line scans the same
    // whatever was scanned before it.
    std::vector<TybCustomHighLighter*> known_;

    // StateScanOf's answers, forgotten whenever a highlighter is set or goes.
    std::vector<std::pair<TybCustomHighLighter*, TybLineStateScan*>> stateScans_;
    // The plan of ScanLineState, made for one version of the schemes: whether every highlighter scans
    // states piece by piece, and whether some expression's matches may start with any byte (it has no
    // required first character, or is anchored).
    std::uint64_t schemesVersion_ = 0;
    std::uint64_t planVersion_ = ~std::uint64_t{0};
    bool planByPieces_ = false;
    bool planAnyStart_ = false;
    // The expressions searched for, in CollectMarkers' order, and the leading sets every match of one of
    // them starts with.
    struct PlanEngine {
        TSmallRegex* engine;
        std::uint8_t first; // its required first character
        int scheme;
        int target;
        // How many leading characters of a match its leading sets know, and by byte the places among
        // them (bit d for d characters in, from 1) where it may stand.
        std::size_t leads;
        std::array<std::uint8_t, 256> follow;
    };
    std::vector<PlanEngine> planEngines_;
    // By a place's first bytes, the expressions to try there: bit e of planPick_[d][b] says byte b may stand
    // d characters in for planEngines_[e] (set past its leading sets). Only for up to 64 expressions.
    bool planPicks_ = false;
    std::array<std::array<std::uint64_t, 256>, TSmallRegex::kLeadSets> planPick_{};
    TLeadFinder planLeads_;
    // The general highlighters pieces may go to (each once).
    std::vector<TtavGeneralSyn*> planGenerals_;
    // QuickSwitches' searches, by expression: where the next one starts and the steps taken, both as
    // they start in the call numbered quickCall_[e] (earlier calls' values count as none).
    std::vector<std::size_t> quickFrom_;
    std::vector<long long> quickSteps_;
    std::vector<std::uint64_t> quickCall_;
    std::uint64_t quickCalls_ = 0;
    // The markers QuickSwitches found to switch: where each starts, its length and the scheme it opens.
    struct Switch {
        std::size_t position; // 0-based
        std::size_t length;
        int target;
    };
    // The first switchCount_ of switches_ hold them (it only grows, so that adding one is a store).
    std::vector<Switch> switches_;
    std::size_t switchCount_ = 0;
    // ScanLineState's states of the highlighters its line has decided.
    std::vector<std::pair<TybCustomHighLighter*, TybRange>> knownStates_;
    // WalkSwitches keeps them on its stack for lines with fewer switches than this.
    static constexpr std::size_t kLocalKnown = 8;

    std::vector<std::unique_ptr<Program>> startPrograms_;
    std::vector<std::unique_ptr<Program>> endPrograms_;
};
