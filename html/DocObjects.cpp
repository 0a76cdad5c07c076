// Images, panels, form controls and forms: attributes, style, sizing and submission.
#include "html/DocObjects.h"

#include <algorithm>
#include <cstdlib>

#include "html/DocModel.h"
#include "html/HtmlParse.h"
#include "platform/core/PasString.h"

namespace {

// Takes the magnitude in long long so that negating the most negative int32_t cannot overflow,
// then caps it at 40. For example, -7 gives 7 and 100 gives 40.
int SpaceOf(int32_t V) noexcept
{
    const long long m = V < 0 ? -static_cast<long long>(V) : V;
    return static_cast<int>(std::min<long long>(40, m));
}

// Matches case-insensitively through UpperCase. ABSMIDDLE is treated like MIDDLE, and any other
// text, including BOTTOM, returns Default.
TAlignmentType AlignOfAttribute(const std::string& Text, TAlignmentType Default)
{
    const std::string v = UpperCase(Text);
    if (v == "TOP")
        return ATop;
    if (v == "MIDDLE" || v == "ABSMIDDLE")
        return AMiddle;
    if (v == "LEFT")
        return ALeft;
    if (v == "RIGHT")
        return ARight;
    return Default;
}

// Computes A*B/C rounded to the nearest integer, with halves rounded away from zero, then clamps
// the result to 0..MaxObjectSize. For example, (300, 50, 100) gives (15000 + 50) / 100 = 150. A
// divisor of 0 yields 0 rather than a division fault, and any negative result clamps to 0.
int MulDivSat(long long A, long long B, long long C) noexcept
{
    if (C == 0)
        return 0;
    long long r = A * B;
    r = r >= 0 ? (r + C / 2) / C : -((-r + C / 2) / C);
    return ClampObjectSize(r);
}

// Only a non-empty id attribute is registered, and a null document skips registration entirely.
void RegisterID(TSectionList* Document, const TAttributeList& Attributes, TIDObject* Obj)
{
    if (!Document)
        return;
    if (const TAttribute* a = Attributes.Find(Symb::IDAttr); a && !a->Text.empty())
        Document->IDNameList.AddObject(a->Text, Obj);
}

} // namespace

// Negative values become 0, so every size passed through here is a usable non-negative pixel
// count.
int ClampObjectSize(long long V) noexcept { return static_cast<int>(std::clamp<long long>(V, 0, MaxObjectSize)); }

// Copies the layout fields that all floating objects share; the clone constructors call this after
// their own members are set.
void TFloatingObj::CopyCommon(const TFloatingObj& Source) noexcept
{
    Pos = Source.Pos;
    ObjHeight = Source.ObjHeight;
    ObjWidth = Source.ObjWidth;
    Align = Source.Align;
    Indent = Source.Indent;
    HSpaceL = Source.HSpaceL;
    HSpaceR = Source.HSpaceR;
    VSpaceT = Source.VSpaceT;
    VSpaceB = Source.VSpaceB;
}

// ---------------------------------------------------------------------------------------------
// Images

