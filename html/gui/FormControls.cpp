// The form-control kinds on the platform's controls: set-up, reset, pairs, sizes and printed pictures.
#include "html/gui/FormControls.h"

#include <algorithm>
#include <climits>

#include "html/HtmlParse.h"
#include "html/gui/DocHost.h"
#include "html/gui/HtmlDraw.h"
#include "html/gui/MyFont.h"
#include "platform/core/PasString.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Regions.h"

namespace {

// Page numbers that become counts (rows, columns, characters) stay within this.
constexpr int MaxCount = 4096;

// Sizes are worked out in long long and passed through ClampObjectSize before they become int
// bounds, so a product such as a character width times a count of 4096 is narrowed in one place.
int Saturated(long long V) noexcept { return ClampObjectSize(V); }

// Callers treat a null result as the attribute being absent.
const TAttribute* Attr(const TAttributeList& Attributes, Symb Which) { return Attributes.Find(Which); }

// The leading decimal number of Text (blanks first allowed); false when there is none.
bool LeadingNumber(std::string_view Text, long long& V)
{
    // Only spaces are skipped, not tabs. One sign may follow them. For example, " -12ab" gives V =
    // -12 and true, while "-" or "x" gives false with V = 0.
    std::size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    bool neg = false;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+'))
        neg = Text[i++] == '-';
    const std::size_t start = i;
    V = 0;
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
        // Each step is capped at INT_MAX, and V * 10 with V at most INT_MAX fits in long long. So
        // a long run of digits ends at INT_MAX without overflowing.
        V = std::min<long long>(V * 10 + (Text[i] - '0'), INT_MAX);
        ++i;
    }
    // No digit after the optional sign means there is no number.
    if (i == start)
        return false;
    if (neg)
        V = -V;
    return true;
}

// A whole decimal number (blanks around allowed).
bool WholeNumber(std::string_view Text, long long& V)
{
    // After trimming, LeadingNumber must succeed before t[0] is read, so an empty or blank text
    // returns false without indexing. Examples: "25" is whole; "25, 1" stops at the comma and is
    // not.
    const std::string t = Trim(Text);
    if (!LeadingNumber(t, V))
        return false;
    // LeadingNumber does not report where it stopped, so the sign and digits are scanned again and
    // the scan must reach the end of t.
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    return i == t.size();
}

// Returns null when the document has no host; SetUp then leaves the control without a parent.
TWinControl* PaintPanelOf(TSectionList& Document)
{
    THtmlDocumentHost* host = THtmlDocumentHost::Of(&Document);
    return host ? host->PaintPanel : nullptr;
}

// Text with its top left at (X, Y), clipped to Clip, on a clear background. A printed page draws its
// own text on the baseline: the alignment is top-left for this text alone.
void TextClipped(TCanvas& Canvas, const TRect& Clip, int X, int Y, std::string_view Text)
{
    // The clear brush keeps the text from painting its own background over the frame that
    // PaintForPrint drew just before. The previous text alignment is restored afterwards.
    Canvas.Brush()->SetStyle(bsClear);
    const unsigned align = Canvas.SetTextAlign(TA_TOP | TA_LEFT);
    Canvas.TextRect(Clip, X, Y, Text);
    Canvas.SetTextAlign(align);
}

} // namespace

// Starts hidden, white and not taking its parent's colour or font, with a single border and no
// outer bevel.
ThvPanel::ThvPanel(TComponent* AOwner) : TPanel(AOwner)
{
    SetBevelOuter(bvNone);
    SetBorderStyle(bsSingle);
    SetParentColor(false);
    SetColor(clWhite);
    SetParentFont(false);
    SetVisible(false);
}

// ---------------------------------------------------------------------------------------------

TWindowedFormControlObj::TWindowedFormControlObj(TSectionList& ADocument, int APos, const TAttributeList& Attributes,
                                                 TFormControlKind AKind)
    : TFormControlObj(&ADocument, APos, Attributes, AKind)
{}

// The window goes with the object.
TWindowedFormControlObj::~TWindowedFormControlObj() { ReleaseWindow(); }

