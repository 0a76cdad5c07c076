/*
 * Implements the HTML exporter. Every token is escaped and wrapped in tags for its colours and
 * styles, and the tag pair of each distinct look is built once per run and cached. Line ends are
 * CRLF. The header and footer make a full page with title and body colours, a bare fragment, or,
 * for the clipboard form, a "Version:0.9" descriptor. That descriptor's byte offsets are worked
 * out from the known sizes of the descriptor, the tokens and the footer.
 */
#include "editor/export/ybHtmlExport.h"

#include "editor/store/ybLocalStr.h"
#include "platform/core/Cp1251.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

// The replacement of every byte; empty for a byte written as it is.
const std::array<std::string, 256>& EscapeTable()
{
    // Bytes 128..255 become numeric entities of their Unicode value under code page 1251, except
    // U+00A9, which becomes &copy;. The other bytes below 128 stay empty.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        t['<'] = "&lt;";
        t['>'] = "&gt;";
        t['&'] = "&amp;";
        t['"'] = "&quot;";
        for (int b = 128; b < 256; ++b) {
            const char32_t u = cp1251::ToUnicode(static_cast<unsigned char>(b));
            t[static_cast<std::size_t>(b)] =
                u == 0xA9 ? "&copy;" : "&#" + std::to_string(static_cast<unsigned>(u)) + ";";
        }
        return t;
    }();
    return table;
}

std::string Offset(const char* Name, std::size_t Value)
{
    char buf[48];
    // Pads the number to ten digits, so each line has a fixed length whatever the value. For
    // example, "StartHTML:" with 105 gives "StartHTML:0000000105\r\n", 22 bytes.
    std::snprintf(buf, sizeof buf, "%s%.10zu\r\n", Name, Value);
    return buf;
}

} // namespace

void AppendHtmlEscaped(std::string& Out, std::string_view Text)
{
    const auto& table = EscapeTable();
    // Runs of plain bytes are copied in one append. Example: "a<b" appends "a", then "&lt;", then
    // "b".
    std::size_t plain = 0;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const std::string& r = table[static_cast<unsigned char>(Text[i])];
        if (r.empty())
            continue;
        Out.append(Text.data() + plain, i - plain);
        Out += r;
        plain = i + 1;
    }
    Out.append(Text.data() + plain, Text.size() - plain);
}

std::string HtmlEscape(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    AppendHtmlEscaped(out, Text);
    return out;
}

TybHtmlExport::TybHtmlExport(TComponent* AOwner) : TybCustomExport(AOwner)
{
    SetDefaultFilter(ybLoadStr(ybsFilterHtml));
}

void TybHtmlExport::SetBackGround(TColor Value) noexcept
{
    // A negative colour resets both the background and the text colour to white and black.
    if (Value < 0) {
        backGround_ = clWhite;
        plainText_ = clBlack;
    } else {
        backGround_ = Value;
    }
}

void TybHtmlExport::SetPlainText(TColor Value) noexcept
{
    if (Value < 0) {
        plainText_ = clBlack;
        backGround_ = clWhite;
    } else {
        plainText_ = Value;
    }
}

std::string TybHtmlExport::GetExporterName() { return ybLoadStr(ybsExportHtml); }

std::string TybHtmlExport::GetFormatName() { return ybLoadStr(ybsExportHtml); }

// The number comes from the installed host, or from this module's own table without one.
UINT TybHtmlExport::GetClipboardFormat() { return ExportClipboardFormat("HTML Format"); }

TybHtmlExport& TybHtmlExport::Instance()
{
    // The shared instance is made on first call and lives until the program exits.
    static const std::unique_ptr<TybHtmlExport> instance = std::make_unique<TybHtmlExport>();
    return *instance;
}

TybCustomExport* TybHtmlExport::GetInstance() { return &Instance(); }

void TybHtmlExport::Setup(TybEditModel* Editor, TybCustomHighLighter* Highlighter, int LineCount)
{
    TybCustomExport::Setup(Editor, Highlighter, LineCount);
    // With UseBackground, the page background follows the editor's colour.
    if (UseBackground())
        backGround_ = Look().Color;
}

std::string TybHtmlExport::ColorToHtml(TColor Color)
{
    static const char hex[] = "0123456789ABCDEF";
    const TColor rgb = ColorToRGB(Color);
    // Example: pure red gives "\"#FF0000\"", quotes included, so it can stand as an attribute
    // value.
    std::string out = "\"#000000\"";
    int k = 2;
    for (int v : {GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)}) {
        out[static_cast<std::size_t>(k++)] = hex[v >> 4];
        out[static_cast<std::size_t>(k++)] = hex[v & 15];
    }
    return out;
}

