// The general highlighter's scanner, settings and keyword lookup.
#include "editor/highlight/ybGeneralSyn.h"

#include "editor/store/ybLocalStr.h"
#include "platform/core/Cp1251.h"
#include "platform/core/PasString.h"
#include "platform/core/Registry.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The index of the first CR or LF at or after From (the length when there is none).
std::size_t LineBreakFrom(std::string_view Text, std::size_t From) noexcept
{
    if (From >= Text.size())
        return Text.size();
    std::size_t n = Text.size() - From;
    if (const void* lf = std::memchr(Text.data() + From, '\n', n))
        n = static_cast<std::size_t>(static_cast<const char*>(lf) - (Text.data() + From));
    if (const void* cr = std::memchr(Text.data() + From, '\r', n))
        n = static_cast<std::size_t>(static_cast<const char*>(cr) - (Text.data() + From));
    return From + n;
}

// Identifier characters of the scanner: letters A-Z and a-z, digits and "_". The editor's word characters
// (IdentifierChars) are a separate setting.
constexpr std::array<bool, 256> MakeIdentTable()
{
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    return t;
}
constexpr std::array<bool, 256> kIdent = MakeIdentTable();

inline bool IsIdent(char c) noexcept { return kIdent[static_cast<unsigned char>(c)]; }
inline bool IsLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsHex(char c) noexcept { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Control characters and the blank, except NUL, LF and CR.
inline bool IsBlank(char c) noexcept
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32 && u != 10 && u != 13;
}

// The first byte at or after From that Stops holds, for a text too long for the finder's positions.
std::size_t FindByTable(std::string_view Text, std::size_t From, const TByteFinder& Stops) noexcept
{
    while (From < Text.size() && !Stops.Has(static_cast<unsigned char>(Text[From])))
        ++From;
    return From;
}

// The index just past the first First followed by Second at or after From, or npos.
std::size_t PastPair(std::string_view Text, std::size_t From, char First, char Second) noexcept
{
    const std::size_t n = Text.size();
    while (From < n) {
        const void* at = std::memchr(Text.data() + From, First, n - From);
        if (at == nullptr)
            return std::string_view::npos;
        From = static_cast<std::size_t>(static_cast<const char*>(at) - Text.data()) + 1;
        if (From < n && Text[From] == Second)
            return From + 1;
    }
    return std::string_view::npos;
}

