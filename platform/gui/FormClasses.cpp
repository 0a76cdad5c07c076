// The layer's classes as form descriptions name them: their properties, events and collections.
#include "platform/gui/ColorDialog.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImageList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Timer.h"

#include "platform/core/StringList.h"

namespace {

// Converts a Cursor value to a TCursor in one of two ways. A number is passed through AsInteger as
// it stands. Anything else is looked up by name in the table, so a value of 5 gives 5 and
// crHandPoint gives the crHandPoint constant.
TCursor CursorValue(const TFormValue& v)
{
    // The number test comes first because the table below holds only names. A numeric cursor
    // therefore never reaches AsEnum and is never checked against the listed constants.
    if (v.kind == TFormValue::Kind::Number)
        return v.AsInteger();
    return v.AsEnum<TCursor>({{"crDefault", crDefault},
                              {"crNone", crNone},
                              {"crArrow", crArrow},
                              {"crCross", crCross},
                              {"crIBeam", crIBeam},
                              {"crSizeNESW", crSizeNESW},
                              {"crSizeNS", crSizeNS},
                              {"crSizeNWSE", crSizeNWSE},
                              {"crSizeWE", crSizeWE},
                              {"crUpArrow", crUpArrow},
                              {"crHourGlass", crHourGlass},
                              {"crDrag", crDrag},
                              {"crNoDrop", crNoDrop},
                              {"crHSplit", crHSplit},
                              {"crVSplit", crVSplit},
                              {"crMultiDrag", crMultiDrag},
                              {"crNo", crNo},
                              {"crAppStart", crAppStart},
                              {"crHelp", crHelp},
                              {"crHandPoint", crHandPoint},
                              {"crSizeAll", crSizeAll}});
}

// Converts a ShortCut value to a TShortCut, used by TMenuItem. A number is cast directly. Text is
// parsed by TextToShortCut, and a result of 0 is treated as an unknown short-cut only when the
// value's text is not empty.
TShortCut ShortCutValue(const TFormValue& v)
{
    if (v.kind == TFormValue::Kind::Number)
        return static_cast<TShortCut>(v.AsInteger());
    TShortCut sc = TextToShortCut(v.AsString());
    // The test reads v.text, so an empty text never fails here, whatever TextToShortCut returned
    // for it, and simply yields 0. Any non-empty text that comes back as 0 is reported through
    // Fail, with the text in the message.
    if (sc == 0 && !v.text.empty())
        v.Fail("unknown short-cut " + v.text);
    return sc;
}

// Used by TButton's ModalResult. A number is taken as it stands; otherwise the value must be one
// of the eleven mr names listed.
TModalResult ModalResultValue(const TFormValue& v)
{
    if (v.kind == TFormValue::Kind::Number)
        return v.AsInteger();
    return v.AsEnum<TModalResult>({{"mrNone", mrNone},
                                   {"mrOk", mrOk},
                                   {"mrCancel", mrCancel},
                                   {"mrAbort", mrAbort},
                                   {"mrRetry", mrRetry},
                                   {"mrIgnore", mrIgnore},
                                   {"mrYes", mrYes},
                                   {"mrNo", mrNo},
                                   {"mrAll", mrAll},
                                   {"mrNoToAll", mrNoToAll},
                                   {"mrYesToAll", mrYesToAll}});
}

// Accepts names only and has no numeric path, unlike CursorValue. TLabel, TCustomPanel and
// TStatusPanel all call it, so all three accept exactly these three names.
TAlignment AlignmentValue(const TFormValue& v)
{
    return v.AsEnum<TAlignment>(
        {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}, {"taCenter", taCenter}});
}

// Shared by TCustomPanel's BevelOuter and BevelInner, so both keys accept the same four names.
// Like AlignmentValue, it takes names only.
TBevelCut BevelCutValue(const TFormValue& v)
{
    return v.AsEnum<TBevelCut>(
        {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}});
}

// Replaces a string list's contents with the value's strings, keeping their order. The list is
// cleared first, so loading never appends to lines the list already held, and an empty value
// leaves the list empty. TMemo, the list and combo boxes, TRadioGroup and TColorDialog all load
// through it.
void SetLines(TStrings& lines, const TFormValue& v)
{
    // Clear and every Add run between BeginUpdate and EndUpdate. The two calls are kept as a pair
    // around the whole replacement, with no return in between.
    lines.BeginUpdate();
    lines.Clear();
    for (const std::string& s : v.AsStrings())
        lines.Add(s);
    lines.EndUpdate();
}

// Font.Name, Font.Size ... of any class with a Font() member.
template <class T>
void FontProperties(TClassBuilder<T>& b)
{
    // Registers seven dotted keys: Name, Size, Height, Color, Charset, Pitch and Style. Each key
    // forwards to the object that t.Font() returns, so the same code serves any class exposing
    // Font(); here that is TControl and TFontDialog. Size and Height are separate keys with
    // separate setters.
    b.Property("Font.Name", [](T& t, const TFormValue& v) { t.Font()->SetName(v.AsString()); })
        .Property("Font.Size", [](T& t, const TFormValue& v) { t.Font()->SetSize(v.AsInteger()); })
        .Property("Font.Height", [](T& t, const TFormValue& v) { t.Font()->SetHeight(v.AsInteger()); })
        .Property("Font.Color", [](T& t, const TFormValue& v) { t.Font()->SetColor(v.AsColor()); })
        .Property("Font.Charset",
                  [](T& t, const TFormValue& v) { t.Font()->SetCharset(static_cast<TFontCharset>(v.AsInteger())); })
        .Property("Font.Pitch",
                  [](T& t, const TFormValue& v) {
                      // Pitch is taken only by name: fpDefault, fpVariable or fpFixed. Charset,
                      // just above, is instead a plain number cast to TFontCharset.
                      t.Font()->SetPitch(v.AsEnum<TFontPitch>(
                          {{"fpDefault", fpDefault}, {"fpVariable", fpVariable}, {"fpFixed", fpFixed}}));
                  })
        .Property("Font.Style", [](T& t, const TFormValue& v) {
            // Style is a set. AsSet looks up each of the four fs names, and its result is handed
            // to SetStyle in a single call.
            t.Font()->SetStyle(v.AsSet({{"fsBold", fsBold},
                                        {"fsItalic", fsItalic},
                                        {"fsUnderline", fsUnderline},
                                        {"fsStrikeOut", fsStrikeOut}}));
        });
}

