// The general highlighter: one configurable scanner (keyword and constant lists, comment styles, a string
// delimiter and a few switches) that cuts any line into tokens by a fixed dispatch on the first character.
#pragma once

#include "editor/highlight/ybHighlighter.h"
#include "editor/highlight/ybLineStateScan.h"
#include "editor/regex/ByteFinder.h"
#include "platform/core/StringList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

// Token kinds, as GetTokenKind returns them.
enum TtkTokenKind : std::uint8_t {
    tkComment = 0,
    tkConstant = 1,
    tkEntity = 2,
    tkIdentifier = 3,
    tkKey = 4,
    tkNull = 5,
    tkNumber = 6,
    tkSpace = 7,
    tkString = 8,
    tkSymbol = 9,
    tkUnknown = 10,
    tkVariable = 11,
    tkDot = 12,
    tkSet = 13,
};

// Comment states in the low bits of the range; any other value means no open comment.
enum TGeneralRangeState : std::uint8_t { rsAnsi = 1, rsPas = 2, rsC = 3, rsUnknown = 4 };

// Comment styles; CommentStyles holds bit 2^style of each.
enum TCommentStyle : std::uint8_t {
    csAnsiStyle = 0,
    csPasStyle = 1,
    csCStyle = 2,
    csAsmStyle = 3,
    csBasStyle = 4,
    csEntityStyle = 5,
    csVB = 6,
};
using TCommentStyles = std::uint8_t;
constexpr TCommentStyles CommentBit(TCommentStyle Style) noexcept { return static_cast<TCommentStyles>(1u << Style); }

enum TStringDelim : std::uint8_t { sdSingleQuote = 0, sdDoubleQuote = 1 };

// How an exporter writes a token of each kind.
struct TGeneralExportFlags {
    bool whitespace;
    bool escape;
};

// A set of bytes the state scans look for: its finder and, for a set of up to eight bytes, the rows a
// sixteen-byte block is compared with, each a byte of the set repeated (unused rows repeat the first).
struct TStopBytes {
    TByteFinder Finder;
    alignas(16) std::array<std::array<unsigned char, 16>, 8> Rows{};
    int Compares = 0; // rows compared per block: 1, 4 or 8; 0 for a larger set, left to the finder
    // Where the processor has the instructions for it, the hits of the 64 bytes from Base on, 32 bytes a
    // compare and only the set's own rows compared, Base moved on by 64 while they hold none and 64 more
    // bytes lie before End (null: none such).
    // The hits of WideSlashPairs' set that are "<" go to Tags[0], those that are "<" or ">" to Tags[1].
    using Blocks64 = std::uint64_t (*)(const TStopBytes& Stops, const unsigned char* Data, std::size_t& Base,
                                       std::size_t End, std::uint64_t* Tags);
    Blocks64 Wide = nullptr;
    // Wide for a set that holds "/", "<" and ">" (a tag switch's), where a "/" counts only when "/" or "*"
    // follows it and the tag marks are told apart (null: none such). A caller that sees a "/" alone as no
    // stop may take it: the hits it gives are the set's but for those.
    Blocks64 WideSlashPairs = nullptr;
    alignas(32) std::array<std::array<unsigned char, 32>, 8> WideRows{}; // Rows twice over, for Wide

    void Assign(const TByteFinder::Set& Set);
    void Assign(std::string_view Bytes);
};

// Where a long line's last line break ends (no CR or LF from there on), for the kept scans: found when
// first asked for (most lines never need it) and kept up to date through splices.
class TBreakFree {
public:
    // The line as it is now; it must stay alive and unchanged while From may be asked.
    void Set(std::string_view Text) noexcept
    {
        text_ = Text;
        known_ = false;
    }
    // After bytes [At, At + Erased) became Text[At, At + Inserted).
    void Spliced(std::string_view Text, std::size_t At, std::size_t Erased, std::size_t Inserted) noexcept;
    std::size_t From() noexcept;

private:
    static std::size_t Find(std::string_view Text) noexcept;
    std::string_view text_;
    bool known_ = false;
    std::size_t from_ = 0;
};

