// Clipboard formats mapped onto MIME types, with Windows-1251 text converted at this boundary.
#include "platform/gui/Clipboard.h"

#include "platform/core/Cp1251.h"
#include "platform/core/Exceptions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <limits>
#include <map>
#include <vector>

namespace {

// Registered formats are numbered from this base by their index in Formats().names, so the third
// name registered gets 0xC002. The predefined CF_ numbers lie below it, so the two ranges never
// meet.
constexpr UINT kFirstRegistered = 0xC000;
const char* const kTextMime = "text/plain";
const char* const kHtmlMime = "text/html";
const char* const kRtfMime = "text/rtf";
// The HTML block exactly as it was given (with its offsets header), for readers in this program.
const char* const kRawHtmlMime = "application/x-kovra-html-format";

// Names are stored with the spelling they were first given. Lookups fold letter case again on each
// comparison.
struct Registry {
    std::vector<std::string> names; // index = format - kFirstRegistered
};

// This is a function-local static, created on first use. RegisterClipboardFormat and
// ClipboardFormatMimeType share it for the whole run.
Registry& Formats()
{
    static Registry r;
    return r;
}

// Folding to upper case gives the key for case-blind comparison, so "Foo" and "FOO" count as one
// name.
std::string Folded(std::string_view s) { return cp1251::ToUpper(s); }

// Each character is lowered first, and anything outside a-z, 0-9, '.', '+' and '-' becomes '-'.
// Lowered Windows-1251 letters lie outside a-z, so they also become '-'. For example, "My Fmt_2"
// gives "application/x-kovra-my-fmt-2".
std::string MimeFor(std::string_view name)
{
    std::string upper = Folded(name);
    if (upper == "HTML FORMAT")
        return kHtmlMime;
    if (upper == "RICH TEXT FORMAT")
        return kRtfMime;
    std::string mime = "application/x-kovra-";
    for (char c : name) {
        char l = cp1251::Lower(c);
        bool ok = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '.' || l == '+' || l == '-';
        mime += ok ? l : '-';
    }
    return mime;
}

// Open only checks that a QClipboard exists. Write passes ownership of the data to QClipboard
// through release(). Read returns data that QClipboard still owns.
class DesktopClipboard : public TClipboardBackend {
public:
    bool Open() override { return QGuiApplication::clipboard() != nullptr; }
    bool Write(std::unique_ptr<QMimeData> data) override
    {
        QClipboard* c = QGuiApplication::clipboard();
        if (!c)
            return false;
        c->setMimeData(data.release());
        return true;
    }
    const QMimeData* Read() override
    {
        QClipboard* c = QGuiApplication::clipboard();
        return c ? c->mimeData() : nullptr;
    }
};

// The backend is created on first use as the desktop one. A reference to the holder is returned so
// that SetClipboardBackend can replace what it holds.
std::unique_ptr<TClipboardBackend>& Backend()
{
    static std::unique_ptr<TClipboardBackend> backend = std::make_unique<DesktopClipboard>();
    return backend;
}

// The bytes are copied into a QByteArray of the same length, NULs included.
QByteArray Bytes(std::string_view s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// S with a CR put before each LF that lacks one, and a NUL after it all.
std::string WithCrLfAndNul(std::string s)
{
    // The first pass counts lone LFs so that the output can be reserved once. When there are none,
    // only the NUL is appended and no copy is made. For example, "a\nb\r\nc" has one lone LF and
    // becomes "a\r\nb\r\nc\0", which is 6 + 1 + 1 bytes.
    std::size_t bare = 0;
    for (std::size_t i = s.find('\n'); i != std::string::npos; i = s.find('\n', i + 1))
        bare += i == 0 || s[i - 1] != '\r';
    if (bare == 0) {
        s += '\0';
        return s;
    }
    std::string out;
    out.reserve(s.size() + bare + 1);
    std::size_t from = 0;
    // Each run is copied up to a lone LF and then a CR is added. Setting from to i makes the LF
    // itself start the next copied run.
    for (std::size_t i = s.find('\n'); i != std::string::npos; i = s.find('\n', i + 1)) {
        if (i > 0 && s[i - 1] == '\r')
            continue;
        out.append(s, from, i - from);
        out += '\r';
        from = i;
    }
    out.append(s, from, std::string::npos);
    out += '\0';
    return out;
}

// This counts every byte passed through TextOf, including the lazy conversions done in
// KeptData::retrieveData.
std::uint64_t gTextConverted = 0;

// Windows-1251 text as the toolkit's text, each byte one UTF-16 unit.
QString TextOf(std::string_view s)
{
    // The QString is sized to the byte count because each byte becomes exactly one UTF-16 unit.
    // ToUtf16 writes straight into its buffer.
    QString text(static_cast<qsizetype>(s.size()), Qt::Uninitialized);
    cp1251::ToUtf16(s, reinterpret_cast<char16_t*>(text.data()));
    gTextConverted += s.size();
    return text;
}

// The data handed to the desktop. Its plain text may be bytes of a block it keeps under another type: the
// toolkit's text is made from them only when the text is read (another program pasting), and not kept.
class KeptData : public QMimeData {
public:
    // While a block range is set, text/plain is reported and served from the range instead of from
    // stored text.
    void SetTextFrom(const QByteArray& Block, qsizetype From, qsizetype Size)
    {
        textBlock_ = Block; // shared, not copied
        textFrom_ = From;
        textSize_ = Size;
        hasTextBlock_ = true;
    }
    // Without this, a block range set earlier would keep hiding text that is later given through
    // setText.
    void DropTextBlock()
    {
        textBlock_ = QByteArray();
        hasTextBlock_ = false;
    }
    bool hasFormat(const QString& Mime) const override
    {
        return (hasTextBlock_ && Mime == QLatin1String(kTextMime)) || QMimeData::hasFormat(Mime);
    }
    // text/plain is put first only when the base list lacks it, so it is never listed twice.
    QStringList formats() const override
    {
        QStringList list = QMimeData::formats();
        if (hasTextBlock_ && !list.contains(QLatin1String(kTextMime)))
            list.prepend(QLatin1String(kTextMime));
        return list;
    }

protected:
    // The text is rebuilt from the range on every read and never cached, so each read adds to
    // gTextConverted. The range is cut at its first NUL: "ab\0cd" gives "ab".
    QVariant retrieveData(const QString& Mime, QMetaType Type) const override
    {
        if (!hasTextBlock_ || Mime != QLatin1String(kTextMime))
            return QMimeData::retrieveData(Mime, Type);
        const std::string_view text(textBlock_.constData() + textFrom_, static_cast<std::size_t>(textSize_));
        return TextOf(text.substr(0, text.find('\0')));
    }

private:
    QByteArray textBlock_;
    qsizetype textFrom_ = 0;
    qsizetype textSize_ = 0;
    bool hasTextBlock_ = false;
};

// The HTML part of a CF_HTML block: from StartHTML to EndHTML when the header gives them.
std::string_view HtmlPart(std::string_view block)
{
    // The key must start within the first 400 bytes, which is the header. Up to 12 digits are read
    // after it. The result is -1 when the key is absent or no digit follows, and
    // "StartHTML:0000000105" gives 105.
    auto number = [&](std::string_view key) -> long long {
        size_t p = block.find(key);
        if (p == std::string_view::npos || p > 400)
            return -1;
        p += key.size();
        long long v = 0;
        size_t digits = 0;
        while (p < block.size() && block[p] >= '0' && block[p] <= '9' && digits < 12) {
            v = v * 10 + (block[p++] - '0');
            ++digits;
        }
        return digits ? v : -1;
    };
    long long start = number("StartHTML:");
    long long end = number("EndHTML:");
    // The range is used only when both numbers exist, end follows start and end fits the block.
    // For example, StartHTML 105 and EndHTML 300 on a 400-byte block give 195 bytes from offset
    // 105. Any other case returns the whole block.
    if (start >= 0 && end > start && static_cast<size_t>(end) <= block.size())
        return block.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    return block;
}

} // namespace

// The search is linear with folded comparison, so registering "Foo" and then "FOO" returns 0xC000
// both times. Names are only ever appended, which keeps numbers stable for the run.
UINT RegisterClipboardFormat(std::string_view name)
{
    if (name.empty())
        return 0;
    Registry& r = Formats();
    std::string key = Folded(name);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (Folded(r.names[i]) == key)
            return kFirstRegistered + static_cast<UINT>(i);
    r.names.emplace_back(name);
    return kFirstRegistered + static_cast<UINT>(r.names.size() - 1);
}

// The base is compared before the subtraction, so the unsigned difference cannot wrap. CF_BITMAP
// and unregistered numbers give "".
std::string ClipboardFormatMimeType(UINT format)
{
    if (format == CF_TEXT || format == CF_UNICODETEXT)
        return kTextMime;
    Registry& r = Formats();
    if (format >= kFirstRegistered && format - kFirstRegistered < r.names.size())
        return MimeFor(r.names[format - kFirstRegistered]);
    return "";
}

std::unique_ptr<TClipboardBackend> SetClipboardBackend(std::unique_ptr<TClipboardBackend> backend)
{
    std::unique_ptr<TClipboardBackend> old = std::move(Backend());
    // A null argument installs a fresh desktop backend, so Backend() always holds one.
    Backend() = backend ? std::move(backend) : std::make_unique<DesktopClipboard>();
    return old;
}

TClipboard::TClipboard() = default;
TClipboard::~TClipboard() = default;

bool TClipboard::Open()
{
    // Only the outermost Open asks the backend. Nested opens only raise the count.
    if (openCount_ == 0 && !Backend()->Open())
        return false;
    ++openCount_;
    return true;
}

// A Close without a matching Open returns false. Inner closes only lower the count. The outermost
// close moves pending_ into the backend, which empties it so the next open starts afresh. With
// nothing gathered, the backend is not touched.
bool TClipboard::Close()
{
    if (openCount_ == 0)
        return false;
    if (--openCount_ > 0)
        return true;
    if (!pending_)
        return true;
    return Backend()->Write(std::move(pending_));
}

// Fresh empty data replaces anything gathered so far. As the outermost open, Close writes that
// empty data to the desktop. Nested inside another open, the emptying lands at the outer close.
bool TClipboard::Clear()
{
    if (!Open())
        return false;
    pending_ = std::make_unique<KeptData>();
    return Close();
}

const QMimeData* TClipboard::Source() { return Backend()->Read(); }

bool TClipboard::HasFormat(UINT format)
{
    std::string mime = ClipboardFormatMimeType(format);
    if (mime.empty())
        return false;
    // Data gathered but not yet written is preferred over the desktop, so writes made inside an
    // open are visible before the close.
    const QMimeData* data = pending_ ? pending_.get() : Source();
    if (!data)
        return false;
    if (mime == kTextMime)
        return data->hasText();
    return data->hasFormat(QString::fromLatin1(mime.c_str()));
}

// Put does not open the clipboard, so its callers must. Text is cut at its first NUL and converted
// once now. Any block range is dropped first so that this text is what readers get.
bool TClipboard::Put(UINT format, std::string_view block)
{
    std::string mime = ClipboardFormatMimeType(format);
    if (mime.empty())
        return false;
    if (!pending_) {
        // Keep what was put during this open, as the platform does until the clipboard is emptied.
        pending_ = std::make_unique<KeptData>();
    }
    if (mime == kTextMime) {
        std::string_view text = block.substr(0, block.find('\0'));
        static_cast<KeptData&>(*pending_).DropTextBlock();
        pending_->setText(TextOf(text));
    } else if (mime == kHtmlMime) {
        // The raw block keeps its header and every byte for this program's readers. Other programs
        // get only the part between the offsets, converted to UTF-8. That part is taken from the
        // block cut at its first NUL, and offsets past that cut fall back to the whole cut block.
        std::string_view data = block.substr(0, block.find('\0'));
        pending_->setData(kRawHtmlMime, Bytes(block));
        pending_->setData(kHtmlMime, Bytes(cp1251::ToUtf8(HtmlPart(data))));
    } else {
        pending_->setData(QString::fromLatin1(mime.c_str()), Bytes(block));
    }
    return true;
}

bool TClipboard::SetData(UINT format, std::string_view block)
{
    if (!Open())
        return false;
    bool ok = Put(format, block);
    // Close runs even when Put failed, which keeps the open count balanced.
    return Close() && ok;
}

// Open is tried last in the condition, so a refused format or size leaves the count unchanged. The
// size bound exists because QByteArray lengths are qsizetype. The buffer is uninitialised, so
// write must fill all size bytes.
std::string_view TClipboard::SetDataInPlace(UINT format, std::size_t size, const std::function<void(char* out)>& write)
{
    const std::string mime = ClipboardFormatMimeType(format);
    // Text and HTML travel converted: there is no place to write them to.
    if (mime.empty() || mime == kTextMime || mime == kHtmlMime ||
        size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()) || !Open())
        return {};
    QByteArray block(static_cast<qsizetype>(size), Qt::Uninitialized);
    write(block.data());
    if (!pending_)
        pending_ = std::make_unique<KeptData>();
    pending_->setData(QString::fromLatin1(mime.c_str()), block); // shared, not copied
    // The view points into the buffer that pending_ now shares. It is empty when Close fails.
    const std::string_view kept(block.constData(), size);
    return Close() ? kept : std::string_view();
}

