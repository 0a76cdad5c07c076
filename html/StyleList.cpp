// The style rules of a document (TStyleList: selector key -> the values the rule sets, sorted, duplicates kept) with
// the built-in default sheet, and the cascade that merges matching rules into an element's properties.
#include "html/StyleList.h"

#include "html/HtmlSupport.h"
#include "platform/core/PasString.h"

namespace {

// Compares only the first Prefix.size() characters; a string shorter than Prefix fails unless the
// two are equal.
bool StartsWith(std::string_view S, std::string_view Prefix) noexcept { return S.substr(0, Prefix.size()) == Prefix; }

// Takes the text after the first Sep off Part and returns it ("" when there is none).
std::string TakeAfter(std::string& Part, char Sep)
{
    // Example: Part "p.x" with '.' returns "x" and leaves "p"; with no '.' Part stays whole and
    // the result is empty.
    const std::size_t p = Part.find(Sep);
    if (p == std::string::npos)
        return {};
    // The separator itself goes with neither half: the tail starts after it and the resize drops
    // it from Part.
    std::string tail = Part.substr(p + 1);
    Part.resize(p);
    return tail;
}

// An empty part value is a wildcard; a non-empty one must equal the ancestor's value exactly.
bool PartValueMatches(const std::string& PartValue, const std::string& Value)
{
    return PartValue.empty() || PartValue == Value;
}

// Every field the part leaves empty matches anything, so a part holding only a class matches an
// element of any tag with that class.
bool PartMatches(const TSelectorPart& P, std::string_view Tag, std::string_view Clss, std::string_view ID,
                 std::string_view Pseudo)
{
    return (P.Tag.empty() || P.Tag == Tag) && (P.Class.empty() || P.Class == Clss) && (P.ID.empty() || P.ID == ID) &&
           (P.Pseudo.empty() || P.Pseudo == Pseudo);
}

} // namespace

// Words are split at spaces, and runs of spaces and a trailing space make no empty part. Example:
// "ul 24ul ul " gives three parts, each with tag "ul", because the digits of "24ul" are stripped.
std::vector<TSelectorPart> SplitSelector(std::string_view Key)
{
    std::vector<TSelectorPart> parts;
    std::size_t i = 0;
    // Words past MaxSelectorParts are dropped without notice.
    while (i < Key.size() && static_cast<int>(parts.size()) < MaxSelectorParts) {
        while (i < Key.size() && Key[i] == ' ')
            ++i;
        if (i >= Key.size())
            break;
        std::size_t j = Key.find(' ', i);
        if (j == std::string_view::npos)
            j = Key.size();
        std::string text(Key.substr(i, j - i));
        i = j;
        // Digits are stripped only from words after the element's, so a leading digit in the
        // element word stays part of its tag.
        if (!parts.empty()) {
            // The count and sequence number written in front of the first ancestor.
            std::size_t d = 0;
            while (d < text.size() && text[d] >= '0' && text[d] <= '9')
                ++d;
            text.erase(0, d);
        }
        // The order matters: the pseudo class comes off first, then the ID, then the class.
        // "a.x#y:hover" gives pseudo "hover", ID "y", class "x" and tag "a"; in "a#y.x" the ID
        // takes "y.x".
        TSelectorPart p;
        p.Pseudo = TakeAfter(text, ':');
        p.ID = TakeAfter(text, '#');
        p.Class = TakeAfter(text, '.');
        p.Tag = std::move(text);
        parts.push_back(std::move(p));
    }
    return parts;
}

TStyleList::TStyleList() = default;

// The counter rises before anything is dropped, so any cascade result kept against the old count
// is seen as stale.
void TStyleList::Clear()
{
    ++FChanges;
    FRules.clear();
    FTags.clear();
    FClasses.clear();
    FIDs.clear();
    FPseudos.clear();
    FAncestorIDs.clear();
    // DefaultProp pointed into the rules just freed.
    DefaultProp = nullptr;
    Seq = 10;
    LinkSet = VisitedSet = HoverSet = false;
}