TImageObj::TImageObj(TSectionList* ADocument, int APos, const TAttributeList& Attributes) : Document(ADocument)
{
    Pos = APos;
    Align = ABottom;
    int hspace = 0;
    for (const auto& a : Attributes) {
        switch (a->Which) {
        case Symb::SrcAttr: Source = a->Text; break;
        case Symb::AltAttr: AltText = a->Text; break;
        case Symb::AlignAttr: Align = AlignOfAttribute(a->Text, ABottom); break;
        // A given height is never stored as 0: HEIGHT=0 or a negative height becomes 1.
        case Symb::HeightAttr: SpecHeight = std::max(1, ClampObjectSize(a->Value)); break;
        case Symb::WidthAttr:
            // A percent width is kept only in the range 1..100, so "150%" leaves any earlier
            // SpecWidth untouched.
            if (a->Text.find('%') != std::string::npos) {
                if (a->Value >= 1 && a->Value <= 100) {
                    SpecWidth = a->Value;
                    PercentWidth = true;
                }
            } else {
                // A width of 0 or less counts as not given.
                SpecWidth = ClampObjectSize(a->Value);
                PercentWidth = false;
            }
            break;
        case Symb::HSpaceAttr:
            // HSPACE is held in a local because the default spacing depends on Floats(), which
            // needs the final Align once every attribute has been read.
            hspace = SpaceOf(a->Value);
            HSpaceGiven = true;
            break;
        case Symb::VSpaceAttr: VSpaceT = SpaceOf(a->Value); break;
        case Symb::BorderAttr: NoBorder = a->Value == 0; break;
        case Symb::IsMapAttr: IsMap = true; break;
        case Symb::UseMapAttr: {
            UseMap = true;
            // For example, "#map1" becomes "MAP1". A lone "#" is kept, because stripping requires
            // more than one character.
            MapName = UpperCase(Trim(a->Text));
            if (MapName.size() > 1 && MapName[0] == '#')
                MapName.erase(0, 1);
            break;
        }
        case Symb::TranspAttr: Transparent = 1; break;
        case Symb::ActiveAttr: Active = true; break;
        default: break;
        }
    }
    RegisterID(Document, Attributes, this);
    // When HSPACE is absent, only a floating image gets the 3-pixel default on each side. Inline
    // images get 0.
    HSpaceL = HSpaceGiven ? hspace : Floats() ? 3 : 0;
    HSpaceR = HSpaceL;
    VSpaceB = VSpaceT;
}

// Builds an image from a bare URL with no border and default bottom alignment. No attributes are
// parsed and no id is registered.
TImageObj::TImageObj(TSectionList* ADocument, const std::string& Url) : Document(ADocument), Source(Url)
{
    Align = ABottom;
    NoBorder = true;
}

// Copies the size and picture fields into a new image for ADocument, then copies the shared layout
// fields through CopyCommon.
TImageObj::TImageObj(TSectionList* ADocument, const TImageObj& S)
    : Document(ADocument),
      Source(S.Source),
      AltText(S.AltText),
      SpecHeight(S.SpecHeight),
      SpecWidth(S.SpecWidth),
      ImageHeight(S.ImageHeight),
      ImageWidth(S.ImageWidth),
      Image(S.Image),
      Gif(S.Gif),
      Mask(S.Mask),
      PercentWidth(S.PercentWidth),
      ImageKnown(S.ImageKnown),
      NoBorder(S.NoBorder),
      Transparent(S.Transparent),
      IsMap(S.IsMap)
{
    CopyCommon(S);
}

TImageObj::~TImageObj() = default;

std::unique_ptr<TFloatingObj> TImageObj::CreateClone(TSectionList* ADocument) const
{
    std::unique_ptr<TImageObj> r(new TImageObj(ADocument, *this));
    // The picture state takes its own cache user (or animation copy); without one the clone holds
    // no picture of its own and fetches again.
    if (State)
        r->State = State->CloneFor(*r);
    else if (Gif) {
        r->Image = nullptr;
        r->Gif = nullptr;
    }
    return r;
}

