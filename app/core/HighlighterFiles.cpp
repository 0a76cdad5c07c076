// Highlighter files read into a settings record that is checked whole before any of it is applied, and
// the extension profiles that name them.
#include "app/core/HighlighterFiles.h"

#include "editor/highlight/wmMultiSyn.h"
#include "editor/regex/SmallRegex.h"
#include "platform/core/FileUtils.h"
#include "platform/core/IniFiles32.h"
#include "platform/core/PasString.h"

// The order must match the array in HighlighterAttribute: section i is read into attribute i, so
// index 3 reads [Key] into KeyAttri. Reordering either list moves settings onto the wrong
// attributes.
const std::array<const char*, kHighlighterAttributeCount> kHighlighterSections = {
    "Comment", "Constant", "Identifier", "Key",      "Number", "Space",
    "String",  "Symbol",   "Entity",     "Variable", "Dot",    "Set"};

// ProfileItems casts a tag's index to TProfileTag, so this order must follow the enum from
// ptHilite to ptDots. "%hilite%" is tested before "%hilite2%", and it cannot take the longer tag
// because the two differ at their eighth character.
const std::array<const char*, 8> kProfileTags = {"%hilite%", "%hilite2%",  "%menu%",   "%cmenu%",
                                                 "%tree%",   "%complete%", "%select%", "%dots%"};

// The table is rebuilt on each call and Index is not checked, so callers keep it in
// 0..kHighlighterAttributeCount-1.
TybHighLightAttributes* HighlighterAttribute(const TtavGeneralSyn& H, int Index)
{
    TybHighLightAttributes* const attributes[kHighlighterAttributeCount] = {
        H.CommentAttri, H.ConstantAttri, H.IdentifierAttri, H.KeyAttri,      H.NumberAttri, H.SpaceAttri,
        H.StringAttri,  H.SymbolAttri,   H.EntityAttri,     H.VariableAttri, H.DotAttri,    H.SetAttri};
    return attributes[Index];
}

// Strike-out is never written, and the commas stay: bold with italic gives "bold,italic,".
// StyleFromWords searches for each word, so the commas do not matter on the way back.
std::string StyleToWords(TFontStyles Style)
{
    std::string words;
    if (Style & fsBold)
        words += "bold,";
    if (Style & fsItalic)
        words += "italic,";
    if (Style & fsUnderline)
        words += "underline";
    return words;
}

TFontStyles StyleFromWords(const std::string& Words, TFontStyles Current)
{
    if (Words == "normal")
        return 0;
    // Strike-out is the one bit taken from Current, since no word sets it. For example,
    // "underline,bold" with Current italic and strike-out gives strike-out, bold and underline.
    // Only the exact "normal" returns 0, which clears strike-out too.
    TFontStyles style = Current & fsStrikeOut;
    if (Words.find("bold") != std::string::npos)
        style |= fsBold;
    if (Words.find("italic") != std::string::npos)
        style |= fsItalic;
    if (Words.find("underline") != std::string::npos)
        style |= fsUnderline;
    return style;
}

THighlighterAttributeSettings LoadAttribute(const TIniFile32& Ini, const TybHighLightAttributes& Current,
                                            const std::string& Section)
{
    THighlighterAttributeSettings a;
    // Each default is the attribute's current value in file form, so a missing key leaves bold,
    // italic and underline as they were.
    a.Style = StyleFromWords(Ini.ReadString(Section, "Style", StyleToWords(Current.Style())), Current.Style());
    // A colour text StringToColor cannot read throws EConvertError here. ReadHighlighterSettings
    // turns that into a file error that names this section.
    a.Background = StringToColor(Ini.ReadString(Section, "Background", ColorToString(Current.Background())));
    a.Foreground = StringToColor(Ini.ReadString(Section, "Foreground", ColorToString(Current.Foreground())));
    return a;
}

namespace {

[[noreturn]] void FileError(const TIniFile32& Ini, const std::string& Section, const std::string& Message)
{
    throw EHighlighterFileError(Format("%s (highlighter file \"%s\", section [%s])", Message, Ini.FileName(), Section));
}

// The expression is compiled into a throwaway engine only to see whether the engine accepts it.
// The engine and its result are dropped.
void CheckExpression(const TIniFile32& Ini, const std::string& Key, const std::string& Expr)
{
    TSmallRegex engine;
    try {
        engine.SetExpression(Expr);
    } catch (const Exception& e) {
        // Both region expressions live in [Multi], so the section is fixed and the key tells the
        // two apart.
        FileError(Ini, "Multi", Key + " \"" + Expr + "\": " + e.Message());
    }
}

} // namespace

