// The main window's search commands: plain, smart and regular-expression find and replace, go to a line
// or a character position, show the position, and jump to the next or previous occurrence of the
// selection. Positions are the editor's character positions: 1-based, a line break counting 2.
//
// Commands that rework the whole text make it one undoable change of the editor (ReplaceWholeText), so a
// wrong replace-all is undone with one Undo and marks the text modified; the change holds only the lines
// that differ.
#include "app/KovraU.h"

#include "app/core/WholeText.h"
#include "app/core/tavReplace.h"
#include "app/reReplaceF.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FormReader.h"

#include <algorithm>

void TKovraF::RegisterSearchCommands()
{
    if (!TClassRegistry::Instance().Find("TtavReplace"))
        RegisterComponentClass<TtavReplace>("TtavReplace", "TComponent");
    RegisterHandler("Find1Click", &TKovraF::Find1Click);
    RegisterHandler("Replace1Click", &TKovraF::Replace1Click);
    RegisterHandler("TurboFind", &TKovraF::TurboFind);
    RegisterHandler("TurboReplace", &TKovraF::TurboReplace);
    RegisterHandler("SmartFind1Click", &TKovraF::SmartFind1Click);
    RegisterHandler("SmartReplace1Click", &TKovraF::SmartReplace1Click);
    RegisterHandler("SmartFindFind", &TKovraF::SmartFindFind);
    RegisterHandler("SmartReplaceReplace", &TKovraF::SmartReplaceReplace);
    RegisterHandler("regExprFind1Click", &TKovraF::regExprFind1Click);
    RegisterHandler("regfindFind", &TKovraF::regfindFind);
    RegisterHandler("regExprReplace1Click", &TKovraF::regExprReplace1Click);
    RegisterHandler("GotoLineNumber1Click", &TKovraF::GotoLine1Click);
    RegisterHandler("GotoPosition1Click", &TKovraF::GotoPosition1Click);
    RegisterHandler("ShowPosition1Click", &TKovraF::ShowPosition1Click);
    RegisterHandler("JumptoNext1Click", &TKovraF::JumptoNext1Click);
    RegisterHandler("JumptoPrevious1Click", &TKovraF::JumptoPrevious1Click);
    BindField(FindDialog1, "FindDialog1");
    BindField(ReplaceDialog1, "ReplaceDialog1");
    BindField(SmartFind, "SmartFind");
    BindField(SmartReplace, "SmartReplace");
    BindField(regfind, "regfind");
    BindField(tavReplace, "tavReplace");
}

// ---------------------------------------------------------------- the whole text as one change

void TKovraF::ReplaceRange(TPoint From, TPoint To, const std::string& Text)
{
    // A column or line selection mode would take another part of the text.
    const TSelectionMode mode = Editor->SelectionMode();
    Editor->SetSelectionMode(smNormal);
    const auto restore = OnScopeExit([&] { Editor->SetSelectionMode(mode); });
    // An empty range is an insertion, which goes in at the caret: the caret moves to the range first.
    Editor->SetCaretPosition(From);
    Editor->SetSelectionBegin(From);
    Editor->SetSelectionEnd(To);
    Editor->ReplaceSelection(Text);
}

void TKovraF::ReplaceWholeText(std::string Text) { ::ReplaceWholeText(*Editor, std::move(Text)); }

// ---------------------------------------------------------------- plain find and replace

void TKovraF::Find1Click(TObject*) { FindDialog1->Execute(); }

void TKovraF::Replace1Click(TObject*) { ReplaceDialog1->Execute(); }

void TKovraF::TurboFind(TObject* Sender)
{
    TFindDialog* d = Sender == ReplaceDialog1 ? ReplaceDialog1 : FindDialog1;
    if (d->FindText.empty()) {
        ShowMessage("Can't search for empty text!");
        return;
    }
    TybSearchOptions options = 0;
    if (!(d->Options & frDown))
        options |= ybsoBackwards;
    if (d->Options & frMatchCase)
        options |= ybsoMatchCase;
    if (d->Options & frWholeWord)
        options |= ybsoWholeWord;
    if (Editor->FindAndReplace(d->FindText, std::string(), options) == 0)
        ShowMessage("SearchText '" + d->FindText + "' not found!");
}

