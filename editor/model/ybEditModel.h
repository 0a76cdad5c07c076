// The window-free half of the editing control: the line store and its highlighter states, caret and
// selection in three modes, the replacement routine with undo and redo, marks and bookmarks.
// The control derives from it and answers the view hooks (painting, scrolling, the system caret).
#pragma once

#include "editor/highlight/ybHighlighter.h"
#include "editor/highlight/ybLineStateScan.h"
#include "editor/model/ybEditHistory.h"
#include "editor/model/ybEditSearch.h"
#include "editor/model/ybKeyCmds.h"
#include "editor/model/ybMarks.h"
#include "editor/model/ybSupportClasses.h"
#include "editor/model/ybUndoList.h"
#include "editor/store/ybEditList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Geometry.h"
#include "platform/core/ScopeGuard.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The editor's error.
class EybEditError : public Exception {
public:
    using Exception::Exception;
};

// Editor options, a set stored as a 16-bit word.
enum TybEditorOption : std::uint8_t {
    ybeoAutoIndent = 0,
    ybeoDragDropEditing = 1,
    ybeoDropFiles = 2,
    ybeoHalfPageScroll = 3,
    ybeoNoCaret = 4,
    ybeoNoSelection = 5,
    ybeoScrollPastEol = 6,
    ybeoShowScrollHint = 7,
    ybeoTabsToSpaces = 8,
    ybeoSmartTabs = 9
};
using TybEditorOptions = std::uint16_t;
constexpr TybEditorOptions OptionBit(TybEditorOption o) noexcept { return static_cast<TybEditorOptions>(1u << o); }
constexpr TybEditorOptions kDefaultEditorOptions = 963;

// Status changes reported through OnStatusChange, as bit values of one byte.
enum TybStatusChange : std::uint8_t {
    ybscCaretX = 2,
    ybscCaretY = 4,
    ybscLeftChar = 8,
    ybscTopLine = 16,
    ybscInsertMode = 32,
    ybscModified = 64,
    ybscSelection = 128
};
using TybStatusChanges = std::uint8_t;

enum TCaretType : std::uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };

using TStatusChangeEvent = std::function<void(TObject* Sender, TybStatusChanges Changes)>;
using TPlaceMarkEvent = std::function<void(TObject* Sender, TMark*& Mark)>;
using TGutterClickEvent = std::function<void(TObject* Sender, int X, int Y, int Line, TMark* Mark)>;
// Asked before each replacement of a prompted FindAndReplace; Line and Column are the match's start.
using TReplaceTextEvent = std::function<void(TObject* Sender, const std::string& ASearch, const std::string& AReplace,
                                             int Line, int Column, TybReplaceAction& Action)>;
// A handler may change the command or the character, or set the command to ecNone to suppress it.
using TProcessCommandEvent = std::function<void(TObject* Sender, TybEditorCommand& Command, char& AChar, void* Data)>;

// Positions are (column, line), both 1-based; columns count bytes and a tab is one column. The code page
// is single-byte, so no column ever falls on the second byte of a character.
class TybEditModel {
public:
    static constexpr int MaxScrollWidth = 1024;

    TybEditModel();
    virtual ~TybEditModel();
    TybEditModel(const TybEditModel&) = delete;
    TybEditModel& operator=(const TybEditModel&) = delete;

    // ---- line store and whole text ----
    TybEditList& Lines() noexcept { return *lines_; }
    const TybEditList& Lines() const noexcept { return *lines_; }
    // Copies Value into the store (at any time: nothing is lost before the window exists).
    void SetLines(const TStrings& Value) { lines_->Assign(Value); }
    int LineCount() const { return lines_->Count(); }
    // Every line followed by CR LF.
    std::string GetAllText() const;
    // Replaces the whole text in one bulk update; starts a fresh undo history and marks the text modified.
    void SetAllText(std::string_view Text);
    void ClearAll() { lines_->Clear(); }
    // The caret line's text; empty when the caret line is beyond the store.
    std::string GetCurrentLine() const;
    // Replaces the caret line and marks the text modified; nothing beyond the store. The change makes no
    // undo record, so the history ends: no step recorded before it could be undone or redone exactly.
    void SetCurrentLine(const std::string& Text);

