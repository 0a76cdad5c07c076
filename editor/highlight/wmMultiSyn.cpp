// The multi highlighter: markers per line, pieces handed to the active highlighter, the scheme in the range.
#include "editor/highlight/wmMultiSyn.h"

#include "editor/highlight/ybGeneralSyn.h"
#include "editor/store/ybLocalStr.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <span>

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

bool TwmMultiSyn::StartStates(std::vector<TybRange>& States)
{
    States.clear();
    // A highlighter's states travel in the low 16 bits (SetRange, WithOpenScheme): only states that fit
    // come back as they went. Any other highlighter than the default one starts neutral when a line enters
    // it, so its states are those its own scans reach.
    std::vector<TybRange> own;
    const auto list = [&own](TybCustomHighLighter* Highlighter, TybLineStateScan* Scan) {
        return Scan != nullptr && Highlighter != nullptr && Scan->StartStates(own) &&
               std::all_of(own.begin(), own.end(),
                           [](TybRange State) { return (static_cast<std::uint32_t>(State) >> 16) == 0; });
    };
    if (default_ == this || !list(default_, dynamic_cast<TybLineStateScan*>(default_)))
        return false;
    States = own;
    for (int scheme = 0; scheme < schemes_.Count(); ++scheme) {
        TybCustomHighLighter* const h = SchemeHighlighter(scheme);
        if (h == nullptr)
            continue;
        if (h == this || !list(h, dynamic_cast<TybLineStateScan*>(h)))
            return false;
        for (const TybRange state : own)
            States.push_back(static_cast<TybRange>((static_cast<std::uint32_t>(scheme + 1) << 16) |
                                                   static_cast<std::uint32_t>(state)));
    }
    std::sort(States.begin(), States.end());
    States.erase(std::unique(States.begin(), States.end()), States.end());
    return true;
}

std::unique_ptr<TybCustomHighLighter> TwmMultiSyn::ScanCopy()
{
    auto copy = std::make_unique<TwmMultiSyn>();
    std::vector<std::pair<TybCustomHighLighter*, TybCustomHighLighter*>> copies{{this, copy.get()}};
    bool failed = false;
    const auto copyOf = [&](TybCustomHighLighter* Highlighter) -> TybCustomHighLighter* {
        if (Highlighter == nullptr)
            return nullptr;
        for (const auto& [from, to] : copies)
            if (from == Highlighter)
                return to;
        auto* scan = dynamic_cast<TybLineStateScan*>(Highlighter);
        std::unique_ptr<TybCustomHighLighter> made = scan != nullptr ? scan->ScanCopy() : nullptr;
        if (made == nullptr) {
            failed = true;
            return nullptr;
        }
        copy->InsertComponent(made.get());
        TybCustomHighLighter* const to = made.release();
        copies.emplace_back(Highlighter, to);
        return to;
    };
    copy->SetDefaultHighlighter(copyOf(default_));
    for (int i = 0; i < schemes_.Count() && !failed; ++i) {
        const TgmScheme& from = *schemes_.At(i);
        TgmScheme& to = *copy->schemes_.Add();
        to.startExpr_ = from.startExpr_;
        to.endExpr_ = from.endExpr_;
        to.SetHighlighter(copyOf(from.highlighter_));
    }
    if (failed)
        return nullptr;
    copy->AssignAttributes(*this);
    copy->SetDefaultFilter(GetDefaultFilter());
    return copy;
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
        return WithOpenScheme(h->GetRange());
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
    planEngines_.clear();
    planGenerals_.clear();
    const auto general = [this](TybCustomHighLighter* H) {
        if (StateScanOf(H) != nullptr &&
            std::find(planGenerals_.begin(), planGenerals_.end(), H) == planGenerals_.end())
            planGenerals_.push_back(static_cast<TtavGeneralSyn*>(H));
    };
    if (default_ != nullptr)
        general(default_);
    // In CollectMarkers' order: the start expressions by scheme, then the end ones.
    for (const bool start : {true, false}) {
        for (int i = 0; i < schemes_.Count(); ++i) {
            TgmScheme* scheme = schemes_.At(i);
            if (scheme->Highlighter() == nullptr)
                continue;
            planByPieces_ = planByPieces_ && StateScanOf(scheme->Highlighter()) != nullptr;
            general(scheme->Highlighter());
            TSmallRegex* engine = start ? ProgramFor(startPrograms_, static_cast<std::size_t>(i), scheme->StartExpr())
                                        : ProgramFor(endPrograms_, static_cast<std::size_t>(i), scheme->EndExpr());
            if (engine == nullptr)
                continue;
            if (engine->RequiredFirst() != 0 && !engine->Anchored()) {
                PlanEngine& e =
                    planEngines_.emplace_back(PlanEngine{engine,
                                                         engine->RequiredFirst(),
                                                         i,
                                                         start ? i : -1,
                                                         static_cast<std::size_t>(std::max(engine->LeadKnown(), 0)),
                                                         {}});
                for (int d = 1; d < static_cast<int>(e.leads); ++d)
                    for (int b = 0; b < 256; ++b)
                        if (engine->LeadMay(d, static_cast<std::uint8_t>(b)))
                            e.follow[static_cast<std::size_t>(b)] |= static_cast<std::uint8_t>(1u << d);
            } else {
                planAnyStart_ = true;
            }
        }
    }
    planPicks_ = planEngines_.size() <= 64;
    for (auto& row : planPick_)
        row.fill(0);
    for (std::size_t e = 0; e < planEngines_.size() && planPicks_; ++e) {
        const PlanEngine& x = planEngines_[e];
        const std::uint64_t bit = std::uint64_t{1} << e;
        planPick_[0][x.first] |= bit;
        for (std::size_t d = 1; d < planPick_.size(); ++d)
            for (std::size_t b = 0; b < 256; ++b)
                if (d >= x.leads || (x.follow[b] >> d & 1) != 0)
                    planPick_[d][b] |= bit;
    }
    // The sets of the leading characters every expression knows, each the union of the expressions' own.
    int known = planEngines_.empty() ? 0 : TLeadFinder::kMaxSets;
    for (const PlanEngine& e : planEngines_)
        known = std::min(known, std::max(e.engine->LeadKnown(), 1));
    TByteFinder::Set sets[TLeadFinder::kMaxSets] = {};
    for (const PlanEngine& e : planEngines_) {
        sets[0][e.first] = true;
        for (int d = 1; d < known; ++d)
            for (int b = 0; b < 256; ++b)
                sets[d][static_cast<std::size_t>(b)] =
                    sets[d][static_cast<std::size_t>(b)] || e.engine->LeadMay(d, static_cast<std::uint8_t>(b));
    }
    planLeads_ = TLeadFinder(sets, known);
}

