// Template completion: the word before the caret expanded into a template from a list on a short-cut.
#include "editor/gui/ybAutoComplete.h"

#include "platform/core/PasString.h"
#include "platform/gui/FormReader.h"

#include <algorithm>

TybAutoComplete::TybAutoComplete(TComponent* AOwner) : TComponent(AOwner) {}

TybAutoComplete::~TybAutoComplete()
{
    // An editor that lives on must not call into a component that is gone.
    while (!editors_.empty())
        RemoveEditor(editors_.back().Editor);
}

// Linear search by pointer identity. The pointer it returns points into editors_, so it is
// invalidated by any later push_back or erase on that vector.
TybAutoComplete::TWatched* TybAutoComplete::Find(const TObject* Editor)
{
    for (TWatched& w : editors_)
        if (w.Editor == Editor)
            return &w;
    return nullptr;
}

TybCustomEdit* TybAutoComplete::GetEditorByIndex(int Index) const noexcept
{
    return Index >= 0 && Index < EditorCount() ? editors_[static_cast<std::size_t>(Index)].Editor : nullptr;
}

void TybAutoComplete::AddEditor(TybCustomEdit* Editor)
{
    // Ignoring an editor already watched matters: a second add would save the component's own
    // handlers as the editor's and call them from themselves.
    if (Editor == nullptr || Find(Editor) != nullptr)
        return;
    TWatched w;
    w.Editor = Editor;
    w.KeyDown = Editor->OnKeyDown;
    w.KeyPress = Editor->OnKeyPress;
    editors_.push_back(std::move(w));
    Editor->FreeNotification(this);
    // At design time the editor's handlers are recorded but not replaced, so RemoveEditor later
    // writes back the same handlers.
    if ((ComponentState() & csDesigning) == 0) {
        // These lambdas capture this; the destructor's RemoveEditor loop is what keeps them from
        // outliving the component.
        Editor->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) {
            EditorKeyDown(Sender, Key, Shift);
        };
        Editor->OnKeyPress = [this](TObject* Sender, char& Key) { EditorKeyPress(Sender, Key); };
    }
}

bool TybAutoComplete::RemoveEditor(TybCustomEdit* Editor)
{
    auto it = std::find_if(editors_.begin(), editors_.end(), [&](const TWatched& w) { return w.Editor == Editor; });
    if (it == editors_.end())
        return false;
    // The entry is moved out before the erase, so the saved handlers are still at hand when they
    // are written back.
    TWatched w = std::move(*it);
    editors_.erase(it);
    w.Editor->OnKeyDown = std::move(w.KeyDown);
    w.Editor->OnKeyPress = std::move(w.KeyPress);
    w.Editor->RemoveFreeNotification(this);
    return true;
}

void TybAutoComplete::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // A watched editor being destroyed is only forgotten: it is no longer whole enough to take handlers back.
    if (Operation == opRemove)
        editors_.erase(
            std::remove_if(editors_.begin(), editors_.end(), [&](const TWatched& w) { return w.Editor == AComponent; }),
            editors_.end());
}

void TybAutoComplete::EditorKeyDown(TObject* Sender, WORD& Key, TShiftState Shift)
{
    TWatched* w = Find(Sender);
    if (w == nullptr)
        return;
    TKeyEvent next = w->KeyDown; // the handler may be replaced while the template is typed
    WORD key = 0;
    TShiftState shift;
    ShortCutToKey(shortCut_, key, shift);
    // Only Shift, Ctrl and Alt are compared, so other flags in Shift do not stop a match.
    const TShiftState pressed = Shift & (TShiftState(ssShift) | TShiftState(ssCtrl) | TShiftState(ssAlt));
    if (Key != 0 && Key == key && pressed == shift && !w->Editor->ReadOnly()) {
        TybCustomEdit* editor = w->Editor;
        // Swallow makes EditorKeyPress drop the character this key would type, such as the space
        // of Shift+Space. The key is consumed even when Execute finds no template.
        w->Swallow = true;
        Key = 0;
        Execute(GetPreviousToken(*editor), *editor);
    }
    // The saved handler runs in every case, with Key already 0 after the short-cut.
    if (next)
        next(Sender, Key, Shift);
}

void TybAutoComplete::EditorKeyPress(TObject* Sender, char& Key)
{
    TWatched* w = Find(Sender);
    if (w == nullptr)
        return;
    // Swallow holds for exactly one character and is then cleared.
    if (w->Swallow) {
        Key = '\0';
        w->Swallow = false;
    }
    if (w->KeyPress)
        w->KeyPress(Sender, Key);
}

