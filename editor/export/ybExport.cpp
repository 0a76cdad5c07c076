/*
 * Implements the exporter base: a shared host slot, clipboard format numbers, and the export run
 * itself. ExportRange, ExportLines and ExportSelection all lead to ExportBlock. ExportBlock calls
 * Setup, sets the highlighter's state, and feeds it each line, cut to the wanted columns. The
 * highlighter then calls back into the derived FormatToken, which appends through Out(). Output
 * grows as full pieces in pieces_ plus the piece in out_, and the header and footer are added at
 * the end. GetData joins every part, SaveToStream writes the parts in turn, and
 * CopyToClipboardFormat sets clipboardFormat_ for the length of one run.
 */
#include "editor/export/ybExport.h"

#include "editor/store/ybEditList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PageBlocks.h"
#include "platform/core/ScopeGuard.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// A function-local static, so the pointer starts null before any install; SetExportHost and
// ExportHost both read and write it through this reference.
TybExportHost*& HostSlot() noexcept
{
    static TybExportHost* host = nullptr;
    return host;
}

// Formats named while no host is installed; letter case is ignored as on the desktop.
UINT LocalFormat(std::string_view Name)
{
    // Names keep the order of their first request, and the number is 0xC000 plus the index. So
    // "HTML Format" and later "html format" both give 0xC000. Only ASCII a-z are upper-cased.
    static std::vector<std::string> names;
    std::string key(Name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == key)
            return 0xC000u + static_cast<UINT>(i);
    names.push_back(key);
    return 0xC000u + static_cast<UINT>(names.size() - 1);
}

// The part of a line an export takes: columns From..To-1 (1-based), cut to the line.
std::string_view Cut(std::string_view Line, int From, int To) noexcept
{
    // Example: Line "abcdef", From 2, To 4 gives a = 1, z = 3, so "bc". From 0 counts as 1, and To
    // = INT_MAX is clipped to the line's length. To <= From gives an empty view.
    const std::size_t a = std::min(Line.size(), static_cast<std::size_t>(std::max(From, 1) - 1));
    const std::size_t z = std::min(Line.size(), static_cast<std::size_t>(std::max(To, 1) - 1));
    return z > a ? Line.substr(a, z - a) : std::string_view();
}

} // namespace

// Returning the previous host lets a caller put it back when it is done.
TybExportHost* SetExportHost(TybExportHost* Host) noexcept
{
    TybExportHost* old = HostSlot();
    HostSlot() = Host;
    return old;
}

TybExportHost* ExportHost() noexcept { return HostSlot(); }

UINT ExportClipboardFormat(std::string_view Name)
{
    // An empty name gives 0 and never reaches the host or the local table.
    if (Name.empty())
        return 0;
    if (TybExportHost* host = ExportHost())
        return host->RegisterFormat(Name);
    return LocalFormat(Name);
}

TybCustomExport::TybCustomExport(TComponent* AOwner) : TComponent(AOwner) {}

TybCustomExport::~TybCustomExport() = default;

void TybCustomExport::Clear()
{
    header_.clear();
    // Full pieces are freed, but out_.clear() keeps its reserved room for the next export.
    pieces_.clear();
    fullPieces_ = 0;
    out_.clear();
    footer_.clear();
    ForgetAttribute();
}

void TybCustomExport::NextPiece()
{
    // fullPieces_ counts bytes in pieces_, so BodySize needs no walk over the pieces. The
    // moved-from out_ is then reset to a known empty string before it is reserved again.
    fullPieces_ += out_.size();
    pieces_.push_back(std::move(out_));
    out_ = std::string();
    // A token seldom passes the piece's end by much; a longer one grows this piece alone. Large pages
    // spare most of the page faults of filling it.
    out_.reserve(kPieceSize + kPieceSize / 16);
    core::TPageBlock::AskForLargePages(out_.data(), out_.capacity());
}

void TybCustomExport::DropTail(std::size_t Count) noexcept
{
    // Trims across piece boundaries: when out_ runs empty, the last full piece becomes out_ again
    // and its bytes leave fullPieces_. Example: out_ holds 1 byte and Count is 2, so out_ empties,
    // the previous piece returns, and it loses 1 byte. If the output is shorter than Count,
    // everything goes and the loop stops.
    while (Count > 0) {
        if (out_.empty()) {
            if (pieces_.empty())
                return;
            fullPieces_ -= pieces_.back().size();
            out_ = std::move(pieces_.back());
            pieces_.pop_back();
        }
        const std::size_t n = std::min(Count, out_.size());
        out_.resize(out_.size() - n);
        Count -= n;
    }
}

