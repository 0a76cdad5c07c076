// Frame-set documents: the check and the reader, on a parser of their own per call.
#include "html/FrameSetParse.h"

#include "platform/core/StringList.h"

namespace {

// Symbols of body content: a frame-set document has none before its FRAMESET, and its reading ends at
// the first.
bool IsBodyContent(Symb S) noexcept
{
    switch (S) {
    case Symb::Body:
    case Symb::P:
    case Symb::H:
    case Symb::HR:
    case Symb::OL:
    case Symb::UL:
    case Symb::Dir:
    case Symb::Menu:
    case Symb::DL:
    case Symb::Address:
    case Symb::BlockQuote:
    case Symb::Pre:
    case Symb::Img:
    case Symb::Table:
    case Symb::Form: return true;
    default: return false;
    }
}

class TFrameSetParser : public THtmlParser {
public:
    // Reading (ForParse) takes the viewer's sound handler and the META handler; the check takes none.
    TFrameSetParser(TFrameSetTarget& View, bool ForParse, const TMetaType* Meta) : FView(View)
    {
        FScratch.TheOwner = View.EventSender();
        OnInclude = View.OnInclude;
        if (ForParse) {
            OnSoundRequest = View.OnSoundRequest;
            FScratch.OnScript = View.OnScript;
            if (Meta)
                OnMeta = *Meta;
        }
        SenderIsViewer = false; // a frame set's META changes no character set
        ResetParserState(FScratch);
    }
    ~TFrameSetParser() override { FinishParse(); }
    TFrameSetParser(const TFrameSetParser&) = delete;
    TFrameSetParser& operator=(const TFrameSetParser&) = delete;

    // False when the source is missing; a file or stream that cannot be read raises. A page declared in
    // another encoding is read in the code page, as the viewer reads it.
    bool SetSource(const TFrameSetSource& Source)
    {
        switch (Source.Kind) {
        case TInputKind::File: LoadFile(Source.FileName); break;
        case TInputKind::Buffer: {
            if (!Source.Buffer)
                return false;
            const std::string_view text(Source.Buffer, Source.BuffSize);
            if (!PageNeedsConversion(text)) {
                SetInputBuffer(Source.Buffer, Source.BuffSize);
                return true;
            }
            SetInputText(std::string(text));
            break;
        }
        case TInputKind::StringList:
            if (!Source.Strings)
                return false;
            SetInputStrings(*Source.Strings);
            break;
        case TInputKind::Stream:
            if (!Source.Stream)
                return false;
            SetInputStream(*Source.Stream);
            break;
        default: return false;
        }
        std::string text = TakeInputText();
        ConvertPageToCodePage(text);
        SetInputText(std::move(text), Source.Kind);
        return true;
    }

    bool Check()
    {
        NextChar();
        Next();
        while (Sy != Symb::Eof) {
            if (Sy == Symb::FrameSet)
                return true;
            if (IsBodyContent(Sy))
                return false;
            if (Sy == Symb::Script)
                ParseScript(); // no handler: the text is passed over
            Next();
        }
        return false;
    }

    void Read(TObject* FrameSet, const std::string& FileName)
    {
        NextChar();
        Next();
        while (Sy != Symb::Eof && !IsBodyContent(Sy)) {
            switch (Sy) {
            case Symb::Title: ParseTitle(); break;
            case Symb::Base: ParseBase(); break;
            case Symb::BgSound: ParseBgSound(); break;
            case Symb::Meta:
                MetaSender = FrameSet;
                ParseMeta();
                break;
            case Symb::FrameSet: ReadFrameSet(FrameSet, FileName); break; // its end tag stays current
            case Symb::NoFrames: SkipNoFrames(); break;
            case Symb::Script:
                ParseScript();
                Next();
                break;
            default: Next(); break;
            }
        }
    }

private:
    void SkipNoFrames()
    {
        while (Sy != Symb::NoFramesEnd && Sy != Symb::Eof)
            Next();
        Next();
    }

    // A FRAMESET element, entered with its tag current; returns with its end tag (or the end of the
    // input) current. Sets nested deeper than the bound are skipped, their end tags counted.
    void ReadFrameSet(TObject* Set, const std::string& FileName, int Depth = 0)
    {
        FView.ParserFrameSetAttributes(Set, Attributes);
        Next();
        int skipped = 0;
        while (Sy != Symb::Eof) {
            if (Sy == Symb::FrameSetEnd) {
                if (skipped == 0)
                    break;
                --skipped;
                Next();
                continue;
            }
            switch (Sy) {
            case Symb::FrameSet:
                if (skipped > 0 || Depth + 1 >= MaxBlockDepth) {
                    ++skipped;
                } else if (TObject* nested = FView.ParserNewFrameSet(Set)) {
                    ReadFrameSet(nested, FileName, Depth + 1);
                } else {
                    ++skipped;
                }
                Next();
                break;
            case Symb::Frame:
                if (skipped == 0)
                    FView.ParserAddFrame(Set, Attributes, FileName);
                Next();
                break;
            case Symb::NoFrames: SkipNoFrames(); break;
            case Symb::Script:
                ParseScript();
                Next();
                break;
            default: Next(); break;
            }
        }
        FView.ParserEndFrameSet(Set);
    }

    TFrameSetTarget& FView;
    TSectionList FScratch;
};

} // namespace

bool IsFrameSetDocument(const TFrameSetSource& Source, TFrameSetTarget& FrameView)
{
    TFrameSetParser p(FrameView, false, nullptr);
    if (!p.SetSource(Source))
        return false;
    try {
        return p.Check();
    } catch (const EParseError&) {
        return false; // a comment left open: not a frame set
    }
}

TFrameSetHead ParseFrameSet(TFrameSetTarget& FrameView, TObject* FrameSet, const TFrameSetSource& Source,
                            const TMetaType& OnMeta)
{
    TFrameSetParser p(FrameView, true, &OnMeta);
    if (!p.SetSource(Source))
        return {};
    try {
        p.Read(FrameSet, Source.FileName);
    } catch (const Exception&) {
        // A comment left open or a frame the viewer could not take: the read ends there, and the frames
        // handed over so far stay.
    }
    return {p.Title, p.Base, p.BaseTarget};
}