    // ---- highlighter and line-start states ----
    TybCustomHighLighter* HighLighter() const noexcept { return highLighter_; }
    // The state at the start of each line is what one scan from the first line gives, but it is computed
    // only as far as it is read: the lines from the top whose states are known form an unbroken run, read
    // on by LineStartRange and carried on in slices by ScanRangesAhead. An edit inside that run scans on
    // from the edited line until a line's new start state equals its old one. Besides it one more run of
    // known lines, an island, may lie far ahead (see TRangeIslands); edits inside it are scanned the same
    // way, and the run from the top takes it in when it reaches it.
    // A different highlighter forgets every line-start state.
    virtual void SetHighLighter(TybCustomHighLighter* Value);
    // Forgets the highlighter without touching it (it is being destroyed).
    void HighLighterDestroyed(TybCustomHighLighter* Value);
    // Forgets every line-start state: they are computed again from the first line as they are read.
    void RescanAllRanges();
    // The state at the start of line Index (0-based), computed first when it is not known yet; 0 without a
    // highlighter or outside the text.
    TybRange LineStartRange(int Index);
    // Makes the states of lines 0..Index known (Index is kept inside the text).
    void EnsureRanges(int Index);
    // Makes the states of lines First..Last known (kept inside the text): far past the run from the top,
    // through an island where one can be proved, otherwise as EnsureRanges(Last).
    void EnsureRanges(int First, int Last);
    // Whether states beyond the known lines are still to be computed.
    bool RangesPending() const noexcept { return highLighter_ != nullptr && rangesKnown_ < LineCount(); }
    // The number of lines from the top whose start states are known.
    int RangesKnown() const noexcept { return rangesKnown_; }
    // Whether line Index's start state is known: in the run from the top or in the island.
    bool RangeKnown(int Index) const noexcept
    {
        return Index < rangesKnown_ || (Index >= islandBegin_ && Index < islandEnd_);
    }
    // A read of lines FarBytes or more past the run from the top first tries to prove their states from a
    // stretch of lines before them: scanned from every state the highlighter lists (StartStates), the
    // stretch's lines end alike from some line on, and from there on the states are those one scan from the
    // top gives, whatever lies before the stretch. The stretch is Stretch bytes at first, four times wider
    // while the scans still differ when they reach the lines read, until the scans have read MaxBytes in
    // all, or a Share of the bytes between the run and the lines (a proof that fails costs little beside
    // the scan); then the run from the top is carried on to the lines instead. The lines proved form the island
    // (one at a time): a read inside it or up to FarBytes past it carries it on, one elsewhere far ahead
    // may prove another in its place. An edit before the stretch moves the island with the lines, one in
    // the stretch forgets it. Tests set small values.
    struct TRangeIslands {
        std::size_t FarBytes = std::size_t{4} << 20;
        std::size_t Stretch = std::size_t{64} << 10;
        std::size_t MaxBytes = std::size_t{2} << 20;
        std::size_t Share = 256;
    };
    void SetRangeIslands(const TRangeIslands& Value) noexcept { rangeIslands_ = Value; }
    // The island's lines [IslandBegin, IslandEnd) (empty when there is none), and the first line of the
    // stretch that proved them.
    int IslandBegin() const noexcept { return islandBegin_; }
    int IslandEnd() const noexcept { return islandEnd_; }
    int IslandProof() const noexcept { return islandProof_; }
    // The bytes the proofs' scans have read since the model was made, each start state's scan counted.
    std::uint64_t RangesProved() const noexcept { return rangesProved_; }
    // How EnsureRanges shares a long scan out between threads: a span of MinBytes and more is cut into
    // segments of SegmentBytes or more, at most Segments of them (0: four per thread), scanned on Threads
    // threads (0: one per processor, at most 8; 1: the calling thread alone, as a shorter span is). Each
    // segment but the first starts from the highlighter's neutral state on a copy of the highlighter;
    // the calling thread then scans again, in order, the lines of each segment whose true start state
    // differs, until a line's state meets the one found before. Tests set small values.
    struct TRangeThreads {
        std::size_t MinBytes = std::size_t{4} << 20;
        std::size_t SegmentBytes = std::size_t{1} << 20;
        unsigned Threads = 0;
        unsigned Segments = 0;
    };
    void SetRangeThreads(const TRangeThreads& Value) noexcept { rangeThreads_ = Value; }
    // The bytes those scans again have read since the model was made.
    std::uint64_t RangesRescanned() const noexcept { return rangesRescanned_; }
    // Carries the known states on over about Bytes bytes of text, for a caller with time to spare. A line
    // longer than kIdleLineLimit is left to whoever reads a state beyond it. False when a further call
    // would do nothing.
    bool ScanRangesAhead(std::size_t Bytes);
    static constexpr std::size_t kIdleLineLimit = std::size_t{1} << 20;
    // From the stored state of line Index (a known one, in the run from the top or in the island): scans
    // on while the stored states of the following known lines differ; the first line beyond the known ones
    // gets its state and ends the scan. The result is the last line whose end state was computed. A scan that
    // has read kRescanBytes past line Index and still differs (a comment opened that nothing closes)
    // forgets the states after the line it reached, which are computed again as they are read, and
    // returns the text's last line: an edit costs the same in any length of text.
    int RescanRangesFrom(int Index);
    static constexpr std::size_t kRescanBytes = std::size_t{1} << 20;
    // Lines from this length on keep their highlighter's state every so many kilobytes (one such line at
    // a time, the one scanned last): a splice in it rescans from the kept point before the splice until
    // the states meet the old ones, and a paint starts its tokens at the kept point before the view.
    static constexpr std::size_t kKeepLine = 65536;
    // Line Index's kept points when the model holds them (it keeps those of the long line whose end state
    // it found last), otherwise nullptr. Valid until the text, the highlighter or its settings change.
    TybKeptLine* KeptLine(int Index);