// The four handlers capture this object. They are cleared before the window is released, so none
// of them can run through it afterwards. Setting TheControl to null makes a second call a no-op:
// the combo constructor releases the list box window and the destructor calls this again.
void TWindowedFormControlObj::ReleaseWindow()
{
    if (TheControl) {
        TheControl->OnEnter = nullptr;
        TheControl->OnExit = nullptr;
        TheControl->OnClick = nullptr;
        TheControl->OnKeyPress = nullptr;
        // The window may be the sender of the event that is freeing this control.
        ReleaseControl(TheControl);
        TheControl = nullptr;
    }
}

void TWindowedFormControlObj::SetUp(TWinControl* Control, bool ClickNotifies)
{
    // Every kind reads and sizes its window through TheControl from here on.
    TheControl = Control;
    if (TWinControl* panel = PaintPanelOf(*Document))
        Control->SetParent(panel);
    // The window starts above the top edge until a paint places it.
    Control->SetTop(-400);
    Control->OnEnter = [this](TObject*) { FormControlEnter(); };
    Control->OnExit = [this](TObject*) { FormControlExit(); };
    // Buttons and radio buttons pass false: a button installs its own OnClick, and a radio
    // button's clicks arrive on the inner button rather than on this panel.
    if (ClickNotifies)
        Control->OnClick = [this](TObject*) {
            if (!FRestoring)
                NotifyClick();
        };
}

// The window moves off the left edge but stays shown. ShowControls uses this instead of Hide while
// the focus is inside one of the document's controls.
void TWindowedFormControlObj::ParkOutOfSight()
{
    if (TheControl) {
        TheControl->SetLeft(-4000);
        TheControl->Show();
    }
}

void TWindowedFormControlObj::FontFrom(const TProperties* Props)
{
    // Without style properties, or without a window, the control keeps the font it has.
    if (!Props || !TheControl)
        return;
    auto font = MakeMyFont(Props->GetFont());
    // Parent font is switched off first, so the assigned font is not replaced by the parent's.
    TheControl->SetParentFont(false);
    TheControl->Font()->Assign(*font);
}

// Leaves the canvas holding the control's font. The SizeControl methods measure text widths right
// after with that font, and use the returned height of "A" as one line.
int TWindowedFormControlObj::SelectWindowFont(TCanvas& Canvas)
{
    Canvas.Font()->Assign(*TheControl->Font());
    return Canvas.TextHeight("A");
}

// ---------------------------------------------------------------------------------------------
// Edit fields

TEditFormControlObj::TEditFormControlObj(TSectionList& ADocument, int APos, const TAttributeList& Attributes,
                                         const TProperties* Props, const std::string& Typ)
    : TWindowedFormControlObj(ADocument, APos, Attributes, TFormControlKind::Edit)
{
    // Examples: "30" gives 30, and "5000" gives 4096. "25, 1" has its comma at 2 and blank at 3,
    // so "25" is taken. If the head is not a positive number, 20 is used. A text with neither a
    // blank nor a comma, or with only one of them, leaves EditSize as it was.
    if (const TAttribute* a = Attr(Attributes, Symb::SizeAttr)) {
        long long v = 0;
        if (WholeNumber(a->Text, v) && v >= 1) {
            EditSize = static_cast<int>(std::min<long long>(v, MaxCount));
        } else {
            const std::size_t blank = a->Text.find(' '), comma = a->Text.find(',');
            if (blank != std::string::npos && comma != std::string::npos) {
                // "25, 1": the number before the earlier of the two.
                const std::string head = a->Text.substr(0, std::min(blank, comma));
                EditSize = WholeNumber(head, v) && v >= 1 ? static_cast<int>(std::min<long long>(v, MaxCount)) : 20;
            }
        }
    }
    auto* edit = new TEdit(nullptr);
    SetUp(edit);
    // A first size; SizeControl sets the real one at layout.
    edit->SetBounds(edit->Left(), edit->Top(), 120, 20);
    FontFrom(Props);
    // Value is the initial text, and RestoreInitial puts it back.
    edit->SetTextProp(Value);
    // The attribute's numeric value is used, not its text.
    if (const TAttribute* a = Attr(Attributes, Symb::MaxLengthAttr); a && a->Value > 0)
        edit->SetMaxLength(a->Value); // 0 or less: no limit
    Password = Typ == "password";
    if (Password)
        edit->SetPasswordChar('*');
    // Each key goes to the form together with this control.
    edit->OnKeyPress = [this](TObject*, char& Key) { MyForm->ControlKeyPress(*this, Key); };
}

