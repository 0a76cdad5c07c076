// The gradient caption bar: window text, gradient bands, title layout, and the title bar of a frameless
// window that draws it, moves the window and carries its buttons.
#include "controls/GradientCaption.h"
#include "controls/TextFit.h"

#include "platform/core/Exceptions.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/SystemFonts.h"

#include <algorithm>

namespace gcap {

// Builds the text part by part, so a blank goes in only after a visible, non-empty part when a
// later part is visible. Hidden parts add nothing, not even a blank. Example: company "Acme", app
// name "" and caption "Doc", all visible, give "Acme " and then "Doc", which is "Acme Doc".
std::string JoinWindowText(const Part& company, const Part& appName, const Part& caption)
{
    std::string s;
    if (company.visible) {
        s += company.caption;
        if (!company.caption.empty() && (appName.visible || caption.visible))
            s += ' ';
    }
    if (appName.visible) {
        s += appName.caption;
        if (!appName.caption.empty() && caption.visible)
            s += ' ';
    }
    if (caption.visible)
        s += caption.caption;
    return s;
}

// Undoes JoinWindowText by cutting the company part and then the app name part off the front. Each
// cut reaches through the first place the part's caption occurs anywhere in the remaining text,
// not only at its start. Example: "Acme Editor report.txt" with "Acme" and "Editor" becomes
// "Editor report.txt" and then "report.txt". A part that is not found leaves the text as it is.
std::string ReadCaptionPart(const std::string& windowText, const Part& company, const Part& appName)
{
    std::string text = windowText;
    // A part with an empty caption put nothing (and no blank) into the text, so there is nothing to skip.
    for (const Part* part : {&company, &appName}) {
        if (!part->visible || part->caption.empty())
            continue;
        // Searches the text left by the previous part, so the app name is looked for only after
        // the company part.
        const std::size_t at = text.find(part->caption);
        if (at == std::string::npos)
            continue;
        text.erase(0, at + part->caption.size());
        if (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
    }
    return text;
}

// Each band i covers Left + i*d/n up to Left + (i+1)*d/n, so neighbouring bands share an edge and
// together they cover Left..Right with no gaps. Example: 0..100 with 4 bands gives 0-25, 25-50,
// 50-75 and 75-100. When d is smaller than n, some bands are zero wide.
std::vector<Band> GradientBands(int Left, int Right, TColor LeftColor, TColor RightColor, int NumColors)
{
    // Clamped here as well as in SetNumColors, because this function can be called directly.
    const int n = std::clamp(NumColors, 1, 256);
    const int d = Right - Left;
    const int r0 = GetRValue(LeftColor), g0 = GetGValue(LeftColor), b0 = GetBValue(LeftColor);
    const int r1 = GetRValue(RightColor), g1 = GetGValue(RightColor), b1 = GetBValue(RightColor);
    std::vector<Band> bands;
    bands.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Band b;
        b.Left = Left + MulDiv(i, d, n);
        b.Right = Left + MulDiv(i + 1, d, n);
        // Each channel runs from the left colour at i = 0 to the right colour at i = n-1, so the
        // last band is exactly the right colour. Example: red from 0 to 255 over 4 bands gives 0,
        // 85, 170 and 255. With a single band the divisor n-1 would be zero, so that band takes
        // the left colour.
        b.Color = n == 1 ? RGB(r0, g0, b0)
                         : RGB(r0 + MulDiv(i, r1 - r0, n - 1), g0 + MulDiv(i, g1 - g0, n - 1),
                               b0 + MulDiv(i, b1 - b0, n - 1));
        bands.push_back(b);
    }
    return bands;
}

bool GradientOn(TGradEnabled Enabled, bool Active, int ColorBits)
{
    switch (Enabled) {
    case geAlways: return true;
    case geNever: return false;
    case geWhenActive: return Active;
    // At exactly 8 colour bits, an active bar gets the gradient and an inactive bar does not.
    // Above 8 bits both get it.
    case geSmart: return Active ? ColorBits >= 8 : ColorBits > 8;
    }
    // Reached only for a value outside the enum.
    return false;
}

// The company part is dropped first, then the app name; the caption part is always kept. An exact
// fit counts as too wide. Example: widths 50, 60 and 40 in 120 pixels total 150, so the company is
// dropped; 100 then fits, and centring gives an offset of (120-100)/2 = 10. jAuto and jLeft keep
// offset 0, and so does a caption that still does not fit on its own.
TitleLayout LayOutTitle(const std::array<int, 3>& Widths, const std::array<bool, 3>& Visible, int TitleWidth,
                        TTitleJustification Justification)
{
    TitleLayout layout;
    auto width = [&](int i) { return Visible[static_cast<std::size_t>(i)] ? Widths[static_cast<std::size_t>(i)] : 0; };
    int w = width(0) + width(1) + width(2);
    if (w >= TitleWidth) {
        layout.company = false;
        w = width(1) + width(2);
        if (w >= TitleWidth) {
            layout.appName = false;
            w = width(2);
        }
    }
    if (w < TitleWidth) {
        if (Justification == TTitleJustification::jCenter)
            layout.offset = (TitleWidth - w) / 2;
        else if (Justification == TTitleJustification::jRight)
            layout.offset = TitleWidth - w;
    }
    return layout;
}

// Returns sb* flags. With no system menu, no buttons show at all. Minimize and maximize always
// come as a pair when either icon is set, except on dialogs; DrawCaption greys out and Press
// ignores the one whose icon is missing.
unsigned VisibleButtons(TBorderStyle Style, TBorderIcons Icons)
{
    if (Style == bsNone || !(Icons & biSystemMenu))
        return 0;
    if (Style == bsToolWindow || Style == bsSizeToolWin)
        return sbClose;
    unsigned buttons = sbClose;
    if (Style == bsDialog && (Icons & biHelp))
        buttons |= sbHelp;
    // On normal windows the help button shows only when neither minimize nor maximize is asked
    // for, since it would take their place.
    if ((Style == bsSingle || Style == bsSizeable) && (Icons & biHelp) && !(Icons & (biMinimize | biMaximize)))
        buttons |= sbHelp;
    if (Style != bsDialog && (Icons & (biMinimize | biMaximize)))
        buttons |= sbMinimize | sbMaximize;
    return buttons;
}

namespace {

// The buttons from right to left, with the room each takes.
struct ButtonSlot {
    unsigned button;
    int extra;
};
// The order must stay right to left, because TitleRect and ButtonRect both walk it. The extra is a
// 2-pixel gap on the button's right: right of close at the bar's edge, and between minimize and
// help.
constexpr ButtonSlot kSlots[] = {{sbClose, 2}, {sbMaximize, 0}, {sbMinimize, 0}, {sbHelp, 2}};

} // namespace

// Example: a bar from 0 to 300 with close, maximize and minimize, each 20 wide, gives 300 - 22 -
// 20 - 20 = 238. With no room left, the rectangle is still kept 2 pixels wide.
TRect TitleRect(const TRect& Bar, unsigned Buttons, int ButtonWidth)
{
    TRect r = Bar;
    for (const ButtonSlot& slot : kSlots)
        if (Buttons & slot.button)
            r.Right -= ButtonWidth + slot.extra;
    if (r.Right - r.Left <= 0)
        r.Right = r.Left + 2;
    return r;
}

// Walks the slots the same way TitleRect does. Each button is ButtonWidth-2 wide and inset 2
// pixels top and bottom. Example: a bar right edge of 300 and width 20 put close at 280..298 and
// maximize at 260..278. A button not in Buttons gets an empty rectangle.
TRect ButtonRect(const TRect& Bar, unsigned Buttons, unsigned Button, int ButtonWidth)
{
    int x = Bar.Right;
    for (const ButtonSlot& slot : kSlots) {
        if (!(Buttons & slot.button))
            continue;
        if (slot.button == Button) {
            const int right = x - slot.extra;
            return Rect(right - (ButtonWidth - 2), Bar.Top + 2, right, Bar.Bottom - 2);
        }
        x -= ButtonWidth + slot.extra;
    }
    return TRect{};
}

} // namespace gcap

