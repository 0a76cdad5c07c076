// A page parsed into a document, laid out and painted into a bitmap of its own with fixed text metrics
// (each byte 8 pixels, text height 16, descent 4), for the paint tests and the table layout dump.
#pragma once

#include <QImage>

#include <memory>
#include <string>

#include "html/DocBlocks.h"
#include "html/HtmlBuilder.h"
#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/DocPaint.h"
#include "html/gui/DocRoot.h"
#include "platform/gui/Bitmap.h"
#include "tests/html/BlockTree.h"

namespace painted_page {

struct Page {
    TFixedTextMetrics metrics;
    TBitmap bmp;
    std::unique_ptr<TCanvasLayout> measure;
    std::unique_ptr<TSectionList> doc;
    int height = 0, chars = 0, maxWidth = 0; // of the last layout

    explicit Page(int W = 400, int H = 200)
    {
        bmp.SetPixelFormat(pf24bit);
        bmp.SetSize(W, H);
        bmp.Canvas()->SetMetricsSource(&metrics);
        measure = std::make_unique<TCanvasLayout>(*bmp.Canvas());
        doc = std::make_unique<TSectionList>(measure.get());
    }
    void Load(const std::string& Html)
    {
        THtmlParser p;
        p.ParseHTMLText(*doc, Html);
    }
    void Layout()
    {
        maxWidth = 0;
        chars = 0;
        height = LayoutDocument(*bmp.Canvas(), *doc, 0, bmp.Width(), bmp.Height(), maxWidth, chars);
    }
    int64_t Paint(TRect Clip = TRect{0, 0, 0, 0})
    {
        if (Clip.Right == 0)
            Clip = TRect{0, 0, bmp.Width(), bmp.Height()};
        bmp.Canvas()->Brush()->SetColor(clWhite);
        bmp.Canvas()->FillRect(TRect{0, 0, bmp.Width(), bmp.Height()});
        TDocPainter painter(*bmp.Canvas(), *doc);
        PaintDocument(painter, Clip, bmp.Width(), 0, 0);
        painter.ApplyPlacements();
        return painter.MeasuredChars;
    }
    QRgb Pixel(int X, int Y)
    {
        bmp.Canvas()->ReleasePainter();
        return bmp.Image().pixel(X, Y) & 0xFFFFFF;
    }
    // The first item of type T in document order, looking into blocks.
    template <class T>
    T* First()
    {
        return kovra_test::FirstItemOf<T>(*doc);
    }
    TSection* FirstSection() { return First<TSection>(); }
};

} // namespace painted_page
