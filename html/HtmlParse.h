// HTML parsing: the tokenizer that turns source text into symbols (tags with their attributes, text runs
// with one source position per character, decoded character references), removing comments and
// declarations and reading include text in place of include directives. The parse state lives in one
// THtmlTokenizer; the element handlers of the parser build on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/HtmlSupport.h"
#include "html/HtmlSymbols.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"

class TProperties;
class TStream;
class TStrings;
class TStringList;

class EParseError : public Exception {
public:
    using Exception::Exception;
};

// The text of a text symbol with the source position of every character.
class TokenObj : public TObject {
public:
    TokenObj() = default;

    void AddChar(char C, int32_t Pos)
    {
        FText += C;
        FPositions.push_back(Pos);
    }
    // Appends C at Pos and Rest at the positions after it, one apart.
    void AddRun(char C, int32_t Pos, std::string_view Rest)
    {
        FText += C;
        FText += Rest;
        for (int32_t k = 0; k <= static_cast<int32_t>(Rest.size()); ++k)
            FPositions.push_back(Pos + k);
    }
    // Appends Text, whose characters have the positions Positions[0..size).
    void AddChars(std::string_view Text, const int32_t* Positions)
    {
        FText += Text;
        FPositions.insert(FPositions.end(), Positions, Positions + Text.size());
    }
    void AddToken(const TokenObj& T)
    {
        FText += T.FText;
        FPositions.insert(FPositions.end(), T.FPositions.begin(), T.FPositions.end());
    }
    // Empties the text; the position storage is kept.
    void Clear() noexcept
    {
        FText.clear();
        FPositions.clear();
    }
    const std::string& Text() const noexcept { return FText; }
    const std::vector<int32_t>& Positions() const noexcept { return FPositions; }
    int Count() const noexcept { return static_cast<int>(FText.size()); }

private:
    std::string FText;
    std::vector<int32_t> FPositions; // FPositions[k] belongs to FText[k]
};

// One attribute of a tag.
class TAttribute : public TObject {
public:
    TAttribute(Symb Which, int32_t Value, std::string Text) : Which(Which), Value(Value), Text(std::move(Text)) {}
    Symb Which;
    int32_t Value;
    std::string Text;
};

// The attributes of one tag, in source order, with the properties made from its STYLE attribute.
class TAttributeList : public TFreeList<TAttribute> {
public:
    TAttributeList();
    ~TAttributeList();

    // The first attribute of symbol Sym, or nullptr.
    TAttribute* Find(Symb Sym) const;
    bool Find(Symb Sym, TAttribute*& A) const
    {
        A = Find(Sym);
        return A != nullptr;
    }
    // Appends an attribute (an item freed by Clear is reused: a tag mostly has as many as the one
    // before it).
    TAttribute* Add(Symb Which, int32_t Value, std::string_view Text);
    using TFreeList<TAttribute>::Add;
    // The CLASS text in lower case, or "".
    std::string ClassValue() const;
    // The ID text in lower case, or "" (kept until Clear).
    std::string IDValue();
    // nullptr without a STYLE attribute; else the properties read from it (owned by the list, valid
    // until the next call, which reads into the same entry; Clear does not free them).
    TProperties* StyleProperties();
    // Keeps the freed items for reuse (hides the base's Clear).
    void Clear();

private:
    std::string TheID;
    bool HaveID = false;
    std::unique_ptr<TProperties> TheStyle;
    std::vector<std::unique_ptr<TAttribute>> FSpare;
};

// Include handler: returns the text to insert for directive Command with its parameters (NAME="text"
// lines, the handler's from then on). Empty Buffer inserts nothing. The tokenizer keeps the text.
using TIncludeType = std::function<void(TObject* Sender, const std::string& Command,
                                        std::unique_ptr<TStringList> Params, std::string& Buffer)>;

// The input kinds.
enum class TInputKind : uint8_t { File, Buffer, StringList, Stream, Include };

// The tokenizer and the parse state it shares with the parser: one parse at a time per instance.
class THtmlTokenizer {
public:
    static constexpr char EofChar = 26;
    static constexpr std::size_t MaxTagName = 255;
    static constexpr int MaxTextRun = 100;

    THtmlTokenizer();
    THtmlTokenizer(const THtmlTokenizer&) = delete;
    THtmlTokenizer& operator=(const THtmlTokenizer&) = delete;
    virtual ~THtmlTokenizer();

