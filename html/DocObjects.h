// The objects that stand inside running text (images, panels, form controls) and the forms that
// collect the controls. Window-free: what they read from attributes and styles, how an image's
// display size follows from its picture, how a form gathers its pairs. The visual layer (html/gui)
// gives them pictures and windows: it attaches a TDocumentHost to the document, makes the windowed
// control kinds, and defines the drawing members marked below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "html/HtmlSupport.h"
#include "html/StyleProps.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

class TAttributeList;
class TSectionList;
class TCellBasic;
class TFontObj;
class TCanvas;
class TBitmap;
class TGIFImage;
class ThvPanel;
class ThtmlForm;
class TFormControlObj;
class TImageObj;
class TPanelObj;

// No picture, control or panel dimension grows beyond this many pixels.
constexpr int MaxObjectSize = 32767;
// Clamps a size read from a page to 0 ... MaxObjectSize.
int ClampObjectSize(long long V) noexcept;

// ---------------------------------------------------------------------------------------------
// The common part of images and panels.
class TFloatingObj : public TIDObject {
public:
    int AnchorY() override { return DrawY; }
    bool Floats() const noexcept { return Align == ALeft || Align == ARight; }
    // A copy for Document (printing).
    virtual std::unique_ptr<TFloatingObj> CreateClone(TSectionList* Document) const = 0;

    int Pos = 0;                     // character index within the section
    int ObjHeight = 0, ObjWidth = 0; // the box (an image's size plus its link border; a panel's window)
    TAlignmentType Align = ABottom;  // 1 top, 2 middle, 3 baseline, 4 bottom, 5 float left, 6 float right
    int Indent = 0;                  // x of a placed float relative to the indent manager's LeftBase
    int HSpaceL = 0, HSpaceR = 0, VSpaceT = 0, VSpaceB = 0;
    int DrawY = 0; // document y: the line's (layout) or the picture's top (painting)

protected:
    void CopyCommon(const TFloatingObj& Source) noexcept;
};

// What an image holds of the picture the visual layer gave it: its own animation copy, the cache
// user it took, its static bitmap. Freeing it gives back exactly what was taken.
class TImagePictureState {
public:
    virtual ~TImagePictureState() = default;
    // The state of Clone, a copy of the image for another document.
    virtual std::unique_ptr<TImagePictureState> CloneFor(TImageObj& Clone) const = 0;
};

// An image in the text, the picture of an image input, or (made for a URL alone) a background or a
// list marker.
class TImageObj : public TFloatingObj {
public:
    // From IMG attributes.
    TImageObj(TSectionList* Document, int Pos, const TAttributeList& Attributes);
    // For a URL alone: bottom aligned, no border.
    TImageObj(TSectionList* Document, const std::string& Url);
    ~TImageObj() override;

    // Alignment, float, margins and size from the element's style.
    void ApplyStyle(const TProperties& Props);
    std::unique_ptr<TFloatingObj> CreateClone(TSectionList* Document) const override;

    // The display size from a picture of H0 x W0 (steps after the fetch). Placeholder: the picture is
    // the error or the default picture. AltMode: the alternate box is shown (its text measures
    // AltWidth x AltHeight, 0 x 0 without text). InLink: the image stands in a link.
    void SizeFromPicture(int H0, int W0, bool Placeholder, bool AltMode, int AWidth, int AltWidth, int AltHeight,
                         bool InLink);

    // ---- the visual layer (html/gui/ImageObj.cpp) ----
    // Obtains the picture when needed and computes the display size; AWidth is what a percentage
    // width refers to; FontRun is the run at the image (nil for backgrounds and markers).
    void FetchAndSize(TCanvas& Canvas, int AWidth, TFontObj* FontRun);
    void Paint(TCanvas& Canvas, int X, int TopY, int BaselineY, TFontObj* FontRun);
    // Draws a picture (a bitmap with an optional mask, or a GIF) at the display size.
    void DrawImage(TCanvas& Canvas, int X, int Y, TBitmap* Picture, TGIFImage* Gif, TBitmap* PictureMask);
    // A plain bitmap of the picture (tiled by blocks and cells); nil for the error picture.
    TBitmap* GetStaticBitmap();
    void SetHover(bool Value);