TybHighLightAttributes* MakeAttr(std::string Name, TFontStyles Style = 0)
{
    auto* a = new TybHighLightAttributes(std::move(Name));
    a->SetStyle(Style);
    return a;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Word lists

void TtavGeneralSyn::WordSet::Fill(const TStrings& List)
{
    exact.clear();
    folded.clear();
    for (int i = 0; i < List.Count(); ++i) {
        std::string w = List[i];
        exact.insert(w);
        for (char& c : w)
            c = cp1251::Upper(c);
        folded.insert(std::move(w));
    }
}

bool TtavGeneralSyn::WordSet::Contains(std::string_view Word, bool WithCase, std::string& Scratch) const
{
    if (exact.empty())
        return false;
    Scratch.assign(Word);
    if (WithCase)
        return exact.count(Scratch) != 0;
    for (char& c : Scratch)
        c = cp1251::Upper(c);
    return folded.count(Scratch) != 0;
}

// ---------------------------------------------------------------------------------------------------------
// Construction and settings

TtavGeneralSyn::TtavGeneralSyn(TComponent* AOwner) : TybCustomHighLighter(AOwner)
{
    for (TStringList* list : {&keyWords_, &constants_}) {
        list->SetSorted(true);
        list->SetDuplicates(dupIgnore);
    }
    AddAttribute(CommentAttri = MakeAttr(ybLoadStr(ybsAttrComment), fsItalic));
    AddAttribute(IdentifierAttri = MakeAttr(ybLoadStr(ybsAttrIdentifier)));
    AddAttribute(KeyAttri = MakeAttr(ybLoadStr(ybsAttrReservedWord), fsBold));
    AddAttribute(NumberAttri = MakeAttr(ybLoadStr(ybsAttrNumber)));
    AddAttribute(SpaceAttri = MakeAttr(ybLoadStr(ybsAttrSpace)));
    AddAttribute(StringAttri = MakeAttr(ybLoadStr(ybsAttrString)));
    AddAttribute(SymbolAttri = MakeAttr(ybLoadStr(ybsAttrSymbol)));
    AddAttribute(ConstantAttri = MakeAttr("Constant"));
    AddAttribute(EntityAttri = MakeAttr("Entity"));
    AddAttribute(VariableAttri = MakeAttr("Variable"));
    AddAttribute(DotAttri = MakeAttr("Dot"));
    AddAttribute(SetAttri = MakeAttr("Set"));
    SetAttributesOnChange([this](TObject*) { NotifyAttribChange(); });
    identChars_ = TybCustomHighLighter::GetIdentChars();
}

TtavGeneralSyn::~TtavGeneralSyn() = default;

void TtavGeneralSyn::SetComments(TCommentStyles Value)
{
    comments_ = Value;
    NotifyAttribChange();
}

void TtavGeneralSyn::SetKeyWords(const TStrings& Value)
{
    keySet_.Fill(Value);
    if (&Value != &keyWords_)
        keyWords_.Assign(Value);
    NotifyAttribChange();
}

void TtavGeneralSyn::SetConstants(const TStrings& Value)
{
    constSet_.Fill(Value);
    if (&Value != &constants_)
        constants_.Assign(Value);
    NotifyAttribChange();
}

void TtavGeneralSyn::SetTagSwitch(bool Value)
{
    tagSwitch_ = Value;
    // Outside a tag until the next "<".
    range_ &= ~kInTagBit;
    NotifyAttribChange();
}

void TtavGeneralSyn::SetDollarVariables(bool Value)
{
    dollarVariables_ = Value;
    NotifyAttribChange();
}

std::string TtavGeneralSyn::IdentifierChars() const
{
    std::string s;
    for (int c = 0; c < 256; ++c)
        if (identChars_.test(static_cast<std::size_t>(c)))
            s += static_cast<char>(c);
    return s;
}

void TtavGeneralSyn::SetIdentifierChars(std::string_view Value)
{
    identChars_.reset();
    for (char c : Value)
        identChars_.set(static_cast<unsigned char>(c));
}

TtkTokenKind TtavGeneralSyn::WordKind(std::string_view Word) const
{
    auto& scratch = const_cast<std::string&>(scratch_);
    if (keySet_.Contains(Word, keyCase_, scratch))
        return tkKey;
    if (constSet_.Contains(Word, constCase_, scratch))
        return tkConstant;
    return tkIdentifier;
}

// ---------------------------------------------------------------------------------------------------------
// Contract

TybHighLightAttributes* TtavGeneralSyn::GetDefaultAttribute(int Index)
{
    switch (Index) {
    case 0: return SpaceAttri;
    case 1: return CommentAttri;
    case 2: return KeyAttri;
    default: return nullptr;
    }
}

std::string TtavGeneralSyn::GetLanguageName() { return ybLoadStr(ybsLangGeneral); }

TybHighLightAttributes* TtavGeneralSyn::GetTokenAttribute()
{
    switch (kind_) {
    case tkComment: return CommentAttri;
    case tkConstant: return ConstantAttri;
    case tkEntity: return EntityAttri;
    case tkIdentifier: return IdentifierAttri;
    case tkKey: return KeyAttri;
    case tkNumber: return NumberAttri;
    case tkSpace: return SpaceAttri;
    case tkString: return StringAttri;
    case tkSymbol:
    case tkUnknown: return SymbolAttri;
    case tkVariable: return VariableAttri;
    case tkDot: return DotAttri;
    case tkSet: return SetAttri;
    default: return nullptr;
    }
}

TGeneralExportFlags TtavGeneralSyn::ExportFlags(int Kind) noexcept
{
    switch (Kind) {
    case tkSpace: return {true, false};
    // Entities are escaped too: their text is the one that can hold "&", braces and other special
    // characters of the export formats.
    case tkComment:
    case tkEntity:
    case tkString:
    case tkSymbol:
    case tkUnknown:
    case tkVariable:
    case tkDot:
    case tkSet: return {false, true};
    default: return {false, false};
    }
}

void TtavGeneralSyn::SetLine(const std::string& Text, int LineIndex)
{
    entityStop_ = setClose_ = 0;
    text_ = Text;
    line_ = text_;
    run_ = 0;
    lineIndex_ = LineIndex;
    Next();
}

void TtavGeneralSyn::SetLineView(std::string_view Text, int LineIndex, bool Rest)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(Text.data());
    const auto oldBegin = reinterpret_cast<std::uintptr_t>(line_.data());
    if (Rest && text_.empty() && begin >= oldBegin && begin + Text.size() == oldBegin + line_.size()) {
        // The searches' findings are positions in the old line; shift them, forgetting those now behind.
        const std::size_t shift = begin - oldBegin;
        const auto keep = [shift](std::size_t& found) {
            if (found != std::string_view::npos)
                found = found >= shift ? found - shift : 0;
        };
        keep(entityStop_);
        keep(setClose_);
    } else {
        entityStop_ = setClose_ = 0;
    }
    text_.clear();
    line_ = Text;
    run_ = 0;
    lineIndex_ = LineIndex;
    Next();
}