class TtavGeneralSyn : public TybCustomHighLighter, public TybLineStateScan {
public:
    // The range bit that says the scanner stands between "<" and ">" under TagSwitch. It travels with the
    // range so that a line's tokens depend only on the state stored for it; the neutral range stays 4.
    static constexpr TybRange kInTagBit = 0x10;

    explicit TtavGeneralSyn(TComponent* AOwner = nullptr);
    ~TtavGeneralSyn() override;

    // --- The highlighter contract ---
    TybIdentChars GetIdentChars() override { return identChars_; }
    // 0 space, 1 comment, 2 keyword.
    TybHighLightAttributes* GetDefaultAttribute(int Index) override;
    std::uint8_t GetCapabilities() override { return 6; }
    std::string GetLanguageName() override;
    void ExportNext() override;
    bool GetEol() override { return kind_ == tkNull; }
    TybRange GetRange() override { return range_; }
    std::string GetToken() override { return std::string(line_.substr(tokenPos_, run_ - tokenPos_)); }
    int GetTokenLen() override { return static_cast<int>(run_ - tokenPos_); }
    TybHighLightAttributes* GetTokenAttribute() override;
    int GetTokenKind() override { return kind_; }
    int GetTokenPos() override { return static_cast<int>(tokenPos_); }
    void Next() override;
    void SetLine(const std::string& Text, int LineIndex) override;
    // Scans Text in place. The rest of the text scanned before keeps what the entity and set searches
    // found there, so scanning a line piece by piece stays linear.
    void SetLineView(std::string_view Text, int LineIndex, bool Rest) override;
    void ExportLine(const std::string& Text) override;
    // Keeps the low byte of Value.
    void SetRange(TybRange Value) override { range_ = Value & 0xFF; }
    // Skips from one byte that can change the state to the next, building no tokens.
    TybRange ScanLineState(TybRange Start, std::string_view Text, int LineIndex) override;
    std::unique_ptr<TybKeptLine> KeepLine(TybRange Start, std::string_view Text, int LineIndex) override;
    // A general highlighter with every setting and attribute of this one.
    std::unique_ptr<TybCustomHighLighter> ScanCopy() override;
    // No open comment and the comments of the styles set, each also inside a tag under TagSwitch.
    bool StartStates(std::vector<TybRange>& States) override;
    // Searches lines lying one after another as one text for the bytes that can change the state it is
    // in: a line without one ends in the state it starts in and is not looked at alone.
    void ScanLineStates(TybRange Start, const std::string_view* Lines, std::size_t Count, int FirstIndex,
                        TybRange* Ends) override;
    // While a text is held, the state scans of lines and pieces lying in it keep their searches from call
    // to call, so that a caller handing the text over piece by piece in order (as the multi highlighter
    // does) searches each byte about once. The text must stay alive and unchanged until ReleaseText.
    void HoldText(const char* Begin, std::size_t Size);
    void ReleaseText() noexcept;
    // ScanLineStates of Count lines (at least one) lying one after another in the held text, the last of them
    // taken only up to its first Cut bytes (the piece before a marker of the multi highlighter; Cut at least
    // 1); returns the last state.
    TybRange ScanHeldLines(TybRange Start, const std::string_view* Lines, std::size_t Count, std::size_t Cut,
                           TybRange* Ends);

    // What a kept scan tells its caller at token boundaries outside comments, from the place the caller
    // asked for on: the place (plus the scan's Base), the state there, and the reach: the scan up to there
    // read no byte from the reach on (a reach past the text's end says it saw the end). Returns the place to
    // be told at next, kStop to end the scan there.
    class KeepHook {
    public:
        static constexpr std::size_t kStop = static_cast<std::size_t>(-1);
        virtual std::size_t At(std::size_t Byte, TybRange Range, std::size_t Reach) = 0;

