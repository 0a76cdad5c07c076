// What a menu item gives the toolkit to show: a caption marks its letter with "&", a file name is shown as
// it is named on disk.
#include "platform/gui/Menus.h"

#include <QAction>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MenuItemCaption, FileNamesShowTheirAmpersands)
{
    const struct {
        const char* caption;
        bool fileName;
        const char* shown; // UTF-8
    } cases[] = {
        {"&Open...", false, "&Open..."},
        {"R&&D", false, "R&&D"},
        {"/tmp/R&D notes.txt", true, "/tmp/R&&D notes.txt"},
        {"/tmp/a&&b&", true, "/tmp/a&&&&b&&"},
        {"/tmp/\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/x.txt", true,
         "/tmp/\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/x.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TMenuItem item(nullptr);
        item.SetFileNameCaption(c.fileName);
        item.SetCaption(c.caption);
        EXPECT_EQ(item.Action()->text().toStdString(), c.shown);
        EXPECT_EQ(item.Caption(), c.caption); // the name itself is kept for the command
    }
}

} // namespace
