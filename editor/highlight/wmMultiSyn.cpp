// The multi highlighter: markers per line, pieces handed to the active highlighter, the scheme in the range.
#include "editor/highlight/wmMultiSyn.h"

#include "editor/highlight/ybGeneralSyn.h"
#include "editor/store/ybLocalStr.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// ---------------------------------------------------------------------------------------------------------
// Schemes

void TgmScheme::SetHighlighter(TybCustomHighLighter* Value)
{
    highlighter_ = Value;
    if (collection_ != nullptr && collection_->Owner() != nullptr)
        collection_->Owner()->Watch(Value);
}

void TgmScheme::Changed() noexcept
{
    if (collection_ != nullptr && collection_->Owner() != nullptr)
        collection_->Owner()->SchemesChanged();
}

int TgmScheme::Index() const noexcept { return collection_ != nullptr ? collection_->IndexOf(this) : -1; }

void TgmScheme::Assign(const TPersistent& Source)
{
    if (const auto* other = dynamic_cast<const TgmScheme*>(&Source)) {
        startExpr_ = other->startExpr_;
        endExpr_ = other->endExpr_;
        Changed();
        SetHighlighter(other->highlighter_);
        return;
    }
    TPersistent::Assign(Source);
}

TgmScheme* TgmSchemes::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return items_[static_cast<std::size_t>(Index)].get();
}

TgmScheme* TgmSchemes::Add()
{
    if (owner_ != nullptr)
        owner_->SchemesChanged();
    items_.push_back(std::make_unique<TgmScheme>(this));
    return items_.back().get();
}

void TgmSchemes::Delete(int Index)
{
    Items(Index);
    items_.erase(items_.begin() + Index);
    if (owner_ != nullptr)
        owner_->SchemesChanged();
}

void TgmSchemes::Clear() noexcept
{
    items_.clear();
    if (owner_ != nullptr)
        owner_->SchemesChanged();
}

int TgmSchemes::IndexOf(const TgmScheme* Scheme) const noexcept
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Scheme)
            return static_cast<int>(i);
    return -1;
}