bool TwmMultiSyn::QuickSwitches(std::string_view Text, std::size_t From, TLeadFinder::Walk& Leads, int Offset, int Size,
                                int& Next, int Scheme, bool NulFree)
{
    switchCount_ = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(Text.data());
    const int n = static_cast<int>(Text.size());
    if (!NulFree && std::memchr(Text.data(), '\0', Text.size()) != nullptr)
        return false;
    const std::size_t count = planEngines_.size();
    if (quickFrom_.size() != count) {
        quickFrom_.assign(count, 0);
        quickSteps_.assign(count, 0);
        quickCall_.assign(count, 0);
    }
    const std::uint64_t call = ++quickCalls_;
    const long long budget = TSmallRegex::LengthFreeSteps();
    // As WalkPieces takes them: the first marker at or past the end of the one taken before that switches
    // from the scheme then open; at one place, in CollectMarkers' order.
    std::size_t past = 0;
    // Expression e's attempt at At, where its first byte and leading sets are known to stand (false: the
    // budget ran out).
    const auto attempt = [&](std::size_t e, std::size_t At) __attribute__((always_inline))
    {
        const PlanEngine& x = planEngines_[e];
        if (quickCall_[e] != call) {
            quickCall_[e] = call;
            quickFrom_[e] = 0;
            quickSteps_[e] = 0;
        }
        const std::size_t from = quickFrom_[e];
        if (At < from)
            return true;
        const int len = x.engine->MatchLengthAtPlace(std::string_view(Text.data() + from, Text.size() - from),
                                                     At - from, quickSteps_[e], budget);
        if (x.engine->BudgetExhausted())
            return false;
        if (len < 0)
            return true;
        quickFrom_[e] = At + static_cast<std::size_t>(len) + 1;
        if (At >= past && x.target != Scheme && (x.target >= 0 || x.scheme == Scheme)) {
            if (switchCount_ == switches_.size())
                switches_.resize(std::max<std::size_t>(8, switches_.size() * 2));
            switches_[switchCount_++] = Switch{At, static_cast<std::size_t>(len), x.target};
            past = At + static_cast<std::size_t>(len);
            Scheme = x.target;
        }
        return true;
    };
    try {
        // (A place whose leading sets would reach past the line is no start: a search needs them in it.) The
        // search past the line's last place goes on to the walk's end, for the caller to take on from there.
        const auto find = [&Leads, Offset, Size](int At) { return Leads.Find(At + Offset, Size) - Offset; };
        int p = static_cast<int>(From);
        for (; p < n; p = find(p + 1)) {
            const auto at = static_cast<std::size_t>(p);
            if (planPicks_ && planPick_.size() <= static_cast<std::size_t>(n) - at) {
                // The expressions whose first byte and leading sets stand here, by one table a byte.
                static_assert(TSmallRegex::kLeadSets == 4);
                std::uint64_t pick = planPick_[0][data[at]] & planPick_[1][data[at + 1]] & planPick_[2][data[at + 2]] &
                                     planPick_[3][data[at + 3]];
                for (; pick != 0; pick &= pick - 1)
                    if (!attempt(static_cast<std::size_t>(std::countr_zero(pick)), at))
                        return false;
                continue;
            }
            for (std::size_t e = 0; e < count; ++e) {
                const PlanEngine& x = planEngines_[e];
                if (data[p] != x.first)
                    continue;
                // Where the leading sets do not follow in the line, MatchAt would take no step (the byte is
                // the required first and the expression is not anchored, so MayMatchAt asks no more).
                if (x.leads > static_cast<std::size_t>(n) - at)
                    continue;
                unsigned follows = 1;
                for (std::size_t d = 1; d < x.leads; ++d)
                    follows &= x.follow[data[at + d]] >> d;
                if (follows != 0 && !attempt(e, at))
                    return false;
            }
        }
        Next = p + Offset;
    } catch (const Exception&) {
        return false;
    }
    return true;
}

// The token walk of Next without its tokens: the same markers cut the line into the same pieces, each
// piece goes whole to the state scan of the general highlighter that would cut it, and a highlighter
// entered at a marker starts where Enter starts it. A line without a place where a marker may start has no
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
    const std::size_t n = Text.size();
    if (planAnyStart_ || n > static_cast<std::size_t>(INT_MAX)) {
        line_ = Text;
        CollectMarkers(false);
        return WalkPieces(Start, Text, LineIndex);
    }
    TLeadFinder::Walk leads(planLeads_, reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(n));
    const int at = leads.Find(0, static_cast<int>(n));
    if (at == static_cast<int>(n))
        switchCount_ = 0;
    else if (int next = 0; !QuickSwitches(Text, static_cast<std::size_t>(at), leads, 0, static_cast<int>(n), next,
                                          SchemeOf(Start), false)) {
        line_ = Text;
        CollectMarkers(false);
        return WalkPieces(Start, Text, LineIndex);
    }
    return WalkSwitches(Start, Text, LineIndex);
}

