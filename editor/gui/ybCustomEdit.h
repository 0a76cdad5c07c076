// The editing control: the editing model on a window, with painting of plain text, scroll bars,
// repaint of line bands and a basic keyboard and mouse handling.
#pragma once

#include "editor/ybEditModel.h"
#include "platform/gui/Controls.h"

#include <functional>
#include <memory>

class TybInternalImage;

using TPaintEvent = std::function<void(TObject* Sender, TCanvas* ACanvas)>;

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
    TFont* GetFont() noexcept { return Font(); }
    // Keeps the face fixed-pitch: a proportional font lends only its size, style and colour.
    void SetEditorFont(const TFont& Value);
    void SetOptions(TybEditorOptions Value) override;
    // A different highlighter recomputes every line-start state and repaints; the editor forgets it when
    // it is destroyed.
    void SetHighLighter(TybCustomHighLighter* Value) override;

    // Repaint requests collected while the lines change; painted once when the change ends.
    const TRect& PendingInvalidRect() const noexcept { return pending_; }

    // Text area of lines First..Last; (-1, -1) the whole text area.
    void InvalidateTextLines(int First, int Last) override;
    void InvalidateGutterLines(int First, int Last) override;
    void InvalidateTextLine(int Line) override;
    void InvalidateAll() override { InvalidateRectangle(ClientRect()); }

    void SetTopLine(int Value) override;
    void SetLeftColumn(int Value) override;

    // ---- clipboard: plain text plus the private block that keeps the selection mode ----
    // Puts Text on the clipboard with the current selection mode; nothing for an empty text. Raises
    // EybEditError "Clipboard copy operation failed" when the clipboard refuses it.
    void PutTextOnClipboard(const std::string& Text);
    void CopyToClipboard();
    // The clipboard copy comes first: when it fails nothing is deleted. Leaves one undo record.
    void CutToClipboard();
    // Inserts the private block in its own mode or else plain text in normal mode, with one undo step.
    void PasteFromClipboard();
    bool CanPaste() const;

    TPaintEvent OnPaint;

protected:
    void Paint() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Resize() override;
    void FontChanged() override;
    void CreateParams(TCreateParams& Params) override;
    void DoEnter() override;
    void DoExit() override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
    // Repaints the caret where it was and where it is now.
    void PlaceCaret() override;
    void WndProc(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    void LinesChangedView() override;
    void DiscardPendingInvalid() override { pending_ = TRect{}; }
    void UpdateScrollRanges() override;
    void SetGutterWidth(int Value) override;

    // The rectangle is added to the pending repaint while the lines change, else repainted.
    void InvalidateRectangle(const TRect& R);

private:
    void MeasureCharCell();
    void RecalcViewSize();
    void PaintLine(TCanvas& Canvas, int Line, int Y);
    // Draws one mark of a line at the line's running glyph offset, which it advances.
    void DrawMarkGlyph(TCanvas& Canvas, TMark& Mark, int& Offset, int Y);
    void DeleteCharacter(bool Forward);
    // Inserts a pasted text in Mode over the selection, with the undo records of a paste.
    void PasteBlock(TSelectionMode Mode, const std::string& Text);
    void Scroll(int Bar, int Code, int Position);
    TRect CaretRect() const;

    TRect pending_{};
    int rightEdge_ = 80;
    TColor rightEdgeColor_ = clSilver;
    bool hideSelection_ = false;
    bool wantTabs_ = false;
    bool focused_ = false;
    TRect caretRect_{};
    std::unique_ptr<TybInternalImage> internalImage_; // made when the gutter first draws a built-in glyph
};