std::string TybAutoComplete::GetPreviousToken(const TybEditModel& Editor) const
{
    const std::string line = Editor.GetCurrentLine();
    const int x = Editor.GetCaretX();
    // Caret X is 1-based, so x - 1 is the byte index the caret stands before. Example: "if
    // foo(bar" with caret 11 scans back from index 10, stops at "(" and gives "bar".
    if (x < 1 || static_cast<std::size_t>(x - 1) > line.size())
        return {};
    std::size_t end = static_cast<std::size_t>(x - 1);
    std::size_t start = end;
    while (start > 0) {
        const unsigned char c = static_cast<unsigned char>(line[start - 1]);
        if (c <= 32 || endOfTokenChr_.find(static_cast<char>(c)) != std::string::npos)
            break;
        --start;
    }
    return line.substr(start, end - start);
}

void TybAutoComplete::RemoveIndent(TybEditModel& Editor, int Count)
{
    const std::string line = Editor.GetCurrentLine();
    const TPoint caret = Editor.GetCaretPosition();
    int n = 0;
    // Counts the columns just left of the caret that are blanks or lie past the line's end.
    // Example: "ab  " with the caret at 5 and Count 4 gives at = 3, then 2, then stops at "b"; n =
    // 2, so columns 3..5 go.
    while (n < Count && caret.X - n > 1) {
        const std::size_t at = static_cast<std::size_t>(caret.X - n - 2);
        if (at < line.size() && static_cast<unsigned char>(line[at]) > 32)
            break;
        ++n;
    }
    if (n == 0)
        return;
    const int from = caret.X - n;
    // To is clamped to the line's end plus one; when every counted column is past the end, from <
    // to fails and only the caret moves.
    const int to = std::min(caret.X, static_cast<int>(line.size()) + 1);
    if (from < to) {
        Editor.SetSelectionBegin(TPoint{from, caret.Y});
        Editor.SetSelectionEnd(TPoint{to, caret.Y});
        Editor.ReplaceSelection(std::string());
    }
    Editor.SetCaretPosition(TPoint{from, caret.Y});
}

bool TybAutoComplete::Execute(const std::string& Token, TybEditModel& Editor)
{
    // A name line is compared case-insensitively and the first match wins; a token beginning with
    // "=" can never be a name.
    if (Token.empty() || Token[0] == '=')
        return false;
    int index = -1;
    for (int i = 0; i < list_.Count(); ++i) {
        const std::string& line = list_[i];
        if (!line.empty() && line[0] != '=' && AnsiSameText(line, Token)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return false;
    auto isTemplateLine = [&](int i) { return i < list_.Count() && !list_[i].empty() && list_[i][0] == '='; };
    WithPaintLock(Editor, [&] {
        // One delete for each byte of Token; this relies on the caret standing right after the
        // token, as GetPreviousToken finds it.
        for (std::size_t i = 0; i < Token.size(); ++i)
            Editor.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
        bool haveTarget = false;
        TPoint target{};
        int indent = 0;
        // The template is the run of "=" lines after the name; the first empty or other line ends
        // it.
        for (int i = index + 1; isTemplateLine(i); ++i) {
            // The blanks the line's own indentation added to the next line through auto-indent; only blanks
            // really before the caret go, so nothing of the text above is eaten.
            RemoveIndent(Editor, indent);
            const std::string line = list_[i];
            indent = 0;
            // Counts the blanks after "=", e.g. "=  begin" gives 2; they are removed before the
            // next line is typed.
            while (static_cast<std::size_t>(indent) + 1 < line.size() &&
                   static_cast<unsigned char>(line[static_cast<std::size_t>(indent) + 1]) <= 32)
                ++indent;
            // Starting at k = 1 skips the "=". Typing through ecChar lets the editor's own
            // handling, such as auto-indent, apply.
            for (std::size_t k = 1; k < line.size(); ++k) {
                Editor.ExecuteEditorCommand(ecChar, line[k], nullptr);
                if (line[k] == '|') {
                    haveTarget = true;
                    target = Editor.GetCaretPosition();
                }
            }
            // No line break follows the template's last line.
            if (isTemplateLine(i + 1))
                Editor.ExecuteEditorCommand(ecLineBreak, '\0', nullptr);
        }
        if (haveTarget) {
            Editor.SetCaretPosition(target);
            Editor.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
        }
    });
    return true;
}

void RegisterybAutoComplete()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    // Registering only when absent makes repeated calls do nothing.
    if (registry.Find("TybAutoComplete") != nullptr)
        return;
    using A = TybAutoComplete;
    registry.Register<A>("TybAutoComplete", "TComponent")
        .Property("AutoCompleteList",
                  [](A& a, const TFormValue& v) {
                      TStringList lines;
                      for (const std::string& s : v.AsStrings())
                          lines.Add(s);
                      a.SetAutoCompleteList(lines);
                  })
        .Property("EndOfTokenChr", [](A& a, const TFormValue& v) { a.SetEndOfTokenChr(v.AsString()); })
        .Property("ShortCut", [](A& a, const TFormValue& v) {
            // A stored short-cut may be a number or its text form.
            a.SetShortCut(v.kind == TFormValue::Kind::Number ? static_cast<TShortCut>(v.AsInteger())
                                                             : TextToShortCut(v.AsString()));
        });
}