// Caption is registered through String with both a getter and a setter, unlike the setter-only
// Property entries. The helper returns nothing, so callers invoke it on the saved builder and
// continue the chain from that builder. It is used by eleven classes, from TForm to TToolButton.
template <class T>
void CaptionProperty(TClassBuilder<T>& b)
{
    b.String(
        "Caption", [](const T& t) { return t.Caption(); }, [](T& t, const std::string& s) { t.SetCaption(s); });
}

// Same shape as CaptionProperty, but for the Text key, and used by TEdit and TComboBox. The setter
// it calls is SetTextProp.
template <class T>
void TextProperty(TClassBuilder<T>& b)
{
    b.String(
        "Text", [](const T& t) { return t.Text(); }, [](T& t, const std::string& s) { t.SetTextProp(s); });
}

// Registers the base chain TComponent, TControl and TWinControl, along with TCustomControl,
// TGraphicControl and TForm. The other register functions name these classes as parents, and
// RegisterStandardClasses calls this function before them.
void RegisterControls(TClassRegistry& r)
{
    // TComponent is the root: its parent name is empty. It and the other base classes in this file
    // pass false as the third argument, while concrete classes such as TForm leave that argument
    // out.
    r.Register<TComponent>("TComponent", "", false).Property("Tag", [](TComponent& c, const TFormValue& v) {
        c.SetTag(v.AsInteger());
    });

    // The builder is kept in a variable so that FontProperties can be applied to it after the
    // chained calls end.
    auto control = r.Register<TControl>("TControl", "TComponent", false);
    control.Property("Left", [](TControl& c, const TFormValue& v) { c.SetLeft(v.AsInteger()); })
        .Property("Top", [](TControl& c, const TFormValue& v) { c.SetTop(v.AsInteger()); })
        .Property("Width", [](TControl& c, const TFormValue& v) { c.SetWidth(v.AsInteger()); })
        .Property("Height", [](TControl& c, const TFormValue& v) { c.SetHeight(v.AsInteger()); })
        .Property("ClientWidth", [](TControl& c, const TFormValue& v) { c.SetClientWidth(v.AsInteger()); })
        .Property("ClientHeight", [](TControl& c, const TFormValue& v) { c.SetClientHeight(v.AsInteger()); })
        .Property("Align",
                  [](TControl& c, const TFormValue& v) {
                      // Align is taken only by one of the six al names. The value is passed
                      // straight to SetAlign.
                      c.SetAlign(v.AsEnum<TAlign>({{"alNone", alNone},
                                                   {"alTop", alTop},
                                                   {"alBottom", alBottom},
                                                   {"alLeft", alLeft},
                                                   {"alRight", alRight},
                                                   {"alClient", alClient}}));
                  })
        .Property("Visible", [](TControl& c, const TFormValue& v) { c.SetVisible(v.AsBoolean()); })
        .Property("Enabled", [](TControl& c, const TFormValue& v) { c.SetEnabled(v.AsBoolean()); })
        .Property("Color", [](TControl& c, const TFormValue& v) { c.SetColor(v.AsColor()); })
        .Property("ParentColor", [](TControl& c, const TFormValue& v) { c.SetParentColor(v.AsBoolean()); })
        .Property("ParentFont", [](TControl& c, const TFormValue& v) { c.SetParentFont(v.AsBoolean()); })
        .Property("Cursor", [](TControl& c, const TFormValue& v) { c.SetCursor(CursorValue(v)); })
        .Property("ShowHint", [](TControl& c, const TFormValue& v) { c.SetShowHint(v.AsBoolean()); })
        .Property("ParentShowHint", [](TControl& c, const TFormValue& v) { c.SetParentShowHint(v.AsBoolean()); })
        .Property("PopupMenu",
                  [](TControl& c, const TFormValue& v, TFormReader& reader) {
                      // This setter has the three-argument form, which gives it the reader.
                      // Looking up the named component and checking its type happen inside the
                      // closure handed to reader.Later, not in the setter itself. v is copied into
                      // the closure, while c and reader are captured by reference.
                      reader.Later([&c, v, &reader]() {
                          // The component found for the value is cast to TPopupMenu. A component
                          // of any other class gives null, and that case is reported through Fail
                          // with the value's text.
                          auto* menu = dynamic_cast<TPopupMenu*>(reader.Component(v));
                          if (!menu)
                              v.Fail(v.text + " is not a pop-up menu");
                          c.SetPopupMenu(menu);
                      });
                  })
        .String(
            "Hint", [](const TControl& c) { return c.Hint(); }, [](TControl& c, const std::string& s) { c.SetHint(s); })
        .Event("OnClick", &TControl::OnClick)
        .Event("OnDblClick", &TControl::OnDblClick)
        .Event("OnResize", &TControl::OnResize)
        .Event("OnMouseEnter", &TControl::OnMouseEnter)
        .Event("OnMouseLeave", &TControl::OnMouseLeave)
        .Event("OnMouseDown", &TControl::OnMouseDown)
        .Event("OnMouseUp", &TControl::OnMouseUp)
        .Event("OnMouseMove", &TControl::OnMouseMove)
        .Event("OnDragOver", &TControl::OnDragOver)
        .Event("OnDragDrop", &TControl::OnDragDrop)
        .Property("DragMode", [](TControl& c, const TFormValue& v) {
            // DragMode accepts dmManual or dmAutomatic, and nothing numeric.
            c.SetDragMode(v.AsEnum<TDragMode>({{"dmManual", dmManual}, {"dmAutomatic", dmAutomatic}}));
        });
    // The Font keys are added to TControl only. TLabel, TForm and the other controls name TControl
    // or one of its descendants as parent, and none of them registers Font keys of its own.
    FontProperties(control);

    // TWinControl adds tab order, focus, key, wheel and file-drop entries on top of TControl's
    // keys.
    r.Register<TWinControl>("TWinControl", "TControl", false)
        .Property("TabStop", [](TWinControl& c, const TFormValue& v) { c.SetTabStop(v.AsBoolean()); })
        .Property("TabOrder", [](TWinControl& c, const TFormValue& v) { c.SetTabOrder(v.AsInteger()); })
        .Event("OnEnter", &TWinControl::OnEnter)
        .Event("OnExit", &TWinControl::OnExit)
        .Event("OnKeyDown", &TWinControl::OnKeyDown)
        .Event("OnKeyUp", &TWinControl::OnKeyUp)
        .Event("OnKeyPress", &TWinControl::OnKeyPress)
        .Event("OnMouseWheel", &TWinControl::OnMouseWheel)
        .Event("OnDropFiles", &TWinControl::OnDropFiles);
    // Registered with no keys of its own. TCustomPanel and TStatusBar name it as their parent.
    r.Register<TCustomControl>("TCustomControl", "TWinControl", false);
    // TGraphicControl adds only OnPaint. TBevel, TPaintBox, TImage and TSplitter name it as their
    // parent.
    r.Register<TGraphicControl>("TGraphicControl", "TControl", false).Event("OnPaint", &TGraphicControl::OnPaint);

    // TForm names TWinControl as parent and, unlike the base classes above, omits the third
    // argument.
    auto form = r.Register<TForm>("TForm", "TWinControl");
    // CaptionProperty returns void, so it is called on its own. The chain below then continues
    // from the saved builder.
    CaptionProperty(form);
    form.Property("Position",
                  [](TForm& f, const TFormValue& v) {
                      // Position accepts seven po names. These are unrelated to the po option
                      // names of TPrintDialog, which sit in a separate table.
                      f.SetPosition(v.AsEnum<TPosition>({{"poDesigned", poDesigned},
                                                         {"poDefault", poDefault},
                                                         {"poDefaultPosOnly", poDefaultPosOnly},
                                                         {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                         {"poScreenCenter", poScreenCenter},
                                                         {"poMainFormCenter", poMainFormCenter},
                                                         {"poOwnerFormCenter", poOwnerFormCenter}}));
                  })
        .Property("WindowState",
                  [](TForm& f, const TFormValue& v) {
                      f.SetWindowState(v.AsEnum<TWindowState>(
                          {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}}));
                  })
        .Property("BorderStyle",
                  [](TForm& f, const TFormValue& v) {
                      // A form's BorderStyle accepts all six bs names. TCustomPanel uses the same
                      // TBorderStyle type but lists only bsNone and bsSingle.
                      f.SetBorderStyle(v.AsEnum<TBorderStyle>({{"bsNone", bsNone},
                                                               {"bsSingle", bsSingle},
                                                               {"bsSizeable", bsSizeable},
                                                               {"bsDialog", bsDialog},
                                                               {"bsToolWindow", bsToolWindow},
                                                               {"bsSizeToolWin", bsSizeToolWin}}));
                  })
        .Property("FormStyle",
                  [](TForm& f, const TFormValue& v) {
                      // fsNormal and fsStayOnTop share the fs prefix with the font style names.
                      // Each property passes its own table, though, so the two groups never meet
                      // in one lookup.
                      f.SetFormStyle(v.AsEnum<TFormStyle>({{"fsNormal", fsNormal}, {"fsStayOnTop", fsStayOnTop}}));
                  })
        .Property("BorderIcons",
                  [](TForm& f, const TFormValue& v) {
                      // BorderIcons is a set built by AsSet from the four bi names.
                      f.SetBorderIcons(v.AsSet({{"biSystemMenu", biSystemMenu},
                                                {"biMinimize", biMinimize},
                                                {"biMaximize", biMaximize},
                                                {"biHelp", biHelp}}));
                  })
        .Property("KeyPreview", [](TForm& f, const TFormValue& v) { f.SetKeyPreview(v.AsBoolean()); })
        .Property("Menu",
                  [](TForm& f, const TFormValue& v, TFormReader& reader) {
                      // Menu uses the same deferred lookup as PopupMenu. Here the component must
                      // be a TMainMenu, or Fail reports it.
                      reader.Later([&f, v, &reader]() {
                          auto* menu = dynamic_cast<TMainMenu*>(reader.Component(v));
                          if (!menu)
                              v.Fail(v.text + " is not a main menu");
                          f.SetMenu(menu);
                      });
                  })
        .Property("ActiveControl",
                  [](TForm& f, const TFormValue& v, TFormReader& reader) {
                      // ActiveControl is looked up after the same deferral, but the cast result
                      // goes straight to SetActiveControl with no Fail. A name that is not a
                      // TWinControl therefore arrives as null.
                      reader.Later(
                          [&f, v, &reader]() { f.SetActiveControl(dynamic_cast<TWinControl*>(reader.Component(v))); });
                  })
        .Event("OnCreate", &TForm::OnCreate)
        .Event("OnShow", &TForm::OnShow)
        .Event("OnHide", &TForm::OnHide)
        .Event("OnActivate", &TForm::OnActivate)
        .Event("OnDeactivate", &TForm::OnDeactivate)
        .Event("OnDestroy", &TForm::OnDestroy)
        .Event("OnCloseQuery", &TForm::OnCloseQuery)
        .Event("OnClose", &TForm::OnClose);
}

