// What the window benches share: one application on the offscreen platform for the whole run, made before
// the first window, and a viewer control filling 800 x 600 of a shown form.
#pragma once

#include "platform/gui/Forms.h"

#include <QApplication>

#include <string>

namespace kovra_bench {

// The application, made on the first call with Name as the program's name.
inline QApplication& OffscreenApp(const char* Name)
{
    static int argc = 1;
    static std::string name = Name;
    static char* argv[] = {name.data(), nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// A viewer control of class V on a form of its own, shown.
template <class V>
struct ShownViewer {
    QApplication& Qt; // before the first window
    TForm Form{nullptr};
    V* View;
    explicit ShownViewer(const char* Name) : Qt(OffscreenApp(Name))
    {
        Form.SetBounds(0, 0, 820, 620);
        View = new V(&Form);
        View->SetParent(&Form);
        View->SetBounds(0, 0, 800, 600);
        Form.Show();
    }
};

} // namespace kovra_bench
