// Fuzz target of the exporters: arbitrary bytes as editor text through HTML and RTF export, in the file
// form and the clipboard forms, with the highlighter's settings and a selection taken from the input. The
// HTML body read back (tags removed, references decoded) and the RTF read back (braces balanced) must give
// the text exactly; the clipboard block's offsets must point at their marks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/export/ybHtmlExport.h"
#include "editor/export/ybRtfExport.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Exceptions.h"
#include "tests/editor/ExportDecode.h"

namespace {

class ClipboardHost : public TybExportHost {
public:
    TybExportLook Look(const TybEditModel&) override { return {}; }
    UINT RegisterFormat(std::string_view Name) override { return Name == "HTML Format" ? 0xC001u : 0xC002u; }
    bool PutOnClipboard(UINT, std::string_view Block) override
    {
        block.assign(Block);
        return true;
    }
    std::string block;
};

void Check(bool Ok)
{
    if (!Ok)
        std::abort();
}

std::size_t Offset(const std::string& Block, const std::string& Key)
{
    const std::size_t p = Block.find(Key + ":");
    Check(p != std::string::npos && p + Key.size() + 11 <= Block.size());
    return std::stoul(Block.substr(p + Key.size() + 1, 10));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    static ClipboardHost host;
    SetExportHost(&host);
    // Byte 0: comment styles; byte 1: switches and options; bytes 2-5: the selection; then the text.
    TtavGeneralSyn h;
    h.SetComments(data[0]);
    const std::uint8_t sw = data[1];
    h.SetStringDelim((sw & 1) ? sdDoubleQuote : sdSingleQuote);
    h.SetTagSwitch((sw & 2) != 0);
    h.SetDollarVariables((sw & 4) != 0);
    h.CommentAttri->SetForeground(clGreen);
    h.StringAttri->SetBackground(clYellow);
    h.SymbolAttri->SetStyle(fsBold | fsUnderline);
    TybEditModel model;
    model.SetAllText(std::string_view(reinterpret_cast<const char*>(data + 6), size - 6));
    if (sw & 8)
        model.SetHighLighter(&h);
    const int lines = model.LineCount();
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += model.Lines().LineText(i);
        text += "\r\n";
    }

    TybHtmlExport html;
    html.SetUseBackground((sw & 16) != 0);
    html.SetBackGround(clWhite);
    html.SetPlainText(clBlack);
    TybRtfExport rtf;
    rtf.SetUseBackGround((sw & 32) != 0);
    html.ExportRange(1, lines, &model, &h);
    std::string shown;
    Check(export_decode::HtmlText(export_decode::HtmlBody(html.GetData()), shown) && shown == text);
    rtf.ExportRange(1, lines, &model, &h);
    shown.clear();
    Check(export_decode::RtfText(rtf.GetData(), shown) && shown == text);

    // A selection in one of the three modes, copied in both clipboard forms.
    model.SetSelectionMode(static_cast<TSelectionMode>(data[2] % 3));
    model.SetSelectionBegin(TPoint{1 + data[3] % 16, 1 + data[2] / 3 % 8});
    model.SetSelectionEnd(TPoint{1 + data[5] % 16, 1 + data[4] % 8});
    html.SetCreateHTMLFragment((sw & 64) != 0);
    try {
        html.CopyToClipboard(&model, &h);
        const std::string& b = host.block;
        Check(b.compare(Offset(b, "StartHTML"), 6, (sw & 64) ? "<!--St" : "<html>") == 0);
        Check(Offset(b, "StartFragment") >= 20 &&
              b.compare(Offset(b, "StartFragment") - 20, 20, "<!--StartFragment-->") == 0);
        Check(b.compare(Offset(b, "EndFragment"), 18, "<!--EndFragment-->") == 0);
        Check(Offset(b, "EndHTML") == b.size());
        rtf.CopyToClipboard(&model, &h);
        shown.clear();
        Check(export_decode::RtfText(host.block, shown));
    } catch (const EAbort&) {
        // no selection
    }
    Check(html.ClipboardFormat() == 0 && rtf.ClipboardFormat() == 0);
    model.SetHighLighter(nullptr);
    SetExportHost(nullptr);
    return 0;
}