namespace {

// Character height of a font: cell height less internal leading.
int CharHeight(const TFont& font)
{
    // A 1x1 bitmap serves only as a canvas on which the font can be measured.
    TBitmap b(1, 1);
    b.Canvas()->SetFont(font);
    const TTextMetric tm = b.Canvas()->GetTextMetricsWithoutWidest();
    return tm.tmHeight - tm.tmInternalLeading;
}

// The glyph of a title-bar button, in Color, inside R.
void DrawButtonGlyph(TCanvas& c, const TRect& r, unsigned button, bool restore, TColor color)
{
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // s is the side of the glyph's square: the button's shorter side less 6, but never below 3,
    // centred in the button.
    const int s = std::max(std::min(w, h) - 6, 3);
    const int x = r.Left + (w - s) / 2, y = r.Top + (h - s) / 2;
    c.Pen()->SetColor(color);
    c.Pen()->SetWidth(1);
    c.Brush()->SetStyle(bsClear);
    switch (button) {
    case gcap::sbClose:
        // Each diagonal is drawn twice, shifted 1 pixel, so the cross is 2 pixels thick.
        for (int d = 0; d < 2; ++d) {
            c.MoveTo(x + d, y), c.LineTo(x + s + d, y + s);
            c.MoveTo(x + s - 1 + d, y), c.LineTo(x - 1 + d, y + s);
        }
        break;
    case gcap::sbMaximize:
        // Draws two overlapping squares. The front, lower-left square is filled with the button
        // face so it hides the back square's lines, and its second top line gives a thicker title
        // edge.
        if (restore) {
            const int t = s * 2 / 3;
            c.Rectangle(x + s - t, y, x + s, y + t);
            c.Brush()->SetStyle(bsSolid);
            c.Brush()->SetColor(clBtnFace);
            c.Rectangle(x, y + s - t, x + t, y + s);
            c.MoveTo(x, y + s - t + 1), c.LineTo(x + t, y + s - t + 1);
        } else {
            c.Rectangle(x, y, x + s, y + s);
            c.MoveTo(x, y + 1), c.LineTo(x + s, y + 1);
        }
        break;
    case gcap::sbMinimize:
        // Two lines near the bottom make a 2-pixel-thick bar.
        c.MoveTo(x, y + s - 2), c.LineTo(x + s - 2, y + s - 2);
        c.MoveTo(x, y + s - 1), c.LineTo(x + s - 2, y + s - 1);
        break;
    case gcap::sbHelp: c.TextOut(x, y - 2, "?"); break;
    default: break;
    }
    // Leaves a solid brush, so the caller's next fill is not clear.
    c.Brush()->SetStyle(bsSolid);
}

} // namespace

