// The text drawer: one fixed cell per byte in any font and style, and font records shared between editors.
#include "editor/gui/ybCustomEdit.h"
#include "editor/gui/ybTextDrawer.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>
#include <QImage>

namespace {

// Builds a font by value; Style defaults to 0, no style bits, the plain face most tests below use.
TFont MakeFont(const char* Name, int Size, TFontStyles Style = 0)
{
    TFont font;
    font.SetName(Name);
    font.SetSize(Size);
    font.SetStyle(Style);
    return font;
}

// Columns of Image that hold dark ink.
std::vector<bool> InkColumns(const QImage& Image)
{
    // One flag per pixel column; a single pixel darker than lightness 128 anywhere in the column
    // marks it, so the result tells where ink lies across the image but not how much.
    std::vector<bool> ink(static_cast<std::size_t>(Image.width()), false);
    for (int x = 0; x < Image.width(); ++x)
        for (int y = 0; y < Image.height(); ++y)
            if (Image.pixelColor(x, y).lightness() < 128)
                ink[static_cast<std::size_t>(x)] = true;
    return ink;
}

TEST(TheTextDrawer, EveryByteOfAProportionalFontTakesOneCell)
{
    const TFont font = MakeFont("Arial", 14);
    TheTextDrawer drawer(0, &font);
    const int cw = drawer.GetCharWidth();
    ASSERT_GT(cw, 3);
    for (const char* text : {"iiii", "MMMM", "iMiM"}) {
        // Eight cells wide for four bytes, filled white first so that only drawn ink can fall
        // below the lightness threshold.
        QImage image(8 * cw, drawer.GetCharHeight(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The canvas lives only in this block, so it is gone before the image's pixels are
            // read.
            TCanvas canvas(&image);
            drawer.SetForeColor(clBlack);
            drawer.SetBackColor(clWhite);
            drawer.BeginDrawing(&canvas);
            // ETO_OPAQUE with the whole image as the rectangle paints the background too, in the
            // white back colour set above.
            drawer.ExtTextOut(0, 0, ETO_OPAQUE, TRect{0, 0, image.width(), image.height()}, text);
            drawer.EndDrawing();
        }
        const std::vector<bool> ink = InkColumns(image);
        // Each cell k holds ink, and ink of cell k starts no earlier than k cells in.
        for (int k = 0; k < 4; ++k) {
            bool any = false;
            for (int x = k * cw; x < (k + 1) * cw; ++x)
                any = any || ink[static_cast<std::size_t>(x)];
            EXPECT_TRUE(any) << text << " cell " << k;
        }
        // Cell 4 goes unchecked, so a glyph may overhang one cell; from five cells on nothing may
        // show, e.g. with cw 8 columns 40 to 63 stay white.
        for (int x = 5 * cw; x < 8 * cw; ++x)
            EXPECT_FALSE(ink[static_cast<std::size_t>(x)]) << text << " ink beyond the text at " << x;
    }
    EXPECT_EQ(drawer.AdvanceCount(), 64u);
    QImage wide(120 * cw, drawer.GetCharHeight(), QImage::Format_RGB32);
    TCanvas canvas(&wide);
    drawer.BeginDrawing(&canvas);
    // A hundred copies of one byte raise the count by 64, not by 100, so the count does not grow
    // once per byte drawn.
    drawer.ExtTextOut(0, 0, 0, TRect{0, 0, wide.width(), wide.height()}, std::string(100, 'x'));
    drawer.EndDrawing();
    EXPECT_EQ(drawer.AdvanceCount(), 128u);
}

TEST(TheTextDrawer, StylesKeepTheCell)
{
    const TFont font = MakeFont("Courier New", 10);
    TheTextDrawer plain(0, &font);
    TheTextDrawer bold(fsBold, &font);
    TheTextDrawer italic(fsItalic, &font);
    // Drawing in any style leaves the cell as it was measured.
    const int width = plain.GetCharWidth(), height = plain.GetCharHeight();
    // The style changes after the drawer has measured its cell, and the measured width and height
    // are expected to stay as they were.
    plain.SetStyle(fsBold | fsItalic);
    EXPECT_EQ(plain.GetCharWidth(), width);
    EXPECT_EQ(plain.GetCharHeight(), height);
    EXPECT_GE(bold.GetCharWidth(), width);
    EXPECT_GE(italic.GetCharHeight(), height);
    // The editor measures its cell in bold when a highlighter attribute is bold.
    TForm form(nullptr);
    auto* edit = new TybCustomEdit(&form);
    edit->SetParent(&form);
    edit->SetEditorFont(font);
    TtavGeneralSyn syn;
    // Every attribute is cleared first, so KeyAttri is the only bold one and alone decides whether
    // the editor measures in bold.
    for (int i = 0; i < syn.GetAttribCount(); ++i)
        syn.GetAttribute(i)->SetStyle(0);
    syn.KeyAttri->SetStyle(fsBold);
    edit->SetHighLighter(&syn);
    EXPECT_EQ(edit->CharWidth(), TheTextDrawer(fsBold, edit->GetFont()).GetCharWidth());
    // Unhooked here because syn, declared after form, is destroyed before the form and the editor
    // it owns.
    edit->SetHighLighter(nullptr);
}

TEST(TheFontsInfoManager, EqualFontsShareOneRecord)
{
    TheFontsInfoManager& manager = GetFontsInfoManager();
    // The manager is shared by the whole program, so counts are compared with this starting value.
    const int before = manager.Count();
    const TFont font = MakeFont("Courier New", 13);
    const TFont boldFont = MakeFont("Courier New", 13, fsBold);
    const TFont italicFont = MakeFont("Courier New", 13, fsItalic);
    // Held on the heap so it can be released in the middle of the test.
    auto first = std::make_unique<TheFontStock>(&font);
    TheFontStock second(&italicFont); // italic is a variant of the same record
    TheFontStock bold(&boldFont);     // the weight makes another record
    EXPECT_EQ(first->FontsInfo(), second.FontsInfo());
    EXPECT_NE(first->FontsInfo(), bold.FontsInfo());
    // Two records: plain and italic share one, bold makes the other.
    EXPECT_EQ(manager.Count(), before + 2);
    TheFontsInfo* shared = second.FontsInfo();
    EXPECT_EQ(shared->RefCount, 2);
    first.reset();
    // Releasing one holder drops the reference count but keeps the record while another stock
    // still holds it.
    EXPECT_EQ(manager.Count(), before + 2);
    EXPECT_EQ(shared->RefCount, 1);
    // An italic stock takes its advance from the italic entry of the shared record.
    EXPECT_EQ(second.GetCharAdvance(), shared->Styles[fsItalic].CharAdvance);
}

TEST(TheTextDrawer, MisuseIsReported)
{
    const TFont font = MakeFont("Courier New", 10);
    TheTextDrawer drawer(0, &font);
    try {
        drawer.SetBaseFont(nullptr);
        FAIL() << "no error";
    } catch (const EheTextDrawerException& e) {
        EXPECT_EQ(e.Message(), "SetBaseFont: 'Value' must be specified.");
    }
    try {
        // The stock reports a null font with the same message as the drawer, naming SetBaseFont.
        TheFontStock stock(nullptr);
        FAIL() << "no error";
    } catch (const EheFontStockException& e) {
        EXPECT_EQ(e.Message(), "SetBaseFont: 'Value' must be specified.");
    }
    EXPECT_THROW(drawer.EndDrawing(), EheTextDrawerException);

    // Nested drawing gives the canvas back its own font only at the outermost end.
    QImage image(50, 20, QImage::Format_RGB32);
    TCanvas canvas(&image);
    canvas.SetFont(MakeFont("Arial", 20));
    drawer.BeginDrawing(&canvas);
    // A second begin on the same canvas is allowed and nests; a begin on another canvas while
    // drawing throws.
    drawer.BeginDrawing(&canvas);
    EXPECT_EQ(canvas.Font()->Name(), "Courier New");
    TCanvas other(&image);
    EXPECT_THROW(drawer.BeginDrawing(&other), EheTextDrawerException);
    drawer.EndDrawing();
    EXPECT_EQ(canvas.Font()->Name(), "Courier New");
    // Only this outermost end gives the canvas back its own font, name and size both.
    drawer.EndDrawing();
    EXPECT_EQ(canvas.Font()->Name(), "Arial");
    EXPECT_EQ(canvas.Font()->Size(), 20);
}

} // namespace