void ReadHighlighterSettings(const TIniFile32& Ini, const TtavGeneralSyn& Current, bool Multi,
                             THighlighterSettings& Settings)
{
    // Only EConvertError is reworded with the section's name; any other exception leaves as it
    // came.
    for (int i = 0; i < kHighlighterAttributeCount; ++i) {
        try {
            Settings.Attributes[static_cast<std::size_t>(i)] = LoadAttribute(
                Ini, *HighlighterAttribute(Current, i), kHighlighterSections[static_cast<std::size_t>(i)]);
        } catch (const EConvertError& e) {
            FileError(Ini, kHighlighterSections[static_cast<std::size_t>(i)], e.Message());
        }
    }
    static constexpr std::pair<const char*, TCommentStyle> comments[] = {
        {"ansi", csAnsiStyle}, {"pas", csPasStyle},       {"c", csCStyle}, {"asm", csAsmStyle},
        {"bas", csBasStyle},   {"entity", csEntityStyle}, {"vb", csVB}};
    // This reset keeps bits from an earlier use of Settings from surviving. Each non-zero key adds
    // its bit, so c=1 and pas=1 give CommentBit(csCStyle)|CommentBit(csPasStyle).
    Settings.Comments = 0;
    for (const auto& [key, style] : comments)
        if (Ini.ReadInteger("CommentStyle", key, 0) != 0)
            Settings.Comments |= CommentBit(style);
    // A missing key or 0 gives false.
    auto on = [&](const char* key) { return Ini.ReadInteger("Switches", key, 0) != 0; };
    Settings.KeyCase = on("KeyCase");
    Settings.ConstCase = on("ConstCase");
    // This delimiter comes from its own section, not [Switches]. Any non-zero value means double
    // quotes.
    Settings.StringDelim = Ini.ReadInteger("String Delimiter", "Double Quotes", 0) != 0 ? sdDoubleQuote : sdSingleQuote;
    Settings.TagSwitch = on("TagSwitch");
    Settings.DollarVariables = on("DollarVariable");
    Settings.ActiveDot = on("ActiveDot");
    Settings.ActiveSet = on("ActiveSet");
    // One list serves both sections. Each target is cleared before it is filled, so reading into
    // the same Settings twice does not pile up entries.
    TStringList list;
    for (auto [section, target] :
         {std::pair{"Constants", &Settings.Constants}, std::pair{"Keywords", &Settings.KeyWords}}) {
        Ini.ReadSection(section, &list);
        target->clear();
        for (int i = 0; i < list.Count(); ++i)
            target->push_back(list[i]);
    }
    // The defaults are the expressions that WireMultiHighlighter gives a new scheme. They are
    // checked after everything else, so a colour error is reported first.
    Settings.Multi = Multi;
    if (Multi) {
        Settings.StartExpr = Ini.ReadString("Multi", "StartExpression", "L:L");
        Settings.EndExpr = Ini.ReadString("Multi", "EndExpression", "X;X");
        CheckExpression(Ini, "StartExpression", Settings.StartExpr);
        CheckExpression(Ini, "EndExpression", Settings.EndExpr);
    }
}

// Nothing is checked here: every value is copied as it stands, and the multi expressions are left
// alone.
void ApplyHighlighterSettings(const THighlighterSettings& Settings, TtavGeneralSyn& H)
{
    for (int i = 0; i < kHighlighterAttributeCount; ++i) {
        const THighlighterAttributeSettings& a = Settings.Attributes[static_cast<std::size_t>(i)];
        TybHighLightAttributes* attribute = HighlighterAttribute(H, i);
        attribute->SetStyle(a.Style);
        attribute->SetBackground(a.Background);
        attribute->SetForeground(a.Foreground);
    }
    H.SetComments(Settings.Comments);
    H.SetKeyCase(Settings.KeyCase);
    H.SetConstCase(Settings.ConstCase);
    H.SetStringDelim(Settings.StringDelim);
    H.SetTagSwitch(Settings.TagSwitch);
    H.SetDollarVariables(Settings.DollarVariables);
    H.SetActiveDot(Settings.ActiveDot);
    H.SetActiveSet(Settings.ActiveSet);
    TStringList list;
    for (const std::string& s : Settings.Constants)
        list.Add(s);
    H.SetConstants(list);
    // The list is cleared so the keywords do not carry the constants.
    list.Clear();
    for (const std::string& s : Settings.KeyWords)
        list.Add(s);
    H.SetKeyWords(list);
}

