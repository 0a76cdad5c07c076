// A window with a menu bar and a memo whose File menu opens each kind of modal window: a message box, the
// colour and font dialogs and a form shown modally. Every menu item and the Ctrl+K short-cut print a line
// (with whether the memo has the focus), so dialog_keys.sh can check that Alt+F, Alt+E and Ctrl+K still
// reach the window after each of them closes.
#include "platform/gui/Application.h"
#include "platform/gui/ColorDialog.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

TMenuItem* AddItem(TMenuItem* parent, const char* caption, TNotifyEvent onClick, TShortCut shortCut = 0)
{
    auto* item = new TMenuItem(parent);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->OnClick = std::move(onClick);
    parent->Add(item);
    return item;
}

// The focus comes back with the activation, which the window system reports later: a line printed as a
// dialog returns names no focus.
void Say(const std::string& what, TMemo* memo)
{
    if (what.ends_with("closed"))
        std::printf("%s\n", what.c_str());
    else
        std::printf("%s focus=%s\n", what.c_str(), memo->Focused() ? "memo" : "elsewhere");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Dialog keys");
    form->SetBounds(40, 40, 480, 320);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetAlign(alClient);
    form->SetActiveControl(memo);

    auto* menu = new TMainMenu(form);
    auto* file = AddItem(menu->Items(), "&File", nullptr);
    auto* edit = AddItem(menu->Items(), "&Edit", nullptr);
    AddItem(file, "&Message", [memo](TObject*) {
        MessageDlg("A message", mtInformation, mbOK);
        Say("message closed", memo);
    });
    AddItem(file, "&Colour", [form, memo](TObject*) {
        TColorDialog dialog(form);
        dialog.Execute();
        Say("colour closed", memo);
    });
    AddItem(file, "F&ont", [form, memo](TObject*) {
        TFontDialog dialog(form);
        dialog.Execute();
        Say("font closed", memo);
    });
    AddItem(file, "&Form", [memo](TObject*) {
        TForm modal(nullptr);
        modal.SetCaption("Modal form");
        modal.SetBounds(100, 100, 200, 120);
        auto* box = new TEdit(&modal);
        box->SetParent(&modal);
        modal.SetActiveControl(box);
        // Closed from outside by Escape would need a button; a timer gives the result instead.
        QTimer::singleShot(1500, [&modal]() { modal.SetModalResult(mrOk); });
        modal.ShowModal();
        Say("form closed", memo);
    });
    AddItem(file, "E&xit", [](TObject*) { Application->Terminate(); });
    AddItem(edit, "&Mark", [memo](TObject*) { Say("edit", memo); });
    AddItem(
        edit, "Short-cut", [memo](TObject*) { Say("ctrl", memo); }, scCtrl | 'K');
    form->SetMenu(menu);
    Application->Run();
    delete form;
    return 0;
}