TybRange& TwmMultiSyn::NewKnownState(TybCustomHighLighter* Highlighter)
{
    // Pieces go only to general highlighters.
    auto* general = static_cast<TtavGeneralSyn*>(Highlighter);
    general->TtavGeneralSyn::ResetRange();
    knownStates_.emplace_back(Highlighter, general->TtavGeneralSyn::GetRange());
    return knownStates_.back().second;
}

TybRange TwmMultiSyn::WalkPieces(TybRange Start, std::string_view Text, int LineIndex)
{
    // As SetRange, but the highlighters' own states are kept here (a general highlighter keeps the low
    // byte of a range).
    scheme_ = static_cast<int>(static_cast<std::uint32_t>(Start) >> 16) - 1;
    if (SchemeHighlighter(scheme_) == nullptr)
        scheme_ = -1;
    Refresh();
    // The token walk's line is spent: a later Next needs a SetLineView first.
    text_.clear();
    line_ = Text;
    lineIndex_ = LineIndex;
    nextMarker_ = markers_.size();
    current_ = -1;
    pieceOwner_ = nullptr;
    const TybRange first = Start & 0xFF;
    const std::size_t n = Text.size();
    switchAt_ = kUnknown;
    if (markers_.empty())
        return WithOpenScheme(n > 0 ? StateScanOf(Active())->ScanLineState(first, Text, LineIndex) : first);
    knownStates_.clear();
    knownStates_.emplace_back(Active(), first);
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
            KnownState(Active());
            continue;
        }
        const std::size_t end = j < count ? static_cast<std::size_t>(markers_[j].Position - 1) : n;
        if (end > offset) {
            TybRange& state = KnownState(Active());
            state = static_cast<TtavGeneralSyn*>(Active())->TtavGeneralSyn::ScanLineState(
                state, Text.substr(offset, end - offset), LineIndex);
        }
        offset = end;
        if (j >= count)
            break;
    }
    switchAt_ = kUnknown;
    return WithOpenScheme(KnownState(Active()));
}

TybRange TwmMultiSyn::WalkSwitches(TybRange Start, std::string_view Text, int LineIndex, std::size_t Done)
{
    scheme_ = SchemeOf(Start);
    Refresh();
    // The token walk's line is spent: a later Next needs a SetLineView first.
    text_.clear();
    line_ = Text;
    lineIndex_ = LineIndex;
    markers_.clear();
    nextMarker_ = 0;
    current_ = -1;
    pieceOwner_ = nullptr;
    switchAt_ = kUnknown;
    const TybRange first = Start & 0xFF;
    const std::size_t n = Text.size();
    const auto scan = [LineIndex](TybCustomHighLighter* H, TybRange State, std::string_view Piece) {
        return static_cast<TtavGeneralSyn*>(H)->TtavGeneralSyn::ScanLineState(State, Piece, LineIndex);
    };
    // The pieces between the switches, each highlighter's state kept by Known (neutral where the line
    // enters it first).
    const auto walk = [&](auto Known) {
        std::size_t offset = Done;
        for (const Switch& s : std::span(switches_.data(), switchCount_)) {
            if (s.position > offset) {
                TybRange& piece = Known(Active());
                piece = scan(Active(), piece, Text.substr(offset, s.position - offset));
            }
            offset = s.position + s.length;
            scheme_ = s.target;
            Refresh();
            Known(Active());
        }
        TybRange& last = Known(Active());
        if (n > offset)
            last = scan(Active(), last, Text.substr(offset));
        return last;
    };
    TybRange state = first;
    if (switchCount_ == 0) {
        if (n > 0)
            state = scan(Active(), first, Text);
    } else if (switchCount_ < kLocalKnown) {
        // A line enters at most one highlighter a switch: their states kept here, not in knownStates_.
        std::array<TybCustomHighLighter*, kLocalKnown> owners;
        std::array<TybRange, kLocalKnown> states;
        std::size_t known = 1;
        owners[0] = Active();
        states[0] = first;
        state = walk([&](TybCustomHighLighter* H) -> TybRange& {
            for (std::size_t i = 0; i < known; ++i)
                if (owners[i] == H)
                    return states[i];
            // As NewKnownState: pieces go only to general highlighters.
            auto* general = static_cast<TtavGeneralSyn*>(H);
            general->TtavGeneralSyn::ResetRange();
            owners[known] = H;
            states[known] = general->TtavGeneralSyn::GetRange();
            return states[known++];
        });
    } else {
        knownStates_.clear();
        knownStates_.emplace_back(Active(), first);
        state = walk([this](TybCustomHighLighter* H) -> TybRange& { return KnownState(H); });
    }
    return WithOpenScheme(state);
}

// ---------------------------------------------------------------------------------------------------------
// Kept points of a long line

// One expression's searches over a long line, as FindMarkers makes them: each search starts one byte
// past the match before, and all of them together spend at most the line's budget.
struct TMultiSearch {
    std::size_t From;      // where the search started
    std::size_t Reach;     // the bytes from here on did not decide its answer (past the end: it saw the end)
    long long SpentBefore; // the steps of the searches before it
    long long Steps;
    int Pos = -1; // the match's first byte, -1 for none
    int Len = 0;
};

struct TMultiChain {
    int Scheme = 0;
    int Target = -1;
    bool Start = true; // a start expression (else an end one)
    std::vector<TMultiSearch> Searches;
    long long Spent = 0; // all its searches' steps
    bool Cut = false;    // the searches ended on the line's budget
    // The line holds no byte every match starts with, or not the text every match holds: no search ran.
    char AbsentFirst = 0;
    std::string AbsentMust;
};