    // ---- caret and selection ----
    int GetCaretX() const noexcept { return caret_.X; }
    int GetCaretY() const noexcept { return caret_.Y; }
    TPoint GetCaretPosition() const noexcept { return caret_; }
    void SetCaretX(int Column) { SetCaretPosition(TPoint{Column, caret_.Y}); }
    void SetCaretY(int Line) { SetCaretPosition(TPoint{caret_.X, Line}); }
    virtual void SetCaretPosition(TPoint P);
    TPoint BlockBegin() const noexcept { return blockBegin_; }
    TPoint BlockEnd() const noexcept { return blockEnd_; }
    TPoint GetSelectionBegin() const noexcept;
    TPoint GetSelectionEnd() const noexcept;
    // The ends as the selection is drawn: in smNormal an end asked for past its line's end is kept at the
    // line's end (what is selected and copied) and shown from the column asked for.
    TPoint GetShownSelectionBegin() const;
    TPoint GetShownSelectionEnd() const;
    // Collapses the selection at P.
    void SetSelectionBegin(TPoint P);
    // Moves the selection's moving end to P.
    void SetSelectionEnd(TPoint P);
    bool HasSelection() const noexcept;
    bool IsInSelection(TPoint P) const noexcept;
    std::string GetSelectedText() const;
    // GetSelectedText's length, and its bytes written to Out (room for that length): the selection copied
    // once, where the caller wants it.
    std::size_t SelectedTextSize() const;
    void WriteSelectedText(char* Out) const;
    // The selected text as undo records keep it: a column block without the blanks that pad short lines,
    // so that putting it back restores every line byte for byte.
    std::string GetSelectedTextForUndo() const;
    void SelectAll();
    TSelectionMode SelectionMode() const noexcept { return selectionMode_; }
    void SetSelectionMode(TSelectionMode Value);
    void MoveCaretSelecting(TPoint Old, TPoint New, bool Select);
    void StepCaretHorizontally(int Delta, bool Select);
    void StepCaretVertically(int Delta, bool Select);
    // The caret moved to Line where it shows in the column it shows in now (tabs make the two lines'
    // logical columns differ).
    TPoint CaretShownOn(int Line) const noexcept;
    // Character offsets: a line break counts as 2; offset 1 is the start of the text.
    int GetSelStart() const;
    // Beyond the text these raise the store's "List index out of bounds (%d)".
    void SetSelStart(int Offset);
    void SetSelEnd(int Offset);

    // ---- pixels (fixed cell metrics) ----
    // Positions stay logical (a tab is one column), but the screen shows tabs expanded: these map a
    // position to the display column of its line and back. A tab advances to the next multiple of
    // TabWidth (one blank below 2); beyond the end of the line every column is one display column.
    int LogicalToDisplayColumn(int Line, int Column) const noexcept;
    // The logical column whose left edge lies nearest to display column Display (1-based): a click inside
    // a tab's blanks goes to the nearer side of the tab.
    int DisplayToLogicalColumn(int Line, int Display) const noexcept;
    // The display columns of Line that a selection from Begin to End (its ends ordered, as shown) covers
    // among the painted columns FirstCol..LastCol: [Start, End), Partial when an end of the selection cuts
    // the painted columns, Start == End == 0 when none of them is selected. In smColumn the ends' display
    // columns on Line bound every line; in smNormal only the first and the last line are cut; smLine
    // covers every painted column of its lines.
    struct TSelectedColumns {
        int Start = 0, End = 0;
        bool Partial = false;
    };
    TSelectedColumns SelectedDisplayColumns(int Line, TPoint Begin, TPoint End, int FirstCol,
                                            int LastCol) const noexcept;
    // Pixels of a position and the position of a pixel, both through the display columns of the line.
    TPoint TextPosToClient(TPoint P) const noexcept;
    TPoint ClientToTextPos(int X, int Y) const noexcept;
    void MoveCaretToPixel(int X, int Y) { SetCaretPosition(ClientToTextPos(X, Y)); }
    int GetCaretXPix() const noexcept { return TextPosToClient(caret_).X; }
    int GetCaretYPix() const noexcept { return TextPosToClient(caret_).Y; }
    int TextOffset() const noexcept { return gutterWidth_ + 2 - (leftColumn_ - 1) * charWidth_; }
    int TopLine() const noexcept { return topLine_; }
    int LeftColumn() const noexcept { return leftColumn_; }
    int LinesInWindow() const noexcept { return linesInWindow_; }
    int CharsInWindow() const noexcept { return charsInWindow_; }
    int CharWidth() const noexcept { return charWidth_; }
    int LineHeight() const noexcept { return lineHeight_; }
    int GutterWidth() const noexcept { return gutterWidth_; }
    virtual void SetTopLine(int Value);
    virtual void SetLeftColumn(int Value);
    void ScrollCaretIntoView();

