// The abstract highlighter: the scanning contract between the editor, the exporters and every highlighter.
#pragma once

#include "platform/core/Component.h"

#include <cstdint>
#include <string>

// The scanner state at a line boundary. Only the highlighter interprets it; everyone else stores it,
// compares it for equality and hands it back.
using TybRange = std::int32_t;

// A highlighter cuts one line at a time into tokens. The editor keeps the range in force at the start
// of every line and hands it back before it scans that line again.
// Editors that use a highlighter ask to be told when it is destroyed (FreeNotification).
class TybCustomHighLighter : public TComponent {
public:
    explicit TybCustomHighLighter(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    // True when the end of the line has been reached (itself a token position with empty text).
    virtual bool GetEol() = 0;
    // The state at the current position; after the last token, the state at the start of the next line.
    virtual TybRange GetRange() = 0;
    // Advances to the next token; at the end of the line it stays there.
    virtual void Next() = 0;
    // Starts scanning Text (one line without line breaks) on its first token, keeping the range.
    virtual void SetLine(const std::string& Text, int LineIndex) = 0;
    // The next line is scanned as if it followed a line that ended in state Value.
    virtual void SetRange(TybRange Value) = 0;
    // The neutral state before the first line of a text.
    virtual void ResetRange() = 0;

    // Runs the scanner to the end of the current line.
    void NextToEol()
    {
        while (!GetEol())
            Next();
    }
};