void TtavGeneralSyn::ExportLine(const std::string& Text)
{
    entityStop_ = setClose_ = 0;
    text_ = Text;
    line_ = text_;
    run_ = 0;
    ExportNext();
}

// Hands each token to the exporter with its attribute and flags; the line end comes as a token without
// text or attribute.
void TtavGeneralSyn::ExportNext()
{
    Next();
    if (TybTokenSink* exporter = Exporter()) {
        const TGeneralExportFlags flags = ExportFlags(kind_);
        exporter->FormatToken(line_.substr(tokenPos_, run_ - tokenPos_), GetTokenAttribute(), flags.whitespace,
                              flags.escape);
    }
}

bool TtavGeneralSyn::SaveToRegistry(HKEY RootKey, const std::string& Key)
{
    TRegistry reg;
    reg.SetRootKey(RootKey);
    try {
        if (!reg.OpenKey(Key, true))
            return false;
        reg.WriteString("KeyWords", keyWords_.Text());
    } catch (const ERegistryException&) {
        return false;
    }
    return TybCustomHighLighter::SaveToRegistry(RootKey, Key);
}

bool TtavGeneralSyn::LoadFromRegistry(HKEY RootKey, const std::string& Key)
{
    TRegistry reg;
    reg.SetRootKey(RootKey);
    try {
        if (!reg.OpenKeyReadOnly(Key))
            return false;
        if (reg.ValueExists("KeyWords")) {
            TStringList list;
            list.SetText(reg.ReadString("KeyWords"));
            SetKeyWords(list);
        }
    } catch (const ERegistryException&) {
        return false;
    }
    return TybCustomHighLighter::LoadFromRegistry(RootKey, Key);
}

// ---------------------------------------------------------------------------------------------------------
// Scanner

void TtavGeneralSyn::ToLineEnd(TtkTokenKind Kind)
{
    kind_ = Kind;
    run_ = line_.size();
}