    // Input set-up: the whole input becomes one character range and the state is reset (SourcePos -1);
    // NextChar then reads the first character. LoadFile raises EFOpenError when the file cannot be read.
    // SetInputBuffer reads the caller's bytes where they are (no copy): they must stay until the input is
    // set again or the parse has ended.
    void SetInputText(std::string Text, TInputKind Kind = TInputKind::Buffer);
    void SetInputBuffer(const char* Buffer, std::size_t Size);
    void SetInputStrings(const TStrings& Strings);
    void SetInputStream(TStream& Stream);
    void LoadFile(const std::string& FileName);

    // Reads the next symbol into Sy, LCToken, Attributes, TagIndex and HeadingLevel.
    void NextHtmlSymbol();
    // Advances Ch, LCh and SourcePos by one character, removing comments and include directives.
    void NextChar()
    {
        // A plain character of the main input (no line end, tab, control character or markup start)
        // is taken here; everything else goes through the full reader.
        if (InputKind != TInputKind::Include && FPos < FInput.size()) {
            const auto c = static_cast<unsigned char>(FInput[FPos]);
            if (c >= 32 && c != '<') {
                ++FPos;
                ++SourcePos;
                LineEndState = 0;
                RawTab = false;
                Ch = static_cast<char>(c);
                LCh = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : Ch;
                return;
            }
        }
        NextMarkupChar();
    }
    // Line-end and tab folding only (used by readers that see comments as text).
    void NextRawChar();
    void SkipWhiteSpace();
    // Reads one attribute; false when no attribute name follows.
    bool ReadAttribute(Symb& Which, std::string& Name, std::string& Text, int32_t& Value);

    // The parser variables.
    char Ch = EofChar;
    char LCh = EofChar;     // Ch in upper case (ASCII letters only)
    int32_t SourcePos = -1; // source position of Ch
    Symb Sy = Symb::Eof;
    TokenObj LCToken;
    TAttributeList Attributes;
    int32_t TagIndex = 0; // source position of the '<' of the latest tag
    int HeadingLevel = 0;
    TInputKind InputKind = TInputKind::Buffer;
    TInputKind SavedInputKind = TInputKind::Buffer;
    int LineEndState = 0; // 1 after CR, 2 after LF
    bool RawTab = false;  // Ch is a blank that was a tab in the source
    bool InComment = false;
    bool InScript = false; // comment recognition off
    bool InPre = false;    // white space kept
    bool NoBreak = false;  // collapsed white space becomes character 5

    TIncludeType OnInclude;
    TObject* IncludeSender = nullptr;
    TIDNameList* IDNameList = nullptr; // the document's anchors; ID attributes are registered here

    // Hands the main input over (a copy only when it is the caller's buffer) and leaves none.
    std::string TakeInputText();

    // The next raw input character without taking it (no line-end folding); the STYLE reader passes it
    // to ParseStyleSheet so that an empty sheet ends at its end tag.
    char PeekSourceChar();

protected:
    // Reads the character reference at Ch (an '&') and appends its character, or the text read when it
    // is no reference, to Out. In an attribute value (InAttribute) a name without its ';' followed by
    // '=' is no reference: an address's "?a=1&copy=2" stays as written.
    void ReadCharReference(TokenObj& Out, bool InAttribute = false);
    // The plain characters of the main input after Ch (those NextChar takes without a check), up to
    // the first of Stop1 and Stop2 or Max of them; TakePlain(N) makes the last of N of them current.
    std::string_view PlainAhead(char Stop1, char Stop2, std::size_t Max) const;
    void TakePlain(std::size_t N);

private:
    void NextMarkupChar();
    char ReadSourceChar();
    void SkipComment();
    void ReadInclude();
    bool AtDirectiveEnd();
    void ReadHtmlTag();
    bool ReadTextRun();
    void ResetState();

    std::string_view FInput; // FOwned, or the caller's buffer
    std::string FOwned;
    std::size_t FPos = 0;
    std::string FAttrName, FAttrText; // kept between tags for their storage
    std::string FInclude;
    std::size_t FIncludePos = 0;
};

// Helpers shared with the tests: the attribute number of a text (trimmed, a final '%' removed, rounded
// halves to even; 0 when it does not convert).
int32_t AttributeNumber(std::string_view Text);