// Each call adds a new rule, even when Key is already stored; Find and SetRuleProperty see only
// the first rule of a key.
TStyleRule* TStyleList::AddObject(std::string_view Key)
{
    ++FChanges;
    TRule rule{TStyleRule{}, SplitSelector(Key)};
    // Each rule points at the list's Context, so the list has to outlive every rule and every
    // cascade result that uses it.
    rule.Style.Context = &Context;
    if (!rule.Parts.empty()) {
        const TSelectorPart& first = rule.Parts[0];
        // Empty fields go into the sets too: a key ".x" adds "" to FTags, so KeysNameTag("") is
        // then true.
        FTags.insert(first.Tag);
        FClasses.insert(first.Class);
        FIDs.insert(first.ID);
        FPseudos.insert(first.Pseudo);
        // IDs from the ancestor parts are kept apart, so that NamesID can tell an ID used only in
        // an ancestor position.
        for (std::size_t i = 1; i < rule.Parts.size(); ++i)
            if (!rule.Parts[i].ID.empty())
                FAncestorIDs.insert(rule.Parts[i].ID);
    }
    // A multimap places the new entry after those of equal key, and its node does not move while
    // it stays stored, so the returned pointer stays valid until Clear.
    auto it = FRules.emplace(std::string(Key), std::move(rule));
    return &it->second.Style;
}

// Post-increment: the first call after Clear returns "10" and leaves Seq at 11.
std::string TStyleList::NextSeq() { return std::to_string(Seq++); }

// lower_bound gives the first of the equal keys. The transparent comparator lets a string_view be
// looked up without building a string.
TStyleRule* TStyleList::Find(std::string_view Key)
{
    auto it = FRules.lower_bound(Key);
    return it != FRules.end() && it->first == Key ? &it->second.Style : nullptr;
}

// The non-const Find changes nothing, so casting const away here only reuses its lookup.
const TStyleRule* TStyleList::Find(std::string_view Key) const { return const_cast<TStyleList*>(this)->Find(Key); }

void TStyleList::SetRuleProperty(std::string_view Key, std::string_view Name, std::string_view Value, bool Important)
{
    // An unknown property name returns before the change counter moves, so nothing is stored and
    // nothing counts as changed.
    const int index = TProperties::PropertyIndex(Name);
    if (index < 0)
        return;
    ++FChanges;
    TStyleRule* rule = Find(Key);
    TStyleRule fresh;
    // When Key has no rule yet, the value is first written into a local rule; the key is added
    // only at the end, from that local copy.
    const bool made = !rule;
    if (made)
        rule = &fresh;
    // A value without the mark is dropped when any slot it covers already holds an important
    // value; a marked value sets those slots' bits and then overwrites them.
    const uint64_t slots = TProperties::ImportantSlots(index);
    if (!Important && (rule->Important & slots) != 0)
        return;
    if (Important)
        rule->Important |= slots;
    // Colours are parsed here instead of through SetProperty. A colour that does not parse changes
    // no slot and no link flag.
    if (index == piColor) {
        TColor c = 0;
        if (ParseHtmlColor(Value, false, c)) {
            rule->Props[piColor] = c;
            // Only the first of ":link", ":visited" and ":hover" found in the key sets its flag,
            // checked in that order.
            if (Key.find(":link") != std::string_view::npos) {
                LinkSet = true;
            } else if (Key.find(":visited") != std::string_view::npos) {
                VisitedSet = true;
            } else if (Key.find(":hover") != std::string_view::npos) {
                HoverSet = true;
                // The callback runs on each :hover colour stored, not only the first, and only
                // when one has been given.
                if (OnHoverRule)
                    OnHoverRule();
            }
        }
    } else {
        rule->SetProperty(index, Value);
    }
    // The local values are moved into the rule AddObject has just stored; the local rule is not
    // used after this.
    if (made) {
        TStyleRule* added = AddObject(Key);
        added->Props = std::move(fresh.Props);
        added->Important = fresh.Important;
    }
}

// A new rule is added every time, beside any rule already stored under Key.
void TStyleList::AddCopy(std::string_view Key, const TProperties& Props)
{
    TStyleRule* rule = AddObject(Key);
    // Only slots that differ from their fresh value are copied, so the new rule leaves all other
    // slots at their fresh values too.
    for (int i = 0; i < PropCount; ++i)
        if (!(Props.Props[i] == TRuleValues::Fresh(i)))
            rule->Props[i] = Props.Props[i];
}

