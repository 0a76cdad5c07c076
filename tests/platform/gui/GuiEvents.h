// Test helpers: synthetic key, mouse and wheel events sent the way the window system delivers them.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <string>

// Offers a key to the short-cuts of the focus window first (exported by Qt's GUI library).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace guitest {

inline void Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A key press and release sent straight to a widget (no short-cut processing).
inline void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

inline void Type(QWidget* w, const std::string& text)
{
    for (char c : text) {
        int key = (c >= 'a' && c <= 'z') ? Qt::Key_A + (c - 'a') : static_cast<int>(c);
        Key(w, key, Qt::NoModifier, QString(QChar(c)));
    }
}

// A key as the window system delivers it: menu short-cuts of the active window see it first.
inline void SystemKey(QWidget* window, int key, Qt::KeyboardModifiers mods)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    if (!qt_sendShortcutOverrideEvent(target, 0, key, mods))
        Key(target, key, mods);
    Pump();
}

inline void Click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QPointF global = w->mapToGlobal(QPointF(p));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), global, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

inline void Wheel(QWidget* w, int delta)
{
    QPointF p(5, 5);
    QWheelEvent event(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(w, &event);
}

} // namespace guitest