void LoadHighlighterFile(const std::string& FileName, TtavGeneralSyn& H, TwmMultiSyn* Multi)
{
    // The whole file is read and checked first: a bad value leaves the highlighter as it was.
    THighlighterSettings settings;
    {
        // The ini object lives only in this block, so it is closed before H is touched.
        TIniFile32 file(FileName);
        ReadHighlighterSettings(file, H, Multi != nullptr, settings);
    }
    // This is reached only when the read raised nothing, so a bad file leaves H and Multi
    // unchanged.
    ApplyHighlighterSettings(settings, H);
    if (Multi != nullptr) {
        // This needs scheme 0 to exist, which WireMultiHighlighter makes sure of.
        TgmScheme* scheme = Multi->Schemes().At(0);
        scheme->SetStartExpr(settings.StartExpr);
        scheme->SetEndExpr(settings.EndExpr);
    }
}

void WireMultiHighlighter(TwmMultiSyn& Multi, TtavGeneralSyn& Text, TtavGeneralSyn& Script)
{
    Multi.SetDefaultHighlighter(&Text);
    // A scheme is added only when there is none, so wiring twice keeps one scheme and keeps its
    // expressions.
    if (Multi.Schemes().Count() == 0) {
        TgmScheme* scheme = Multi.Schemes().Add();
        scheme->SetStartExpr("L:L");
        scheme->SetEndExpr("X;X");
    }
    Multi.Schemes().At(0)->SetHighlighter(&Script);
}

// ---------------------------------------------------------------- extension profiles

bool CutPrefix(const std::string& Prefix, std::string& Item)
{
    // An Item shorter than Prefix compares unequal and is left as it is. An empty Prefix returns
    // true and cuts nothing.
    if (Item.compare(0, Prefix.size(), Prefix) != 0)
        return false;
    Item.erase(0, Prefix.size());
    return true;
}

std::vector<TProfileItem> ProfileItems(const TStrings& ExtensionList, const std::string& FileName)
{
    // The name comes from disk (UTF-8) and extensions.txt is 8-bit text: both are compared in the code page,
    // its letters folded. An extension the code page cannot spell has no line ("?" stands in its letters).
    const std::string diskExt = ExtractFileExt(FileName);
    const std::string ext = DisplayName(diskExt);
    // If the extension does not come back unchanged through the code page, no line could name it,
    // so there is no profile.
    if (DiskName(ext) != diskExt)
        return {};
    std::string value;
    bool found = false;
    // The first line whose text before its first "=" equals the extension, ignoring case, wins.
    // Lines without "=" are skipped. ".html=%menu%m.txt" gives "%menu%m.txt".
    for (int i = 0; i < ExtensionList.Count() && !found; ++i) {
        const std::string line = ExtensionList[i];
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && AnsiSameText(std::string_view(line).substr(0, eq), ext)) {
            found = true;
            value = line.substr(eq + 1);
        }
    }
    std::vector<TProfileItem> items;
    // A line with an empty value counts the same as no line.
    if (value.empty())
        return items;
    TStringList list;
    list.SetCommaText(value);
    for (int i = 0; i < list.Count(); ++i) {
        TProfileItem item;
        item.File = list[i];
        // The first tag that prefixes the item wins. "%tree%objects.txt" gives ptTree with
        // "objects.txt", and an untagged item keeps ptNone and its whole text.
        for (std::size_t t = 0; t < kProfileTags.size(); ++t)
            if (CutPrefix(kProfileTags[t], item.File)) {
                item.Tag = static_cast<TProfileTag>(t);
                break;
            }
        items.push_back(std::move(item));
    }
    return items;
}