struct TMultiPoint {
    std::size_t Byte;
    std::size_t Reach;
    int Scheme;
    std::vector<std::pair<int, TybRange>> Known; // the states the line has decided, by highlighter number
    bool operator==(const TMultiPoint& O) const { return Scheme == O.Scheme && Known == O.Known; }
};

class TMultiKeptLine final : public TybKeptLine, private TtavGeneralSyn::KeepHook {
public:
    TMultiKeptLine(TwmMultiSyn& M, TybRange Start, std::string_view Text) : m_(M)
    {
        version_ = m_.schemesVersion_;
        hls_.push_back(m_.default_);
        for (int i = 0; i < m_.schemes_.Count(); ++i)
            hls_.push_back(m_.schemes_.At(i)->Highlighter());
        for (TybCustomHighLighter* h : hls_)
            keys_.push_back(h != nullptr ? static_cast<TtavGeneralSyn*>(h)->StateKey() : 0);
        breaks_.Set(Text);
        MakeChains();
        for (TMultiChain& c : chains_)
            Search(c, Text, 0, 0, c.Searches, nullptr, 0, 0, 0, 0);
        int scheme = static_cast<int>(static_cast<std::uint32_t>(Start) >> 16) - 1;
        if (m_.SchemeHighlighter(scheme) == nullptr)
            scheme = -1;
        m_.scheme_ = scheme;
        m_.Refresh();
        TMultiPoint first{0, 0, scheme, {{Number(m_.Active()), Start & 0xFF}}};
        points_.push_back(first);
        end_ = Walk(Text, first, Text.size() + 1, 0).End;
    }

    bool Current() const override
    {
        if (m_.schemesVersion_ != version_)
            return false;
        for (std::size_t k = 0; k < hls_.size(); ++k)
            if (hls_[k] != nullptr && static_cast<TtavGeneralSyn*>(hls_[k])->StateKey() != keys_[k])
                return false;
        return valid_;
    }

    void Edited(std::string_view Text, int, std::size_t At, std::size_t Erased, std::size_t Inserted) override
    {
        if (std::memchr(Text.data() + At, '\0', Inserted) != nullptr) {
            valid_ = false; // a NUL cuts what the searches see: the line is scanned whole again
            return;
        }
        breaks_.Spliced(Text, At, Erased, Inserted);
        std::size_t changeLo = std::string_view::npos, changeHi = 0;
        for (TMultiChain& c : chains_)
            Repair(c, Text, At, Erased, Inserted, changeLo, changeHi);
        const std::size_t safe = std::min(At, changeLo);
        SplitPoints(points_, old_, safe, At, Erased, Inserted);
        next_ = 0;
        const TMultiPoint start = points_.back();
        const WalkEnd walked = Walk(Text, start, std::max(At + Inserted, changeHi), start.Byte + 1);

        if (!walked.Met)
            end_ = walked.End;
        old_.clear();
    }

    std::size_t StartTokens(std::string_view Text, int LineIndex, std::size_t Byte, std::size_t Until) override
    {
        const TMultiPoint& p = PointBefore(points_, Byte);
        const std::size_t k = p.Byte;
        // The markers from the point on up to the first of each expression's at or past Until: every piece
        // before Until ends where it would in the whole line.
        m_.markers_.clear();
        for (const TMultiChain& c : chains_) {
            const std::size_t found = FoundCount(c);
            for (std::size_t f = FirstFound(c, k); f < found; ++f) {
                const TMultiSearch& s = c.Searches[f];
                m_.markers_.push_back(TgmMarker{
                    c.Scheme, c.Target, static_cast<int>(static_cast<std::size_t>(s.Pos) - k) + 1, s.Len,
                    std::string(Text.substr(static_cast<std::size_t>(s.Pos), static_cast<std::size_t>(s.Len)))});
                if (static_cast<std::size_t>(s.Pos) >= Until)
                    break;
            }
        }
        std::stable_sort(m_.markers_.begin(), m_.markers_.end(),
                         [](const TgmMarker& a, const TgmMarker& b) { return a.Position < b.Position; });
        // As SetLineView, with the point's states.
        m_.text_.clear();
        m_.line_ = Text.substr(k);
        m_.lineIndex_ = LineIndex;
        m_.scheme_ = p.Scheme;
        m_.Refresh();
        m_.known_.clear();
        for (const auto& [number, state] : p.Known) {
            TybCustomHighLighter* h = Highlighters()[static_cast<std::size_t>(number)];
            h->SetRange(state);
            m_.known_.push_back(h);
        }
        m_.nextMarker_ = 0;
        m_.switchAt_ = TwmMultiSyn::kUnknown;
        m_.current_ = -1;
        m_.offset_ = 0;
        m_.pieceStart_ = 0;
        m_.pieceOwner_ = nullptr;
        m_.Next();
        return k;
    }

private:
    // The highlighters by number: the default one, then each scheme's.
    const std::vector<TybCustomHighLighter*>& Highlighters() const noexcept { return hls_; }
    int Number(TybCustomHighLighter* H) const
    {
        return static_cast<int>(std::find(hls_.begin(), hls_.end(), H) - hls_.begin());
    }

