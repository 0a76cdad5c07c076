// The web-safe colour picker and its window.
#include "app/tavWebSafe.h"

#include "app/KovraU.h"
#include "app/core/WebSafe.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/FormReader.h"

// Every handler and field is registered under its name before ReadForm reads websafeF.form, the
// file whose names they are matched against.
TwebsafeF::TwebsafeF(TComponent* AOwner) : TForm(AOwner)
{
    RegisterHandler("FormCreate", &TwebsafeF::FormCreate);
    RegisterHandler("FormDestroy", &TwebsafeF::FormDestroy);
    RegisterHandler("Image1MouseMove", &TwebsafeF::Image1MouseMove);
    RegisterHandler("Image1MouseUp", &TwebsafeF::Image1MouseUp);
    RegisterHandler("Button1Click", &TwebsafeF::Button1Click);
    RegisterHandler("Button2Click", &TwebsafeF::Button2Click);
    BindField(Image1, "Image1");
    BindField(Shape1, "Shape1");
    BindField(Shape2, "Shape2");
    BindField(Shape3, "Shape3");
    BindField(Shape4, "Shape4");
    BindField(Edit1, "Edit1");
    BindField(Edit2, "Edit2");
    BindField(Edit3, "Edit3");
    BindField(RadioButton1, "RadioButton1");
    BindField(RadioButton2, "RadioButton2");
    BindField(RadioButton3, "RadioButton3");
    BindField(Label1, "Label1");
    ReadForm(TKovraF::FormFile("websafeF.form"));
}

void TwebsafeF::FormCreate(TObject*)
{
    // The palette is painted once into the image's own bitmap. White fill first, so any area the
    // cells do not cover stays white.
    TBitmap* b = Image1->Picture();
    b->SetSize(websafe::ImageWidth, websafe::ImageWidth);
    TCanvas* c = b->Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, websafe::ImageWidth, websafe::ImageWidth});
    constexpr int size = websafe::CellSize;
    for (int i = 0; i < websafe::CellCount; ++i) {
        // Cells run left to right in rows of 16. For example, i = 17 lands in column 1, row 1, so
        // x = y = size.
        const int x = i % 16 * size, y = i / 16 * size;
        c->Brush()->SetColor(websafe::CellColor(i));
        c->FillRect(TRect{x, y, x + size, y + size});
    }
    Image1->Invalidate();
}

void TwebsafeF::FormDestroy(TObject*) {}

// Both the label here and the component's text go through websafe::ColorAt, so they give the same
// text for a point.
std::string TwebsafeF::ColorAt(int X, int Y) const { return websafe::ColorAt(X, Y); }

void TwebsafeF::Image1MouseMove(TObject*, TShiftState, int X, int Y)
{
    // The label gets the cell's text and Shape4 gets its colour, so the preview follows the
    // pointer without changing any swatch.
    Label1->SetCaption(ColorAt(X, Y));
    Shape4->SetColor(websafe::CellColor(websafe::CellAt(X, Y)));
}

// RadioButton3 is the fallback: 3 is returned whenever neither of the first two is checked.
int TwebsafeF::CheckedSwatch() const { return RadioButton1->Checked() ? 1 : RadioButton2->Checked() ? 2 : 3; }

void TwebsafeF::Image1MouseUp(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    if (!websafe::InImage(X, Y))
        return;
    // The panel and the edit box of one swatch are set from the same cell. After that, the user
    // may still type a different text into the edit.
    const int n = CheckedSwatch();
    Swatch(n)->SetColor(websafe::CellColor(websafe::CellAt(X, Y)));
    SwatchEdit(n)->SetTextProp(ColorAt(X, Y));
}

// Closing with mrOk is what makes Execute copy the chosen swatch out. Button2's mrCancel leaves
// the component's values as they were.
void TwebsafeF::Button1Click(TObject*) { SetModalResult(mrOk); }

void TwebsafeF::Button2Click(TObject*) { SetModalResult(mrCancel); }

TtavWebSafe::TtavWebSafe(TComponent* AOwner) : TComponent(AOwner) {}

TwebsafeF* TtavWebSafe::Form()
{
    // The window is made without an owner on first use and kept, so every later Execute shows that
    // same window.
    if (!form_)
        form_ = new TwebsafeF(nullptr);
    return form_;
}

TtavWebSafe::~TtavWebSafe()
{
    // With no owner set, nothing else frees the window, so the component does it here.
    if (form_)
        form_->Free();
}

bool TtavWebSafe::Execute()
{
    TwebsafeF* form = Form();
    if (form->ShowModal() != mrOk)
        return false;
    const int n = form->CheckedSwatch();
    // Color comes from the swatch panel and ColorText from its edit box. If the user typed into
    // the box, the two can differ.
    Color = form->Swatch(n)->Color();
    ColorText = form->SwatchEdit(n)->Text();
    return true;
}

void RegisterWebSafe()
{
    // Registration is skipped when the class name is already known, so calling this more than once
    // registers it once.
    if (!TClassRegistry::Instance().Find("TtavWebSafe"))
        RegisterComponentClass<TtavWebSafe>("TtavWebSafe", "TComponent");
}