void TtavGeneralSyn::CloseComment()
{
    kind_ = tkComment;
    const std::size_t n = line_.size();
    switch (CommentState()) {
    case rsAnsi:
        for (; run_ < n && line_[run_] != '\n' && line_[run_] != '\r'; ++run_)
            if (line_[run_] == '*' && At(run_ + 1) == ')') {
                run_ += 2;
                SetCommentState(rsUnknown);
                return;
            }
        break;
    case rsPas:
        for (; run_ < n && line_[run_] != '\n' && line_[run_] != '\r'; ++run_)
            if (line_[run_] == '}') {
                run_ += 1;
                SetCommentState(rsUnknown);
                return;
            }
        break;
    case rsC: {
        // Jumps from "*" to "*" and looks for a line break only in the part jumped over: a comment costs
        // its own length, however much of the line follows it.
        while (run_ < n) {
            const void* star = std::memchr(line_.data() + run_, '*', n - run_);
            const std::size_t next =
                star != nullptr ? static_cast<std::size_t>(static_cast<const char*>(star) - line_.data()) : n;
            const std::size_t stop = LineBreakFrom(line_.substr(0, next), run_);
            if (stop < next || star == nullptr) {
                run_ = stop;
                break;
            }
            run_ = next;
            if (At(run_ + 1) == '/') {
                run_ += 2;
                SetCommentState(rsUnknown);
                return;
            }
            ++run_;
        }
        break;
    }
    default: break;
    }
}

void TtavGeneralSyn::ScanString()
{
    kind_ = tkString;
    const char d = stringDelim_;
    if (At(run_ + 1) == d && At(run_ + 2) == d)
        run_ += 2;
    const std::size_t n = line_.size();
    do
        ++run_;
    while (run_ < n && line_[run_] != d && line_[run_] != '\n' && line_[run_] != '\r');
    if (run_ < n)
        ++run_; // the closing delimiter, or the line break that ends an open string
}

void TtavGeneralSyn::ScanIdentifier()
{
    const std::size_t n = line_.size();
    while (run_ < n && IsIdent(line_[run_]))
        ++run_;
    kind_ = KeywordDetection() ? WordKind(line_.substr(tokenPos_, run_ - tokenPos_)) : tkIdentifier;
}