    // In CollectMarkers' order: every start expression, then every end expression.
    void MakeChains()
    {
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < m_.schemes_.Count(); ++i)
                if (m_.schemes_.At(i)->Highlighter() != nullptr && Engine(pass == 0, i) != nullptr)
                    chains_.push_back(TMultiChain{i, pass == 0 ? i : -1, pass == 0, {}, 0, false, 0, {}});
    }
    TSmallRegex* Engine(bool Start, int Scheme) const
    {
        TgmScheme* s = m_.schemes_.At(Scheme);
        return Start ? m_.ProgramFor(m_.startPrograms_, static_cast<std::size_t>(Scheme), s->StartExpr())
                     : m_.ProgramFor(m_.endPrograms_, static_cast<std::size_t>(Scheme), s->EndExpr());
    }

    // Where the new searches of a repair ended: at the line's end, or where a search would start where an
    // old one (index Meet) started, the steps before it differing by Shift.
    struct Ran {
        std::size_t Ended = 0;
        bool Met = false;
        std::size_t Meet = 0;
        long long Shift = 0;
    };

    // Runs C's searches from Offset on with Spent steps behind, as FindMarkers does, appending them to Out.
    // With Old (the chain before a splice; its searches from OldAt on start past the changed bytes, their
    // places moved by Inserted - Erased), stops where a search would start where one of them started, from
    // MeetFrom on.
    Ran Search(TMultiChain& C, std::string_view Text, std::size_t Offset, long long Spent,
               std::vector<TMultiSearch>& Out, const std::vector<TMultiSearch>* Old, std::size_t OldAt,
               std::size_t Erased, std::size_t Inserted, std::size_t MeetFrom)
    {
        TSmallRegex& engine = *Engine(C.Start, C.Scheme);
        const std::size_t size = Text.size();
        const long long budget = TwmMultiSyn::kLineSteps + 32 * static_cast<long long>(size);
        Ran ran{size};
        C.Cut = false;
        C.AbsentFirst = 0;
        C.AbsentMust.clear();
        if (Offset == 0 && Old == nullptr) {
            const auto first = static_cast<char>(engine.RequiredFirst());
            const std::string_view must = engine.MustContain();
            if (first != '\0' && !engine.Anchored() && Text.find(first) == std::string_view::npos)
                C.AbsentFirst = first;
            else if (!must.empty() && Text.find(must) == std::string_view::npos)
                C.AbsentMust = must;
            BytesScanned += size;
            if (C.AbsentFirst != 0 || !C.AbsentMust.empty()) {
                Out.push_back(TMultiSearch{0, size + 1, 0, 0});
                C.Spent = 0;
                return ran;
            }
        }
        std::size_t o = OldAt;
        try {
            while (Offset < size) {
                if (Spent > budget) {
                    C.Cut = true;
                    break;
                }
                if (Old != nullptr) {
                    while (o < Old->size() && (*Old)[o].From - Erased + Inserted < Offset)
                        ++o;
                    if (o < Old->size() && Offset >= MeetFrom && (*Old)[o].From - Erased + Inserted == Offset) {
                        const long long shift = Spent - (*Old)[o].SpentBefore;
                        const long long final = oldSpent_ + shift;
                        if (!oldCut_ && final <= budget) {
                            C.Spent = final;
                            return Ran{Offset, true, o, shift};
                        }
                    }
                }
                const bool found = engine.ExecInPlace(Text.substr(Offset));
                const long long steps = engine.StepsUsed();
                TMultiSearch s{Offset, Offset + engine.ReadReach(), Spent, steps};
                BytesScanned += std::min(engine.ReadReach(), size - Offset);
                Spent += steps;
                if (!found) {
                    Out.push_back(s);
                    break;
                }
                s.Pos = static_cast<int>(Offset) + engine.MatchPos(0) - 1;
                s.Len = engine.MatchLen(0);
                Out.push_back(s);
                Offset = static_cast<std::size_t>(s.Pos) + static_cast<std::size_t>(s.Len) + 1;
            }
        } catch (const Exception&) {
            // As FindMarkers: what was found stays.
        }
        C.Spent = Spent;
        return ran;
    }

    // Brings C up to date after the splice; widens [Lo, Hi) over the bytes whose markers may differ.
    void Repair(TMultiChain& C, std::string_view Text, std::size_t At, std::size_t Erased, std::size_t Inserted,
                std::size_t& Lo, std::size_t& Hi)
    {
        const std::size_t size = Text.size();
        if (C.AbsentFirst != 0 && std::memchr(Text.data() + At, C.AbsentFirst, Inserted) == nullptr) {
            C.Searches.back().Reach = size + 1;
            return;
        }
        if (!C.AbsentMust.empty()) {
            const std::size_t m = C.AbsentMust.size();
            const std::size_t lo = At >= m - 1 ? At - (m - 1) : 0;
            const std::size_t hi = std::min(size, At + Inserted + m - 1);
            if (Text.substr(lo, hi - lo).find(C.AbsentMust) == std::string_view::npos) {
                C.Searches.back().Reach = size + 1;
                return;
            }
        }
        // The first search that read the changed bytes, or whose answer may hang on the line's length.
        const long long free = TSmallRegex::LengthFreeSteps();
        std::size_t s = 0;
        while (s < C.Searches.size()) {
            const TMultiSearch& x = C.Searches[s];
            if (x.From >= At + Erased)
                break;
            if (x.Reach > At || x.Steps > free)
                break;
            ++s;
        }
        // A chain cut short by the line's step bound, or of an empty line, is searched again whole.
        const bool absent = C.AbsentFirst != 0 || !C.AbsentMust.empty() || C.Cut || C.Searches.empty();
        if (absent)
            s = 0;
        else if (s == C.Searches.size() && C.Searches.back().Pos < 0)
            return; // every search stands, the last one finding nothing as before
        oldSpent_ = C.Spent;
        oldCut_ = C.Cut;
        const std::size_t offset = s > 0 ? NextFrom(C.Searches[s - 1]) : 0;
        const long long spent = s > 0 ? C.Searches[s - 1].SpentBefore + C.Searches[s - 1].Steps : 0;
        // The searches that start past the changed bytes may be met again.
        const auto past =
            std::lower_bound(C.Searches.begin() + static_cast<std::ptrdiff_t>(s), C.Searches.end(), At + Erased,
                             [](const TMultiSearch& x, std::size_t a) { return x.From < a; });
        fresh_.clear();
        const Ran ran =
            absent ? Search(C, Text, 0, 0, fresh_, nullptr, 0, Erased, Inserted, 0)
                   : Search(C, Text, offset, spent, fresh_, &C.Searches,
                            static_cast<std::size_t>(past - C.Searches.begin()), Erased, Inserted, At + Inserted);
        const std::size_t oldEnd = ran.Met ? ran.Meet : C.Searches.size();
        // The walk goes again from before the first match that differs (the old ones past the splice
        // moved with it), to past the new searches.
        const auto moved = [&](std::size_t Pos) { return Pos >= At + Erased ? Pos - Erased + Inserted : Pos; };
        std::size_t b = s;
        std::size_t differs = std::string_view::npos;
        for (const TMultiSearch& now : fresh_) {
            if (now.Pos < 0)
                continue;
            while (b < oldEnd && C.Searches[b].Pos < 0)
                ++b;
            const auto at = static_cast<std::size_t>(now.Pos);
            if (b >= oldEnd || moved(static_cast<std::size_t>(C.Searches[b].Pos)) != at ||
                C.Searches[b].Len != now.Len) {
                differs = b < oldEnd ? std::min(moved(static_cast<std::size_t>(C.Searches[b].Pos)), at) : at;
                break;
            }
            ++b;
        }
        while (differs == std::string_view::npos && b < oldEnd) {
            if (C.Searches[b].Pos >= 0)
                differs = moved(static_cast<std::size_t>(C.Searches[b].Pos)); // a match that is gone
            ++b;
        }
        if (differs != std::string_view::npos) {
            Lo = std::min(Lo, differs);
            Hi = std::max(Hi, ran.Ended);
        }
        // The old searches met again move with the splice; the new ones take the place of those before.
        for (std::size_t k = oldEnd; k < C.Searches.size(); ++k) {
            TMultiSearch& x = C.Searches[k];
            x.From = x.From - Erased + Inserted;
            x.Reach = x.Reach - Erased + Inserted;
            if (x.Pos >= 0)
                x.Pos = static_cast<int>(static_cast<std::size_t>(x.Pos) - Erased + Inserted);
            x.SpentBefore += ran.Shift;
        }
        const auto first = C.Searches.begin() + static_cast<std::ptrdiff_t>(s);
        if (oldEnd - s == fresh_.size()) {
            std::copy(fresh_.begin(), fresh_.end(), first);
        } else {
            C.Searches.erase(first, C.Searches.begin() + static_cast<std::ptrdiff_t>(oldEnd));
            C.Searches.insert(C.Searches.begin() + static_cast<std::ptrdiff_t>(s), fresh_.begin(), fresh_.end());
        }
    }
    static std::size_t NextFrom(const TMultiSearch& S)
    {
        return S.Pos < 0 ? S.From : static_cast<std::size_t>(S.Pos) + static_cast<std::size_t>(S.Len) + 1;
    }

    struct WalkEnd {
        TybRange End = 0;
        bool Met = false;
    };

    // ScanLineState's walk over the pieces from point P, keeping points; meets the old points from MeetFrom
    // on.
    WalkEnd Walk(std::string_view Text, const TMultiPoint& P, std::size_t MeetFrom, std::size_t CallAt)
    {
        meetFrom_ = MeetFrom;
        m_.scheme_ = P.Scheme;
        m_.Refresh();
        known_ = P.Known;
        walkReach_ = P.Reach;
        const std::vector<TybCustomHighLighter*>& list = Highlighters();
        std::vector<std::size_t> cursor(chains_.size(), 0);
        for (std::size_t c = 0; c < chains_.size(); ++c)
            cursor[c] = FirstFound(chains_[c], P.Byte);
        const std::size_t n = Text.size();
        std::size_t offset = P.Byte;
        // The last marker taken: those at its place that come before it in CollectMarkers' order are
        // behind the walk too (an empty marker leaves the offset where it was).
        frontier_ = std::string_view::npos;
        std::size_t frontierChain = 0;
        WalkEnd out;
        for (;;) {
            // The first marker at or after the offset of an expression that switches from the open scheme.
            std::size_t best = n, bestLen = 0, bestChain = 0;
            int bestTarget = 0;
            bool any = false;
            for (std::size_t c = 0; c < chains_.size(); ++c) {
                const TMultiChain& chain = chains_[c];
                const bool switches = chain.Target != m_.scheme_ && (chain.Target >= 0 || chain.Scheme == m_.scheme_);
                if (!switches)
                    continue;
                std::size_t& k = cursor[c];
                const std::size_t found = FoundCount(chain);
                while (k < found) {
                    const auto pos = static_cast<std::size_t>(chain.Searches[k].Pos);
                    if (pos >= offset && !(pos == frontier_ && c <= frontierChain))
                        break;
                    ++k;
                }
                if (k < found) {
                    const TMultiSearch& s = chain.Searches[k];
                    if (!any || static_cast<std::size_t>(s.Pos) < best) {
                        any = true;
                        best = static_cast<std::size_t>(s.Pos);
                        bestLen = static_cast<std::size_t>(s.Len);
                        bestTarget = chain.Target;
                        bestChain = c;
                    }
                }
            }
            if (any && best == offset) {
                frontier_ = best;
                frontierChain = bestChain;
                offset += bestLen;
                m_.scheme_ = bestTarget;
                m_.Refresh();
                StateOf(Number(m_.Active()));
                continue;
            }
            if (best > offset) {
                const int active = Number(m_.Active());
                activeNumber_ = active;
                auto* general = static_cast<TtavGeneralSyn*>(list[static_cast<std::size_t>(active)]);
                const TtavGeneralSyn::KeptScan scan =
                    general->ScanKept(StateOf(active), Text.substr(0, best), offset, 0, *this, CallAt, &breaks_);
                BytesScanned += scan.Stop - offset - scan.Skipped;
                walkReach_ = std::max(walkReach_, scan.Reach);
                if (scan.Stopped) {
                    out.Met = true;
                    return out;
                }
                StateOf(active) = scan.End;
                CallAt = scan.NextCall;
            }
            offset = best;
            if (!any)
                break;
        }
        const TybRange state = StateOf(Number(m_.Active()));
        out.End = m_.WithOpenScheme(state);
        return out;
    }

    TybRange& StateOf(int Number)
    {
        for (auto& known : known_)
            if (known.first == Number)
                return known.second;
        TybCustomHighLighter* h = Highlighters()[static_cast<std::size_t>(Number)];
        h->ResetRange();
        known_.emplace_back(Number, h->GetRange());
        std::sort(known_.begin(), known_.end());
        for (auto& known : known_)
            if (known.first == Number)
                return known.second;
        return known_.back().second;
    }

    // Every search of a chain found a match but perhaps its last.
    static std::size_t FoundCount(const TMultiChain& C) noexcept
    {
        return C.Searches.empty() || C.Searches.back().Pos >= 0 ? C.Searches.size() : C.Searches.size() - 1;
    }
    static std::size_t FirstFound(const TMultiChain& C, std::size_t Byte)
    {
        const auto end = C.Searches.begin() + static_cast<std::ptrdiff_t>(FoundCount(C));
        return static_cast<std::size_t>(
            std::lower_bound(C.Searches.begin(), end, Byte,
                             [](const TMultiSearch& s, std::size_t b) { return static_cast<std::size_t>(s.Pos) < b; }) -
            C.Searches.begin());
    }

    std::size_t CallAfter(std::size_t Byte) const { return NextStop(points_, old_, next_, meetFrom_, Byte); }

    std::size_t At(std::size_t Byte, TybRange Range, std::size_t Reach) override
    {
        if (Byte == frontier_)
            return Byte + 1; // right after an empty marker: the walk could not resume here
        while (next_ < old_.size() && old_[next_].Byte < Byte)
            ++next_;
        const bool meets = next_ < old_.size() && Byte >= meetFrom_ && old_[next_].Byte == Byte;
        if (!meets && Byte < points_.back().Byte + kStep)
            return CallAfter(Byte);
        TMultiPoint here{Byte, std::max(Reach, walkReach_), m_.scheme_, known_};
        for (auto& known : here.Known)
            if (known.first == activeNumber_)
                known.second = Range;
        if (meets && old_[next_] == here) {
            for (std::size_t k = next_; k < old_.size(); ++k) {
                points_.push_back(old_[k]);
                points_.back().Reach = std::max(points_.back().Reach, here.Reach);
            }
            return kStop;
        }
        if (Byte >= points_.back().Byte + kStep)
            points_.push_back(std::move(here));
        return CallAfter(Byte);
    }

    TwmMultiSyn& m_;
    std::uint64_t version_ = 0;
    std::vector<std::uint32_t> keys_;
    bool valid_ = true;
    std::vector<TMultiChain> chains_;
    std::vector<TMultiSearch> fresh_; // a repair's new searches
    std::vector<TMultiPoint> points_;
    std::vector<TMultiPoint> old_;
    std::size_t next_ = 0;
    std::size_t meetFrom_ = 0;
    // The walk's open states and how far it has read.
    std::vector<std::pair<int, TybRange>> known_;
    std::size_t walkReach_ = 0;
    int activeNumber_ = 0;
    std::size_t frontier_ = std::string_view::npos; // where the walk took its last marker
    std::vector<TybCustomHighLighter*> hls_;        // by number
    TBreakFree breaks_;
    // The searches' totals before the edit being repaired.
    long long oldSpent_ = 0;
    bool oldCut_ = false;
};

