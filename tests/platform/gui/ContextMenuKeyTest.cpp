// The keyboard's menu key opens a control's pop-up menu, as the right button does; a right click opens it once.
#include "GuiEvents.h"

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>

#include <gtest/gtest.h>

namespace {

TEST(ContextMenuKey, TheMenuKeyOpensThePopUpMenuAndARightClickOpensItOnce)
{
    TForm form(nullptr);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    list->SetBounds(0, 0, 120, 80);
    auto* menu = new TPopupMenu(&form); // no items: Popup reports itself and shows nothing
    int popups = 0;
    menu->OnPopup = [&](TObject*) { ++popups; };
    form.Show();
    list->SetFocus();
    guitest::Pump();

    // Without a pop-up menu the key is left to the widget.
    QContextMenuEvent bare(QContextMenuEvent::Keyboard, QPoint(5, 5), list->Widget()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list->Widget(), &bare);
    guitest::Pump();
    EXPECT_EQ(popups, 0);

    list->SetPopupMenu(menu);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), list->Widget()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list->Widget(), &key);
    EXPECT_EQ(popups, 0); // not inside the key's own event
    guitest::Pump();
    EXPECT_EQ(popups, 1);

    // A right click: the button's release opens the menu, the platform's mouse context event adds nothing.
    QWidget* input = static_cast<QAbstractScrollArea*>(list->Widget())->viewport();
    guitest::Click(input, QPoint(10, 10), Qt::RightButton);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(10, 10), input->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(input, &mouse);
    guitest::Pump();
    EXPECT_EQ(popups, 2);
}

} // namespace
