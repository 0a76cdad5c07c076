// Return and Escape in a window with buttons: the focused button, the default button and the cancel button
// are pressed when no control takes the key; a memo keeps Return for its line breaks, but Tab moves on.
#include "GuiEvents.h"

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

struct Dialog {
    TForm form{nullptr};
    TEdit* edit = new TEdit(&form);
    TMemo* memo = new TMemo(&form);
    TButton* ok = new TButton(&form);
    TButton* cancel = new TButton(&form);
    TButton* other = new TButton(&form);

    Dialog()
    {
        form.SetBounds(10, 10, 300, 200);
        int top = 0;
        for (TWinControl* c :
             {static_cast<TWinControl*>(edit), static_cast<TWinControl*>(memo), static_cast<TWinControl*>(ok),
              static_cast<TWinControl*>(cancel), static_cast<TWinControl*>(other)}) {
            c->SetParent(&form);
            c->SetBounds(5, top, 100, 30);
            top += 35;
        }
        ok->ModalResult = mrOk;
        ok->SetDefault(true);
        cancel->ModalResult = mrCancel;
        cancel->Cancel = true;
        other->ModalResult = mrRetry;
        form.Show();
        QApplication::setActiveWindow(form.Widget());
        guitest::Pump();
    }
};

TEST(DialogButtons, ReturnAndEscapePressTheButtonsTheyBelongTo)
{
    enum Focus { kEdit, kMemo, kOther, kCancel };
    const struct {
        Focus focus;
        int key;
        TModalResult expected;
    } cases[] = {
        {kEdit, Qt::Key_Return, mrOk},     {kEdit, Qt::Key_Enter, mrOk},        {kEdit, Qt::Key_Escape, mrCancel},
        {kOther, Qt::Key_Return, mrRetry}, {kCancel, Qt::Key_Return, mrCancel}, {kOther, Qt::Key_Escape, mrCancel},
        {kMemo, Qt::Key_Return, mrNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus << ", key " << std::hex << c.key);
        Dialog d;
        TWinControl* target = c.focus == kEdit    ? static_cast<TWinControl*>(d.edit)
                              : c.focus == kMemo  ? static_cast<TWinControl*>(d.memo)
                              : c.focus == kOther ? static_cast<TWinControl*>(d.other)
                                                  : static_cast<TWinControl*>(d.cancel);
        target->SetFocus();
        guitest::Pump();
        QWidget* w = QApplication::focusWidget() ? QApplication::focusWidget() : target->Widget();
        guitest::Key(w, c.key, Qt::NoModifier, c.key == Qt::Key_Escape ? QString(QChar(27)) : QString("\r"));
        guitest::Pump();
        EXPECT_EQ(d.form.ModalResult(), c.expected);
        if (c.focus == kMemo) {
            EXPECT_EQ(d.memo->Lines()->Count(), 2);
        }
    }
}

// A disabled default button is not pressed.
TEST(DialogButtons, ADisabledDefaultButtonStaysUp)
{
    Dialog d;
    d.ok->SetEnabled(false);
    d.edit->SetFocus();
    guitest::Pump();
    guitest::Key(d.edit->Widget(), Qt::Key_Return, Qt::NoModifier, "\r");
    guitest::Pump();
    EXPECT_EQ(d.form.ModalResult(), mrNone);
}

// Tab in a memo goes to the next control, as it does from an edit, and types nothing; Shift+Tab goes back.
TEST(DialogButtons, TabLeavesAMemoForTheNextControl)
{
    Dialog d;
    d.memo->SetFocus();
    guitest::Pump();
    guitest::Key(QApplication::focusWidget(), Qt::Key_Tab, Qt::NoModifier, "\t");
    guitest::Pump();
    EXPECT_EQ(QApplication::focusWidget(), d.ok->Widget());
    EXPECT_EQ(d.memo->Lines()->Count(), 0);
    d.memo->SetFocus();
    guitest::Pump();
    guitest::Key(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    guitest::Pump();
    EXPECT_EQ(QApplication::focusWidget(), d.edit->Widget());
}

} // namespace