    // The flags stand together: no padding falls between them.
    TSectionList* Document;
    std::string Source, AltText;
    int SpecHeight = 0, SpecWidth = 0;
    int ImageHeight = 0, ImageWidth = 0;
    // The picture: a bitmap (with an optional mask) or a GIF. Not owned here: the cache holds it, or
    // State does (an own animation copy).
    TBitmap* Image = nullptr;
    TGIFImage* Gif = nullptr;
    TBitmap* Mask = nullptr;
    std::string MapName;
    int DrawX = 0;
    bool PercentWidth = false;
    bool ImageKnown = false;
    bool NoBorder = false;
    uint8_t Transparent = 0; // 0 none, 1 lower-left pixel, 2 mask, 3 PNG
    bool IsMap = false, UseMap = false;
    bool LinkBorder = false;
    bool Hover = false, Active = false;
    bool HSpaceGiven = false;
    bool LoadFailed = false;                // the fetch gave the error picture
    TFormControlObj* FormControl = nullptr; // the image input whose picture this is
    TCellBasic* OwnerCell = nullptr;
    std::unique_ptr<TImagePictureState> State;

    bool HasPicture() const noexcept { return Image || Gif; }

private:
    TImageObj(TSectionList* Document, const TImageObj& Source);
};

// A window in the text that the host fills.
class TPanelObj : public TFloatingObj {
public:
    TPanelObj(TSectionList* Document, int Pos, const TAttributeList& Attributes, TCellBasic* OwnerCell);
    ~TPanelObj() override;
    std::unique_ptr<TFloatingObj> CreateClone(TSectionList* Document) const override;

    // ---- the visual layer (html/gui/PanelObj.cpp) ----
    void PaintForPrint(TCanvas& Canvas, int X, int Y);

    TSectionList* Document; // nil in a print copy
    std::string AltText;
    std::string PanelName, PanelType, PanelSrc; // handed to the host's create event
    int WidthAttr = 0, HeightAttr = 0;          // 0: not given
    bool ShowIt = false;
    ThvPanel* Panel = nullptr; // the window (owned through Window)
    std::unique_ptr<TObject> Window;

private:
    explicit TPanelObj(const TPanelObj& Source);
};

// ---------------------------------------------------------------------------------------------
// Forms.
enum class TFormControlKind : uint8_t { Edit, Button, RadioButton, CheckBox, Hidden, Image, ListBox, Combo, TextArea };

// One form control. The windowed kinds are made by the visual layer; without one the document makes
// this window-free base, which submits nothing.
class TFormControlObj : public TIDObject {
public:
    // Joins the document's current form (making the default form when there is none).
    TFormControlObj(TSectionList* Document, int Pos, const TAttributeList& Attributes, TFormControlKind Kind);
    ~TFormControlObj() override;

    int AnchorY() override { return DrawY; }
    // Margins, style size and vertical alignment.
    virtual void ApplyStyle(const TProperties& Props);
    virtual void PaintForPrint(TCanvas& Canvas, int X, int Y);
    virtual void RestoreInitial() {}
    virtual bool SubmissionPair(int Index, std::string& S);
    virtual void SizeControl(TCanvas& Canvas);
    // The window's size as layout places it (0 without a window).
    virtual int Width() const { return 0; }
    virtual int Height() const { return 0; }
    // Radio buttons: unchecked by their group.
    virtual void SetChecked(bool On) { (void)On; }
    // Shows the window out of sight (a control the last paint did not place).
    virtual void ParkOutOfSight() {}
    // Select lists and text areas: the parser's content.
    virtual void AddOption(const std::string& Text, const std::string& OptionValue, bool Selected);
    virtual void AppendText(const std::string& Text) { (void)Text; }
    // The host's object-click event with this control and its ONCLICK text.
    void NotifyClick();
    // Focus gained: the host's control-enter event; controls not shown are parked out of sight.
    void FormControlEnter();
    // Focus lost.
    void FormControlExit();