// ---------------------------------------------------------------- the bar

// Paints the caption bar and turns presses into moving the window and into its buttons.
class TCaptionBar : public TTitleBar {
public:
    explicit TCaptionBar(TGradientCaption* caption) : TTitleBar(caption->Form()), caption_(caption) {}
    int PreferredHeight() const override { return caption_->BarHeight(); }
    unsigned Buttons() const
    {
        const TForm* f = caption_->Form();
        return gcap::VisibleButtons(f->BorderStyle(), f->BorderIcons());
    }
    // The button under a press that is not yet released, or 0. pressedInside says whether the
    // pointer is still over it; DrawCaption reads both to draw that button sunken.
    unsigned pressedButton = 0;
    bool pressedInside = false;

protected:
    void Paint() override { caption_->DrawCaption(*Canvas(), ClientRect(), caption_->IsActive()); }
    void ActivationChanged(bool active) override { caption_->ActivationChanged(active); }
    void SystemSettingsChanged() override { caption_->SystemSettingsChanged(); }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TTitleBar::MouseDown(button, shift, x, y);
        if (button != mbLeft)
            return;
        // A double-click on the bar, away from the buttons, toggles maximize, but only when the
        // maximize button is shown and enabled.
        if (shift.Contains(ssDouble)) {
            if (!ButtonAt(x, y) && (Buttons() & gcap::sbMaximize) && (caption_->Form()->BorderIcons() & biMaximize))
                Press(gcap::sbMaximize);
            return;
        }
        // A press on a button only redraws it sunken; a press anywhere else hands the drag to the
        // window move.
        pressedButton = ButtonAt(x, y);
        pressedInside = pressedButton != 0;
        if (pressedButton)
            Invalidate();
        else
            BeginWindowMove(x, y);
    }
    void MouseMove(TShiftState shift, int x, int y) override
    {
        TTitleBar::MouseMove(shift, x, y);
        if (!pressedButton)
            return;
        // Redraws only when the pointer crosses the pressed button's edge, so the sunken look
        // follows the pointer.
        const bool inside = ButtonAt(x, y) == pressedButton;
        if (inside != pressedInside) {
            pressedInside = inside;
            Invalidate();
        }
    }
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TTitleBar::MouseUp(button, shift, x, y);
        // The state is copied and cleared before Press, because Press may close the form. The
        // button acts only when released over the same button it was pressed on.
        const unsigned pressed = pressedButton;
        const bool inside = pressed && ButtonAt(x, y) == pressed;
        pressedButton = 0;
        pressedInside = false;
        Invalidate();
        if (inside)
            Press(pressed);
    }

