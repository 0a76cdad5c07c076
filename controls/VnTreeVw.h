// The tree view with a frame of the file-system controls and an outline around the selected node while it
// does not have the focus.
#pragma once

#include "controls/VnCommon.h"
#include "platform/gui/ComCtrls.h"

#include <memory>

class TVnCustomTreeView : public TTreeView {
public:
    explicit TVnCustomTreeView(TComponent* AOwner);
    ~TVnCustomTreeView() override;

    TVnFrame& Frame() noexcept { return *frame_; }
    virtual void UpdateFrame(bool FromMouse, bool Entered) { frame_->Update(FromMouse, Entered); }
    // The outline of the selected node while the tree has no focus (clBtnShadow, solid).
    const TPen& SelectionPen() const noexcept { return selectionPen_; }
    void SetSelectionPen(const TPen& Value);
    bool HideSelection = false;

protected:
    void WndProc(TMessage& message) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;
    // Draws the outline after the tree painted (the paint hook calls it).
    void PaintSelectionOutline(TCanvas& canvas);

private:
    std::unique_ptr<TVnFrame> frame_;
    std::unique_ptr<TAfterPaintHook> outline_;
    TPen selectionPen_;
};
