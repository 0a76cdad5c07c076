// TTitleBar: a title bar of the program's own, drawn in place of the window system's on a form.
#pragma once

#include "platform/gui/Controls.h"

#include <memory>

class TForm;

// Made for a form, it takes the place of the window system's title bar (TForm::SetTitleBar: the window
// becomes frameless and the form lays the bar out above its menu) until it is freed, which gives the title
// back. It paints through its canvas in Paint, takes the mouse like a graphic control, and tells of what
// changes its look: the window's activation, its title, state or icon, and the desktop's fonts and colours.
class TTitleBar : public TControl {
public:
    explicit TTitleBar(TForm* Form);
    ~TTitleBar() override;

    // Whether the window system lets a program draw a window's title bar (not on every platform plugin).
    static bool Available();

    TForm* Form() const noexcept { return form_; }
    // Valid while Paint runs.
    TCanvas* Canvas() noexcept { return canvas_.get(); }
    // Lays the window out again (after PreferredHeight changed).
    void Relayout();
    // Moves the window with the mouse after a left press at (X, Y) on the bar: the window system moves it
    // when it can, else the window follows the mouse until the button is released.
    void BeginWindowMove(int X, int Y);
    // Whether Form's window is the active window now.
    static bool WindowActive(const TForm& Form);
    // Draws Form's icon (else the application's, else the desktop's default one) Size by Size at (X, Y).
    static void DrawWindowIcon(TCanvas& Canvas, const TForm& Form, int X, int Y, int Size);
    // The height the form gives the bar.
    virtual int PreferredHeight() const { return 18; }

protected:
    // The window was activated or deactivated.
    virtual void ActivationChanged(bool /*Active*/) { Invalidate(); }
    // The window's title, state or icon changed (repaints).
    virtual void WindowChanged() { Invalidate(); }
    // The desktop's fonts, colours or style changed.
    virtual void SystemSettingsChanged() { Invalidate(); }
    void WndProc(TMessage& message) override;

private:
    class Watch;
    friend class Watch;
    TForm* form_;
    std::unique_ptr<TCanvas> canvas_;
    Watch* watch_ = nullptr; // owned by the widget; freed first by the destructor
    bool moving_ = false;
    TPoint pressScreen_{};
    TPoint pressWindow_{};
};
