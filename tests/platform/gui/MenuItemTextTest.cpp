// What a menu item shows of a caption of several lines: the bar's entries keep to the first line, drop-down
// items join the lines; both are bounded, so that a caption of a hundred lines leaves the menu usable.
#include "platform/gui/Menus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MenuItemText, OneLineBoundedWithAnEllipsis)
{
    const std::string many = [] {
        std::string s = "&File";
        for (int i = 0; i < 100; ++i)
            s += "\r\n&File";
        return s;
    }();
    const std::string cut = std::string(kMenuTextLimit, 'a');
    const struct {
        std::string caption;
        bool onBar;
        std::string shown;
    } cases[] = {
        {"&Open...", false, "&Open..."},
        {"&Open...", true, "&Open..."},
        {"Preview\r\nin Browser", false, "Preview in Browser"},
        {"Preview\r\nin Browser", true, "Preview"},
        {"a\nb\rc", false, "a b c"},
        {"\r\nsecond", true, ""},
        {many, true, "&File"},
        {cut, false, cut},
        {cut + "b", false, cut + "\x85"},
        // A lone "&" at the cut would take the ellipsis as the item's letter; a doubled one is a shown "&".
        {std::string(kMenuTextLimit - 1, 'a') + "&bc", false, std::string(kMenuTextLimit - 1, 'a') + "\x85"},
        {std::string(kMenuTextLimit - 2, 'a') + "&&bc", false, std::string(kMenuTextLimit - 2, 'a') + "&&\x85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.substr(0, 30));
        EXPECT_EQ(MenuItemText(c.caption, c.onBar), c.shown);
    }
    const std::string joined = MenuItemText(many, false);
    EXPECT_EQ(joined.size(), kMenuTextLimit + 1);
    EXPECT_EQ(joined.substr(0, 12), "&File &File ");
}

} // namespace
