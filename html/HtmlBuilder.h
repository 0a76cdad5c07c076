// The HTML parser: builds the document model of one page from the tokenizer's symbols. A stack of style
// properties (one per open element, inherited and then completed by the document's style rules) gives
// every item its style; block elements open blocks whose item list becomes the current container, inline
// elements start font runs, text is appended to the current section. Nesting of blocks and the property
// stack are bounded, so hostile pages neither exhaust the machine stack nor take quadratic time.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "html/CascadeMemo.h"
#include "html/DocBlocks.h"
#include "html/DocModel.h"
#include "html/DocTables.h"
#include "html/HtmlParse.h"

class TStream;
class TStrings;

// BGSOUND: source, loop count (1 when absent).
using TSoundType = std::function<void(TObject* Sender, const std::string& Src, int Loop, bool Stop)>;
// META: HTTP-EQUIV, NAME and CONTENT texts.
using TMetaType = std::function<void(TObject* Sender, const std::string& HttpEq, const std::string& Name,
                                     const std::string& Content)>;
// A linked sheet from the viewer: true with the sheet's text when the viewer supplies it.
using TStreamRequest = std::function<bool(const std::string& Url, std::string& Text)>;

// The character set a META content type names ("text/html; charset=windows-1251"), or -1.
int CharsetFromContentType(const std::string& Content);

// The encoding a page declares: a byte-order mark, else the encoding of an XML declaration at its start,
// else the charset the first META tag near the start that names one gives (UTF-16 without a mark is told
// by its zero bytes and declared the same way). Pages in the code page or declaring any other encoding
// are read as they are; a page declaring nothing whose bytes all make UTF-8 characters is read as UTF-8.
enum class TPageCharset { CodePage, Utf8, Utf16Le, Utf16Be, Western, Koi8r, Iso88595, Cp866 };
TPageCharset DeclaredCharset(std::string_view Text);
// True when Text is converted before it is read: it declares another encoding and holds bytes that read
// differently in it (a page of ASCII alone is read as it is, but UTF-16).
bool PageNeedsConversion(std::string_view Text);
// Text as it is read: converted to the code page (a byte-order mark dropped) when it needs that.
void ConvertPageToCodePage(std::string& Text);

class THtmlParser : public THtmlTokenizer {
public:
    // Deeper block nesting is flattened: the start tag is skipped and its content flows into the
    // current container.
    static constexpr int MaxBlockDepth = 256;
    // Property entries beyond this many are not pushed.
    static constexpr int MaxPropDepth = 512;
    // A PRE flushes its pending characters into the line at this many.
    static constexpr int PreFlushChars = 200;
    // A tab in preformatted text moves on to the next multiple of this many columns of its line.
    static constexpr int PreTabColumns = 8;

    THtmlParser();
    ~THtmlParser() override;

    // Entry points: each builds one document into Document, which should be empty. Every exception
    // raised while parsing ends the parse quietly and keeps what was built; ParseHTMLFile raises when
    // the file cannot be read (before anything is built). ParseHTMLBuffer reads the buffer where it is.
    void ParseHTMLFile(TSectionList& Document, const std::string& FileName);
    void ParseHTMLBuffer(TSectionList& Document, const char* Buffer, std::size_t Size);
    void ParseHTMLStrings(TSectionList& Document, const TStrings& Strings);
    void ParseHTMLStream(TSectionList& Document, TStream& Stream);
    void ParseHTMLText(TSectionList& Document, std::string Text);
    void ParseTextFile(TSectionList& Document, const std::string& FileName);
    void ParseTextStrings(TSectionList& Document, const TStrings& Strings);

    void SetFontSizeSteps(double DefSize);

    // Handlers (each may be unassigned); OnInclude is the tokenizer's.
    TSoundType OnSoundRequest;
    TMetaType OnMeta;
    TStreamRequest OnStreamRequest;
    // Turns a linked sheet's address into a file name (the viewer's); unassigned: taken as it is.
    std::function<std::string(const std::string&)> ExpandFileName;
    bool SenderIsViewer = true; // META content-type charsets apply

    // Results read after the parse.
    std::string Title, Base, BaseTarget;
    // Why the last parse ended before the end of its page: "" when it read it all, else the message of
    // the exception that ended it. FaultInPage tells a fault of the page (EParseError, such as a comment
    // left open) from one of the parser.
    std::string Fault;
    bool FaultInPage = false;

    // The property stack, for tests: [0] the document defaults.
    int PropStackIndex() const noexcept { return static_cast<int>(FStack.size()) - 1; }
    const TProperties& PropsAt(int I) const { return *FStack.at(static_cast<std::size_t>(I)); }

    std::array<double, 8> FontSizes{}, PreFontSizes{}; // [1..7]