    protected:
        ~KeepHook() = default;
    };
    struct KeptScan {
        TybRange End = 0;         // the state where the scan ended
        std::size_t Stop = 0;     // where it ended (the text's length when the hook did not end it)
        bool Stopped = false;     // the hook ended it
        std::size_t Reach = 0;    // as told to the hook, at the end
        std::size_t NextCall = 0; // where the hook asked to be told next
        std::size_t Skipped = 0;  // bytes passed over without reading them
    };
    // ScanLineState over Text from From on, started in state Start, telling Hook from CallAt on. The
    // caller knows (Breaks) where the line holds no line break from on (plus Base), so a comment to the
    // line's end that starts there is passed without reading it.
    KeptScan ScanKept(TybRange Start, std::string_view Text, std::size_t From, std::size_t Base, KeepHook& Hook,
                      std::size_t CallAt, TBreakFree* Breaks);
    // The settings a state scan depends on, as one value.
    std::uint32_t StateKey() const noexcept
    {
        return comments_ | static_cast<std::uint32_t>(static_cast<unsigned char>(stringDelim_)) << 8 |
               static_cast<std::uint32_t>(tagSwitch_) << 16 | static_cast<std::uint32_t>(activeSet_) << 17;
    }
    void ResetRange() override { range_ = rsUnknown; }
    // The keyword list (the string value "KeyWords") besides the attributes.
    bool LoadFromRegistry(HKEY RootKey, const std::string& Key) override;
    bool SaveToRegistry(HKEY RootKey, const std::string& Key) override;

    // Whitespace and escape flags of a token kind for the exporters.
    static TGeneralExportFlags ExportFlags(int Kind) noexcept;
    // The line index given to the last SetLine.
    int LineIndex() const noexcept { return lineIndex_; }

    // --- Settings (those that change how lines scan notify the change chain; the others only store) ---
    TCommentStyles Comments() const noexcept { return comments_; }
    void SetComments(TCommentStyles Value);
    TStringDelim StringDelim() const noexcept { return stringDelim_ == '\'' ? sdSingleQuote : sdDoubleQuote; }
    void SetStringDelim(TStringDelim Value) noexcept { stringDelim_ = Value == sdDoubleQuote ? '"' : '\''; }
    // Sorted, duplicates ignored; the setters copy the list.
    const TStringList& KeyWords() const noexcept { return keyWords_; }
    void SetKeyWords(const TStrings& Value);
    const TStringList& Constants() const noexcept { return constants_; }
    void SetConstants(const TStrings& Value);
    bool KeyCase() const noexcept { return keyCase_; }
    void SetKeyCase(bool Value) noexcept { keyCase_ = Value; }
    bool ConstCase() const noexcept { return constCase_; }
    void SetConstCase(bool Value) noexcept { constCase_ = Value; }
    // Keywords and constants only between "<" and ">".
    bool TagSwitch() const noexcept { return tagSwitch_; }
    void SetTagSwitch(bool Value);
    bool DollarVariables() const noexcept { return dollarVariables_; }
    void SetDollarVariables(bool Value);
    bool ActiveDot() const noexcept { return activeDot_; }
    void SetActiveDot(bool Value) noexcept { activeDot_ = Value; }
    bool ActiveSet() const noexcept { return activeSet_; }
    void SetActiveSet(bool Value) noexcept { activeSet_ = Value; }
    // The editor's word characters as a string in ascending order; the scanner does not use them.
    std::string IdentifierChars() const;
    void SetIdentifierChars(std::string_view Value);

    // The kind a word scans as where keywords are looked up: tkKey, tkConstant or tkIdentifier.
    TtkTokenKind WordKind(std::string_view Word) const;

    TybHighLightAttributes* CommentAttri;
    TybHighLightAttributes* ConstantAttri;
    TybHighLightAttributes* EntityAttri;
    TybHighLightAttributes* IdentifierAttri;
    TybHighLightAttributes* KeyAttri;
    TybHighLightAttributes* NumberAttri;
    TybHighLightAttributes* SpaceAttri;
    TybHighLightAttributes* StringAttri;
    TybHighLightAttributes* SymbolAttri;
    TybHighLightAttributes* VariableAttri;
    TybHighLightAttributes* DotAttri;
    TybHighLightAttributes* SetAttri;
    // The bytes the searches ahead of the scan (the "]" of a set, the end of an entity) have passed over
    // since the highlighter was made; the scan itself reads each byte once. Tests compare it between
    // lengths of line.
    std::uint64_t LookAheadWork = 0;

private:
    // A word list with its lookup: the words as they are, and folded to upper case (Windows-1251).
    struct WordSet {
        std::unordered_set<std::string> exact;
        std::unordered_set<std::string> folded;
        bool Contains(std::string_view Word, bool WithCase, std::string& Scratch) const;
        void Fill(const TStrings& List);
    };