void TgmSchemes::Assign(const TPersistent& Source)
{
    const auto* other = dynamic_cast<const TgmSchemes*>(&Source);
    if (other == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    if (other == this)
        return;
    Clear();
    for (const auto& scheme : other->items_)
        Add()->Assign(*scheme);
}

// ---------------------------------------------------------------------------------------------------------
// The highlighter

TwmMultiSyn::TwmMultiSyn(TComponent* AOwner) : TybCustomHighLighter(AOwner), schemes_(this)
{
    MarkerAttri = new TybHighLightAttributes(ybLoadStr(ybsAttrMarker));
    MarkerAttri->SetBackground(clYellow);
    MarkerAttri->SetForeground(clWindowText);
    MarkerAttri->SetStyle(fsBold);
    // Changing the marker's colours notifies nobody.
    AddAttribute(MarkerAttri);
}

TwmMultiSyn::~TwmMultiSyn() = default;

void TwmMultiSyn::SetDefaultHighlighter(TybCustomHighLighter* Value)
{
    default_ = Value;
    Watch(Value);
}

void TwmMultiSyn::Watch(TybCustomHighLighter* Highlighter)
{
    stateScans_.clear();
    SchemesChanged();
    Refresh();
    if (Highlighter != nullptr && Highlighter != this)
        FreeNotification(Highlighter);
}

void TwmMultiSyn::Notification(TComponent* AComponent, TOperation Operation)
{
    TybCustomHighLighter::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    stateScans_.clear();
    SchemesChanged();
    if (default_ == AComponent)
        default_ = nullptr;
    for (int i = 0; i < schemes_.Count(); ++i)
        if (schemes_[i]->highlighter_ == AComponent)
            schemes_[i]->highlighter_ = nullptr;
    if (pieceOwner_ == AComponent)
        pieceOwner_ = nullptr;
    std::erase_if(known_, [AComponent](TybCustomHighLighter* h) { return h == AComponent; });
    Refresh();
}

void TwmMultiSyn::CheckSchemes() const
{
    const auto check = [](const std::string& Expr, int Scheme, const char* Which) {
        TSmallRegex engine;
        try {
            engine.SetExpression(Expr);
        } catch (const Exception& e) {
            throw Exception(Format("Scheme %d, %s expression \"%s\": %s", Scheme, Which, Expr, e.Message()));
        }
    };
    for (int i = 0; i < schemes_.Count(); ++i) {
        check(schemes_.At(i)->StartExpr(), i, "start");
        check(schemes_.At(i)->EndExpr(), i, "end");
    }
}

TybCustomHighLighter* TwmMultiSyn::SchemeHighlighter(int Scheme) const noexcept
{
    return Scheme >= 0 && Scheme < schemes_.Count() ? schemes_.At(Scheme)->Highlighter() : nullptr;
}

void TwmMultiSyn::Refresh() noexcept
{
    TybCustomHighLighter* h = SchemeHighlighter(scheme_);
    active_ = h != nullptr ? h : default_;
}

bool TwmMultiSyn::Switches(const TgmMarker& Marker) const noexcept
{
    return Marker.Target != scheme_ && (Marker.Target >= 0 || Marker.Scheme == scheme_);
}

TSmallRegex* TwmMultiSyn::ProgramFor(std::vector<std::unique_ptr<Program>>& Cache, std::size_t Index,
                                     const std::string& Expr)
{
    if (Cache.size() <= Index)
        Cache.resize(Index + 1);
    if (!Cache[Index])
        Cache[Index] = std::make_unique<Program>();
    Program& p = *Cache[Index];
    if (p.source != Expr) {
        p.source = Expr;
        p.compiled = false;
        try {
            p.engine.SetExpression(Expr);
            // An empty text would keep the program compiled before it: an empty expression finds nothing.
            p.compiled = p.engine.HasExpression() && p.engine.HasProgram();
        } catch (const Exception&) {
            // A broken expression finds nothing here; CheckSchemes reports it.
        }
    }
    return p.compiled ? &p.engine : nullptr;
}

// Each search resumes one character after the end of the match before, so a match never begins right
// after the previous one and an empty match is not found twice. A NUL ends the text an attempt sees.
// Every search is bounded, and so are all searches of one expression in one line together: past
// kLineSteps + 32 steps per character the markers found so far stay and the search ends.
void TwmMultiSyn::FindMarkers(TSmallRegex& Engine, int Scheme, int Target, bool WithText)
{
    const std::size_t size = line_.size();
    // A match lies inside the line: a line without the byte every match starts with, or without the text
    // every match holds, has none (one pass instead of the search's set-up and the NUL's pass).
    if (const auto first = static_cast<char>(Engine.RequiredFirst());
        first != '\0' && !Engine.Anchored() && line_.find(first) == std::string_view::npos)
        return;
    if (const std::string_view must = Engine.MustContain(); !must.empty() && line_.find(must) == std::string_view::npos)
        return;
    std::size_t offset = 0;
    std::size_t nul = line_.find('\0');
    const long long budget = kLineSteps + 32 * static_cast<long long>(size);
    long long spent = 0;
    try {
        while (offset < size && spent <= budget) {
            if (nul < offset)
                nul = line_.find('\0', offset);
            const std::size_t end = nul == std::string::npos ? size : nul;
            const bool found = Engine.ExecInPlace(line_.substr(offset, end - offset));
            spent += Engine.StepsUsed();
            if (!found)
                break;
            const auto pos = static_cast<std::size_t>(Engine.MatchPos(0));
            const auto len = static_cast<std::size_t>(Engine.MatchLen(0));
            markers_.push_back(TgmMarker{Scheme, Target, static_cast<int>(offset + pos), static_cast<int>(len),
                                         WithText ? std::string(line_.substr(offset + pos - 1, len)) : std::string()});
            offset += pos + len;
        }
    } catch (const Exception&) {
        // Painting never raises; what was found stays.
    }
}

void TwmMultiSyn::CollectMarkers(bool WithText)
{
    markers_.clear();
    const int count = schemes_.Count();
    // A scheme without a highlighter has no regions.
    for (int i = 0; i < count; ++i)
        if (schemes_.At(i)->Highlighter() != nullptr)
            if (TSmallRegex* engine =
                    ProgramFor(startPrograms_, static_cast<std::size_t>(i), schemes_.At(i)->StartExpr()))
                FindMarkers(*engine, i, i, WithText);
    for (int i = 0; i < count; ++i)
        if (schemes_.At(i)->Highlighter() != nullptr)
            if (TSmallRegex* engine = ProgramFor(endPrograms_, static_cast<std::size_t>(i), schemes_.At(i)->EndExpr()))
                FindMarkers(*engine, i, -1, WithText);
    if (markers_.size() > 1)
        std::stable_sort(markers_.begin(), markers_.end(),
                         [](const TgmMarker& a, const TgmMarker& b) { return a.Position < b.Position; });
}

void TwmMultiSyn::SetLine(const std::string& Text, int LineIndex)
{
    text_ = Text;
    SetLineView(text_, LineIndex, false);
}

void TwmMultiSyn::SetLineView(std::string_view Text, int LineIndex, bool)
{
    const auto at = reinterpret_cast<std::uintptr_t>(Text.data());
    const auto own = reinterpret_cast<std::uintptr_t>(text_.data());
    const bool inOwn = at >= own && at + Text.size() <= own + text_.size();
    if (!inOwn)
        text_.clear(); // the caller's text is read in place; no copy of an earlier line is kept
    line_ = Text;
    lineIndex_ = LineIndex;
    Refresh();
    CollectMarkers(true);
    nextMarker_ = 0;
    switchAt_ = kUnknown;
    current_ = -1;
    offset_ = 0;
    pieceStart_ = 0;
    pieceOwner_ = nullptr;
    known_.assign(1, Active());
    Next();
}

void TwmMultiSyn::Enter(int Scheme)
{
    scheme_ = Scheme;
    Refresh();
    switchAt_ = kUnknown;
    TybCustomHighLighter* h = Active();
    if (h != nullptr && std::find(known_.begin(), known_.end(), h) == known_.end()) {
        h->ResetRange();
        known_.push_back(h);
    }
}

std::size_t TwmMultiSyn::FirstSwitching()
{
    if (switchAt_ == kUnknown || switchAt_ < nextMarker_) {
        std::size_t j = nextMarker_;
        while (j < markers_.size() && !Switches(markers_[j]))
            ++j;
        switchAt_ = j;
    }
    return switchAt_;
}

// The line is cut into markers and pieces: a piece runs from the offset to the next marker that switches
// (the others are ordinary text) and is scanned by the active highlighter one token per step, each step
// a new scan of the rest of the piece. So the tokens tile the line.
void TwmMultiSyn::Next()
{
    if (default_ == nullptr)
        return;
    current_ = -1;
    while (nextMarker_ < markers_.size() && static_cast<std::size_t>(markers_[nextMarker_].Position - 1) < offset_)
        ++nextMarker_;
    const std::size_t j = FirstSwitching();
    if (j < markers_.size() && static_cast<std::size_t>(markers_[j].Position - 1) == offset_) {
        const TgmMarker& m = markers_[j];
        current_ = static_cast<int>(j);
        nextMarker_ = j + 1;
        offset_ += static_cast<std::size_t>(m.Length);
        pieceOwner_ = nullptr;
        Enter(m.Target);
        return;
    }
    const std::size_t end = j < markers_.size() ? static_cast<std::size_t>(markers_[j].Position - 1) : line_.size();
    TybCustomHighLighter* h = Active();
    const bool rest = h == pieceOwner_ && end == pieceEnd_ && offset_ > pieceStart_;
    h->SetLineView(line_.substr(offset_, end - offset_), lineIndex_, rest);
    pieceOwner_ = h;
    pieceStart_ = offset_;
    pieceEnd_ = end;
    if (!h->GetEol())
        offset_ = std::min(end, offset_ + static_cast<std::size_t>(std::max(h->GetTokenLen(), 0)));
}

bool TwmMultiSyn::GetEol()
{
    if (current_ >= 0)
        return false;
    return default_ == nullptr || Active()->GetEol();
}

TybRange TwmMultiSyn::GetRange()
{
    if (TybCustomHighLighter* h = SchemeHighlighter(scheme_))
        return static_cast<TybRange>((static_cast<std::uint32_t>(scheme_ + 1) << 16) |
                                     (static_cast<std::uint32_t>(h->GetRange()) & 0xFFFFu));
    return default_ != nullptr ? default_->GetRange() : 0;
}

void TwmMultiSyn::SetRange(TybRange Value)
{
    scheme_ = static_cast<int>(static_cast<std::uint32_t>(Value) >> 16) - 1;
    // A range stored under other schemes, naming one that is missing or has no highlighter, means the
    // default highlighter.
    if (SchemeHighlighter(scheme_) == nullptr)
        scheme_ = -1;
    Refresh();
    switchAt_ = kUnknown;
    if (default_ != nullptr)
        Active()->SetRange(Value & 0xFFFF);
}

void TwmMultiSyn::ResetRange()
{
    scheme_ = -1;
    Refresh();
    switchAt_ = kUnknown;
    if (default_ != nullptr)
        default_->ResetRange();
}

std::string TwmMultiSyn::GetToken()
{
    if (current_ >= 0)
        return markers_[static_cast<std::size_t>(current_)].Text;
    return default_ != nullptr ? Active()->GetToken() : std::string(line_);
}

int TwmMultiSyn::GetTokenLen()
{
    if (current_ >= 0)
        return markers_[static_cast<std::size_t>(current_)].Length;
    return default_ != nullptr ? Active()->GetTokenLen() : static_cast<int>(line_.size());
}

TybHighLightAttributes* TwmMultiSyn::GetTokenAttribute()
{
    if (current_ >= 0)
        return MarkerAttri;
    return default_ != nullptr ? Active()->GetTokenAttribute() : nullptr;
}

int TwmMultiSyn::GetTokenKind() { return default_ != nullptr ? Active()->GetTokenKind() : 0; }

int TwmMultiSyn::GetTokenPos()
{
    if (current_ >= 0)
        return markers_[static_cast<std::size_t>(current_)].Position - 1;
    if (default_ == nullptr)
        return 0;
    return static_cast<int>(pieceStart_) + Active()->GetTokenPos();
}

TybHighLightAttributes* TwmMultiSyn::GetDefaultAttribute(int) { return nullptr; }

std::string TwmMultiSyn::GetLanguageName() { return ybLoadStr(ybsLangGeneralMulti); }

// ---------------------------------------------------------------------------------------------------------
// End states without tokens

TybLineStateScan* TwmMultiSyn::StateScanOf(TybCustomHighLighter* Highlighter)
{
    for (const auto& [h, scan] : stateScans_)
        if (h == Highlighter)
            return scan;
    // Only a general highlighter scans a piece whole as the token walk's piece-by-piece scans do.
    auto* general = Highlighter != this ? dynamic_cast<TtavGeneralSyn*>(Highlighter) : nullptr;
    stateScans_.emplace_back(Highlighter, general);
    return general;
}

void TwmMultiSyn::PlanStateScan()
{
    planVersion_ = schemesVersion_;
    planByPieces_ = default_ != nullptr && StateScanOf(default_) != nullptr;
    planAnyStart_ = false;
    TByteFinder::Set starts{};
    const auto startsOf = [&](TSmallRegex* Engine) {
        if (Engine == nullptr)
            return;
        if (Engine->RequiredFirst() != 0 && !Engine->Anchored())
            starts[Engine->RequiredFirst()] = true;
        else
            planAnyStart_ = true;
    };
    for (int i = 0; i < schemes_.Count(); ++i) {
        TgmScheme* scheme = schemes_.At(i);
        if (scheme->Highlighter() == nullptr)
            continue;
        planByPieces_ = planByPieces_ && StateScanOf(scheme->Highlighter()) != nullptr;
        startsOf(ProgramFor(startPrograms_, static_cast<std::size_t>(i), scheme->StartExpr()));
        startsOf(ProgramFor(endPrograms_, static_cast<std::size_t>(i), scheme->EndExpr()));
    }
    planStarts_ = TByteFinder(starts);
}

// The token walk of Next without its tokens: the same markers cut the line into the same pieces, each
// piece goes whole to the state scan of the general highlighter that would cut it, and a highlighter
// entered at a marker starts where Enter starts it. A line without a byte that a match starts with has no
// markers and goes whole to the highlighter active at its start.
TybRange TwmMultiSyn::ScanLineState(TybRange Start, std::string_view Text, int LineIndex)
{
    if (planVersion_ != schemesVersion_)
        PlanStateScan();
    if (!planByPieces_) {
        SetRange(Start);
        SetLineView(Text, LineIndex, false);
        NextToEol();
        return GetRange();
    }
    // As SetRange, but the highlighters' own states are kept here (a general highlighter keeps the low
    // byte of a range).
    scheme_ = static_cast<int>(static_cast<std::uint32_t>(Start) >> 16) - 1;
    if (SchemeHighlighter(scheme_) == nullptr)
        scheme_ = -1;
    Refresh();
    switchAt_ = kUnknown;
    // The token walk's line is spent: a later Next needs a SetLineView first.
    text_.clear();
    line_ = Text;
    lineIndex_ = LineIndex;
    markers_.clear();
    nextMarker_ = 0;
    current_ = -1;
    pieceOwner_ = nullptr;
    const auto result = [this](TybRange State) {
        return SchemeHighlighter(scheme_) != nullptr
                   ? static_cast<TybRange>((static_cast<std::uint32_t>(scheme_ + 1) << 16) |
                                           (static_cast<std::uint32_t>(State) & 0xFFFFu))
                   : State;
    };
    const TybRange first = Start & 0xFF;
    const std::size_t n = Text.size();
    const bool searched = planAnyStart_ || (n > static_cast<std::size_t>(INT_MAX)) ||
                          planStarts_.Find(reinterpret_cast<const unsigned char*>(Text.data()), 0,
                                           static_cast<int>(n)) < static_cast<int>(n);
    if (!searched)
        return result(n > 0 ? StateScanOf(Active())->ScanLineState(first, Text, LineIndex) : first);
    CollectMarkers(false);
    nextMarker_ = markers_.size();
    knownStates_.assign(1, {Active(), first});
    const auto stateOf = [this](TybCustomHighLighter* h) -> TybRange& {
        for (auto& known : knownStates_)
            if (known.first == h)
                return known.second;
        h->ResetRange();
        knownStates_.emplace_back(h, h->GetRange());
        return knownStates_.back().second;
    };
    const std::size_t count = markers_.size();
    std::size_t offset = 0;
    std::size_t next = 0;
    for (;;) {
        while (next < count && static_cast<std::size_t>(markers_[next].Position - 1) < offset)
            ++next;
        std::size_t j = next;
        while (j < count && !Switches(markers_[j]))
            ++j;
        if (j < count && static_cast<std::size_t>(markers_[j].Position - 1) == offset) {
            offset += static_cast<std::size_t>(markers_[j].Length);
            next = j + 1;
            scheme_ = markers_[j].Target;
            Refresh();
            stateOf(Active());
            continue;
        }
        const std::size_t end = j < count ? static_cast<std::size_t>(markers_[j].Position - 1) : n;
        if (end > offset) {
            TybRange& state = stateOf(Active());
            state = StateScanOf(Active())->ScanLineState(state, Text.substr(offset, end - offset), LineIndex);
        }
        offset = end;
        if (j >= count)
            break;
    }
    switchAt_ = kUnknown;
    return result(stateOf(Active()));
}