void RegisterStdControls(TClassRegistry& r)
{
    // TLabel names TControl as parent rather than TWinControl, so it gets no TabStop, TabOrder or
    // key events.
    auto label = r.Register<TLabel>("TLabel", "TControl");
    CaptionProperty(label);
    label.Property("Alignment", [](TLabel& l, const TFormValue& v) { l.SetAlignment(AlignmentValue(v)); })
        .Property(
            "Layout",
            [](TLabel& l, const TFormValue& v) {
                // Layout accepts tlTop, tlCenter or tlBottom by name only.
                l.SetLayout(v.AsEnum<TTextLayout>({{"tlTop", tlTop}, {"tlCenter", tlCenter}, {"tlBottom", tlBottom}}));
            })
        .Property("WordWrap", [](TLabel& l, const TFormValue& v) { l.SetWordWrap(v.AsBoolean()); })
        .Property("AutoSize", [](TLabel& l, const TFormValue& v) { l.SetAutoSize(v.AsBoolean()); })
        .Property("Transparent", [](TLabel& l, const TFormValue& v) { l.SetTransparent(v.AsBoolean()); })
        .Property("FocusControl", [](TLabel& l, const TFormValue& v, TFormReader& reader) {
            // FocusControl is a plain field, assigned inside the deferred closure. As with
            // ActiveControl, nothing is checked, and a name that is not a TWinControl leaves the
            // field null.
            reader.Later([&l, v, &reader]() { l.FocusControl = dynamic_cast<TWinControl*>(reader.Component(v)); });
        });

    auto button = r.Register<TButton>("TButton", "TWinControl");
    CaptionProperty(button);
    // ModalResult and Cancel are written straight to fields. Default goes through SetDefault.
    button.Property("ModalResult", [](TButton& b, const TFormValue& v) { b.ModalResult = ModalResultValue(v); })
        .Property("Default", [](TButton& b, const TFormValue& v) { b.SetDefault(v.AsBoolean()); })
        .Property("Cancel", [](TButton& b, const TFormValue& v) { b.Cancel = v.AsBoolean(); });
    // TBitBtn names TButton as parent and adds only Kind, which accepts the eleven bk names.
    r.Register<TBitBtn>("TBitBtn", "TButton").Property("Kind", [](TBitBtn& b, const TFormValue& v) {
        b.SetKind(v.AsEnum<TBitBtnKind>({{"bkCustom", bkCustom},
                                         {"bkOK", bkOK},
                                         {"bkCancel", bkCancel},
                                         {"bkHelp", bkHelp},
                                         {"bkYes", bkYes},
                                         {"bkNo", bkNo},
                                         {"bkClose", bkClose},
                                         {"bkAbort", bkAbort},
                                         {"bkRetry", bkRetry},
                                         {"bkIgnore", bkIgnore},
                                         {"bkAll", bkAll}}));
    });

    auto edit = r.Register<TEdit>("TEdit", "TWinControl");
    TextProperty(edit);
    edit.Property("MaxLength", [](TEdit& e, const TFormValue& v) { e.SetMaxLength(v.AsInteger()); })
        .Property("ReadOnly", [](TEdit& e, const TFormValue& v) { e.SetReadOnly(v.AsBoolean()); })
        .Property("PasswordChar",
                  [](TEdit& e, const TFormValue& v) {
                      // PasswordChar accepts a number or a string. A number is cast to char, so 42
                      // gives '*'. A string gives its first character, so both "*" and "*x" give
                      // '*', and an empty string gives '\0'.
                      e.SetPasswordChar(v.kind == TFormValue::Kind::Number
                                            ? static_cast<char>(v.AsInteger())
                                            : (v.AsString().empty() ? '\0' : v.AsString()[0]));
                  })
        .Event("OnChange", &TEdit::OnChange);

    // TMemo's Lines key replaces the list returned by Lines() through SetLines. Its ReadOnly,
    // WordWrap and ScrollBars keys go through setters.
    r.Register<TMemo>("TMemo", "TWinControl")
        .Property("Lines", [](TMemo& m, const TFormValue& v) { SetLines(*m.Lines(), v); })
        .Property("ReadOnly", [](TMemo& m, const TFormValue& v) { m.SetReadOnly(v.AsBoolean()); })
        .Property("WordWrap", [](TMemo& m, const TFormValue& v) { m.SetWordWrap(v.AsBoolean()); })
        .Property("ScrollBars",
                  [](TMemo& m, const TFormValue& v) {
                      // ScrollBars accepts the four ss names by name only.
                      m.SetScrollBars(v.AsEnum<TScrollStyle>({{"ssNone", ssNone},
                                                              {"ssHorizontal", ssHorizontal},
                                                              {"ssVertical", ssVertical},
                                                              {"ssBoth", ssBoth}}));
                  })
        .Event("OnChange", &TMemo::OnChange);

    auto check = r.Register<TCheckBox>("TCheckBox", "TWinControl");
    CaptionProperty(check);
    // Checked, AllowGrayed and State are separate keys, each feeding its own setter.
    check.Property("Checked", [](TCheckBox& c, const TFormValue& v) { c.SetChecked(v.AsBoolean()); })
        .Property("AllowGrayed", [](TCheckBox& c, const TFormValue& v) { c.SetAllowGrayed(v.AsBoolean()); })
        .Property("State", [](TCheckBox& c, const TFormValue& v) {
            // State accepts cbUnchecked, cbChecked or cbGrayed.
            c.SetState(v.AsEnum<TCheckBoxState>(
                {{"cbUnchecked", cbUnchecked}, {"cbChecked", cbChecked}, {"cbGrayed", cbGrayed}}));
        });

    auto radio = r.Register<TRadioButton>("TRadioButton", "TWinControl");
    CaptionProperty(radio);
    // A radio button's only key of its own is Checked; its Caption comes from the helper.
    radio.Property("Checked", [](TRadioButton& c, const TFormValue& v) { c.SetChecked(v.AsBoolean()); });

    // TCustomListBox carries every list-box key and event. TListBox, registered just below, adds
    // none of its own.
    r.Register<TCustomListBox>("TCustomListBox", "TWinControl", false)
        .Property("Items", [](TCustomListBox& l, const TFormValue& v) { SetLines(*l.Items(), v); })
        .Property("ItemIndex", [](TCustomListBox& l, const TFormValue& v) { l.SetItemIndex(v.AsInteger()); })
        .Property("MultiSelect", [](TCustomListBox& l, const TFormValue& v) { l.SetMultiSelect(v.AsBoolean()); })
        .Property("Sorted", [](TCustomListBox& l, const TFormValue& v) { l.SetSorted(v.AsBoolean()); })
        .Property("ItemHeight", [](TCustomListBox& l, const TFormValue& v) { l.SetItemHeight(v.AsInteger()); })
        .Property("Style",
                  [](TCustomListBox& l, const TFormValue& v) {
                      // Style accepts lbStandard and the two owner-draw names.
                      l.SetStyle(v.AsEnum<TListBoxStyle>({{"lbStandard", lbStandard},
                                                          {"lbOwnerDrawFixed", lbOwnerDrawFixed},
                                                          {"lbOwnerDrawVariable", lbOwnerDrawVariable}}));
                  })
        .Event("OnDrawItem", &TCustomListBox::OnDrawItem)
        .Event("OnMeasureItem", &TCustomListBox::OnMeasureItem);
    // TListBox names TCustomListBox as parent and omits the false argument that its parent passes.
    r.Register<TListBox>("TListBox", "TCustomListBox");

    // TComboBox names TWinControl as parent, not TCustomListBox. That is why it registers its own
    // Items, ItemIndex, Sorted and MaxLength.
    auto combo = r.Register<TComboBox>("TComboBox", "TWinControl");
    combo
        .Property("Style",
                  [](TComboBox& c, const TFormValue& v) {
                      // The combo Style table has five cs names.
                      c.SetStyle(v.AsEnum<TComboBoxStyle>({{"csDropDown", csDropDown},
                                                           {"csSimple", csSimple},
                                                           {"csDropDownList", csDropDownList},
                                                           {"csOwnerDrawFixed", csOwnerDrawFixed},
                                                           {"csOwnerDrawVariable", csOwnerDrawVariable}}));
                  })
        .Property("Items", [](TComboBox& c, const TFormValue& v) { SetLines(*c.Items(), v); })
        .Property("ItemIndex", [](TComboBox& c, const TFormValue& v) { c.SetItemIndex(v.AsInteger()); })
        .Property("DropDownCount", [](TComboBox& c, const TFormValue& v) { c.SetDropDownCount(v.AsInteger()); })
        .Property("Sorted", [](TComboBox& c, const TFormValue& v) { c.SetSorted(v.AsBoolean()); })
        .Property("MaxLength", [](TComboBox& c, const TFormValue& v) { c.SetMaxLength(v.AsInteger()); })
        .Event("OnChange", &TComboBox::OnChange)
        .Event("OnSelect", &TComboBox::OnSelect)
        .Event("OnDropDown", &TComboBox::OnDropDown);
    // Text is added after the chain because TextProperty takes the builder and returns nothing, so
    // it cannot sit inside the chain.
    TextProperty(combo);

    auto group = r.Register<TGroupBox>("TGroupBox", "TWinControl");
    // TGroupBox registers only Caption.
    CaptionProperty(group);

    // Min, Max, Position and PageSize go through setters. SmallChange and LargeChange are plain
    // fields assigned directly.
    r.Register<TScrollBar>("TScrollBar", "TWinControl")
        .Property("Kind",
                  [](TScrollBar& s, const TFormValue& v) {
                      // Kind accepts sbHorizontal or sbVertical.
                      s.SetKind(v.AsEnum<TScrollBarKind>({{"sbHorizontal", sbHorizontal}, {"sbVertical", sbVertical}}));
                  })
        .Property("Min", [](TScrollBar& s, const TFormValue& v) { s.SetMin(v.AsInteger()); })
        .Property("Max", [](TScrollBar& s, const TFormValue& v) { s.SetMax(v.AsInteger()); })
        .Property("Position", [](TScrollBar& s, const TFormValue& v) { s.SetPosition(v.AsInteger()); })
        .Property("PageSize", [](TScrollBar& s, const TFormValue& v) { s.SetPageSize(v.AsInteger()); })
        .Property("SmallChange", [](TScrollBar& s, const TFormValue& v) { s.SmallChange = v.AsInteger(); })
        .Property("LargeChange", [](TScrollBar& s, const TFormValue& v) { s.LargeChange = v.AsInteger(); })
        .Event("OnScroll", &TScrollBar::OnScroll)
        .Event("OnChange", &TScrollBar::OnChange);
}

