// The HTML exporter: a preformatted block in which every token carries the tags of its attribute, as a
// whole document, a fragment, or the clipboard's "HTML Format" block with its byte offsets.
#pragma once

#include "editor/export/ybExport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The size attribute of the font tag: the number in the name.
enum TybFontSize : std::uint8_t { fs01 = 0, fs02, fs03, fs04, fs05, fs06, fs07 };

// Text as HTML: "<", ">", "&" and the double quote as entities; every byte from 128 up as its character in
// the Windows-1251 code page, by name where HTML has one ("&copy;") and otherwise by number ("&#1040;").
// The result is plain ASCII; other bytes are unchanged.
std::string HtmlEscape(std::string_view Text);
void AppendHtmlEscaped(std::string& Out, std::string_view Text);

class TybHtmlExport : public TybCustomExport {
public:
    explicit TybHtmlExport(TComponent* AOwner = nullptr);

    // The page background; token backgrounds equal to it get no span. A system colour (negative value)
    // stores white and sets PlainText to black.
    TColor BackGround() const noexcept { return backGround_; }
    void SetBackGround(TColor Value) noexcept;
    // The page text colour; token foregrounds equal to it get no font tag. A system colour stores black
    // and sets BackGround to white.
    TColor PlainText() const noexcept { return plainText_; }
    void SetPlainText(TColor Value) noexcept;
    TybFontSize FontSize() const noexcept { return fontSize_; }
    void SetFontSize(TybFontSize Value) noexcept { fontSize_ = Value; }
    // Leaves out the document wrapper (html, head, title, body).
    bool CreateHTMLFragment() const noexcept { return createHTMLFragment_; }
    void SetCreateHTMLFragment(bool Value) noexcept { createHTMLFragment_ = Value; }

    std::string GetExporterName() override;
    std::string GetFormatName() override;
    // "HTML Format".
    UINT GetClipboardFormat() override;
    TybCustomExport* GetInstance() override;
    static TybHtmlExport& Instance();

    // With UseBackground, BackGround becomes the editor's colour as it stands.
    void Setup(TybEditModel* Editor, TybCustomHighLighter* Highlighter, int LineCount) override;
    void FormatToken(std::string_view Token, TybHighLightAttributes* Attribute, bool IsSpace, bool DoEscape) override;

    // A double quote, "#", red, green and blue in upper-case hexadecimal, a double quote; system colours
    // are resolved first.
    static std::string ColorToHtml(TColor Color);

protected:
    std::string GetHeader() override;
    std::string GetFooter() override;

    // Also forgets the tags made for the looks of the last export.
    void Clear() override;

private:
    bool ClipboardForm() { return ClipboardFormat() != 0 && ClipboardFormat() == GetClipboardFormat(); }

    // The tags around a token of a look (blank or not), made once per export for each look the tokens have.
    struct TokenLook {
        TColor fore, back;
        TFontStyles style;
        bool space;
        std::string open, close;
    };
    const TokenLook& TagsFor(const TybHighLightAttributes& Attribute, bool IsSpace);

    std::vector<TokenLook> looks_;
    TColor backGround_ = clWhite;
    TColor plainText_ = clBlack;
    TybFontSize fontSize_ = fs03;
    bool createHTMLFragment_ = false;
};
