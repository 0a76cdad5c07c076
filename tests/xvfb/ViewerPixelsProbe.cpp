// The viewer on a real display: every way of scrolling by the bar (line, page, thumb), the keys and the
// wheel must leave on the screen exactly the pixels a full repaint at the same place gives, on a styled page
// with a tiled background of odd size, colour blocks, a selection and a form control. Each step's screen is
// read back from the window system; a step whose pixels differ writes both pictures and a map of the
// differing pixels (red) into OUTDIR. The top of the page is written there too, for a look.
//   viewer_pixels_probe OUTDIR
// Prints one line per step and then "scroll pixels match" or "scroll pixels differ".
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <cstdio>
#include <string>

#include "html/gui/HtmlView.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Keyboard.h"

namespace {

std::string StyledPage()
{
    std::string s =
        "<html><body background=\"tile.bmp\" text=\"#202020\" link=\"#0000c0\">"
        "<h1>Scrolling by the bar</h1>";
    for (int i = 0; i < 60; ++i) {
        s += "<p>Paragraph " + std::to_string(i) + " with <a href=\"#p" + std::to_string(i) +
             "\">a link</a>, <b>bold</b>, <i>italic</i> and <font color=\"#a00000\">red</font> words";
        if (i % 7 == 3)
            s += "<div style=\"background-color:#c0e0ff; border:2px solid #305080; padding:6px\">"
                 "a coloured block that crosses the edge of the panel while it scrolls</div>";
        if (i % 11 == 5)
            s += "<pre>  preformatted\n    text</pre>";
        if (i == 9)
            s += "<form><input name=\"q\" value=\"a field\"></form>";
        s += "</p>";
    }
    return s + "</body></html>";
}

QWidget* Panel(THtmlView& V) { return static_cast<QAbstractScrollArea*>(V.PaintPanel().Widget())->viewport(); }

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// The panel as the window system shows it.
QImage Screen(THtmlView& V)
{
    Settle();
    QWidget* p = Panel(V);
    QWidget* top = p->window();
    const QPoint at = p->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), p->width(), p->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The same place painted whole.
QImage FullRepaint(THtmlView& V)
{
    Panel(V)->repaint();
    return Screen(V);
}

// Differing pixels in red over a faded copy of A; the count in Count.
QImage DiffMap(const QImage& A, const QImage& B, int& Count)
{
    QImage d = A.copy();
    Count = 0;
    for (int y = 0; y < std::min(A.height(), B.height()); ++y)
        for (int x = 0; x < std::min(A.width(), B.width()); ++x) {
            const QRgb a = A.pixel(x, y);
            if (a != B.pixel(x, y)) {
                ++Count;
                d.setPixel(x, y, qRgb(255, 0, 0));
            } else {
                d.setPixel(x, y, qRgb(128 + qRed(a) / 2, 128 + qGreen(a) / 2, 128 + qBlue(a) / 2));
            }
        }
    if (A.size() != B.size())
        Count = std::max(Count, 1);
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string out = argc > 1 ? argv[1] : ".";
    // A tile of odd size with a diagonal, so a tile placed a pixel off shows.
    TBitmap tile;
    tile.SetPixelFormat(pf24bit);
    tile.SetSize(37, 23);
    tile.Canvas()->Brush()->SetColor(static_cast<TColor>(0xF0F8FF));
    tile.Canvas()->FillRect(Rect(0, 0, 37, 23));
    tile.Canvas()->Pen()->SetColor(static_cast<TColor>(0xE0C0C0));
    tile.Canvas()->MoveTo(0, 0);
    tile.Canvas()->LineTo(37, 23);

    TForm form(nullptr);
    form.SetCaption("Viewer pixels");
    form.SetBounds(0, 0, 520, 400);
    auto* v = new THtmlView(&form);
    v->SetParent(&form);
    v->SetAlign(alClient);
    v->SetOnBitmapRequest([&](TObject*, const std::string&, TBitmap*& Bitmap, TColor&) { Bitmap = &tile; });
    form.Show();
    TStringList page;
    page.SetText(StyledPage());
    v->LoadFromStrings(page);
    v->SectionList().SelStart = 200;
    v->SectionList().SelEnd = 900;
    Settle();
    Screen(*v).save(QString::fromStdString(out + "/viewer-top.png"));

    auto* bar = static_cast<QScrollBar*>(v->VScrollBar().Widget());
    struct Step {
        const char* Name;
        std::function<void()> Do;
    };
    auto key = [&](WORD K) { return [&, K] { v->Perform(WM_KEYDOWN, K, 0); }; };
    auto wheel = [&](int Delta) {
        return [&, Delta] {
            QWheelEvent e(QPointF(10, 10), Panel(*v)->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, Delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(Panel(*v), &e);
        };
    };
    auto action = [&](QAbstractSlider::SliderAction A) { return [bar, A] { bar->triggerAction(A); }; };
    const Step steps[] = {
        {"bar line down", action(QAbstractSlider::SliderSingleStepAdd)},
        {"bar line down again", action(QAbstractSlider::SliderSingleStepAdd)},
        {"bar line up", action(QAbstractSlider::SliderSingleStepSub)},
        {"bar page down", action(QAbstractSlider::SliderPageStepAdd)},
        {"bar line down past the field", action(QAbstractSlider::SliderSingleStepAdd)},
        {"bar thumb to 1001",
         [&] {
             bar->setSliderDown(true);
             bar->setSliderPosition(1001);
             bar->setSliderDown(false);
         }},
        {"bar page up", action(QAbstractSlider::SliderPageStepSub)},
        {"key down", key(VK_DOWN)},
        {"key up", key(VK_UP)},
        {"key page down", key(VK_NEXT)},
        {"wheel down", wheel(-120)},
        {"wheel up", wheel(120)},
        {"bar to the end", action(QAbstractSlider::SliderToMaximum)},
        {"bar line up at the end", action(QAbstractSlider::SliderSingleStepSub)},
    };
    bool same = true;
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        s.Do();
        const QImage scrolled = Screen(*v);
        const int at = v->VScrollPos();
        const QImage whole = FullRepaint(*v);
        int count = 0;
        const QImage diff = DiffMap(scrolled, whole, count);
        std::printf("step %d (%s) at %d: %d pixels differ\n", n, s.Name, at, count);
        if (count > 0) {
            same = false;
            const std::string base = out + "/viewer-step" + std::to_string(n);
            scrolled.save(QString::fromStdString(base + "-scrolled.png"));
            whole.save(QString::fromStdString(base + "-repainted.png"));
            diff.save(QString::fromStdString(base + "-diff.png"));
        }
    }
    std::printf(same ? "scroll pixels match\n" : "scroll pixels differ\n");
    std::fflush(stdout);
    return same ? 0 : 1;
}
