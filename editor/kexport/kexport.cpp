// kexport [--rtf] [--background] [--title TEXT] [--font NAME] [--size POINTS] INPUT OUTPUT: exports a text
// file as HTML (or RTF), coloured by a general highlighter set up for C (with entities such as "&copy;").
#include "editor/export/ybHtmlExport.h"
#include "editor/export/ybRtfExport.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

// Printed to stderr with exit code 2 when an option is unknown, an option that takes a value comes
// last, --size is not a whole number from 1 to 999, or the arguments after the options are not
// exactly INPUT and OUTPUT.
constexpr const char* kUsage =
    "usage: kexport [--rtf] [--background] [--title TEXT] [--font NAME] [--size POINTS] INPUT OUTPUT\n"
    "Exports INPUT (Windows-1251 text) as an HTML document, or as RTF with --rtf, coloured as C.\n"
    "--background exports the token backgrounds; the font defaults to Courier New at 10 points.\n";

// The look the exports describe the text in: no window, so the command line says it.
class CommandLineHost : public TybExportHost {
public:
    // Filled in by main: FontName from --font, FontSize from --size, and Color set to white before
    // the export starts. Look hands this same look back whatever model is asked about.
    TybExportLook look;
    TybExportLook Look(const TybEditModel&) override { return look; }
    // There is no clipboard here: no format is registered, and nothing is ever put on one.
    UINT RegisterFormat(std::string_view) override { return 0; }
    bool PutOnClipboard(UINT, std::string_view) override { return false; }
};

// Gives the general highlighter the C keyword list, C-style and entity comments together as a bit
// set, and double-quoted strings.
void SetUpForC(TtavGeneralSyn& H)
{
    TStringList words;
    for (const char* w :
         {"auto",   "break",    "case",     "char",     "const", "continue", "default", "do",     "double",
          "else",   "enum",     "extern",   "float",    "for",   "goto",     "if",      "inline", "int",
          "long",   "register", "restrict", "return",   "short", "signed",   "sizeof",  "static", "struct",
          "switch", "typedef",  "union",    "unsigned", "void",  "volatile", "while"})
        words.Add(w);
    H.SetKeyWords(words);
    H.SetKeyCase(true);
    H.SetComments(CommentBit(csCStyle) | CommentBit(csEntityStyle));
    H.SetStringDelim(sdDoubleQuote);
    // Every listed attribute is first reset to black on white, so those the lines below leave
    // alone show plain.
    for (int i = 0; i < H.GetAttribCount(); ++i) {
        H.GetAttribute(i)->SetForeground(clBlack);
        H.GetAttribute(i)->SetBackground(clWhite);
    }
    H.KeyAttri->SetForeground(clNavy);
    H.KeyAttri->SetStyle(fsBold);
    H.CommentAttri->SetForeground(clGreen);
    H.CommentAttri->SetStyle(fsItalic);
    H.StringAttri->SetForeground(clMaroon);
    H.StringAttri->SetBackground(RGB(0xFF, 0xF8, 0xD0)); // shown with --background
    H.NumberAttri->SetForeground(clBlue);
    H.SymbolAttri->SetForeground(clPurple);
    H.EntityAttri->SetForeground(clTeal);
    H.EntityAttri->SetStyle(fsUnderline);
}

} // namespace

int main(int argc, char** argv)
{
    bool rtf = false, background = false;
    std::string title;
    CommandLineHost host;
    int i = 1;
    // Options are read until the first argument that does not start with "--". An option that
    // takes a value uses the next argument and steps i past it, so i ends on INPUT.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string opt = argv[i];
        const bool hasValue = i + 1 < argc;
        if (opt == "--rtf") {
            rtf = true;
        } else if (opt == "--background") {
            background = true;
        } else if (opt == "--title" && hasValue) {
            title = argv[++i];
        } else if (opt == "--font" && hasValue) {
            host.look.FontName = argv[++i];
        } else if (opt == "--size" && hasValue && TryStrToInt(argv[i + 1], host.look.FontSize) &&
                   host.look.FontSize > 0 && host.look.FontSize < 1000) {
            // TryStrToInt has already stored the value in FontSize, so this only steps past it:
            // "--size 12" leaves FontSize at 12 and i on the argument after "12".
            ++i;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (argc - i != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    host.look.Color = clWhite;
    // The exporters get the look from this host; it is cleared again after a run that ends without
    // an error.
    SetExportHost(&host);
    try {
        TybEditModel model;
        model.SetAllText(core::ReadWholeFile(argv[i]));
        TtavGeneralSyn hl;
        SetUpForC(hl);
        std::unique_ptr<TybCustomExport> e;
        if (rtf)
            e = std::make_unique<TybRtfExport>();
        else
            e = std::make_unique<TybHtmlExport>();
        e->SetTitle(title);
        e->SetUseBackground(background);
        if (model.LineCount() > 0)
            e->ExportRange(1, model.LineCount(), &model, &hl);
        else
            e->ExportRange(1, 1, &model, &hl); // header and footer of an empty text
        e->SaveToFile(argv[i + 1]);
    } catch (const Exception& ex) {
        // Either kind of exception thrown while reading, exporting or saving is reported after the
        // program name, and the program exits with 1.
        std::fprintf(stderr, "kexport: %s\n", ex.Message().c_str());
        return 1;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "kexport: %s\n", ex.what());
        return 1;
    }
    SetExportHost(nullptr);
    return 0;
}
