// Tests of frame-set documents: the check (true/false cases), and the reader as the log of the calls a
// recording frame viewer receives (nested sets, frames after nested end tags, scripts, NOFRAMES, head
// items after the FRAMESET, errors and bad input).
#include <gtest/gtest.h>

#include "html/FrameSetParse.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/StringList.h"

namespace {

// Logs the four operations: "set(attrs)" for the attributes of a set, "frame:set(src)", "new:set",
// "end:set"; sets are numbered in the order they are made (0 the top set).
class TRecordingView : public TFrameSetTarget {
public:
    TRecordingView() { FSets.push_back(std::make_unique<TObject>()); }
    TObject* Top() { return FSets[0].get(); }

    void ParserAddFrame(TObject* Set, TAttributeList& Attributes, const std::string& FileName) override
    {
        const TAttribute* src = Attributes.Find(Symb::SrcAttr);
        Log +=
            "frame:" + Name(Set) + "(" + (src ? src->Text : "") + ")" + (FileName.empty() ? "" : "@" + FileName) + " ";
    }
    TObject* ParserNewFrameSet(TObject* Set) override
    {
        FSets.push_back(std::make_unique<TObject>());
        Log += "new:" + Name(Set) + " ";
        return FSets.back().get();
    }
    void ParserFrameSetAttributes(TObject* Set, TAttributeList& Attributes) override
    {
        const TAttribute* rows = Attributes.Find(Symb::RowsAttr);
        const TAttribute* cols = Attributes.Find(Symb::ColsAttr);
        Log += Name(Set) + "(" + (rows ? rows->Text : "") + (cols ? cols->Text : "") + ") ";
    }
    void ParserEndFrameSet(TObject* Set) override { Log += "end:" + Name(Set) + " "; }
    TObject* EventSender() override { return &Sender; }

    std::string Name(TObject* Set) const
    {
        for (std::size_t i = 0; i < FSets.size(); ++i)
            if (FSets[i].get() == Set)
                return std::to_string(i);
        return "?";
    }

