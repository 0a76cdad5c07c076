// A control hears of a key's release only when it heard of its press: the Enter that closes a dialog must
// not act again in the control that gets the focus back.
#include "GuiEvents.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyRelease, OnlyAKeyPressedInTheControlReachesItsKeyUp)
{
    TForm form(nullptr);
    auto* list = new TListBox(&form);
    list->SetParent(&form);
    form.Show();
    list->SetFocus();
    guitest::Pump();
    std::vector<WORD> ups;
    list->OnKeyUp = [&](TObject*, WORD& key, TShiftState) { ups.push_back(key); };

    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list->Widget(), &release);
    EXPECT_TRUE(ups.empty());

    guitest::Key(list->Widget(), Qt::Key_Return);
    EXPECT_EQ(ups, std::vector<WORD>{VK_RETURN});

    // A key held while the focus went elsewhere and came back was pressed there, not here.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(list->Widget(), &press);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(list->Widget(), &out);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(list->Widget(), &in);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(list->Widget(), &spaceUp);
    EXPECT_EQ(ups.size(), 1u);
}

} // namespace