private:
    unsigned ButtonAt(int x, int y) const
    {
        const unsigned buttons = Buttons();
        const TRect bar = Rect(0, 0, Width(), Height());
        // Checks only the shown buttons, and gets their rectangles from ButtonRect with the same
        // width that DrawCaption uses.
        for (unsigned b : {gcap::sbClose, gcap::sbMaximize, gcap::sbMinimize, gcap::sbHelp})
            if ((buttons & b) && PtInRect(gcap::ButtonRect(bar, buttons, b, caption_->ButtonWidth()), Point(x, y)))
                return b;
        return 0;
    }
    // Help has no action here.
    void Press(unsigned button)
    {
        TForm* form = caption_->Form();
        switch (button) {
        case gcap::sbClose: form->Close(); break;
        case gcap::sbMinimize:
            if (form->BorderIcons() & biMinimize)
                form->SetWindowState(wsMinimized);
            break;
        case gcap::sbMaximize:
            if (form->BorderIcons() & biMaximize)
                form->SetWindowState(form->WindowState() == wsMaximized ? wsNormal : wsMaximized);
            break;
        default: break;
        }
    }

    TGradientCaption* caption_;
};

// ---------------------------------------------------------------- title parts

TCompanyText::TCompanyText(TGradientCaption* AOwner) : owner_(AOwner)
{
    // Every font change redraws the bar.
    font_.OnChange = [this](TObject*) {
        if (owner_)
            owner_->Invalidate();
    };
    // Reads the owner's system caption font, so the owner must have read that font before creating
    // its parts.
    ApplyFontKind();
}

TCompanyText::~TCompanyText() = default;

void TCompanyText::SetCaption(const std::string& Value)
{
    // An unchanged value returns early, so the window text is not set again.
    if (caption_ == Value)
        return;
    caption_ = Value;
    owner_->UpdateWindowText();
}

void TCompanyText::SetVisible(bool Value)
{
    if (visible_ == Value)
        return;
    visible_ = Value;
    owner_->UpdateWindowText();
}

