// The chooser pop-up and its lookup list box.
#include "app/tavAutoDialog.h"

#include "app/core/UserListFiles.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

#include <algorithm>

// ---------------------------------------------------------------- the lookup list box

TtavLookupListBox::TtavLookupListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

void TtavLookupListBox::WndProc(TMessage& Message)
{
    // Every message but WM_CHAR goes to the list box; a typed character is answered here with
    // result 0 and never passed on.
    if (Message.Msg != WM_CHAR) {
        TCustomListBox::WndProc(Message);
        return;
    }
    // Typed characters are the list's own type-ahead, not the platform's.
    Message.Result = 0;
    // The items are copied into a vector for LookupTypeChar on every keystroke, so the cost grows
    // with the list length.
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(Items()->Count()));
    for (int i = 0; i < Items()->Count(); ++i)
        items.push_back((*Items())[i]);
    int index = ItemIndex();
    // SearchText carries the letters between keystrokes; the selection moves only when
    // LookupTypeChar reports a hit, at the index it returned.
    if (LookupTypeChar(SearchText, static_cast<char>(Message.WParam), items, index))
        SetItemIndex(index);
}

// ---------------------------------------------------------------- the pop-up form

TtavAutoDialogForm::TtavAutoDialogForm(TComponent* AOwner) : TForm(AOwner)
{
    SetBorderStyle(bsNone);
    // Starting size only: FitWidth sets the width and Execute the bounds before each showing.
    SetBounds(0, 0, 173, 322);
    listbox = new TtavLookupListBox(this);
    listbox->SetParent(this);
    listbox->SetAlign(alClient);
    listbox->SetItemHeight(16);
    listbox->OnKeyUp = [this](TObject* Sender, WORD& Key, TShiftState Shift) { listboxKeyUp(Sender, Key, Shift); };
}

void TtavAutoDialogForm::listboxKeyUp(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_ESCAPE)
        SetModalResult(mrCancel);
    else if (Key == VK_RETURN)
        SetModalResult(mrOk);
}

// ---------------------------------------------------------------- the chooser

TtavAutoDialog::TtavAutoDialog(TComponent* AOwner) : TComponent(AOwner) {}

TtavAutoDialog::~TtavAutoDialog()
{
    // The form is made without an owner, so the chooser frees it itself.
    if (form_)
        form_->Free();
}

TtavAutoDialogForm* TtavAutoDialog::Form()
{
    if (!form_)
        form_ = new TtavAutoDialogForm(nullptr);
    return form_;
}

std::vector<std::string> TtavAutoDialog::Lines() const
{
    std::vector<std::string> lines;
    // Lines never creates the form, unlike Form(); before the first fill it returns no lines.
    if (!form_)
        return lines; // nothing was put in yet
    const TStrings& items = *form_->listbox->Items();
    lines.reserve(static_cast<std::size_t>(items.Count()));
    for (int i = 0; i < items.Count(); ++i)
        lines.push_back(items[i]);
    return lines;
}

void TtavAutoDialog::Rebuild()
{
    TStrings& list = *Form()->listbox->Items();
    list.BeginUpdate();
    list.Clear();
    // Simple mode copies Items verbatim; otherwise only the section names are listed and Execute
    // maps the choice back.
    if (Simple) {
        list.Assign(items_);
    } else {
        for (const std::string& name : ChooserSectionNames(items_))
            list.Add(name);
    }
    list.EndUpdate();
    FitWidth();
}

void TtavAutoDialog::ShowSection(const std::string& Name)
{
    std::vector<std::string> lines;
    // A missing section returns before Clear, so the list keeps what it showed.
    if (!ChooserSectionLines(items_, Name, lines))
        return;
    TStrings& list = *Form()->listbox->Items();
    list.BeginUpdate();
    list.Clear();
    for (const std::string& line : lines)
        list.Add(line);
    list.EndUpdate();
    FitWidth();
}

void TtavAutoDialog::FitWidth()
{
    TtavAutoDialogForm& form = *Form();
    const TStrings& list = *form.listbox->Items();
    // An empty list keeps the current width.
    if (list.Count() == 0)
        return;
    TBitmap measure(1, 1);
    TCanvas* canvas = measure.Canvas();
    canvas->Font()->Assign(*form.listbox->Font());
    int widest = 50;
    for (int i = 0; i < list.Count(); ++i)
        widest = std::max(widest, canvas->TextWidth(list[i]));
    // Example: a widest line of 120 pixels with a 17-pixel scroll bar gives a width of 142.
    form.SetWidth(widest + GetSystemMetrics(SM_CXVSCROLL) + 5);
}

void TtavAutoDialog::Execute(TPoint P, int Width, std::string& Result)
{
    // Section mode refills from Items on each call, so edits to Items show; simple mode shows what
    // Rebuild or ShowSection last put in.
    if (!Simple)
        Rebuild();
    Result.clear();
    TtavAutoDialogForm& form = *Form();
    TtavLookupListBox* list = form.listbox;
    const int count = list->Items()->Count();
    if (count == 0)
        return;
    // Example: 25 lines of height 16 give a 160-pixel pop-up showing 10 rows; the rest scroll.
    const int shown = std::min(count, 10);
    const int width = Width != 0 ? Width : form.Width();
    const int height = list->ItemHeight() * shown;
    // Kept on the screen: a pop-up at the bottom or right edge moves in.
    const TRect r = FitOntoScreen(P.X, P.Y, width, height);
    form.SetBounds(r.Left, r.Top, width, height);
    list->SearchText.clear();
    list->SetItemIndex(-1);
    int chosen = -1;
    if (Responder) {
        chosen = Responder(*this);
        // An index past the end counts as cancel, as does any negative one below.
        if (chosen >= count)
            chosen = -1;
    } else {
        form.SetModalResult(mrNone);
        form.SetActiveControl(list);
        // OK with no line selected leaves ItemIndex at -1, the value set above, so nothing is
        // returned.
        if (form.ShowModal() == mrOk)
            chosen = list->ItemIndex();
    }
    if (chosen < 0)
        return;
    const std::string line = (*list->Items())[chosen];
    Result = Simple ? line : ChooserSectionText(items_, line);
}

void RegistertavAutoDialog()
{
    TClassRegistry& registry = TClassRegistry::Instance();
    // A second call registers nothing.
    if (registry.Find("TtavAutoDialog") != nullptr)
        return;
    registry.Register<TtavAutoDialog>("TtavAutoDialog", "TComponent")
        .Property("Simple", [](TtavAutoDialog& d, const TFormValue& v) { d.Simple = v.AsBoolean(); });
}
