// A caption bar for a form: the title drawn as three parts (company, application name, document), each in
// its own font and colours, on a colour gradient; the form's window text is kept equal to the visible parts.
//
// The window system draws its own title bars and paints nothing inside them, so the bar is the platform's
// title bar of our own (`TTitleBar`) on a frameless window: it moves the window, the form sizes it by its
// frame (sizeable borders only), and it has its minimize, maximize/restore and close buttons. Where the platform gives windows no frames to replace
// (windowing systems other than X11, Wayland, Windows and macOS, where windows are not moved by the user),
// the window keeps the platform's arrangement and only the window text is kept.
#pragma once

#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/TitleBar.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TGradientCaption;

enum TFontKind { fkCustom, fkSystem, fkSystemI, fkSystemB, fkSystemBI, fkAutoHeight };
enum TGradEnabled { geAlways, geNever, geWhenActive, geSmart };
// Where the title sits on the bar.
enum class TTitleJustification { jAuto, jLeft, jCenter, jRight };

using TOnDrawCaption = std::function<void(TObject* Sender, TCanvas& Canvas, TRect& R)>;

namespace gcap {

// A title part as the text and layout rules see it.
struct Part {
    std::string caption;
    bool visible = true;
};

// The window text: the visible parts joined, one blank after a visible non-empty part that a visible
// part follows.
std::string JoinWindowText(const Part& company, const Part& appName, const Part& caption);
// The caption part read back from a window text: past the first occurrence of each visible part before
// it (and one blank after it).
std::string ReadCaptionPart(const std::string& windowText, const Part& company, const Part& appName);

// One band of the gradient: x from Left to Right (exclusive), in one colour.
struct Band {
    int Left = 0;
    int Right = 0;
    TColor Color = clBlack;
};
// NumColors bands over x = Left..Right, from the left to the right colour (both plain RGB).
std::vector<Band> GradientBands(int Left, int Right, TColor LeftColor, TColor RightColor, int NumColors);
// Whether the gradient is drawn.
bool GradientOn(TGradEnabled Enabled, bool Active, int ColorBits);

// Where the title goes: which of the company and application parts are drawn and how far the title's left
// edge moves. Widths are the parts' measured widths plus 3; invisible parts count nothing.
struct TitleLayout {
    bool company = true;
    bool appName = true;
    int offset = 0;
};
TitleLayout LayOutTitle(const std::array<int, 3>& Widths, const std::array<bool, 3>& Visible, int TitleWidth,
                        TTitleJustification Justification);

// The title bar's buttons.
enum : unsigned { sbClose = 1, sbMinimize = 2, sbMaximize = 4, sbHelp = 8 };
// The buttons the bar shows for a form of that border style and those border icons.
unsigned VisibleButtons(TBorderStyle Style, TBorderIcons Icons);
// The title's room in a bar: the bar less the buttons (button width ButtonWidth); at least 2 pixels wide.
TRect TitleRect(const TRect& Bar, unsigned Buttons, int ButtonWidth);
// A button's rectangle in the bar (right to left: close, maximize, minimize, help), or empty when not shown.
TRect ButtonRect(const TRect& Bar, unsigned Buttons, unsigned Button, int ButtonWidth);

} // namespace gcap

// One part of the title.
class TCompanyText : public TObject {
public:
    explicit TCompanyText(TGradientCaption* AOwner);
    ~TCompanyText() override;

    virtual std::string Caption() const { return caption_; }
    virtual void SetCaption(const std::string& Value);
    TColor ColorActive() const noexcept { return colorActive_; }
    void SetColorActive(TColor Value) { colorActive_ = Value; }
    TColor ColorInactive() const noexcept { return colorInactive_; }
    void SetColorInactive(TColor Value) { colorInactive_ = Value; }
    TFont* Font() noexcept { return &font_; }
    // Takes the font; unless FontKind is fkAutoHeight (which then adjusts the height), FontKind becomes fkCustom.
    void SetFont(const TFont& Value);
    TFontKind FontKind() const noexcept { return fontKind_; }
    void SetFontKind(TFontKind Value);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool Value);

    // Derives the font from the system caption font by FontKind again.
    void ApplyFontKind();
    gcap::Part AsPart() const { return {caption_, visible_}; }