void TCompanyText::SetFont(const TFont& Value)
{
    font_.Assign(Value);
    // An auto-height part keeps its kind and rescales the font it was given; any other kind
    // becomes custom.
    if (fontKind_ == fkAutoHeight)
        ApplyFontKind();
    else
        fontKind_ = fkCustom;
}

void TCompanyText::SetFontKind(TFontKind Value)
{
    fontKind_ = Value;
    ApplyFontKind();
}

void TCompanyText::ApplyFontKind()
{
    const TFont& sys = owner_->SystemCaptionFont();
    switch (fontKind_) {
    case fkCustom: break;
    // Assign would overwrite the part's colour, so the colour is saved and put back. Italic and
    // bold are added on top of the system font's own style.
    case fkSystem:
    case fkSystemI:
    case fkSystemB:
    case fkSystemBI: {
        const TColor color = font_.Color();
        font_.Assign(sys);
        font_.SetColor(color);
        TFontStyles style = sys.Style();
        if (fontKind_ == fkSystemI || fontKind_ == fkSystemBI)
            style |= fsItalic;
        if (fontKind_ == fkSystemB || fontKind_ == fkSystemBI)
            style |= fsBold;
        font_.SetStyle(style);
        break;
    }
    // Shifts Height by the difference between this font's character height and the system font's.
    // If a second measure is still taller than the system font, it shifts once more by what
    // remains.
    case fkAutoHeight: {
        const int sysHeight = CharHeight(sys);
        const int own = CharHeight(font_);
        font_.SetHeight(font_.Height() + own - sysHeight);
        const int again = CharHeight(font_);
        if (sysHeight < again)
            font_.SetHeight(font_.Height() + again - sysHeight);
        break;
    }
    }
}

std::string TCaptionText::Caption() const
{
    TForm* form = owner_->Form();
    // With no form there is no window text to parse.
    if (!form)
        return std::string();
    return gcap::ReadCaptionPart(form->Caption(), owner_->CompanyText()->AsPart(), owner_->AppNameText()->AsPart());
}

// ---------------------------------------------------------------- the component

TGradientCaption::TGradientCaption(TComponent* AOwner) : TComponent(AOwner)
{
    // Throws before any part or bar exists when the owner is not a form.
    form_ = dynamic_cast<TForm*>(AOwner);
    if (!form_)
        throw EInvalidCast("Invalid class typecast");
    // Must come before the parts are made, because their constructors apply their font kind from
    // this font.
    ReadSystemFont();
    company_ = std::make_unique<TCompanyText>(this);
    appName_ = std::make_unique<TAppNameText>(this);
    caption_ = std::make_unique<TCaptionText>(this);
    // Where no title bar is available, bar_ stays null; every bar call then checks for it, and
    // only the window text is kept.
    if (TTitleBar::Available()) {
        bar_ = new TCaptionBar(this);
        bar_->Relayout();
    }
}

TGradientCaption::~TGradientCaption()
{
    // The form's window (and the bar in it) goes first when the form itself is being destroyed.
    const bool formAlive = !(form_->ComponentState() & csDestroying);
    // Reads the document part while the company and app name parts can still be cut off, then
    // leaves the form with only that text as its window text.
    if (formAlive) {
        const std::string document = caption_->Caption();
        delete bar_;
        form_->SetCaption(document);
    }
    // Any later Invalidate skips the bar.
    bar_ = nullptr;
}

TTitleBar* TGradientCaption::Bar() const noexcept { return bar_; }

void TGradientCaption::SetNumColors(int Value)
{
    // Values below 1 are ignored; values above 256 store 256. SetValue redraws only on a change.
    if (Value < 1)
        return;
    SetValue(numColors_, std::min(Value, 256));
}

// The platform's caption font (the member of the same name returns what this reads).
void TGradientCaption::ReadSystemFont() { systemFont_.Assign(::SystemCaptionFont()); }