    // ---- paint lock and status reports ----
    void LockPainting() noexcept { ++paintLock_; }
    void UnlockPainting();
    int PaintLock() const noexcept { return paintLock_; }
    // Adds Changes to the pending set; reports the whole set when unlocked and a handler is assigned.
    void AddStatusChange(TybStatusChanges Changes);

    // ---- replacement, undo and redo ----
    // Replaces the selection (or inserts at the caret) with one undo step.
    void ReplaceSelection(const std::string& Text);
    void ReplaceSelectionRaw(const std::string& Text) { ReplaceSelectionInMode(smNormal, Text); }
    // Deletes the selection by SelectionMode, then inserts Text at the caret in Mode. Width, when given,
    // receives the length of the last piece of a column insertion.
    void ReplaceSelectionInMode(TSelectionMode Mode, const std::string& Text, int* Width = nullptr);
    // Caret to A, selection A..B in column mode, then Text inserted as a column block.
    void ReinsertColumnBlock(TPoint A, TPoint B, const std::string& Text);
    void Undo();
    void Redo();
    bool CanUndo() const noexcept { return history_->UndoList().GetCount() > 0; }
    bool CanRedo() const noexcept { return history_->RedoList().GetCount() > 0; }
    void ClearUndoHistory();
    void LockUndoLists();
    void UnlockUndoLists();
    int MaxUndo() const noexcept { return history_->UndoList().Limit(); }
    // Negative values are ignored.
    void SetMaxUndo(int Value);
    TUndoList& UndoList() noexcept { return history_->UndoList(); }
    TUndoList& RedoList() noexcept { return history_->RedoList(); }
    bool Modified() const noexcept { return modified_; }
    void SetModified(bool Value);
    // The line break command: splits the caret line (auto indent as the options say) with an undo record.
    // InsertLine keeps the caret where it is.
    void LineBreak(bool InsertLine = false);
    // Backspace and Delete: the selection, or else the character before or after the caret with one undo
    // record. Backspace right after a line's indentation unindents it to the first less indented line
    // above (with ybeoAutoIndent); at column 1 it joins the line to the one above, beyond the line's end
    // it only moves the caret. Delete at or beyond the end joins the next line, padded to the caret.
    void DeleteLastChar();
    void DeleteChar();
    // Removes the selection with one undo record of Reason (a cut records urBackDelete).
    void DeleteSelectedText(TybUndoReason Reason);
    // A paste: Text inserted in Mode over the selection, undone in one step. A column block leaves the
    // caret below itself.
    void PasteBlock(TSelectionMode Mode, const std::string& Text);
    // A drag and drop inside the text: the selection is moved (or, with Copy, copied) to Drop and goes in
    // as a stream there, undone in one step. Drop is where it goes in the text as it stands.
    void DropSelection(TPoint Drop, bool Copy);

    // ---- marks and bookmarks ----
    TMarkList& Marks() noexcept { return *marks_; }
    TybBookMarkOpt& BookMarkOptions() noexcept { return *bookMarkOptions_; }
    TMark* Bookmark(int N) const noexcept
    {
        return N >= 0 && N < 10 ? bookmarks_[static_cast<std::size_t>(N)] : nullptr;
    }
    void SetBookmark(int N, int Column, int Line);
    void ClearBookmark(int N);
    void GotoBookmark(int N);
    virtual void HandleGutterClick(int X, int Y);
    // Marks on lines FromLine and below move by Delta lines.
    void MoveMarks(int FromLine, int Delta);