bool TClipboard::SetTextOf(UINT format, std::size_t from, std::size_t size)
{
    const std::string mime = ClipboardFormatMimeType(format);
    // A missing pending_ means no block was put during this open. That check comes before Open, so
    // nothing is opened in that case.
    if (mime.empty() || mime == kTextMime || mime == kHtmlMime || !pending_ || !Open())
        return false;
    const QString type = QString::fromLatin1(mime.c_str());
    bool ok = pending_->hasFormat(type);
    if (ok) {
        const QByteArray block = pending_->data(type); // shared, not copied
        // The bound is written as size <= length - from so that from + size cannot overflow. With
        // a 10-byte block and from 4, size 6 passes and size 7 fails.
        ok = from <= static_cast<std::size_t>(block.size()) && size <= static_cast<std::size_t>(block.size()) - from;
        if (ok)
            static_cast<KeptData&>(*pending_).SetTextFrom(block, static_cast<qsizetype>(from),
                                                          static_cast<qsizetype>(size));
    }
    return Close() && ok;
}

std::optional<std::string> TClipboard::GetData(UINT format)
{
    std::string mime = ClipboardFormatMimeType(format);
    if (mime.empty() || !Open())
        return std::nullopt;
    std::optional<std::string> result;
    const QMimeData* data = pending_ ? pending_.get() : Source();
    if (data) {
        if (mime == kTextMime) {
            if (data->hasText()) {
                const QString text = data->text();
                result = WithCrLfAndNul(cp1251::FromUtf16(std::u16string_view(
                    reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()))));
            }
        } else if (mime == kHtmlMime && data->hasFormat(kRawHtmlMime)) {
            QByteArray raw = data->data(kRawHtmlMime);
            result = std::string(raw.constData(), static_cast<size_t>(raw.size()));
        } else if (data->hasFormat(QString::fromLatin1(mime.c_str()))) {
            QByteArray raw = data->data(QString::fromLatin1(mime.c_str()));
            std::string bytes(raw.constData(), static_cast<size_t>(raw.size()));
            result = mime == kHtmlMime ? cp1251::FromUtf8(bytes) : bytes;
        }
    }
    // The result of Close is not part of the answer.
    Close();
    return result;
}