void TGradientCaption::SystemSettingsChanged()
{
    // The font is read first, because ApplyFontKind reads it. The bar is then relaid out, since
    // BarHeight depends on the fonts.
    ReadSystemFont();
    // Cast to the base type so that all three parts fit in one list.
    for (TCompanyText* part : {static_cast<TCompanyText*>(company_.get()), static_cast<TCompanyText*>(appName_.get()),
                               static_cast<TCompanyText*>(caption_.get())})
        part->ApplyFontKind();
    if (bar_)
        bar_->Relayout();
    Invalidate();
}

void TGradientCaption::UpdateWindowText()
{
    // The caption part's own text goes in (not what the window text reads back as).
    form_->SetCaption(gcap::JoinWindowText(company_->AsPart(), appName_->AsPart(), caption_->AsPart()));
    Invalidate();
}

bool TGradientCaption::IsActive() const
{
    // Until the first activation report, the window itself is asked.
    if (activeKnown_)
        return active_;
    return TTitleBar::WindowActive(*form_);
}

void TGradientCaption::ActivationChanged(bool active)
{
    active_ = active;
    activeKnown_ = true;
    Invalidate();
}

void TGradientCaption::Invalidate()
{
    if (bar_)
        bar_->Invalidate();
}

int TGradientCaption::BarHeight() const
{
    // Uses the tallest character height among the system font and the visible parts' fonts.
    // Example: system 13 and tallest part 15 give 23; ButtonWidth is then 21.
    int h = CharHeight(systemFont_);
    for (const TCompanyText* part :
         {static_cast<const TCompanyText*>(company_.get()), static_cast<const TCompanyText*>(appName_.get()),
          static_cast<const TCompanyText*>(caption_.get())})
        if (part && part->Visible())
            h = std::max(h, CharHeight(*const_cast<TCompanyText*>(part)->Font()));
    return std::max(h + 8, 18);
}