    TFormControlKind Kind;
    int DrawY = 0;
    int Pos;
    TSectionList* Document;
    ThtmlForm* MyForm = nullptr;
    std::string Value, Name, OnClickText;
    TAlignmentType Align = ABottom;
    int HSpaceL = 0, HSpaceR = 0;
    int StyleHeight = 0, StyleWidth = 0;
    bool Showing = false;
    TImageObj* Image = nullptr; // an image input's picture (owned by the section)
};

class THiddenFormControlObj : public TFormControlObj {
public:
    THiddenFormControlObj(TSectionList* Document, int Pos, const TAttributeList& Attributes);
    bool SubmissionPair(int Index, std::string& S) override;
};

class TImageFormControlObj : public TFormControlObj {
public:
    TImageFormControlObj(TSectionList* Document, int Pos, const TAttributeList& Attributes);
    void ApplyStyle(const TProperties& Props) override;
    bool SubmissionPair(int Index, std::string& S) override;
    // The mouse was released over the picture: submits the point under it.
    void Click();

    int XPos = -1, YPos = 0; // the point to submit (XPos -1: none)
    int XTmp = 0, YTmp = 0;  // the point under the mouse
};

// The event that receives a form's pairs; it owns Results.
using TFormSubmitEvent =
    std::function<void(TObject* Sender, const std::string& Action, const std::string& Target,
                       const std::string& EncType, const std::string& Method, std::unique_ptr<TStringList> Results)>;
using TObjectClickEvent = std::function<void(TObject* Sender, TObject* Obj, const std::string& OnClick)>;
using TControlEnterEvent = std::function<void(TObject* Sender, TObject* Obj)>;
using TPanelCreateEvent = std::function<void(TObject* Sender, const std::string& AName, const std::string& AType,
                                             const std::string& SRC, ThvPanel* Panel)>;
using TPanelDestroyEvent = std::function<void(TObject* Sender, ThvPanel* Panel)>;
// The host's picture for a URL: a bitmap it keeps (the document copies it) and the colour to make
// transparent (-1: none).
using TGetBitmapEvent = std::function<void(TObject* Sender, const std::string& Url, TBitmap*& Bitmap, TColor& Color)>;
// The bytes of a picture for a URL: a stream the host keeps, nil when there is none, or the host's
// shared waiting stream when the data is still to come.
using TGetImageEvent = std::function<void(TObject* Sender, const std::string& Url, TMemoryStream*& Stream)>;

class ThtmlForm : public TObject {
public:
    // Attributes may be nil (the default form of controls outside any FORM).
    ThtmlForm(TSectionList* Document, const TAttributeList* Attributes);
    ~ThtmlForm() override;

    TFormControlObj* AddControl(std::unique_ptr<TFormControlObj> Control);
    // Unchecks the other radio buttons of the form whose name equals Radio's, ignoring case.
    void UncheckRadioGroup(TFormControlObj& Radio);
    void ResetAll();
    // The key handler of edit fields and memos: Return in an edit field submits the form. True when
    // it submitted.
    bool ControlKeyPress(TFormControlObj& Sender, char& Key);
    // Collects the pairs and hands them to the document's submit event (nothing without one).
    void Submit(const std::string& ExtraPair);
    void SizeControls(TCanvas& Canvas);

    TSectionList* Document;
    std::string Method = "Get", Action, Target, EncType;
    TFreeList<TFormControlObj> ControlList;
    int NonHiddenCount = 0;
};

// What the visual layer provides a document: the windows of panels and form controls.
class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;
    // The windowed control of Kind, or nil for the window-free base.
    virtual std::unique_ptr<TFormControlObj> CreateFormControl(TSectionList* Document, int Pos, TFormControlKind Kind,
                                                               const TAttributeList& Attributes,
                                                               const TProperties* Props, TCellBasic* OwnerCell) = 0;
    // Makes Panel's window and sets its Panel, Window and box.
    virtual void CreatePanel(TPanelObj& Panel) = 0;
    // Makes the window of Clone, a print copy of Source, for Document.
    virtual void ClonePanel(TPanelObj& Clone, const TPanelObj& Source, TSectionList* Document) = 0;
    // Places the controls of the document that the last paint showed and hides the others.
    virtual void ShowControls(TSectionList& Document) { (void)Document; }
    // The document was cleared: what belongs to its last page goes (the animation timer).
    virtual void DocumentCleared() {}
};
