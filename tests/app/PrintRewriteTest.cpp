// The print preview's rewrite of the exported lines: markers only, "<br>" inside the block, indentation as
// non-breaking blanks; and the rewrite of what the HTML exporter really writes.
#include "app/core/PrintRewrite.h"

#include "editor/export/ybHtmlExport.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads the text into a string list, rewrites it in place with a default tab width of 4, and
// returns the joined text.
std::string Rewrite(const std::string& text, int tabWidth = 4)
{
    TStringList lines;
    lines.SetText(text);
    printprep::RewriteForPrint(lines, tabWidth);
    return lines.Text();
}

TEST(PrintRewrite, BlockLinesAndMarkers)
{
    const struct {
        const char* name;
        const char* in;
        const char* out;
    } cases[] = {
        {"plain block", "<html>\r\n<pre>\r\nab\r\n    four\r\n</pre>\r\n<p>after</p>\r\n",
         "<html>\r\n<code>\r\nab<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;four<br>\r\n</code>\r\n<p>after</p>\r\n"},
        {"text beside the markers is kept", "x <code><pre>first\r\nlast</pre></code> y\r\n",
         "x <code><code>first<br>\r\nlast</code></code> y\r\n"},
        {"blanks after opening tags", "<pre>\r\n<font size=3>  a  b\r\n</font>\r\n</pre>\r\n",
         "<code>\r\n<font size=3>&nbsp;&nbsp;a  b<br>\r\n</font><br>\r\n</code>\r\n"},
        {"tabs to the next stop", "<pre>\r\n\tx\r\n  \ty\r\n\t \tz\r\n</pre>\r\n",
         "<code>\r\n&nbsp;&nbsp;&nbsp;&nbsp;x<br>\r\n&nbsp;&nbsp;&nbsp;&nbsp;y<br>\r\n"
         "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;z<br>\r\n</code>\r\n"},
        {"empty lines inside", "<pre>\r\n\r\n</pre>\r\n", "<code>\r\n<br>\r\n</code>\r\n"},
        {"the scan stops at the end", "<pre>\r\n</pre>\r\n<pre>\r\n a\r\n", "<code>\r\n</code>\r\n<pre>\r\n a\r\n"},
        {"no block", "<p>  a</p>\r\n</pre>\r\n", "<p>  a</p>\r\n</pre>\r\n"},
        {"unclosed block", "<pre>\r\n a\r\n", "<code>\r\n&nbsp;a<br>\r\n"},
        {"one-line block", "<pre> a </pre>\r\n", "<code>&nbsp;a </code>\r\n"},
        {"unclosed tag at the start", "<pre>\r\n<font  x\r\n</pre>\r\n", "<code>\r\n<font  x<br>\r\n</code>\r\n"},
    };
    // "<pre>" and "</pre>" become "<code>" and "</code>". Every line between them gets "<br>",
    // except the line with the closing marker. Leading blanks become &nbsp;, including blanks
    // after opening tags at the start of a line. Tabs go to the next stop: "\t \tz" gives 4 + 1,
    // rounded up to 8. Inner blanks stay, only the first block is rewritten, and a block left open
    // runs to the end.
    for (const auto& c : cases)
        EXPECT_EQ(Rewrite(c.in), c.out) << c.name;
    // With a tab width of 8, a leading tab gives eight &nbsp;.
    EXPECT_EQ(Rewrite("<pre>\r\n\tx\r\n", 8), "<code>\r\n&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;x<br>\r\n");
}

TEST(PrintRewrite, ExportedTextKeepsEveryLineAndItsIndentation)
{
    TybEditModel model;
    // The "<pre>" inside the source comment is escaped by the exporter, and it must not be taken
    // as a block marker.
    model.SetAllText("int main()\r\n{\r\n    return 0; // <pre>\r\n\tx;\r\n}\r\n");
    TtavGeneralSyn highlighter;
    TybHtmlExport exporter;
    exporter.ExportRange(1, model.LineCount(), &model, &highlighter);
    TMemoryStream stream;
    exporter.SaveToStream(stream);
    // The stream's position is at the end after saving, so it is rewound before the lines are read
    // back.
    stream.SetPosition(0);
    TStringList lines;
    lines.LoadFromStream(stream);
    printprep::RewriteForPrint(lines, 4);
    const std::string text = lines.Text();
    EXPECT_EQ(text.find("<pre>"), std::string::npos) << text;
    EXPECT_EQ(text.find("</pre>"), std::string::npos) << text;
    // Spaces and the tab each become four &nbsp; before the highlighter's font tag. Every line
    // keeps its "<br>". The exporter's "<code><pre>" pair comes out as "<code><code>", and the
    // document keeps its closing "</html>".
    for (const char* part : {"{</font><br>", "&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#000000\">return",
                             "&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"#000000\">x", "&lt;pre&gt;", "}</font><br>",
                             "<code><code>", "</code></code>", "</html>"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

} // namespace
