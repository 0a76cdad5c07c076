// Exports from an editing control: its font and colour in the documents, and the clipboard forms as the
// desktop clipboard receives them (text/html from StartHTML to EndHTML, text/rtf), without a closing NUL.
#include "EditOnForm.h"

#include "editor/export/ybHtmlExport.h"
#include "editor/export/ybRtfExport.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Graphics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>

namespace {

using ExportFromEdit = kovra_test::EditOnFormTest<>;

// Reads the raw bytes of one MIME type from the desktop clipboard; the size is passed so no
// terminator is looked for or added.
std::string MimeBytes(const char* Mime)
{
    const QByteArray b = QGuiApplication::clipboard()->mimeData()->data(Mime);
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

TEST_F(ExportFromEdit, DocumentsTakeTheEditorsFontAndColour)
{
    TFont font;
    font.SetName("Liberation Mono");
    font.SetSize(12);
    edit->SetEditorFont(font);
    edit->SetColor(clYellow);
    TtavGeneralSyn hl;
    edit->SetHighLighter(&hl);
    edit->SetAllText("x");
    TybRtfExport rtf;
    rtf.SetUseBackGround(true);
    rtf.ExportRange(1, 1, edit, &hl);
    const std::string doc = rtf.GetData();
    // The RTF font table names the editor's font.
    EXPECT_NE(doc.find("\\fmodern\\fcharset204 " + edit->GetFont()->Name() + ";"), std::string::npos) << doc;
    // RTF sizes are in half points, so a 12-point font is written as \fs24.
    EXPECT_NE(doc.find("\\fs" + std::to_string(edit->GetFont()->Size() * 2) + "\\"), std::string::npos) << doc;
    EXPECT_NE(doc.find("{\\sv 65535}"), std::string::npos) << doc;
    TybHtmlExport html;
    html.ExportRange(1, 1, edit, &hl);
    EXPECT_NE(html.GetData().find("face=\"" + edit->GetFont()->Name() + "\">"), std::string::npos);
    edit->SetHighLighter(nullptr);
}

TEST_F(ExportFromEdit, ClipboardGetsTheHtmlPartAndTheRtf)
{
    TtavGeneralSyn hl;
    // The text holds "<" and ">", which the HTML form has to escape.
    edit->SetAllText("a<\xC0>b\r\nline 2\r\n");
    edit->SelectAll();
    TybHtmlExport html;
    html.CopyToClipboard(edit, &hl);
    EXPECT_EQ(MimeBytes("text/html"),
              "<html>\r\n<head></head><body><!--StartFragment--><code><pre>"
              "<font color=\"#000000\">a</font><font color=\"#000000\">&lt;</font>"
              "<font color=\"#000000\">&#1040;</font><font color=\"#000000\">&gt;</font>"
              "<font color=\"#000000\">b</font>\r\n<font color=\"#000000\">line</font> "
              "<font color=\"#000000\">2</font>"
              "</pre></code><!--EndFragment--></body>\r\n</html>");
    // The whole block, offsets and all, for readers in this program.
    const std::optional<std::string> block = Clipboard().GetData(html.GetClipboardFormat());
    ASSERT_TRUE(block);
    // The block starts with its version and offset header, the offsets written as ten-digit
    // numbers.
    EXPECT_EQ(block->rfind("Version:0.9\r\nStartHTML:0000000105\r\n", 0), 0u);
    // The block ends at the closing tag, without a NUL after it.
    EXPECT_EQ(block->back(), '>');

    TybRtfExport rtf;
    rtf.CopyToClipboard(edit, &hl);
    const std::string r = MimeBytes("text/rtf");
    EXPECT_EQ(r.rfind("{\\rtf1\\ansi\\ansicpg1251", 0), 0u);
    // In RTF the angle brackets stay as they are, and the byte above 0x7F is written as a hex
    // escape.
    EXPECT_NE(r.find("a<\\'c0>b"), std::string::npos) << r;
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), '}');
    // Copying the RTF replaces the clipboard contents, so the earlier HTML is gone.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
    EXPECT_EQ(rtf.ClipboardFormat(), 0u);
}

} // namespace
