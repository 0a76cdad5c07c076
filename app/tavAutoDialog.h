// The chooser: a small borderless list popped up at a screen point, picked by typing the first letters or
// with the arrow keys. It offers the sections of a chooser list (and returns the chosen section's lines as
// one block) or, in simple mode, the lines put into it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Geometry.h"
#include "platform/core/StringList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <functional>
#include <string>
#include <vector>

// A list box with its own type-ahead: the letters typed so far select the first item that begins with them.
class TtavLookupListBox : public TCustomListBox {
public:
    explicit TtavLookupListBox(TComponent* AOwner);
    // The letters typed so far (never a control character).
    std::string SearchText;

protected:
    void WndProc(TMessage& Message) override;
};

class TtavAutoDialogForm : public TForm {
public:
    explicit TtavAutoDialogForm(TComponent* AOwner);
    TtavLookupListBox* listbox = nullptr;
    // Esc closes with cancel (2), Enter with OK (1).
    void listboxKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
};

class TtavAutoDialog : public TComponent {
public:
    explicit TtavAutoDialog(TComponent* AOwner = nullptr);
    ~TtavAutoDialog() override;

    // The chooser list: "[name]" headers, each followed by its "=" choice lines.
    TStringList& Items() noexcept { return items_; }
    void SetItems(const TStrings& Value) { items_.Assign(Value); }
    // False: the pop-up offers the section names and returns a section's choices; true: it offers the lines
    // Rebuild or ShowSection put in and returns the chosen one.
    bool Simple = false;

    // Pops the list up at the screen point P (kept on the screen) and returns the choice in Result (empty
    // when nothing was chosen, or when the list is empty, in which case nothing is shown). Width 0 keeps the
    // width FitWidth found.
    void Execute(TPoint P, int Width, std::string& Result);
    // Fills the list from Items: the section names, or in simple mode every line.
    void Rebuild();
    // Fills the list with the choices of section Name; a missing section leaves the list as it was.
    void ShowSection(const std::string& Name);
    // Sizes the pop-up to the widest line (at least 50 pixels) and the scroll bar.
    void FitWidth();

    // The pop-up, made when first needed (most starts never show it).
    TtavAutoDialogForm* Form();
    // The lines the list shows.
    std::vector<std::string> Lines() const;

    // Tests answer the pop-up without a modal loop: given the dialog (laid out, about to be shown), the
    // index of the chosen line, or -1 for cancel. Empty: the pop-up shows.
    static inline std::function<int(TtavAutoDialog&)> Responder;

private:
    TStringList items_;
    TtavAutoDialogForm* form_ = nullptr;
};

// Makes "TtavAutoDialog" known to form descriptions (Simple).
void RegistertavAutoDialog();
