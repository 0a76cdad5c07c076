// The editor's history: the undo and redo lists, and the byte images of the changes they stand for.
// Every change the editing operations make to the store is captured through the model's store wrappers
// while a change is open; closing it gives the exact bytes replaced (a TUndoImage), which undo and redo put
// back and forth. A record without an image, or one whose bytes are no longer in place, ends the history.
#pragma once

#include "editor/model/ybUndoList.h"
#include "editor/store/ybEditList.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TybEditHistory {
public:
    // OnRecordAdded(true) after a record went onto the undo list, (false) onto the redo list.
    TybEditHistory(const TybEditList& Lines, std::function<void(bool ToUndoList)> OnRecordAdded);
    TybEditHistory(const TybEditHistory&) = delete;
    TybEditHistory& operator=(const TybEditHistory&) = delete;

    TUndoList& UndoList() noexcept { return undo_; }
    TUndoList& RedoList() noexcept { return redo_; }
    const TUndoList& UndoList() const noexcept { return undo_; }
    const TUndoList& RedoList() const noexcept { return redo_; }
    void Clear() noexcept
    {
        undo_.Clear();
        redo_.Clear();
    }

    // ---- captures: Begin opens a change, End closes it and returns the bytes it replaced (an empty
    // image when nothing changed) and where the change left the caret; changes nest, and every open
    // one sees each store change ----
    void Begin() { captures_.emplace_back(); }
    std::shared_ptr<const TUndoImage> End(TPoint CaretAfter);
    void Abandon() noexcept { captures_.pop_back(); }
    // The store wrappers tell the open changes, before the store changes, what is about to change
    // (indexes 0-based, as in the store):
    // lines From..To-1 are replaced whole;
    void Touch(int From, int To);
    // Erase bytes of line Index at Pos make way for Inserted bytes;
    void Splice(int Index, std::size_t Pos, std::size_t Erase, std::size_t Inserted);
    // lines go in before Index, the last of them LastLen bytes long (Count of them);
    void Inserting(int Index, int Count, std::size_t LastLen);
    // Count lines go out from Index.
    void Deleting(int Index, int Count);
    // After a store change: Delta lines were added (negative: removed).
    void Grown(int Delta) noexcept;

    // True when Image's text after the change (Undoing) or before it stands at its place in Lines.
    static bool Applies(const TybEditList& Lines, const TUndoImage& Image, bool Undoing);
    // The same for a replace-all's image: every replacement it lists stands as it says.
    static bool ReplaceAllApplies(const TybEditList& Lines, const TReplaceAllImage& Image, bool Undoing);
    // Turns a replace-all's lines back (Undoing) or makes them again, in one rewrite of the lines. Only for
    // an image that applies (ReplaceAllApplies): the replaced bytes are not compared again.
    static void ApplyReplaceAll(TybEditList& Lines, const TReplaceAllImage& Image, bool Undoing);

private:
    struct TCapture {
        bool Any = false;
        int Lo = 0; // the changed lines, in the store's current numbering
        int Hi = 0;
        TUndoText Before; // what lines Lo..Hi-1 held before the change
        // While a change is one span (Before empty): the text from byte At of line Lo to byte End of line
        // Hi - 1 replaced the lines Old, and the text around the span is as it was.
        bool Spliced = false;
        std::size_t At = 0;
        std::size_t End = 0;
        TUndoText Old;
    };
    void TouchCapture(TCapture& C, int From, int To);
    // A capture that so far holds one span takes the whole lines it replaced.
    void Widen(TCapture& C);
    // Lets a span capture take whole lines going in at Index (the last of them LastLen bytes long) or
    // Count lines going out from Index; false when the capture must take whole lines instead.
    bool SpanInsert(TCapture& C, int Index, std::size_t LastLen);
    bool SpanDelete(TCapture& C, int Index, int Count);
    // Appends lines From..To-1 as they are now to Text, in one block.
    void AppendLines(TUndoText& Text, int From, int To) const;

    const TybEditList& lines_;
    TUndoList undo_;
    TUndoList redo_;
    std::vector<TCapture> captures_;
};
