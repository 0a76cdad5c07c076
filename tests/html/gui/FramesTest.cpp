// Tests of frames and frame sets on the offscreen platform.
#include <gtest/gtest.h>

#include <string>

#include "html/gui/FrameView.h"
#include "platform/gui/Forms.h"

namespace {

// Reads a frame-set document from memory into the frame viewer's top set.
void ReadInto(TFrameView& View, const std::string& Html)
{
    View.CurFrameSet().ClearFrameSet();
    TFrameSetSource source;
    source.Kind = TInputKind::Buffer;
    source.Buffer = Html.data();
    source.BuffSize = Html.size();
    ParseFrameSet(View, &View.CurFrameSet(), source, nullptr);
}

} // namespace

TEST(Frames, ReadsRowsIntoFramesSizedFromTheirEntries)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 320, 420);
    TFrameView view(nullptr);
    view.SetParent(&form);
    view.SetfvOptions(view.fvOptions() | fvNoBorder);
    view.SetBounds(0, 0, 300, 400);
    form.Show();
    ReadInto(view, "<frameset rows=\"100,*,2*\"><frame name=a><frame name=b><frame name=c></frameset>");
    TFrameSet& set = view.CurFrameSet();
    set.FrameSetResize(&set);
    ASSERT_EQ(set.ChildCount(), 3);
    EXPECT_EQ(set.Child(0)->Height(), 100);
    EXPECT_EQ(set.Child(1)->Height(), 100);
    EXPECT_EQ(set.Child(2)->Height(), 200);
    EXPECT_EQ(set.Child(2)->Top(), 200);
    EXPECT_EQ(set.FindFrame("B"), set.Child(1));
}
