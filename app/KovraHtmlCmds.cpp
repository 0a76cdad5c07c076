// The main window's HTML and Pascal editing commands: the document skeleton, anchors, links, colours,
// font faces, tables, document types, tag case, preformatted selections, coloured fragments from lines,
// matching tags, links and images for files of the file list, word wrap, and the Pascal component
// skeleton with class completion. Each gives the editor the focus at its end.
//
// Commands that change the whole text, and class completion, are one undoable change each; a cancelled
// question changes nothing.
#include "app/KovraU.h"

#include "app/HTMLTableF1.h"
#include "app/core/HtmlTools.h"
#include "app/core/PascalUnit.h"
#include "app/tavWebSafe.h"
#include "editor/export/ybHtmlExport.h"
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"
#include "platform/gui/ColorDialog.h"
#include "platform/gui/Dialogs.h"
#include "strings/tavStrings.h"

#include <algorithm>
#include <vector>

namespace {

// The order is the index htmltools::Doctype takes. DoctypeClick matches a menu caption, with its
// hotkey stripped, against these entries; for example, "HTML 4.01 Strict" selects 5.
const char* const kDoctypeCaptions[htmltools::DoctypeCount] = {
    "HTML 2.0",          "HTML 3.2",         "HTML 4.0 Strict",        "HTML 4.0 Transitional",
    "HTML 4.0 Frameset", "HTML 4.01 Strict", "HTML 4.01 Transitional", "HTML 4.01 Frameset"};

} // namespace

// Besides the handlers, the font dialog and the web-safe picker are bound to their members here,
// and RegisterWebSafe is called.
void TKovraF::RegisterHtmlCommands()
{
    RegisterHandler("NewDocument1Click", &TKovraF::NewDocument1Click);
    RegisterHandler("Anchor1Click", &TKovraF::Anchor1Click);
    RegisterHandler("Link1Click", &TKovraF::Link1Click);
    RegisterHandler("Color1Click", &TKovraF::Color1Click);
    RegisterHandler("FontFace1Click", &TKovraF::FontFace1Click);
    RegisterHandler("Table1Click", &TKovraF::Table1Click);
    RegisterHandler("DoctypeClick", &TKovraF::DoctypeClick);
    RegisterHandler("toLowercase1Click", &TKovraF::Lowercase1Click);
    RegisterHandler("toUppercase1Click", &TKovraF::Uppercase1Click);
    RegisterHandler("preSelection1Click", &TKovraF::preSelection1Click);
    RegisterHandler("MakefromLines1Click", &TKovraF::MakefromLines1Click);
    RegisterHandler("MatchTag1Click", &TKovraF::MatchTag1Click);
    RegisterHandler("SelectToMatch1Click", &TKovraF::SelectToMatch1Click);
    RegisterHandler("InsertLink1Click", &TKovraF::InsertLink1Click);
    RegisterHandler("InsertImage1Click", &TKovraF::InsertImage1Click);
    RegisterHandler("WrapText1Click", &TKovraF::WrapText1Click);
    RegisterHandler("WrapTextColumns1Click", &TKovraF::WrapTextColumns1Click);
    RegisterHandler("NewComponent1Click", &TKovraF::NewComponent1Click);
    RegisterHandler("AutoComplete1Click", &TKovraF::AutoComplete1Click);
    RegisterHandler("WebSafeColorClick", &TKovraF::WebSafeColorClick);
    BindField(FontDialog1, "FontDialog1");
    BindField(tavWebSafe1, "tavWebSafe1");
    RegisterWebSafe();
}

void TKovraF::FocusEditor()
{
    // CanFocus guards SetFocus, so a hidden or disabled editor is skipped.
    if (Editor->CanFocus())
        Editor->SetFocus();
}

void TKovraF::ReplaceWholeTextIfChanged(const std::string& Old, std::string New)
{
    // Comparing first means that, for example, lowercasing text whose tags are already lower case
    // leaves the editor untouched.
    if (New != Old)
        ReplaceWholeText(std::move(New));
}

// ---------------------------------------------------------------- insertions

void TKovraF::NewDocument1Click(TObject*)
{
    std::string title;
    // Only a cancel keeps the text; an empty title still replaces the whole text with the
    // skeleton.
    if (InputQuery("html Document", "Enter Title:", title))
        ReplaceWholeText(htmltools::NewDocument(title));
    FocusEditor();
}

void TKovraF::Anchor1Click(TObject*)
{
    std::string name;
    // The anchor replaces any selection, and an empty name still inserts the tag.
    if (InputQuery("HTML Anchor", "Enter Anchor Name:", name))
        Editor->ReplaceSelection("<a name=\"" + name + "\"></a>");
    FocusEditor();
}

