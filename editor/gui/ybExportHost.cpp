/*
 * Lets the exporters read an editing control's font and colour and put their blocks on the desktop
 * clipboard, through one function-static host that InstallEditorExportHost registers; the host
 * keeps no state of its own.
 */
#include "editor/gui/ybExportHost.h"

#include "editor/export/ybExport.h"
#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Graphics.h"

namespace {

class EditorExportHost : public TybExportHost {
public:
    TybExportLook Look(const TybEditModel& Editor) override
    {
        TybExportLook look;
        // Any other model keeps the defaults of a fresh TybExportLook.
        if (const auto* edit = dynamic_cast<const TybCustomEdit*>(&Editor)) {
            look.FontName = edit->GetFont()->Name();
            look.FontSize = edit->GetFont()->Size();
            look.Color = edit->Color();
        }
        return look;
    }
    UINT RegisterFormat(std::string_view Name) override { return RegisterClipboardFormat(Name); }
    // "HTML Format" travels as text/html holding StartHTML to EndHTML, "Rich Text Format" as text/rtf.
    bool PutOnClipboard(UINT Format, std::string_view Block) override
    {
        TClipboard& clip = Clipboard();
        if (!clip.Open())
            return false;
        // Clear and SetData both run whatever the other returns, and Close runs after any open
        // that succeeded; the result is true only when all three succeed.
        const bool cleared = clip.Clear();
        const bool put = clip.SetData(Format, Block);
        return clip.Close() && cleared && put;
    }
};

} // namespace

void InstallEditorExportHost()
{
    static EditorExportHost host;
    // Repeated calls leave the host in place; a different host installed in the meantime is
    // replaced.
    if (ExportHost() != &host)
        SetExportHost(&host);
}