void TEditFormControlObj::RestoreInitial() { Edit().SetTextProp(Value); }

bool TEditFormControlObj::SubmissionPair(int Index, std::string& S)
{
    // Only index 0 gives a pair; false for any other index ends the pairs of this control.
    if (Index != 0)
        return false;
    // Name and text are joined as they stand, without encoding.
    S = Name + "=" + Edit().Text();
    return true;
}

void TEditFormControlObj::SizeControl(TCanvas& Canvas)
{
    SelectWindowFont(Canvas);
    // The style height only ever enlarges the edit; the window's own height is the least it gets.
    const int h = std::max(TheControl->Height(), StyleHeight);
    // A style width under 10 is ignored. Otherwise the width is the "A" width times EditSize plus
    // 5: a 7-pixel "A" and a size of 20 give 145.
    const int w =
        StyleWidth >= 10 ? StyleWidth : Saturated(static_cast<long long>(Canvas.TextWidth("A")) * EditSize + 5);
    TheControl->SetBounds(TheControl->Left(), TheControl->Top(), w, h);
}

void TEditFormControlObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    // The text is inset 4 pixels and centred vertically. A 20-pixel field with 14-pixel text
    // starts it at Y + 3.
    const int w = TheControl->Width(), h = TheControl->Height();
    DrawFormControlRect(Canvas, X, Y, X + w, Y + h, false);
    Canvas.Font()->Assign(*TheControl->Font());
    // A password never prints: one "*" per character.
    const std::string text = Password ? std::string(Edit().Text().size(), '*') : Edit().Text();
    const int fh = Canvas.TextHeight("A");
    TextClipped(Canvas, Rect(X + 4, Y, X + w - 8, Y + h), X + 4, Y + (h - fh) / 2, text);
}

// ---------------------------------------------------------------------------------------------
// Buttons

TButtonFormControlObj::TButtonFormControlObj(TSectionList& ADocument, int APos, const TAttributeList& Attributes,
                                             const TProperties* Props, const std::string& Typ)
    : TWindowedFormControlObj(ADocument, APos, Attributes, TFormControlKind::Button)
{
    // ButtonKind: 0 submits, 1 resets, 2 only notifies. An empty VALUE takes the default caption
    // of its kind.
    if (Typ == "submit") {
        ButtonKind = 0;
        if (Value.empty())
            Value = "Submit";
    } else if (Typ == "reset") {
        ButtonKind = 1;
        if (Value.empty())
            Value = "Reset";
    } else {
        ButtonKind = 2;
        if (Value.empty())
            Value = "Button";
    }
    auto* button = new TButton(nullptr);
    SetUp(button, false);
    FontFrom(Props);
    button->SetCaption(Value);
    button->OnClick = [this](TObject*) { ButtonClick(); };
}

void TButtonFormControlObj::ButtonClick()
{
    // The document pointer is taken into a local before NotifyClick, so the check after it reads
    // no member of this object, which may be freed by then.
    TSectionList* doc = Document;
    const uint32_t clears = doc->ClearCount;
    NotifyClick();
    if (doc->ClearCount != clears)
        return; // the host cleared or reloaded the document: this control is gone
    // An unnamed submit button adds no pair of its own to the submission.
    if (ButtonKind == 1)
        MyForm->ResetAll();
    else if (ButtonKind == 0)
        MyForm->Submit(Name.empty() ? std::string() : Name + "=" + Value);
}

void TButtonFormControlObj::SizeControl(TCanvas& Canvas)
{
    const int ha = SelectWindowFont(Canvas);
    // Text taller than the style height gets 8 pixels of padding. For example, 14-pixel text with
    // no larger style height gives 22; a style height of 30 with that text gives 30.
    const int h = ha > StyleHeight ? ha + 8 : StyleHeight;
    const int w = StyleWidth >= 10 ? StyleWidth : Saturated(static_cast<long long>(Canvas.TextWidth(Value)) + 20);
    TheControl->SetBounds(TheControl->Left(), TheControl->Top(), w, Saturated(h));
}

void TButtonFormControlObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    const int w = TheControl->Width(), h = TheControl->Height();
    // The only kind that passes true to DrawFormControlRect. The caption is centred in both
    // directions and clipped to the whole button.
    DrawFormControlRect(Canvas, X, Y, X + w, Y + h, true);
    Canvas.Font()->Assign(*TheControl->Font());
    const int ha = Canvas.TextHeight("A");
    const int tw = Canvas.TextWidth(Value);
    TextClipped(Canvas, Rect(X, Y, X + w, Y + h), X + w / 2 - tw / 2, Y + (h - ha) / 2, Value);
}

// ---------------------------------------------------------------------------------------------
// Check boxes

TCheckBoxFormControlObj::TCheckBoxFormControlObj(TSectionList& ADocument, int APos, const TAttributeList& Attributes)
    : TWindowedFormControlObj(ADocument, APos, Attributes, TFormControlKind::CheckBox)
{
    // A checked box with no VALUE submits "on".
    if (Value.empty())
        Value = "on";
    Align = ABaseline;
    // IsChecked is the state from the CHECKED attribute, which RestoreInitial brings back; the
    // window holds the current state.
    IsChecked = Attr(Attributes, Symb::CheckedAttr) != nullptr;
    auto* box = new TCheckBox(nullptr);
    box->SetChecked(IsChecked);
    SetUp(box);
    box->SetBounds(box->Left(), box->Top(), 13, 13);
}

void TCheckBoxFormControlObj::RestoreInitial()
{
    // The state changes while a TRestoring guard is held; the click handlers set up here return
    // early while FRestoring is set.
    TRestoring quiet(*this);
    Box().SetChecked(IsChecked);
}

bool TCheckBoxFormControlObj::SubmissionPair(int Index, std::string& S)
{
    if (Index != 0)
        return false;
    // When the box is unchecked, S is left as the caller passed it, and true is still returned.
    if (Box().Checked())
        S = Name + "=" + Value;
    return true;
}

void TCheckBoxFormControlObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    const int w = TheControl->Width(), h = TheControl->Height();
    DrawFormControlRect(Canvas, X, Y, X + w, Y + h, false);
    if (Box().Checked()) {
        // The tick runs from (X+3, m) down to (X+5, m+2) and up to (X+9, m-2). For the 13-pixel
        // box, m is Y + 6. The pen colour is put back afterwards.
        const int m = Y + h / 2;
        const TColor pen = Canvas.Pen()->Color();
        Canvas.Pen()->SetColor(clBlack);
        Canvas.MoveTo(X + 3, m);
        Canvas.LineTo(X + 5, m + 2);
        Canvas.LineTo(X + 9, m - 2);
        Canvas.Pen()->SetColor(pen);
    }
}

// ---------------------------------------------------------------------------------------------
// Radio buttons

TRadioButtonFormControlObj::TRadioButtonFormControlObj(TSectionList& ADocument, int APos,
                                                       const TAttributeList& Attributes, TCellBasic* AOwnerCell)
    : TWindowedFormControlObj(ADocument, APos, Attributes, TFormControlKind::RadioButton), OwnerCell(AOwnerCell)
{
    Align = ABaseline;
    IsChecked = Attr(Attributes, Symb::CheckedAttr) != nullptr;
    // TheControl is this borderless panel, which is what painting places and recolours. The radio
    // button inside it is the control the user clicks.
    auto* panel = new TPanel(nullptr);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetParentColor(false);
    SetUp(panel, false);
    panel->SetBounds(panel->Left(), panel->Top(), 13, 14);
    RadioButton = new TRadioButton(nullptr);
    // Groups are the form's business, by name: the toolkit must not group by parent.
    RadioButton->SetAutoExclusive(false);
    RadioButton->SetParent(panel);
    RadioButton->SetBounds(0, 0, 13, 14);
    RadioButton->SetChecked(IsChecked);
    // Focus goes to the inner button, so it needs its own enter and exit handlers besides the ones
    // SetUp put on the panel.
    RadioButton->OnEnter = [this](TObject*) { FormControlEnter(); };
    RadioButton->OnExit = [this](TObject*) { FormControlExit(); };
    RadioButton->OnClick = [this](TObject*) { RadioClick(); };
}