std::string TClipboard::AsText()
{
    std::optional<std::string> block = GetData(CF_TEXT);
    if (!block)
        return "";
    // Both a missing format and empty text give "". The NUL that GetData adds and anything after
    // the first NUL are dropped.
    return block->substr(0, block->find('\0'));
}

void TClipboard::SetAsText(std::string_view text)
{
    if (!Open())
        throw Exception("Cannot open clipboard");
    // Replacing pending_ discards whatever an enclosing open had gathered, just as Clear does. Put
    // cannot refuse CF_TEXT, so its result is not checked.
    pending_ = std::make_unique<KeptData>();
    Put(CF_TEXT, text);
    if (!Close())
        throw Exception("Cannot open clipboard");
}

std::uint64_t ClipboardTextConverted() noexcept { return gTextConverted; }

TClipboard& Clipboard()
{
    static TClipboard clipboard;
    return clipboard;
}

bool OpenClipboard() { return Clipboard().Open(); }
bool CloseClipboard() { return Clipboard().Close(); }
// This acts only inside an open, so Clear nests in it, and the emptying reaches the desktop at the
// caller's CloseClipboard.
bool EmptyClipboard() { return Clipboard().IsOpen() && Clipboard().Clear(); }
bool SetClipboardData(UINT format, std::string_view block) { return Clipboard().SetData(format, block); }
std::optional<std::string> GetClipboardData(UINT format) { return Clipboard().GetData(format); }
bool IsClipboardFormatAvailable(UINT format) { return Clipboard().HasFormat(format); }
