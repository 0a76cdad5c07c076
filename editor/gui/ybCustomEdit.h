// The editing control: the editing model on a window, with painting of plain text, scroll bars,
// repaint of line bands, keys through the key bindings to the editor commands, and basic mouse handling.
#pragma once

#include "editor/gui/ybTextDrawer.h"
#include "editor/model/ybEditModel.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Timer.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TybInternalImage;

using TPaintEvent = std::function<void(TObject* Sender, TCanvas* ACanvas)>;
// Per painted line: a handler that sets Special gives the line its own colours.
using TSpecialLineColorsEvent = std::function<void(TObject* Sender, int Line, bool& Special, TColor& FG, TColor& BG)>;
using TPrintStatusEvent = std::function<void(TObject* Sender, int Status, int PageNumber, bool& Abort)>;

// The standard edit actions the editor answers when it is their target.
enum TEditActionKind { eaEditCut, eaEditCopy, eaEditPaste, eaEditDelete, eaEditUndo, eaEditSelectAll };

class TybCustomEdit : public TCustomControl, public TybEditModel {
public:
    explicit TybCustomEdit(TComponent* AOwner);
    ~TybCustomEdit() override;

    int RightEdge() const noexcept { return rightEdge_; }
    void SetRightEdge(int Value);
    TColor RightEdgeColor() const noexcept { return rightEdgeColor_; }
    void SetRightEdgeColor(TColor Value);
    bool HideSelection() const noexcept { return hideSelection_; }
    void SetHideSelection(bool Value);
    bool WantTabs() const noexcept { return wantTabs_; }
    void SetWantTabs(bool Value) noexcept { wantTabs_ = Value; }
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    // A new border style remakes the window.
    void SetBorderStyle(TBorderStyle Value);
    TScrollStyle ScrollBars() const noexcept { return scrollBars_; }
    // New scroll bars remake the window and recompute the ranges.
    void SetScrollBars(TScrollStyle Value);
    int ExtraLineSpacing() const noexcept { return extraLineSpacing_; }
    // Pixels added to every line's height; always measures the cell again.
    void SetExtraLineSpacing(int Value);
    // Copies the settings of Value (not its cursor or font-style choice).
    void SetGutter(const TybGutter& Value) { Gutter().Assign(Value); }
    TFont* GetFont() noexcept { return Font(); }
    const TFont* GetFont() const noexcept { return Font(); }
    // Keeps the face fixed-pitch: a proportional font lends only its size, style and colour.
    void SetEditorFont(const TFont& Value);
    void SetOptions(TybEditorOptions Value) override;
    // A different highlighter recomputes every line-start state and repaints; the editor forgets it when
    // it is destroyed.
    void SetHighLighter(TybCustomHighLighter* Value) override;

    // The drawer the editor measures its cell with and paints through.
    TheTextDrawer& TextDrawer() noexcept { return *drawer_; }
    // The text area's background: the highlighter's whitespace background, else Color.
    TColor DefaultBackground() const;

    // Repaint requests collected while the lines change; painted once when the change ends.
    const TRect& PendingInvalidRect() const noexcept { return pending_; }

    // Text area of lines First..Last; (-1, -1) the whole text area.
    void InvalidateTextLines(int First, int Last) override;
    void InvalidateGutterLines(int First, int Last) override;
    void InvalidateTextLine(int Line) override;
    void InvalidateAll() override
    {
        ForgetLongLine();
        InvalidateRectangle(ClientRect());
    }

    void SetTopLine(int Value) override;
    void SetLeftColumn(int Value) override;

    // ---- mouse ----
    // Selects the word at P: the highlighter's identifier characters around it, or without a highlighter
    // the run of characters of one class (letters and digits, symbols, blanks). Beyond the line's end the
    // caret goes to the end.
    void SelectWordAt(TPoint P);
    // Dragging the selection within the editor: the caret follows the pointer; a drop moves the selected
    // text there (copies it with Ctrl) in one undo step. Nothing for a read-only editor or a drop inside
    // the selection.
    void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
    void DragDrop(TObject* Source, int X, int Y) override;
    // True while a drag-selection outside the text area scrolls the view.
    bool DragScrolling() const noexcept { return scrolling_; }
    // While it scrolls, the wait in milliseconds before its next step.
    unsigned DragScrollWait() const noexcept { return dragTimer_ ? dragTimer_->Interval() : 0; }
    // One step of that scrolling (a timer runs it): scrolls toward the pointer and extends the selection.
    // Returns the wait before the next step in milliseconds, or -1 when the pointer is back inside.
    int DragScrollStep();
    // Characters of committed input-method text still to be ignored as typed keys. The platform does not
    // echo committed text as key presses, so nothing is ever skipped.
    int ImeSkipCount() const noexcept { return imeSkip_; }