void TtavGeneralSyn::Next()
{
    tokenPos_ = run_;
    const std::size_t n = line_.size();
    if (run_ >= n) {
        kind_ = tkNull;
        return;
    }
    const char c = line_[run_];
    const int state = CommentState();
    if (state == rsAnsi || state == rsPas || state == rsC) {
        if (c != '\n' && c != '\r') {
            CloseComment();
            return;
        }
    }
    switch (c) {
    case '\n':
        kind_ = tkSpace;
        ++run_;
        return;
    case '\r':
        kind_ = tkSpace;
        ++run_;
        if (At(run_) == '\n')
            ++run_;
        return;
    case '"':
        if (stringDelim_ == '"')
            ScanString();
        else
            Symbol();
        return;
    case '\'':
        if (Has(csVB)) {
            ToLineEnd(tkComment);
            SetCommentState(rsUnknown);
        } else if (stringDelim_ == '\'') {
            ScanString();
        } else {
            Symbol();
        }
        return;
    case '#':
        kind_ = tkString;
        ++run_;
        while (run_ < n && IsDigit(line_[run_]))
            ++run_;
        return;
    case '$':
        ++run_;
        if (dollarVariables_) {
            if (!IsLetter(At(run_))) {
                kind_ = tkSymbol;
                return;
            }
            kind_ = tkVariable;
            while (run_ < n && IsIdent(line_[run_]))
                ++run_;
        } else {
            kind_ = tkNumber;
            while (run_ < n && IsHex(line_[run_]))
                ++run_;
        }
        return;
    case '&':
        if (Has(csEntityStyle)) {
            // The first ";", blank or line break after the "&"; kept for the next "&" while it lies ahead,
            // so a line of many "&" is scanned once.
            if (entityStop_ != std::string_view::npos && entityStop_ <= run_) {
                entityStop_ = line_.find_first_of(std::string_view(" ;\r\n", 4), run_ + 1);
                LookAheadWork += std::min(entityStop_, n) - run_;
            }
            if (entityStop_ != std::string_view::npos && line_[entityStop_] == ';') {
                kind_ = tkEntity;
                run_ = entityStop_ + 1;
                SetCommentState(rsUnknown);
                return;
            }
        }
        Symbol();
        return;
    case '(':
        if (Has(csAnsiStyle) && At(run_ + 1) == '*') {
            run_ += 2;
            SetCommentState(rsAnsi);
            CloseComment();
        } else if (Has(csAnsiStyle) && At(run_ + 1) == '.') {
            kind_ = tkSymbol;
            run_ += 2;
        } else {
            Symbol();
        }
        return;
    case '/':
        if (At(run_ + 1) == '/') {
            kind_ = tkComment;
            run_ = LineBreakFrom(line_, run_);
        } else if (At(run_ + 1) == '*' && Has(csCStyle)) {
            run_ += 1; // the "*" of "/*" may also close it: "/*/" is a whole comment
            SetCommentState(rsC);
            CloseComment();
        } else {
            Symbol();
        }
        return;
    case ';':
        if (Has(csAsmStyle) || Has(csBasStyle)) {
            ToLineEnd(tkComment);
            SetCommentState(rsUnknown);
        } else {
            Symbol();
        }
        return;
    case '<':
        if (tagSwitch_)
            range_ |= kInTagBit;
        Symbol();
        return;
    case '>':
        if (tagSwitch_)
            range_ &= ~kInTagBit;
        Symbol();
        return;
    case '.':
        if (activeDot_ && IsLetter(At(run_ + 1))) {
            kind_ = tkDot;
            ++run_;
            while (run_ < n && IsLetter(line_[run_]))
                ++run_;
        } else {
            Symbol();
        }
        return;
    case '[':
        if (activeSet_) {
            // Kept for the next "[" while it lies ahead, so a line of many "[" is scanned once.
            if (setClose_ != std::string_view::npos && setClose_ <= run_) {
                setClose_ = line_.find(']', run_ + 1);
                LookAheadWork += std::min(setClose_, n) - run_;
            }
            if (setClose_ != std::string_view::npos) {
                kind_ = tkSet;
                run_ = setClose_ + 1;
                return;
            }
        }
        Symbol();
        return;
    case '{':
        if (Has(csPasStyle)) {
            ++run_;
            SetCommentState(rsPas);
            CloseComment();
        } else {
            Symbol();
        }
        return;
    default: break;
    }
    if (IsBlank(c)) {
        kind_ = tkSpace;
        while (run_ < n && IsBlank(line_[run_]))
            ++run_;
    } else if (IsDigit(c)) {
        kind_ = tkNumber;
        while (run_ < n) {
            const char d = line_[run_];
            if (d == '.') {
                if (At(run_ + 1) == '.')
                    break;
            } else if (!IsDigit(d) && d != 'E' && d != 'e') {
                break;
            }
            ++run_;
        }
    } else if (IsIdent(c)) {
        ScanIdentifier();
    } else {
        // Every other byte, an embedded NUL among them, is one unknown character.
        kind_ = tkUnknown;
        ++run_;
    }
}

// ---------------------------------------------------------------------------------------------------------
// End states without tokens

void TtavGeneralSyn::UpdateStateStops()
{
    const std::uint32_t key = comments_ | static_cast<std::uint32_t>(static_cast<unsigned char>(stringDelim_)) << 8 |
                              static_cast<std::uint32_t>(tagSwitch_) << 16 |
                              static_cast<std::uint32_t>(activeSet_) << 17;
    if (key == stateKey_)
        return;
    stateKey_ = key;
    TByteFinder::Set stops{};
    const auto add = [&stops](char c) { stops[static_cast<unsigned char>(c)] = true; };
    // Every other token is made of bytes none of which is listed here, so the next listed byte outside
    // comments and strings always starts a token.
    add('/');
    add(stringDelim_);
    if (Has(csVB))
        add('\'');
    if (Has(csEntityStyle))
        add('&');
    if (Has(csAnsiStyle))
        add('(');
    if (Has(csAsmStyle) || Has(csBasStyle))
        add(';');
    if (tagSwitch_) {
        add('<');
        add('>');
    }
    if (activeSet_)
        add('[');
    if (Has(csPasStyle))
        add('{');
    stateStops_ = TByteFinder(stops);
}