void TRadioButtonFormControlObj::RadioClick()
{
    if (FRestoring)
        return;
    // The other buttons of the group are unchecked before the click is reported, so a listener
    // sees only this one checked.
    MyForm->UncheckRadioGroup(*this);
    NotifyClick();
}

// The current state comes from the inner button; IsChecked stays the initial state.
bool TRadioButtonFormControlObj::Checked() const { return RadioButton->Checked(); }
void TRadioButtonFormControlObj::SetChecked(bool On) { RadioButton->SetChecked(On); }
void TRadioButtonFormControlObj::RestoreInitial()
{
    TRestoring quiet(*this);
    RadioButton->SetChecked(IsChecked);
}

bool TRadioButtonFormControlObj::SubmissionPair(int Index, std::string& S)
{
    if (Index != 0)
        return false;
    if (Checked())
        S = Name + "=" + Value;
    return true;
}

void TRadioButtonFormControlObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    // The pen and brush are saved here and restored at the end, so the printed page's own drawing
    // is unaffected.
    const TColor pen = Canvas.Pen()->Color(), brush = Canvas.Brush()->Color();
    const int penWidth = Canvas.Pen()->Width();
    const TBrushStyle brushStyle = Canvas.Brush()->Style();
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(clWhite);
    // A monochrome device gets a plain black ring. Otherwise a 2-pixel shadow ring is drawn, and
    // its lower-right half is drawn again in silver.
    if (Canvas.Monochrome()) {
        Canvas.Pen()->SetColor(clBlack);
        Canvas.Pen()->SetWidth(1);
        Canvas.Ellipse(X, Y, X + 14, Y + 14);
    } else {
        Canvas.Pen()->SetWidth(2);
        Canvas.Pen()->SetColor(clBtnShadow);
        Canvas.Ellipse(X, Y, X + 14, Y + 14);
        // The lower-right half in silver.
        const TPoint half[] = {Point(X + 14, Y - 1), Point(X + 15, Y + 15), Point(X - 1, Y + 15)};
        const int saved = Canvas.SaveDC();
        const TPoint origin = Canvas.ViewportOrg();
        // A clip region is in device coordinates, so the triangle's points are shifted by the
        // viewport origin. SaveDC and RestoreDC remove the clip again.
        TPoint device[3];
        for (int i = 0; i < 3; ++i)
            device[i] = Point(half[i].X + origin.X, half[i].Y + origin.Y);
        const TRegion region = TRegion::FromPolygon(device, 3);
        Canvas.SelectClipRgn(&region);
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.Pen()->SetColor(clSilver);
        Canvas.Ellipse(X, Y, X + 14, Y + 14);
        Canvas.RestoreDC(saved);
    }
    // A checked button gets a 4 by 4 black dot in the middle of the 14-pixel ring.
    if (Checked()) {
        Canvas.Pen()->SetWidth(1);
        Canvas.Pen()->SetColor(clBlack);
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(clBlack);
        Canvas.Ellipse(X + 5, Y + 5, X + 9, Y + 9);
    }
    Canvas.Pen()->SetColor(pen);
    Canvas.Pen()->SetWidth(penWidth);
    Canvas.Brush()->SetColor(brush);
    Canvas.Brush()->SetStyle(brushStyle);
}

// ---------------------------------------------------------------------------------------------
// List boxes and drop-down lists

TListBoxFormControlObj::TListBoxFormControlObj(TSectionList& ADocument, int APos, const TAttributeList& Attributes,
                                               const TProperties* Props)
    : TWindowedFormControlObj(ADocument, APos, Attributes, TFormControlKind::ListBox)
{
    // Without a usable SIZE attribute, ListSize keeps its initial value, and SizeControl fills it
    // in when it is negative.
    if (const TAttribute* a = Attr(Attributes, Symb::SizeAttr); a && a->Value >= 1)
        ListSize = std::min(a->Value, MaxCount);
    Multiple = Attr(Attributes, Symb::MultipleAttr) != nullptr;
    auto* list = new TListBox(nullptr);
    SetUp(list);
    FontFrom(Props);
    list->SetMultiSelect(Multiple);
}