    bool Has(TCommentStyle Style) const noexcept { return (comments_ & CommentBit(Style)) != 0; }
    int CommentState() const noexcept { return range_ & ~kInTagBit; }
    void SetCommentState(int State) noexcept { range_ = (range_ & kInTagBit) | State; }
    bool KeywordDetection() const noexcept { return !tagSwitch_ || (range_ & kInTagBit) != 0; }
    char At(std::size_t Pos) const noexcept { return Pos < line_.size() ? line_[Pos] : '\0'; }

    void Symbol()
    {
        kind_ = tkSymbol;
        ++run_;
    }
    void ToLineEnd(TtkTokenKind Kind);
    // Advances to the end of the comment of the current range state (past its closing mark, which resets
    // the state), or to the line end, leaving the comment open.
    void CloseComment();
    void ScanString();
    void ScanIdentifier();
    // Brings the bytes that can change the state outside comments up to date with the settings.
    void UpdateStateStops()
    {
        if (StateKey() != stateKey_)
            FindStateStops();
    }
    // Finds them for the settings as they are now.
    void FindStateStops();
    // The end states of Lines[First, Last), lying one after another in the Size bytes from Begin (any
    // bytes between them), into Ends, from state Start; returns the last line's.
    TybRange ScanRun(TybRange Start, const char* Begin, std::size_t Size, const std::string_view* Lines,
                     std::size_t First, std::size_t Last, TybRange* Ends);
    struct Walks;
    // ScanRun with the searches of W, a text starting at Begin; with CutLast, line Last - 1 ends after its
    // first Cut bytes.
    template <bool CutLast>
    [[gnu::always_inline]] TybRange ScanWalks(Walks& W, TybRange Start, const char* Begin,
                                              const std::string_view* Lines, std::size_t First, std::size_t Last,
                                              TybRange* Ends, std::size_t Cut = 0);
    KeptScan ScanStates(TybRange Start, std::string_view Text, std::size_t From, std::size_t Base, KeepHook& Hook,
                        std::size_t CallAt, TBreakFree* Breaks);

    std::string text_;      // the line being scanned
    std::string_view line_; // text_
    std::size_t run_ = 0;
    std::size_t tokenPos_ = 0;
    std::size_t entityStop_ = 0; // where the last entity search stopped (npos: none further on)
    std::size_t setClose_ = 0;   // the "]" the last set search found (npos: none further on)
    int lineIndex_ = 0;
    TtkTokenKind kind_ = tkNull;
    TybRange range_ = rsUnknown;

    TCommentStyles comments_ = 0;
    char stringDelim_ = '\'';
    TStringList keyWords_;
    TStringList constants_;
    WordSet keySet_;
    WordSet constSet_;
    std::string scratch_;
    bool keyCase_ = false;
    bool constCase_ = false;
    bool tagSwitch_ = false;
    bool dollarVariables_ = false;
    bool activeDot_ = false;
    bool activeSet_ = false;
    TybIdentChars identChars_;
    // For ScanLineState: the bytes that can change the state outside comments, and the settings they were
    // found for.
    TStopBytes stateStops_;
    std::uint32_t stateKey_ = ~0u;
    // The first byte of the marks that close the comments: "*" of "*/" and "*)", and "}".
    TStopBytes closeStar_;
    TStopBytes closeBrace_;
    // What ends a string (its delimiter or a line break), a line comment (a line break), an entity (";",
    // a blank or a line break) and a set ("]").
    TStopBytes stringEnd_;
    TStopBytes lineBreak_;
    TStopBytes entityEnd_;
    TStopBytes setEnd_;
    // The held text and its searches (none held: null).
    std::unique_ptr<Walks> held_;
    const char* heldBegin_ = nullptr;
    std::size_t heldSize_ = 0;
};