// Converts style properties into alignment, margins and sizes. The first alignAndFloat pass runs
// before the margins so that a CSS float can supply 3-pixel side spacing, which explicit margins
// may then override.
void TImageObj::ApplyStyle(const TProperties& Props)
{
    auto alignAndFloat = [&](bool DefaultSpaces) {
        TAlignmentType a = ANone;
        if (Props.GetVertAlign(a))
            Align = a;
        if (Props.GetFloat(a) && (a == ALeft || a == ARight)) {
            // The default spacing is applied only when no right-hand space is already set.
            if (DefaultSpaces && HSpaceR == 0) {
                HSpaceL = 3;
                HSpaceR = 3;
            }
            Align = a;
        }
    };
    alignAndFloat(true);
    TBoxVariants v;
    Props.GetBoxVariants(v);
    TBoxValues m;
    ConvertImageBox(v, 200, Props.ExSize, Props.EmSize, m);
    // IntNull marks a property the style did not specify, and such properties leave the
    // attribute-derived values in place.
    auto set = [&](int Index) { return m[Index] != IntNull; };
    // An auto size maps to 0, which the sizing code treats as not given, so the picture's natural
    // dimension is used.
    auto size = [&](int Index) { return m[Index] == AutoMarker ? 0 : ClampObjectSize(m[Index]); };
    if (set(piMarginLeft))
        HSpaceL = std::clamp(m[piMarginLeft], -MaxObjectSize, MaxObjectSize);
    if (set(piMarginRight))
        HSpaceR = std::clamp(m[piMarginRight], -MaxObjectSize, MaxObjectSize);
    if (set(piMarginTop))
        VSpaceT = std::clamp(m[piMarginTop], -MaxObjectSize, MaxObjectSize);
    if (set(piMarginBottom))
        VSpaceB = std::clamp(m[piMarginBottom], -MaxObjectSize, MaxObjectSize);
    if (set(piWidth)) {
        SpecWidth = size(piWidth);
        PercentWidth = false;
    }
    if (set(piHeight))
        SpecHeight = size(piHeight);
    alignAndFloat(false);
}

// Once ImageKnown is set, the image size is frozen and later calls only recompute the object size
// and link border. The unknown-size branches leave ImageKnown false so that a later call with real
// picture dimensions can redo the sizing.
void TImageObj::SizeFromPicture(int H0, int W0, bool Placeholder, bool AltMode, int AWidth, int AltWidth, int AltHeight,
                                bool InLink)
{
    H0 = ClampObjectSize(H0);
    W0 = ClampObjectSize(W0);
    if (!ImageKnown) {
        // With a placeholder or a zero dimension, the size becomes known only if both HEIGHT and
        // WIDTH were given. Otherwise the provisional H0/W0 is used.
        if (Placeholder || H0 == 0 || W0 == 0) {
            if (SpecHeight != 0 && SpecWidth != 0) {
                ImageHeight = SpecHeight;
                ImageWidth = SpecWidth;
                ImageKnown = true;
            } else {
                ImageHeight = H0;
                ImageWidth = W0;
            }
        } else if (PercentWidth) {
            // Percent widths scale the available width: AWidth 600 at 50% gives 300. This branch
            // never sets ImageKnown, so the width follows every new AWidth. The height is not
            // scaled.
            ImageWidth = MulDivSat(std::max(0, AWidth), SpecWidth, 100);
            ImageHeight = SpecHeight != 0 ? SpecHeight : H0;
        } else {
            if (SpecHeight != 0 && SpecWidth != 0) {
                ImageHeight = SpecHeight;
                ImageWidth = SpecWidth;
            } else if (SpecHeight != 0) {
                ImageHeight = SpecHeight;
                ImageWidth = MulDivSat(SpecHeight, W0, H0);
            } else if (SpecWidth != 0) {
                ImageWidth = SpecWidth;
                ImageHeight = MulDivSat(SpecWidth, H0, W0);
            } else {
                ImageHeight = H0;
                ImageWidth = W0;
            }
            ImageKnown = true;
        }
        // While the size is still unknown in alt mode, the box grows to fit the alt text plus 24
        // pixels, and is at least 24 pixels high. For example, AltWidth 80 gives a width of at
        // least 104.
        if (AltMode && !ImageKnown) {
            ImageWidth = std::max(ImageWidth, ClampObjectSize(static_cast<long long>(AltWidth) + 24));
            ImageHeight = std::max(ImageHeight, std::max(24, ClampObjectSize(AltHeight)));
        }
    }
    ObjHeight = ImageHeight;
    ObjWidth = ImageWidth;
    // The link border adds one pixel on each side, so each object dimension grows by 2 while the
    // image size stays unchanged.
    LinkBorder = !NoBorder && InLink;
    if (LinkBorder) {
        ObjHeight += 2;
        ObjWidth += 2;
    }
}

