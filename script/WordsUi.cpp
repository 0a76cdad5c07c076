// Dialog, clipboard and record-list folder words; the user is reached only through the host services.
#include "script/ScriptRuntime.h"
#include "script/ScriptServices.h"
#include "script/ScriptWords.h"

namespace script {

void UiWord(ScriptState& s, Op op)
{
    // Every word here reaches the user or the clipboard only through this services object.
    ScriptServices& ui = *s.services;
    switch (op) {
    case Op::Say: ui.ShowMessage(s.Pop().AsString()); break;
    case Op::Ask: {
        const std::string prompt = s.Pop().AsString();
        std::string value;
        // A cancelled input box pushes an empty text, the same as an empty answer.
        if (!ui.InputQuery("tavScript", prompt, value))
            value.clear();
        s.Push(Variant(std::move(value)));
        break;
    }
    case Op::Confirm: s.Push(Variant(ui.Confirm(s.Pop().AsString()))); break;
    case Op::DlgOpen:
    case Op::DlgSave: {
        std::string name;
        const bool ok = op == Op::DlgOpen ? ui.OpenDialog(name) : ui.SaveDialog(name);
        // A cancelled file dialog pushes an empty text.
        s.Push(Variant(ok ? std::move(name) : std::string()));
        break;
    }
    case Op::DlgColor: {
        int color = 0;
        // A cancelled colour dialog pushes Null, so it stays distinct from the colour 0.
        s.Push(ui.ColorDialog(color) ? Variant(color) : Variant::Null());
        break;
    }
    case Op::SelDir: {
        // The chooser starts at the current folder, which changes only when a folder is chosen;
        // nothing is pushed.
        std::string folder = s.dsoFolder;
        if (ui.SelectDirectory(folder))
            s.dsoFolder = folder;
        break;
    }
    case Op::DsoBase: s.dsoFolder = s.Pop().AsString(); break;
    case Op::CopyText: ui.SetClipboardText(s.Pop().AsString()); break;
    case Op::PasteText: {
        std::string text = ui.ClipboardText();
        // The clipboard text's length is checked before it goes on the stack.
        s.CheckLength(text.size());
        s.Push(Variant(std::move(text)));
        break;
    }
    default: break;
    }
}

} // namespace script
