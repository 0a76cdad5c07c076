// Template completion: the word before the caret is expanded into a template from a list when the short-cut
// (Shift+Space) is pressed in an editor the component watches.
#pragma once

#include "editor/gui/ybCustomEdit.h"
#include "platform/core/Component.h"
#include "platform/core/ShortCut.h"
#include "platform/core/StringList.h"

#include <memory>
#include <string>
#include <vector>

class TybAutoComplete : public TComponent {
public:
    explicit TybAutoComplete(TComponent* AOwner = nullptr);
    // The editors still watched get their own key handlers back.
    ~TybAutoComplete() override;

    // The templates: a name line followed by the template's lines, each beginning with "=".
    TStringList& AutoCompleteList() noexcept { return list_; }
    void SetAutoCompleteList(const TStrings& Value) { list_.Assign(Value); }
    // Characters that end the word before the caret, besides blanks and control characters.
    const std::string& EndOfTokenChr() const noexcept { return endOfTokenChr_; }
    void SetEndOfTokenChr(std::string Value) { endOfTokenChr_ = std::move(Value); }
    TShortCut ShortCut() const noexcept { return shortCut_; }
    void SetShortCut(TShortCut Value) noexcept { shortCut_ = Value; }
    // The first watched editor (nullptr when none); setting adds one.
    TybCustomEdit* Editor() const noexcept { return editors_.empty() ? nullptr : editors_.front().Editor; }
    void SetEditor(TybCustomEdit* Value) { AddEditor(Value); }

    // Watches Editor: its key handlers of the moment are kept and called after the component's own.
    // Assign the editor's own handlers first: a handler assigned later replaces the component's.
    void AddEditor(TybCustomEdit* Editor);
    // Forgets Editor and gives it back the handlers it had; false when it was not watched.
    bool RemoveEditor(TybCustomEdit* Editor);
    int EditorCount() const noexcept { return static_cast<int>(editors_.size()); }
    TybCustomEdit* GetEditorByIndex(int Index) const noexcept;

    // The short-cut in a watched, writable editor expands the word before the caret and is consumed, with
    // the character it would type; then the editor's own handler runs.
    virtual void EditorKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    virtual void EditorKeyPress(TObject* Sender, char& Key);

    // The word before the caret: the characters above the blank that are not in EndOfTokenChr, left of the
    // caret; empty when the caret stands past the line's end.
    std::string GetPreviousToken(const TybEditModel& Editor) const;
    // Replaces Token before the caret by its template, through the editor's commands (each an undo step).
    // False, and nothing changed, when no template has that name.
    bool Execute(const std::string& Token, TybEditModel& Editor);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TWatched {
        TybCustomEdit* Editor = nullptr;
        TKeyEvent KeyDown;
        TKeyPressEvent KeyPress;
        bool Swallow = false; // the next character of this editor is dropped
    };
    TWatched* Find(const TObject* Editor);
    // Removes up to Count blanks right before the caret on its line in one edit (columns past the line's
    // end count as blanks and only move the caret).
    static void RemoveIndent(TybEditModel& Editor, int Count);

    TStringList list_;
    std::string endOfTokenChr_ = "()[].";
    TShortCut shortCut_ = scShift | VK_SPACE;
    std::vector<TWatched> editors_;
};

// Makes "TybAutoComplete" known to form descriptions (AutoCompleteList, EndOfTokenChr, ShortCut).
void RegisterybAutoComplete();
