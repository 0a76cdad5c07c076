// What the window fuzz targets (fuzz/gui/*.cpp) share: one application on Qt's offscreen platform for the
// whole run, made by LLVMFuzzerInitialize before the first input, with the toolkit's warnings silenced so
// the logs hold only findings; and the end of each input, where the queued events (posted messages, windows
// freed after their handler) are delivered so that one input's work never reaches the next.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <cstdlib>

namespace fuzzgui {

inline void StartOffscreenApp()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// Delivers what the input left queued: posted messages first, then the windows freed after them.
inline void FinishInput()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace fuzzgui
