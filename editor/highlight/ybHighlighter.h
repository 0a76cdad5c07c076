// The highlighter contract between the editor, the exporters and every highlighter: display attributes,
// the abstract highlighter with its sorted attribute list and change chain, and the scanning and export
// operations in the order callers use them.
#pragma once

#include "editor/store/ybMethodChain.h"
#include "editor/store/ybRange.h"
#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/FontStyle.h"
#include "platform/core/Registry.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The characters that make up words (indexed by byte value).
using TybIdentChars = std::bitset<256>;

// One display style: colours and font style under a fixed name.
class TybHighLightAttributes : public TPersistent {
public:
    explicit TybHighLightAttributes(std::string Name);

    // The attribute's key in its highlighter's list; fixed at creation.
    const std::string& Name() const noexcept { return name_; }
    TColor Background() const noexcept { return background_; }
    TColor Foreground() const noexcept { return foreground_; }
    TFontStyles Style() const noexcept { return style_; }
    // The setters call OnChange when the value differs.
    void SetBackground(TColor Value);
    void SetForeground(TColor Value);
    void SetStyle(TFontStyles Value);
    // 1 bold, 2 italic, 4 underline, 8 strikeout, added together; other bits are ignored when setting.
    int GetStyleBits() const noexcept { return static_cast<int>(style_ & 15u); }
    void SetStyleBits(int Value) { SetStyle(static_cast<TFontStyles>(Value) & 15u); }

    // From another attribute: the colours and the style (never the name, which is the list's key), with
    // one OnChange when anything changed. Any other source fails as the base assignment does.
    void Assign(const TPersistent& Source) override;
    // Reads this attribute's colours from another editor's registry layout (palette indexes). False when
    // the key or a value is missing or an index lies outside the 16-colour palette.
    virtual bool ImportColors(HKEY RootKey, const std::string& Key, const std::string& AttrName, bool OldLayout);

    TNotifyEvent OnChange;

private:
    void Changed();

    std::string name_;
    TColor background_ = clWindow;
    TColor foreground_ = clWindowText;
    TFontStyles style_ = 0;
};

// What a highlighter hands its tokens to during an export (the exporters implement it).
class TybTokenSink {
public:
    // Called for every token; a null Attribute (with empty Token) ends the line.
    virtual void FormatToken(std::string_view Token, TybHighLightAttributes* Attribute, bool IsSpace,
                             bool DoEscape) = 0;

protected:
    ~TybTokenSink() = default;
};

// A highlighter cuts one line at a time into tokens and gives each token a display attribute. The editor
// keeps the range in force at the start of every line and hands it back before it scans that line again:
//   SetRange(state of line i); SetLine(text, i); while (!GetEol()) { GetTokenPos/GetToken/
//   GetTokenAttribute; Next(); }  GetRange() is then the state at the start of line i + 1.
// The exporters call SetRange once, then per line ExportLine and ExportNext until GetEol.
// Operations a highlighter does not implement raise EAbstractError.
// Editors that use a highlighter ask to be told when it is destroyed (FreeNotification).
class TybCustomHighLighter : public TComponent {
public:
    explicit TybCustomHighLighter(TComponent* AOwner = nullptr);
    ~TybCustomHighLighter() override;

    // The characters 33 to 255 unless the highlighter says otherwise.
    virtual TybIdentChars GetIdentChars();
    virtual int GetAttribCount();
    // The attribute at Index in case-insensitive name order; nullptr outside the list.
    virtual TybHighLightAttributes* GetAttribute(int Index);
    // 0 whitespace, 1 comment, 2 keyword; nullptr when the highlighter has none for Index.
    virtual TybHighLightAttributes* GetDefaultAttribute(int Index);
    virtual std::string GetDefaultFilter();
    virtual void SetDefaultFilter(const std::string& Value);
    virtual std::uint8_t GetCapabilities() { return 2; }
    virtual std::string GetLanguageName();
    // Advances to the next token and hands it to the exporter; at the end of the line, the line end.
    virtual void ExportNext();
    // True at the end of the line (itself a token position with empty text and no attribute).
    virtual bool GetEol();
    // The state at the current position; after the last token, the state at the start of the next line.
    virtual TybRange GetRange();
    virtual std::string GetToken();
    // The length of GetToken, for callers that need no copy of the text.
    virtual int GetTokenLen() { return static_cast<int>(GetToken().size()); }
    virtual TybHighLightAttributes* GetTokenAttribute();
    virtual int GetTokenKind();
    // 0-based offset of the current token in the line.
    virtual int GetTokenPos();
    // Advances to the next token; at the end of the line it stays there.
    virtual void Next();
    // Starts scanning Text (one line without line breaks) on its first token, keeping the range.
    virtual void SetLine(const std::string& Text, int LineIndex);
    // As SetLine, for a caller that keeps Text unchanged and alive until the next SetLine or SetLineView:
    // a highlighter may scan it in place. Rest says that Text is a later part of the Text of the previous
    // SetLineView and ends where that one ends (a caller scanning a line piece by piece), so what the
    // highlighter learnt about the rest of that text still holds. The default scans a copy.
    virtual void SetLineView(std::string_view Text, int LineIndex, bool Rest);
    // Starts scanning Text for export, keeping the range, and exports the first token.
    virtual void ExportLine(const std::string& Text);
    // The next line is scanned as if it followed a line that ended in state Value.
    virtual void SetRange(TybRange Value);
    // The neutral state before the first line of a text.
    virtual void ResetRange();
    // Every attribute's colours and style under Key (one subkey per attribute); false when a key cannot
    // be opened or made.
    virtual bool LoadFromRegistry(HKEY RootKey, const std::string& Key);
    virtual bool SaveToRegistry(HKEY RootKey, const std::string& Key);

    // Runs the scanner to the end of the current line.
    void NextToEol()
    {
        while (!GetEol())
            Next();
    }
    // Takes the attribute into the list under its name; an attribute already listed under that name is
    // replaced and freed.
    void AddAttribute(TybHighLightAttributes* Attribute);
    // The colours and styles of Source's attributes given to the listed ones of the same names.
    void AssignAttributes(TybCustomHighLighter& Source);
    // Sets OnChange of every listed attribute.
    void SetAttributesOnChange(const TNotifyEvent& Handler);
    // Calls every hooked handler in the order of hooking, with the highlighter as sender.
    void NotifyAttribChange();
    void HookAttrChangeEvent(const TybMethod& Handler) { attrChangeHooks_.Add(Handler); }
    void UnhookAttrChangeEvent(const TybMethod& Handler) { attrChangeHooks_.RemoveEvent(Handler); }

    TybTokenSink* Exporter() const noexcept { return exporter_; }
    void SetExporter(TybTokenSink* Value) noexcept { exporter_ = Value; }

private:
    std::vector<std::unique_ptr<TybHighLightAttributes>> attributes_; // sorted by name, case ignored
    TybNotifyEventChain attrChangeHooks_;
    TybTokenSink* exporter_ = nullptr;
    std::string defaultFilter_;
};
