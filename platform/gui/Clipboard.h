// The clipboard: plain text and registered formats on the desktop clipboard's MIME types.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMimeData;

using UINT = unsigned int;

// Predefined formats; RegisterClipboardFormat numbers start at 0xC000.
enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13 };

// The number of a named format, the same for the whole run (letter case ignored, as on the platform).
// "HTML Format" travels as text/html, "Rich Text Format" as text/rtf and any other name under
// "application/x-kovra-<name>" (name in lower case, characters other than letters, digits, '.', '+'
// and '-' turned into '-'). 0 for an empty name.
UINT RegisterClipboardFormat(std::string_view name);
// The MIME type a format travels under ("" for an unknown number).
std::string ClipboardFormatMimeType(UINT format);

// Where the clipboard's data comes from and goes to. The default one is the application's
// QClipboard; tests put in their own to simulate a clipboard that is busy or refuses data.
class TClipboardBackend {
public:
    virtual ~TClipboardBackend() = default;
    // False when the clipboard cannot be taken now (another program holds it).
    virtual bool Open() { return true; }
    // Replaces the clipboard's contents; false when the data was not taken.
    virtual bool Write(std::unique_ptr<QMimeData> data) = 0;
    // The current contents; null when there are none.
    virtual const QMimeData* Read() = 0;
};
// Installs a backend (null restores the desktop clipboard); returns the previous one.
std::unique_ptr<TClipboardBackend> SetClipboardBackend(std::unique_ptr<TClipboardBackend> backend);

// Data blocks are bytes. CF_TEXT blocks are Windows-1251 text with CR LF line ends and a closing
// NUL, as on the platform: GetData adds the NUL, SetData stops at the first NUL. Text coming from
// other programs has its lone LF line ends turned into CR LF.
//
// Writes between Open and the matching Close are gathered and handed to the desktop at the close;
// a write outside Open opens and closes the clipboard by itself.
// The bytes of 8-bit text turned into the toolkit's text so far (for tests of the work a copy does).
std::uint64_t ClipboardTextConverted() noexcept;

class TClipboard {
public:
    TClipboard();
    ~TClipboard();
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Nested opens are counted. False when the clipboard is busy (nothing is opened then).
    bool Open();
    // False when the gathered data was not taken by the desktop clipboard.
    bool Close();
    bool IsOpen() const noexcept { return openCount_ > 0; }
    // Empties the clipboard (the data given after it replaces everything).
    bool Clear();

    std::string AsText();
    void SetAsText(std::string_view text); // raises Exception "Cannot open clipboard" when busy

    bool HasFormat(UINT format);
    bool SetData(UINT format, std::string_view block);
    // SetData of a block of Size bytes that Write puts straight where the clipboard keeps them (it is
    // given their first byte): no copy of the block is made. The block as kept, readable while the
    // clipboard stays open; empty when it was not taken. Not for CF_TEXT or HTML, which travel converted.
    std::string_view SetDataInPlace(UINT format, std::size_t size, const std::function<void(char* out)>& write);
    // Puts as CF_TEXT the Size bytes from From on (up to a NUL among them) of the block put as Format while
    // the clipboard stays open: the text other programs read is made from the block when one reads it, so
    // the clipboard holds no second form of the text. False when there is no such block. Not for CF_TEXT
    // or HTML.
    bool SetTextOf(UINT format, std::size_t from, std::size_t size);
    // The block, or nothing when the clipboard lacks the format or cannot be opened.
    std::optional<std::string> GetData(UINT format);

private:
    const QMimeData* Source();
    bool Put(UINT format, std::string_view block);
    int openCount_ = 0;
    std::unique_ptr<QMimeData> pending_;
};

// The one clipboard of the application.
TClipboard& Clipboard();

// The platform's calls, on Clipboard().
bool OpenClipboard();
bool CloseClipboard();
bool EmptyClipboard();
bool SetClipboardData(UINT format, std::string_view block);
std::optional<std::string> GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);
