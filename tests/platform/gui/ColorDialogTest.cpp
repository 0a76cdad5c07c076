// Colour dialog: answered through the dialog responder; custom colours as name=value lines.
#include "platform/gui/ColorDialog.h"

#include <gtest/gtest.h>

TEST(ColorDialog, ResponderAnswersAndCancels)
{
    TColorDialog dialog(nullptr);
    dialog.Color = clRed;
    // The first responder returns false for any request that is not a colour request. For a colour
    // request it writes blue into the dialog and sets result 1, so Execute returns true with Color
    // changed.
    SetDialogResponder([](TDialogRequest& r) {
        if (r.kind != TDialogRequest::Kind::Color)
            return false;
        static_cast<TColorDialog*>(r.dialog)->Color = clBlue;
        r.result = 1;
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Color, clBlue);
    // Result 0 makes Execute return false, and Color keeps the blue set by the earlier answer.
    SetDialogResponder([](TDialogRequest& r) {
        r.result = 0;
        return true;
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color, clBlue);
    SetDialogResponder(nullptr);
}

TEST(ColorDialog, CustomColourLines)
{
    TStringList lines;
    lines.Add("ColorA=0000FF");
    lines.Add("ColorB=zz");
    lines.Add("ColorP=abcdef");
    lines.Add("Other=1");
    // Slots A to P are indexes 0 to 15, and hex "0000FF" becomes clRed. An unparsable value ("zz")
    // and a missing slot both read as -1, and the "Other" line is ignored.
    auto colors = dialogs::ReadCustomColors(lines);
    EXPECT_EQ(colors[0], clRed);
    EXPECT_EQ(colors[1], -1);
    EXPECT_EQ(colors[2], -1);
    EXPECT_EQ(colors[15], 0xABCDEF);
    // All 16 lines are written back, with each -1 slot written as FFFFFF.
    dialogs::WriteCustomColors(lines, colors);
    ASSERT_EQ(lines.Count(), 16);
    EXPECT_EQ(lines[0], "ColorA=0000FF");
    EXPECT_EQ(lines[1], "ColorB=FFFFFF");
    EXPECT_EQ(lines[15], "ColorP=ABCDEF");
}