TListBoxFormControlObj::~TListBoxFormControlObj() = default;

void TListBoxFormControlObj::AddOption(const std::string& Text, const std::string& OptionValue, bool Selected)
{
    // Each record is owned by FRecords. TheOptions keeps its text with a pointer to the record,
    // and the record itself does not move when the vector grows.
    FRecords.push_back(std::make_unique<TOptionObj>(OptionValue, Selected));
    TheOptions.AddObject(Text, FRecords.back().get());
    // The width is measured with the control's font on the host's text canvas and capped at
    // MaxObjectSize. Without a host, LongestText is not updated.
    if (THtmlDocumentHost* host = THtmlDocumentHost::Of(Document)) {
        TCanvas& c = host->TextCanvas();
        c.Font()->Assign(*TheControl->Font());
        LongestText = std::max(LongestText, std::min(c.TextWidth(Text), MaxObjectSize));
    }
}

std::string TListBoxFormControlObj::PairOf(int Index) const
{
    const std::string& v = Option(Index).Value;
    // An option without a value submits its text: <option>Red</option> in a list named colour
    // gives "colour=Red".
    return Name + "=" + (v.empty() ? TheOptions.Strings(Index) : v);
}

void TListBoxFormControlObj::RestoreInitial()
{
    TRestoring quiet(*this);
    auto& list = static_cast<TListBox&>(*TheControl);
    // The items are rebuilt from the stored options, so any earlier changes to the window's list
    // are dropped.
    list.Items()->Assign(TheOptions);
    if (Multiple) {
        for (int i = 0; i < TheOptions.Count(); ++i)
            list.SetSelected(i, Option(i).Selected);
    } else {
        // In a single-choice list the last option marked selected wins: with options 1 and 3
        // marked, 3 is chosen.
        int last = -1;
        for (int i = 0; i < TheOptions.Count(); ++i)
            if (Option(i).Selected)
                last = i;
        list.SetItemIndex(last);
    }
    // A single-choice list always shows a choice. (In a multiple-choice list the item index is only
    // the caret; choosing item 0 there would select it.)
    if (!Multiple && list.ItemIndex() < 0 && list.Count() > 0)
        list.SetItemIndex(0);
    // Scrolls back to the first item.
    list.SetTopIndex(0);
}

bool TListBoxFormControlObj::SubmissionPair(int Index, std::string& S)
{
    auto& list = static_cast<TListBox&>(*TheControl);
    // One index per item; an index past the last item ends the pairs. An item that is not chosen
    // gives an empty S.
    if (Index >= list.Count())
        return false;
    const bool chosen = Multiple ? list.Selected(Index) : list.ItemIndex() == Index;
    S = chosen && Index < TheOptions.Count() ? PairOf(Index) : std::string();
    return true;
}

void TListBoxFormControlObj::SizeControl(TCanvas& Canvas)
{
    const int ha = SelectWindowFont(Canvas);
    // Filled in once, from the option count clamped to 1 through 8: 12 options give 8 rows. After
    // that it stays.
    if (ListSize < 0)
        ListSize = std::clamp(TheOptions.Count(), 1, 8);
    // The client height holds ListSize lines; the width adds the scroll bar and 10 pixels to the
    // longest option.
    const int clientH = StyleHeight >= 10 ? StyleHeight : Saturated(static_cast<long long>(ha) * ListSize);
    const int w = StyleWidth >= 10
                      ? StyleWidth
                      : Saturated(static_cast<long long>(GetSystemMetrics(SM_CXVSCROLL)) + LongestText + 10);
    TheControl->SetWidth(w);
    TheControl->SetClientHeight(clientH);
}

void TListBoxFormControlObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    auto& list = static_cast<TListBox&>(*TheControl);
    const int w = TheControl->Width(), h = TheControl->Height();
    DrawFormControlRect(Canvas, X, Y, X + w, Y + h, false);
    Canvas.Font()->Assign(*TheControl->Font());
    const int fh = Canvas.TextHeight("A");
    const TRect clip = Rect(X + 4, Y + 4, X + w - 8, Y + h - 8);
    // Prints the rows in sight from TopIndex on, at most ListSize of them, one text height apart.
    const int top = std::max(0, list.TopIndex());
    for (int i = top, row = 0; i < list.Count() && row < std::max(0, ListSize); ++i, ++row)
        TextClipped(Canvas, clip, X + 4, Y + 4 + row * fh, list.Items()->Strings(i));
}