    // Cascade results reused by elements alike, for the parse under way (tests count and check them).
    TCascadeMemo Cascades;

protected:
    // A table, with the TABLE tag current: rows (a cell before any TR opens one), cells, the caption;
    // text outside the cells goes before the table. Returns with the symbol after the table current.
    virtual void ParseHtmlTable();
    // A list of kind ListSy (OL UL DIR MENU DL ADDRESS BLOCKQUOTE), with its start tag current. Returns
    // after its own end tag, or with the symbol of TermSet that ended it (or the end of input) current.
    virtual void ParseHtmlList(Symb ListSy, const TSymbSet& TermSet);
    // One LI, DD or DT (ItemSy, current) of a list of kind ListSy (Symb::None: outside any list).
    // Returns with the symbol that ended the item current.
    virtual void ParseHtmlListItem(Symb ListSy, Symb ItemSy, int Index, const TSymbSet& TermSet, bool Plain,
                                   char ListType);
    // A FORM element: its form becomes the document's current form.
    void OpenForm();
    // Option texts and values are cut to this many characters.
    static constexpr std::size_t MaxOptionText = 255;
    // The OPTION elements of a SELECT, up to its end or a symbol that cannot stand inside one (left
    // current; a SELECT end is current when the list ended at its own end tag). Control may be nil.
    virtual void ReadSelectOptions(TFormControlObj* Control);
    // The literal content of a TEXTAREA read from the character after its tag up to "</textarea"
    // (any letter case) and past the end tag's '>'; only character references are decoded. Line ends
    // stay line ends with WRAP=OFF and become blanks otherwise.
    virtual void ReadTextAreaContent(TFormControlObj* Control);

    void ParseHtmlBody(const TSymbSet& TermSet);
    void ParseHtmlElement();
    // Pushes the properties of an element: inherited from the top entry, then the style rules that match
    // Tag, Clss, ID and Pseudo, then Style (a STYLE attribute). False when the stack is full (nothing pushed).
    bool PushProps(std::string_view Tag, std::string_view Clss, std::string_view ID, std::string_view Pseudo,
                   const TProperties* Style);
    // PushProps for the element just read, with its own CLASS, ID and STYLE attributes.
    bool PushElementProps(std::string_view Tag);
    void PopProps();
    void PopPropsOfTag(std::string_view Tag);
    const TProperties& Top() const { return *FStack.back(); }
    // The top entry for changing: a copy of it first when the cascade memo shares it.
    TProperties& TopForChange();
    // Change made to the top entry; a shared entry is not changed but replaced by its changed copy (kept
    // in the cascade memo, so that elements alike share it too).
    void TopChange(const TCascadeMemo::TChange& Change);
    // TakeRunBackground and AssignIfUnset on the top entry, copying a shared one only when they change it.
    void TopTakesRunBackground();
    void TopAssignIfUnset(int Index, const TPropValue& Value);
    void CloseSection();
    void EnsureSection();
    // A block the builder opened, and the list that takes the items after it.
    struct TOpenBlock {
        TBlock* Block = nullptr;
        TCellBasic* Owner = nullptr;
    };
    TOpenBlock OpenBlock(std::string_view Tag);
    void CloseBlock(const TOpenBlock& Block, std::string_view Tag);

    TSectionList* MasterList = nullptr;
    TCellBasic* Cell = nullptr;
    std::unique_ptr<TSection> Section;
    TBodyBlock* BodyBlock = nullptr;
    TCellBasic* BodyOwner = nullptr; // the list that holds the body block
    TUrlTarget CurrentUrlTarget;
    bool InLink = false;
    int32_t BaseFontSize = 3;
    int BlockDepth = 0;

    // One parse at a time per parser: an entry point called while a parse runs (from one of its
    // handlers) raises instead of overwriting the running parse's state.
    void RefuseNestedParse() const;
    void ResetParserState(TSectionList& Document);
    void FinishParse();
    // Reads the next symbol, noting that a symbol is being read (text read before a fault is kept).
    void Next();
    // Head elements: each leaves the symbol after it current (a SCRIPT leaves the character after
    // its end tag).
    void ParseTitle();
    void ParseBase();
    void ParseMeta();
    void ParseBgSound();
    void ParseScript();
    // The sender META handlers receive (nil: the document's owner).
    TObject* MetaSender = nullptr;
    bool Parsing = false;

private:
    template <class F>
    void RunProtected(F&& Body);
    // The HTML parse of the input set.
    void ParseHtmlInput();
    void KeepPendingText() noexcept;
    void SetNoBreak(bool On);

