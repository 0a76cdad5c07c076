// What a one-line control shows of a caption of several lines: entries sharing one row (the menu bar, tabs,
// tool buttons) keep to the first line, drop-down menu items join the lines; both are bounded, so that a
// caption of a hundred lines leaves the window usable.
#include "platform/gui/Graphics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OneLineCaption, FirstOrJoinedLinesBoundedWithAnEllipsis)
{
    const std::string many = [] {
        std::string s = "&File";
        for (int i = 0; i < 100; ++i)
            s += "\r\n&File";
        return s;
    }();
    const std::string cut = std::string(kOneLineCaptionLimit, 'a');
    const struct {
        std::string caption;
        bool firstLineOnly;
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
        {std::string(kOneLineCaptionLimit - 1, 'a') + "&bc", false,
         std::string(kOneLineCaptionLimit - 1, 'a') + "\x85"},
        {std::string(kOneLineCaptionLimit - 2, 'a') + "&&bc", false,
         std::string(kOneLineCaptionLimit - 2, 'a') + "&&\x85"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.substr(0, 30));
        EXPECT_EQ(OneLineCaption(c.caption, c.firstLineOnly), c.shown);
    }
    const std::string joined = OneLineCaption(many, false);
    EXPECT_EQ(joined.size(), kOneLineCaptionLimit + 1);
    EXPECT_EQ(joined.substr(0, 12), "&File &File ");
}

} // namespace