TComboFormControlObj::TComboFormControlObj(TSectionList& ADocument, int APos, const TAttributeList& Attributes,
                                           const TProperties* Props)
    : TListBoxFormControlObj(ADocument, APos, Attributes, Props)
{
    // The base constructor made a list box window; it is released and replaced by a drop-down list
    // that takes no typed text.
    Kind = TFormControlKind::Combo;
    ReleaseWindow();
    auto* combo = new TComboBox(nullptr);
    combo->SetStyle(csDropDownList);
    SetUp(combo);
    FontFrom(Props);
    // The combo reports a change of choice instead of a click.
    combo->OnChange = [this](TObject*) {
        if (!FRestoring)
            NotifyClick();
    };
}

void TComboFormControlObj::RestoreInitial()
{
    TRestoring quiet(*this);
    Combo().Items()->Assign(TheOptions);
    int last = -1;
    for (int i = 0; i < TheOptions.Count(); ++i)
        if (Option(i).Selected)
            last = i;
    // The last option marked selected is chosen, otherwise the first; with no options nothing is
    // chosen (-1).
    Combo().SetItemIndex(last >= 0 ? last : TheOptions.Count() > 0 ? 0 : -1);
}

bool TComboFormControlObj::SubmissionPair(int Index, std::string& S)
{
    // Index runs over the combo's items; only the chosen one gives a pair, others give an empty S.
    if (Index >= Combo().Items()->Count())
        return false;
    S = Combo().ItemIndex() == Index && Index < TheOptions.Count() ? PairOf(Index) : std::string();
    return true;
}

void TComboFormControlObj::SizeControl(TCanvas& Canvas)
{
    SelectWindowFont(Canvas);
    // Without a style height, the combo keeps the height its window has.
    if (StyleHeight >= 10)
        TheControl->SetHeight(StyleHeight);
    if (StyleWidth >= 10)
        TheControl->SetWidth(StyleWidth);
    else
        TheControl->SetClientWidth(
            Saturated(static_cast<long long>(GetSystemMetrics(SM_CXVSCROLL)) + LongestText + 10));
}

void TComboFormControlObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    const int w = TheControl->Width(), h = TheControl->Height();
    DrawFormControlRect(Canvas, X, Y, X + w, Y + h, false);
    Canvas.Font()->Assign(*TheControl->Font());
    // Only the chosen item is printed; with none chosen the box stays empty.
    const int i = Combo().ItemIndex();
    const std::string text = i >= 0 && i < Combo().Items()->Count() ? Combo().Items()->Strings(i) : std::string();
    TextClipped(Canvas, Rect(X + 4, Y + 4, X + w - 8, Y + h - 3), X + 4, Y + 4, text);
}

// ---------------------------------------------------------------------------------------------
// Text areas

TTextAreaFormControlObj::TTextAreaFormControlObj(TSectionList& ADocument, int APos, const TAttributeList& Attributes,
                                                 const TProperties* Props)
    : TWindowedFormControlObj(ADocument, APos, Attributes, TFormControlKind::TextArea)
{
    // Each of COLS and ROWS is used only when at least 1, capped at MaxCount; otherwise the
    // initial values stay.
    if (const TAttribute* a = Attr(Attributes, Symb::ColsAttr); a && a->Value >= 1)
        Cols = std::min(a->Value, MaxCount);
    if (const TAttribute* a = Attr(Attributes, Symb::RowsAttr); a && a->Value >= 1)
        Rows = std::min(a->Value, MaxCount);
    auto* memo = new TMemo(nullptr);
    SetUp(memo);
    FontFrom(Props);
    TScrollStyle bars = ssVertical;
    // "off" gives no word wrap and both scroll bars, "hard" gives Wrap 2. Any other value leaves
    // Wrap and the vertical bar as they were.
    if (const TAttribute* a = Attr(Attributes, Symb::Wrap)) {
        const std::string w = LowerCase(a->Text);
        if (w == "off") {
            Wrap = 0;
            bars = ssBoth;
        } else if (w == "hard") {
            Wrap = 2;
        }
    }
    memo->SetScrollBars(bars);
    memo->SetWordWrap(Wrap != 0);
    memo->OnKeyPress = [this](TObject*, char& Key) { MyForm->ControlKeyPress(*this, Key); };
}