void TStyleList::Initialize(std::string_view FontName, std::string_view PreFontName, int MarginWidth, int MarginHeight,
                            uint8_t Charset, bool UnderlineLinks, TColor OverColor, TColor VisitedColor,
                            TColor LinkColor, TColor FontColor, double FontSize)
{
    // Clear also resets Seq, the link flags and DefaultProp before the sheet is built again.
    Clear();
    Context.DefSize = FontSize;

    auto add = [this](std::string_view key) { return AddObject(key); };
    auto plainText = [](TStyleRule* p) {
        p->Props[piFontStyle] = "none";
        p->Props[piFontWeight] = "normal";
        p->Props[piTextAlign] = "left";
        p->Props[piTextDecoration] = "none";
    };

    // The "default" rule holds the document's base values; DefaultProp keeps a pointer to it for
    // later lookups.
    TStyleRule* d = add("default");
    d->Props[piFontFamily] = FontName;
    d->Props[piFontSize] = FontSize;
    plainText(d);
    d->Props[piColor] = FontColor;
    d->Props[piMarginTop] = int32_t(MarginHeight);
    d->Props[piMarginBottom] = int32_t(MarginHeight);
    d->Props[piMarginLeft] = int32_t(MarginWidth);
    d->Props[piMarginRight] = int32_t(MarginWidth);
    d->Props[piVisibility] = int32_t(2);
    // The three link colours are stored with PalRelative OR-ed in.
    d->Props[piLinkColor] = LinkColor | PalRelative;
    d->Props[piHoverColor] = OverColor | PalRelative;
    d->Props[piVisitedColor] = VisitedColor | PalRelative;
    const char* deco = UnderlineLinks ? "underline" : "none";
    d->Props[piLinkTextDecoration] = deco;
    d->Props[piHoverTextDecoration] = deco;
    d->Props[piVisitedTextDecoration] = deco;
    d->Charset = Charset;
    DefaultProp = d;

    // The "null" key gets a rule that sets nothing.
    add("null");

    TStyleRule* pre = add("pre");
    pre->Props[piFontFamily] = PreFontName;
    // Preformatted text is set at ten twelfths of the base size: a base of 12 gives 10, a base of
    // 15 gives 12.5.
    pre->Props[piFontSize] = FontSize * 10 / 12;
    plainText(pre);

    TStyleRule* para = add("p");
    para->Props[piMarginTop] = ParaMarker;
    para->Props[piMarginBottom] = ParaMarker;
    // The parts are "p" and then "pre", so a paragraph inside a pre block loses its top margin.
    add("p 11pre ")->Props[piMarginTop] = int32_t(0);

    // Every key first gets the shared list margins; the branches below then override per key. "ul
    // 24ul ul " (a ul inside two more) reaches only the final else branch and gets "square".
    for (const char* key : {"ul", "ol", "menu", "dir", "dl", "dd", "blockquote", "ul 13ul ", "ul 24ul ul "}) {
        TStyleRule* p = add(key);
        p->Props[piMarginLeft] = int32_t(35);
        p->Props[piMarginTop] = ParaMarker;
        p->Props[piMarginBottom] = ParaMarker;
        const std::string_view k = key;
        if (k == "ul" || k == "menu" || k == "dir") {
            p->Props[piListStyleType] = "disc";
        } else if (k == "ol") {
            p->Props[piListStyleType] = "decimal";
        } else if (k == "dl") {
            p->Props[piMarginLeft] = int32_t(0);
            p->Props[piListStyleType] = "none";
        } else if (k == "dd") {
            p->Props[piMarginLeft] = int32_t(40);
            p->Props[piMarginTop] = int32_t(0);
            p->Props[piMarginBottom] = int32_t(0);
        } else if (k == "blockquote") {
            p->Props[piMarginBottom] = int32_t(14);
        } else if (k == "ul 13ul ") {
            p->Props[piListStyleType] = "circle";
        } else {
            p->Props[piListStyleType] = "square";
        }
    }
    // List items directly or further inside a ul or ol get no top margin.
    add("ul 14li ")->Props[piMarginTop] = int32_t(0);
    add("ol 15li ")->Props[piMarginTop] = int32_t(0);

    for (const char* key : {"code", "tt", "kbd", "samp"}) {
        TStyleRule* p = add(key);
        p->Props[piFontFamily] = PreFontName;
        p->Props[piFontSize] = "0.833em";
    }
    for (const char* key : {"b", "strong", "th"})
        add(key)->Props[piFontWeight] = "bold";
    for (const char* key : {"sup", "sub"})
        add(key)->Props[piFontSize] = "75%";
    add("big")->Props[piFontSize] = "1.25em";
    add("small")->Props[piFontSize] = "0.75em";
    add("table")->Props[piTextAlign] = "none";
    for (const char* key : {"i", "em", "cite", "var", "address"})
        add(key)->Props[piFontStyle] = "italic";
    add("u")->Props[piTextDecoration] = "underline";
    for (const char* key : {"s", "strike"})
        add(key)->Props[piTextDecoration] = "line-through";
    for (const char* key : {"center", "caption"})
        add(key)->Props[piTextAlign] = "center";
    for (const char* key : {"input", "select", "textarea"}) {
        TStyleRule* p = add(key);
        // Only textarea takes the preformatted font; input and select share one fixed family list.
        p->Props[piFontFamily] =
            std::string_view(key) == "textarea" ? std::string(PreFontName) : std::string("MS sans serif, sans-serif");
        p->Props[piFontSize] = "10pt";
        plainText(p);
        p->Props[piColor] = FontColor;
    }
    TStyleRule* hr = add("hr");
    // Every slot from piMarginTop through piMarginLeft is set, so this relies on those slots being
    // numbered in one run.
    for (int i = piMarginTop; i <= piMarginLeft; ++i)
        hr->Props[i] = int32_t(10);
    // Heading sizes scale with the base: FontSize/12 times the points, so a base of 12 gives h1 24
    // and h6 8, and a base of 16 gives h1 32.
    static constexpr int headingPoints[6] = {24, 18, 14, 12, 10, 8};
    for (int level = 1; level <= 6; ++level) {
        TStyleRule* h = add("h" + std::to_string(level));
        h->Props[piFontSize] = FontSize / 12 * headingPoints[level - 1];
        h->Props[piMarginTop] = int32_t(19);
        h->Props[piMarginBottom] = int32_t(19);
        h->Props[piFontWeight] = "bold";
    }
}