    // ---- options and settings ----
    TybEditorOptions Options() const noexcept { return options_; }
    bool HasOption(TybEditorOption O) const noexcept { return (options_ & OptionBit(O)) != 0; }
    virtual void SetOptions(TybEditorOptions Value);
    int TabWidth() const noexcept { return tabWidth_; }
    // Clamped to 0..256.
    void SetTabWidth(int Value);
    bool InsertMode() const noexcept { return insertMode_; }
    void SetInsertMode(bool Value);
    TCaretType InsertCaret() const noexcept { return insertCaret_; }
    TCaretType OverwriteCaret() const noexcept { return overwriteCaret_; }
    // A new shape recreates the caret.
    void SetInsertCaret(TCaretType Value);
    void SetOverwriteCaret(TCaretType Value);
    // The caret of the current mode as a rectangle relative to the caret position's pixel (x, y).
    TRect CaretShape() const noexcept;
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool Value) noexcept { readOnly_ = Value; }
    TybGutter& Gutter() noexcept { return *gutter_; }
    TybSelectedColor& SelectedColor() noexcept { return *selectedColor_; }
    // Fits the gutter to the line count and takes its width (nothing while a description is read).
    void GutterChanged();

    // ---- key bindings and editor commands ----
    TybKeyStrokes& Keystrokes() noexcept { return *keystrokes_; }
    // A copy of Value's bindings; nullptr clears them.
    void SetKeystrokes(const TybKeyStrokes* Value);
    virtual void LoadDefaultKeystrokes() { keystrokes_->ResetDefaults(); }
    // The command of a key after the remembered first key of a sequence (or on its own); 0 when none, in
    // which case a key from 30 to 145 is remembered as a possible first key.
    TybEditorCommand KeyToCommand(std::uint16_t Key, TShiftState Shift, void*& Data);
    std::uint16_t RememberedKey() const noexcept { return lastKey_; }
    // Tells the handlers, then runs a built-in command inside a paint lock and reports it done.
    virtual void ExecuteEditorCommand(TybEditorCommand Command, char AChar, void* Data);
    virtual void NotifyCommand(TybEditorCommand& Command, char& AChar, void* Data);
    virtual TPoint WordRightPos();
    virtual TPoint WordLeftPos();
    virtual void GotoMatchingBracket();
    void InsertTabStop();
    void IndentBlock();
    void UnindentBlock();
    // With ybeoAutoIndent the number of leading characters with codes 1 to 32, else 0.
    int LeadingBlanks(std::string_view Text) const;
    // The clipboard commands; the control puts them on the system clipboard, the bare model has none.
    virtual void CopyToClipboard() {}
    virtual void CutToClipboard() {}
    virtual void PasteFromClipboard() {}

    // ---- search and replace ----
    // Finds Search in the scope the options name (whole text, before or after the caret, the selection),
    // forwards or backwards, selecting each match and replacing it when asked. The number of matches
    // found and dealt with (replaced or skipped); 0 when there is none or Search is empty.
    int FindAndReplace(const std::string& Search, const std::string& Replace, TybSearchOptions Options);
    TybEditSearch& SearchEngine() noexcept { return *searchEngine_; }

    // ---- events ----
    TReplaceTextEvent OnReplaceText;
    TProcessCommandEvent OnProcessCommand;
    TProcessCommandEvent OnProcessUserCommand;
    TNotifyEvent OnCommandDone;
    TNotifyEvent OnChange;
    TStatusChangeEvent OnStatusChange;
    TNotifyEvent OnSelectionChange;
    TPlaceMarkEvent OnPlaceBookmark;
    TGutterClickEvent OnGutterClick;

    // ---- view hooks: the control repaints, scrolls and shows the caret; the model alone does nothing ----
    // Text area of lines First..Last (1-based); (-1, -1) is the whole text area.
    virtual void InvalidateTextLines(int First, int Last);
    virtual void InvalidateGutterLines(int First, int Last);
    // The full-width band of one line.
    virtual void InvalidateTextLine(int Line);
    virtual void InvalidateAll() {}
    virtual void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
    // True between the first change of an outermost store update and its end.
    bool LinesChanging() const noexcept { return linesChanging_; }

protected:
    virtual void NotifySelectionChange();
    // The store's change bracket; the control adds its collected repaint in LinesChangedView.
    virtual void LinesChangingView() {}
    virtual void LinesChangedView() {}
    // Whether the lines' change now ending was made of splices and lines going in or out only.
    bool LinesOnlySpliced() const noexcept { return !linesReplaced_; }
    // Line (1-based) was changed in place from byte At on (a splice that put Inserted bytes there): what the
    // view remembers of the bytes before At still holds.
    virtual void LineSpliced(int /*Line*/, std::size_t /*At*/, std::size_t /*Inserted*/) {}
    // Forgets collected repaints (the text is being cleared).
    virtual void DiscardPendingInvalid() {}
    virtual void UpdateScrollRanges() {}
    // Moves the system caret; the model only clears the pending flag.
    virtual void PlaceCaret() { caretPending_ = false; }
    virtual void RecreateCaret() {}
    // Paints the pending invalid areas at once.
    virtual void UpdateView() {}
    virtual void SetGutterWidth(int Value);
    // True while the control is being read from a form description.
    virtual bool Loading() const noexcept { return false; }
    // Cell and window metrics, set by the control after measuring.
    void SetViewMetrics(int CharWidth, int LineHeight, int LinesInWindow, int CharsInWindow);
    // The sender of the events (the control); nullptr for a bare model.
    void SetEventSender(TObject* Sender) noexcept { sender_ = Sender; }
    TObject* EventSender() const noexcept { return sender_; }

