// Reading the editing control from form descriptions: its properties, stored key bindings and events.
#include "editor/gui/ybCustomEdit.h"

#include "platform/core/ScopeGuard.h"
#include "platform/core/ShortCut.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/ImageList.h"

// ---------------------------------------------------------------------------------------------------------
// Form descriptions

namespace {

// Turns a stored caret identifier into its caret type; both InsertCaret and OverwriteCaret read
// through it, so they accept the same four names.
TCaretType CaretTypeValue(const TFormValue& v)
{
    return v.AsEnum<TCaretType>({{"ctVerticalLine", ctVerticalLine},
                                 {"ctHorizontalLine", ctHorizontalLine},
                                 {"ctHalfBlock", ctHalfBlock},
                                 {"ctBlock", ctBlock}});
}

// A stored short-cut: its number, or its text ("Ctrl+K"); a text that names no key is an error.
TShortCut ShortCutValue(const TFormValue& v)
{
    // A number is taken as the short-cut's packed value itself, with no lookup.
    if (v.kind == TFormValue::Kind::Number) {
        // Values outside 0..0xFFFF are failed before the cast below.
        if (v.number < 0 || v.number > 0xFFFF)
            v.Fail("short-cut out of range");
        return static_cast<TShortCut>(v.number);
    }
    // A string value is read as text; any other kind is read as an identifier, so both "Ctrl+K"
    // and a bare name reach TextToShortCut.
    const std::string& text = v.kind == TFormValue::Kind::String ? v.AsString() : v.AsIdent();
    const TShortCut value = TextToShortCut(text);
    // A result of 0 from a non-empty text means no key was recognised; an empty text is not failed
    // here, whatever value it gives.
    if (value == 0 && !text.empty())
        v.Fail("unknown short-cut " + text);
    return value;
}

// A stored binding's keys are checked as a whole pair once the description is read: checking the first
// key alone would see an interim pair (first key, no second key) that collides with a one-key binding.
void ReadStoredShortCut(TybKeyStroke& k, const TFormValue& v, TFormReader& reader, bool Second)
{
    // Each of ShortCut and ShortCut2 lands here and the pair is checked only later, so the two may
    // arrive in either order.
    const TShortCut value = ShortCutValue(v);
    // Only this call's half of the pair is replaced; the other half keeps whatever the keystroke
    // already holds, so reading ShortCut2 after ShortCut keeps the first key.
    k.LoadShortCuts(Second ? k.ShortCut() : value, Second ? value : k.ShortCut2());
    // The closure holds the keystroke by reference, so it must still exist when the deferred work
    // runs. The form value is captured by copy, so the failure can still name it. A binding that
    // stores both keys queues two checks, and both see the same final pair.
    reader.Later([&k, v]() {
        try {
            // The whole pair is checked here, after both keys have been loaded.
            k.CheckShortCuts();
        } catch (const EybKeyError& e) {
            // A key error is reported against the stored value, with the check's own message.
            v.Fail(e.Message());
        }
    });
}

} // namespace