// ---------------------------------------------------------------------------------------------
// Panels

TPanelObj::TPanelObj(TSectionList* ADocument, int APos, const TAttributeList& Attributes, TCellBasic* /*OwnerCell*/)
    : Document(ADocument)
{
    Pos = APos;
    Align = ABottom;
    // The 3-pixel side spacing is the default, which an HSPACE attribute replaces. An unrecognised
    // ALIGN value keeps ABottom.
    HSpaceL = 3;
    for (const auto& a : Attributes) {
        switch (a->Which) {
        case Symb::TypeAttr: PanelType = a->Text; break;
        case Symb::NameAttr: PanelName = a->Text; break;
        case Symb::SrcAttr: PanelSrc = a->Text; break;
        case Symb::AltAttr: AltText = a->Text; break;
        case Symb::HeightAttr: HeightAttr = ClampObjectSize(a->Value); break;
        case Symb::WidthAttr: WidthAttr = ClampObjectSize(a->Value); break;
        case Symb::HSpaceAttr: HSpaceL = SpaceOf(a->Value); break;
        case Symb::VSpaceAttr: VSpaceT = SpaceOf(a->Value); break;
        case Symb::AlignAttr: Align = AlignOfAttribute(a->Text, Align); break;
        default: break;
        }
    }
    HSpaceR = HSpaceL;
    VSpaceB = VSpaceT;
    // A missing or zero size falls back to 30 by 20 pixels.
    ObjWidth = WidthAttr > 0 ? WidthAttr : 30;
    ObjHeight = HeightAttr > 0 ? HeightAttr : 20;
    // The host, if present, creates the native panel before the object is listed in the document's
    // Panels.
    if (Document && Document->Host)
        Document->Host->CreatePanel(*this);
    if (Document)
        Document->Panels.push_back(this);
}

// The copy has no document, so its destructor skips the destroy callback unless a document is
// assigned later. Type, name and source are not copied.
TPanelObj::TPanelObj(const TPanelObj& Source) : TFloatingObj(), Document(nullptr), AltText(Source.AltText)
{
    CopyCommon(Source);
    WidthAttr = Source.WidthAttr;
    HeightAttr = Source.HeightAttr;
}

std::unique_ptr<TFloatingObj> TPanelObj::CreateClone(TSectionList* ADocument) const
{
    std::unique_ptr<TPanelObj> r(new TPanelObj(*this));
    // Only a host can supply the clone with its own panel. Without one, the clone has only the
    // copied layout.
    if (ADocument && ADocument->Host)
        ADocument->Host->ClonePanel(*r, *this, ADocument);
    return r;
}

TPanelObj::~TPanelObj()
{
    // The owner is told of the destruction only when there is a document, a handler and an actual
    // panel.
    if (Document && Document->OnPanelDestroy && Panel)
        Document->OnPanelDestroy(Document->TheOwner, Panel);
    Panel = nullptr;
    Window.reset();
}

// ---------------------------------------------------------------------------------------------
// Form controls

TFormControlObj::TFormControlObj(TSectionList* ADocument, int APos, const TAttributeList& Attributes,
                                 TFormControlKind AKind)
    : Kind(AKind), Pos(APos), Document(ADocument)
{
    // A control outside any form gets an attribute-less form, which becomes current so that later
    // stray controls join the same form. Document must not be null here.
    if (!Document->CurrentForm)
        Document->CurrentForm = Document->FormList.Add(std::make_unique<ThtmlForm>(Document, nullptr));
    MyForm = Document->CurrentForm;
    // Every control is listed document-wide, regardless of which form owns it.
    Document->FormControls.push_back(this);
    for (const auto& a : Attributes) {
        switch (a->Which) {
        case Symb::ValueAttr: Value = a->Text; break;
        case Symb::NameAttr: Name = a->Text; break;
        case Symb::OnClickAttr: OnClickText = a->Text; break;
        default: break;
        }
    }
    RegisterID(Document, Attributes, this);
    Align = ABottom;
}