// Registers panels, graphic controls, radio groups, speed buttons, scroll boxes and spin edits.
void RegisterExtControls(TClassRegistry& r)
{
    // TCustomPanel holds the panel keys and passes false as the third argument. TPanel adds only
    // Caption.
    r.Register<TCustomPanel>("TCustomPanel", "TCustomControl", false)
        .Property("BevelOuter", [](TCustomPanel& p, const TFormValue& v) { p.SetBevelOuter(BevelCutValue(v)); })
        .Property("BevelInner", [](TCustomPanel& p, const TFormValue& v) { p.SetBevelInner(BevelCutValue(v)); })
        .Property("BevelWidth", [](TCustomPanel& p, const TFormValue& v) { p.SetBevelWidth(v.AsInteger()); })
        .Property("Alignment", [](TCustomPanel& p, const TFormValue& v) { p.SetAlignment(AlignmentValue(v)); })
        .Property("BorderStyle", [](TCustomPanel& p, const TFormValue& v) {
            // This BorderStyle uses the TBorderStyle type but lists only two of the six names that
            // a form accepts.
            p.SetBorderStyle(v.AsEnum<TBorderStyle>({{"bsNone", bsNone}, {"bsSingle", bsSingle}}));
        });
    // TPanel gets its bevel, alignment and border keys through TCustomPanel as parent.
    auto panel = r.Register<TPanel>("TPanel", "TCustomPanel");
    CaptionProperty(panel);

    r.Register<TBevel>("TBevel", "TGraphicControl")
        .Property("Shape",
                  [](TBevel& b, const TFormValue& v) {
                      // The bevel Shape names share the bs prefix with the border styles, but they
                      // sit in their own table.
                      b.SetShape(v.AsEnum<TBevelShape>({{"bsBox", bsBox},
                                                        {"bsFrame", bsFrame},
                                                        {"bsTopLine", bsTopLine},
                                                        {"bsBottomLine", bsBottomLine},
                                                        {"bsLeftLine", bsLeftLine},
                                                        {"bsRightLine", bsRightLine},
                                                        {"bsSpacer", bsSpacer}}));
                  })
        .Property("Style", [](TBevel& b, const TFormValue& v) {
            // The bevel Style accepts bsLowered or bsRaised.
            b.SetStyle(v.AsEnum<TBevelStyle>({{"bsLowered", bsLowered}, {"bsRaised", bsRaised}}));
        });
    // TPaintBox has no keys of its own. Its OnPaint is the one registered on TGraphicControl.
    r.Register<TPaintBox>("TPaintBox", "TGraphicControl");
    // TImage adds Stretch and Center, both through setters.
    r.Register<TImage>("TImage", "TGraphicControl")
        .Property("Stretch", [](TImage& i, const TFormValue& v) { i.SetStretch(v.AsBoolean()); })
        .Property("Center", [](TImage& i, const TFormValue& v) { i.SetCenter(v.AsBoolean()); });
    // MinSize, AutoSnap and ResizeStyle are plain fields. Beveled goes through SetBeveled.
    r.Register<TSplitter>("TSplitter", "TGraphicControl")
        .Property("MinSize", [](TSplitter& s, const TFormValue& v) { s.MinSize = v.AsInteger(); })
        .Property("AutoSnap", [](TSplitter& s, const TFormValue& v) { s.AutoSnap = v.AsBoolean(); })
        .Property("Beveled", [](TSplitter& s, const TFormValue& v) { s.SetBeveled(v.AsBoolean()); })
        .Property("ResizeStyle",
                  [](TSplitter& s, const TFormValue& v) {
                      // ResizeStyle accepts rsNone, rsLine, rsUpdate or rsPattern.
                      s.ResizeStyle = v.AsEnum<TResizeStyle>(
                          {{"rsNone", rsNone}, {"rsLine", rsLine}, {"rsUpdate", rsUpdate}, {"rsPattern", rsPattern}});
                  })
        .Event("OnCanResize", &TSplitter::OnCanResize)
        .Event("OnMoved", &TSplitter::OnMoved);

    // TRadioGroup names TWinControl as parent. Its Items key is replaced through SetLines, while
    // ItemIndex and Columns use setters.
    auto radioGroup = r.Register<TRadioGroup>("TRadioGroup", "TWinControl");
    CaptionProperty(radioGroup);
    radioGroup.Property("Items", [](TRadioGroup& g, const TFormValue& v) { SetLines(*g.Items(), v); })
        .Property("ItemIndex", [](TRadioGroup& g, const TFormValue& v) { g.SetItemIndex(v.AsInteger()); })
        .Property("Columns", [](TRadioGroup& g, const TFormValue& v) { g.SetColumns(v.AsInteger()); });

    // TSpeedButton names TControl as parent, not TWinControl. AllowAllUp is a field; the other
    // keys use setters.
    auto speed = r.Register<TSpeedButton>("TSpeedButton", "TControl");
    CaptionProperty(speed);
    speed.Property("GroupIndex", [](TSpeedButton& b, const TFormValue& v) { b.SetGroupIndex(v.AsInteger()); })
        .Property("Down", [](TSpeedButton& b, const TFormValue& v) { b.SetDown(v.AsBoolean()); })
        .Property("AllowAllUp", [](TSpeedButton& b, const TFormValue& v) { b.AllowAllUp = v.AsBoolean(); })
        .Property("Flat", [](TSpeedButton& b, const TFormValue& v) { b.SetFlat(v.AsBoolean()); });

    // TScrollBox is registered with no keys of its own.
    r.Register<TScrollBox>("TScrollBox", "TWinControl");

    // MinValue, MaxValue, Value and Increment are separate keys, each feeding its own setter.
    r.Register<TSpinEdit>("TSpinEdit", "TWinControl")
        .Property("MinValue", [](TSpinEdit& s, const TFormValue& v) { s.SetMinValue(v.AsInteger()); })
        .Property("MaxValue", [](TSpinEdit& s, const TFormValue& v) { s.SetMaxValue(v.AsInteger()); })
        .Property("Value", [](TSpinEdit& s, const TFormValue& v) { s.SetValue(v.AsInteger()); })
        .Property("Increment", [](TSpinEdit& s, const TFormValue& v) { s.SetIncrement(v.AsInteger()); })
        .Event("OnChange", &TSpinEdit::OnChange);
}

