// Focus across windows and the hint switch: focus given to a control of another window activates that
// window; a control's ShowHint follows its parent's until it is set.
#include "GuiEvents.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <gtest/gtest.h>

namespace {

TEST(Focus, FocusGivenToAControlOfAnotherWindowActivatesIt)
{
    TForm main(nullptr);
    TForm tool(nullptr);
    auto* edit = new TEdit(&main);
    edit->SetParent(&main);
    auto* toolEdit = new TEdit(&tool);
    toolEdit->SetParent(&tool);
    main.SetBounds(10, 10, 300, 200);
    tool.SetBounds(400, 10, 200, 200);
    main.Show();
    tool.Show();
    toolEdit->SetFocus();
    guitest::Pump();
    ASSERT_EQ(QApplication::activeWindow(), tool.Widget());

    edit->SetFocus();
    guitest::Pump();
    EXPECT_EQ(QApplication::activeWindow(), main.Widget());
    EXPECT_TRUE(edit->Focused());
    // A hidden window stays hidden: its control only becomes the one focused when it shows.
    tool.Hide();
    guitest::Pump();
    toolEdit->SetFocus();
    guitest::Pump();
    EXPECT_FALSE(tool.Widget()->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), main.Widget());
}

TEST(Hints, ShowHintFollowsTheParentsUntilItIsSet)
{
    TForm form(nullptr);
    auto* bar = new TPanel(&form);
    bar->SetParent(&form);
    auto* follows = new TButton(&form);
    follows->SetHint("follows");
    follows->SetParent(bar);
    auto* own = new TButton(&form);
    own->SetHint("own");
    own->SetShowHint(false);
    own->SetParent(bar);
    EXPECT_TRUE(follows->ParentShowHint());
    EXPECT_FALSE(follows->ShowHint());

    bar->SetShowHint(true);
    EXPECT_TRUE(follows->ShowHint());
    EXPECT_EQ(follows->Widget()->toolTip(), QString("follows"));
    EXPECT_FALSE(own->ShowHint());
    EXPECT_TRUE(own->Widget()->toolTip().isEmpty());
    auto* late = new TButton(&form);
    late->SetHint("late");
    late->SetParent(bar);
    EXPECT_EQ(late->Widget()->toolTip(), QString("late"));

    own->SetParentShowHint(true);
    EXPECT_EQ(own->Widget()->toolTip(), QString("own"));
    form.SetShowHint(false);
    EXPECT_TRUE(bar->ShowHint()); // set on the panel itself
    bar->SetShowHint(false);
    for (TButton* b : {follows, own, late}) {
        EXPECT_FALSE(b->ShowHint());
        EXPECT_TRUE(b->Widget()->toolTip().isEmpty());
    }
}

} // namespace