TFormControlObj::~TFormControlObj() = default;

// Width and height are taken only when positive, while left and right margins may be negative. Top
// and bottom margins are not read here.
void TFormControlObj::ApplyStyle(const TProperties& Props)
{
    TBoxVariants v;
    Props.GetBoxVariants(v);
    TBoxValues m;
    ConvertImageBox(v, 200, Props.ExSize, Props.EmSize, m);
    if (m[piMarginLeft] != IntNull)
        HSpaceL = std::clamp(m[piMarginLeft], -MaxObjectSize, MaxObjectSize);
    if (m[piMarginRight] != IntNull)
        HSpaceR = std::clamp(m[piMarginRight], -MaxObjectSize, MaxObjectSize);
    if (m[piWidth] > 0)
        StyleWidth = ClampObjectSize(m[piWidth]);
    if (m[piHeight] > 0)
        StyleHeight = ClampObjectSize(m[piHeight]);
    TAlignmentType a = ANone;
    if (Props.GetVertAlign(a))
        Align = a;
}

// These are defaults for kinds without the behaviour. Returning false from SubmissionPair means
// the control contributes no pairs.
void TFormControlObj::PaintForPrint(TCanvas& /*Canvas*/, int /*X*/, int /*Y*/) {}
bool TFormControlObj::SubmissionPair(int /*Index*/, std::string& /*S*/) { return false; }
void TFormControlObj::SizeControl(TCanvas& /*Canvas*/) {}
void TFormControlObj::AddOption(const std::string& /*Text*/, const std::string& /*OptionValue*/, bool /*Selected*/) {}

void TFormControlObj::NotifyClick()
{
    if (Document->OnObjectClick)
        Document->OnObjectClick(Document->TheOwner, this, OnClickText);
}

// Copy documents neither notify nor re-park controls. On entry, every control that is not showing
// is moved out of sight.
void TFormControlObj::FormControlEnter()
{
    if (Document->IsCopy)
        return;
    if (Document->OnControlEnter)
        Document->OnControlEnter(Document->TheOwner, this);
    for (TFormControlObj* c : Document->FormControls)
        if (!c->Showing)
            c->ParkOutOfSight();
}

void TFormControlObj::FormControlExit()
{
    if (Document->Host)
        Document->Host->ShowControls(*Document);
}

THiddenFormControlObj::THiddenFormControlObj(TSectionList* ADocument, int APos, const TAttributeList& Attributes)
    : TFormControlObj(ADocument, APos, Attributes, TFormControlKind::Hidden)
{}

// A hidden control yields exactly one pair, "name=value", at index 0, with no encoding applied
// here.
bool THiddenFormControlObj::SubmissionPair(int Index, std::string& S)
{
    if (Index != 0)
        return false;
    S = Name + "=" + Value;
    return true;
}

TImageFormControlObj::TImageFormControlObj(TSectionList* ADocument, int APos, const TAttributeList& Attributes)
    : TFormControlObj(ADocument, APos, Attributes, TFormControlKind::Image)
{}

// The style's positive sizes and alignment are pushed down to the inner image. A style width turns
// off percent sizing.
void TImageFormControlObj::ApplyStyle(const TProperties& Props)
{
    TFormControlObj::ApplyStyle(Props);
    if (!Image)
        return;
    if (StyleHeight > 0)
        Image->SpecHeight = StyleHeight;
    if (StyleWidth > 0) {
        Image->SpecWidth = StyleWidth;
        Image->PercentWidth = false;
    }
    Image->Align = Align;
}

