// Frame-set documents: the check whether a page is one (a FRAMESET before any body content) and the
// reader that hands its frame sets and frames to the frame viewer. Each call reads with a parser of its
// own, so a handler that starts another read does not disturb the running one.
#pragma once

#include <cstddef>
#include <string>

#include "html/HtmlBuilder.h"

// What a frame-set document is read into: the frame viewer. Frame sets are its own objects, opaque to
// the reader; Attributes are the current tag's and valid only during the call.
class TFrameSetTarget {
public:
    virtual ~TFrameSetTarget() = default;

    TIncludeType OnInclude;
    TSoundType OnSoundRequest;
    TScriptEvent OnScript;

    // A frame of FrameSet from the FRAME attributes; FileName is the frame-set document's.
    virtual void ParserAddFrame(TObject* FrameSet, TAttributeList& Attributes, const std::string& FileName) = 0;
    // A new frame set nested in FrameSet.
    virtual TObject* ParserNewFrameSet(TObject* FrameSet) = 0;
    // The FRAMESET attributes (rows, columns, borders) of FrameSet.
    virtual void ParserFrameSetAttributes(TObject* FrameSet, TAttributeList& Attributes) = 0;
    // FrameSet is complete.
    virtual void ParserEndFrameSet(TObject* FrameSet) = 0;
    // The sender of the include, sound and script events.
    virtual TObject* EventSender() = 0;
};

// The source of a read: Kind File reads FileName, Buffer BuffSize characters of Buffer, StringList
// Strings, Stream the whole of Stream. A kind whose source is missing reads nothing.
struct TFrameSetSource {
    TInputKind Kind = TInputKind::File;
    std::string FileName;
    const TStrings* Strings = nullptr;
    TStream* Stream = nullptr;
    const char* Buffer = nullptr;
    std::size_t BuffSize = 0;
};

// The head items read with the frame sets.
struct TFrameSetHead {
    std::string Title, Base, BaseTarget;
};

// True when a FRAMESET comes before any body content (BODY, P, headings, HR, lists, ADDRESS,
// BLOCKQUOTE, PRE, IMG, TABLE, FORM). Scripts are passed over unseen; include directives go to
// FrameView's OnInclude. A file or stream that cannot be read raises; any other fault gives false.
bool IsFrameSetDocument(const TFrameSetSource& Source, TFrameSetTarget& FrameView);

// Reads the frame sets of the document into FrameSet (the top set, or a nested one for a frame whose
// page is itself a frame-set document), up to the first body content. Head items (TITLE, BASE,
// BGSOUND, META with FrameSet as the sender) count wherever they stand; NOFRAMES is skipped; scripts
// go to FrameView's OnScript. Nesting deeper than the HTML parser's block bound is skipped. A file or
// stream that cannot be read raises; any other fault ends the read and keeps what was handed over.
TFrameSetHead ParseFrameSet(TFrameSetTarget& FrameView, TObject* FrameSet, const TFrameSetSource& Source,
                            const TMetaType& OnMeta);
