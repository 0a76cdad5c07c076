// The editing control and the clipboard: plain text and the private block format that keeps a block's
// selection mode; the standard edit actions and the printing status.
#include "editor/gui/ybCustomEdit.h"

#include "editor/model/ybClipboardBlock.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Clipboard.h"

#include <optional>

namespace {

// The number of the private block format, the same for the whole run.
UINT BlockFormat()
{
    static const UINT format = RegisterClipboardFormat(kybClipboardFormatName);
    return format;
}
// Registered when the program starts, so that blocks from other editors are recognised at once.
[[maybe_unused]] const UINT kBlockFormatAtStart = BlockFormat();

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Clipboard

void TybCustomEdit::PutTextOnClipboard(const std::string& Text)
{
    if (Text.empty())
        return;
    TClipboard& clipboard = Clipboard();
    if (!clipboard.Open())
        throw EybEditError("Clipboard copy operation failed");
    bool stored = clipboard.Clear() && clipboard.SetData(CF_TEXT, Text);
    // The private block only goes beside a plain text that was taken.
    stored = stored && clipboard.SetData(BlockFormat(), MakeClipboardBlock(SelectionMode(), Text));
    const bool closed = clipboard.Close();
    if (!stored || !closed)
        throw EybEditError("Clipboard copy operation failed");
}

void TybCustomEdit::PutSelectionOnClipboard()
{
    // The selection is written once, into the private block where the clipboard keeps it, and the plain
    // text is made from the block's text: no copy of the selection of its own.
    const std::size_t size = SelectedTextSize();
    if (size == 0)
        return;
    TClipboard& clipboard = Clipboard();
    if (!clipboard.Open())
        throw EybEditError("Clipboard copy operation failed");
    const auto mode = static_cast<char>(SelectionMode());
    bool stored = clipboard.Clear();
    std::string_view block;
    if (stored)
        block = clipboard.SetDataInPlace(BlockFormat(), size + 2, [&](char* out) {
            out[0] = mode;
            WriteSelectedText(out + 1);
            out[size + 1] = '\0';
        });
    // The private block only stays beside a plain text that was taken; the plain text is the block's own
    // text, turned into the desktop's form only when another program reads it.
    stored = stored && !block.empty() && clipboard.SetTextOf(BlockFormat(), 1, size);
    if (!stored)
        clipboard.Clear();
    const bool closed = clipboard.Close();
    if (!stored || !closed)
        throw EybEditError("Clipboard copy operation failed");
}

void TybCustomEdit::CopyToClipboard()
{
    if (HasSelection())
        PutSelectionOnClipboard();
}

void TybCustomEdit::CutToClipboard()
{
    if (!HasSelection())
        return;
    // A failed copy raises here, before anything is deleted.
    PutSelectionOnClipboard();
    DeleteSelectedText(urBackDelete);
}

bool TybCustomEdit::CanPaste() const
{
    return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(BlockFormat());
}

void TybCustomEdit::PasteFromClipboard()
{
    TClipboard& clipboard = Clipboard();
    const UINT format = BlockFormat();
    const bool hasBlock = clipboard.HasFormat(format);
    if (hasBlock || clipboard.HasFormat(CF_TEXT)) {
        const std::optional<std::string> data = clipboard.GetData(hasBlock ? format : CF_TEXT);
        if (!data)
            throw EybEditError("Clipboard paste operation failed.");
        TybClipboardBlock block;
        if (hasBlock)
            block = ParseClipboardBlock(*data);
        else
            block.Text.assign(*data, 0, data->find('\0')); // plain text always goes in as a stream
        LockPainting();
        const auto unlock = OnScopeExit([this] { UnlockPainting(); });
        PasteBlock(block.Mode, block.Text);
    }
    AddStatusChange(ybscSelection);
}

// ---------------------------------------------------------------------------------------------------------
// Standard edit actions and printing status

bool TybCustomEdit::ExecuteAction(TEditActionKind Action)
{
    switch (Action) {
    case eaEditCut: ExecuteEditorCommand(ecCut, '\0', nullptr); break;
    case eaEditCopy: ExecuteEditorCommand(ecCopy, '\0', nullptr); break;
    case eaEditPaste: ExecuteEditorCommand(ecPaste, '\0', nullptr); break;
    case eaEditDelete: ExecuteEditorCommand(ecDeleteChar, '\0', nullptr); break;
    case eaEditUndo: ExecuteEditorCommand(ecUndo, '\0', nullptr); break;
    case eaEditSelectAll: ExecuteEditorCommand(ecSelectAll, '\0', nullptr); break;
    }
    return true;
}

bool TybCustomEdit::UpdateAction(TEditActionKind Action, bool& Enabled)
{
    if (!Focused())
        return false;
    switch (Action) {
    case eaEditCut:
    case eaEditCopy: Enabled = HasSelection(); break;
    case eaEditPaste: Enabled = CanPaste(); break;
    case eaEditUndo: Enabled = CanUndo(); break;
    case eaEditDelete:
    case eaEditSelectAll: Enabled = true; break;
    }
    return true;
}

void TybCustomEdit::NotifyPrintStatus(int Status, int PageNumber, bool& Abort)
{
    if (OnPrintStatus)
        OnPrintStatus(this, Status, PageNumber, Abort);
}