    // ---- clipboard: plain text plus the private block that keeps the selection mode ----
    // Puts Text on the clipboard with the current selection mode; nothing for an empty text. Raises
    // EybEditError "Clipboard copy operation failed" when the clipboard refuses it.
    void PutTextOnClipboard(const std::string& Text);
    // PutTextOnClipboard of the selected text.
    void PutSelectionOnClipboard();
    void CopyToClipboard() override;
    // The clipboard copy comes first: when it fails nothing is deleted. Leaves one undo record.
    void CutToClipboard() override;
    // Inserts the private block in its own mode or else plain text in normal mode, with one undo step.
    void PasteFromClipboard() override;
    bool CanPaste() const;

    // The standard edit actions: Execute runs one and reports it handled; Update answers only while the
    // editor has the focus (false leaves the action to other targets) and sets whether it is enabled.
    bool ExecuteAction(TEditActionKind Action);
    bool UpdateAction(TEditActionKind Action, bool& Enabled);

    // Reading a description: the first stored binding replaces the defaults.
    TybKeyStroke* AddStoredKeystroke();

    // For printing code: passes the status on to OnPrintStatus (the editor never calls it itself).
    void NotifyPrintStatus(int Status, int PageNumber, bool& Abort);

    TPaintEvent OnPaint;
    TSpecialLineColorsEvent OnSpecialLineColors;
    TPrintStatusEvent OnPrintStatus;

protected:
    void Paint() override;
    // The gutter part of the clip: line numbers, the two-pixel edge and the mark glyphs.
    virtual void PaintGutter(TCanvas& Canvas, const TRect& Rect, int FirstLine, int LastLine);
    // The text part of the clip; FirstCol..LastCol are display columns.
    virtual void PaintTextArea(TCanvas& Canvas, TRect Rect, int FirstLine, int LastLine, int FirstCol, int LastCol);
    // Asks OnSpecialLineColors whether Line has its own colours.
    virtual bool QuerySpecialLineColors(int Line, TColor& FG, TColor& BG);
    // Draws one part of a run: Text from X in the drawer's style and colours, clipped to and filling Rect.
    virtual void DrawTextPart(const TRect& Rect, int X, int Y, std::string_view Text);
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    // The pointer in client coordinates (read from the screen).
    virtual TPoint PointerPosition() const;
    // Whether a drop of the selection copies it (Ctrl held) instead of moving it.
    virtual bool DropCopies() const;
    void Resize() override;
    void FontChanged() override;
    void CreateParams(TCreateParams& Params) override;
    void DoEnter() override;
    void DoExit() override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    // Repaints the caret where it was and where it is now.
    void PlaceCaret() override;
    void WndProc(TMessage& Message) override;
    void UpdateView() override { Update(); }
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // After a form description was read: the gutter fits itself, which it skipped while loading.
    void Loaded() override;
    bool Loading() const noexcept override { return (ComponentState() & csLoading) != 0; }

    void LinesChangedView() override;
    void DiscardPendingInvalid() override { pending_ = TRect{}; }
    void UpdateScrollRanges() override;
    void SetGutterWidth(int Value) override;

    // The rectangle is added to the pending repaint while the lines change, else repainted.
    void InvalidateRectangle(const TRect& R);

private:
    void InvalidateLineBand(int First, int Last, int Left, int Right);
    void MeasureCharCell();
    // Recomputes the lines and columns in the window and updates the scroll bars. Full, after a new
    // cell: the gutter fits the line numbers again, the caret takes the new cell and all is repainted.
    void RecalcViewSize(bool Full);
    // Repaints the caret where it was and where its new shape stands.
    void RecreateCaret() override;
    // The selection as painting sees it: its ends ordered, Any when it touches the painted lines.
    struct TLineSelection {
        bool Any = false;
        TPoint Begin{}, End{};
    };
    void PaintTextLine(TCanvas& Canvas, int Line, const TRect& Rect, int FirstCol, int LastCol,
                       const TLineSelection& Selection, TColor Background);
    // Draws one mark of a line at the line's running glyph offset, which it advances.
    void DrawMarkGlyph(TCanvas& Canvas, TMark& Mark, int& Offset, int Y);
    void Scroll(int Bar, int Code, int Position);
    // The ranges the scroll bars cover: lines, with the last one able to stand at the top; columns of the
    // visible lines, the caret and the view.
    int VerticalExtent() const;
    // Without WithView the columns the view itself shows do not count.
    int HorizontalExtent(bool WithView = true) const;
    TRect CaretRect() const;
    // Repaints what shows the focus: the caret, and the selection when it hides without the focus.
    void FocusChanged();