std::unique_ptr<TybKeptLine> TwmMultiSyn::KeepLine(TybRange Start, std::string_view Text, int)
{
    if (planVersion_ != schemesVersion_)
        PlanStateScan();
    if (!planByPieces_ || Text.size() > static_cast<std::size_t>(INT_MAX) / 2 ||
        std::memchr(Text.data(), '\0', Text.size()) != nullptr)
        return nullptr;
    // Every highlighter a piece may go to scans states piece by piece; one missing is the default one.
    for (int i = 0; i < schemes_.Count(); ++i)
        if (schemes_.At(i)->Highlighter() != nullptr && StateScanOf(schemes_.At(i)->Highlighter()) == nullptr)
            return nullptr;
    return std::make_unique<TMultiKeptLine>(*this, Start, Text);
}

namespace {

// The walk over the lines out of line: the loop over a run's lines keeps its registers.
[[gnu::noinline]] TybLineRun RunFrom(const std::string_view* Lines, std::size_t At, std::size_t Count)
{
    return ybLineRunFrom(Lines, At, Count);
}

} // namespace

void TwmMultiSyn::ScanLineStates(TybRange Start, const std::string_view* Lines, std::size_t Count, int FirstIndex,
                                 TybRange* Ends)
{
    if (planVersion_ != schemesVersion_)
        PlanStateScan();
    if (!planByPieces_ || planAnyStart_) {
        TybLineStateScan::ScanLineStates(Start, Lines, Count, FirstIndex, Ends);
        return;
    }
    // The lines before marked hold no marker that switches: the highlighter active at their start scans
    // them as one run, its scheme kept as ScanLineState keeps it for a line without markers.
    const auto scanUnmarked = [&](std::size_t From, std::size_t To) {
        scheme_ = static_cast<int>(static_cast<std::uint32_t>(Start) >> 16) - 1;
        if (SchemeHighlighter(scheme_) == nullptr)
            scheme_ = -1;
        Refresh();
        switchAt_ = kUnknown;
        static_cast<TtavGeneralSyn*>(Active())->ScanHeldLines(Start & 0xFF, Lines + From, To - From,
                                                              std::string_view::npos, Ends + From);
        if (scheme_ >= 0) {
            const auto tag = static_cast<std::uint32_t>(scheme_ + 1) << 16;
            for (std::size_t j = From; j < To; ++j)
                Ends[j] = static_cast<TybRange>(tag | (static_cast<std::uint32_t>(Ends[j]) & 0xFFFFu));
        }
        Start = Ends[To - 1];
    };
    // The general highlighters hold each run while its lines and pieces go to them.
    struct Held {
        const std::vector<TtavGeneralSyn*>& generals;
        void Hold(const char* Begin, std::size_t Size) const
        {
            for (TtavGeneralSyn* g : generals)
                g->HoldText(Begin, Size);
        }
        ~Held()
        {
            for (TtavGeneralSyn* g : generals)
                g->ReleaseText();
        }
    } held{planGenerals_};
    std::size_t k = 0;
    while (k < Count) {
        const TybLineRun run = RunFrom(Lines, k, Count);
        if (run.Last == k) { // a line too long to be searched with others
            Start = Ends[k] = ScanLineState(Start, Lines[k], FirstIndex + static_cast<int>(k));
            ++k;
            continue;
        }
        const auto* base = reinterpret_cast<const unsigned char*>(run.Begin);
        const int size = static_cast<int>(run.End - run.Begin);
        held.Hold(run.Begin, static_cast<std::size_t>(size));
        const auto endOf = [&](std::size_t Line) {
            return static_cast<int>(Lines[Line].data() + Lines[Line].size() - run.Begin);
        };
        int from = 0;
        int next = -1; // the place found from `from` on by the attempts of the line before (-1: none)
        TLeadFinder::Walk leads(planLeads_, base, size);
        // Whether the run holds a NUL, looked for once when a line needs it (-1: not yet).
        int nul = -1;
        while (k < run.Last) {
            // The next line of the run that holds a marker switching from the scheme open at its start
            // (run.Last when none), its switches found: a line whose markers switch nothing scans as one
            // without markers.
            std::size_t marked = k;
            bool found = false;
            for (;;) {
                const char* const at = run.Begin + (next >= 0 ? next : size > 0 ? leads.Find(from, size) : 0);
                next = -1;
                while (marked < run.Last &&
                       (Lines[marked].empty() || Lines[marked].data() + Lines[marked].size() <= at))
                    ++marked;
                if (marked == run.Last)
                    break;
                const std::string_view line = Lines[marked];
                if (at >= line.data()) {
                    // A line the lead scan's compares have seen whole is known to hold no NUL; where they
                    // compare no NUL, the run is searched for one once.
                    bool nulFree = leads.NulFreeTo() >= endOf(marked);
                    if (!nulFree && !planLeads_.Wide()) {
                        if (nul < 0)
                            nul = std::memchr(run.Begin, '\0', static_cast<std::size_t>(size)) != nullptr ? 1 : 0;
                        nulFree = nul == 0;
                    }
                    found =
                        QuickSwitches(line, static_cast<std::size_t>(at - line.data()), leads,
                                      static_cast<int>(line.data() - run.Begin), size, next, SchemeOf(Start), nulFree);
                    if (!found)
                        next = -1;
                    if (!found || switchCount_ != 0)
                        break;
                    from = endOf(marked);
                } else {
                    from = static_cast<int>(line.data() - run.Begin); // a place between two lines
                }
            }
            if (found && marked < run.Last && switches_.front().position > 0) {
                // The lines before and the piece before the line's first switch go to the active highlighter
                // as one run.
                const std::size_t cut = switches_.front().position;
                scheme_ = SchemeOf(Start);
                Refresh();
                const TybRange piece = static_cast<TtavGeneralSyn*>(Active())->ScanHeldLines(
                    Start & 0xFF, Lines + k, marked - k + 1, cut, Ends + k);
                if (scheme_ >= 0) {
                    const auto tag = static_cast<std::uint32_t>(scheme_ + 1) << 16;
                    for (std::size_t j = k; j < marked; ++j)
                        Ends[j] = static_cast<TybRange>(tag | (static_cast<std::uint32_t>(Ends[j]) & 0xFFFFu));
                }
                k = marked;
                Start = Ends[k] = WalkSwitches(static_cast<TybRange>((static_cast<std::uint32_t>(Start) & ~0xFFFFu) |
                                                                     static_cast<std::uint32_t>(piece)),
                                               Lines[k], FirstIndex + static_cast<int>(k), cut);
                from = endOf(k);
                ++k;
                continue;
            }
            if (marked > k)
                scanUnmarked(k, marked);
            k = marked;
            if (k < run.Last) {
                if (found) {
                    Start = Ends[k] = WalkSwitches(Start, Lines[k], FirstIndex + static_cast<int>(k));
                } else {
                    line_ = Lines[k];
                    CollectMarkers(false);
                    next = -1;
                    Start = Ends[k] = WalkPieces(Start, Lines[k], FirstIndex + static_cast<int>(k));
                }
                from = endOf(k);
                ++k;
            }
        }
    }
}
