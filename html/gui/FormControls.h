// The windowed form-control kinds on the platform's controls, and the panel window the host fills.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "html/DocModel.h"
#include "platform/core/StringList.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"

// A panel window in the text; the host hides it from view and from print by clearing FVisible.
class ThvPanel : public TPanel {
public:
    explicit ThvPanel(TComponent* AOwner);
    bool FVisible = true;
};

// One option of a select list.
class TOptionObj : public TObject {
public:
    TOptionObj(std::string AValue, bool ASelected) : Value(std::move(AValue)), Selected(ASelected) {}
    std::string Value; // VALUE, may be empty
    bool Selected;
};

// The common part of the kinds with a window: TheControl lives in the paint panel, starts out of sight,
// reports focus and clicks, and is freed after the handler running at the time has returned.
class TWindowedFormControlObj : public TFormControlObj {
public:
    TWindowedFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes, TFormControlKind Kind);
    ~TWindowedFormControlObj() override;

    int Width() const override { return TheControl ? TheControl->Width() : 0; }
    int Height() const override { return TheControl ? TheControl->Height() : 0; }
    void ParkOutOfSight() override;
    // The window to place.
    virtual TWinControl* HostControl() const { return TheControl; }

    TWinControl* TheControl = nullptr; // owned

protected:
    // While the page's values come back, the windows' own click and change events tell no one: a
    // reset never runs the host's handlers.
    bool FRestoring = false;
    struct TRestoring {
        explicit TRestoring(TWindowedFormControlObj& C) : Obj(C) { Obj.FRestoring = true; }
        ~TRestoring() { Obj.FRestoring = false; }
        TWindowedFormControlObj& Obj;
    };

    // Takes Control as the window: parent, out-of-sight place, focus and click handlers.
    void SetUp(TWinControl* Control, bool ClickNotifies = true);
    // Replaces the window by another (the drop-down list).
    void ReleaseWindow();
    void FontFrom(const TProperties* Props);
    // The canvas font := the window's font; the height of "A".
    int SelectWindowFont(TCanvas& Canvas);
};

class TEditFormControlObj : public TWindowedFormControlObj {
public:
    TEditFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes, const TProperties* Props,
                        const std::string& Typ);
    void RestoreInitial() override;
    bool SubmissionPair(int Index, std::string& S) override;
    void SizeControl(TCanvas& Canvas) override;
    void PaintForPrint(TCanvas& Canvas, int X, int Y) override;
    TEdit& Edit() const { return static_cast<TEdit&>(*TheControl); }

    int EditSize = 15;
    bool Password = false;
};

class TButtonFormControlObj : public TWindowedFormControlObj {
public:
    TButtonFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes, const TProperties* Props,
                          const std::string& Typ);
    void SizeControl(TCanvas& Canvas) override;
    void PaintForPrint(TCanvas& Canvas, int X, int Y) override;
    // The click: the host's event, then reset or submit (not when the host replaced the document).
    void ButtonClick();

    int ButtonKind = 0; // 0 submit, 1 reset, 2 button
};

class TCheckBoxFormControlObj : public TWindowedFormControlObj {
public:
    TCheckBoxFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes);
    void RestoreInitial() override;
    bool SubmissionPair(int Index, std::string& S) override;
    void PaintForPrint(TCanvas& Canvas, int X, int Y) override;
    TCheckBox& Box() const { return static_cast<TCheckBox&>(*TheControl); }

    bool IsChecked = false;
};

class TRadioButtonFormControlObj : public TWindowedFormControlObj {
public:
    TRadioButtonFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes,
                               TCellBasic* OwnerCell);
    void RestoreInitial() override;
    bool SubmissionPair(int Index, std::string& S) override;
    void PaintForPrint(TCanvas& Canvas, int X, int Y) override;
    void SetChecked(bool On) override;
    bool Checked() const;
    void RadioClick();

    bool IsChecked = false;
    TRadioButton* RadioButton = nullptr; // inside TheControl
    TCellBasic* OwnerCell;
};

class TListBoxFormControlObj : public TWindowedFormControlObj {
public:
    TListBoxFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes, const TProperties* Props);
    ~TListBoxFormControlObj() override;
    void AddOption(const std::string& Text, const std::string& OptionValue, bool Selected) override;
    void RestoreInitial() override;
    bool SubmissionPair(int Index, std::string& S) override;
    void SizeControl(TCanvas& Canvas) override;
    void PaintForPrint(TCanvas& Canvas, int X, int Y) override;

    TStringList TheOptions; // texts; objects are the TOptionObj records (owned here)
    int ListSize = -1;      // visible rows, -1 until sized
    int LongestText = 3;
    bool Multiple = false;

protected:
    std::vector<std::unique_ptr<TOptionObj>> FRecords;
    TOptionObj& Option(int Index) const { return *static_cast<TOptionObj*>(TheOptions.Objects(Index)); }
    // The item's pair: "name=value", or the text when the value is empty.
    std::string PairOf(int Index) const;
};

class TComboFormControlObj : public TListBoxFormControlObj {
public:
    TComboFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes, const TProperties* Props);
    void RestoreInitial() override;
    bool SubmissionPair(int Index, std::string& S) override;
    void SizeControl(TCanvas& Canvas) override;
    void PaintForPrint(TCanvas& Canvas, int X, int Y) override;
    TComboBox& Combo() const { return static_cast<TComboBox&>(*TheControl); }
};

class TTextAreaFormControlObj : public TWindowedFormControlObj {
public:
    TTextAreaFormControlObj(TSectionList& Document, int Pos, const TAttributeList& Attributes,
                            const TProperties* Props);
    void AppendText(const std::string& Text) override { InitialText += Text; }
    void RestoreInitial() override;
    bool SubmissionPair(int Index, std::string& S) override;
    void SizeControl(TCanvas& Canvas) override;
    void PaintForPrint(TCanvas& Canvas, int X, int Y) override;
    TMemo& Memo() const { return static_cast<TMemo&>(*TheControl); }

    int Wrap = 1; // 0 off, 1 soft, 2 hard
    int Rows = 5, Cols = 30;
    std::string InitialText;
};

// The windowed control of Kind for a page's element.
std::unique_ptr<TFormControlObj> MakeFormControl(TSectionList& Document, int Pos, TFormControlKind Kind,
                                                 const TAttributeList& Attributes, const TProperties* Props,
                                                 TCellBasic* OwnerCell);