    // A long line's places to start scanning from: token boundaries with the highlighter's state there,
    // remembered for the one long line painted last while its tab width, highlighter and line count stay. A splice
    // keeps the places before the changed bytes; a paint expands the tabs of the part it scans only.
    struct TLongLine {
        struct Point {
            std::size_t Pos;  // display column (0-based) of a token start
            std::size_t Byte; // its byte in the line
            TybRange Range;
        };
        int Line = 0;
        int Count = 0; // the line count when the places were remembered
        const char* Data = nullptr;
        std::size_t Size = 0;
        int TabWidth = 0;
        const TybCustomHighLighter* Highlighter = nullptr;
        std::vector<Point> Points;
        bool Tabs = true; // the line holds a tab (without one, a paint starts at the model's kept points)
    };
    static constexpr std::size_t kLongLine = 65536;      // lines from this length on are scanned in parts
    static constexpr std::size_t kLongLineStep = 16384;  // columns between remembered places
    static constexpr std::size_t kLongLineMargin = 4096; // columns scanned beyond the view
    TLongLine& LongLineMemo(int Line, std::string_view Text, TybCustomHighLighter& Highlighter);
    // Where a painted line's tokens are scanned from: View is the line as shown (tabs expanded) from display
    // column Base, which starts at byte BaseByte, in Range. A long line starts at the model's kept point
    // before FirstCol (Kept, its scan already set up) or at its remembered place (Memo, which remembers
    // more as the scan goes; Tabs when View is shownLine_ and shownBytes_ holds the bytes of its columns).
    struct TShownLine {
        std::string_view View;
        std::size_t Base = 0, BaseByte = 0;
        TybRange Range{};
        TLongLine* Memo = nullptr;
        TybKeptLine* Kept = nullptr;
        bool Tabs = false;
    };
    TShownLine ShownLine(int Line, std::string_view Text, int FirstCol, int LastCol, TybCustomHighLighter& Highlighter);
    void LineSpliced(int Line, std::size_t At, std::size_t Inserted) override;
    void ForgetLongLine();
    // Extends the selection to the caret placed at P.
    void ExtendSelectionTo(TPoint P);
    // The arrow over the selection with drag editing, the gutter's cursor over the gutter, else the I-beam.
    void UpdateCursor(int X, int Y);
    void StopDragScroll();
    // Starts the slices when states are left to compute.
    void ScheduleRangeScan();
    void ShowScrollHint(bool Show);

    TRect pending_{};
    TPoint pressPoint_{};              // client point of the last left press
    TPoint pressBegin_{}, pressEnd_{}; // the selection at that press
    bool dragPending_ = false;         // a press inside the selection that may become a drag
    bool doubleClicked_ = false;
    bool gutterPress_ = false;
    bool scrolling_ = false; // a scroll-bar action or a drag-selection scroll is running
    int wheelRemainder_ = 0;
    int imeSkip_ = 0;
    std::unique_ptr<TTimer> dragTimer_;
    // Carries the line-start states on in short slices while the program has nothing else to do.
    std::unique_ptr<TTimer> rangeTimer_;
    static constexpr std::size_t kRangeSlice = 128 * 1024; // bytes of text scanned per slice
    int rightEdge_ = 80;
    TColor rightEdgeColor_ = clSilver;
    bool hideSelection_ = false;
    bool wantTabs_ = false;
    TBorderStyle borderStyle_ = bsSingle;
    TScrollStyle scrollBars_ = ssBoth;
    int extraLineSpacing_ = 0;
    bool focused_ = false;
    bool keyConsumed_ = false;          // the key-down ran a command: its character is not typed
    bool keepingFixedPitch_ = false;    // FontChanged is putting a fixed-pitch face back
    std::string fixedFace_;             // the face of the last fixed-pitch font the editor took
    bool storedKeystrokesRead_ = false; // the defaults were replaced by stored bindings
    TRect caretRect_{};
    std::unique_ptr<TybInternalImage> internalImage_; // made when the gutter first draws a built-in glyph
    std::unique_ptr<TheTextDrawer> drawer_;
    TLongLine longLine_;
    std::string shownLine_; // a painted line (or the scanned part of a long one) with its tabs expanded
    // The scanned part of a long line with tabs: for each of its display columns, the byte it starts
    // (npos inside a tab's blanks).
    std::vector<std::size_t> shownBytes_;
    // The run being gathered while a line paints; its buffer is kept between lines.
    struct TRun {
        int Start = 0; // 0-based display column
        std::string Text;
        TFontStyles Style = 0;
        TColor Fg = clNone, Bg = clNone;
    } run_;
};

// Makes "TybCustomEdit" known to form descriptions with its published properties and events. It runs
// by itself when the program starts; calling it again does nothing.
void RegisterybCustomEdit();