void TybHtmlExport::Clear()
{
    TybCustomExport::Clear();
    // Cached tag pairs go with the output, so the next export rebuilds them.
    looks_.clear();
}

const TybHtmlExport::TokenLook& TybHtmlExport::TagsFor(const TybHighLightAttributes& Attribute, bool IsSpace)
{
    const TColor fore = Attribute.Foreground(), back = Attribute.Background();
    const TFontStyles style = Attribute.Style();
    // A linear search over the looks seen so far. The returned reference points into looks_, so a
    // later push_back may move it; use it before the next call.
    for (const TokenLook& look : looks_)
        if (look.fore == fore && look.back == back && look.style == style && look.space == IsSpace)
            return look;
    TokenLook look{fore, back, style, IsSpace, {}, {}};
    const bool span = UseBackground() && back != backGround_;
    const bool font = !IsSpace && fore != plainText_;
    if (span)
        look.open += "<span style=\"background-color: " + ColorToHtml(back).substr(1) + '>';
    if (font)
        look.open += "<font color=" + ColorToHtml(fore) + '>';
    if (style & fsBold)
        look.open += "<b>";
    if (style & fsItalic)
        look.open += "<i>";
    if (style & fsUnderline)
        look.open += "<u>";
    if (style & fsStrikeOut)
        look.open += "<strike>";
    // Close tags mirror the open ones in reverse order, so the nesting stays balanced.
    if (style & fsStrikeOut)
        look.close += "</strike>";
    if (style & fsUnderline)
        look.close += "</u>";
    if (style & fsItalic)
        look.close += "</i>";
    if (style & fsBold)
        look.close += "</b>";
    if (font)
        look.close += "</font>";
    if (span)
        look.close += "</span>";
    looks_.push_back(std::move(look));
    return looks_.back();
}

// Every token is escaped: the highlighter's flag leaves entity, keyword and number tokens raw, and an
// entity token can hold any markup.
void TybHtmlExport::FormatToken(std::string_view Token, TybHighLightAttributes* Attribute, bool IsSpace, bool)
{
    // Out() is called once per token, so a token longer than the room left grows only the current
    // piece.
    std::string& out = Out();
    if (!Attribute) {
        // A token without an attribute is a line end, 2 bytes, which matches the default
        // LineEndSize.
        out += "\r\n";
        return;
    }
    const TokenLook& look = TagsFor(*Attribute, IsSpace);
    out += look.open;
    AppendHtmlEscaped(out, Token);
    out += look.close;
}

std::string TybHtmlExport::GetHeader()
{
    if (ClipboardForm()) {
        const std::string before =
            CreateHTMLFragment() ? "<!--StartFragment-->" : "<html>\r\n<head></head><body><!--StartFragment-->";
        const std::size_t tokens = BodySize();
        Out() += "</pre></code><!--EndFragment-->";
        // 105 is the descriptor's fixed length: "Version:0.9\r\n" is 13 bytes, plus the four
        // Offset lines of 22, 20, 26 and 24 bytes.
        const std::size_t start = 105;
        const std::size_t startFragment = start + before.size();
        // 11 is "<code><pre>" and 13 is "</pre></code>", so EndFragment points just before
        // "<!--EndFragment-->". That marker's 18 bytes and the footer then give EndHTML.
        const std::size_t endFragment = startFragment + 11 + tokens + 13;
        const std::size_t endHtml = endFragment + 18 + GetFooter().size();
        return "Version:0.9\r\n" + Offset("StartHTML:", start) + Offset("EndHTML:", endHtml) +
               Offset("StartFragment:", startFragment) + Offset("EndFragment:", endFragment) + before + "<code><pre>";
    }
    std::string h;
    if (!CreateHTMLFragment()) {
        h = "<html>\r\n<head>\r\n<title>" + HtmlEscape(Title()) +
            "</title>\r\n</head>\r\n<!-- Generated by ybHtmlExport -->\r\n<body text=" + ColorToHtml(plainText_) +
            " bgcolor=" + ColorToHtml(backGround_) + ">\r\n";
    }
    // The font line closes the header, and its </font> opens the footer.
    h += "<code><pre>\r\n<font size=" + std::to_string(static_cast<int>(fontSize_) + 1) + " face=\"" +
         HtmlEscape(Look().FontName) + "\">";
    return h;
}

std::string TybHtmlExport::GetFooter()
{
    if (ClipboardForm())
        return CreateHTMLFragment() ? std::string() : std::string("</body>\r\n</html>");
    std::string f = "</font>\r\n</pre></code>\r\n";
    if (!CreateHTMLFragment())
        f += "</body>\r\n</html>";
    return f;
}
