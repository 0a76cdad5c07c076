// The main window's previews: the text or the selection on the Viewer tab, the saved file in the desktop's
// browser, and the print preview of the highlighted text.
#include "app/KovraCommand.h"
#include "app/KovraU.h"

#include "app/core/PrintRewrite.h"
#include "app/qzFileLaunch.h"
#include "editor/export/ybHtmlExport.h"
#include "editor/gui/ybCustomEdit.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "html/gui/HtmlView.h"
#include "html/gui/PreviewForm.h"
#include "platform/core/Streams.h"
#include "platform/gui/Application.h"

void TKovraF::RegisterPreviewCommands()
{
    RegisterHandler("HTMLpreview1Click", &TKovraF::HTMLpreview1Click);
    RegisterHandler("HTMLSelection1Click", &TKovraF::HTMLSelection1Click);
    RegisterHandler("Preview1Click", &TKovraF::Preview1Click);
    RegisterHandler("PrintPreviewWrap1Click", &TKovraF::PrintPreviewWrap1Click);
}

void TKovraF::HTMLpreview1Click(TObject*)
{
    // From the Viewer (or Help) tab the same key goes back to the text.
    if (book->ActivePage() != etab) {
        ShowPage(etab);
        return;
    }
    Command(this, [this] {
        if (!CurrentFile.empty()) {
            // Loaded by its name, so that links and pictures are found beside the file.
            SaveCurrentFile();
            viewer->LoadFromFile(CurrentFile);
        } else
            viewer->LoadFromStrings(Editor->Lines());
        ShowPage(vtab);
    });
}

void TKovraF::HTMLSelection1Click(TObject*)
{
    if (!Editor->HasSelection())
        return;
    if (book->ActivePage() != etab) {
        ShowPage(etab);
        return;
    }
    Command(this, [this] {
        TStringList lines;
        lines.SetText(Editor->GetSelectedText());
        viewer->LoadFromStrings(lines);
        ShowPage(vtab);
    });
}

void TKovraF::Preview1Click(TObject*)
{
    Command(this, [this] {
        // The browser is given the file as saved; a text without a name is opened only once it has one.
        if (!SaveCurrentFile() || CurrentFile.empty())
            return;
        launcher->Launch(CurrentFile);
    });
}

void TKovraF::PrintPreviewWrap1Click(TObject*)
{
    Command(this, [this] {
        // The general highlighter's colours, whatever highlighter the editor shows.
        exporter->ExportRange(1, Editor->LineCount(), Editor, highlight);
        TMemoryStream stream;
        exporter->SaveToStream(stream);
        stream.SetPosition(0);
        TStringList lines;
        lines.LoadFromStream(stream);
        printprep::RewriteForPrint(lines, Editor->TabWidth());
        viewer->LoadFromStrings(lines);
        ShowPrintPreview(*viewer);
    });
}
