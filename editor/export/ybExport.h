// The exporters' common base: drives a highlighter over a range of the editor's lines, collects what the
// format makes of each token in pieces of a few megabytes, puts the format's header and footer around
// them, and hands the result to a file or a stream piece by piece, or joined once to the clipboard.
#pragma once

#include "editor/highlight/ybHighlighter.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Component.h"
#include "platform/core/Geometry.h"
#include "platform/core/Streams.h"

#include <string>
#include <string_view>
#include <vector>

using UINT = unsigned int;

// The editor's face as an export describes it.
struct TybExportLook {
    std::string FontName = "Courier New";
    int FontSize = 10; // points
    TColor Color = clWindow;
};

// What an export needs of the editor's window and the desktop: the font and background colour of an
// editing control, and the clipboard. The visual layer installs one; without it an editor exports with
// the defaults of TybExportLook and the clipboard refuses every block.
class TybExportHost {
public:
    virtual ~TybExportHost() = default;
    virtual TybExportLook Look(const TybEditModel& Editor) = 0;
    // The number of a registered clipboard format, the same for the whole run.
    virtual UINT RegisterFormat(std::string_view Name) = 0;
    // Replaces the clipboard's contents with Block under Format; false when the clipboard refused it.
    virtual bool PutOnClipboard(UINT Format, std::string_view Block) = 0;
};
// Installs Host (not owned; null removes it) and returns the previous one.
TybExportHost* SetExportHost(TybExportHost* Host) noexcept;
TybExportHost* ExportHost() noexcept;
// The clipboard format of a name: through the host, or numbers of this module's own from 0xC000.
UINT ExportClipboardFormat(std::string_view Name);

constexpr UINT kExportCfText = 1;

class TybCustomExport : public TComponent, public TybTokenSink {
public:
    explicit TybCustomExport(TComponent* AOwner = nullptr);
    ~TybCustomExport() override;

    // Never empty: an empty title stores "(Untitled)".
    const std::string& Title() const noexcept { return title_; }
    void SetTitle(const std::string& Value) { title_ = Value.empty() ? "(Untitled)" : Value; }
    bool UseBackground() const noexcept { return useBackground_; }
    void SetUseBackground(bool Value) noexcept { useBackground_ = Value; }
    std::string DefaultFilter() { return GetDefaultFilter(); }

    virtual std::string GetExporterName() = 0;
    // The exported bytes, joined into one string.
    virtual std::string GetData();
    // Their length.
    std::size_t DataSize() const noexcept { return header_.size() + BodySize() + footer_.size(); }
    virtual std::string GetFormatName() = 0;
    virtual UINT GetClipboardFormat() { return kExportCfText; }
    // One shared exporter of the class, made on first use; none for the base.
    virtual TybCustomExport* GetInstance() { return nullptr; }
    virtual std::string GetDefaultFilter() { return defaultFilter_; }
    virtual void SetDefaultFilter(const std::string& Value)
    {
        if (Value != defaultFilter_)
            defaultFilter_ = Value;
    }

    // Empties the output and forgets the last attribute.
    virtual void Clear();
    // What the format makes of each token the highlighter hands over (TybTokenSink).
    void FormatToken(std::string_view Token, TybHighLightAttributes* Attribute, bool IsSpace,
                     bool DoEscape) override = 0;

    // Raises Exception "Invalid Parameter" without an editor or a highlighter. Makes this exporter the
    // highlighter's, remembers the editor, clears the output and reserves room for its first piece (about
    // LineCount * 100 bytes, at most a piece).
    virtual void Setup(TybEditModel* Editor, TybCustomHighLighter* Highlighter, int LineCount);
    // Lines FirstLine..LastLine (1-based), whole, each followed by the format's line end.
    void ExportRange(int FirstLine, int LastLine, TybEditModel* Editor, TybCustomHighLighter* Highlighter);
    // From Start to End ((column, line), 1-based, End's column excluded). Start = End ends silently
    // (EAbort). Any failure empties the output and goes on to the caller.
    void ExportLines(TPoint Start, TPoint End, TybEditModel* Editor, TybCustomHighLighter* Highlighter);
    // The editor's selection in its selection mode, without the line end after its last line.
    void ExportSelection(TybEditModel* Editor, TybCustomHighLighter* Highlighter);
    // The selection's export in the form made for Format, put on the clipboard under Format.
    virtual void CopyToClipboardFormat(TybEditModel* Editor, TybCustomHighLighter* Highlighter, UINT Format);
    void CopyToClipboard(TybEditModel* Editor, TybCustomHighLighter* Highlighter)
    {
        CopyToClipboardFormat(Editor, Highlighter, GetClipboardFormat());
    }
    // The whole output, from its first byte; the file is replaced only when it is complete.
    void SaveToFile(const std::string& FileName);
    void SaveToStream(TStream& Stream);

    // The format the export in progress is made for: 0 except inside CopyToClipboardFormat.
    UINT ClipboardFormat() const noexcept { return clipboardFormat_; }

protected:
    virtual std::string GetHeader() = 0;
    virtual std::string GetFooter() = 0;
    // True when Foreground, Background or Style differ from the last attribute; remembers them in any case.
    bool AttributeChanged(const TybHighLightAttributes& Attribute) noexcept;
    void ForgetAttribute() noexcept { lastBackground_ = lastForeground_ = 0, lastStyle_ = 0; }
    // The editor font's point size times two.
    int GetFontSizeHalfPoints() const { return look_.FontSize * 2; }
    const TybExportLook& Look() const noexcept { return look_; }
    TybEditModel* Editor() const noexcept { return editor_; }
    // The piece of the output the format appends to, a fresh one once the last is full: call it again for
    // every token rather than keep it.
    std::string& Out()
    {
        if (out_.size() >= kPieceSize) [[unlikely]]
            NextPiece();
        return out_;
    }
    // The bytes of the tokens so far (without header and footer).
    std::size_t BodySize() const noexcept { return fullPieces_ + out_.size(); }
    // Drops the last Count bytes of the output (the line end after the last line of a selection).
    void DropTail(std::size_t Count) noexcept;
    // The bytes the format writes after a line, dropped from a selection's last line.
    virtual std::size_t LineEndSize() const noexcept { return 2; }

private:
    // A piece is handed on once it holds this many bytes.
    static constexpr std::size_t kPieceSize = std::size_t{4} << 20;

    void NextPiece();
    // Calls Write for the header, every piece and the footer in turn.
    template <typename F>
    void ForEachPart(F&& Write) const;
    void Release(TybCustomHighLighter* Highlighter) noexcept;
    // Exports lines from Start to End in Mode (smColumn: every line cut to the columns of Start and End),
    // the last line end dropped on request, and wraps the tokens in the header and footer.
    void ExportBlock(TPoint Start, TPoint End, TSelectionMode Mode, TybEditModel* Editor,
                     TybCustomHighLighter* Highlighter, bool DropLastLineEnd);

    std::string title_ = "(Untitled)";
    bool useBackground_ = false;
    std::string defaultFilter_;
    std::string header_;
    std::vector<std::string> pieces_; // the full pieces, in order
    std::size_t fullPieces_ = 0;      // their bytes
    std::string out_;                 // the piece being filled
    std::string footer_;
    TColor lastBackground_ = 0;
    TColor lastForeground_ = 0;
    TFontStyles lastStyle_ = 0;
    TybEditModel* editor_ = nullptr;
    TybExportLook look_;
    UINT clipboardFormat_ = 0;
};
