// Generated pages and the fixed-metrics canvas and host shared by the HTML benchmarks and the
// instruction-count gate: the same job measured in the same way wherever it runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "html/DocObjects.h"
#include "html/LayoutCanvas.h"

namespace bench_pages {

// A mixed page of about the given size: entities, attributes, comments, tables, lists, pictures.
inline std::string MixedPage(std::size_t Bytes)
{
    static const char* const chunk =
        "<!-- section -->\r\n<H2 ALIGN=center CLASS=title>Heading &amp; more</H2>\r\n"
        "<P STYLE=\"color: #336699; margin: 1em 2em\">Some text with &nbsp;entities&#233; and "
        "<A HREF=\"page.html#x\" TARGET=main>a link</A>, <B>bold</B> and <I>italic</I> words.</P>\r\n"
        "<TABLE BORDER=1 WIDTH=\"100%\"><TR><TD WIDTH=50%>cell one</TD><TD>cell two</TD></TR></TABLE>\r\n"
        "<UL><LI>item<LI>item two</UL><IMG SRC=\"pic.gif\" WIDTH=20 HEIGHT=20 ALT=\"a picture\">\r\n";
    std::string page = "<HTML><HEAD><TITLE>Bench</TITLE></HEAD><BODY>\r\n";
    while (page.size() < Bytes)
        page += chunk;
    return page + "</BODY></HTML>\r\n";
}

// The mixed page of the given number of megabytes, made once.
inline const std::string& PageOf(int64_t Megabytes)
{
    static std::map<int64_t, std::string> pages;
    std::string& page = pages[Megabytes];
    if (page.empty())
        page = MixedPage(static_cast<std::size_t>(Megabytes) << 20);
    return page;
}

// Pictures take their WIDTH and HEIGHT.
class TBenchCanvas : public TFixedLayoutCanvas {
public:
    void SizeObject(TFloatingObj& Obj, int /*AvailWidth*/, TFontObj* /*Run*/) override
    {
        if (auto* img = dynamic_cast<TImageObj*>(&Obj)) {
            Obj.ObjWidth = img->SpecWidth;
            Obj.ObjHeight = img->SpecHeight;
        }
    }
};

// Controls of a fixed size (a window control's place in the text).
class TBenchControl : public TFormControlObj {
public:
    using TFormControlObj::TFormControlObj;
    void ApplyStyle(const TProperties&) override {}
    int Width() const override { return 125; }
    int Height() const override { return 24; }
};

class TBenchHost : public TDocumentHost {
public:
    std::unique_ptr<TFormControlObj> CreateFormControl(TSectionList* Document, int Pos, TFormControlKind Kind,
                                                       const TAttributeList& Attributes, const TProperties*,
                                                       TCellBasic*) override
    {
        return std::make_unique<TBenchControl>(Document, Pos, Attributes, Kind);
    }
    void CreatePanel(TPanelObj&) override {}
    void ClonePanel(TPanelObj&, const TPanelObj&, TSectionList*) override {}
};

inline std::string Paragraph(std::size_t Bytes)
{
    std::string page = "<html><body><p>";
    for (int i = 0; page.size() < Bytes; ++i)
        page += "word" + std::to_string(i % 1000) + " text ";
    return page + "</p></body></html>";
}

inline std::string Paragraphs(int Count)
{
    std::string page = "<html><body>";
    for (int i = 0; i < Count; ++i) {
        page += "<p>";
        if (i % 10 == 0)
            page += "<img src=\"pic.gif\" width=40 height=60 align=left>";
        page +=
            "A paragraph of some words that wraps onto a second line at this width, with more "
            "words after the break so that it does.</p>";
    }
    return page + "</body></html>";
}

inline std::string Controls(int Count)
{
    std::string page = "<html><body><form>";
    for (int i = 0; i < Count; ++i)
        page += "Field " + std::to_string(i) + " <input name=f" + std::to_string(i) + "> ";
    return page + "</form></body></html>";
}

inline std::string Nested(int Depth)
{
    std::string page = "<html><body>";
    for (int i = 0; i < Depth; ++i)
        page += "<div>Level " + std::to_string(i) + " text ";
    page += "innermost";
    for (int i = 0; i < Depth; ++i)
        page += "</div>";
    return page + "</body></html>";
}

} // namespace bench_pages