    std::string Log;
    TObject Sender;

private:
    std::vector<std::unique_ptr<TObject>> FSets;
};

TFrameSetSource Text(const std::string& Html)
{
    TFrameSetSource s;
    s.Kind = TInputKind::Buffer;
    s.Buffer = Html.data();
    s.BuffSize = Html.size();
    return s;
}

TEST(FrameSetParse, TheCheck)
{
    struct Case {
        const char* in;
        bool want;
    } cases[] = {
        {"<frameset><frame src=a>", true},
        {"text <font size=2><b>x</b></font><frameset>", true},
        {"<html><head><title>t</title><meta name=a></head><frameset>", true},
        {"<script><body><p>x</script><frameset>", true},
        {"<noframes><body>x</body></noframes><frameset>", false},
        {"<body><frameset>", false},
        {"<p><frameset>", false},
        {"<h1>x</h1><frameset>", false},
        {"<ul><frameset>", false},
        {"<dl><frameset>", false},
        {"<table><frameset>", false},
        {"<form><frameset>", false},
        {"<img src=a><frameset>", false},
        {"<pre></pre><frameset>", false},
        {"<hr><frameset>", false},
        {"<address><frameset>", false},
        {"<blockquote><frameset>", false},
        {"<!-- open <frameset>", false},
        {"", false},
        {"plain text", false},
    };
    for (const Case& c : cases) {
        TRecordingView view;
        const std::string html = c.in;
        EXPECT_EQ(IsFrameSetDocument(Text(html), view), c.want) << c.in;
        EXPECT_EQ(view.Log, "") << c.in;
    }
}

TEST(FrameSetParse, MissingSourcesAreNoFrameSets)
{
    TRecordingView view;
    for (TInputKind kind : {TInputKind::Buffer, TInputKind::StringList, TInputKind::Stream, TInputKind::Include}) {
        TFrameSetSource s;
        s.Kind = kind;
        EXPECT_FALSE(IsFrameSetDocument(s, view));
        ParseFrameSet(view, view.Top(), s, nullptr);
    }
    EXPECT_EQ(view.Log, "");
}

TEST(FrameSetParse, ReadingLogsTheSetsAndFrames)
{
    struct Case {
        const char* in;
        const char* log;
    } cases[] = {
        {"<frameset rows=\"50%,*\"><frame src=a><frame src=b></frameset>", "0(50%,*) frame:0(a) frame:0(b) end:0 "},
        // Nested sets in document order; frames after a nested end tag go to the outer set again.
        {"<frameset cols=1,2><frame src=a><frameset rows=3,4><frame src=b><frame src=c></frameset><frame src=d>"
         "</frameset>",
         "0(1,2) frame:0(a) new:0 1(3,4) frame:1(b) frame:1(c) end:1 frame:0(d) end:0 "},
        {"<frameset><frameset><frameset><frame src=x></frameset></frameset><frame src=y></frameset>",
         "0() new:0 1() new:1 2() frame:2(x) end:2 end:1 frame:0(y) end:0 "},
        // A FRAME after a SCRIPT inside a set is added; NOFRAMES is skipped wherever it stands.
        {"<frameset><script>document.write('<frame src=no>')</script><frame src=a></frameset>",
         "0() frame:0(a) end:0 "},
        {"<frameset><noframes><body><frame src=no></noframes><frame src=a></frameset>", "0() frame:0(a) end:0 "},
        {"<noframes><body>old viewers</body></noframes><frameset><frame src=a></frameset>", "0() frame:0(a) end:0 "},
        // A second top-level FRAMESET goes into the same top set; BODY after the end tag ends the read.
        {"<frameset><frame src=a></frameset><frameset><frame src=b></frameset>",
         "0() frame:0(a) end:0 0() frame:0(b) end:0 "},
        {"<frameset><frame src=a></frameset><body><frameset><frame src=b></frameset>", "0() frame:0(a) end:0 "},
        // An unterminated set ends with the input; a fault keeps what was handed over.
        {"<frameset><frame src=a><frameset><frame src=b>", "0() frame:0(a) new:0 1() frame:1(b) end:1 end:0 "},
        {"<frameset><frame src=a>text<!-- open comment <frame src=b>", "0() frame:0(a) "},
        {"<p><frameset><frame src=a>", ""},
    };
    for (const Case& c : cases) {
        TRecordingView view;
        const std::string html = c.in;
        ParseFrameSet(view, view.Top(), Text(html), nullptr);
        EXPECT_EQ(view.Log, c.log) << c.in;
    }
}

TEST(FrameSetParse, HeadItemsAndEvents)
{
    TRecordingView view;
    std::vector<std::string> seen;
    view.OnScript = [&](TObject* Sender, const std::string&, const std::string&, std::unique_ptr<char[]> Text) {
        seen.push_back(std::string("script ") + Text.get() + (Sender == &view.Sender ? " from view" : ""));
    };
    view.OnSoundRequest = [&](TObject* Sender, const std::string& Src, int, bool) {
        seen.push_back("sound " + Src + (Sender == &view.Sender ? " from view" : ""));
    };
    view.OnInclude = [&](TObject* Sender, const std::string& Command, std::unique_ptr<TStringList>,
                         std::string& Buffer) {
        seen.push_back("include " + Command + (Sender == &view.Sender ? " from view" : ""));
        Buffer = "<frame src=inc>";
    };
    const TMetaType meta = [&](TObject* Sender, const std::string&, const std::string& Name, const std::string&) {
        seen.push_back("meta " + Name + (Sender == view.Top() ? " from set" : ""));
    };
    const std::string html =
        "<frameset><script>s()</script> <!--#x--></frameset><title>T</title><base href=h target=t>"
        "<bgsound src=b.wav><meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\" name=m>";
    const TFrameSetHead head = ParseFrameSet(view, view.Top(), Text(html), meta);
    EXPECT_EQ(view.Log, "0() frame:0(inc) end:0 ");
    EXPECT_EQ(head.Title, "T");
    EXPECT_EQ(head.Base, "h");
    EXPECT_EQ(head.BaseTarget, "t");
    const std::vector<std::string> want = {"script s() from view", "include x from view", "sound b.wav from view",
                                           "meta m from set"};
    EXPECT_EQ(seen, want);

    // The check reads includes through the same handler, and hears no sounds.
    seen.clear();
    EXPECT_TRUE(IsFrameSetDocument(Text("<!--#x--><bgsound src=c.wav><frameset>"), view));
    EXPECT_EQ(seen, std::vector<std::string>{"include x from view"});
}

// A frame set declared in another encoding is read in the code page, as the viewer reads pages: its
// title shows its letters and a UTF-16 one is a frame set at all.
TEST(FrameSetParse, PagesInOtherEncodingsAreConverted)
{
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<title>T</title><frameset><frame src=a></frameset>"))
        utf16 += std::string{c, '\0'};
    const std::string utf8 = "<meta charset=utf-8><title>\xD0\xAF</title><frameset><frame src=\xD0\xAF.htm></frameset>";
    const struct {
        std::string Html, Title, Log;
    } cases[] = {
        {utf16, "T", "0() frame:0(a) end:0 "},
        {utf8, "\xDF", "0() frame:0(\xDF.htm) end:0 "},
    };
    for (const auto& c : cases) {
        TRecordingView view;
        EXPECT_TRUE(IsFrameSetDocument(Text(c.Html), view));
        const TFrameSetHead head = ParseFrameSet(view, view.Top(), Text(c.Html), nullptr);
        EXPECT_EQ(head.Title, c.Title);
        EXPECT_EQ(view.Log, c.Log);
    }
}

TEST(FrameSetParse, InputKinds)
{
    const std::string html = "<frameset><frame src=a></frameset>";
    TStringList lines;
    lines.Add("<frameset>");
    lines.Add("<frame src=a></frameset>");
    TMemoryStream stream;
    stream.WriteBuffer(html.data(), static_cast<int32_t>(html.size()));
    TFrameSetSource fromLines, fromStream;
    fromLines.Kind = TInputKind::StringList;
    fromLines.Strings = &lines;
    fromStream.Kind = TInputKind::Stream;
    fromStream.Stream = &stream;
    for (const TFrameSetSource& s : {fromLines, fromStream}) {
        TRecordingView view;
        EXPECT_TRUE(IsFrameSetDocument(s, view));
        ParseFrameSet(view, view.Top(), s, nullptr);
        EXPECT_EQ(view.Log, "0() frame:0(a) end:0 ");
    }
    // A missing file raises to the caller.
    TFrameSetSource file;
    file.FileName = "/no/such/frames.html";
    TRecordingView view;
    EXPECT_THROW(IsFrameSetDocument(file, view), Exception);
    EXPECT_THROW(ParseFrameSet(view, view.Top(), file, nullptr), Exception);
}

// 100,000 nested sets stay within the bound (deeper ones are skipped with their frames, their end
// tags counted), and 100,000 frames all arrive.
TEST(FrameSetParse, HugeInputs)
{
    std::string nested;
    for (int i = 0; i < 100000; ++i)
        nested += "<frameset>";
    nested += "<frame src=deep>";
    for (int i = 0; i < 100000; ++i)
        nested += "</frameset>";
    nested += "<frame src=after>";
    TRecordingView view;
    ParseFrameSet(view, view.Top(), Text(nested), nullptr);
    EXPECT_EQ(view.Log.find("frame:"), std::string::npos);
    EXPECT_NE(view.Log.find("end:0 "), std::string::npos);

    std::string many = "<frameset>";
    for (int i = 0; i < 100000; ++i)
        many += "<frame src=f>";
    TRecordingView flat;
    ParseFrameSet(flat, flat.Top(), Text(many), nullptr);
    std::size_t frames = 0;
    for (std::size_t at = flat.Log.find("frame:"); at != std::string::npos; at = flat.Log.find("frame:", at + 1))
        ++frames;
    EXPECT_EQ(frames, 100000u);
}

// A handler that starts another read does not disturb the running one.
TEST(FrameSetParse, ReadsStartedFromHandlersAreIndependent)
{
    TRecordingView view;
    TRecordingView inner;
    const std::string innerHtml = "<frameset><frame src=inner></frameset>";
    view.OnScript = [&](TObject*, const std::string&, const std::string&, std::unique_ptr<char[]>) {
        ParseFrameSet(inner, inner.Top(), Text(innerHtml), nullptr);
    };
    ParseFrameSet(view, view.Top(), Text("<frameset><frame src=a><script>x</script><frame src=b></frameset>"), nullptr);
    EXPECT_EQ(view.Log, "0() frame:0(a) frame:0(b) end:0 ");
    EXPECT_EQ(inner.Log, "0() frame:0(inner) end:0 ");
}

} // namespace
