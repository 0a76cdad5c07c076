// Display attributes and the abstract highlighter: the attribute list, change chain and registry storage.
#include "editor/highlight/ybHighlighter.h"

#include "platform/core/PasString.h"

#include <algorithm>
#include <array>

namespace {

// The 16-colour palette of the older registry layout, by index.
constexpr std::array<TColor, 16> kPalette = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                             0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                             0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Trims the text and parses it as an integer; only 0 to 15 are accepted, and on any failure Color
// is left as it was and false is returned. For example, " 9 " gives 0x0000FF and "16" fails.
bool PaletteColor(std::string_view Index, TColor& Color)
{
    int i = -1;
    if (!TryStrToInt(Trim(Index), i) || i < 0 || i >= static_cast<int>(kPalette.size()))
        return false;
    Color = kPalette[static_cast<std::size_t>(i)];
    return true;
}

// The integer form of the same lookup, used for the color values of the newer registry layout; the
// same 0 to 15 range applies.
bool PaletteColor(int Index, TColor& Color)
{
    if (Index < 0 || Index >= static_cast<int>(kPalette.size()))
        return false;
    Color = kPalette[static_cast<std::size_t>(Index)];
    return true;
}

// A registry string read as a switch: true unless "0" or, in any letter case, "FALSE".
bool RegistryTrue(const std::string& S) { return S != "0" && AnsiUpperCase(S) != "FALSE"; }

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Attributes

TybHighLightAttributes::TybHighLightAttributes(std::string Name) : name_(std::move(Name)) {}

// The setters call this only when the value really changes, so setting an equal value notifies
// nobody; without a handler it does nothing.
void TybHighLightAttributes::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TybHighLightAttributes::SetBackground(TColor Value)
{
    if (Value != background_) {
        background_ = Value;
        Changed();
    }
}

void TybHighLightAttributes::SetForeground(TColor Value)
{
    if (Value != foreground_) {
        foreground_ = Value;
        Changed();
    }
}

void TybHighLightAttributes::SetStyle(TFontStyles Value)
{
    if (Value != style_) {
        style_ = Value;
        Changed();
    }
}

// A source of another type goes to the base Assign, and assigning to itself returns at once. All
// three fields are copied before notifying, so one Changed fires however many fields differ, and
// none fires when none do.
void TybHighLightAttributes::Assign(const TPersistent& Source)
{
    const auto* src = dynamic_cast<const TybHighLightAttributes*>(&Source);
    if (src == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    if (src == this)
        return;
    const bool changed = background_ != src->background_ || foreground_ != src->foreground_ || style_ != src->style_;
    background_ = src->background_;
    foreground_ = src->foreground_;
    style_ = src->style_;
    if (changed)
        Changed();
}

// The result is built in locals that start at clWindow, clWindowText and no style, and goes
// through the setters only after every check has passed. A failed import therefore leaves the
// attribute unchanged, and a registry exception also yields false.
bool TybHighLightAttributes::ImportColors(HKEY RootKey, const std::string& Key, const std::string& AttrName,
                                          bool OldLayout)
{
    TRegistry reg;
    reg.SetRootKey(RootKey);
    try {
        TColor background = clWindow, foreground = clWindowText;
        TFontStyles style = 0;
        if (OldLayout) {
            if (!reg.OpenKeyReadOnly(Key) || !reg.ValueExists(AttrName))
                return false;
            std::string s = reg.ReadString(AttrName);
            // The split loop below only emits fields that end in a comma, so one is appended if
            // missing: "a,b" becomes "a,b," and gives "a" and "b". An empty value becomes "," and
            // gives one empty field.
            if (s.empty() || s.back() != ',')
                s += ',';
            std::vector<std::string> fields;
            for (std::size_t p = 0, q; (q = s.find(',', p)) != std::string::npos; p = q + 1)
                fields.push_back(s.substr(p, q - p));
            // Fields 2 to 6 are read: 2 holds style letters, 3 and 4 are "1" when the foreground
            // and background stay default, and 5 and 6 hold palette indexes.
            if (fields.size() < 7)
                return false;
            // The palette index is parsed only when the color is not marked default; a bad index
            // fails the whole import.
            if (fields[4] != "1" && !PaletteColor(fields[6], background))
                return false;
            if (fields[3] != "1" && !PaletteColor(fields[5], foreground))
                return false;
            // Each style letter may appear anywhere in field 2, in any order, with other
            // characters around it.
            if (fields[2].find('B') != std::string::npos)
                style |= fsBold;
            if (fields[2].find('I') != std::string::npos)
                style |= fsItalic;
            if (fields[2].find('U') != std::string::npos)
                style |= fsUnderline;
        } else {
            // Each attribute has its own subkey under Key. All seven values must exist before any
            // is read, otherwise nothing is applied.
            if (!reg.OpenKeyReadOnly(Key + "\\" + AttrName))
                return false;
            for (const char* name : {"Foreground Color", "Background Color", "Bold", "Italic", "Underline",
                                     "Default Foreground", "Default Background"})
                if (!reg.ValueExists(name))
                    return false;
            // Any value but "0" or "FALSE" counts as default, which keeps clWindow and skips the
            // color index.
            if (!RegistryTrue(reg.ReadString("Default Background")) &&
                !PaletteColor(reg.ReadInteger("Background Color"), background))
                return false;
            if (!RegistryTrue(reg.ReadString("Default Foreground")) &&
                !PaletteColor(reg.ReadInteger("Foreground Color"), foreground))
                return false;
            if (RegistryTrue(reg.ReadString("Bold")))
                style |= fsBold;
            if (RegistryTrue(reg.ReadString("Italic")))
                style |= fsItalic;
            if (RegistryTrue(reg.ReadString("Underline")))
                style |= fsUnderline;
        }
        SetBackground(background);
        SetForeground(foreground);
        SetStyle(style);
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Highlighter

TybCustomHighLighter::TybCustomHighLighter(TComponent* AOwner) : TComponent(AOwner), attrChangeHooks_(this) {}

// Pops from the back, so the owned attributes are destroyed in reverse list order.
TybCustomHighLighter::~TybCustomHighLighter()
{
    while (!attributes_.empty())
        attributes_.pop_back();
}

// Every byte from 33 to 255 counts as an identifier character, which leaves out the control
// characters and the space.
TybIdentChars TybCustomHighLighter::GetIdentChars()
{
    TybIdentChars chars;
    for (int c = 33; c <= 255; ++c)
        chars.set(static_cast<std::size_t>(c));
    return chars;
}

int TybCustomHighLighter::GetAttribCount() { return static_cast<int>(attributes_.size()); }

// An index out of range gives null rather than throwing.
TybHighLightAttributes* TybCustomHighLighter::GetAttribute(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(attributes_.size()))
        return nullptr;
    return attributes_[static_cast<std::size_t>(Index)].get();
}

// Matches by exact, case-sensitive name, although AddAttribute orders names ignoring case.
// Attributes with no partner on the other side are left alone, and each pair costs one scan of
// Source.
void TybCustomHighLighter::AssignAttributes(TybCustomHighLighter& Source)
{
    for (const auto& attribute : attributes_)
        for (int i = 0; i < Source.GetAttribCount(); ++i)
            if (TybHighLightAttributes* from = Source.GetAttribute(i); from->Name() == attribute->Name())
                attribute->Assign(*from);
}

std::string TybCustomHighLighter::GetDefaultFilter() { return defaultFilter_; }

void TybCustomHighLighter::SetDefaultFilter(const std::string& Value)
{
    if (Value != defaultFilter_)
        defaultFilter_ = Value;
}

// The base members throw EAbstractError, so a derived highlighter must override each one its
// callers use.
TybHighLightAttributes* TybCustomHighLighter::GetDefaultAttribute(int) { throw EAbstractError(); }
std::string TybCustomHighLighter::GetLanguageName() { throw EAbstractError(); }
void TybCustomHighLighter::ExportNext() { throw EAbstractError(); }
bool TybCustomHighLighter::GetEol() { throw EAbstractError(); }
TybRange TybCustomHighLighter::GetRange() { throw EAbstractError(); }
std::string TybCustomHighLighter::GetToken() { throw EAbstractError(); }
TybHighLightAttributes* TybCustomHighLighter::GetTokenAttribute() { throw EAbstractError(); }
int TybCustomHighLighter::GetTokenKind() { throw EAbstractError(); }
int TybCustomHighLighter::GetTokenPos() { throw EAbstractError(); }
void TybCustomHighLighter::Next() { throw EAbstractError(); }
// The default copies the view into a string, ignores Rest, and hands it to SetLine.
void TybCustomHighLighter::SetLineView(std::string_view Text, int LineIndex, bool)
{
    SetLine(std::string(Text), LineIndex);
}
void TybCustomHighLighter::SetLine(const std::string&, int) { throw EAbstractError(); }
void TybCustomHighLighter::ExportLine(const std::string&) { throw EAbstractError(); }
void TybCustomHighLighter::SetRange(TybRange) { throw EAbstractError(); }
void TybCustomHighLighter::ResetRange() { throw EAbstractError(); }

// Takes ownership at once through owned, so a pointer that is not kept is freed. The list stays
// sorted case-insensitively by name, and null is ignored.
void TybCustomHighLighter::AddAttribute(TybHighLightAttributes* Attribute)
{
    std::unique_ptr<TybHighLightAttributes> owned(Attribute);
    if (!owned)
        return;
    const auto at = std::lower_bound(attributes_.begin(), attributes_.end(), owned->Name(),
                                     [](const std::unique_ptr<TybHighLightAttributes>& a, const std::string& name) {
                                         return AnsiCompareText(a->Name(), name) < 0;
                                     });
    // A name equal ignoring case replaces the listed attribute. When it is the very same object,
    // it is released from owned so that the unique_ptr does not free an object the list still
    // holds.
    if (at != attributes_.end() && AnsiCompareText((*at)->Name(), owned->Name()) == 0) {
        if (at->get() == Attribute) {
            owned.release(); // already listed: nothing to replace
            return;
        }
        *at = std::move(owned); // the earlier attribute of that name is freed
        return;
    }
    // Inserting at the lower_bound position keeps the list sorted for later lookups.
    attributes_.insert(at, std::move(owned));
}

// Overwrites each listed attribute's handler; attributes added later keep their own.
void TybCustomHighLighter::SetAttributesOnChange(const TNotifyEvent& Handler)
{
    for (const auto& a : attributes_)
        a->OnChange = Handler;
}

void TybCustomHighLighter::NotifyAttribChange() { attrChangeHooks_.Fire(); }

bool TybCustomHighLighter::SaveToRegistry(HKEY RootKey, const std::string& Key)
{
    TRegistry reg;
    reg.SetRootKey(RootKey);
    try {
        // Creates Key if needed; every attribute's subkey is created beneath it.
        if (!reg.OpenKey(Key, true))
            return false;
        for (const auto& a : attributes_) {
            // The current path is made absolute with a leading backslash and reopened after each
            // attribute, so the next name again opens under Key rather than under the previous
            // attribute.
            const std::string back = "\\" + reg.CurrentPath();
            if (!reg.OpenKey(a->Name(), true))
                return false;
            reg.WriteInteger("Background", a->Background());
            reg.WriteInteger("Foreground", a->Foreground());
            reg.WriteInteger("Style", a->GetStyleBits());
            // A failed open stops the save with false, leaving the attributes already written in
            // the registry.
            if (!reg.OpenKey(back, false))
                return false;
        }
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}

// Mirrors the save but opens keys read-only; a missing value keeps the attribute's current
// setting. A missing attribute subkey stops the load with false, after earlier attributes were
// already updated and notified.
bool TybCustomHighLighter::LoadFromRegistry(HKEY RootKey, const std::string& Key)
{
    TRegistry reg;
    reg.SetRootKey(RootKey);
    try {
        if (!reg.OpenKeyReadOnly(Key))
            return false;
        for (const auto& a : attributes_) {
            const std::string back = "\\" + reg.CurrentPath();
            if (!reg.OpenKeyReadOnly(a->Name()))
                return false;
            if (reg.ValueExists("Background"))
                a->SetBackground(reg.ReadInteger("Background"));
            if (reg.ValueExists("Foreground"))
                a->SetForeground(reg.ReadInteger("Foreground"));
            if (reg.ValueExists("Style"))
                a->SetStyleBits(reg.ReadInteger("Style"));
            if (!reg.OpenKeyReadOnly(back))
                return false;
        }
        return true;
    } catch (const ERegistryException&) {
        return false;
    }
}