template <typename F>
void TybCustomExport::ForEachPart(F&& Write) const
{
    // The order header, full pieces, current piece, footer is the byte order of both GetData and
    // SaveToStream.
    Write(std::string_view(header_));
    for (const std::string& piece : pieces_)
        Write(std::string_view(piece));
    Write(std::string_view(out_));
    Write(std::string_view(footer_));
}

std::string TybCustomExport::GetData()
{
    std::string data;
    // Reserving DataSize up front lets the join make a single allocation.
    data.reserve(DataSize());
    ForEachPart([&data](std::string_view Part) { data += Part; });
    return data;
}

bool TybCustomExport::AttributeChanged(const TybHighLightAttributes& Attribute) noexcept
{
    const bool changed = Attribute.Foreground() != lastForeground_ || Attribute.Background() != lastBackground_ ||
                         Attribute.Style() != lastStyle_;
    lastForeground_ = Attribute.Foreground();
    lastBackground_ = Attribute.Background();
    lastStyle_ = Attribute.Style();
    return changed;
}

void TybCustomExport::Setup(TybEditModel* Editor, TybCustomHighLighter* Highlighter, int LineCount)
{
    // The check throws before the highlighter, editor or output are touched.
    if (!Editor || !Highlighter)
        throw Exception("Invalid Parameter");
    Highlighter->SetExporter(this);
    editor_ = Editor;
    TybExportHost* host = ExportHost();
    look_ = host ? host->Look(*Editor) : TybExportLook{};
    Clear();
    // An allocation hint only: a short export needs no more, a long one goes on in further pieces.
    const std::size_t lines = static_cast<std::size_t>(std::clamp(LineCount, 0, 1 << 20));
    out_.reserve(std::min(lines * 100, kPieceSize + kPieceSize / 16));
    core::TPageBlock::AskForLargePages(out_.data(), out_.capacity());
}

void TybCustomExport::ExportRange(int FirstLine, int LastLine, TybEditModel* Editor, TybCustomHighLighter* Highlighter)
{
    // INT_MAX as End's column takes the last line to its end, because Cut clips it to the line.
    ExportLines(TPoint{1, FirstLine}, TPoint{INT_MAX, LastLine}, Editor, Highlighter);
}

void TybCustomExport::ExportLines(TPoint Start, TPoint End, TybEditModel* Editor, TybCustomHighLighter* Highlighter)
{
    ExportBlock(Start, End, smNormal, Editor, Highlighter, false);
}

void TybCustomExport::ExportSelection(TybEditModel* Editor, TybCustomHighLighter* Highlighter)
{
    if (!Editor)
        throw Exception("Invalid Parameter");
    TPoint b = Editor->GetSelectionBegin(), e = Editor->GetSelectionEnd();
    const TSelectionMode mode = Editor->SelectionMode();
    if (mode == smColumn && b.X == e.X)
        e = b; // a column block without width selects nothing
    if (mode == smLine && b != e) {
        // Line mode widens a selection to whole lines, from column 1 to the end of its last line.
        b.X = 1;
        e.X = INT_MAX;
    }
    ExportBlock(b, e, mode, Editor, Highlighter, true);
}

