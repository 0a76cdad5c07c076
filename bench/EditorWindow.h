// The main window's editor on a shown form of 1000 x 800 with line numbers, its highlighters set up for a
// file name as the program sets them up (bench/MainHighlighters.h), a file opened in it and painted at the
// top. Make the application first (bench/OffscreenWindows.h).
#pragma once

#include "MainHighlighters.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/Forms.h"

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>

#include <string>

namespace kovra_bench {

struct EditorWindow {
    TForm form{nullptr};
    TybCustomEdit* edit = nullptr;
    MainHighlighters h;
    QImage image;

    // HighlighterName's extension picks the highlighters; Path is the file opened.
    EditorWindow(const std::string& HighlighterName, const std::string& Path) : h(HighlighterName)
    {
        form.SetBounds(0, 0, 1000, 800);
        edit = new TybCustomEdit(&form);
        edit->SetParent(&form);
        edit->SetBounds(0, 0, 1000, 800);
        edit->Gutter().SetShowLineNumbers(true);
        edit->SetHighLighter(&h.multi);
        edit->Lines().LoadFromFile(Path);
        form.Show();
        image = QImage(Client()->size(), QImage::Format_RGB32);
        Paint();
    }
    QWidget* Client() const { return static_cast<QAbstractScrollArea*>(edit->Widget())->viewport(); }
    // Paints the visible text into the image, as the screen gets it.
    void Paint()
    {
        QPainter painter(&image);
        Client()->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    void Command(TybEditorCommand C) { edit->ExecuteEditorCommand(C, '\0', nullptr); }
};

} // namespace kovra_bench