void TKovraF::Link1Click(TObject*)
{
    std::string text;
    // The href is left empty, and the typed text becomes the link's text.
    if (InputQuery("HTML Link", "Enter Link Text:", text))
        Editor->ReplaceSelection("<a href=\"\">" + text + "</a>");
    FocusEditor();
}

void TKovraF::Color1Click(TObject*)
{
    // The tag is inserted only when the dialog is confirmed; ColorText formats the chosen colour.
    if (ColorDialog1->Execute())
        Editor->ReplaceSelection("color=\"" + htmltools::ColorText(ColorDialog1->Color) + "\"");
    FocusEditor();
}

void TKovraF::FontFace1Click(TObject*)
{
    // The leading blank separates the attribute from whatever precedes it on the line.
    if (FontDialog1->Execute())
        Editor->ReplaceSelection(" face=\"" + FontDialog1->Font()->Name() + "\"");
    FocusEditor();
}

void TKovraF::Table1Click(TObject*)
{
    // ProgramWindow yields the dialog by reference, so the same instance, with its last settings,
    // is reused; its markup is inserted only on mrOk.
    if (THTMLTableF1& table = ProgramWindow(HTMLTableF1); table.ShowModal() == mrOk)
        Editor->ReplaceSelection(table.GetTableHTML());
    FocusEditor();
}

void TKovraF::InsertLink1Click(TObject*)
{
    // This uses the list's entry text, not the joined path that SelectedFileName(true) gives.
    if (files->ItemIndex() >= 0)
        Editor->ReplaceSelection(htmltools::LinkTag(files->Items()->Strings(files->ItemIndex())));
    FocusEditor();
}

void TKovraF::InsertImage1Click(TObject*)
{
    if (files->ItemIndex() >= 0)
        Editor->ReplaceSelection(htmltools::ImageTag(files->Items()->Strings(files->ItemIndex())));
    FocusEditor();
}

void TKovraF::WebSafeColorClick(TObject*)
{
    // ColorText is read only after Execute reports a choice.
    if (tavWebSafe1->Execute())
        Editor->ReplaceSelection(tavWebSafe1->ColorText);
    FocusEditor();
}

// ---------------------------------------------------------------- the whole text

void TKovraF::DoctypeClick(TObject* Sender)
{
    // A sender that is not a menu item gives an empty caption, which matches no entry, so the
    // command returns.
    const auto* item = dynamic_cast<TMenuItem*>(Sender);
    const std::string caption = item ? StripHotkey(item->Caption()) : std::string();
    const auto* found = std::find(std::begin(kDoctypeCaptions), std::end(kDoctypeCaptions), caption);
    if (found == std::end(kDoctypeCaptions))
        return;
    // Put in front of the text as one insertion, whatever declaration is there already.
    const TPoint caret = Editor->GetCaretPosition();
    // The empty selection at position 1 puts the declaration and its CR LF in front of all
    // existing text.
    Editor->SetSelStart(1);
    Editor->SetSelEnd(1);
    Editor->ReplaceSelection(std::string(htmltools::Doctype(static_cast<int>(found - kDoctypeCaptions))) + "\r\n");
    Editor->SetCaretPosition(TPoint{caret.X, caret.Y + 1});
    FocusEditor();
}

void TKovraF::Lowercase1Click(TObject*)
{
    // The whole text is taken once and compared to the converted one, so an unchanged result is
    // not replaced.
    const std::string text = Editor->GetAllText();
    ReplaceWholeTextIfChanged(text, LowercaseHTMLTags(text));
    FocusEditor();
}

void TKovraF::Uppercase1Click(TObject*)
{
    const std::string text = Editor->GetAllText();
    ReplaceWholeTextIfChanged(text, UppercaseHTMLTags(text));
    FocusEditor();
}

void TKovraF::WrapText1Click(TObject*)
{
    const std::string text = Editor->GetAllText();
    // The width used is WrapTextCols, which WrapTextColumns1Click sets.
    ReplaceWholeTextIfChanged(text, htmltools::WrapText(text, WrapTextCols));
    FocusEditor();
}

void TKovraF::WrapTextColumns1Click(TObject*)
{
    // The query opens showing the current width.
    std::string answer = IntToStr(WrapTextCols);
    int columns = 0;
    // A width below one column is refused: the old one stays.
    if (InputQuery("WrapText", "Enter number of columns:", answer) && TryStrToInt(Trim(answer), columns) &&
        columns >= 1)
        WrapTextCols = columns;
    FocusEditor();
}

// ---------------------------------------------------------------- the selection

