// Clipboard: text and private formats round trip through the desktop clipboard, MIME mapping,
// line ends of foreign text, and failures simulated through the backend seam.
#include "platform/core/Exceptions.h"
#include "platform/gui/Clipboard.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace std::string_literals;

TEST(Clipboard, TextRoundTripInCodePage)
{
    const std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2\r\nline 2"; // Cyrillic "Привет", CR LF
    Clipboard().SetAsText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Привет\r\nline 2"));
    EXPECT_EQ(Clipboard().AsText(), text);
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_EQ(*Clipboard().GetData(CF_TEXT), text + '\0'); // the platform block ends with NUL

    QGuiApplication::clipboard()->setText("a\nb\r\nc"); // another program's line ends
    EXPECT_EQ(Clipboard().AsText(), "a\r\nb\r\nc");
    QGuiApplication::clipboard()->setText("\n\xD0\xAF\n\n"); // "\nЯ\n\n"
    EXPECT_EQ(*Clipboard().GetData(CF_TEXT), "\r\n\xDF\r\n\r\n"s + '\0');
}

TEST(Clipboard, PrivateAndNamedFormats)
{
    UINT block = RegisterClipboardFormat("ybEdit Control Block Type");
    EXPECT_GE(block, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat("YBEDIT control block type"), block);
    EXPECT_EQ(ClipboardFormatMimeType(block), "application/x-kovra-ybedit-control-block-type");
    UINT rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_EQ(ClipboardFormatMimeType(rtf), "text/rtf");
    UINT html = RegisterClipboardFormat("HTML Format");
    EXPECT_EQ(ClipboardFormatMimeType(html), "text/html");

    const std::string data = "\x01"s + "col1\r\ncol2" + '\0';
    ASSERT_TRUE(OpenClipboard());
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardData(CF_TEXT, "col1\r\ncol2"s + '\0'));
    EXPECT_TRUE(SetClipboardData(block, data));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(block));
    EXPECT_FALSE(IsClipboardFormatAvailable(rtf));
    EXPECT_EQ(*GetClipboardData(block), data);
    EXPECT_EQ(Clipboard().AsText(), "col1\r\ncol2");

    // CF_HTML: other programs get the HTML between StartHTML and EndHTML, in UTF-8; this program
    // gets the block back as it was.
    const std::string body = "<b>\xE6</b>"; // cp1251 "ж"
    std::string header = "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000113\r\n";
    header += "StartFragment:0000000105\r\nEndFragment:0000000113\r\n";
    ASSERT_EQ(header.size(), 105u);
    ASSERT_TRUE(Clipboard().SetData(html, header + body + '\0'));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/html"), QByteArray("<b>\xD0\xB6</b>"));
    EXPECT_EQ(*Clipboard().GetData(html), header + body + '\0');
    EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
}

namespace {

// A clipboard that another program holds, or that refuses data.
class FailingClipboard : public TClipboardBackend {
public:
    FailingClipboard(bool openOk, bool writeOk) : openOk_(openOk), writeOk_(writeOk)
    {
        data_.setText("held");
        data_.setData("application/x-kovra-ybedit-control-block-type", "x");
    }
    bool Open() override { return openOk_; }
    bool Write(std::unique_ptr<QMimeData>) override { return writeOk_; }
    const QMimeData* Read() override { return &data_; }

private:
    bool openOk_;
    bool writeOk_;
    QMimeData data_;
};

} // namespace

TEST(Clipboard, FailuresAreReported)
{
    UINT block = RegisterClipboardFormat("ybEdit Control Block Type");
    auto previous = SetClipboardBackend(std::make_unique<FailingClipboard>(false, true));
    EXPECT_FALSE(OpenClipboard());
    EXPECT_FALSE(Clipboard().IsOpen());
    EXPECT_FALSE(Clipboard().SetData(CF_TEXT, "x"));
    EXPECT_THROW(Clipboard().SetAsText("x"), Exception);
    EXPECT_TRUE(Clipboard().HasFormat(block));            // offered ...
    EXPECT_FALSE(Clipboard().GetData(block).has_value()); // ... but cannot be read now

    SetClipboardBackend(std::make_unique<FailingClipboard>(true, false));
    ASSERT_TRUE(OpenClipboard());
    EXPECT_TRUE(SetClipboardData(CF_TEXT, "x"));
    EXPECT_FALSE(CloseClipboard()); // the data was not taken
    EXPECT_FALSE(Clipboard().IsOpen());
    SetClipboardBackend(nullptr);
    (void)previous;
}