// Yields x at index 0 and y at index 1. XPos < 0 means no click was recorded. For example, Name
// "go" with a click at (10, 20) gives "go.x=10" and "go.y=20", and an empty name gives "x=10".
// After the y pair, XPos is reset, so a later submit without a click adds nothing.
bool TImageFormControlObj::SubmissionPair(int Index, std::string& S)
{
    if (XPos < 0 || Index > 1)
        return false;
    const std::string prefix = Name.empty() ? std::string() : Name + ".";
    if (Index == 0) {
        S = prefix + "x=" + std::to_string(XPos);
    } else {
        S = prefix + "y=" + std::to_string(YPos);
        XPos = -1;
    }
    return true;
}

void TImageFormControlObj::Click()
{
    // The document pointer and clear counter are read into locals first, because the click handler
    // may replace the document and destroy this object.
    TSectionList* doc = Document;
    const uint32_t clears = doc->ClearCount;
    NotifyClick();
    if (doc->ClearCount != clears)
        return; // the host replaced the document
    // The pending click position is committed only just before submitting, so the pairs reflect
    // this click.
    XPos = XTmp;
    YPos = YTmp;
    MyForm->Submit("");
}

// ---------------------------------------------------------------------------------------------
// Forms

ThtmlForm::ThtmlForm(TSectionList* ADocument, const TAttributeList* Attributes) : Document(ADocument)
{
    // A null attribute list leaves method, action, target and encoding empty, as for an implicitly
    // created form.
    if (!Attributes)
        return;
    for (const auto& a : *Attributes) {
        switch (a->Which) {
        // Only the first four characters are kept, enough for "POST" or "GET".
        case Symb::MethodAttr: Method = a->Text.substr(0, 4); break;
        case Symb::ActionAttr: Action = a->Text; break;
        case Symb::TargetAttr: Target = a->Text; break;
        case Symb::EncTypeAttr: EncType = a->Text; break;
        default: break;
        }
    }
}

ThtmlForm::~ThtmlForm() = default;

// Counts non-hidden controls as they are added and returns the pointer now owned by the list.
TFormControlObj* ThtmlForm::AddControl(std::unique_ptr<TFormControlObj> Control)
{
    if (Control->Kind != TFormControlKind::Hidden)
        ++NonHiddenCount;
    return ControlList.Add(std::move(Control));
}

// Radios are grouped by case-insensitive name, and an unnamed radio belongs to no group.
void ThtmlForm::UncheckRadioGroup(TFormControlObj& Radio)
{
    if (Radio.Name.empty())
        return;
    for (const auto& c : ControlList)
        if (c.get() != &Radio && c->Kind == TFormControlKind::RadioButton && CompareText(c->Name, Radio.Name) == 0)
            c->SetChecked(false);
}

void ThtmlForm::ResetAll()
{
    for (const auto& c : ControlList)
        c->RestoreInitial();
}

bool ThtmlForm::ControlKeyPress(TFormControlObj& Sender, char& Key)
{
    // Only Enter in an edit control submits. The return value tells the caller the key was
    // handled, and Key itself is not changed.
    if (Key != '\r' || Sender.Kind != TFormControlKind::Edit)
        return false;
    Submit("");
    return true;
}

// Nothing is built when no submit handler is set. Each control is asked for pairs at increasing
// indexes until it returns false; empty strings are skipped but do not stop the loop, and 1 << 30
// bounds it. ExtraPair goes last, and the list's ownership passes to the handler.
void ThtmlForm::Submit(const std::string& ExtraPair)
{
    if (!Document->OnFormSubmit)
        return;
    auto results = std::make_unique<TStringList>();
    for (const auto& c : ControlList) {
        std::string s;
        for (int i = 0; i < 1 << 30; ++i) {
            s.clear();
            if (!c->SubmissionPair(i, s))
                break;
            if (!s.empty())
                results->Add(s);
        }
    }
    if (!ExtraPair.empty())
        results->Add(ExtraPair);
    Document->OnFormSubmit(Document->TheOwner, Action, Target, EncType, Method, std::move(results));
}

void ThtmlForm::SizeControls(TCanvas& Canvas)
{
    // Each control sizes itself against the same canvas, in list order.
    for (const auto& c : ControlList)
        c->SizeControl(Canvas);
}
