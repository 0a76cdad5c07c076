// The Rich Text Format exporter: one font (the editor's), a colour table of the colours the tokens use,
// and a run of formatting control words wherever the attribute changes.
#pragma once

#include "editor/export/ybExport.h"

#include <string>
#include <string_view>
#include <vector>

// Text as RTF: "\", "{" and "}" with a backslash in front, every byte from 128 up as "\'hh" (Windows-1251,
// which the header declares).
std::string RtfEscape(std::string_view Text);
void AppendRtfEscaped(std::string& Out, std::string_view Text);

class TybRtfExport : public TybCustomExport {
public:
    explicit TybRtfExport(TComponent* AOwner = nullptr);

    bool UseBackGround() const noexcept { return UseBackground(); }
    void SetUseBackGround(bool Value) noexcept { SetUseBackground(Value); }

    std::string GetExporterName() override;
    std::string GetFormatName() override;
    // "Rich Text Format".
    UINT GetClipboardFormat() override;
    TybCustomExport* GetInstance() override;
    static TybRtfExport& Instance();

    // The font-size code follows the editor's font.
    void Setup(TybEditModel* Editor, TybCustomHighLighter* Highlighter, int LineCount) override;
    // Also forgets the colours used.
    void Clear() override;
    void FormatToken(std::string_view Token, TybHighLightAttributes* Attribute, bool IsSpace, bool DoEscape) override;

    // The colours used so far, in order of first use; a colour's index is its number in the colour table.
    const std::vector<TColor>& Colors() const noexcept { return colors_; }

protected:
    std::string GetHeader() override;
    std::string GetFooter() override { return "}"; }
    std::size_t LineEndSize() const noexcept override { return 7; } // CR LF "\par "

private:
    // The control words that start a run in a look (its colours registered at its first use), made once
    // per export for each look the tokens have.
    struct TokenLook {
        TColor fore, back;
        TFontStyles style;
        std::string words;
    };
    const std::string& RunStart(const TybHighLightAttributes& Attribute);
    int ColorIndex(TColor Color);

    std::vector<TColor> colors_;
    std::vector<TokenLook> looks_;
    std::string fontSizeCode_ = "\\fs10";
    std::string plain_; // the control words that end a run with its own background
};
