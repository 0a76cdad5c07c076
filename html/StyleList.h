// The style rules of a document (TStyleList: selector key -> the values the rule sets, sorted, duplicates kept) with
// the built-in default sheet, and the cascade that merges matching rules into an element's properties.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "html/StyleProps.h"

// One simple selector of a key: tag, class, ID and pseudo class (each may be empty).
struct TSelectorPart {
    std::string Tag, Class, ID, Pseudo;
};

// The parts of a selector key: [0] the element, then its ancestors from the nearest on. At most
// MaxSelectorParts parts are kept.
constexpr int MaxSelectorParts = 10;
std::vector<TSelectorPart> SplitSelector(std::string_view Key);

class TStyleList {
public:
    struct TRule {
        TStyleRule Style;
        std::vector<TSelectorPart> Parts; // the key split once, for the descendant tests
    };
    using TRules = std::multimap<std::string, TRule, std::less<>>;

    TStyleList();
    TStyleList(const TStyleList&) = delete;
    TStyleList& operator=(const TStyleList&) = delete;

    // Frees every rule; Seq back to 10, the link flags off.
    void Clear();
    // Adds an empty rule under Key (after any rules of the same key) in this list's context.
    TStyleRule* AddObject(std::string_view Key);
    // The rule sequence number as text, then Seq + 1.
    std::string NextSeq();
    // The CSS reader's store: Name (one of the 42) := Value in the first rule of Key, made when missing.
    // A value marked Important is kept against later ones without the mark.
    void SetRuleProperty(std::string_view Key, std::string_view Name, std::string_view Value, bool Important = false);
    // A new rule under Key holding a copy of Props' 51 properties.
    void AddCopy(std::string_view Key, const TProperties& Props);
    // Clears the list and builds the default style sheet; sets the list's default font size.
    void Initialize(std::string_view FontName, std::string_view PreFontName, int MarginWidth, int MarginHeight,
                    uint8_t Charset, bool UnderlineLinks, TColor OverColor, TColor VisitedColor, TColor LinkColor,
                    TColor FontColor, double FontSize);

    // Whether the element part of some key names this tag, class, ID or pseudo class: an element that
    // names none of a kind is matched by no key that names one, and its cascade skips those keys.
    bool KeysNameTag(std::string_view Tag) const { return FTags.contains(Tag); }
    bool KeysNameClass(std::string_view Class) const { return FClasses.contains(Class); }
    bool KeysNameID(std::string_view ID) const { return FIDs.contains(ID); }
    bool KeysNamePseudo(std::string_view Pseudo) const { return FPseudos.contains(Pseudo); }
    // Whether some part of some key names this ID: an element whose ID none names is cascaded, and
    // tested as an ancestor, as one without an ID.
    bool NamesID(std::string_view ID) const { return FIDs.contains(ID) || FAncestorIDs.contains(ID); }

    // The first rule stored under exactly Key, or nullptr.
    TStyleRule* Find(std::string_view Key);
    const TStyleRule* Find(std::string_view Key) const;
    int Count() const noexcept { return static_cast<int>(FRules.size()); }
    const TRules& Rules() const noexcept { return FRules; }

    // This document's default font size and font resolver, shared by its rules and the properties
    // cascaded through it. The list must outlive them.
    TStyleContext Context;
    bool LinkSet = false, VisitedSet = false, HoverSet = false;
    int32_t Seq = 10;
    TStyleRule* DefaultProp = nullptr;
    // Rises with every rule added, changed or cleared: a cascade result kept for reuse holds while it
    // stays the same.
    uint64_t Changes() const noexcept { return FChanges; }
    // Called when a :hover colour rule is stored: the document switches its hover-link tracking on.
    std::function<void()> OnHoverRule;

private:
    TRules FRules;
    uint64_t FChanges = 0;
    std::set<std::string, std::less<>> FTags, FClasses, FIDs, FPseudos;
    std::set<std::string, std::less<>> FAncestorIDs; // named by the parts after the element's
};