void TGradientCaption::DrawCaption(TCanvas& Canvas, const TRect& Bar, bool Active)
{
    // Draws nothing on a frameless-style form.
    if (form_->BorderStyle() == bsNone)
        return;
    TCanvas& c = Canvas;
    // Turned into plain RGB, because GradientBands splits the colours into channels.
    const TColor system = ColorToRGB(Active ? clActiveCaption : clInactiveCaption);
    const TColor right = ColorToRGB(Active ? colorRightActive_ : colorRightInActive_);
    const TColor left = ColorToRGB(Active ? colorLeftActive_ : colorLeftInActive_);
    const bool gradient = gcap::GradientOn(enabled_, Active, DisplayColorBits());
    const unsigned buttons = bar_ ? bar_->Buttons() : gcap::VisibleButtons(form_->BorderStyle(), form_->BorderIcons());
    const int bw = ButtonWidth();

    c.Brush()->SetStyle(bsSolid);
    // Fills the whole bar first, so the area behind the buttons takes the right colour; the
    // gradient then covers only the title rectangle.
    c.Brush()->SetColor(gradient ? right : system);
    c.FillRect(Bar);
    TRect title = gcap::TitleRect(Bar, buttons, bw);
    if (gradient) {
        for (const gcap::Band& band : gcap::GradientBands(title.Left, title.Right, left, right, numColors_)) {
            c.Brush()->SetColor(band.Color);
            c.FillRect(Rect(band.Left, title.Top, band.Right, title.Bottom));
        }
    } else {
        c.Brush()->SetColor(system);
        c.FillRect(title);
    }

    // The window's icon (else the application's, else the platform's default one).
    if ((form_->BorderIcons() & biSystemMenu) &&
        (form_->BorderStyle() == bsSingle || form_->BorderStyle() == bsSizeable)) {
        title.Left += 1;
        // Icon size is at most 16 pixels and at most the title height less 2; the title's left
        // edge moves past the icon.
        const int size = std::min(16, title.Bottom - title.Top - 2);
        if (size > 0) {
            TTitleBar::DrawWindowIcon(c, *form_, title.Left + 1, title.Top + (title.Bottom - title.Top - size) / 2,
                                      size);
            title.Left += size + 1;
        }
    }

    // The buttons, right to left.
    const bool maximized = form_->WindowState() == wsMaximized;
    const bool minimized = form_->WindowState() == wsMinimized;
    for (unsigned b : {gcap::sbClose, gcap::sbMaximize, gcap::sbMinimize, gcap::sbHelp}) {
        if (!(buttons & b))
            continue;
        TRect r = gcap::ButtonRect(Bar, buttons, b, bw);
        // Drawn sunken only while the pointer is still over the pressed button.
        const bool pressed = bar_ && bar_->pressedButton == b && bar_->pressedInside;
        c.Brush()->SetColor(clBtnFace);
        c.FillRect(r);
        TRect edge = r;
        c.DrawEdge(edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        // Close and help are always enabled. Minimize and maximize, shown as a pair, grey out when
        // their own border icon is missing.
        const bool enabled = b == gcap::sbMaximize   ? (form_->BorderIcons() & biMaximize) != 0
                             : b == gcap::sbMinimize ? (form_->BorderIcons() & biMinimize) != 0
                                                     : true;
        // The glyph shifts 1 pixel when pressed, matching the sunken edge.
        if (pressed)
            OffsetRect(r, 1, 1);
        const bool restore = (b == gcap::sbMaximize && maximized) || (b == gcap::sbMinimize && minimized);
        // A minimized window's minimize button shows the restore glyph, drawn as the maximize
        // glyph in its restore form.
        DrawButtonGlyph(c, r, restore && b == gcap::sbMinimize ? gcap::sbMaximize : b, restore,
                        enabled ? clBtnText : clBtnShadow);
    }

    if (OnDrawCaption) {
        c.Font()->Assign(systemFont_);
        // The handler gets the title rectangle by reference, after the icon. Any change it makes
        // moves where the parts' text is laid out below.
        OnDrawCaption(this, c, title);
    }

    // The parts that fit, from the left.
    TCompanyText* parts[3] = {company_.get(), appName_.get(), caption_.get()};
    std::array<int, 3> widths{};
    std::array<bool, 3> visible{};
    std::array<std::string, 3> texts;
    texts[0] = company_->Caption();
    texts[1] = appName_->Caption();
    // Re-reads the caption part from the window text, so text set on the form directly is shown.
    caption_->Refresh();
    texts[2] = caption_->AsPart().caption;
    for (int i = 0; i < 3; ++i) {
        c.Font()->Assign(*parts[i]->Font());
        // The 3 added pixels match the gap put before each drawn part below.
        widths[static_cast<std::size_t>(i)] = c.TextWidth(texts[static_cast<std::size_t>(i)]) + 3;
        visible[static_cast<std::size_t>(i)] = parts[i]->Visible();
    }
    const int titleWidth = title.Right - title.Left;
    const gcap::TitleLayout layout = gcap::LayOutTitle(widths, visible, titleWidth, justification_);
    title.Left += layout.offset;
    const bool drawn[3] = {layout.company, layout.appName, true};
    c.SetBkMode(TRANSPARENT);
    c.Brush()->SetStyle(bsClear);
    for (int i = 0; i < 3; ++i) {
        const std::string& text = texts[static_cast<std::size_t>(i)];
        // An empty company or app name part is skipped along with its gap; the caption part keeps
        // its gap even when empty.
        if (!drawn[i] || !parts[i]->Visible() || (i < 2 && text.empty()))
            continue;
        title.Left += 3;
        c.Font()->Assign(*parts[i]->Font());
        c.Font()->SetColor(Active ? parts[i]->ColorActive() : parts[i]->ColorInactive());
        // FitWithEllipsis fits the text to the room left, never less than zero.
        const std::string shown = FitWithEllipsis(c, text, std::max(title.Right - title.Left, 0));
        // Centres the text vertically in the title rectangle.
        const int y = title.Top + (title.Bottom - title.Top - c.TextHeight(shown)) / 2;
        c.TextRect(title, title.Left, y, shown);
        // The next part starts where this one ended.
        title.Left += c.TextWidth(shown);
    }
    c.Brush()->SetStyle(bsSolid);
}

// ---------------------------------------------------------------- form descriptions

namespace {

// Registers five properties under the part's prefix, for example "CompanyText.Caption". The member
// pointer picks which part each setter reaches.
template <class P>
void PartProperties(TClassBuilder<TGradientCaption>& b, const std::string& name, P* (TGradientCaption::*part)())
{
    auto fontKind = [](const TFormValue& v) {
        return v.AsEnum<TFontKind>({{"fkCustom", fkCustom},
                                    {"fkSystem", fkSystem},
                                    {"fkSystemI", fkSystemI},
                                    {"fkSystemB", fkSystemB},
                                    {"fkSystemBI", fkSystemBI},
                                    {"fkAutoHeight", fkAutoHeight}});
    };
    b.Property(name + ".Caption",
               [part](TGradientCaption& g, const TFormValue& v) { (g.*part)()->SetCaption(v.AsString()); })
        .Property(name + ".ColorActive",
                  [part](TGradientCaption& g, const TFormValue& v) { (g.*part)()->SetColorActive(v.AsColor()); })
        .Property(name + ".ColorInactive",
                  [part](TGradientCaption& g, const TFormValue& v) { (g.*part)()->SetColorInactive(v.AsColor()); })
        .Property(name + ".FontKind",
                  [part, fontKind](TGradientCaption& g, const TFormValue& v) { (g.*part)()->SetFontKind(fontKind(v)); })
        .Property(name + ".Visible",
                  [part](TGradientCaption& g, const TFormValue& v) { (g.*part)()->SetVisible(v.AsBoolean()); });
}

} // namespace

void RegisterGradientCaption()
{
    // Registering a second time does nothing.
    if (TClassRegistry::Instance().Find("TGradientCaption"))
        return;
    auto b = RegisterComponentClass<TGradientCaption>("TGradientCaption", "TComponent");
    PartProperties(b, "CompanyText", &TGradientCaption::CompanyText);
    PartProperties(b, "AppNameText", &TGradientCaption::AppNameText);
    PartProperties(b, "CaptionText", &TGradientCaption::CaptionText);
    b.Property("ColorLeftActive", [](TGradientCaption& g, const TFormValue& v) { g.SetColorLeftActive(v.AsColor()); })
        .Property("ColorLeftInActive",
                  [](TGradientCaption& g, const TFormValue& v) { g.SetColorLeftInActive(v.AsColor()); })
        .Property("ColorRightActive",
                  [](TGradientCaption& g, const TFormValue& v) { g.SetColorRightActive(v.AsColor()); })
        .Property("ColorRightInActive",
                  [](TGradientCaption& g, const TFormValue& v) { g.SetColorRightInActive(v.AsColor()); })
        .Property("Enabled",
                  [](TGradientCaption& g, const TFormValue& v) {
                      g.SetEnabled(v.AsEnum<TGradEnabled>({{"geAlways", geAlways},
                                                           {"geNever", geNever},
                                                           {"geWhenActive", geWhenActive},
                                                           {"geSmart", geSmart}}));
                  })
        .Property("Justification",
                  [](TGradientCaption& g, const TFormValue& v) {
                      g.SetJustification(v.AsEnum<TTitleJustification>({{"jAuto", TTitleJustification::jAuto},
                                                                        {"jLeft", TTitleJustification::jLeft},
                                                                        {"jCenter", TTitleJustification::jCenter},
                                                                        {"jRight", TTitleJustification::jRight}}));
                  })
        .Property("NumColors", [](TGradientCaption& g, const TFormValue& v) { g.SetNumColors(v.AsInteger()); });
}
