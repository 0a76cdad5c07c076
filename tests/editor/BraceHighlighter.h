// A small highlighter for the contract tests: runs of letters and digits are identifiers, runs of blanks
// are spaces, any other character is a symbol; "{" opens a comment that "}" closes, also across lines.
// Every SetLine is counted.
#pragma once

#include "editor/highlight/ybHighlighter.h"

#include <string>

// Tokens come out one at a time: SetLine cuts the first one, each Next cuts the one after it, and
// GetEol ends the line.
class BraceHighlighter : public TybCustomHighLighter {
public:
    // Range values: kNeutral outside comments, and kComment while a "{" is still open at the end
    // of a line.
    static constexpr TybRange kNeutral = 4;
    static constexpr TybRange kComment = 5;

    explicit BraceHighlighter(TComponent* AOwner = nullptr) : TybCustomHighLighter(AOwner)
    {
        AddAttribute(comment = new TybHighLightAttributes("Comment"));
        AddAttribute(ident = new TybHighLightAttributes("Identifier"));
        AddAttribute(space = new TybHighLightAttributes("Space"));
        AddAttribute(symbol = new TybHighLightAttributes("Symbol"));
        SetAttributesOnChange([this](TObject*) { NotifyAttribChange(); });
    }

    TybHighLightAttributes* GetDefaultAttribute(int Index) override
    {
        // Defaults exist for indexes 0 (space), 1 (comment) and 2 (identifier). Any other index,
        // symbols included, gives null.
        return Index == 0 ? space : Index == 1 ? comment : Index == 2 ? ident : nullptr;
    }
    std::string GetLanguageName() override { return "Brace"; }
    bool GetEol() override { return start_ >= text_.size(); }
    TybRange GetRange() override { return range_; }
    std::string GetToken() override { return text_.substr(start_, run_ - start_); }
    TybHighLightAttributes* GetTokenAttribute() override
    {
        if (GetEol())
            return nullptr;
        // Kinds 1 to 4 map to comment, identifier, space and symbol. Kind 0 only occurs at end of
        // line, which returns earlier.
        return kind_ == 1 ? comment : kind_ == 2 ? ident : kind_ == 3 ? space : symbol;
    }
    int GetTokenKind() override { return kind_; }
    int GetTokenPos() override { return static_cast<int>(start_); }
    void Next() override
    {
        start_ = run_;
        Scan();
    }
    void SetLine(const std::string& Text, int) override
    {
        ++lineScans;
        text_ = Text;
        // Positions reset but range_ does not, so a comment left open by an earlier SetRange
        // continues on this line.
        start_ = run_ = 0;
        Scan();
    }
    void SetRange(TybRange Value) override { range_ = Value; }
    void ResetRange() override { range_ = kNeutral; }

    TybHighLightAttributes* comment;
    TybHighLightAttributes* ident;
    TybHighLightAttributes* space;
    TybHighLightAttributes* symbol;
    long long lineScans = 0;

private:
    static bool IsWord(unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }

    // Cuts the token that starts at start_, leaving run_ after it and range_ after it.
    void Scan()
    {
        if (start_ >= text_.size()) {
            kind_ = 0;
            return;
        }
        const auto at = [this](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
        // An open "{" is taken in as part of the comment. The token runs through the first "}",
        // after which the range is neutral again. With "{ab} x" the token is "{ab}". With "ab}" in
        // the comment range it is "ab}". Without a "}", the token runs to the end and the range
        // stays kComment.
        if (range_ == kComment || at(start_) == '{') {
            kind_ = 1;
            range_ = kComment;
            run_ = start_ + (at(start_) == '{' ? 1 : 0);
            while (run_ < text_.size() && at(run_) != '}')
                ++run_;
            if (run_ < text_.size()) {
                ++run_;
                range_ = kNeutral;
            }
        } else if (IsWord(at(start_))) {
            kind_ = 2;
            for (run_ = start_; run_ < text_.size() && IsWord(at(run_));)
                ++run_;
        } else if (at(start_) == ' ') {
            // Only the space character counts as blank; tabs become symbols.
            kind_ = 3;
            for (run_ = start_; run_ < text_.size() && at(run_) == ' ';)
                ++run_;
        } else {
            // A symbol is always exactly one byte, including a "}" outside a comment.
            kind_ = 4;
            run_ = start_ + 1;
        }
    }

    std::string text_;
    std::size_t start_ = 0, run_ = 0;
    int kind_ = 0;
    TybRange range_ = kNeutral;
};