// Follows Next's dispatch for the bytes that matter to the state and passes over the rest: strings,
// comments, entities and sets are passed whole, as their tokens would be.
TybRange TtavGeneralSyn::ScanLineState(TybRange Start, std::string_view Text, int)
{
    UpdateStateStops();
    const char* const p = Text.data();
    const std::size_t n = Text.size();
    TybRange range = Start & 0xFF;
    const auto setComment = [&range](TybRange State) { range = (range & kInTagBit) | State; };
    const auto at = [p, n](std::size_t Pos) { return Pos < n ? p[Pos] : '\0'; };
    std::size_t entityStop = 0;
    std::size_t setClose = 0;
    std::size_t i = 0;
    while (i < n) {
        const TybRange state = range & ~kInTagBit;
        if (state == rsC || state == rsAnsi || state == rsPas) {
            // Line breaks inside the text end no comment: only the closing mark does.
            std::size_t past;
            if (state == rsPas) {
                const void* close = std::memchr(p + i, '}', n - i);
                past = close == nullptr ? std::string_view::npos
                                        : static_cast<std::size_t>(static_cast<const char*>(close) - p) + 1;
            } else {
                past = PastPair(Text, i, '*', state == rsC ? '/' : ')');
            }
            if (past == std::string_view::npos)
                return range;
            i = past;
            setComment(rsUnknown);
            continue;
        }
        i = n <= static_cast<std::size_t>(INT_MAX)
                ? static_cast<std::size_t>(stateStops_.Find(reinterpret_cast<const unsigned char*>(p),
                                                            static_cast<int>(i), static_cast<int>(n)))
                : FindByTable(Text, i, stateStops_);
        if (i >= n)
            break;
        const char c = p[i];
        if (c == stringDelim_ && !(c == '\'' && Has(csVB))) {
            const char d = stringDelim_;
            if (at(i + 1) == d && at(i + 2) == d)
                i += 2;
            do
                ++i;
            while (i < n && p[i] != d && p[i] != '\n' && p[i] != '\r');
            if (i < n)
                ++i;
            continue;
        }
        switch (c) {
        case '\'': // a comment to the end of the text
        case ';': setComment(rsUnknown); return range;
        case '&':
            if (entityStop != std::string_view::npos && entityStop <= i) {
                entityStop = Text.find_first_of(std::string_view(" ;\r\n", 4), i + 1);
                LookAheadWork += std::min(entityStop, n) - i;
            }
            if (entityStop != std::string_view::npos && p[entityStop] == ';') {
                i = entityStop + 1;
                setComment(rsUnknown);
            } else {
                ++i;
            }
            break;
        case '(':
            if (at(i + 1) == '*') {
                i += 2;
                setComment(rsAnsi);
            } else {
                i += at(i + 1) == '.' ? 2 : 1;
            }
            break;
        case '/':
            if (at(i + 1) == '/') {
                i = LineBreakFrom(Text, i);
            } else if (at(i + 1) == '*' && Has(csCStyle)) {
                i += 1; // "/*/" is a whole comment
                setComment(rsC);
            } else {
                ++i;
            }
            break;
        case '<':
            range |= kInTagBit;
            ++i;
            break;
        case '>':
            range &= ~kInTagBit;
            ++i;
            break;
        case '[':
            if (setClose != std::string_view::npos && setClose <= i) {
                setClose = Text.find(']', i + 1);
                LookAheadWork += std::min(setClose, n) - i;
            }
            i = setClose != std::string_view::npos ? setClose + 1 : i + 1;
            break;
        case '{':
            ++i;
            setComment(rsPas);
            break;
        default: ++i; break;
        }
    }
    return range;
}