// Registers page controls, tab sheets, status bars, tool bars and tree views.
void RegisterComControls(TClassRegistry& r)
{
    r.Register<TPageControl>("TPageControl", "TWinControl")
        .Property("ActivePage",
                  [](TPageControl& p, const TFormValue& v, TFormReader& reader) {
                      // ActivePage is looked up after the same deferral as Menu. It must be a
                      // TTabSheet, or Fail reports it.
                      reader.Later([&p, v, &reader]() {
                          auto* page = dynamic_cast<TTabSheet*>(reader.Component(v));
                          if (!page)
                              v.Fail(v.text + " is not a tab sheet");
                          p.SetActivePage(page);
                      });
                  })
        .Event("OnChange", &TPageControl::OnChange)
        .Event("OnChanging", &TPageControl::OnChanging);
    // TTabSheet names TWinControl as parent and adds Caption and TabVisible.
    auto sheet = r.Register<TTabSheet>("TTabSheet", "TWinControl");
    CaptionProperty(sheet);
    sheet.Property("TabVisible", [](TTabSheet& s, const TFormValue& v) { s.SetTabVisible(v.AsBoolean()); });

    // SimplePanel and SimpleText use setters, while SizeGrip is a field. Panels is a collection:
    // its first lambda returns a new TStatusPanel from Panels()->Add(), and its second registers
    // the item's keys on a separate builder, leaving the TCollectionInfo argument unused.
    r.Register<TStatusBar>("TStatusBar", "TCustomControl")
        .Property("SimplePanel", [](TStatusBar& s, const TFormValue& v) { s.SetSimplePanel(v.AsBoolean()); })
        .Property("SimpleText", [](TStatusBar& s, const TFormValue& v) { s.SetSimpleText(v.AsString()); })
        .Property("SizeGrip", [](TStatusBar& s, const TFormValue& v) { s.SizeGrip = v.AsBoolean(); })
        .Event("OnDrawPanel", &TStatusBar::OnDrawPanel)
        .Collection<TStatusPanel>(
            "Panels", [](TStatusBar& s) { return s.Panels()->Add(); },
            [](TClassBuilder<TStatusPanel>& p, TCollectionInfo&) {
                // These keys belong to the TStatusPanel item, not to the bar. Its Alignment reuses
                // AlignmentValue.
                p.Property("Text", [](TStatusPanel& x, const TFormValue& v) { x.SetText(v.AsString()); })
                    .Property("Width", [](TStatusPanel& x, const TFormValue& v) { x.SetWidth(v.AsInteger()); })
                    .Property("Alignment",
                              [](TStatusPanel& x, const TFormValue& v) { x.SetAlignment(AlignmentValue(v)); })
                    .Property(
                        "Style",
                        [](TStatusPanel& x, const TFormValue& v) {
                            // Panel Style accepts psText or psOwnerDraw.
                            x.SetStyle(v.AsEnum<TStatusPanelStyle>({{"psText", psText}, {"psOwnerDraw", psOwnerDraw}}));
                        })
                    .Property("Bevel", [](TStatusPanel& x, const TFormValue& v) {
                        // Bevel accepts pbNone, pbLowered or pbRaised.
                        x.SetBevel(v.AsEnum<TStatusPanelBevel>(
                            {{"pbNone", pbNone}, {"pbLowered", pbLowered}, {"pbRaised", pbRaised}}));
                    });
            });

    // TToolBar names TWinControl as parent.
    r.Register<TToolBar>("TToolBar", "TWinControl")
        .Property("ButtonWidth",
                  [](TToolBar& t, const TFormValue& v) {
                      // Each button size assigns the field and then calls ArrangeButtons itself.
                      // ShowCaptions and Flat below only assign their fields.
                      t.ButtonWidth = v.AsInteger();
                      t.ArrangeButtons();
                  })
        .Property("ButtonHeight",
                  [](TToolBar& t, const TFormValue& v) {
                      t.ButtonHeight = v.AsInteger();
                      t.ArrangeButtons();
                  })
        .Property("ShowCaptions", [](TToolBar& t, const TFormValue& v) { t.ShowCaptions = v.AsBoolean(); })
        .Property("Flat", [](TToolBar& t, const TFormValue& v) { t.Flat = v.AsBoolean(); });
    // TToolButton names TControl as parent. ImageIndex is a plain field, while Style and Down use
    // setters.
    auto toolButton = r.Register<TToolButton>("TToolButton", "TControl");
    CaptionProperty(toolButton);
    toolButton
        .Property("Style",
                  [](TToolButton& b, const TFormValue& v) {
                      // Style accepts the five tbs names.
                      b.SetStyle(v.AsEnum<TToolButtonStyle>({{"tbsButton", tbsButton},
                                                             {"tbsCheck", tbsCheck},
                                                             {"tbsDropDown", tbsDropDown},
                                                             {"tbsSeparator", tbsSeparator},
                                                             {"tbsDivider", tbsDivider}}));
                  })
        .Property("ImageIndex", [](TToolButton& b, const TFormValue& v) { b.ImageIndex = v.AsInteger(); })
        .Property("Down", [](TToolButton& b, const TFormValue& v) { b.SetDown(v.AsBoolean()); });

    // ReadOnly is a plain field. ShowLines and ShowRoot use setters.
    r.Register<TTreeView>("TTreeView", "TWinControl")
        .Property("ReadOnly", [](TTreeView& t, const TFormValue& v) { t.ReadOnly = v.AsBoolean(); })
        .Property("ShowLines", [](TTreeView& t, const TFormValue& v) { t.SetShowLines(v.AsBoolean()); })
        .Property("ShowRoot", [](TTreeView& t, const TFormValue& v) { t.SetShowRoot(v.AsBoolean()); })
        .Event("OnChange", &TTreeView::OnChange)
        .Event("OnExpanding", &TTreeView::OnExpanding)
        .Event("OnExpanded", &TTreeView::OnExpanded);
}

