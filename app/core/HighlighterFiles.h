// Highlighter files (ini form) read into a settings record that is checked whole before any of it reaches a
// general highlighter, and the extension profiles that name them with the other user files of a file kind.
#pragma once

#include "editor/highlight/ybGeneralSyn.h"
#include "platform/core/Colors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FontStyle.h"
#include "platform/core/StringList.h"

#include <array>
#include <string>
#include <vector>

class TIniFile32;
class TwmMultiSyn;

// A highlighter file that cannot be used as a whole; the message names the file and the section.
class EHighlighterFileError : public Exception {
public:
    using Exception::Exception;
};

// The twelve attribute sections in the order they are read; the attributes of TtavGeneralSyn match.
constexpr int kHighlighterAttributeCount = 12;
extern const std::array<const char*, kHighlighterAttributeCount> kHighlighterSections;
// The attribute of H that a section of kHighlighterSections sets.
TybHighLightAttributes* HighlighterAttribute(const TtavGeneralSyn& H, int Index);

struct THighlighterAttributeSettings {
    TFontStyles Style = 0;
    TColor Background = clWindow;
    TColor Foreground = clWindowText;
};

// Everything one highlighter file sets.
struct THighlighterSettings {
    std::array<THighlighterAttributeSettings, kHighlighterAttributeCount> Attributes;
    TCommentStyles Comments = 0;
    bool KeyCase = false, ConstCase = false, TagSwitch = false, DollarVariables = false, ActiveDot = false,
         ActiveSet = false;
    TStringDelim StringDelim = sdSingleQuote;
    std::vector<std::string> Constants; // in file order
    std::vector<std::string> KeyWords;
    // Read only with the multi flag.
    bool Multi = false;
    std::string StartExpr, EndExpr;
};

// The style words of a style: "bold," "italic," "underline" as set (empty for none).
std::string StyleToWords(TFontStyles Style);
// The style a [Section] Style value gives an attribute whose style is Current: exactly "normal" clears all;
// otherwise bold, italic and underline follow the words found in the value (case-sensitive) and strike-out
// stays.
TFontStyles StyleFromWords(const std::string& Words, TFontStyles Current);

// One attribute's three keys, with the attribute's current values as defaults. A colour that is neither a
// colour name nor a number raises EConvertError "'%s' is not a valid integer value".
THighlighterAttributeSettings LoadAttribute(const TIniFile32& Ini, const TybHighLightAttributes& Current,
                                            const std::string& Section);

// Reads the whole file, with Current's attribute values as defaults, and checks it: a bad colour or, with
// Multi, a region expression the small engine refuses raises EHighlighterFileError naming the file and the
// section. Nothing is changed.
void ReadHighlighterSettings(const TIniFile32& Ini, const TtavGeneralSyn& Current, bool Multi,
                             THighlighterSettings& Settings);
// Gives H every setting of the record (not the multi expressions, which belong to the multi highlighter).
void ApplyHighlighterSettings(const THighlighterSettings& Settings, TtavGeneralSyn& H);

// Reads the highlighter file FileName and gives it to H; with Multi, its region expressions go to the
// first scheme of Multi (read as ReadHighlighterSettings reads them). Raises as ReadHighlighterSettings
// does, changing nothing; the file must exist.
void LoadHighlighterFile(const std::string& FileName, TtavGeneralSyn& H, TwmMultiSyn* Multi);

// The editor's multi highlighter as the main window wires it: ordinary text in Text, the regions of its
// one scheme in Script. A scheme added here matches nothing until a highlighter file sets its expressions.
void WireMultiHighlighter(TwmMultiSyn& Multi, TtavGeneralSyn& Text, TtavGeneralSyn& Script);

// ---- extension profiles

enum TProfileTag { ptHilite, ptHilite2, ptMenu, ptCMenu, ptTree, ptComplete, ptSelect, ptDots, ptNone };
// The tags in the order an item is tested against them.
extern const std::array<const char*, 8> kProfileTags;

// True when Item begins with Prefix (case-sensitive); the prefix is then cut off.
bool CutPrefix(const std::string& Prefix, std::string& Item);

struct TProfileItem {
    TProfileTag Tag = ptNone; // ptNone: an item with no known tag
    std::string File;         // the rest of the item, a name in the user folder
};

// The profile of the extension of FileName (a name on disk) in the lines of extensions.txt (8-bit text), with
// its dot and in any case of the code page's letters: its directive list split as comma text, each item with
// its tag cut off. Empty when there is no line or its value is empty.
std::vector<TProfileItem> ProfileItems(const TStrings& ExtensionList, const std::string& FileName);
