// Fuzz target of the HTML parser: arbitrary bytes through the whole parse into the document model, with
// every event handler assigned, then a dump and a printing copy of the model. Checks that the parse
// never raises, that the property stack is released and that every link run belongs to the document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "html/HtmlBuilder.h"
#include "platform/core/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 18)
        return 0;
    THtmlParser p;
    p.OnInclude = [](TObject*, const std::string& Command, std::unique_ptr<TStringList>, std::string& Buffer) {
        Buffer = Command.empty() ? "" : "<B>inc&amp;</B><P>x";
    };
    p.OnMeta = [](TObject*, const std::string&, const std::string& Name, const std::string&) {
        if (Name == "x")
            throw Exception("handler fault");
    };
    p.OnSoundRequest = [](TObject*, const std::string&, int, bool) {};
    p.OnStreamRequest = [](const std::string& Url, std::string& Text) {
        Text = Url;
        return true;
    };
    TSectionList doc;
    std::size_t scripts = 0;
    doc.OnScript = [&scripts](TObject*, const std::string&, const std::string&, std::unique_ptr<char[]> S) {
        scripts += S ? 1 : 0;
    };
    try {
        p.ParseHTMLBuffer(doc, reinterpret_cast<const char*>(Data), Size);
    } catch (...) {
        std::abort(); // the entry point keeps every fault inside
    }
    if (p.PropStackIndex() != -1)
        std::abort();
    for (TFontObj* run : doc.LinkList)
        if (!run->HasLink() || !run->Listed)
            std::abort(); // the link list holds only runs of links
    std::string dump = DumpDocument(doc);
    TSectionList copy;
    doc.CloneInto(copy);
    std::string sink;
    copy.AppendSelection(sink);
    (void)dump;
    return 0;
}