// ---------------------------------------------------------------------------------------------
// The cascade

namespace {

// The link slot a :link, :hover or :visited rule writes its colour to, or -1 for other pseudo classes.
int LinkBase(std::string_view Pseudo) noexcept
{
    // The returned index is the first of that pseudo class's three link slots; MergeLinkEntries
    // adds 1 and 2 to it.
    return Pseudo == "link"      ? piLinkColor
           : Pseudo == "hover"   ? piHoverColor
           : Pseudo == "visited" ? piVisitedColor
                                 : -1;
}

} // namespace

namespace {

// Index has to stay below 64 for the shift.
bool InSlots(uint64_t Slots, int Index) noexcept { return ((Slots >> Index) & 1) != 0; }

// Slot Index of Values where Only holds it, else no value.
template <class TValues>
const TPropValue& OnlyValue(const TValues& Values, int Index, uint64_t Only)
{
    // The default-constructed value returned for a slot outside Only is one value shared by every
    // call.
    static const TPropValue none;
    return InSlots(Only, Index) ? Values[Index] : none;
}

} // namespace

// For :link, :hover and :visited only the colour, background colour and text decoration reach the
// link slots; the rule's other values are not merged.
void TProperties::MergeRuleProperties(const TStyleRule& Rule, std::string_view Pseudo)
{
    if (LinkBase(Pseudo) >= 0) {
        MergeLinkEntries(Rule.Props[piColor], Rule.Props[piBackgroundColor], Rule.Props[piTextDecoration], Pseudo);
        return;
    }
    // A slot the rule does not set holds its fresh value: the box slots' IntNull is passed over, the
    // z-index's 0 is merged.
    bool zIndex = false;
    for (const TRuleValues::TEntry& e : Rule.Props.Entries()) {
        const int i = e.Index;
        // Entries at CssPropCount or above are not merged: the loop stops at the first such entry.
        if (i >= CssPropCount)
            break;
        zIndex = zIndex || i == piZIndex;
        const TPropValue& v = e.Value;
        if (v.IsUnassigned() || (i >= piMarginTop && i <= piLeft && v.IsInt() && v.AsInt() == IntNull))
            continue;
        Props[i] = v;
        PropSet[i] = true;
    }
    // A rule that lists no z-index still writes the fresh z-index and marks it set, so every
    // merged rule resets it.
    if (!zIndex) {
        Props[piZIndex] = TRuleValues::Fresh(piZIndex);
        PropSet[piZIndex] = true;
    }
}