void TTextAreaFormControlObj::RestoreInitial()
{
    // InitialText is the text the area started with.
    Memo().SetTextProp(InitialText); // the caret goes to the start
}

bool TTextAreaFormControlObj::SubmissionPair(int Index, std::string& S)
{
    if (Index != 0)
        return false;
    // Soft wraps never reach the pair; the user's own line breaks do. WRAP=hard sends the lines as shown.
    const std::vector<std::string> lines = Wrap == 2 ? Memo().VisualLines() : std::vector<std::string>{};
    std::string text;
    // The lines are joined with CRLF. With Wrap 2 they are the lines as the memo shows them,
    // otherwise its logical lines: "one" and "two" give "name=one\r\ntwo".
    if (Wrap == 2) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                text += "\r\n";
            text += lines[i];
        }
    } else {
        const TStrings& l = *Memo().Lines();
        for (int i = 0; i < l.Count(); ++i) {
            if (i > 0)
                text += "\r\n";
            text += l.Strings(i);
        }
    }
    S = Name + "=" + text;
    return true;
}

void TTextAreaFormControlObj::SizeControl(TCanvas& Canvas)
{
    const int ha = SelectWindowFont(Canvas);
    if (StyleHeight >= 10)
        TheControl->SetHeight(StyleHeight);
    else
        TheControl->SetClientHeight(Saturated(static_cast<long long>(ha) * Rows + 5));
    if (StyleWidth >= 10)
        TheControl->SetWidth(StyleWidth);
    else
        TheControl->SetClientWidth(Saturated(static_cast<long long>(Canvas.TextWidth("s")) * Cols + 5));
}

void TTextAreaFormControlObj::PaintForPrint(TCanvas& Canvas, int X, int Y)
{
    const int w = TheControl->Width(), h = TheControl->Height();
    DrawFormControlRect(Canvas, X, Y, X + w, Y + h, false);
    Canvas.Font()->Assign(*TheControl->Font());
    const int ha = Canvas.TextHeight("A");
    const TRect clip = Rect(X + 4, Y + 4, X + w - 8, Y + h - 8);
    // The memo's logical lines are printed, at most Rows of them, each inset 4 pixels and clipped
    // to the frame.
    const TStrings& l = *Memo().Lines();
    for (int i = 0; i < l.Count() && i < Rows; ++i)
        TextClipped(Canvas, clip, X + 4, Y + 4 + i * ha, l.Strings(i));
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TFormControlObj> MakeFormControl(TSectionList& Document, int Pos, TFormControlKind Kind,
                                                 const TAttributeList& Attributes, const TProperties* Props,
                                                 TCellBasic* OwnerCell)
{
    std::string typ;
    // The lower-cased TYPE is used only by edits (password) and buttons (submit, reset).
    if (const TAttribute* a = Attributes.Find(Symb::TypeAttr))
        typ = LowerCase(a->Text);
    switch (Kind) {
    case TFormControlKind::Edit: return std::make_unique<TEditFormControlObj>(Document, Pos, Attributes, Props, typ);
    case TFormControlKind::Button:
        return std::make_unique<TButtonFormControlObj>(Document, Pos, Attributes, Props, typ);
    case TFormControlKind::CheckBox: return std::make_unique<TCheckBoxFormControlObj>(Document, Pos, Attributes);
    case TFormControlKind::RadioButton:
        return std::make_unique<TRadioButtonFormControlObj>(Document, Pos, Attributes, OwnerCell);
    case TFormControlKind::ListBox: return std::make_unique<TListBoxFormControlObj>(Document, Pos, Attributes, Props);
    case TFormControlKind::Combo: return std::make_unique<TComboFormControlObj>(Document, Pos, Attributes, Props);
    case TFormControlKind::TextArea: return std::make_unique<TTextAreaFormControlObj>(Document, Pos, Attributes, Props);
    // Any kind without a case here gives no control.
    default: return nullptr;
    }
}
