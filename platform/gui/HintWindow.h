// THintWindow: a small frameless window that shows a hint text near a control (the editor's scroll hint).
#pragma once

#include "platform/gui/Controls.h"

#include <string>
#include <string_view>

// Made hidden; ActivateHint shows it at a screen rectangle, ReleaseHandle hides it. It paints the text
// on its Color (the application's hint colour when made) inside a one-pixel frame.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* AOwner);

    // The rectangle, at (0, 0), that shows the hint; lines break at spaces so that the text is at most
    // maxWidth pixels wide (a single word wider than that keeps its width).
    virtual TRect CalcHintRect(int maxWidth, std::string_view hint);
    // Shows the hint in the rectangle (screen coordinates). An empty rectangle or text hides the window.
    virtual void ActivateHint(TRect rect, std::string_view hint);
    // Hides the window.
    void ReleaseHandle();

protected:
    void Paint() override;

private:
    std::vector<std::string> Lines(std::string_view hint, int maxWidth);
    static constexpr int kMargin = 3;
};

// The desktop's tool-tip, for hints a control shows by itself: Hint near ScreenPos, kept while the mouse stays
// in Area (client coordinates of Over; an empty area: while it stays on Over), hidden after TimeoutMs
// milliseconds (-1: the desktop's time). An empty hint hides it.
void ShowHintText(TPoint ScreenPos, std::string_view Hint, const TControl* Over, const TRect& Area, int TimeoutMs);
void HideHintText();