// Unlike the rule overload, this one loops over all CssPropCount slots and has no z-index step: an
// unassigned z-index is left as it was.
void TProperties::MergeRuleProperties(const TProperties& Rule, std::string_view Pseudo)
{
    if (LinkBase(Pseudo) >= 0) {
        MergeLinkEntries(Rule.Props[piColor], Rule.Props[piBackgroundColor], Rule.Props[piTextDecoration], Pseudo);
        return;
    }
    for (int i = 0; i < CssPropCount; ++i) {
        const TPropValue& v = Rule.Props[i];
        if (v.IsUnassigned())
            continue;
        if (i >= piMarginTop && i <= piLeft && v.IsInt() && v.AsInt() == IntNull)
            continue;
        Props[i] = v;
        PropSet[i] = true;
    }
}

// TValues is anything indexed by slot number, so this serves both a rule's values and a
// TProperties' Props.
template <class TValues>
void TProperties::MergeImportant(const TValues& Values, std::string_view Pseudo, uint64_t Only)
{
    if (LinkBase(Pseudo) >= 0) {
        MergeLinkEntries(OnlyValue(Values, piColor, Only), OnlyValue(Values, piBackgroundColor, Only),
                         OnlyValue(Values, piTextDecoration, Only), Pseudo);
        return;
    }
    // Only slots whose bit is set in Only are written, so values of the same rule without the mark
    // are not merged again.
    for (int i = 0; i < CssPropCount; ++i) {
        const TPropValue& v = Values[i];
        if (!InSlots(Only, i) || v.IsUnassigned() ||
            (i >= piMarginTop && i <= piLeft && v.IsInt() && v.AsInt() == IntNull))
            continue;
        Props[i] = v;
        PropSet[i] = true;
    }
}

// The colour goes only to the base slot; background and decoration are copied to the slots three
// on from it as long as those stay at or below piVisitedColor. Example: a :hover background is
// written at piHoverColor+1 and piVisitedColor+1.
void TProperties::MergeLinkEntries(const TPropValue& Color, const TPropValue& Background, const TPropValue& Decoration,
                                   std::string_view Pseudo)
{
    // Link styles go to the link entries; a :link background or decoration also sets the hover and
    // visited ones, a :hover one also the visited one.
    const int base = LinkBase(Pseudo);
    auto put = [this](int index, const TPropValue& v) {
        Props[index] = v;
        PropSet[index] = true;
    };
    if (!Color.IsUnassigned())
        put(base, Color);
    const int offsets[2] = {1, 2}; // background colour, text decoration
    const TPropValue* sources[2] = {&Background, &Decoration};
    for (int k = 0; k < 2; ++k) {
        const TPropValue& v = *sources[k];
        if (v.IsUnassigned())
            continue;
        for (int target = base; target <= piVisitedColor; target += 3)
            put(target + offsets[k], v);
    }
}