protected:
    TGradientCaption* owner_;
    std::string caption_;

private:
    TColor colorActive_ = clCaptionText;
    TColor colorInactive_ = clInactiveCaptionText;
    TFont font_;
    TFontKind fontKind_ = fkSystem;
    bool visible_ = true;
};

class TAppNameText : public TCompanyText {
public:
    using TCompanyText::TCompanyText;
};

// The document part: reading it parses the form's window text, so it follows a text set directly too.
class TCaptionText : public TCompanyText {
public:
    using TCompanyText::TCompanyText;
    std::string Caption() const override;
    // Takes the text read from the window text as the stored one (the bar does so when it paints).
    void Refresh() { caption_ = Caption(); }
};

class TGradientCaption : public TComponent {
public:
    // The owner must be a form (else EInvalidCast).
    explicit TGradientCaption(TComponent* AOwner);
    ~TGradientCaption() override;

    TCompanyText* CompanyText() noexcept { return company_.get(); }
    TAppNameText* AppNameText() noexcept { return appName_.get(); }
    TCaptionText* CaptionText() noexcept { return caption_.get(); }

    TColor ColorLeftActive() const noexcept { return colorLeftActive_; }
    void SetColorLeftActive(TColor Value) { SetValue(colorLeftActive_, Value); }
    TColor ColorLeftInActive() const noexcept { return colorLeftInActive_; }
    void SetColorLeftInActive(TColor Value) { SetValue(colorLeftInActive_, Value); }
    TColor ColorRightActive() const noexcept { return colorRightActive_; }
    void SetColorRightActive(TColor Value) { SetValue(colorRightActive_, Value); }
    TColor ColorRightInActive() const noexcept { return colorRightInActive_; }
    void SetColorRightInActive(TColor Value) { SetValue(colorRightInActive_, Value); }
    TGradEnabled Enabled() const noexcept { return enabled_; }
    void SetEnabled(TGradEnabled Value) { SetValue(enabled_, Value); }
    TTitleJustification Justification() const noexcept { return justification_; }
    void SetJustification(TTitleJustification Value) { SetValue(justification_, Value); }
    int NumColors() const noexcept { return numColors_; }
    // 1 to 256; below 1 is ignored, above 256 stores 256.
    void SetNumColors(int Value);
    TOnDrawCaption OnDrawCaption;

    TForm* Form() const noexcept { return form_; }
    const TFont& SystemCaptionFont() const noexcept { return systemFont_; }
    // Re-reads the system caption font and re-applies every part's FontKind.
    void SystemSettingsChanged();
    // Sets the form's window text from the visible parts.
    void UpdateWindowText();
    // The last activation the window reported, or (before any) whether it is the active window.
    bool IsActive() const;
    // The bar's widget, or nullptr where the window keeps the platform's title bar.
    TTitleBar* Bar() const noexcept;
    // The bar's height: the caption font's line height plus room, at least 18 pixels.
    int BarHeight() const;
    int ButtonWidth() const { return BarHeight() - 2; }
    // Paints the bar (Bar: its rectangle on Canvas) as it shows for Active.
    void DrawCaption(TCanvas& Canvas, const TRect& Bar, bool Active);
    // Redraws the bar.
    void Invalidate();

private:
    friend class TCompanyText;
    friend class TCaptionBar;
    template <class T>
    void SetValue(T& field, T value)
    {
        if (field != value) {
            field = value;
            Invalidate();
        }
    }
    void ReadSystemFont();
    void ActivationChanged(bool active);

    TForm* form_ = nullptr;
    TFont systemFont_;
    std::unique_ptr<TCompanyText> company_;
    std::unique_ptr<TAppNameText> appName_;
    std::unique_ptr<TCaptionText> caption_;
    TColor colorLeftActive_ = clBlack;
    TColor colorLeftInActive_ = clBlack;
    TColor colorRightActive_ = clActiveCaption;
    TColor colorRightInActive_ = clInactiveCaption;
    TGradEnabled enabled_ = geSmart;
    TTitleJustification justification_ = TTitleJustification::jAuto;
    int numColors_ = 64;
    bool active_ = true;
    bool activeKnown_ = false;
    class TCaptionBar* bar_ = nullptr;
};

// Registers TGradientCaption with the form reader (once).
void RegisterGradientCaption();