void TybCustomExport::ExportBlock(TPoint Start, TPoint End, TSelectionMode Mode, TybEditModel* Editor,
                                  TybCustomHighLighter* Highlighter, bool DropLastLineEnd)
{
    // Both guards are made before the empty-range check, so even the EAbort for Start = End
    // releases the highlighter and clears the output. Shrinking out_ on failure also gives back
    // its reserved room.
    const auto release = OnScopeExit([this, Highlighter] { Release(Highlighter); });
    const auto drop = OnScopeFailure([this] {
        Clear();
        out_.shrink_to_fit();
    });
    if (Start == End)
        throw EAbort();
    // Computed in long long so that End.Y - Start.Y + 1 cannot overflow int. For example,
    // ExportRange(1, INT_MAX) gives INT_MAX, and the clamp then holds it there.
    const long long span = static_cast<long long>(End.Y) - Start.Y + 1;
    Setup(Editor, Highlighter, static_cast<int>(std::clamp(span, 0LL, static_cast<long long>(INT_MAX))));
    const TybEditList& lines = Editor->Lines();
    const int count = lines.Count();
    const int first = std::max(Start.Y, 1);
    // When Start.Y is past the last line, first > last and no line is exported.
    const int last = std::min(End.Y, count);
    // The state at the start of the first line: stored by the editor for its own highlighter; any other
    // highlighter scans the lines before it from the neutral state.
    const bool own = Highlighter == Editor->HighLighter();
    const auto stateAt = [&](int Line) -> TybRange {
        // Outside 1..count the state is 0.
        return Line >= 1 && Line <= count ? Editor->LineStartRange(Line - 1) : 0;
    };
    if (own) {
        Highlighter->SetRange(stateAt(first));
    } else {
        Highlighter->ResetRange();
        for (int i = 1; i < first && i <= count; ++i) {
            Highlighter->SetLine(std::string(lines.LineText(i - 1)), i - 1);
            Highlighter->NextToEol();
        }
    }
    const int left = std::min(Start.X, End.X), right = std::max(Start.X, End.X);
    std::string text;
    for (int i = first; i <= last; ++i) {
        const std::string_view line = lines.LineText(i - 1);
        TybRange state = 0;
        if (Mode == smColumn) {
            // The state is taken before the cut text is exported. The cut leaves the highlighter
            // in the state after the cut, not after the whole line, so the state is needed to
            // rescan the full line below.
            state = Highlighter->GetRange();
            text.assign(Cut(line, left, right));
        } else {
            text.assign(Cut(line, i == Start.Y ? Start.X : 1, i == End.Y ? End.X : INT_MAX));
        }
        // Tokens of the text reach FormatToken while ExportLine and ExportNext run, up to the end
        // of the line.
        Highlighter->ExportLine(text);
        while (!Highlighter->GetEol())
            Highlighter->ExportNext();
        if (Mode == smColumn && i < last) {
            // The next line starts in the state that follows the whole of this one.
            if (own) {
                Highlighter->SetRange(stateAt(i + 1));
            } else {
                Highlighter->SetRange(state);
                Highlighter->SetLine(std::string(line), i - 1);
                Highlighter->NextToEol();
            }
        }
    }
    // When no line was exported, there is no line end to drop.
    if (DropLastLineEnd && last >= first)
        DropTail(LineEndSize());
    // The header may still add to the tokens (the clipboard's HTML ends its fragment there).
    std::string header = GetHeader();
    footer_ = GetFooter();
    header_ = std::move(header);
}

// The highlighter forgets this exporter once the export is over, so that nothing reaches an exporter that
// may be gone.
void TybCustomExport::Release(TybCustomHighLighter* Highlighter) noexcept
{
    if (Highlighter && Highlighter->Exporter() == this)
        Highlighter->SetExporter(nullptr);
}

void TybCustomExport::CopyToClipboardFormat(TybEditModel* Editor, TybCustomHighLighter* Highlighter, UINT Format)
{
    // clipboardFormat_ goes back to 0 on every exit, failures included.
    const auto reset = OnScopeExit([this] { clipboardFormat_ = 0; });
    clipboardFormat_ = Format;
    ExportSelection(Editor, Highlighter);
    TybExportHost* host = ExportHost();
    // The data is joined once for the host. The output is cleared whether or not the clipboard
    // took it, and a missing host counts as a refusal.
    const bool taken = host && host->PutOnClipboard(Format, GetData());
    Clear();
    if (!taken)
        throw Exception("Cannot open clipboard");
}

void TybCustomExport::SaveToFile(const std::string& FileName)
{
    // The stream is filled by SaveToStream from the header on.
    core::WriteFileSafely(FileName, [this](TStream& Out) { SaveToStream(Out); });
}

void TybCustomExport::SaveToStream(TStream& Stream)
{
    ForEachPart([&Stream](std::string_view Part) {
        // Empty parts are skipped, so WriteBuffer never gets a zero length.
        if (!Part.empty())
            Stream.WriteBuffer(Part.data(), static_cast<int64_t>(Part.size()));
    });
}
