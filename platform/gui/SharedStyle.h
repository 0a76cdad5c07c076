// One style object of a kind for every widget that asks for it, owned by the application (deleted with it).
#pragma once

#include <QApplication>
#include <QPointer>
#include <QStyle>

template <class Style>
QStyle* SharedStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new Style;
        style->setParent(qApp);
    }
    return style;
}
