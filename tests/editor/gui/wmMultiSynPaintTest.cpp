// The editing control painting a 40-line HTML page through the multi highlighter over three general
// highlighters: markers on yellow, script and style regions in their highlighters' colours, a region opened
// on one line and closed three lines later. The picture is kept in the build folder
// (tests/artefacts/multi-highlighter.png).
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>

namespace {

const char* const kPage[] = {
    "<html>",
    "<head>",
    "<title>A page with script and style</title>",
    "<meta name=\"kind\" content=\"test\">",
    "<script type=\"text/javascript\"> var total = 0;", // line 5: a region opens
    "  function add(a, b) { return a + b; }",
    "  var name = 'first';",
    "  total = add(1, 2); </script> <p>after</p>", // line 8: and closes
    "<style>p { color: red }</style>",
    "</head>",
    "<body>",
    "<p>Some words of the page, var and function are plain words here.</p>",
    "<div class=\"main\">",
    "<b>bold</b> and <i>italic</i>",
    "</div>",
    "<style>",
    "  div { margin: 4px; color: blue }",
    "  p { color: green }",
    "</style>",
    "<p>text between the regions</p>",
    "<script>",
    "  var x = 1; /* a comment",
    "     over two lines */ function f() { return x; }",
    "</script>",
    "<div><p>a paragraph</p></div>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>more text</p>",
    "<p>the end</p>",
    "</body>",
    "</html>",
    "",
};

struct MultiSynPaint : ::testing::Test {
    TForm form{nullptr};
    TybCustomEdit* edit = nullptr;
    TtavGeneralSyn html, script, style;
    TwmMultiSyn multi;

    void SetUp() override
    {
        form.SetBounds(0, 0, 640, 760);
        edit = kovra_test::PlaceEdit(form, 0, 0, 630, 750);
        const auto keys = [](TtavGeneralSyn& h, std::initializer_list<const char*> words, TColor colour) {
            TStringList list;
            for (const char* w : words)
                list.Add(w);
            h.SetKeyWords(list);
            h.KeyAttri->SetForeground(colour);
            h.KeyAttri->SetStyle(0);
        };
        html.SetTagSwitch(true);
        keys(html, {"p", "b", "i", "div", "html", "head", "body", "title", "meta"}, 0x0000FF); // red
        script.SetComments(CommentBit(csCStyle));
        script.CommentAttri->SetForeground(0x808080);
        keys(script, {"var", "function", "return"}, 0xFF0000); // blue
        keys(style, {"color", "margin"}, 0x008000);            // green
        multi.SetDefaultHighlighter(&html);
        TgmScheme* s = multi.Schemes().Add();
        s->SetStartExpr("<script[^>]*>");
        s->SetEndExpr("</script>");
        s->SetHighlighter(&script);
        s = multi.Schemes().Add();
        s->SetStartExpr("<style>");
        s->SetEndExpr("</style>");
        s->SetHighlighter(&style);
        std::string text;
        for (const char* line : kPage)
            text += std::string(line) + (line[0] != 0 ? "\r\n" : "");
        form.Show();
        edit->SetAllText(text);
        edit->SetHighLighter(&multi);
    }
    void TearDown() override { edit->SetHighLighter(nullptr); }

    QImage Shot()
    {
        edit->Widget()->update();
        QApplication::processEvents();
        return static_cast<QAbstractScrollArea*>(edit->Widget())->viewport()->grab().toImage();
    }
    // Pixels of the given colour kind in display columns [From, To) of 1-based line Line.
    int Ink(const QImage& shot, int Line, int From, int To, const std::function<bool(const QColor&)>& Kind)
    {
        int n = 0;
        const int top = (Line - 1) * edit->LineHeight();
        for (int x = edit->TextOffset() + From * edit->CharWidth(); x < edit->TextOffset() + To * edit->CharWidth();
             ++x)
            for (int y = top; y < top + edit->LineHeight() && y < shot.height(); ++y)
                n += Kind(shot.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    static int Column(int Line, const char* Word) { return static_cast<int>(std::string(kPage[Line - 1]).find(Word)); }
};

bool Red(const QColor& c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
bool Blue(const QColor& c) { return c.blue() > 150 && c.red() < 110 && c.green() < 110; }
bool Green(const QColor& c) { return c.green() > 90 && c.red() < 80 && c.blue() < 80; }
bool Yellow(const QColor& c) { return c.red() > 230 && c.green() > 230 && c.blue() < 40; }

TEST_F(MultiSynPaint, MarkersOnYellowAndRegionsInTheirHighlightersColours)
{
    const QImage shot = Shot();
    const std::filesystem::path dir = KOVRA_TEST_OUTPUT;
    std::filesystem::create_directories(dir);
    shot.save(QString::fromStdString((dir / "multi-highlighter.png").string()));

    const auto word = [&](int line, const char* w, const std::function<bool(const QColor&)>& kind) {
        const int c = Column(line, w);
        return Ink(shot, line, c, c + static_cast<int>(std::string(w).size()), kind);
    };
    // Line 5: the start marker on yellow, then the script's keyword in blue.
    const int marker = static_cast<int>(std::string(kPage[4]).find('>')) + 1;
    EXPECT_GT(Ink(shot, 5, 0, marker, Yellow), 20);
    EXPECT_EQ(Ink(shot, 5, marker + 1, marker + 4, Yellow), 0);
    EXPECT_GT(word(5, "var", Blue), 5);
    // Lines 6 and 7 stay in the region; line 8 closes it, and the page's own keyword is red after it.
    EXPECT_GT(word(6, "function", Blue), 5);
    EXPECT_GT(word(7, "var", Blue), 5);
    EXPECT_GT(word(8, "</script>", Yellow), 20);
    EXPECT_GT(word(8, "p>after", Red), 0);
    // Outside the regions the script's words are plain; inside a style region its keywords are green.
    EXPECT_EQ(word(12, "var", Blue), 0);
    EXPECT_GT(word(9, "color", Green), 5);
    EXPECT_GT(word(17, "margin", Green), 5);
    EXPECT_EQ(word(17, "div", Red), 0);
    EXPECT_GT(word(22, "var", Blue), 5);
    EXPECT_GT(word(23, "function", Blue), 5);
}

} // namespace
