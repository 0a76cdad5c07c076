// The drag line: shown above its parent's children, passing the mouse through, and telling once when a
// drag loses its release because the focus moved.
#include "GuiEvents.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DragLine, ShowsAboveTheChildrenAndEndsOnFocusChange)
{
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(50, 50, 300, 200);
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(0, 0, 300, 150);
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(0, 160, 100, 24);
    auto* other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(150, 160, 100, 24);
    auto* line = new TDragLine(form.get());
    line->SetParent(form.get());
    form->Show();
    QApplication::setActiveWindow(form->Widget());
    other->SetFocus();
    guitest::Pump();
    ASSERT_TRUE(other->Focused());
    int lost = 0;
    line->OnLost = [&](TObject* Sender) {
        EXPECT_EQ(Sender, line);
        ++lost;
        line->Hide();
    };
    EXPECT_FALSE(line->Visible());

    line->ShowAt(Rect(0, 70, 300, 72));
    guitest::Pump();
    EXPECT_TRUE(line->Widget()->isVisible());
    EXPECT_EQ(line->BoundsRect(), Rect(0, 70, 300, 72));
    // Above the panel, and the mouse passes through to it.
    QWidget* client = line->Widget()->parentWidget();
    EXPECT_NE(client->childAt(150, 71), line->Widget());
    EXPECT_TRUE(line->Widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QWidgetList order = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    EXPECT_GT(order.indexOf(line->Widget()), order.indexOf(panel->Widget()));

    edit->SetFocus();
    guitest::Pump();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(line->Visible());

    // Hidden, it no longer watches; shown again, it watches anew.
    other->SetFocus();
    guitest::Pump();
    EXPECT_EQ(lost, 1);
    line->ShowAt(Rect(10, 0, 12, 150));
    edit->SetFocus();
    guitest::Pump();
    EXPECT_EQ(lost, 2);
}
