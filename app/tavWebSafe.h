// The web-safe colour picker: a component whose Execute shows the modal window of the 216 web-safe
// colours with three swatches, and returns the colour and the text of the swatch chosen by its radio
// button.
#pragma once

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <memory>
#include <string>

class TwebsafeF : public TForm {
public:
    explicit TwebsafeF(TComponent* AOwner);

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // The colour text of the palette cell under the image point (X, Y).
    std::string ColorAt(int X, int Y) const;
    // The colour under the mouse shows in the preview swatch and its label.
    void Image1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    // A release over the palette puts the colour into the swatch of the checked radio button; releases
    // outside the palette (the mouse was pressed inside and dragged out) are ignored.
    void Image1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    // The swatch (1 to 3) whose radio button is checked.
    int CheckedSwatch() const;

    TImage* Image1 = nullptr;
    TPanel* Shape1 = nullptr;
    TPanel* Shape2 = nullptr;
    TPanel* Shape3 = nullptr;
    TPanel* Shape4 = nullptr;
    TEdit* Edit1 = nullptr;
    TEdit* Edit2 = nullptr;
    TEdit* Edit3 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TRadioButton* RadioButton3 = nullptr;
    TLabel* Label1 = nullptr;

private:
    TPanel* Swatch(int N) const { return N == 1 ? Shape1 : N == 2 ? Shape2 : Shape3; }
    TEdit* SwatchEdit(int N) const { return N == 1 ? Edit1 : N == 2 ? Edit2 : Edit3; }
    friend class TtavWebSafe;
};

class TtavWebSafe : public TComponent {
public:
    explicit TtavWebSafe(TComponent* AOwner);
    ~TtavWebSafe() override;

    // True when the window closed with OK: Color and ColorText are then the chosen swatch's colour and
    // its edit box's text (as typed); otherwise both stay as they were.
    bool Execute();
    TColor Color = clBlack;
    std::string ColorText;
    // The window, made on first use.
    TwebsafeF* Form();

private:
    TwebsafeF* form_ = nullptr;
};

void RegisterWebSafe();