// Style is merged after every rule, and the important values come last, so an important rule value
// still beats a plain value of Style.
void TProperties::ApplyStyleRules(TStyleList& Styles, std::string_view Tag, std::string_view Clss, std::string_view ID,
                                  std::string_view Pseudo, const TProperties* Style,
                                  std::span<const TProperties* const> Ancestors,
                                  std::span<const std::string> AncestorIDs)
{
    const TPropValue& size = Props[piFontSize];
    Context = &Styles.Context;
    // The size in force before merging is kept, so that a relative size set by the rules is
    // resolved against it at the end.
    const double base = size.IsReal() && size.AsReal() > 0 ? size.AsReal() : Context->DefSize;

    const TStyleList::TRules& rules = Styles.Rules();
    // The rules merged that hold "!important" declarations, in their order: what these set is merged once
    // more at the end, over everything else.
    std::vector<const TStyleRule*> important;
    // The pointers into the multimap stay valid because nothing is added to the list while the
    // cascade runs.
    auto merge = [&](const TStyleRule& rule) {
        MergeRuleProperties(rule, Pseudo);
        if (rule.Important != 0)
            important.push_back(&rule);
    };
    auto applyKey = [&](const std::string& key) {
        auto range = rules.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            merge(it->second.Style);
    };
    const std::string tag(Tag), cls(Clss), id(ID), pseudo(Pseudo);
    // What no key names is left out of the keys looked up: a key "tag.class" is looked up only when
    // some key names the tag and some key names the class.
    const bool hasT = Styles.KeysNameTag(tag);
    // An empty class, pseudo class or ID is never looked up; the tag is checked without that test.
    const bool hasC = !cls.empty() && Styles.KeysNameClass(cls);
    const bool hasP = !pseudo.empty() && Styles.KeysNamePseudo(pseudo);
    const bool hasI = !id.empty() && Styles.KeysNameID(id);
    // ORDER: simple keys from the least to the most specific; later merges win.
    if (hasT)
        applyKey(tag);
    if (hasC)
        applyKey("." + cls);
    if (hasP)
        applyKey(":" + pseudo);
    if (hasT && hasC)
        applyKey(tag + "." + cls);
    if (hasT && hasP)
        applyKey(tag + ":" + pseudo);
    if (hasC && hasP) {
        applyKey("." + cls + ":" + pseudo);
        if (hasT)
            applyKey(tag + "." + cls + ":" + pseudo);
    }
    if (hasI) {
        applyKey("#" + id);
        if (hasT)
            applyKey(tag + "#" + id);
        if (hasC)
            applyKey("." + cls + "#" + id);
        if (hasP) {
            applyKey("#" + id + ":" + pseudo);
            if (hasT)
                applyKey(tag + "#" + id + ":" + pseudo);
        }
        if (hasT && hasC)
            applyKey(tag + "." + cls + "#" + id);
        if (hasC && hasP) {
            applyKey("." + cls + "#" + id + ":" + pseudo);
            if (hasT)
                applyKey(tag + "." + cls + "#" + id + ":" + pseudo);
        }
    }

    // Descendant rules. A scan runs over the keys that start with its prefix while they stay relevant
    // to the element. The class and pseudo-class scans are skipped when the element has none: a key
    // starting with "." or ":" names a class or pseudo class, so it could not match anyway.
    auto scan = [&](const std::string& prefix) {
        // Keys come in sorted order, so every key starting with the prefix lies in one run from
        // lower_bound on.
        for (auto it = rules.lower_bound(prefix); it != rules.end() && StartsWith(it->first, prefix); ++it) {
            const std::vector<TSelectorPart>& parts = it->second.Parts;
            if (parts.empty())
                break;
            const TSelectorPart& first = parts[0];
            // The scan ends at the first key in the run whose element part shares neither tag,
            // class nor pseudo class with the element.
            if (!(first.Tag == tag || first.Class == cls || first.Pseudo == pseudo))
                break;
            // Single-part keys were already merged by the simple lookups, and a first part that
            // does not fully match is passed over.
            if (parts.size() < 2 || !PartMatches(first, tag, cls, id, pseudo))
                continue;
            std::size_t next = 1;
            // From the parent down to index 1; the document defaults at index 0 never match.
            for (std::size_t a = Ancestors.size(); a-- > 1 && next < parts.size();) {
                const TProperties* anc = Ancestors[a];
                const TSelectorPart& p = parts[next];
                // An ancestor that does not match is skipped and the same part is tried on the
                // next one up, so a part may match any ancestor, not only the parent.
                if (anc && PartValueMatches(p.Tag, anc->PropTag) && PartValueMatches(p.Class, anc->PropClass) &&
                    PartValueMatches(
                        p.ID, a < AncestorIDs.size() && !AncestorIDs[a].empty() ? AncestorIDs[a] : anc->PropID) &&
                    PartValueMatches(p.Pseudo, anc->PropPseudo))
                    ++next;
            }
            // The rule applies only when every ancestor part found its ancestor in order, nearest
            // first.
            if (next == parts.size())
                merge(it->second.Style);
        }
    };
    if (!tag.empty() && hasT)
        scan(tag);
    if (hasC)
        scan("." + cls);
    if (hasP)
        scan(":" + pseudo);

    // Style's own values come after all rules of the list and override them.
    if (Style)
        MergeRuleProperties(*Style, Pseudo);
    // Important values are merged again in the order their rules were merged, so among important
    // rules the later one still wins.
    for (const TStyleRule* rule : important)
        MergeImportant(rule->Props, Pseudo, rule->Important);
    if (Style && Style->Important != 0)
        MergeImportant(Style->Props, Pseudo, Style->Important);

    // Only a text size such as "0.833em" or "75%" is converted here, against the size kept at the
    // start.
    const TPropValue& newSize = Props[piFontSize];
    if (newSize.IsText())
        Props[piFontSize] = ConvertFontSize(newSize.AsText(), base, Context->DefSize);

    // These are read when this element is tested as an ancestor in a later cascade.
    PropTag = tag;
    PropClass = cls;
    PropID = id;
    PropPseudo = pseudo;
}