    bool HeadAllowed() const;
    void ParseLinkedStyleSheet();
    void ParseBody();
    void ParseStyleElement();
    void ParseParagraph(const TSymbSet& TermSet);
    void ParseBreak(const TSymbSet& TermSet);
    void ParseCenter(const TSymbSet& TermSet);
    void ParseDiv(const TSymbSet& TermSet);
    void ParseForm(const TSymbSet& TermSet);
    bool ParseFont(bool InPreBlock);
    void ParseAnchor(bool FlushPre, TokenObj* PreText);
    void EndAnchor();
    void ParseHeading();
    void ParseHr();
    void ParsePre();
    // What a PRE being read keeps beside its text (FPreText): the property level it started at and the
    // P and FORM blocks opened inside it.
    struct TPreBlocks {
        int Level = 0;
        TOpenBlock P, Form;
    };
    // A tag inside a PRE, its symbol current, acted on; true when it ends the PRE.
    bool PreTag(TPreBlocks& Blocks);
    // The PRE text read so far added to the section.
    void FlushPre();
    // The same, then the section closed, or dropped when it holds nothing.
    void DropOrAddPreSection();
    // The P or FORM block opened inside a PRE closed.
    void EndPreP(TPreBlocks& Blocks);
    void EndPreForm(TPreBlocks& Blocks);
    void ParseMap(bool AdvanceAfter);
    void ParseTextAsPre();
    // Element actions that leave the current character after the tag (shared with PRE).
    void InsertObject(Symb Which);
    void FontStyleStart(Symb Which);
    void FontStyleEnd(Symb Which);
    // Ch onto the preformatted text T; a tab becomes the blanks up to the next tab column.
    void AddPreChar(TokenObj& T);
    void NewPreSection();
    void AlignToProps();
    // The text-align value "left", "center" or "right" that Text names in any letter case, or nullptr.
    static const TPropValue* TextAlignValue(std::string_view Text);
    // Tables: the cell being filled goes to the row; a VALIGN value (1 top, 2 middle, 4 bottom).
    void CloseTableCell(TCellList* Row, std::unique_ptr<TCellObj>& CellObj);
    // A table being read: its row and cell open, the row's VALIGN and the property level it started at.
    struct TTableRows {
        ThtmlTable* Table = nullptr;
        std::unique_ptr<TCellList> Row;
        std::unique_ptr<TCellObj> CellObj;
        int RowVAlign = 2;
        int RowLevel = 0;
    };
    // A TD or TH, its symbol current: a row opened when none is, then the cell and its content read.
    void ReadTableCell(TTableRows& Rows);
    // A CAPTION, its symbol current, and its content read.
    void ReadTableCaption(TTableRows& Rows);
    // The open row, its cell closed, added to the table.
    void AddTableRow(TTableRows& Rows);
    int GetVAlignAttr(int Default) const;
    // True when a CENTER element is open.
    bool InCenter() const;
    // Pops entries until Level is the top.
    void PopPropsTo(int Level);

    // Fonts are asked about once per distinct font during a parse: every pushed entry measures its font.
    class TCachingResolver final : public TFontResolver {
    public:
        std::string SelectedFace(const TFontInfo& Font) override;
        int EmHeight(const TFontInfo& Font) override;
        TFontResolver* Inner = nullptr;
        TFontResolver* Saved = nullptr; // the document's own resolver, restored after the parse
        TStyleContext* Context = nullptr;

    private:
        std::map<std::tuple<std::string, int, uint8_t, bool, bool>, std::string> FFaces;
        std::map<std::tuple<std::string, int, uint8_t, bool, bool>, int> FHeights;
        struct TLast {
            std::string Name;
            int Size = 0;
            uint8_t Charset = 0;
            bool Bold = false, Italic = false, Valid = false;
            bool Matches(const TFontInfo& Font) const;
            void Take(const TFontInfo& Font);
        };
        TLast FLastFace, FLastHeight;
        std::string FLastFaceValue;
        int FLastHeightValue = 0;
    };
    TCachingResolver FFontCache;
    bool FReadingSymbol = false;
    // Symbols read in this parse: a loop whose action read none skips the symbol, so that every pass
    // makes progress.
    uint64_t FSymbolsRead = 0;
    // Tables skipped for their depth whose end tags the innermost table has yet to see.
    int FSkippedTables = 0;
    TokenObj FPreText; // PRE characters not yet in the line
    // A fresh or reused entry, and an entry given back (reused when nothing else holds it).
    std::shared_ptr<TProperties> SpareEntry();
    void DropEntry(std::shared_ptr<TProperties> Entry);
    std::vector<std::shared_ptr<TProperties>> FStack;
    std::vector<std::shared_ptr<TProperties>> FSpare; // popped entries, reused by PushProps
    std::vector<const TProperties*> FAncestors;       // the stack as the cascade reads it
    std::vector<uint64_t> FChains;                    // each entry's chain number (TCascadeMemo)
    // The IDs the entries left out (PushProps), empty for the others and where the vector ends; slots
    // past the top keep their room for the next elements.
    std::vector<std::string> FIDs;
};