// Registers menus, the timer, the common dialogs and the image list.
void RegisterMenusAndDialogs(TClassRegistry& r)
{
    // TMenuItem names TComponent as parent, not TControl. It therefore registers its own Caption,
    // Hint, Enabled, Visible and OnClick, and converts ShortCut through ShortCutValue.
    r.Register<TMenuItem>("TMenuItem", "TComponent")
        .String(
            "Caption", [](const TMenuItem& m) { return m.Caption(); },
            [](TMenuItem& m, const std::string& s) { m.SetCaption(s); })
        .String(
            "Hint", [](const TMenuItem& m) { return m.Hint(); },
            [](TMenuItem& m, const std::string& s) { m.SetHint(s); })
        .Property("ShortCut", [](TMenuItem& m, const TFormValue& v) { m.SetShortCut(ShortCutValue(v)); })
        .Property("Checked", [](TMenuItem& m, const TFormValue& v) { m.SetChecked(v.AsBoolean()); })
        .Property("RadioItem", [](TMenuItem& m, const TFormValue& v) { m.SetRadioItem(v.AsBoolean()); })
        .Property("GroupIndex", [](TMenuItem& m, const TFormValue& v) { m.SetGroupIndex(v.AsInteger()); })
        .Property("Enabled", [](TMenuItem& m, const TFormValue& v) { m.SetEnabled(v.AsBoolean()); })
        .Property("Visible", [](TMenuItem& m, const TFormValue& v) { m.SetVisible(v.AsBoolean()); })
        .Event("OnClick", &TMenuItem::OnClick);
    // TMenu passes false as the third argument. TMainMenu and TPopupMenu name it as parent.
    r.Register<TMenu>("TMenu", "TComponent", false).Property("AutoHotkeys", [](TMenu& m, const TFormValue& v) {
        // AutoHotkeys is stored as a bool: maAutomatic gives true and maManual gives false.
        m.AutoHotkeys = v.AsEnum<bool>({{"maAutomatic", true}, {"maManual", false}});
    });
    // TMainMenu adds nothing to TMenu.
    r.Register<TMainMenu>("TMainMenu", "TMenu");
    r.Register<TPopupMenu>("TPopupMenu", "TMenu")
        .Property("AutoPopup", [](TPopupMenu& m, const TFormValue& v) { m.AutoPopup = v.AsBoolean(); })
        .Event("OnPopup", &TPopupMenu::OnPopup);

    // Interval is cast to unsigned before SetInterval. Enabled uses a setter.
    r.Register<TTimer>("TTimer", "TComponent")
        .Property("Interval",
                  [](TTimer& t, const TFormValue& v) { t.SetInterval(static_cast<unsigned>(v.AsInteger())); })
        .Property("Enabled", [](TTimer& t, const TFormValue& v) { t.SetEnabled(v.AsBoolean()); })
        .Event("OnTimer", &TTimer::OnTimer);

    // TCommonDialog passes false as the third argument and has no keys.
    r.Register<TCommonDialog>("TCommonDialog", "TComponent", false);
    // Every TOpenDialog key is a plain field assignment. Options is a set drawn from nine of
    // names.
    r.Register<TOpenDialog>("TOpenDialog", "TCommonDialog")
        .Property("FileName", [](TOpenDialog& d, const TFormValue& v) { d.FileName = v.AsString(); })
        .Property("Filter", [](TOpenDialog& d, const TFormValue& v) { d.Filter = v.AsString(); })
        .Property("FilterIndex", [](TOpenDialog& d, const TFormValue& v) { d.FilterIndex = v.AsInteger(); })
        .Property("InitialDir", [](TOpenDialog& d, const TFormValue& v) { d.InitialDir = v.AsString(); })
        .Property("Title", [](TOpenDialog& d, const TFormValue& v) { d.Title = v.AsString(); })
        .Property("DefaultExt", [](TOpenDialog& d, const TFormValue& v) { d.DefaultExt = v.AsString(); })
        .Property("Options", [](TOpenDialog& d, const TFormValue& v) {
            d.Options = v.AsSet({{"ofReadOnly", ofReadOnly},
                                 {"ofOverwritePrompt", ofOverwritePrompt},
                                 {"ofHideReadOnly", ofHideReadOnly},
                                 {"ofNoChangeDir", ofNoChangeDir},
                                 {"ofAllowMultiSelect", ofAllowMultiSelect},
                                 {"ofPathMustExist", ofPathMustExist},
                                 {"ofFileMustExist", ofFileMustExist},
                                 {"ofCreatePrompt", ofCreatePrompt},
                                 {"ofEnableSizing", ofEnableSizing}});
        });
    // TSaveDialog names TOpenDialog as parent and has no keys of its own.
    r.Register<TSaveDialog>("TSaveDialog", "TOpenDialog");
    // FindText and Options are plain fields. Options is a set of twelve fr names.
    r.Register<TFindDialog>("TFindDialog", "TCommonDialog")
        .Property("FindText", [](TFindDialog& d, const TFormValue& v) { d.FindText = v.AsString(); })
        .Property("Options",
                  [](TFindDialog& d, const TFormValue& v) {
                      d.Options = v.AsSet({{"frDown", frDown},
                                           {"frFindNext", frFindNext},
                                           {"frHideMatchCase", frHideMatchCase},
                                           {"frHideWholeWord", frHideWholeWord},
                                           {"frHideUpDown", frHideUpDown},
                                           {"frMatchCase", frMatchCase},
                                           {"frDisableMatchCase", frDisableMatchCase},
                                           {"frDisableUpDown", frDisableUpDown},
                                           {"frDisableWholeWord", frDisableWholeWord},
                                           {"frReplace", frReplace},
                                           {"frReplaceAll", frReplaceAll},
                                           {"frWholeWord", frWholeWord}});
                  })
        .Event("OnFind", &TFindDialog::OnFind);
    // TReplaceDialog adds ReplaceText and OnReplace on top of TFindDialog.
    r.Register<TReplaceDialog>("TReplaceDialog", "TFindDialog")
        .Property("ReplaceText", [](TReplaceDialog& d, const TFormValue& v) { d.ReplaceText = v.AsString(); })
        .Event("OnReplace", &TReplaceDialog::OnReplace);
    // Color is a field, while CustomColors replaces the list from CustomColors() through SetLines.
    r.Register<TColorDialog>("TColorDialog", "TCommonDialog")
        .Property("Color", [](TColorDialog& d, const TFormValue& v) { d.Color = v.AsColor(); })
        .Property("CustomColors", [](TColorDialog& d, const TFormValue& v) { SetLines(*d.CustomColors(), v); });
    // TImageList is registered with no keys of its own.
    r.Register<TImageList>("TImageList", "TComponent");
    // TFontDialog gets the same dotted Font keys as TControl, applied to its own Font().
    auto font = r.Register<TFontDialog>("TFontDialog", "TCommonDialog");
    FontProperties(font);
    r.Register<TPrintDialog>("TPrintDialog", "TCommonDialog")
        .Property("MinPage", [](TPrintDialog& d, const TFormValue& v) { d.MinPage = v.AsInteger(); })
        .Property("MaxPage", [](TPrintDialog& d, const TFormValue& v) { d.MaxPage = v.AsInteger(); })
        .Property("Options", [](TPrintDialog& d, const TFormValue& v) {
            // These print options reuse the po prefix of the form Position names, but they sit in
            // a separate table.
            d.Options = v.AsSet({{"poPrintToFile", poPrintToFile},
                                 {"poPageNums", poPageNums},
                                 {"poSelection", poSelection},
                                 {"poWarning", poWarning},
                                 {"poHelp", poHelp},
                                 {"poDisablePrintToFile", poDisablePrintToFile}});
        });
}

} // namespace

// Runs the five register functions in a fixed order. Every parent class named by the later four is
// registered by RegisterControls or earlier in the same function.
void RegisterStandardClasses(TClassRegistry& registry)
{
    RegisterControls(registry);
    RegisterStdControls(registry);
    RegisterExtControls(registry);
    RegisterComControls(registry);
    RegisterMenusAndDialogs(registry);
}