// Registers the editing control's class so that form reading can find a setter for each stored
// property, the stored keystroke collection, and a slot for each event.
void RegisterybCustomEdit()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    // A second call finds the name already present and returns, so the builder chain below runs
    // only once per registry.
    if (registry.Find("TybCustomEdit") != nullptr)
        return;
    using E = TybCustomEdit;
    // The class is registered under its own name, with "TCustomControl" given as its base.
    registry.Register<E>("TybCustomEdit", "TCustomControl")
        .Property("BookMarkOptions.EnableKeys",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetEnableKeys(v.AsBoolean()); })
        .Property("BookMarkOptions.GlyphsVisible",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetGlyphsVisible(v.AsBoolean()); })
        .Property("BookMarkOptions.LeftMargin",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetLeftMargin(v.AsInteger()); })
        .Property("BookMarkOptions.Xoffset",
                  [](E& e, const TFormValue& v) { e.BookMarkOptions().SetXoffset(v.AsInteger()); })
        .Property("BookMarkOptions.BookmarkImages",
                  [](E& e, const TFormValue& v, TFormReader& reader) {
                      // Component references are resolved in deferred work, once the reader can
                      // look components up. The control and the reader are held by reference and
                      // must outlive that work.
                      reader.Later([&e, v, &reader]() {
                          // A name that finds no component, or a component of another type, gives
                          // null from the cast and is failed.
                          auto* images = dynamic_cast<TImageList*>(reader.Component(v));
                          if (images == nullptr)
                              v.Fail(v.text + " is not an image list");
                          e.BookMarkOptions().SetBookmarkImages(images);
                      });
                  })
        .Property("BorderStyle",
                  [](E& e, const TFormValue& v) {
                      // Only these two identifiers are accepted as border styles.
                      e.SetBorderStyle(v.AsEnum<TBorderStyle>({{"bsNone", bsNone}, {"bsSingle", bsSingle}}));
                  })
        .Property("ExtraLineSpacing", [](E& e, const TFormValue& v) { e.SetExtraLineSpacing(v.AsInteger()); })
        .Property("Gutter.AutoSize", [](E& e, const TFormValue& v) { e.Gutter().SetAutoSize(v.AsBoolean()); })
        .Property("Gutter.Color", [](E& e, const TFormValue& v) { e.Gutter().SetColor(v.AsColor()); })
        .Property("Gutter.Cursor", [](E& e, const TFormValue& v) { e.Gutter().SetCursor(v.AsInteger()); })
        .Property("Gutter.DigitCount", [](E& e, const TFormValue& v) { e.Gutter().SetDigitCount(v.AsInteger()); })
        .Property("Gutter.LeadingZeros", [](E& e, const TFormValue& v) { e.Gutter().SetLeadingZeros(v.AsBoolean()); })
        .Property("Gutter.LeftOffset", [](E& e, const TFormValue& v) { e.Gutter().SetLeftOffset(v.AsInteger()); })
        .Property("Gutter.RightOffset", [](E& e, const TFormValue& v) { e.Gutter().SetRightOffset(v.AsInteger()); })
        .Property("Gutter.ShowLineNumbers",
                  [](E& e, const TFormValue& v) { e.Gutter().SetShowLineNumbers(v.AsBoolean()); })
        .Property("Gutter.UseFontStyle", [](E& e, const TFormValue& v) { e.Gutter().SetUseFontStyle(v.AsBoolean()); })
        .Property("Gutter.Visible", [](E& e, const TFormValue& v) { e.Gutter().SetVisible(v.AsBoolean()); })
        .Property("Gutter.Width", [](E& e, const TFormValue& v) { e.Gutter().SetWidth(v.AsInteger()); })
        .Property("Gutter.ZeroStart", [](E& e, const TFormValue& v) { e.Gutter().SetZeroStart(v.AsBoolean()); })
        .Property("HideSelection", [](E& e, const TFormValue& v) { e.SetHideSelection(v.AsBoolean()); })
        .Property("HighLighter",
                  [](E& e, const TFormValue& v, TFormReader& reader) {
                      // Resolved in deferred work like the bookmark images: the reference must
                      // name a highlighter by the time the reader runs its deferred work.
                      reader.Later([&e, v, &reader]() {
                          auto* highlighter = dynamic_cast<TybCustomHighLighter*>(reader.Component(v));
                          if (highlighter == nullptr)
                              v.Fail(v.text + " is not a highlighter");
                          e.SetHighLighter(highlighter);
                      });
                  })
        .Property("InsertCaret", [](E& e, const TFormValue& v) { e.SetInsertCaret(CaretTypeValue(v)); })
        .Property("InsertMode", [](E& e, const TFormValue& v) { e.SetInsertMode(v.AsBoolean()); })
        .Property("Lines",
                  [](E& e, const TFormValue& v) {
                      // The stored lines arrive in one bulk update: no per-line work, and never an empty store.
                      TybEditList& lines = e.Lines();
                      // Starting a bulk update before Clear keeps the add loop below from doing
                      // work for each line.
                      lines.BeginBulkUpdate();
                      // The scope guard ends the bulk update even when reading or adding a line
                      // throws, so the list is never left inside an update.
                      const auto endUpdate = OnScopeExit([&lines] { lines.EndBulkUpdate(); });
                      // Clearing first makes the stored lines replace the current text instead of
                      // being appended to it.
                      lines.Clear();
                      // Lines are added in stored order, one entry for each stored string.
                      for (const std::string& s : v.AsStrings())
                          lines.Add(s);
                  })
        .Property("MaxUndo", [](E& e, const TFormValue& v) { e.SetMaxUndo(v.AsInteger()); })
        .Property("Options",
                  [](E& e, const TFormValue& v) {
                      // Each stored option name maps to its OptionBit; the set read from these
                      // names becomes the editor's options value. A name missing from this table
                      // is not among the stored options the reader accepts.
                      e.SetOptions(static_cast<TybEditorOptions>(
                          v.AsSet({{"ybeoAutoIndent", OptionBit(ybeoAutoIndent)},
                                   {"ybeoDragDropEditing", OptionBit(ybeoDragDropEditing)},
                                   {"ybeoDropFiles", OptionBit(ybeoDropFiles)},
                                   {"ybeoHalfPageScroll", OptionBit(ybeoHalfPageScroll)},
                                   {"ybeoNoCaret", OptionBit(ybeoNoCaret)},
                                   {"ybeoNoSelection", OptionBit(ybeoNoSelection)},
                                   {"ybeoScrollPastEol", OptionBit(ybeoScrollPastEol)},
                                   {"ybeoShowScrollHint", OptionBit(ybeoShowScrollHint)},
                                   {"ybeoTabsToSpaces", OptionBit(ybeoTabsToSpaces)},
                                   {"ybeoSmartTabs", OptionBit(ybeoSmartTabs)}})));
                  })
        .Property("OverwriteCaret", [](E& e, const TFormValue& v) { e.SetOverwriteCaret(CaretTypeValue(v)); })
        .Property("ReadOnly", [](E& e, const TFormValue& v) { e.SetReadOnly(v.AsBoolean()); })
        .Property("RightEdge", [](E& e, const TFormValue& v) { e.SetRightEdge(v.AsInteger()); })
        .Property("RightEdgeColor", [](E& e, const TFormValue& v) { e.SetRightEdgeColor(v.AsColor()); })
        .Property("ScrollBars",
                  [](E& e, const TFormValue& v) {
                      // The four scroll bar styles, by their stored identifiers.
                      e.SetScrollBars(v.AsEnum<TScrollStyle>({{"ssNone", ssNone},
                                                              {"ssHorizontal", ssHorizontal},
                                                              {"ssVertical", ssVertical},
                                                              {"ssBoth", ssBoth}}));
                  })
        .Property("SelectedColor.Background",
                  [](E& e, const TFormValue& v) { e.SelectedColor().SetBackground(v.AsColor()); })
        .Property("SelectedColor.Foreground",
                  [](E& e, const TFormValue& v) { e.SelectedColor().SetForeground(v.AsColor()); })
        .Property("SelectionMode",
                  [](E& e, const TFormValue& v) {
                      // The three selection modes that can be stored.
                      e.SetSelectionMode(v.AsEnum<TSelectionMode>(
                          {{"smNormal", smNormal}, {"smColumn", smColumn}, {"smLine", smLine}}));
                  })
        .Property("TabWidth", [](E& e, const TFormValue& v) { e.SetTabWidth(v.AsInteger()); })
        .Collection<TybKeyStroke>(
            "Keystrokes", [](E& e) { return e.AddStoredKeystroke(); },
            [](TClassBuilder<TybKeyStroke>& k, TCollectionInfo&) {
                // A keystroke's command is stored either as a number or as an identifier.
                k.Property("Command",
                           [](TybKeyStroke& s, const TFormValue& v) {
                               // The command starts as ecNone and is overwritten only by a number
                               // or by a name that IdentToEditorCommand knows.
                               TybEditorCommand command = ecNone;
                               // A number is taken directly as the command's value, without a
                               // lookup.
                               if (v.kind == TFormValue::Kind::Number)
                                   command = static_cast<TybEditorCommand>(v.AsInteger());
                               else if (!IdentToEditorCommand(v.AsIdent(), command))
                                   v.Fail("unknown editor command " + v.AsIdent());
                               s.SetCommand(command);
                           })
                    .Property("ShortCut", [](TybKeyStroke& s, const TFormValue& v,
                                             TFormReader& r) { ReadStoredShortCut(s, v, r, false); })
                    .Property("ShortCut2", [](TybKeyStroke& s, const TFormValue& v, TFormReader& r) {
                        // The same reader as ShortCut; the flag makes this value the pair's second
                        // key.
                        ReadStoredShortCut(s, v, r, true);
                    });
            })
        .Property("WantTabs", [](E& e, const TFormValue& v) { e.SetWantTabs(v.AsBoolean()); })
        .Event<void(TObject*)>("OnChange", &E::OnChange)
        .Event<void(TObject*)>("OnCommandDone", &E::OnCommandDone)
        .Event<void(TObject*, TybEditorCommand&, char&, void*)>("OnProcessCommand", &E::OnProcessCommand)
        .Event<void(TObject*, TybEditorCommand&, char&, void*)>("OnProcessUserCommand", &E::OnProcessUserCommand)
        .Event<void(TObject*, int, int, int, TMark*)>("OnGutterClick", &E::OnGutterClick)
        .Event<void(TObject*, TCanvas*)>("OnPaint", &E::OnPaint)
        .Event<void(TObject*, TMark*&)>("OnPlaceBookmark", &E::OnPlaceBookmark)
        .Event<void(TObject*, int, int, bool&)>("OnPrintStatus", &E::OnPrintStatus)
        .Event<void(TObject*)>("OnSelectionChange", &E::OnSelectionChange)
        .Event<void(TObject*, int, bool&, TColor&, TColor&)>("OnSpecialLineColors", &E::OnSpecialLineColors)
        .Event<void(TObject*, TybStatusChanges)>("OnStatusChange", &E::OnStatusChange);
}