void TKovraF::TurboReplace(TObject*)
{
    TReplaceDialog* d = ReplaceDialog1;
    if (d->FindText.empty()) {
        ShowMessage("Can't replace an empty text!");
        return;
    }
    TybSearchOptions options = ybsoReplace;
    if (d->Options & frMatchCase)
        options |= ybsoMatchCase;
    if (d->Options & frWholeWord)
        options |= ybsoWholeWord;
    if (d->Options & frReplaceAll)
        options |= ybsoReplaceAll;
    if (Editor->FindAndReplace(d->FindText, d->ReplaceText, options) == 0)
        ShowMessage("SearchText '" + d->FindText + "' could not be replaced!");
}

// ---------------------------------------------------------------- smart find and replace

void TKovraF::SmartFind1Click(TObject*) { SmartFind->Execute(); }

void TKovraF::SmartReplace1Click(TObject*) { SmartReplace->Execute(); }

void TKovraF::SmartFindFind(TObject* Sender)
{
    TFindDialog* d = Sender == SmartReplace ? SmartReplace : SmartFind;
    if (SmartFindNext(*Editor, *tavReplace, d->FindText, (d->Options & frMatchCase) != 0))
        return;
    ShowMessage("No occurances found");
    d->CloseDialog();
}

void TKovraF::SmartReplaceReplace(TObject*)
{
    TReplaceDialog* d = SmartReplace;
    if (d->FindText.empty()) {
        ShowMessage("No FindText given");
        return;
    }
    tavReplace->OnMessage = [](const std::string& message) { ShowMessage(message); };
    std::string result;
    if (tavReplace->Replace(Editor->GetAllText(), d->FindText, d->ReplaceText, (d->Options & frReplaceAll) != 0,
                            (d->Options & frMatchCase) != 0, result))
        ReplaceWholeText(std::move(result));
}

// ---------------------------------------------------------------- regular expressions

void TKovraF::regExprFind1Click(TObject*)
{
    RegexFirst = true;
    regfind->Execute();
}

void TKovraF::regfindFind(TObject*)
{
    if (RegexFirst) {
        RegexFirst = false;
        try {
            RegexWalk.Start(*Editor, *RegexEngine, regfind->FindText);
            if (!RegexWalk.Next(*Editor, *RegexEngine))
                regfind->CloseDialog();
        } catch (const std::exception&) {
            // No search started: the next Find Next starts one, with the expression as it is then.
            RegexFirst = true;
            ShowMessage("error in regular expreassion");
        }
        return;
    }
    if (!RegexWalk.Next(*Editor, *RegexEngine))
        regfind->CloseDialog();
}

void TKovraF::regExprReplace1Click(TObject*)
{
    TreReplaceF& dialog = ProgramWindow(reReplaceF);
    if (dialog.ShowModal() != mrOk)
        return;
    try {
        RegexEngine->SetExpression(dialog.repFind->Text());
    } catch (const ERegexError&) {
        // The text stays as it is: no replacement with an expression the user did not give.
        ShowMessage("error in regular expression");
        return;
    }
    if (RegexEngine->Expression().empty())
        return;
    std::string text = Editor->GetAllText();
    std::string result = RegexEngine->Replace(text, dialog.repReplace->Text());
    if (result != text)
        ReplaceWholeText(std::move(result));
}

// ---------------------------------------------------------------- go to, show and jump

void TKovraF::GotoLine1Click(TObject*)
{
    const std::string answer = InputBox("Kovra Search", "Enter new line number:", "1");
    Editor->SetCaretY(StrToIntDef(Trim(answer), 1));
}

void TKovraF::GotoPosition1Click(TObject*)
{
    auto place = [this](int position) {
        Editor->SetSelStart(position);
        Editor->SetSelEnd(position);
    };
    int position = 0;
    if (TryStrToInt(Editor->GetSelectedText(), position)) {
        try {
            place(position);
            return;
        } catch (const Exception&) {
            // A position the text does not have: ask for another.
        }
    }
    std::string answer = "1";
    if (InputQuery("Kovra Positon", "Enter new character position:", answer))
        place(StrToIntDef(Trim(answer), 1));
}

void TKovraF::ShowPosition1Click(TObject*) { ShowMessage(IntToStr(Editor->GetSelStart())); }

void TKovraF::JumptoNext1Click(TObject*) { JumpToNext(*Editor); }

void TKovraF::JumptoPrevious1Click(TObject*) { JumpToPrevious(*Editor); }