void TKovraF::preSelection1Click(TObject*)
{
    // This runs even with an empty selection, passing an empty string to PreSelection.
    Editor->ReplaceSelection(htmltools::PreSelection(Editor->GetSelectedText()));
    FocusEditor();
}

void TKovraF::MakefromLines1Click(TObject*)
{
    // Whole lines, coloured by the general highlighter; an export without its markers inserts nothing.
    exporter->ExportRange(Editor->GetSelectionBegin().Y, Editor->GetSelectionEnd().Y, Editor, highlight);
    // The export covers the selection's first to last line as whole lines; the stream's text is
    // searched for the code between the exporter's markers.
    TStringStream stream;
    exporter->SaveToStream(stream);
    std::string code;
    if (htmltools::ExportedCode(stream.DataString(), code))
        Editor->ReplaceSelection(code);
    FocusEditor();
}

bool TKovraF::MatchTag()
{
    int from = 0, to = 0;
    // from and to are applied only when a match is found; otherwise the selection stays as it was.
    if (!htmltools::MatchTag(Editor->GetAllText(), Editor->GetSelStart(), Editor->GetSelectedText(), from, to))
        return false;
    Editor->SetSelStart(from);
    Editor->SetSelEnd(to);
    return true;
}

void TKovraF::MatchTag1Click(TObject*)
{
    MatchTag();
    FocusEditor();
}

void TKovraF::SelectToMatch1Click(TObject*)
{
    // The selection then spans both tags: from the earlier start to the later end.
    const int start = Editor->GetSelStart();
    // The end is the start plus the selected text's length: with start 10 and "<b>" selected, end
    // is 13. If the match is "</b>" at 40 to 44, the result selects 10 to 44.
    const int end = start + static_cast<int>(Editor->GetSelectedText().size());
    if (MatchTag()) {
        const int from = Editor->GetSelStart();
        const int to = from + static_cast<int>(Editor->GetSelectedText().size());
        Editor->SetSelStart(std::min(start, from));
        Editor->SetSelEnd(std::max(end, to));
    }
    FocusEditor();
}

// ---------------------------------------------------------------- Pascal units

void TKovraF::NewComponent1Click(TObject*)
{
    std::string name = "T", base = "TComponent";
    // Both questions must be confirmed, starting from "T" and "TComponent"; an empty unit from
    // NewComponent leaves the text alone.
    if (InputQuery("Delphi Component", "Enter Name;", name) &&
        InputQuery("Delphi Component", "Enter Base Class", base)) {
        const std::string text = pascalunit::NewComponent(name, base);
        if (!text.empty())
            ReplaceWholeText(text);
    }
    FocusEditor();
}

void TKovraF::AutoComplete1Click(TObject*)
{
    // The lines are copied so that old keeps the unit as it was, for comparison after AutoComplete
    // edits lines.
    const TybEditList& store = Editor->Lines();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(store.Count()));
    for (int i = 0; i < store.Count(); ++i)
        lines.emplace_back(store.LineText(i));
    const std::vector<std::string> old = lines;
    const TPoint caret = Editor->GetCaretPosition();
    const int top = Editor->TopLine();
    // The declaration line starts as the caret's 0-based line; AutoComplete may move it to where
    // the declaration ends up.
    int declaration = caret.Y - 1;
    if (pascalunit::AutoComplete(lines, caret.Y - 1, &declaration)) {
        // One replacement of the lines between the first and the last that changed.
        std::size_t first = 0;
        // This skips the common leading lines.
        while (first < old.size() && first < lines.size() && old[first] == lines[first])
            ++first;
        std::size_t oldEnd = old.size(), newEnd = lines.size();
        // This skips the common trailing lines without crossing first. With 10 old lines and 14
        // new ones, where the first 4 and the last 5 agree, first is 4, oldEnd is 5 and newEnd is
        // 9.
        while (oldEnd > first && newEnd > first && old[oldEnd - 1] == lines[newEnd - 1]) {
            --oldEnd;
            --newEnd;
        }
        std::string text;
        for (std::size_t i = first; i < newEnd; ++i)
            text += lines[i] + "\r\n";
        ReplaceRange(TPoint{1, static_cast<int>(first) + 1}, TPoint{1, static_cast<int>(oldEnd) + 1}, text);
        // The caret stays on the declaration and the view where it was: the replacement alone would leave
        // them at the end of the unit.
        const int moved = declaration - (caret.Y - 1);
        Editor->SetTopLine(top + moved);
        const TPoint back{caret.X, caret.Y + moved};
        Editor->SetCaretPosition(back);
        // Setting the selection's start to the caret leaves nothing selected.
        Editor->SetSelectionBegin(back);
    }
    FocusEditor();
}