private:
    // Line hooks
    void LinesAdded();
    void LinesCleared();
    void LinesDeleted(int Index);
    void LinesInserted(int Index);
    void LinesTextSet();
    void LinePut(int Index);
    void OnLinesChanging();
    void OnLinesChanged();
    void UndoRecordAdded(bool ToUndoList);
    // Records a change made by an editing command (clears the redo list unless a replay records it).
    // Image: the bytes the change replaced; without one, the open RecordScope gives it its change.
    void AddUndoRecord(TybUndoReason Reason, TPoint Start, TPoint End, const std::string& Text, TSelectionMode SelMode,
                       std::shared_ptr<const TUndoImage> Image = nullptr);
    // Hands line Index (0-based) to the highlighter as its current line.
    void ScanLine(TybCustomHighLighter* Hl, int Index);
    // The state after line Index scanned from Start: the highlighter's state scan when it has one,
    // otherwise its tokens.
    TybRange LineEndRange(TybCustomHighLighter* Hl, TybRange Start, int Index);
    // The end state of long line Index, Text, scanned from Start by the state scan, the line's kept points
    // kept (those kept before when they still hold).
    TybRange KeptEndRange(TybRange Start, std::string_view Text, int Index);
    // EnsureRanges' scan of lines From..Last-1, their end states the start states of lines From+1..Last, on
    // several threads as rangeThreads_ says. False, having changed nothing, when the span is too short
    // or the highlighter has no copy.
    bool EnsureRangesInParallel(int From, int Last);
    // EnsureRanges(Index) for the run from the top, short of the island.
    void ScanRun(int Index);
    // Scans on from line Known - 1's stored state until line Index's state is known (Known, the end of the
    // run from the top or of the island, moves on with the scan); on one thread.
    void ScanOn(int& Known, int Index);
    // RescanRangesFrom within the run of known lines ending at Known.
    int RescanKnown(int Index, int& Known);
    // Line Index's state from the line before it (known), then RescanKnown.
    void RestartKnownAt(int Index, int& Known);
    // The bytes of the lines from From up to To, counted by chunks of records up to Enough at least.
    std::size_t BytesBetween(int From, int To, std::size_t Enough) const;
    // Proves an island that holds lines First..Last; false, with no state changed, when the scans have
    // not agreed before First having read Budget bytes.
    bool ProveIsland(int First, int Last, std::size_t Budget);
    // The run from the top reaching the island's first line takes the island in.
    void JoinIsland();
    void ForgetIsland() noexcept { islandProof_ = islandBegin_ = islandEnd_ = 0; }
    bool HasIsland() const noexcept { return islandEnd_ > islandBegin_; }
    // The island after Count lines went in (Count > 0) or out (Count < 0) at Index.
    void MoveIsland(int Index, int Count);
    // The change of the line count since the last call.
    int TakeCountChange();
    // Line Index (a known one) gets its start state from the line before it, and the scan goes on.
    void RestartRangesAt(int Index);

    std::string SelectedText(bool PadColumns) const;
    // Calls Piece with each piece of the selected text in order (views of the lines, line breaks and blanks).
    template <class F>
    void SelectedPieces(bool PadColumns, F&& Piece) const;
    int LineLength(int Line) const; // 1-based line; 0 when it does not exist
    std::string_view LineAt(int Line) const { return lines_->LineText(Line - 1); }
    // Every change of the store made by the editing operations goes through these, so that a change
    // being recorded captures the lines it replaces before they go (indexes 0-based, as in the store).
    void PutLine(int Line, const std::string& S);
    // Replaces Erase bytes of Line at Pos with Insert in place; a change being recorded keeps only the
    // bytes replaced, so the cost follows the edit, not the line.
    void SpliceLine(int Line, std::size_t Pos, std::size_t Erase, std::string_view Insert);
    // As SpliceLine, then the line loses its trailing blanks (as a whole-line replacement trimmed of them).
    void SpliceLineTrimmed(int Line, std::size_t Pos, std::size_t Erase, std::string_view Insert);
    void StoreAdd(const std::string& S);
    void StoreInsert(int Index, const std::string& S);
    void StoreInsertLines(int Index, std::vector<std::string>&& NewLines);
    // Count lines read from Line (see TybEditList::InsertLines), the last of them LastLen bytes long.
    void StoreInsertLines(int Index, std::size_t Count, std::size_t LastLen,
                          const std::function<std::string_view(std::size_t)>& Line);
    void StoreDeleteLines(int Index, int Count);
    // A recorded change: Begin starts capturing, End returns what was replaced (an empty image when
    // nothing changed). Captures nest.
    void BeginChange() { history_->Begin(); }
    std::shared_ptr<const TUndoImage> EndChange() { return history_->End(caret_); }
    void AbandonChange() noexcept { history_->Abandon(); }
    // Runs Change as one captured change and returns the bytes it replaced; nothing is kept when it throws.
    template <class F>
    std::shared_ptr<const TUndoImage> Captured(F&& Change)
    {
        BeginChange();
        bool ended = false;
        const auto abandon = OnScopeExit([&] {
            if (!ended)
                AbandonChange();
        });
        Change();
        ended = true;
        return EndChange();
    }
    // Captures one editing operation from its construction to its end and gives the change to the one
    // undo record the operation added (nothing when it added none or several, or when it throws).
    class RecordScope {
    public:
        explicit RecordScope(TybEditModel& Model) : model_(Model), serial_(Model.recordSerial_)
        {
            model_.BeginChange();
        }
        ~RecordScope() { model_.EndRecordScope(serial_); }
        RecordScope(const RecordScope&) = delete;
        RecordScope& operator=(const RecordScope&) = delete;

    private:
        TybEditModel& model_;
        unsigned serial_;
    };
    void EndRecordScope(unsigned Serial) noexcept;
    // Puts the bytes of Image back (Undoing) or in again; marks move with the lines.
    void ApplyImage(const TUndoImage& Image, bool Undoing);
    TPoint ClampSelectionPoint(TPoint P) const;
    // P's line and column clamped as every selection end is, but not yet to its line's end.
    TPoint AskedSelectionPoint(TPoint P) const;
    // An end as drawn: Asked where Stored was kept at the end of Asked's line, else Stored.
    TPoint ShownSelectionPoint(TPoint Stored, TPoint Asked) const;
    void DeleteSelection(TPoint B, TPoint E);
    void InsertNormal(const std::string& Text);
    void InsertColumn(const std::string& Text, int* Width);
    void InsertLines(const std::string& Text);
    // One record undone or redone: its bytes, then the caret and selection its kind asks for. False (or
    // urNone) when there was none or it could not be replayed: then the history ended.
    bool Replayable(const TUndoRecord& Record, bool Undoing) const;
    // Replace-all without prompts and line breaks in Replace, in one pass over the scope's lines with one
    // undo record (the search engine is set up); Bounded: matches must lie inside the scope's ends.
    int ReplaceAllInOnePass(const std::string& Search, const std::string& Replace, TPoint ScopeBegin, TPoint ScopeEnd,
                            bool Bounded, bool Backwards);
    bool UndoStep(const TUndoRecord& Record);
    TybUndoReason RedoStep();
    void SetSelectionModeDirect(TSelectionMode Value) noexcept { selectionMode_ = Value; }
    // Switches ybeoScrollPastEol on without a report until the returned guard goes.
    auto WithScrollPastEol() noexcept
    {
        const bool was = HasOption(ybeoScrollPastEol);
        options_ |= OptionBit(ybeoScrollPastEol);
        return OnScopeExit([this, was] {
            if (!was)
                options_ &= static_cast<TybEditorOptions>(~OptionBit(ybeoScrollPastEol));
        });
    }
    // Marks an Undo or Redo under way (its replacements record their counterparts) until the returned guard
    // goes, which then puts back the selection mode the replayed records switched.
    auto ReplayScope()
    {
        ++replaying_;
        return OnScopeExit([this, saved = selectionMode_] {
            --replaying_;
            SetSelectionMode(saved);
        });
    }
    // One built-in command; false for a deletion of a selection, which reports nothing done.
    bool DoEditorCommand(TybEditorCommand Command, char AChar, void* Data);
    void TypeText(const std::string& S, bool Ime);
    void DeleteLineCommand();
    void DeleteRange(TPoint From, TPoint To, TybUndoReason Reason, TPoint Start, TPoint End);
    void ScrollCommand(TybEditorCommand Command);
    void MarkerCommand(TybEditorCommand Command);
    TybIdentChars WordChars() const;

    std::unique_ptr<TybEditList> lines_;
    std::unique_ptr<TybEditHistory> history_;
    std::unique_ptr<TMarkList> marks_;
    std::unique_ptr<TybBookMarkOpt> bookMarkOptions_;
    std::unique_ptr<TybGutter> gutter_;
    std::unique_ptr<TybSelectedColor> selectedColor_;
    std::unique_ptr<TybKeyStrokes> keystrokes_;
    std::unique_ptr<TybEditSearch> searchEngine_;
    std::uint16_t lastKey_ = 0; // the remembered first key of a two-key binding
    TShiftState lastShift_;
    std::array<TMark*, 10> bookmarks_{};
    TybCustomHighLighter* highLighter_ = nullptr;
    TybLineStateScan* stateScan_ = nullptr; // the highlighter's state scan, when it has one
    // The kept points of one long line: its index, the state it starts in and its length when kept.
    std::unique_ptr<TybKeptLine> kept_;
    int keptLine_ = -1;
    TybRange keptStart_ = 0;
    std::size_t keptSize_ = 0;
    void ForgetKeptLine() noexcept
    {
        kept_.reset();
        keptLine_ = -1;
    }
    TRangeThreads rangeThreads_;
    std::uint64_t rangesRescanned_ = 0;
    TRangeIslands rangeIslands_;
    std::uint64_t rangesProved_ = 0;
    // The island: lines [islandBegin_, islandEnd_) whose states are known, proved from line islandProof_ on.
    int islandProof_ = 0;
    int islandBegin_ = 0;
    int islandEnd_ = 0;
    // The lines and end states of one call of the state scan (up to a chunk of records).
    std::vector<std::string_view> scanTexts_;
    std::vector<TybRange> scanEnds_;
    // The text of the line the highlighter scans (it may keep a reference until its next line).
    TObject* sender_ = nullptr;

    TPoint caret_{1, 1};
    TPoint blockBegin_{1, 1};
    TPoint blockEnd_{1, 1};
    TPoint blockBeginAsked_{1, 1}; // the ends as asked for, before smNormal kept them inside their lines
    TPoint blockEndAsked_{1, 1};
    TSelectionMode selectionMode_ = smNormal;
    TybEditorOptions options_ = kDefaultEditorOptions;
    int tabWidth_ = 8;
    // The display columns of a long line's blocks (about kTabBlock bytes each), for the last long line
    // asked about. A splice into that line moves the blocks after it; other changes of the lines forget
    // them.
    struct TTabBlocks {
        int Line = 0;
        int TabWidth = -1;
        std::vector<std::size_t> Offsets; // where each block starts, then where the known part ends
        std::vector<long long> Starts;    // the 0-based display column at each of these bytes
        std::vector<bool> Tabs;           // whether each block holds a tab
    };
    static constexpr std::size_t kTabBlock = 65536;
    mutable TTabBlocks tabBlocks_;
    // Makes the blocks of Line known up to byte UpTo; false when the line is short or the lines change.
    bool TabBlocks(int Line, std::string_view Text, std::size_t UpTo) const noexcept;
    // The last of the known offsets at or before byte At.
    std::size_t TabBlockAt(std::size_t At) const noexcept;
    // Line's blocks after the splice being made (splice_) changed it.
    void SpliceTabBlocks(int Line) noexcept;
    bool insertMode_ = true;
    TCaretType insertCaret_ = ctVerticalLine;
    TCaretType overwriteCaret_ = ctBlock;
    bool readOnly_ = false;
    bool modified_ = false;
    bool linesChanging_ = false;
    bool linesReplaced_ = false; // a change since OnLinesChanging was more than splices
    struct TSplice {
        std::size_t At = std::string::npos; // where the splice being made starts (npos: none)
        std::size_t Erase = 0;
        std::size_t Inserted = 0;
    };
    TSplice splice_;
    int deleting_ = 0;          // the number of lines StoreDeleteLines takes out (0: not known)
    int rangesKnown_ = 0;       // lines from the top whose start states are right
    int rangesCount_ = 0;       // the line count when the known states were last brought up to date
    int replaying_ = 0;         // > 0 while Undo or Redo records their counterparts
    unsigned recordSerial_ = 0; // counts the records editing operations add to the undo list

    int paintLock_ = 0;
    TybStatusChanges statusChanges_ = 0;
    bool caretPending_ = false;
    bool scrollPending_ = false;

    int topLine_ = 1;
    int leftColumn_ = 1;
    int linesInWindow_ = 0;
    int charsInWindow_ = 0;
    int charWidth_ = 8;
    int lineHeight_ = 16;
    int gutterWidth_ = 30;
};

// Runs F inside a paint lock and a nested store update that both end also when F throws; the update
// ends first so that its change report is delivered inside the lock.
template <class F>
void WithLockAndUpdate(TybEditModel& Model, F&& f)
{
    Model.LockPainting();
    const auto unlock = OnScopeExit([&] { Model.UnlockPainting(); });
    Model.Lines().BeginUpdate();
    const auto endUpdate = OnScopeExit([&] { Model.Lines().EndUpdate(); });
    f();
}

// Runs F inside a paint lock that ends also when F throws.
template <class F>
void WithPaintLock(TybEditModel& Model, F&& f)
{
    Model.LockPainting();
    const auto unlock = OnScopeExit([&] { Model.UnlockPainting(); });
    f();
}
